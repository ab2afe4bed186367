#pragma once

#include "core/PostDraft.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct AppState;
class ProgressBox;
class RemoteSite;
class Shell;

// UPLOAD POST: the post in the editor becomes the newest post file, the page is rebuilt and the
// page, the post picture, the ten post files and the style sheet go to the blog directory.
namespace Publish {

class Session;
class Uploader;
struct QueuedFile;

// The whole command, as the UPLOAD POST menu item runs it.
//
// A retry never duplicates or drops a post: the post always goes into file0.htm and the page is
// merged without the draft; when the previous run stored this same post (same headline and
// article) and its upload did not complete, the post files are not rotated again. A different
// post is rotated in as usual, so an unpublished one stays below it and goes up with it.
// Which post awaits its upload is kept in the blog folder (pendingUploadFile()), so this holds
// across a restart of the program too.
//
// Returns true when the post went up with the page, which ends its wait (SAVE LOCAL and UPLOAD
// POST are disabled then); false after a Cancel or a failed connection. An FTP error ends the
// command with the connection closed and the progress box hidden, then travels on to the
// top-level handler; SAVE LOCAL and UPLOAD POST keep their enabling so that the user can retry.
bool uploadPost(AppState& state, Shell& shell, Session& session, const PostDraft& draft);

// The file of the blog folder that names the post whose upload has not completed yet: its
// headline and article, and the post files the rotations pushed out meanwhile, as JSON. It
// exists only while such a post waits.
QString pendingUploadFile(const AppState& state);

// The texts of the post files that UPLOAD POST pushed out of the ten while its upload has not
// completed: the page on the server may still show them (and their pictures).
QStringList postsPushedOutUnpublished(const AppState& state);

// Connects, sends the files and disconnects. Returns whether they were sent: false when no
// connection could be made. knownPosts: the post files as the blog folder held them before the
// command changed them, to tell whether the server still holds this folder's blog (see
// putPostFiles()).
bool sendPost(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
              const QList<QByteArray>& knownPosts);

// Sends the post picture, every other picture that the page links and the server lacks,
// file0.htm to file9.htm, what an interrupted correction left unpublished, the style sheet
// (making the css directory when missing) and index.htm last into the blog directory. Does
// nothing when not connected. When the server's newest post file or page is not what this folder
// last published or fetched, it first asks whether to publish over it; No throws
// PublishDeclined before anything is sent.
void putPostFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                  const QList<QByteArray>& knownPosts);

// The pictures that the page links and the server lacks, as files to queue; those in queued are
// left out. Used by every command that sends the page.
QList<QueuedFile> missingPictures(const AppState& state, const Uploader& blog,
                                  const QStringList& queued);
// The files that an interrupted correction left unpublished (see UnpublishedChanges) and that
// are not among queued, nor the feed, the archive or the page.
QList<QueuedFile> unpublishedFiles(const AppState& state, const QList<QueuedFile>& queued);

// The style sheet step: the css directory made when the blog directory has none in any letter
// case, then the configured style sheet into it. The current directory is css afterwards. A css
// directory that cannot be made is reported and hides the progress box; the style sheet is left
// out, the current directory stays the blog directory, and the result is false.
bool putStyleSheet(AppState& state, Shell& shell, Session& session, ProgressBox& progress);
// Enters the css folder of the current directory, which is made when the directory has none in
// any letter case; false, once the user has been told, when it cannot be made. A css folder in
// other letters that the server will not enter as "css" fails as the server refuses it.
bool enterCssFolder(Shell& shell, RemoteSite& ftp, ProgressBox& progress);
// Sends the style sheet at localPath under its configured name into the css folder cssDirectory,
// the current directory: the leftovers of a broken upload there go first, and the listing
// confirms what arrived.
void sendStyleSheet(AppState& state, Shell& shell, Session& session, const QString& cssDirectory,
                    const QString& localPath);

} // namespace Publish
