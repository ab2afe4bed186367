#pragma once

#include <QDialog>

struct AppState;
class Shell;
class QLabel;
class QLineEdit;
class QPushButton;

// "FTP Configuration": the FTP account, the configuration's name and the public address.
// Made hidden once at start-up and reused for every run.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    // Modal results of its buttons.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;
    static constexpr int ResultSaveAs = 6;

    explicit TForm3(QWidget* parent = nullptr);

    // Shows the dialog modally; the modal result of the button that closed it.
    int ShowModal();

    QLabel* Label_Caption;
    QLineEdit* Edit_Caption;
    QLabel* Label_PubURL;
    QLineEdit* Edit_PubURL;
    QLabel* Label_Host;
    QLineEdit* Edit_Host;
    QLabel* Label_subdir;
    QLineEdit* Edit_subdir;
    QLabel* Label_User;
    QLineEdit* Edit_User;
    QLabel* Label_PW;
    QLineEdit* Edit_PW;
    QPushButton* Button_OK;
    QPushButton* Button_Save;
    QPushButton* Button_Cancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
};

// File > Edit FTP Config: fills the dialog from the configuration, shows it, and takes the edits
// back on OK or "Save as...", which then saves the configuration to a file.
void EditFtpConfig(AppState& state, Shell& shell, TForm3& dialog);
