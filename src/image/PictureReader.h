#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads a picture file for the post picture and for the picture panel. The decoder is chosen by
// the file's content: JPEG and PNG have fast paths of their own that never hold the full-size
// picture in memory; HEIF, WebP and AVIF are read by their own libraries (PictureDecoders);
// every other format goes through Qt's image plugins.
//
// Pictures come out upright and in sRGB: the orientation a camera recorded (a JPEG's Exif tag,
// a TIFF's own tag, HEIF's and AVIF's turns and flips) is applied, and an embedded colour profile
// (JPEG, PNG, TIFF, HEIF, WebP, AVIF) is converted to sRGB.
//
// Every failure to read the picture (not a picture, damaged, truncated, or larger than
// PictureFormats allows) throws CommandError with PictureFormats::unsupportedText(); a file that
// cannot be opened throws CommandError naming the file.
class PictureReader {
public:
    // Opens the file and reads its header.
    explicit PictureReader(const QString& path);

    // The picture's size in pixels as it is shown, upright: a picture stored on its side gives
    // its header's size with width and height traded.
    QSize size() const { return m_size; }
    // "jpeg", "png", "heif", "webp", "avif" or the name of the Qt image plugin that reads the file.
    QByteArray format() const { return m_format; }

    // Decodes the whole picture and stretches it onto exactly target size (upright) with
    // nearest-neighbour sampling, as RGB888 in sRGB; transparent parts come out white. A JPEG is
    // decoded at the smallest DCT scale whose stored width is still at least the width the
    // target takes from it (never enlarged by the decoder), a PNG row by row keeping only the
    // rows the target takes. Pictures stored on their side are stretched as stored and turned
    // upright afterwards, at the target's size.
    QImage readStretched(QSize target) const;

private:
    // Throws when m_size is outside PictureFormats' bounds.
    void checkSize() const;
    // The stretch at a size given in the stored pixels' frame, and the picture's colour profile.
    QImage readStretchedAsStored(QSize target, QByteArray& icc) const;

    enum class Kind { Jpeg, Png, Heif, Webp, Avif, Other };

    QString m_path;
    Kind m_kind = Kind::Other;
    QByteArray m_format;
    QSize m_size;
    // The size of the pixels as the file stores them, and the Exif-style orientation (1..8)
    // that brings them upright.
    QSize m_storedSize;
    int m_orientation = 1;
};
