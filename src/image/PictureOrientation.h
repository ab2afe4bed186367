#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The orientation a camera records for its picture (the Exif Orientation tag, 1 to 8) and the
// turns and flips that bring the stored pixels upright.
namespace PictureOrientation {

// The Orientation tag of an Exif APP1 segment's payload (starting with "Exif\0\0"), 1 when the
// payload is no Exif, has no such tag, or holds a value outside 1..8. Every offset is checked
// against the payload's length: a damaged segment gives 1, never a read outside it.
int fromExif(const unsigned char* data, std::size_t length);

// True for the orientations (5 to 8) that turn the picture by a quarter, so width and height of
// the stored pixels trade places when it is shown.
bool swapsSides(int orientation);

// The size shown for stored pixels of the given size.
QSize shownSize(QSize stored, int orientation);

// The stored pixels turned and flipped upright: 2 mirrors, 3 turns by a half, 4 flips, 5
// transposes, 6 turns a quarter clockwise, 7 transverses, 8 turns a quarter anticlockwise.
QImage upright(const QImage& stored, int orientation);

} // namespace PictureOrientation
