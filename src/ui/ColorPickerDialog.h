#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The colour picker, "Pick Color": made hidden at start-up with the other windows and kept for
// the whole run. Nothing shows it yet.
class ColorPickerDialog : public QDialog {
    Q_OBJECT
public:
    // Modal results of its buttons.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

    explicit ColorPickerDialog(QWidget* parent = nullptr);

    QLabel* itemLabel;
    QComboBox* colorBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
