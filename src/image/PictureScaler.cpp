/*
 * Works out a picture's height for a given width and redraws the picture at that size in plain
 * RGB. stretch() has sampleMap() build one index table for the columns and one for the rows, then
 * goes down the target rows and has stretchRow() fill them through the column table. The rows must
 * be filled from the top, because a repeated row is copied from the one above it.
 */
#include "image/PictureScaler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace PictureScaler {

QSize targetSize(QSize source, int targetWidth) {
    if (source.width() <= 0 || source.height() <= 0 || targetWidth <= 0)
        return QSize();
    // A 4 x 1 source at width 10 gives ratio 4 and quotient 2.5, which becomes height 2 under the
    // default rounding mode.
    const double ratio = double(source.width()) / double(source.height());
    // nearbyint rounds in the current rounding mode, which is round-half-to-even.
    const long double height =
        std::nearbyint(static_cast<long double>(targetWidth) / static_cast<long double>(ratio));
    if (height < 1.0L)
        return QSize(targetWidth, 1);
    // Clamped before the cast, since converting a value beyond int's range is undefined.
    if (height > static_cast<long double>(INT_MAX))
        return QSize(targetWidth, INT_MAX);
    return QSize(targetWidth, static_cast<int>(height));
}

std::vector<int> sampleMap(int sourceLength, int targetLength) {
    std::vector<int> map(targetLength > 0 ? std::size_t(targetLength) : 0);
    if (sourceLength <= 0)
        return map;
    for (int i = 0; i < targetLength; ++i) {
        // The centre (i + 0.5) * source / target, with both parts doubled to stay in integers: 10
        // positions onto 4 give 1, 3, 6, 8. The product is formed in 64 bits, as it can exceed an
        // int.
        const qint64 index = (2 * qint64(i) + 1) * sourceLength / (2 * qint64(targetLength));
        map[std::size_t(i)] = int(std::min<qint64>(index, sourceLength - 1));
    }
    return map;
}

void stretchRow(const unsigned char* source, int bytesPerPixel, const std::vector<int>& columns,
                unsigned char* target) {
    if (bytesPerPixel == 3) {
        for (int column : columns) {
            std::memcpy(target, source + 3 * std::size_t(column), 3);
            target += 3;
        }
        return;
    }
    for (int column : columns) {
        const unsigned char* pixel = source + 4 * std::size_t(column);
        const unsigned alpha = pixel[3];
        if (alpha == 255) {
            std::memcpy(target, pixel, 3);
        } else {
            // Adding 127 rounds to the nearest value: 10 at alpha 100 gives 40652 / 255 = 159,
            // where plain division would give 158.
            for (int c = 0; c < 3; ++c)
                target[c] = static_cast<unsigned char>(
                    (pixel[c] * alpha + 255u * (255u - alpha) + 127u) / 255u);
        }
        target += 3;
    }
}

QImage stretch(const QImage& source, QSize target) {
    if (source.isNull() || target.isEmpty())
        return QImage();
    const bool opaque = !source.hasAlphaChannel();
    const QImage::Format format = opaque ? QImage::Format_RGB888 : QImage::Format_RGBA8888;
    QImage result(target, QImage::Format_RGB888);
    if (result.isNull())
        return QImage();
    const std::vector<int> columns = sampleMap(source.width(), target.width());
    const std::vector<int> rows = sampleMap(source.height(), target.height());
    // Only the source rows the target takes are converted, one at a time: a picture decoded
    // whole is never held a second time in another pixel format.
    QImage converted;
    for (int y = 0; y < target.height(); ++y) {
        const int row = rows[std::size_t(y)];
        if (y > 0 && row == rows[std::size_t(y) - 1]) {
            std::memcpy(result.scanLine(y), result.constScanLine(y - 1),
                        std::size_t(target.width()) * 3);
            continue;
        }
        const uchar* line = nullptr;
        if (source.format() == format) {
            line = source.constScanLine(row);
        } else {
            // line points into converted, which therefore has to outlive the stretchRow() call.
            converted = source.copy(0, row, source.width(), 1).convertToFormat(format);
            if (converted.isNull())
                return QImage();
            line = converted.constScanLine(0);
        }
        stretchRow(line, opaque ? 3 : 4, columns, result.scanLine(y));
    }
    return result;
}

} // namespace PictureScaler
