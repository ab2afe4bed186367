/*
 * Corrects posts that are already published, first in the local blog folder and then on the
 * server. updatePost and deletePost each hand their steps to publishCorrection, which sets up the
 * progress box and the connection scope and sorts a Cancel from a failure. The steps change the
 * post files, merge the page and write the feed before sendChangedFiles connects, so a failed
 * connection leaves the local change in place. writeFeed and sendFeedAndArchive also serve the
 * upload of a new post.
 */
#include "publish/PostEdit.h"

#include "blog/Archive.h"
#include "blog/Feed.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "core/AppState.h"
#include "core/ProgressBox.h"
#include "core/Shell.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"
#include "publish/Uploader.h"

#include <QFileInfo>

namespace Publish {

namespace {

// Connects and sends the picture (when given), the text files in order, and the page last.
// False, with nothing sent, when no connection could be made.
bool sendChangedFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                      const QString& picture, const QStringList& textFiles, bool feedWritten) {
    shell.showStatus(QStringLiteral("connecting"));
    progress.step(1);
    if (!connectToSite(state, shell, session))
        return false;
    RemoteSite& site = session.site();
    const QString blogDir = QStringLiteral("/") + state.config.directory + QStringLiteral("/");
    shell.showStatus(QStringLiteral("read remote file listing..."));
    // Text mode is the standing mode here: the picture switches to binary and back, since the text
    // files after it set no mode of their own.
    site.setTransferType(RemoteSite::TransferType::Ascii);
    Uploader blog(state, shell, session, blogDir);
    blog.removeLeftovers();
    progress.step(2);

    if (!picture.isEmpty()) {
        shell.showStatus(QStringLiteral("put image file: ") + picture);
        // An ASCII transfer may convert line ends, which would damage a JPEG.
        site.setTransferType(RemoteSite::TransferType::Binary);
        blog.send(state.blogDir + picture, picture);
        site.setTransferType(RemoteSite::TransferType::Ascii);
    }
    for (const QString& name : textFiles) {
        shell.showStatus(QStringLiteral("put htm file: ") + name);
        blog.send(state.blogDir + name, name);
    }
    sendFeedAndArchive(state, shell, blog, feedWritten);
    progress.step(3);

    const QString index = QStringLiteral("index.htm");
    shell.showStatus(QStringLiteral("send index.htm, size= %1 bytes")
                         .arg(QFileInfo(state.blogDir + index).size()));
    // Everything the page refers to has been sent by now. An error thrown up to this point leaves
    // the index.htm on the server as it was.
    blog.confirmSent();
    blog.send(state.blogDir + index, index);
    progress.step(4);
    shell.showStatus(QStringLiteral("disconnect"));
    disconnectFromSite(shell, session);
    return true;
}

// Runs the publishing part of a correction as UPLOAD POST runs its own: steps returns whether
// everything arrived; a Cancel ends it quietly as not done, any other failure goes on to the
// window.
template <typename Steps>
bool publishCorrection(Shell& shell, Session& session, const QString& action, Steps steps) {
    // A Cancel left over from an earlier command would make a real failure below pass for a
    // cancelled one.
    session.clearCancel();
    // The 4 matches the last step that sendChangedFiles reports.
    ProgressBox progress(shell, QStringLiteral("Upload"), action, 4);
    // Declared after the progress box, so it is destroyed before it on every way out, exceptions
    // included.
    const ConnectionScope connection(session);
    bool done = false;
    try {
        done = steps(progress);
    } catch (const FtpError&) {
        // A Cancel arrives as an FtpError just as a broken transfer does; only the session's flag
        // tells them apart. Errors of other types are not caught here at all.
        if (!session.cancelRequested())
            throw;
        shell.showStatus(QStringLiteral("Cancelled..."));
    }
    progress.hide();
    return done;
}

} // namespace

// The result is handed on to sendFeedAndArchive, so that a feed.xml left from an earlier run is
// not sent when this run wrote none.
bool writeFeed(const AppState& state, Shell& shell) {
    if (Feed::writeFeed(state))
        return true;
    shell.showStatus(QStringLiteral("no feed.xml: set the public URL in File > Edit FTP Config"));
    return false;
}

void sendFeedAndArchive(const AppState& state, Shell& shell, Uploader& blog, bool feedWritten) {
    if (feedWritten) {
        shell.showStatus(QStringLiteral("put feed file: feed.xml"));
        blog.send(state.blogDir + QStringLiteral("feed.xml"), QStringLiteral("feed.xml"));
    }
    // The archived posts go along with their page, so that Sync From Server brings the whole
    // archive back.
    if (state.config.keepArchive && QFileInfo(Archive::pagePath(state)).isFile()) {
        // The page decides for both: without it nothing of the archive is sent, while a missing
        // rows file is merely skipped. The rows go first, then the page.
        for (const QString& path : {Archive::rowsPath(state), Archive::pagePath(state)}) {
            const QString name = QFileInfo(path).fileName();
            if (!QFileInfo(path).isFile())
                continue;
            shell.showStatus(QStringLiteral("put htm file: ") + name);
            blog.send(path, name);
        }
    }
}

bool updatePost(AppState& state, Shell& shell, Session& session, const PostDraft& draft) {
    const int index = state.editedPost;
    // Only file0.htm to file9.htm exist as published posts; an editedPost of -1 means that none is
    // being corrected and ends the command before anything is written.
    if (index < 0 || index > 9)
        return false;
    return publishCorrection(
        shell, session, QStringLiteral("Updating post on server..."), [&](ProgressBox& progress) {
            shell.showStatus(QStringLiteral("insert post"));
            PostFiles::writePost(state, draft, index);
            shell.showStatus(QStringLiteral("merge html"));
            PageMerge::mergeHtml(state, shell, false);
            const bool feed = writeFeed(state, shell);
            // The picture goes up again only when the correction brought a new one.
            QString picture;
            if (!PostFiles::imageTag(state, draft).isEmpty() &&
                state.pictureName != state.editedPicture)
                picture = state.pictureName + QStringLiteral(".jpg");
            return sendChangedFiles(state, shell, session, progress, picture,
                                    {QStringLiteral("file%1.htm").arg(index)}, feed);
        });
}

// False does not mean that nothing happened: after a Cancel or a failed connection the post may
// already be gone from the local files. The post being corrected is followed by its number: with
// index 2, an editedPost of 5 becomes 4, one of 2 becomes -1 and one of 1 stays.
bool deletePost(AppState& state, Shell& shell, Session& session, int index) {
    if (index < 0 || index > 9)
        return false;
    return publishCorrection(
        shell, session, QStringLiteral("Removing post from server..."), [&](ProgressBox& progress) {
            shell.showStatus(QStringLiteral("remove post"));
            PostFiles::removePost(state, shell, index);
            // A post being corrected further down moved up with the others.
            if (state.editedPost > index)
                --state.editedPost;
            else if (state.editedPost == index)
                state.editedPost = -1;
            shell.showStatus(QStringLiteral("merge html"));
            PageMerge::mergeHtml(state, shell, false);
            const bool feed = writeFeed(state, shell);
            QStringList moved;
            // Each file from the removed place down now holds another post, while those above it
            // are unchanged: index 7 sends file7.htm, file8.htm and file9.htm.
            for (int n = index; n <= 9; ++n)
                moved << QStringLiteral("file%1.htm").arg(n);
            return sendChangedFiles(state, shell, session, progress, QString(), moved, feed);
        });
}

} // namespace Publish
