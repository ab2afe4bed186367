#include "publish/PostEdit.h"

#include "blog/Archive.h"
#include "blog/BlogSnapshot.h"
#include "blog/Feed.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "blog/PostIndex.h"
#include "blog/PostRow.h"
#include "core/AppState.h"
#include "core/ProgressBox.h"
#include "core/Shell.h"
#include "publish/PostUpload.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"
#include "publish/UnpublishedChanges.h"
#include "publish/Uploader.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Publish {

namespace {

// Connects and sends the picture (when given), any other picture that the page links and the
// server lacks, the text files in order with what an interrupted correction left unpublished,
// and the page last. False, with nothing sent, when no connection could be made.
bool sendChangedFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                      const QString& picture, const QStringList& textFiles, bool feedWritten,
                      const QList<QByteArray>& knownPosts) {
    shell.showStatus(QCoreApplication::translate("PostEdit", "connecting"));
    progress.step(1);
    if (!connectToSite(state, shell, session))
        return false;
    RemoteSite& site = session.site();
    const QString blogDir = QStringLiteral("/") + state.config.directory + QStringLiteral("/");
    shell.showStatus(QCoreApplication::translate("PostEdit", "read remote file listing..."));
    site.setTransferType(RemoteSite::TransferType::Ascii);
    Uploader blog(state, shell, session, blogDir);
    blog.confirmPublishingOver(knownPosts);
    blog.removeLeftovers();
    progress.step(2);

    QList<QueuedFile> pictures;
    if (!picture.isEmpty())
        pictures.append({state.blogDir + picture, picture, RemoteSite::TransferType::Binary,
                         QCoreApplication::translate("PostEdit", "put image file: %1").arg(picture),
                         -1});
    pictures.append(missingPictures(state, blog, {picture}));
    QList<QueuedFile> texts;
    for (const QString& name : textFiles)
        texts.append({state.blogDir + name, name, RemoteSite::TransferType::Ascii,
                      QCoreApplication::translate("PostEdit", "put htm file: %1").arg(name), -1});
    texts.append(unpublishedFiles(state, pictures + texts));
    for (const QueuedFile& file : pictures + texts) {
        shell.showStatus(file.status);
        site.setTransferType(file.type);
        blog.send(file.localPath, file.remoteName);
    }
    site.setTransferType(RemoteSite::TransferType::Ascii);
    sendFeedAndArchive(state, shell, blog, feedWritten);
    progress.step(3);

    const QString index = QStringLiteral("index.htm");
    shell.showStatus(QCoreApplication::translate("PostEdit", "send index.htm, size= %1 bytes")
                         .arg(QFileInfo(state.blogDir + index).size()));
    blog.confirmSent();
    blog.send(state.blogDir + index, index);
    blog.notePageSent(state.blogDir + index, index);
    UnpublishedChanges::clear(state);
    progress.step(4);
    shell.showStatus(QCoreApplication::translate("PostEdit", "disconnect"));
    disconnectFromSite(shell, session);
    return true;
}

// Runs the publishing part of a correction as UPLOAD POST runs its own: steps returns whether
// everything arrived; a Cancel ends it quietly as not done, any other failure goes on to the
// window. A user who declines to publish over a blog that changed on the server gets the blog
// folder back as it was before the command.
template <typename Steps>
bool publishCorrection(AppState& state, Shell& shell, Session& session, const QString& action,
                       Steps steps) {
    session.clearCancel();
    ProgressBox progress(shell, QCoreApplication::translate("PostEdit", "Upload"), action, 4);
    const ConnectionScope connection(session);
    const BlogSnapshot before(state);
    const int editedPost = state.editedPost;
    const QByteArray editedRow = state.editedRow;
    const bool done = publishOrRestore(
        shell, session, before, [&] { return steps(progress, before.posts()); },
        [&] {
            state.editedPost = editedPost;
            state.editedRow = editedRow;
        });
    progress.hide();
    return done;
}

// Says that the post with the post file content row is no longer among the ten.
void reportPostGone(Shell& shell, const QByteArray& row, const QString& consequence) {
    const std::optional<PublishedPost> post = PostRow::parse(row);
    QString headline = post ? post->headline : QString();
    headline.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shell.showMessage(QCoreApplication::translate(
                          "PostEdit", "The post \"%1\" is no longer among the ten published posts: "
                                      "the posts have changed since it was loaded.\n\n"
                                      "Nothing was changed. %2")
                          .arg(headline.simplified(), consequence));
}

} // namespace

bool writeFeed(const AppState& state, Shell& shell) {
    if (Feed::writeFeed(state))
        return true;
    shell.showStatus(QCoreApplication::translate(
        "PostEdit", "no feed.xml: set the public URL in File > Edit FTP Config"));
    return false;
}

