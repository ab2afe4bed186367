#include "ui/ColorPickerDialog.h"

#include "ui/DialogFont.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

ColorPickerDialog::ColorPickerDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("colorPicker"));
    setWindowTitle(QStringLiteral("Pick Color"));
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
        colorBox->addItem(QIcon(swatch), name, QColor(name));
    }

    okButton = new QPushButton(QStringLiteral("&OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(8, 64, 75, 25);
    connect(okButton, &QPushButton::clicked, this, [this] { done(ResultOk); });

    cancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(127, 64, 75, 25);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(ResultCancel); });
}
