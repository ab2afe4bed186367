#pragma once

#include "core/PostDraft.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What the post editor holds, kept in the user's state folder while it is typed so that a crash,
// a kill or a power cut loses nothing: one recovery file per blog folder, readable by the user
// alone, with a copy of the dropped picture beside it.
struct RecoveredEditor {
    // When the file was written.
    QDateTime savedAt;
    QDateTime date;
    QString headline;
    QString article;
    Alignment alignment = Alignment::NoImage;
    int widthStep = 3;
    int qualityStep = 3;
    // The dropped picture's working copy in the blog folder (Display.<ext>); empty without one.
    QString picturePath;
    // Its copy kept beside the recovery file, which a later drop or a clean-up of the blog folder
    // cannot touch; empty without a picture. Set by the reader.
    QString pictureCopy;
    // The post picture's name and whether a new one is needed at the next SAVE LOCAL.
    QString pictureName;
    bool newPictureNeeded = true;
    // The published post being corrected (-1: a new post), as AppState holds it.
    int editedPost = -1;
    QString editedPicture;
    QByteArray editedRow;
    // While correcting: a new picture was dropped for the post.
    bool editPictureDropped = false;

    // What the editor shows, without the time it was kept and the picture name that SAVE LOCAL
    // works out: equal for editors that look the same.
    QByteArray contentKey() const;
};

namespace EditorRecovery {

// The recovery file for blogDir in stateFolder: named by a digest of the blog folder's path, so
// each blog folder has its own.
QString filePath(const QString& stateFolder, const QString& blogDir);
// The picture copy kept with the recovery file at path, for a picture with extension (".jpg").
QString picturePath(const QString& recoveryFile, const QString& extension);

// Writes the recovery file (through the atomic writer, 0600 in a 0700 folder). The picture at
// editor.picturePath is copied beside it when copyPicture is set or no copy exists yet; a copy of
// an earlier picture is removed. Throws CommandError when the folder or a file cannot be written;
// a picture that cannot be copied throws only after the text was written without it.
void write(const QString& path, const RecoveredEditor& editor, bool copyPicture);
// The recovery at path; nothing when there is none or it cannot be read as one.
std::optional<RecoveredEditor> read(const QString& path);
// Removes the recovery file and its picture copy.
void remove(const QString& path);

} // namespace EditorRecovery
