#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The modeless progress box of the long publishing commands. Its Cancel button only raises a
// flag that the running command looks at between its steps.
class TProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit TProgressBox(int& cancelledFlag, QWidget* parent = nullptr);

    QLabel* Label_Action;
    QProgressBar* ProgressBar1;
    QPushButton* Button_Cancel;

    // Shows the box centred on its parent window.
    void ShowCentred();

private:
    void Button_CancelClick();

    int& m_cancelled;
};
