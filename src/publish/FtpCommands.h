#pragma once

#include <QString>

struct AppState;
class Shell;
class FtpClient;

// The connection routines that every publishing command shares. They use the window's FTP
// client (Shell::Ftp()) with the account of the configuration.
namespace Publish {

// Whether a name can be joined to a folder, locally or on the server: not empty, not "." or
// "..", and without "/" or "\\" (so neither absolute nor leading into another folder). Names
// from server listings and the configured style sheet name pass this test before use.
bool IsPlainRemoteName(const QString& name);

// The configured style sheet in the blog folder's css folder, or empty when the configuration
// names no plain file name there (an empty name, or one leading out of the folder).
QString StyleSheetPath(const AppState& state);

// The window's FTP client with its work events driving the window's transfer bar. Throws
// CommandError when the window has no client.
FtpClient& Client(Shell& shell);

// Connects with the account of Config and enters the blog directory "/" + subdir + "/".
// An account with a host shorter than 6 or a user shorter than 2 characters is refused with
// "Invalid FTP user account!" and no traffic; a failed connection or blog directory closes the
// connection and shows "Check FTP access data!". The caller learns the outcome from
// Connected(), UploadOk and Cancelled.
void FtpConnect(AppState& state, Shell& shell);

// Closes the connection when one is open; the status always ends as "disconnected".
void FtpDisconnect(AppState& state, Shell& shell);

// The names of the current remote directory into ListBox_Remote, connecting first when needed.
// Throws when no connection could be made.
void ListRemoteDir(AppState& state, Shell& shell);

// Stops a transfer after Cancel: aborts, clears UploadOk and hides the progress box. The
// connection stays open.
void CancelTransfer(AppState& state, Shell& shell);

// The start-up search for a blog file that is missing on disk: connects, lists the blog
// directory, enters subfolder when the server has it (in any letter case) and downloads name to
// path when the server holds it with a size above 0; otherwise tells that a new local file is
// generated. A failure is reported once and never ends the set-up: the caller then creates the
// default file.
void FetchBlogFile(AppState& state, Shell& shell, const QString& name, const QString& subfolder,
                   const QString& path);

} // namespace Publish
