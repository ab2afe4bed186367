#pragma once

#include <QString>

struct AppState;
class ProgressBox;
class Shell;

// Sync From Server: the published blog comes back into the blog folder. Every file of the blog
// directory with a size above 0 replaces the local file of its name, every file of the remote css
// directory the one in the css folder.
namespace Publish {

class Session;

// The whole command, as the Sync From Server menu item runs it: the progress box "Download" /
// "Getting files from server...", a first connection that lists the blog directory for the
// progress range, then the download over a connection of its own.
//
// An FTP error ends the command with the connection closed and the progress box hidden, then
// travels on to the top-level handler; the files downloaded before stay.
void syncFromServer(AppState& state, Shell& shell, Session& session);

// Connects anew, downloads and disconnects.
void downloadBlog(AppState& state, Shell& shell, Session& session, ProgressBox& progress);

// The downloads on the open connection; does nothing when none is open. Cancel aborts after the
// download under way; the first file of the css directory still comes. A blog directory that
// lists no css directory has no style sheets to fetch.
void getRemoteFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress);

} // namespace Publish
