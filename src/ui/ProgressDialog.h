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

signals:
    void cancelRequested();
};