QList<QueuedFile> feedAndArchiveFiles(const AppState& state, bool feedWritten) {
    QList<QueuedFile> files;
    const auto add = [&](const QString& path, const QString& status) {
        const QString name = QFileInfo(path).fileName();
        files.append({path, name, RemoteSite::TransferType::Ascii, status.arg(name), -1});
    };
    // The posts' identities go along, so that another computer's Sync From Server keeps them and
    // its feed gives each post the id its readers know.
    if (QFileInfo(PostIndex::path(state)).isFile())
        add(PostIndex::path(state), QCoreApplication::translate("PostEdit", "put index file: %1"));
    if (feedWritten)
        add(state.blogDir + QStringLiteral("feed.xml"),
            QCoreApplication::translate("PostEdit", "put feed file: %1"));
    // The archived posts go along with their page, so that Sync From Server brings the whole
    // archive back.
    if (state.config.keepArchive && QFileInfo(Archive::pagePath(state)).isFile()) {
        for (const QString& path : {Archive::rowsPath(state), Archive::pagePath(state)})
            if (QFileInfo(path).isFile())
                add(path, QCoreApplication::translate("PostEdit", "put htm file: %1"));
    }
    return files;
}

bool publishOrRestore(Shell& shell, Session& session, const BlogSnapshot& before,
                      const std::function<bool()>& send,
                      const std::function<void()>& restoreState) {
    try {
        return send();
    } catch (const PublishDeclined&) {
        disconnectFromSite(shell, session);
        before.restore();
        restoreState();
        shell.showStatus(Uploader::declinedStatus());
    } catch (const SiteError&) {
        if (!session.cancelRequested())
            throw;
        shell.showStatus(QCoreApplication::translate("PostEdit", "Cancelled..."));
    }
    return false;
}

void sendFeedAndArchive(const AppState& state, Shell& shell, Uploader& blog, bool feedWritten) {
    for (const QueuedFile& file : feedAndArchiveFiles(state, feedWritten)) {
        shell.showStatus(file.status);
        blog.send(file.localPath, file.remoteName);
    }
}

bool updatePost(AppState& state, Shell& shell, Session& session, const PostDraft& draft) {
    if (state.editedPost < 0 || state.editedPost > 9)
        return false;
    // The post is found by what it is: the posts may have moved since it was loaded.
    if (!PostFiles::locateEditedPost(state)) {
        reportPostGone(shell, state.editedRow,
                       QCoreApplication::translate(
                           "PostEdit", "The editor keeps its text: UPLOAD POST publishes it as a "
                                       "new post."));
        state.editedPost = -1;
        state.editedPicture.clear();
        return false;
    }
    const int index = state.editedPost;
    return publishCorrection(
        state, shell, session,
        QCoreApplication::translate("PostEdit", "Updating post on server..."),
        [&](ProgressBox& progress, const QList<QByteArray>& knownPosts) {
            const QString postFile = QStringLiteral("file%1.htm").arg(index);
            // Noted before it changes: should the command not get it onto the
            // server, the next publishing command sends it.
            UnpublishedChanges::add(state, {postFile});
            shell.showStatus(QCoreApplication::translate("PostEdit", "insert post"));
            PostFiles::writePost(state, draft, index);
            state.editedRow = PostFiles::postFileContent(state, index);
            shell.showStatus(QCoreApplication::translate("PostEdit", "merge html"));
            PageMerge::mergeHtml(state, shell, false);
            const bool feed = writeFeed(state, shell);
            // The picture goes up again only when the correction brought a new
            // one.
            QString picture;
            if (!PostFiles::imageTag(state, draft).isEmpty() &&
                state.pictureName != state.editedPicture)
                picture = state.pictureName + QStringLiteral(".jpg");
            return sendChangedFiles(state, shell, session, progress, picture, {postFile}, feed,
                                    knownPosts);
        });
}

bool deletePost(AppState& state, Shell& shell, Session& session, int index) {
    if (index < 0 || index > 9)
        return false;
    return deletePost(state, shell, session, index, PostFiles::postFileContent(state, index));
}

bool deletePost(AppState& state, Shell& shell, Session& session, int listedAt,
                const QByteArray& row) {
    // The post is found by what it is: the posts may have moved since it was listed.
    const int index = PostFiles::findPost(state, row, listedAt);
    if (index < 0) {
        reportPostGone(shell, row, QString());
        return false;
    }
    return publishCorrection(
        state, shell, session,
        QCoreApplication::translate("PostEdit", "Removing post from server..."),
        [&](ProgressBox& progress, const QList<QByteArray>& knownPosts) {
            QStringList moved;
            for (int n = index; n <= 9; ++n)
                moved << QStringLiteral("file%1.htm").arg(n);
            UnpublishedChanges::add(state, moved);
            shell.showStatus(QCoreApplication::translate("PostEdit", "remove post"));
            PostFiles::removePost(state, shell, index);
            // A post being corrected may have moved up with the others, or be
            // the one deleted.
            if (!PostFiles::locateEditedPost(state)) {
                state.editedPost = -1;
                state.editedPicture.clear();
            }
            shell.showStatus(QCoreApplication::translate("PostEdit", "merge html"));
            PageMerge::mergeHtml(state, shell, false);
            const bool feed = writeFeed(state, shell);
            return sendChangedFiles(state, shell, session, progress, QString(), moved, feed,
                                    knownPosts);
        });
}

} // namespace Publish
