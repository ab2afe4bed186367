#pragma once

#include <QString>

struct AppState;
class Shell;

// The clean-up of old pictures: after the user agrees, the ten oldest pictures of the blog
// folder are deleted on the server and locally.
namespace Publish {

// The Cleanup Old Files menu command. An FTP error ends it with the connection closed and the
// progress box hidden, then travels on to the top-level handler. Refused while Upload Complete,
// Sync From Server or another clean-up runs.
void M18Click(AppState& state, Shell& shell);

// Asks "Delete oldest files locally and from FTP-Server?"; when agreed and at least ten pictures
// exist, deletes the ten oldest under the progress box "Clean Up". Fewer than ten pictures give
// the information "Not enough images to delete" and touch no connection.
void CleanupOldFiles(AppState& state, Shell& shell);

// Fills ListBox1 with one entry per picture (every "*.jpg" file of the blog folder, letter case
// ignored, hidden ones too), oldest first. An entry is the last-write time in milliseconds since
// 1970 (UTC), "*", and the file name. Pictures written at the same time follow each other by
// name, letter case ignored.
void ListLocalImages(AppState& state);

// The name part of a ListBox1 entry: its text after the first "*".
QString ImageNameOfEntry(const QString& entry);

// Deletes the first ten pictures of ListBox1 on the server (when the server reports a size above
// 0) and locally, over a new connection, testing Cancelled before and after each server step;
// then lists the pictures anew and disconnects. Does nothing with nine entries or fewer.
void DeleteOldestImages(AppState& state, Shell& shell);

} // namespace Publish
