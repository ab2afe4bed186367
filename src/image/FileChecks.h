#pragma once

#include <QSize>
#include <QString>

// Qt's GIF and BMP plugins show what they could read of a truncated file and fill the rest; the
// post picture must not be made from half a picture, so these check that the file is whole
// before it is decoded.
namespace FileChecks {

// True when the GIF's blocks run complete from its header to its trailer and it holds at least
// one image.
bool gifIsComplete(const QString& path);

// The logical screen (canvas) size of a GIF, which every frame is painted onto and which Qt's
// plugin decodes; its reported size is the first frame's. Invalid when the file is no GIF.
QSize gifCanvas(const QString& path);

// True when an uncompressed BMP holds all the pixel rows its header announces. Run-length
// bitmaps (RLE8, RLE4) cannot be measured this way and count as complete when their header is;
// an unknown compression, or one that does not fit the bit depth, counts as damaged.
bool bmpIsComplete(const QString& path);

} // namespace FileChecks
