#pragma once

#include "core/Configuration.h"
#include "net/RemoteSite.h"

#include <QDialog>
#include <QPointer>

struct AppState;
class Shell;
class UserDialogs;
class AccountCheckDialog;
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

    // Shows the dialog modally, in an event loop of its own; the modal result of the button that
    // closed it. For runFtpConfigDialog() alone, which runs outside the window's commands: the
    // window opens the dialog with open() as a step of its command.
    int showModal();

    // The fingerprint of the certificate trusted for the site, shown in the tooltip of the
    // forget button; empty once the user forgot it.
    void setTrustedCertificate(const QString& fingerprint);
    QString trustedCertificate() const { return m_trustedCertificate; }
    // The certificate trusted for the server at host, port (0: the default) and protocol: one
    // that Test or Detect trusted, or the configuration's. Another server typed forgets it.
    void trustCertificateFor(const QString& fingerprint, const QString& host, int port,
                             SiteProtocol protocol);
    bool certificateBelongsTo(const QString& host, int port, SiteProtocol protocol) const;

    // Where Test and Detect ask their questions (trusting a server, using what Detect found).
    void setUserDialogs(UserDialogs* dialogs) { m_dialogs = dialogs; }
    // The account as the fields hold it now, a port typed after the host included.
    SiteAccount typedAccount() const;
    // The longest wait for each step of Test, and for each way that Detect tries.
    void setCheckTimeouts(int testMs, int detectMs) {
        m_testTimeoutMs = testMs;
        m_detectTimeoutMs = detectMs;
    }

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
    // SFTP: the private key file to log in with; the row shows for SFTP only.
    QLabel* keyFileLabel = nullptr;
    QLineEdit* keyFileEdit = nullptr;
    // Save Config keeps the password in the system keyring, and the file only says so.
    QCheckBox* keyringCheckBox;
    // How many connections an upload uses at once: "1" to "8", the index plus one.
    QLabel* connectionsLabel;
    QComboBox* connectionsBox;
    // Test connects with the account as typed and tries the blog folder; Detect finds the most
    // secure protocol on which the account logs in.
    QPushButton* testButton;
    QPushButton* detectButton;
    QPushButton* okButton;
    QPushButton* saveAsButton;
    QPushButton* cancelButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public:
    // The window of Test or Detect while it is open; null otherwise.
    AccountCheckDialog* checkWindow() const;

signals:
    // The window of Test or Detect was closed, and what it found has been taken.
    void checkClosed();

private:
    void initFields();
    // Shows the key file row for SFTP, moving the rows below it down, and hides it otherwise.
    void placeKeyFileRow();
    // Makes room for texts longer than the ones the dialog is laid out for (a translation's):
    // wider buttons, the left-hand edits moved right, and a wider start.
    void fitTexts();
    // Test and Detect open their window and return at once; it closes on its own button.
    AccountCheckDialog* openCheckWindow(const QString& title);
    void testAccount();
    void detectProtocol();
    QString m_trustedCertificate;
    QString m_certificateHost;
    int m_certificatePort = 0;
    SiteProtocol m_certificateProtocol = SiteProtocol::Ftp;
    UserDialogs* m_dialogs = nullptr;
    QPointer<AccountCheckDialog> m_checkWindow;
    int m_testTimeoutMs = 15000;
    int m_detectTimeoutMs = 5000;
    // What fitTexts() added: to the dialog's start and least width, before the edits that
    // follow the left-hand labels, and to Forget, Cancel and the certificate label, which keep
    // their right edges.
    int m_extraWidth = 0;
    int m_certificateExtra = 0;
    int m_editShift = 0;
    int m_forgetExtra = 0;
    int m_cancelExtra = 0;
    void showDefaultPort();
    // The certificate label and Forget, enabled for the TLS protocols only.
    void showCertificateRow();
};

// A host typed as "name:port" or "[address]:port": the port (1..65535) moves to port and host
// keeps the rest, without the brackets. Returns whether it did; a host without a port, or a bare
// IPv6 address, stays, but "[address]" alone loses its brackets.
bool takePortFromHost(QString& host, int& port);

// File > Edit FTP Config: fills the dialog from the configuration, shows it, and takes the edits
// back on OK or "Save as...", which then saves the configuration to a file.
void runFtpConfigDialog(AppState& state, Shell& shell, FtpConfigDialog& dialog);
// The parts of runFtpConfigDialog() around the dialog, for a window that opens it without
// waiting: the configuration into the fields, and, once the dialog has ended with result, the
// fields into the configuration. True when the user chose Save As, which saves it next.
void showFtpConfig(AppState& state, Shell& shell, FtpConfigDialog& dialog);
bool takeFtpConfig(AppState& state, Shell& shell, FtpConfigDialog& dialog, int result);
