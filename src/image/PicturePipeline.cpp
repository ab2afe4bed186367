#include "image/PicturePipeline.h"

#include "app/AppState.h"
#include "app/CommandError.h"
#include "app/Shell.h"
#include "app/Texts.h"
#include "image/JpegWriter.h"
#include "image/PictureFormats.h"
#include "image/PictureReader.h"
#include "image/PictureScaler.h"

#include <QSaveFile>

#include <algorithm>

namespace PicturePipeline {

namespace {

void LetEventsThrough(Shell* shell) {
    if (shell)
        shell->ProcessMessages();
}

} // namespace

QString NewImageName(const QDate& date, const QTime& clock, const QLocale& locale) {
    return locale.monthName(date.month(), QLocale::ShortFormat) +
           QStringLiteral("%1-%2%3")
               .arg(date.day(), 2, 10, QLatin1Char('0'))
               .arg(clock.minute(), 2, 10, QLatin1Char('0'))
               .arg(clock.second(), 2, 10, QLatin1Char('0'));
}

void ConvertFile(const QString& source, const QString& target, int targetWidth, int quality,
                 Shell* shell) {
    // Any picture the panel shows is converted, whatever its extension's letter case; a copy
    // that the panel refused (Display.txt) is refused here too, even if it holds a picture.
    if (!PictureFormats::IsPictureExtension(source))
        throw CommandError(PictureFormats::UnsupportedText);
    const PictureReader reader(source);
    const QSize size = PictureScaler::TargetSize(reader.size(), targetWidth);
    if (size.isEmpty())
        throw CommandError(PictureFormats::UnsupportedText);
    if (size.height() > PictureFormats::MaxSide)
        throw CommandError(
            QStringLiteral("The picture is too tall to be made %1 pixels wide.").arg(targetWidth));
    LetEventsThrough(shell);

    const QImage stretched = reader.ReadStretched(size);
    LetEventsThrough(shell);

    const QByteArray jpeg = JpegWriter::Encode(stretched, quality);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
        throw CommandError(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    LetEventsThrough(shell);
}

void ConvertImage(const AppState& state, Shell& shell, const PostDraft& draft) {
    // The sliders keep their positions in range; a position from elsewhere is held to it.
    const int width = Texts::WidthOfStep(std::clamp(draft.widthStep, 1, 8));
    const int quality = std::clamp(draft.qualityStep, 1, 10) * 10;
    ConvertFile(state.DisplayImagePath, state.AppDir + state.ImageName + QStringLiteral(".jpg"),
                width, quality, &shell);
}

void SavePicture(AppState& state, Shell& shell, const PostDraft& draft) {
    if (!draft.hasPicture)
        return;
    if (state.NewImageNeeded == 1) {
        state.ImageName = NewImageName(draft.date, QTime::currentTime());
        state.NewImageNeeded = 0;
    }
    shell.StatusPanel1(QStringLiteral("b. ") + state.ImageName);
    ConvertImage(state, shell, draft);
}

} // namespace PicturePipeline
