#include "image/PicturePipeline.h"

#include "core/AppState.h"
#include "core/AtomicFile.h"
#include "core/CommandError.h"
#include "core/Shell.h"
#include "core/Texts.h"
#include "image/JpegWriter.h"
#include "image/MonthNames.h"
#include "image/PictureFormats.h"
#include "image/PictureReader.h"
#include "image/PictureScaler.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace PicturePipeline {

namespace {

void letEventsThrough(Shell* shell) {
    if (shell)
        shell->letEventsThrough();
}

// name, or when blogDir already holds name + ".jpg", the first free one of name-2, name-3, ...
// Two posts of one day whose pictures are named in the same minute and second of different hours
// would otherwise share one picture file, locally and on the server.
QString freePictureName(const QString& blogDir, const QString& name) {
    QString candidate = name;
    for (int suffix = 2; QFileInfo::exists(blogDir + candidate + QStringLiteral(".jpg")); ++suffix)
        candidate = name + QLatin1Char('-') + QString::number(suffix);
    return candidate;
}

} // namespace

QString newPictureName(const QDate& date, const QTime& clock, const QLocale& locale) {
    return MonthNames::fileNameAbbreviation(date.month(), locale) +
           QStringLiteral("%1-%2%3")
               .arg(date.day(), 2, 10, QLatin1Char('0'))
               .arg(clock.minute(), 2, 10, QLatin1Char('0'))
               .arg(clock.second(), 2, 10, QLatin1Char('0'));
}

void convertFile(const QString& source, const QString& target, int targetWidth, int quality,
                 Shell* shell) {
    // Any picture the panel shows is converted, whatever its extension's letter case; a copy
    // that the panel refused (Display.txt) is refused here too, even if it holds a picture.
    if (!PictureFormats::isPictureExtension(source))
        throw CommandError(PictureFormats::unsupportedText());
    const PictureReader reader(source);
    const QSize size = PictureScaler::targetSize(reader.size(), targetWidth);
    if (size.isEmpty())
        throw CommandError(PictureFormats::unsupportedText());
    if (size.height() > PictureFormats::MaxSide)
        throw CommandError(
            QCoreApplication::translate("PicturePipeline",
                                        "The picture is too tall to be made %1 pixels wide.")
                .arg(targetWidth));
    letEventsThrough(shell);

    const QImage stretched = reader.readStretched(size);
    letEventsThrough(shell);

    const QByteArray jpeg = JpegWriter::encode(stretched, quality);
    writeFileAtomically(target, jpeg);
    letEventsThrough(shell);
}

void convertImage(const AppState& state, Shell& shell, const PostDraft& draft) {
    // The sliders keep their positions in range; a position from elsewhere is held to it.
    const int width = Texts::widthOfStep(std::clamp(draft.widthStep, 1, 8));
    const int quality = std::clamp(draft.qualityStep, 1, 10) * 10;
    convertFile(state.displayPicturePath,
                state.blogDir + state.pictureName + QStringLiteral(".jpg"), width, quality, &shell);
}

void savePicture(AppState& state, Shell& shell, const PostDraft& draft, const QTime& clock) {
    if (!draft.hasPicture)
        return;
    // A name kept from an earlier save of this post names its own picture, which is replaced;
    // a new name never takes the file of another post.
    if (state.newPictureNeeded) {
        state.pictureName = freePictureName(state.blogDir, newPictureName(draft.date, clock));
        state.newPictureNeeded = false;
    }
    shell.showDetailStatus(QStringLiteral("b. ") + state.pictureName);
    convertImage(state, shell, draft);
}

} // namespace PicturePipeline
