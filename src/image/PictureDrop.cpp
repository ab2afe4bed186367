#include "image/PictureDrop.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/CommandError.h"
#include "image/PictureFormats.h"
#include "image/PictureReader.h"
#include "image/PictureScaler.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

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
    if (!QFileInfo(source).isFile())
        throw CommandError(PictureFormats::UnsupportedText);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw CommandError(QStringLiteral("Cannot open %1: %2").arg(source, in.errorString()));
    AtomicFile out(target);
    out.open();
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        out.write(chunk);
    if (in.error() != QFileDevice::NoError)
        throw CommandError(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    out.commit();
}

// Writes the picture anew in the format it was read as. JPEG keeps its compressed data as read
// (re-encoding would lose quality), and Qt has no GIF encoder, so both stay as they are; so does
// any file whose format Qt cannot write.
void writeBack(const QString& path, const QByteArray& format) {
    if (format == "jpeg" || format == "jpg" || format == "gif")
        return;
    if (!QImageWriter::supportedImageFormats().contains(format))
        return;
    PictureFormats::limitQtDecoding();
    QImageReader reader(path, format);
    const QImage picture = reader.read();
    if (picture.isNull())
        return; // our own decoder has read it; the copy stays as dropped

    // Encoded in memory first: the display copy is replaced only by a complete file.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    if (!writer.write(picture))
        return;
    writeFileAtomically(path, encoded.data());
}

} // namespace

QImage takeDroppedFile(AppState& state, const QString& droppedPath) {
    state.displayPicturePath =
        state.blogDir + QStringLiteral("Display") + PictureFormats::extensionOf(droppedPath);
    if (!sameFile(droppedPath, state.displayPicturePath))
        copyReplacing(droppedPath, state.displayPicturePath);

    if (!PictureFormats::isPictureExtension(state.displayPicturePath))
        throw CommandError(PictureFormats::UnsupportedText);
    const PictureReader reader(state.displayPicturePath);
    QSize shown = reader.size();
    if (shown.width() > DisplayBound.width() || shown.height() > DisplayBound.height())
        shown = shown.scaled(DisplayBound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage picture = reader.readStretched(shown);
    writeBack(state.displayPicturePath, reader.format());
    return picture;
}

} // namespace PictureDrop
