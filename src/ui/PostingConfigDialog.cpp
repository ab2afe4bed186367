#include "ui/PostingConfigDialog.h"

#include "config/ConfigFile.h"
#include "core/AppState.h"
#include "core/Shell.h"
#include "ui/Accessibility.h"
#include "ui/DialogFont.h"
#include "ui/TextFit.h"

#include <QCheckBox>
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
QString foldAsciiLetters(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

const char* const kWidthTexts[] = {"100", "150", "200", "250", "300", "400", "500", "600"};

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QSlider* addSlider(QWidget* parent, const char* name, int maximum, int x, int y, int width,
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

QRadioButton* addRadio(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->move(x, y);
    radio->adjustSize();
    return radio;
}

QPushButton* addButton(QWidget* parent, const char* name, const QString& caption, int x, int y) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, 75, 25);
    // Neither button reacts to Enter.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

PostingConfigDialog::PostingConfigDialog(const AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_state(state) {
    setObjectName(QStringLiteral("postingConfigDialog"));
    setWindowTitle(tr("Posting Configuration"));
    setFont(DialogFont::windowFont());
    setModal(true);

    widthLabel = addLabel(this, "widthLabel", tr("Standard image width:"), 8, 15);
    widthValueLabel = addLabel(this, "widthValueLabel", QString(), 161, 15);
    widthSlider = addSlider(this, "widthSlider", 8, 8, 34, 184, 33);
    qualityLabel = addLabel(this, "qualityLabel", tr("Standard image quality:"), 8, 70);
    qualityValueLabel = addLabel(this, "qualityValueLabel", QString(), 161, 70);
    qualitySlider = addSlider(this, "qualitySlider", 10, 8, 89, 184, 37);
    connect(widthSlider, &QSlider::valueChanged, this, &PostingConfigDialog::widthChanged);
    connect(qualitySlider, &QSlider::valueChanged, this, &PostingConfigDialog::qualityChanged);

    alignmentGroup = new QGroupBox(tr("Standard image alignment:"), this);
    alignmentGroup->setObjectName(QStringLiteral("alignmentGroup"));
    alignmentGroup->setGeometry(8, 129, 184, 43);
    alignmentGroup->setFocusPolicy(Qt::TabFocus);
    // The three buttons belong to the dialog and are drawn over the frame; as siblings they
    // form one group, so selecting one clears the others.
    alignLeftRadio = addRadio(this, "alignLeftRadio", tr("left"), 16, 147);
    noImageRadio = addRadio(this, "noImageRadio", tr("no image"), 72, 147);
    alignRightRadio = addRadio(this, "alignRightRadio", tr("right"), 143, 147);

    styleSheetLabel =
        addLabel(this, "styleSheetLabel", tr("Select CSS-File from subfolder ../CSS/"), 8, 185);
    styleSheetBox = new QComboBox(this);
    styleSheetBox->setObjectName(QStringLiteral("styleSheetBox"));
    styleSheetBox->setEditable(true);
    // A typed name is looked up in the list, never added to it.
    styleSheetBox->setInsertPolicy(QComboBox::NoInsert);
    styleSheetBox->setGeometry(16, 204, 169, 21);

    // Off by default: posts that leave the ten are dropped, as they always were.
    archiveCheckBox = new QCheckBox(tr("&Keep older posts in archive.htm"), this);
    archiveCheckBox->setObjectName(QStringLiteral("archiveCheckBox"));
    archiveCheckBox->setGeometry(8, 236, 190, 20);

    okButton = addButton(this, "okButton", tr("&OK"), 16, 266);
    cancelButton = addButton(this, "cancelButton", tr("&Cancel"), 110, 266);
    connect(okButton, &QPushButton::clicked, this, [this] { done(ResultOk); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    setTabOrder(widthSlider, qualitySlider);
    setTabOrder(qualitySlider, alignmentGroup);
    setTabOrder(alignmentGroup, alignLeftRadio);
    setTabOrder(alignLeftRadio, noImageRadio);
    setTabOrder(noImageRadio, alignRightRadio);
    setTabOrder(alignRightRadio, styleSheetBox);
    setTabOrder(styleSheetBox, archiveCheckBox);
    setTabOrder(archiveCheckBox, okButton);
    setTabOrder(okButton, cancelButton);

    resize(200, 303);
    fitTexts();
    initFields();

    // What a screen reader speaks: the sliders by their labels and with their read-outs' values.
    widthSlider->setAccessibleName(tr("Standard image width"));
    qualitySlider->setAccessibleName(tr("Standard image quality"));
    Accessibility::setValueWording(
        widthSlider,
        [](int step) { return tr("%1 px").arg(QString::fromLatin1(kWidthTexts[step - 1])); },
        [](int step) { return QString::fromLatin1(kWidthTexts[step - 1]).toDouble(); });
    Accessibility::setValueWording(
        qualitySlider, [](int step) { return tr("%1 %").arg(step * 10); },
        [](int step) { return double(step * 10); });
    widthLabel->setBuddy(widthSlider);
    qualityLabel->setBuddy(qualitySlider);
    // A combo box is spoken by its choice and the label that labels it; its field for typing a
    // name is a control of its own.
    styleSheetLabel->setBuddy(styleSheetBox);
    styleSheetBox->setAccessibleName(tr("Style sheet"));
    styleSheetBox->setAccessibleDescription(styleSheetLabel->text());
    styleSheetBox->lineEdit()->setAccessibleName(tr("Style sheet"));
}

void PostingConfigDialog::fitTexts() {
    // The radio buttons follow each other, and the values stand beside their labels.
    QWidget* before = nullptr;
    for (QRadioButton* radio : {alignLeftRadio, noImageRadio, alignRightRadio}) {
        TextFit::widen(radio);
        if (before)
            radio->move(std::max(radio->x(), before->x() + before->width()), radio->y());
        before = radio;
    }
    const int groupRight = alignmentGroup->x() + alignmentGroup->width();
    const int extra =
        std::max({0, alignRightRadio->x() + alignRightRadio->width() - groupRight,
                  TextFit::lacking(alignmentGroup), TextFit::lacking(archiveCheckBox),
                  widthLabel->x() + widthLabel->width() + 6 - widthValueLabel->x(),
                  qualityLabel->x() + qualityLabel->width() + 6 - qualityValueLabel->x(),
                  styleSheetLabel->x() + styleSheetLabel->width() - width()});
    if (extra == 0)
        return;
    // The dialog grows to the right, and so does every control that spans it.
    for (QWidget* wide : std::initializer_list<QWidget*>{widthSlider, qualitySlider, alignmentGroup,
                                                         styleSheetBox, archiveCheckBox})
        wide->resize(wide->width() + extra, wide->height());
    for (QWidget* value : {widthValueLabel, qualityValueLabel})
        value->move(value->x() + extra, value->y());
    resize(width() + extra, height());
}

void PostingConfigDialog::initFields() {
    // The sliders start at 1, so these are changes and the read-outs follow.
    widthSlider->setValue(4);
    qualitySlider->setValue(4);
    noImageRadio->setChecked(true);
    fillStyleSheetBox();
}

void PostingConfigDialog::widthChanged() {
    widthValueLabel->setText(QString::fromLatin1(kWidthTexts[widthSlider->value() - 1]) +
                             QStringLiteral("px"));
    widthValueLabel->adjustSize();
}

void PostingConfigDialog::qualityChanged() {
    qualityValueLabel->setText(QString::number(qualitySlider->value() * 10) + QStringLiteral("%"));
    qualityValueLabel->adjustSize();
}

void PostingConfigDialog::fillStyleSheetBox() {
    styleSheetBox->clear();
    styleSheetBox->clearEditText();
    // Every entry that matches *.css, whatever its kind or attributes; the mask ignores case.
    QDir folder(m_state.blogDir + QStringLiteral("css"));
    QStringList names = folder.entryList(
        {QStringLiteral("*.css")},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    styleSheetBox->addItems(names);
    styleSheetBox->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

int PostingConfigDialog::findStyleSheet(const QString& name) const {
    // Letter case is ignored, but where two files differ only in case the exact one wins.
    const int exact = styleSheetBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return exact >= 0 ? exact : styleSheetBox->findText(name, Qt::MatchFixedString);
}

void PostingConfigDialog::selectStyleSheet(const QString& name) {
    styleSheetBox->setCurrentIndex(name.isEmpty() ? -1 : findStyleSheet(name));
    if (styleSheetBox->currentIndex() < 0)
        styleSheetBox->clearEditText();
}

QString PostingConfigDialog::selectedStyleSheet() const {
    // The field may hold a typed text while the list still marks the entry chosen before it;
    // an entry counts only while the field names it.
    QString typed = styleSheetBox->currentText();
    if (typed.isEmpty())
        return QString();
    const int current = styleSheetBox->currentIndex();
    if (current >= 0 && styleSheetBox->itemText(current) == typed)
        return typed;
    const int match = findStyleSheet(typed);
    return match >= 0 ? styleSheetBox->itemText(match) : QString();
}

int PostingConfigDialog::showModal() {
    widthSlider->setFocus();
    return exec();
}

void PostingConfigDialog::keyPressEvent(QKeyEvent* event) {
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

void runPostingConfigDialog(AppState& state, Shell& shell, PostingConfigDialog& dialog) {
    ConfigFile::loadConfigUnlessChosen(state, shell);
    showPostingConfig(state, dialog);
    takePostingConfig(state, shell, dialog, dialog.showModal());
}

void showPostingConfig(const AppState& state, PostingConfigDialog& dialog) {
    const Configuration& config = state.config;

    // Built anew on every run, so style sheets added since start-up are listed.
    dialog.fillStyleSheetBox();
    // A value outside a slider's range puts it at the nearer end; the read-outs follow.
    dialog.widthSlider->setValue(config.widthStep);
    dialog.qualitySlider->setValue(config.qualityStep);
    dialog.selectStyleSheet(config.styleSheet);
    dialog.archiveCheckBox->setChecked(config.keepArchive);
    dialog.noImageRadio->setChecked(true);
    const QString folded = foldAsciiLetters(config.alignment);
    if (folded == QLatin1String("right"))
        dialog.alignRightRadio->setChecked(true);
    else if (folded == QLatin1String("left"))
        dialog.alignLeftRadio->setChecked(true);
}

void takePostingConfig(AppState& state, Shell& shell, PostingConfigDialog& dialog, int result) {
    if (result != PostingConfigDialog::ResultOk)
        return;
    Configuration& config = state.config;
    config.widthStep = dialog.widthSlider->value();
    config.qualityStep = dialog.qualitySlider->value();
    config.styleSheet = dialog.selectedStyleSheet();
    config.keepArchive = dialog.archiveCheckBox->isChecked();
    config.alignment = QStringLiteral("none");
    if (dialog.alignRightRadio->isChecked())
        config.alignment = QStringLiteral("right");
    else if (dialog.alignLeftRadio->isChecked())
        config.alignment = QStringLiteral("left");
    // The main window takes the alignment now and the sliders' steps at the next load.
    shell.showAlignment(config.alignment);
}
