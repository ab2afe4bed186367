#pragma once

#include <QString>

// Qt's GIF and BMP plugins show what they could read of a truncated file and fill the rest; the
// post picture must not be made from half a picture, so these check that the file is whole
// before it is decoded.
namespace FileChecks {

// True when the GIF's blocks run complete from its header to its trailer and it holds at least
// one image.
bool gifIsComplete(const QString& path);

// True when an uncompressed BMP holds all the pixel rows its header announces. Compressed
// (run-length) bitmaps cannot be measured this way and count as complete.
bool bmpIsComplete(const QString& path);

} // namespace FileChecks
