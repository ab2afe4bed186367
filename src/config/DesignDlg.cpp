#include "config/DesignDlg.h"

#include "app/AppState.h"
#include "app/Shell.h"
#include "config/ConfigFile.h"
#include "config/DialogFont.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>

namespace {

// Only the letters A to Z are folded, as the stored values are plain ASCII words.
QString FoldAsciiLetters(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

const char* const kWidthTexts[] = {"100", "150", "200", "250", "300", "400", "500", "600"};

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QSlider* AddSlider(QWidget* parent, const char* name, int maximum, int x, int y, int width,
                   int height) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(1, maximum);
    slider->setPageStep(1);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setGeometry(x, y, width, height);
    return slider;
}

QRadioButton* AddRadio(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->move(x, y);
    radio->adjustSize();
    return radio;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, int x, int y) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, 75, 25);
    // Neither button reacts to Enter.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

TForm4::TForm4(const AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_state(state) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Posting Configuration"));
    setFont(DialogFont::Tahoma11());
    setModal(true);

    Label_width = AddLabel(this, "Label_width", QStringLiteral("Standard image width:"), 8, 15);
    Label_pixel = AddLabel(this, "Label_pixel", QString(), 161, 15);
    TrackBar_width = AddSlider(this, "TrackBar_width", 8, 8, 34, 184, 33);
    Label_Quali = AddLabel(this, "Label_Quali", QStringLiteral("Standard image quality:"), 8, 70);
    Label_QualiPercent = AddLabel(this, "Label_QualiPercent", QString(), 161, 70);
    TrackBar_Sharp = AddSlider(this, "TrackBar_Sharp", 10, 8, 89, 184, 37);
    connect(TrackBar_width, &QSlider::valueChanged, this, &TForm4::TrackBar_widthChange);
    connect(TrackBar_Sharp, &QSlider::valueChanged, this, &TForm4::TrackBar_SharpChange);

    RadioGroup1 = new QGroupBox(QStringLiteral("Standard image alignment:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(8, 129, 184, 43);
    RadioGroup1->setFocusPolicy(Qt::TabFocus);
    // The three buttons belong to the dialog and are drawn over the frame; as siblings they
    // form one group, so selecting one clears the others.
    Radio_L = AddRadio(this, "Radio_L", QStringLiteral("left"), 16, 147);
    Radio_N = AddRadio(this, "Radio_N", QStringLiteral("no image"), 72, 147);
    Radio_R = AddRadio(this, "Radio_R", QStringLiteral("right"), 143, 147);

    Label_CSS = AddLabel(this, "Label_CSS",
                         QStringLiteral("Select CSS-File from subfolder ../CSS/"), 8, 185);
    ComboBox_CSS = new QComboBox(this);
    ComboBox_CSS->setObjectName(QStringLiteral("ComboBox_CSS"));
    ComboBox_CSS->setEditable(true);
    // A typed name is looked up in the list, never added to it.
    ComboBox_CSS->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_CSS->setGeometry(16, 204, 169, 21);

    Button_OK = AddButton(this, "Button_OK", QStringLiteral("&OK"), 16, 243);
    Button_Cancel = AddButton(this, "Button_Cancel", QStringLiteral("&Cancel"), 110, 243);
    connect(Button_OK, &QPushButton::clicked, this, [this] { done(ResultOk); });
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    setTabOrder(TrackBar_width, TrackBar_Sharp);
    setTabOrder(TrackBar_Sharp, RadioGroup1);
    setTabOrder(RadioGroup1, Radio_L);
    setTabOrder(Radio_L, Radio_N);
    setTabOrder(Radio_N, Radio_R);
    setTabOrder(Radio_R, ComboBox_CSS);
    setTabOrder(ComboBox_CSS, Button_OK);
    setTabOrder(Button_OK, Button_Cancel);

    resize(200, 280);
    FormCreate();
}

void TForm4::FormCreate() {
    // The sliders start at 1, so these are changes and the read-outs follow.
    TrackBar_width->setValue(4);
    TrackBar_Sharp->setValue(4);
    Radio_N->setChecked(true);
    FillCSSBox();
}

void TForm4::TrackBar_widthChange() {
    Label_pixel->setText(QString::fromLatin1(kWidthTexts[TrackBar_width->value() - 1]) +
                         QStringLiteral("px"));
    Label_pixel->adjustSize();
}

void TForm4::TrackBar_SharpChange() {
    Label_QualiPercent->setText(QString::number(TrackBar_Sharp->value() * 10) +
                                QStringLiteral("%"));
    Label_QualiPercent->adjustSize();
}

void TForm4::FillCSSBox() {
    ComboBox_CSS->clear();
    ComboBox_CSS->clearEditText();
    // Every entry that matches *.css, whatever its kind or attributes; the mask ignores case.
    QDir folder(m_state.AppDir + QStringLiteral("css"));
    QStringList names = folder.entryList(
        {QStringLiteral("*.css")},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    ComboBox_CSS->addItems(names);
    ComboBox_CSS->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

int TForm4::FindCSSFile(const QString& name) const {
    // Letter case is ignored, but where two files differ only in case the exact one wins.
    const int exact = ComboBox_CSS->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return exact >= 0 ? exact : ComboBox_CSS->findText(name, Qt::MatchFixedString);
}

void TForm4::SelectCSSFile(const QString& name) {
    ComboBox_CSS->setCurrentIndex(name.isEmpty() ? -1 : FindCSSFile(name));
    if (ComboBox_CSS->currentIndex() < 0)
        ComboBox_CSS->clearEditText();
}

QString TForm4::SelectedCSSFile() const {
    // The field may hold a typed text while the list still marks the entry chosen before it;
    // an entry counts only while the field names it.
    const QString typed = ComboBox_CSS->currentText();
    if (typed.isEmpty())
        return QString();
    const int current = ComboBox_CSS->currentIndex();
    if (current >= 0 && ComboBox_CSS->itemText(current) == typed)
        return typed;
    const int match = FindCSSFile(typed);
    return match >= 0 ? ComboBox_CSS->itemText(match) : QString();
}

int TForm4::ShowModal() {
    TrackBar_width->setFocus();
    return exec();
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    // Neither button reacts to Enter or Escape.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void EditDesignConfig(AppState& state, Shell& shell, TForm4& dialog) {
    ConfigFile::LoadConfigUnlessChosen(state, shell);
    TConfig& config = state.Config;

    // Built anew on every run, so style sheets added since start-up are listed.
    dialog.FillCSSBox();
    // A value outside a slider's range puts it at the nearer end; the read-outs follow.
    dialog.TrackBar_width->setValue(config.ImgWidthPos);
    dialog.TrackBar_Sharp->setValue(config.ImgSharpPos);
    dialog.SelectCSSFile(config.CSSfile);
    dialog.Radio_N->setChecked(true);
    const QString folded = FoldAsciiLetters(config.ImgFloat);
    if (folded == QLatin1String("right"))
        dialog.Radio_R->setChecked(true);
    else if (folded == QLatin1String("left"))
        dialog.Radio_L->setChecked(true);

    if (dialog.ShowModal() != TForm4::ResultOk)
        return;
    config.ImgWidthPos = dialog.TrackBar_width->value();
    config.ImgSharpPos = dialog.TrackBar_Sharp->value();
    config.CSSfile = dialog.SelectedCSSFile();
    config.ImgFloat = QStringLiteral("none");
    if (dialog.Radio_R->isChecked())
        config.ImgFloat = QStringLiteral("right");
    else if (dialog.Radio_L->isChecked())
        config.ImgFloat = QStringLiteral("left");
    // The main window takes the alignment now and the sliders' steps at the next load.
    shell.ShowAlignment(config.ImgFloat);
}
