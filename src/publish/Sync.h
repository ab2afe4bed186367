#pragma once

#include <QString>

struct AppState;
class Shell;

// Sync From Server: the published blog comes back into the blog folder. Every file of the blog
// directory with a size above 0 replaces the local file of its name, every file of the remote css
// directory the one in the css folder.
namespace Publish {

// The whole command, as the Sync From Server menu item runs it: the progress box "Download" /
// "Getting files from server...", a first connection that lists the blog directory for the
// progress range, then the download over a connection of its own.
//
// An FTP error ends the command with the connection closed and the progress box hidden, then
// travels on to the top-level handler; the files downloaded before stay. Refused while Upload
// Complete, the clean-up or another sync runs.
void M15Click(AppState& state, Shell& shell);

// Connects anew, downloads and disconnects.
void SyncFromServer(AppState& state, Shell& shell);

// The downloads on the open connection; does nothing when none is open. Cancel aborts after the
// download under way; the first file of the css directory still comes. A blog directory that
// lists no css directory has no style sheets to fetch.
void GetRemoteFiles(AppState& state, Shell& shell);

} // namespace Publish
