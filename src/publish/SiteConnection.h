#pragma once

#include "net/RemoteSite.h"

#include <QString>

struct AppState;
class ProgressBox;
class Shell;

// The connection routines that every publishing command shares. They use the session's network
// client with the account of the configuration.
namespace Publish {

class Session;

// Whether a name can be joined to a folder, locally or on the server: not empty, not "." or
// "..", and without "/" or "\\" (so neither absolute nor leading into another folder). Names
// from server listings and the configured style sheet name pass this test before use.
bool isPlainRemoteName(const QString& name);

// Whether a server file of the blog directory is one that Sync From Server takes: the page, its
// fragments, the draft, the post files and pictures (by extension, any letter case), the feed
// and the archive. Never a
// name with a control character or one that is no plain name.
bool isBlogFileName(const QString& name);
// Whether a server file of the css directory is a style sheet (".css", any letter case).
bool isStyleSheetName(const QString& name);

// The configured style sheet in the blog folder's css folder, or empty when the configuration
// names no plain file name there (an empty name, or one leading out of the folder).
QString styleSheetPath(const AppState& state);

// The account of a configuration as the network clients take it.
SiteAccount siteAccount(const Configuration& config);

// Connects with the account of the configuration and enters the blog directory
// "/" + directory + "/". An account whose host names no server (a name shorter than 6
// characters that is no address) is refused with a message about the host, one with a user
// shorter than 2 characters with "Invalid FTP user account!", both with no traffic; a failed
// connection or
// blog directory closes the connection and shows "Check FTP access data!". A server whose
// certificate or host key the system cannot vouch for leads to a Yes/No question; Yes connects
// again trusting it (a certificate's fingerprint is kept in the configuration, a host key goes to
// the known hosts). A connection refused as unsafe shows its warning. Returns whether the
// connection is open in the blog directory; false also after a Cancel, which shows nothing.
bool connectToSite(AppState& state, Shell& shell, Session& session);

// Closes the connection when one is open; the status always ends as "disconnected".
void disconnectFromSite(Shell& shell, Session& session);

// The names of the current remote directory, connecting first when needed. Throws when no
// connection could be made.
QStringList listRemoteDir(AppState& state, Shell& shell, Session& session);

// Stops a transfer after Cancel: aborts and hides the progress box. The connection stays open.
void cancelTransfer(Session& session, ProgressBox& progress);

// The start-up search for a blog file that is missing on disk: connects, lists the blog
// directory, enters subfolder when the server has it (in any letter case) and downloads name to
// path when the server holds it with a size above 0; otherwise tells that a new local file is
// generated. A failure is reported once and never ends the set-up: the caller then creates the
// default file.
void fetchBlogFile(AppState& state, Shell& shell, Session& session, const QString& name,
                   const QString& subfolder, const QString& path);

} // namespace Publish
