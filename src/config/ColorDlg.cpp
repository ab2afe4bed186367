/*
 * Builds a small dialog with a label, a list of named colours and two buttons, all placed at fixed
 * pixel positions. Each button closes the dialog with a result of its own, and the choice stays
 * readable in ColorBox afterwards.
 */
#include "config/ColorDlg.h"

#include "config/DialogFont.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Pick Color"));
    setFont(DialogFont::Tahoma11());
    resize(210, 100);

    Label_Item = new QLabel(this);
    Label_Item->setObjectName(QStringLiteral("Label_Item"));
    Label_Item->setGeometry(8, 8, 194, 14);

    ColorBox = new QComboBox(this);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    ColorBox->setGeometry(8, 26, 194, 22);
    // QColor parses these names, so each must be one it knows: "green" gives the dark #008000 and
    // "lime" the full #00ff00.
    const QStringList colors = {
        QStringLiteral("black"), QStringLiteral("maroon"),  QStringLiteral("green"),
        QStringLiteral("olive"), QStringLiteral("navy"),    QStringLiteral("purple"),
        QStringLiteral("teal"),  QStringLiteral("gray"),    QStringLiteral("silver"),
        QStringLiteral("red"),   QStringLiteral("lime"),    QStringLiteral("yellow"),
        QStringLiteral("blue"),  QStringLiteral("fuchsia"), QStringLiteral("aqua"),
        QStringLiteral("white")};
    for (const QString& name : colors) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor(name));
        // The colour itself is stored as item data, so currentData() yields a QColor without
        // parsing the text again.
        ColorBox->addItem(QIcon(swatch), name, QColor(name));
    }

    Button_OK = new QPushButton(QStringLiteral("&OK"), this);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_OK->setGeometry(8, 64, 75, 25);
    // Test for ResultOk, not for non-zero: Cancel gives 2, while QDialog's own Escape handling
    // gives 0.
    connect(Button_OK, &QPushButton::clicked, this, [this] { done(ResultOk); });

    Button_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_Cancel->setGeometry(127, 64, 75, 25);
    connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(ResultCancel); });
}
