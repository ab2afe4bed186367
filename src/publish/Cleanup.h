#pragma once

#include <QList>
#include <QString>

struct AppState;
class ProgressBox;
class Shell;

// The clean-up of old pictures: after the user agrees, the oldest pictures that no post shows
// any more (at most ten) are deleted on the server and locally.
namespace Publish {

class Session;

// A picture of the blog folder and its last-write time (milliseconds since 1970, UTC).
struct LocalPicture {
    QString name;
    qint64 lastWriteMs = 0;

    bool operator==(const LocalPicture&) const = default;
};

// Every "*.jpg" file of the blog folder (letter case ignored, hidden ones too), oldest first.
// Pictures written at the same time follow each other by name, letter case ignored.
QList<LocalPicture> listLocalPictures(const QString& blogDir);

// Whether the page, one of the ten post files or the draft of the blog folder names the
// picture, or a post that an unfinished UPLOAD POST pushed out (the page on the server still
// shows it): the pictures that the published page shows or will show.
bool isPictureInUse(const AppState& state, const QString& pictureName);

// The pictures a clean-up deletes: the oldest of those not in use, at most ten; none while the
// blog folder holds fewer than ten pictures. pictures: the blog folder's, as listLocalPictures()
// gives them, for a command that has listed them already.
QList<LocalPicture> picturesToDelete(const AppState& state);
QList<LocalPicture> picturesToDelete(const AppState& state, const QList<LocalPicture>& pictures);

// The question before a clean-up that deletes count pictures.
QString cleanupQuestion(int count);

// The Cleanup Old Files menu command. An FTP error ends it with the connection closed and the
// progress box hidden, then travels on to the top-level handler.
void cleanupOldFiles(AppState& state, Shell& shell, Session& session);

// Asks whether to delete the pictures of picturesToDelete(), naming how many; when agreed,
// deletes them under the progress box "Clean Up". When there are none, the question is the plain
// "Delete oldest files locally and from FTP-Server?", and agreeing gives the information "Not
// enough images to delete" and touches no connection.
void offerCleanup(AppState& state, Shell& shell, Session& session);
// The same for the pictures of picturesToDelete() that the command found already.
void offerCleanup(AppState& state, Shell& shell, Session& session,
                  const QList<LocalPicture>& doomed);

// Deletes pictures on the server (when the server reports a size above 0) and locally, over a
// new connection, looking for Cancel before and after each server step; then disconnects. A
// connection that cannot be made ends it as a Cancel does, with nothing deleted. Does nothing
// for an empty list.
void deleteOldestPictures(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                          const QList<LocalPicture>& pictures);

} // namespace Publish
