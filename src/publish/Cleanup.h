#pragma once

#include <QList>
#include <QString>

struct AppState;
class ProgressBox;
class Shell;

// The clean-up of old pictures: after the user agrees, the ten oldest pictures of the blog
// folder are deleted on the server and locally.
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

// The Cleanup Old Files menu command. An FTP error ends it with the connection closed and the
// progress box hidden, then travels on to the top-level handler.
void cleanupOldFiles(AppState& state, Shell& shell, Session& session);

// Asks "Delete oldest files locally and from FTP-Server?"; when agreed and at least ten pictures
// exist, deletes the ten oldest under the progress box "Clean Up". Fewer than ten pictures give
// the information "Not enough images to delete" and touch no connection.
void offerCleanup(AppState& state, Shell& shell, Session& session);

// Deletes the first ten of pictures on the server (when the server reports a size above 0) and
// locally, over a new connection, testing cancelled before and after each server step; then
// disconnects. Does nothing with nine pictures or fewer.
void deleteOldestPictures(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                          const QList<LocalPicture>& pictures);

} // namespace Publish
