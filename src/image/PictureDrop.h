#pragma once

#include <QImage>
#include <QSize>
#include <QString>

struct AppState;

// The toolkit-free part of dropping a picture on the picture panel.
namespace PictureDrop {

// The largest picture kept for the panel's display; larger pictures are decoded smaller (a JPEG
// cheaply in its DCT), the panel fits what it gets into its own area.
inline constexpr QSize DisplayBound(720, 720);

// Takes one dropped file: it is checked to be a readable picture, then its bytes are copied to
// blogDir + "Display" + the file's extension (from the last dot, letter case as dropped; a file
// that already is the display copy is left in place) and displayPicturePath names that copy.
// Returns the picture to show, decoded at most DisplayBound large.
//
// Throws CommandError with PictureFormats::notAPictureFileText() when the file's extension is none
// the panel shows, with PictureFormats::unsupportedText() when it is not a picture, damaged,
// truncated, too large, or not a file; with a message naming the file when reading or writing
// fails. A refused file is not copied, and displayPicturePath and the display copies stay as they
// were.
QImage takeDroppedFile(AppState& state, const QString& droppedPath);

// A picture that takeDroppedFile took: the picture to show and the path of its display copy.
struct TakenPicture {
    QImage picture;
    QString displayPath;
};
// The same as takeDroppedFile for the blog folder blogDir, without touching any state, so that
// it can run on a thread of its own: the caller sets displayPicturePath to what it returns.
TakenPicture readDroppedFile(const QString& blogDir, const QString& droppedPath);

} // namespace PictureDrop
