#include "ui/DialogFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace DialogFont {

QFont tahoma11() {
    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

} // namespace DialogFont
