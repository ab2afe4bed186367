#include "image/PictureDrop.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/CommandError.h"
#include "image/PictureFormats.h"
#include "image/PictureReader.h"
#include "image/PictureScaler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace PictureDrop {

namespace {

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}

// Copies through a temporary file that replaces the target only when complete, so a failed copy
// never leaves half a display copy behind.
void copyReplacing(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw CommandError(QCoreApplication::translate("PictureDrop", "Cannot open %1: %2")
                               .arg(source, in.errorString()));
    AtomicFile out(target);
    out.open();
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        out.write(chunk);
    if (in.error() != QFileDevice::NoError)
        throw CommandError(QCoreApplication::translate("PictureDrop", "Cannot read %1: %2")
                               .arg(source, in.errorString()));
    out.commit();
}

} // namespace

TakenPicture readDroppedFile(const QString& blogDir, const QString& droppedPath) {
    // The dropped file is checked and read where it lies; only a picture that is taken becomes
    // the display copy. A refused file leaves no copy behind, and the display copy and its path
    // stay those of the picture the panel still shows, which SAVE LOCAL then converts.
    if (!PictureFormats::isPictureExtension(droppedPath))
        throw CommandError(PictureFormats::notAPictureFileText());
    if (!QFileInfo(droppedPath).isFile())
        throw CommandError(PictureFormats::unsupportedText());
    const PictureReader reader(droppedPath);
    QSize shown = reader.size();
    if (shown.width() > DisplayBound.width() || shown.height() > DisplayBound.height())
        shown = shown.scaled(DisplayBound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Decoded straight at the size shown, never at full size. The display copy keeps the bytes
    // it was copied with: writing the picture anew in the format it was read as would give the
    // same picture, at the cost of a full-size decode and encode (for a 12000 x 9000 PNG, over
    // 400 MB and seconds of work).
    QImage picture = reader.readStretched(shown);

    const QString displayPath =
        blogDir + QStringLiteral("Display") + PictureFormats::extensionOf(droppedPath);
    if (!sameFile(droppedPath, displayPath))
        copyReplacing(droppedPath, displayPath);
    return TakenPicture{picture, displayPath};
}

QImage takeDroppedFile(AppState& state, const QString& droppedPath) {
    TakenPicture taken = readDroppedFile(state.blogDir, droppedPath);
    state.displayPicturePath = taken.displayPath;
    return taken.picture;
}

} // namespace PictureDrop
