#pragma once

#include "core/PostDraft.h"
#include "publish/UploadQueue.h"

#include <QByteArray>

#include <functional>

struct AppState;
class BlogSnapshot;
class Shell;

// Corrections of the published posts: a post rewritten in place, a post taken out of the ten,
// and the feed and archive that go up beside the page.
namespace Publish {

class Session;
class Uploader;

// UPDATE POST: writes the editor's post into the published post file that is being corrected
// (editedRow, found among the ten wherever it stands now; when it is gone, the user is told so,
// nothing changes and the editor's post becomes a new one) in place, builds the page anew without
// rotating anything and publishes that post file, its picture when a new one was converted, the
// feed and the page, the page last. True when everything arrived.
bool updatePost(AppState& state, Shell& shell, Session& session, const PostDraft& draft);

// Takes the published post of file<index>.htm out of the blog: the older posts move up one
// place, the freed last place takes the newest archived post or the placeholder; the page is
// built anew and the changed post files, the archive, the feed and the page (last) are published.
// Its picture stays until the clean-up finds it unused. True when everything arrived.
bool deletePost(AppState& state, Shell& shell, Session& session, int index);
// The same for the post whose post file content is row, as it was listed at listedAt: it is
// found by what it is wherever it stands now; when it is no longer among the ten, the user is
// told so and nothing changes.
bool deletePost(AppState& state, Shell& shell, Session& session, int listedAt,
                const QByteArray& row);

// Writes feed.xml when the public address names a web site; otherwise the status says once why
// there is no feed. True when it was written.
bool writeFeed(const AppState& state, Shell& shell);

// Sends the post index, feed.xml (when written by this command) and archive.htm (when the archive
// is kept) through the uploader; both before the page, which links to them.
void sendFeedAndArchive(const AppState& state, Shell& shell, Uploader& blog, bool feedWritten);
// The files that sendFeedAndArchive() sends, for an upload queue.
QList<QueuedFile> feedAndArchiveFiles(const AppState& state, bool feedWritten);

// Runs send, the publishing part of a command that changed the blog folder first, and returns
// what it returned. A user who declines to publish over a blog that changed on the server gets
// the blog folder back as it was (before), restoreState undoes what the command changed of the
// run-time state, and the command ends as if it had never run; a Cancel ends it quietly. Both
// return false; any other failure goes on to the window.
bool publishOrRestore(Shell& shell, Session& session, const BlogSnapshot& before,
                      const std::function<bool()>& send, const std::function<void()>& restoreState);

} // namespace Publish
