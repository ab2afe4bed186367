#pragma once

#include <QDialog>

struct AppState;
class Shell;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// "Posting Configuration": the standard picture width and quality steps, the standard
// alignment and the style sheet. Made hidden once at start-up and reused for every run.
class PostingConfigDialog : public QDialog {
    Q_OBJECT
public:
    // Modal results of its buttons.
    static constexpr int ResultOk = 1;
    static constexpr int ResultCancel = 2;

    explicit PostingConfigDialog(const AppState& state, QWidget* parent = nullptr);

    // Shows the dialog modally, in an event loop of its own; the modal result of the button that
    // closed it. For runPostingConfigDialog() alone, which runs outside the window's commands:
    // the window opens the dialog with open() as a step of its command.
    int showModal();

    // Fills the style-sheet list with the names of the blog folder's css/*.css entries, sorted
    // without regard to case, the first one selected.
    void fillStyleSheetBox();
    // Selects the entry that equals name without regard to case; none (and an empty field) when
    // there is no such entry.
    void selectStyleSheet(const QString& name);
    // The selected entry with the letter case of its file name; empty when the field selects no
    // entry (an empty list, or a typed text that names none).
    QString selectedStyleSheet() const;

    QLabel* widthLabel;
    QLabel* widthValueLabel;
    QSlider* widthSlider;
    QLabel* qualityLabel;
    QLabel* qualityValueLabel;
    QSlider* qualitySlider;
    QGroupBox* alignmentGroup;
    QRadioButton* alignLeftRadio;
    QRadioButton* noImageRadio;
    QRadioButton* alignRightRadio;
    QLabel* styleSheetLabel;
    QComboBox* styleSheetBox;
    QCheckBox* archiveCheckBox;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void initFields();
    // Makes room for texts longer than the ones the dialog is laid out for (a translation's):
    // the radio buttons apart, and the dialog and the controls that span it wider.
    void fitTexts();
    int findStyleSheet(const QString& name) const;
    void widthChanged();
    void qualityChanged();

    const AppState& m_state;
};

// File > Edit Design Config: fills the dialog from the configuration, shows it, and on OK takes
// the posting defaults back and selects the chosen alignment in the main window.
void runPostingConfigDialog(AppState& state, Shell& shell, PostingConfigDialog& dialog);
// The parts of runPostingConfigDialog() around the dialog, for a window that opens it without
// waiting: the configuration into the controls, and, once the dialog has ended with result, the
// controls into the configuration.
void showPostingConfig(const AppState& state, PostingConfigDialog& dialog);
void takePostingConfig(AppState& state, Shell& shell, PostingConfigDialog& dialog, int result);
