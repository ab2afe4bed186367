#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The modeless progress box of the long publishing commands. Its Cancel button only raises a
// flag that the running command looks at between its steps.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(bool& cancelledFlag, QWidget* parent = nullptr);

    QLabel* actionLabel;
    QProgressBar* progressBar;
    QPushButton* cancelButton;

    // Shows the box centred on its parent window.
    void showCentred();

private:
    void requestCancel();

    bool& m_cancelled;
};
