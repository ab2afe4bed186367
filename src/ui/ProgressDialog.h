#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The modeless progress box of the long publishing commands. Its Cancel button only asks the
// running command to stop (cancelRequested); the window decides what that means.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent = nullptr);

    QLabel* actionLabel;
    QProgressBar* progressBar;
    QPushButton* cancelButton;

    // Shows the box centred on its parent window.
    void showCentred();

    // Escape and the window manager's close mean Cancel: the box stays until the command has
    // stopped and hides it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

signals:
    void cancelRequested();
};
