/*
 * Decides by name and by size which picture files are accepted, and sets the memory limit for Qt's
 * own image readers.
 */
#include "image/PictureFormats.h"

#include <QImageReader>
#include <QStringList>

namespace PictureFormats {

QString extensionOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "/a.b/photo" has no extension.
    if (dot < 0 || dot < slash)
        return QString();
    return path.mid(dot);
}

bool isPictureExtension(const QString& path) {
    static const QStringList known = {
        QStringLiteral(".bmp"),  QStringLiteral(".jpg"),  QStringLiteral(".jpeg"),
        QStringLiteral(".png"),  QStringLiteral(".gif"),  QStringLiteral(".tif"),
        QStringLiteral(".tiff"), QStringLiteral(".ico"),  QStringLiteral(".heic"),
        QStringLiteral(".heif"), QStringLiteral(".webp"), QStringLiteral(".avif")};
    return known.contains(extensionOf(path), Qt::CaseInsensitive);
}

bool isAcceptableSize(qint64 width, qint64 height) {
    // The sides are bounded first, so the product stays far within 64 bits; 15000 x 10000 is
    // exactly at the limit and accepted.
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide &&
           width * height <= MaxPixels;
}

void limitQtDecoding() {
    static const bool done = [] {
        // The limit is given in megabytes: 256 for the budget plus 64 to spare, 320 in all.
        QImageReader::setAllocationLimit(int(WholeDecodeBudget / (qint64{1024} * 1024) + 64));
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace PictureFormats
