#pragma once

#include <QDialog>

struct AppState;
class Shell;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// "Posting Configuration": the standard picture width and quality steps, the standard
// alignment and the style sheet. Made hidden once at start-up and reused for every run.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    // Modal results of its buttons.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

    explicit TForm4(const AppState& state, QWidget* parent = nullptr);

    // Shows the dialog modally; the modal result of the button that closed it.
    int ShowModal();

    // Fills the style-sheet list with the names of the blog folder's css/*.css entries, sorted
    // without regard to case, the first one selected.
    void FillCSSBox();
    // Selects the entry that equals name without regard to case; none (and an empty field) when
    // there is no such entry.
    void SelectCSSFile(const QString& name);
    // The selected entry with the letter case of its file name; empty when the field selects no
    // entry (an empty list, or a typed text that names none).
    QString SelectedCSSFile() const;

    QLabel* Label_width;
    QLabel* Label_pixel;
    QSlider* TrackBar_width;
    QLabel* Label_Quali;
    QLabel* Label_QualiPercent;
    QSlider* TrackBar_Sharp;
    QGroupBox* RadioGroup1;
    QRadioButton* Radio_L;
    QRadioButton* Radio_N;
    QRadioButton* Radio_R;
    QLabel* Label_CSS;
    QComboBox* ComboBox_CSS;
    QPushButton* Button_OK;
    QPushButton* Button_Cancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    int FindCSSFile(const QString& name) const;
    void TrackBar_widthChange();
    void TrackBar_SharpChange();

    const AppState& m_state;
};

// File > Edit Design Config: fills the dialog from the configuration, shows it, and on OK takes
// the posting defaults back and selects the chosen alignment in the main window.
void EditDesignConfig(AppState& state, Shell& shell, TForm4& dialog);
