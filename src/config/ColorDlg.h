#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The colour picker, "Pick Color": made hidden at start-up with the other windows and kept for
// the whole run. Nothing shows it yet.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Modal results of its buttons.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label_Item;
    QComboBox* ColorBox;
    QPushButton* Button_OK;
    QPushButton* Button_Cancel;
};
