/*
 * Builds a small dialog at fixed positions: a label, a list of sixteen colours with swatches, and
 * two buttons that end it with the class's own result codes. The label's text isn't set here, and
 * the choice is read from the list.
 */
#include "ui/ColorPickerDialog.h"

#include "ui/DialogFont.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

ColorPickerDialog::ColorPickerDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("colorPicker"));
    setWindowTitle(tr("Pick Color"));
    setFont(DialogFont::windowFont());
    resize(210, 100);

    itemLabel = new QLabel(this);
    itemLabel->setObjectName(QStringLiteral("itemLabel"));
    itemLabel->setGeometry(8, 8, 194, 14);

    colorBox = new QComboBox(this);
    colorBox->setObjectName(QStringLiteral("colorBox"));
    colorBox->setGeometry(8, 26, 194, 22);
    // The label above names the item whose colour is picked.
    colorBox->setAccessibleName(tr("Color"));
    itemLabel->setBuddy(colorBox);
    // The colours by their web names; the list shows them in the user's language.
    static const char* const colors[] = {
        QT_TR_NOOP("black"),  QT_TR_NOOP("maroon"),  QT_TR_NOOP("green"), QT_TR_NOOP("olive"),
        QT_TR_NOOP("navy"),   QT_TR_NOOP("purple"),  QT_TR_NOOP("teal"),  QT_TR_NOOP("gray"),
        QT_TR_NOOP("silver"), QT_TR_NOOP("red"),     QT_TR_NOOP("lime"),  QT_TR_NOOP("yellow"),
        QT_TR_NOOP("blue"),   QT_TR_NOOP("fuchsia"), QT_TR_NOOP("aqua"),  QT_TR_NOOP("white")};
    for (const char* name : colors) {
        // Made from the untranslated name, which QColor knows; tr() serves only the visible text.
        const QColor color(QString::fromLatin1(name));
        QPixmap swatch(12, 12);
        swatch.fill(color);
        // The QColor travels as the item's data, so currentData() gives the colour whatever the
        // language.
        colorBox->addItem(QIcon(swatch), tr(name), color);
    }

    okButton = new QPushButton(tr("&OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(8, 64, 75, 25);
    // Escape doesn't pass through these buttons: it ends the dialog with QDialog's 0, neither
    // ResultOk (1) nor ResultCancel (2).
    connect(okButton, &QPushButton::clicked, this, [this] { done(ResultOk); });

    cancelButton = new QPushButton(tr("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Flush with the list's right edge: 127 + 75 = 8 + 194 = 202.
    cancelButton->setGeometry(127, 64, 75, 25);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(ResultCancel); });
}
