#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads a picture file for the post picture and for the picture panel. The decoder is chosen by
// the file's content: JPEG and PNG have fast paths of their own that never hold the full-size
// picture in memory, every other format goes through Qt's image plugins.
//
// Every failure to read the picture (not a picture, damaged, truncated, or larger than
// PictureFormats allows) throws CommandError with PictureFormats::UnsupportedText; a file that
// cannot be opened throws CommandError naming the file.
class PictureReader {
public:
    // Opens the file and reads its header.
    explicit PictureReader(const QString& path);

    // The picture's size in pixels, as its header gives it.
    QSize size() const { return m_size; }
    // "jpeg", "png" or the name of the Qt image plugin that reads the file.
    QByteArray format() const { return m_format; }

    // Decodes the whole picture and stretches it onto exactly target size with nearest-neighbour
    // sampling, as RGB888; transparent parts come out white. A JPEG is decoded at the smallest
    // DCT scale whose width is still at least the target width (never enlarged by the decoder),
    // a PNG row by row keeping only the rows the target takes.
    QImage readStretched(QSize target) const;

private:
    enum class Kind { Jpeg, Png, Other };

    QString m_path;
    Kind m_kind = Kind::Other;
    QByteArray m_format;
    QSize m_size;
};
