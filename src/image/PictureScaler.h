#pragma once

#include <QImage>
#include <QSize>
#include <vector>

// Sizing and nearest-neighbour stretching of the post picture. The stretch takes whole source
// pixels: rows and columns are dropped or repeated, never averaged, so sharp edges stay sharp.
namespace PictureScaler {

// The post picture's size for a source of the given size at a target width: the height is
// targetWidth / (width / height), the ratio kept as a double and the quotient formed in extended
// precision, rounded to the nearest integer with halves going to the even neighbour. A height
// that rounds to 0 becomes 1, so there is always a picture to compress.
QSize targetSize(QSize source, int targetWidth);

// For each of targetLength output positions, the index of the source position it takes
// (0 <= index < sourceLength). Output position i samples the source at the centre of its span.
std::vector<int> sampleMap(int sourceLength, int targetLength);

// One output row from one source row. Source pixels are RGBA (4 bytes) or RGB (3 bytes); output
// pixels are RGB. Partly transparent pixels are laid over white.
void stretchRow(const unsigned char* source, int bytesPerPixel, const std::vector<int>& columns,
                unsigned char* target);

// The whole picture stretched onto an image of exactly target size, as RGB888.
QImage stretch(const QImage& source, QSize target);

} // namespace PictureScaler
