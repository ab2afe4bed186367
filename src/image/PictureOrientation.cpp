/*
 * Walks the TIFF structure inside an Exif payload to find the orientation value, and turns such a
 * value into a size swap or an image transform. The size and pixel functions must agree: values 5
 * to 8 trade width and height in both. Values outside 1 to 8 leave size and pixels as they are.
 */
#include "image/PictureOrientation.h"

#include <QTransform>

#include <cstring>

namespace PictureOrientation {

namespace {

// Reads 16 and 32-bit numbers in the byte order the TIFF header names.
struct TiffView {
    const unsigned char* data;
    std::size_t length;
    bool bigEndian;

    // Subtracting after the first test avoids the wrap that offset + size could have. The reads
    // below check nothing themselves, so callers test the range first.
    bool fits(std::size_t offset, std::size_t size) const {
        return offset <= length && size <= length - offset;
    }
    unsigned u16(std::size_t offset) const {
        return bigEndian ? unsigned(data[offset]) << 8 | data[offset + 1]
                         : unsigned(data[offset + 1]) << 8 | data[offset];
    }
    std::uint32_t u32(std::size_t offset) const {
        return bigEndian ? std::uint32_t(u16(offset)) << 16 | u16(offset + 2)
                         : std::uint32_t(u16(offset + 2)) << 16 | u16(offset);
    }
};

} // namespace

int fromExif(const unsigned char* data, std::size_t length) {
    static const char header[] = "Exif\0\0";
    // Six bytes of marker plus the eight-byte TIFF header, which makes the reads up to u32(4)
    // valid without fits().
    if (!data || length < 6 + 8 || std::memcmp(data, header, 6) != 0)
        return 1;
    TiffView tiff{data + 6, length - 6, false};
    if (std::memcmp(tiff.data, "II*\0", 4) == 0)
        tiff.bigEndian = false;
    else if (std::memcmp(tiff.data, "MM\0*", 4) == 0)
        tiff.bigEndian = true;
    else
        return 1;
    // The first directory (IFD0) holds the tag; its entries are 12 bytes each.
    const std::size_t directory = tiff.u32(4);
    if (!tiff.fits(directory, 2))
        return 1;
    const unsigned entries = tiff.u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        // Entries follow the two-byte count: with the directory at 8, entry 1 starts at 8 + 2 + 12
        // = 22.
        const std::size_t entry = directory + 2 + std::size_t(i) * 12;
        if (!tiff.fits(entry, 12))
            return 1;
        if (tiff.u16(entry) != 0x0112)
            continue;
        // SHORT, count 1: the value sits in the first two bytes of the value field.
        if (tiff.u16(entry + 2) != 3 || tiff.u32(entry + 4) != 1)
            return 1;
        const unsigned value = tiff.u16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QSize shownSize(QSize stored, int orientation) {
    // Transposing is its own inverse, so this also maps a shown size back to the stored frame, as
    // PictureReader::readStretched needs.
    return swapsSides(orientation) ? stored.transposed() : stored;
}

QImage upright(const QImage& stored, int orientation) {
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5:
        // Pixel (x, y) goes to (h-1-y, x) by the turn, then to (y, x) by the mirroring.
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7:
        return stored.transformed(QTransform().rotate(-90)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(-90));
    default:
        return stored;
    }
}

} // namespace PictureOrientation
