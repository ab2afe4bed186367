#pragma once

struct AppState;
class ProgressBox;
class Shell;

// Upload Complete: the whole blog folder goes to the blog directory on the FTP server: the page,
// its header and footer, the style sheet, the ten post files and every picture, with the clean-up
// of the ten oldest pictures offered halfway.
namespace Publish {

class Session;

// The whole command, as the Upload Complete menu item runs it: the progress box "Upload" /
// "Sending files to server...", connect, send, disconnect, hide the box.
//
// An FTP error ends the command with the connection closed and the progress box hidden, then
// travels on to the top-level handler.
void uploadComplete(AppState& state, Shell& shell, Session& session);

// Connects, sends every file and disconnects.
void sendWholeBlog(AppState& state, Shell& shell, Session& session, ProgressBox& progress);

// Sends index.htm, header.htm, footer.htm, the style sheet (making the remote css directory when
// missing), file0.htm to file9.htm, offers the clean-up and sends every picture except the
// display copy "display.jpg" in any letter case. Cancel stops it between the text files, at the
// latest before the clean-up. Does nothing when not connected.
void putAllFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress);

} // namespace Publish
