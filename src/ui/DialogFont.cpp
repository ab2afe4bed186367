/*
 * Takes the application's font and changes its family and pixel size; when neither listed family
 * is installed, the application's own family stays.
 */
#include "ui/DialogFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace DialogFont {

QFont windowFont() {
    QFont font = QApplication::font();
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")}) {
        if (installed.contains(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPixelSize(11);
    return font;
}

} // namespace DialogFont
