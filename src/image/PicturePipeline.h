#pragma once

#include "core/PostDraft.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

struct AppState;
class Shell;

namespace PicturePipeline {

// SAVE LOCAL's picture step: names the post picture when a new name is needed (from the post's
// date and the clock; "-2", "-3", ... added when another picture has that name) and converts the
// display copy into blogDir + pictureName + ".jpg". Does nothing when the editor holds no picture.
void savePicture(AppState& state, Shell& shell, const PostDraft& draft,
                 const QTime& clock = QTime::currentTime());

// The post picture's name: the short month name and the two-digit day of the post's date, a
// hyphen, then minute and second of the clock ("Sep22-4615"). The hour is not part of it. The
// month is the locale's abbreviation when that is plain ASCII letters, else the English one.
QString newPictureName(const QDate& date, const QTime& clock, const QLocale& locale = QLocale());

// Converts the display copy named by displayPicturePath into blogDir + pictureName + ".jpg" at the
// draft's width and quality steps. Throws CommandError when the display copy is no picture that
// the picture panel shows, cannot be decoded, or the result cannot be written; nothing is
// written then.
void convertImage(const AppState& state, Shell& shell, const PostDraft& draft);

// The conversion itself: the picture file `source` scaled to `targetWidth` pixels with its
// aspect ratio kept (nearest-neighbour), compressed at `quality` (1..100) and written to
// `target`, replacing it only when complete. `shell` may be null; otherwise it lets window
// events through between the steps.
void convertFile(const QString& source, const QString& target, int targetWidth, int quality,
                 Shell* shell = nullptr);

} // namespace PicturePipeline
