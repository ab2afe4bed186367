#pragma once

#include <QCoreApplication>
#include <QString>

// Which picture files the post editor takes, and the texts it reports about them.
namespace PictureFormats {

inline QString unsupportedText() {
    return QCoreApplication::translate("PictureFormats",
                                       "Unsupported image file, or not an image!");
}
// The refusal of a file whose name is no picture's: the text above, then the files that are taken.
inline QString notAPictureFileText() {
    return unsupportedText() +
           QCoreApplication::translate("PictureFormats",
                                       "\nAccepted picture files: .jpg, .jpeg, .png, .gif, .bmp, "
                                       ".tif, .tiff, .ico, .heic, .heif, .webp and .avif.");
}
inline QString onlyOneFileText() {
    return QCoreApplication::translate("PictureFormats",
                                       "You can drop only one image file at a time!");
}

// Pictures larger than this are refused before any pixel is decoded: a damaged or hostile header
// must not make the program allocate or grind through gigabytes. The bound is above the largest
// camera pictures (100 megapixels) and every side must fit a JPEG file.
constexpr qint64 MaxPixels = 150'000'000;
constexpr int MaxSide = 65500;
// Pictures that only Qt's plugins read (GIF, BMP, TIFF, ICO) are decoded whole, at full size,
// before they are scaled: their full-size picture in 32-bit pixels may take at most this much
// memory (64 megapixels, 8192 x 8192), or they are refused before decoding. A GIF's canvas counts,
// however small its frames: a few hundred bytes can announce a canvas of gigabytes.
constexpr qint64 WholeDecodeBudget = qint64{256} * 1024 * 1024;

// The extension of a file name from its last dot, dot included, letter case as given; empty when
// the name has no dot. Only the file name counts, not the folders above it.
QString extensionOf(const QString& path);

// True for the extensions the picture panel shows, letter case ignored: .bmp, .jpg, .jpeg, .png,
// .gif, .tif, .tiff, .ico, .heic, .heif, .webp and .avif.
bool isPictureExtension(const QString& path);

// True when a picture of this size may be decoded (see MaxPixels and MaxSide).
bool isAcceptableSize(qint64 width, qint64 height);

// Holds Qt's image plugins to the same bound: a picture they decode whole may take at most the
// memory of the largest accepted picture in 32-bit pixels. Set once for the process.
void limitQtDecoding();

} // namespace PictureFormats
