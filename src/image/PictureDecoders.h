#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The formats phones and browsers hand out: HEIF (HEIC), WebP and AVIF, read with their own
// libraries (libheif, libwebp, libavif). These decode the whole picture; the sizes are checked
// against PictureFormats' bounds from the header, before any pixel is decoded.
namespace PictureDecoders {

enum class Codec { None, Heif, Webp, Avif };

// The codec for a file that starts with these bytes (at least its first 64 bytes, where there
// are that many), None for any other content.
Codec codecOf(const QByteArray& head);

struct Picture {
    // The size of the stored pixels.
    QSize size;
    // The stored pixels (RGBA8888, alpha not premultiplied), or with a target size those pixels
    // stretched onto it (RGB888, transparent parts on white); null when only the header was read.
    QImage pixels;
    // The Exif-style orientation (1..8) that brings the stored pixels upright. HEIF pictures come
    // upright from libheif, which applies the file's own turns and flips; AVIF ones carry them
    // as irot/imir, which libavif reports and this translates.
    int orientation = 1;
    // The picture's ICC profile, or one made from the primaries it names; empty for sRGB.
    QByteArray icc;
};

// Reads the picture's header, or with `pixels` true the whole picture; with a valid `target`
// (in the stored pixels' frame) the pixels come stretched onto it by nearest-neighbour sampling.
// Throws CommandError with PictureFormats::unsupportedText() when the file is damaged, not of this
// codec, or larger than PictureFormats allows.
Picture read(const QString& path, Codec codec, bool pixels, QSize target = QSize());

} // namespace PictureDecoders
