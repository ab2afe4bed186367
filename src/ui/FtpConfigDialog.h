#pragma once

#include "core/Configuration.h"

#include <QDialog>

struct AppState;
class Shell;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "FTP Configuration": the FTP account, the configuration's name and the public address.
// Made hidden once at start-up and reused for every run.
class FtpConfigDialog : public QDialog {
    Q_OBJECT
public:
    // Modal results of its buttons.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;
    static constexpr int ResultSaveAs = 6;

    explicit FtpConfigDialog(QWidget* parent = nullptr);

    // Shows the dialog modally; the modal result of the button that closed it.
    int showModal();

    // The fingerprint of the certificate trusted for the site, shown in the tooltip of the
    // forget button; empty once the user forgot it.
    void setTrustedCertificate(const QString& fingerprint);
    QString trustedCertificate() const { return m_trustedCertificate; }

    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QLabel* publicUrlLabel;
    QLineEdit* publicUrlEdit;
    QLabel* hostLabel;
    QLineEdit* hostEdit;
    QLabel* directoryLabel;
    QLineEdit* directoryEdit;
    QLabel* userLabel;
    QLineEdit* userEdit;
    QLabel* passwordLabel;
    QLineEdit* passwordEdit;
    QLabel* protocolLabel;
    // "FTP", "FTP over TLS (explicit)", "SFTP (SSH)", in the order of SiteProtocol.
    QComboBox* protocolBox;
    QLabel* portLabel;
    // Empty for the protocol's default port, which it shows greyed.
    QLineEdit* portEdit;
    QLabel* certificateLabel;
    // Forgets the certificate trusted for the site; enabled while one is trusted.
    QPushButton* forgetCertificateButton;
    // Save Config keeps the password in the system keyring, and the file only says so.
    QCheckBox* keyringCheckBox;
    QPushButton* okButton;
    QPushButton* saveAsButton;
    QPushButton* cancelButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initFields();
    QString m_trustedCertificate;
    void showDefaultPort();
    // The certificate label and Forget, enabled for the TLS protocols only.
    void showCertificateRow();
};

// A host typed as "name:port" or "[address]:port": the port (1..65535) moves to port and host
// keeps the rest. Returns whether it did; a host without a port, or a bare IPv6 address, stays.
bool takePortFromHost(QString& host, int& port);

// File > Edit FTP Config: fills the dialog from the configuration, shows it, and takes the edits
// back on OK or "Save as...", which then saves the configuration to a file.
void runFtpConfigDialog(AppState& state, Shell& shell, FtpConfigDialog& dialog);
