#include "publish/FullUpload.h"

#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/ProgressBox.h"
#include "core/Shell.h"
#include "publish/Cleanup.h"
#include "publish/PostEdit.h"
#include "publish/PostUpload.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"
#include "publish/UnpublishedChanges.h"
#include "publish/Uploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>

namespace Publish {

namespace {

// The display copy of a dropped picture stays local: it is no post picture.
bool isDisplayCopy(const QString& name) {
    return name.toLower() == QStringLiteral("display.jpg");
}

// The blog folder's files as Upload Complete queues them: each starts its step of the progress
// box, counted in the order queued.
class CompleteQueue {
public:
    // pictures: the blog folder's pictures, listed once; doomed: those the clean-up offers to
    // delete.
    CompleteQueue(const AppState& state, QList<LocalPicture> pictures, QStringList doomed)
        : m_state(state), m_pictures(std::move(pictures)), m_doomed(std::move(doomed)) {}

    // The pictures that the clean-up offers to delete (offeredForDeletion), or all the others.
    void queuePictures(Uploader& blog, bool offeredForDeletion) {
        QList<QueuedFile> pictures;
        for (const LocalPicture& picture : std::as_const(m_pictures)) {
            const QString& name = picture.name;
            if (isDisplayCopy(name) || m_doomed.contains(name) != offeredForDeletion)
                continue;
            // What the clean-up deleted is gone locally too.
            if (offeredForDeletion && !QFileInfo::exists(m_state.blogDir + name))
                continue;
            pictures.append(
                add(name, RemoteSite::TransferType::Binary,
                    QCoreApplication::translate("FullUpload", "send image: %1").arg(name)));
        }
        blog.queue(pictures);
    }

    // The post files; a missing one is skipped without a word.
    void queuePostFiles(Uploader& blog) {
        QList<QueuedFile> postFiles;
        for (int n = 0; n <= 9; ++n) {
            const QString name = QStringLiteral("file%1.htm").arg(n);
            if (!QFileInfo(m_state.blogDir + name).isFile())
                continue;
            postFiles.append(
                add(name, RemoteSite::TransferType::Ascii,
                    QCoreApplication::translate("FullUpload", "put htm file: %1").arg(name)));
        }
        blog.queue(postFiles);
    }

    // How many files were queued.
    int size() const { return int(m_files.size()); }

private:
    QueuedFile add(const QString& name, RemoteSite::TransferType type, const QString& status) {
        m_files.append({m_state.blogDir + name, name, type, status, int(m_files.size())});
        return m_files.last();
    }

    const AppState& m_state;
    QList<LocalPicture> m_pictures;
    QStringList m_doomed;
    QList<QueuedFile> m_files;
};

// Sends the blog file local as remote, or says that it is missing.
void sendBlogFile(Shell& shell, Uploader& blog, const QString& local, const QString& remote) {
    if (QFileInfo(local).isFile())
        blog.send(local, remote);
    else
        shell.showMessage(QCoreApplication::translate("FullUpload", "%1 not found!").arg(local));
}

// The page's fragments, header.htm and footer.htm; a missing file shows its size as 0. Returns
// false when Cancel stopped the command.
bool sendFragments(const AppState& state, Shell& shell, Session& session, Uploader& blog,
                   ProgressBox& progress) {
    int step = 1;
    progress.step(step);
    for (const QString& name : {QStringLiteral("header.htm"), QStringLiteral("footer.htm")}) {
        const QString local = state.blogDir + name;
        shell.showStatus(QCoreApplication::translate("FullUpload", "send %1: %2 bytes")
                             .arg(name)
                             .arg(QFileInfo(local).size()));
        sendBlogFile(shell, blog, local, name);
        progress.step(++step);
        if (session.cancelRequested())
            return false;
    }
    return true;
}

// The style sheet, still in ASCII mode, in the css directory (made when the blog directory has
// none in any letter case). Returns false when the command ends here: the css directory could
// not be made, or Cancel stopped it.
bool sendCssFolder(AppState& state, Shell& shell, Session& session, ProgressBox& progress) {
    shell.showStatus(QCoreApplication::translate("FullUpload", "read remote dir "));
    if (!enterCssFolder(shell, session.site(), progress))
        return false;
    if (session.cancelRequested())
        return false;
    // A configured name that leads out of the css folder is reported like a missing file.
    const QString styleSheet = styleSheetPath(state);
    const QString shownPath = state.blogDir + QStringLiteral("css/") + state.config.styleSheet;
    shell.showStatus(QCoreApplication::translate("FullUpload", "send %1= %2 bytes")
                         .arg(state.config.styleSheet)
                         .arg(styleSheet.isEmpty() ? 0 : QFileInfo(styleSheet).size()));
    if (styleSheet.isEmpty() || !QFileInfo(styleSheet).isFile())
        shell.showMessage(
            QCoreApplication::translate("FullUpload", "%1 not found!").arg(shownPath));
    else
        sendStyleSheet(state, shell, session,
                       QStringLiteral("/") + state.config.directory + QStringLiteral("/css"),
                       styleSheet);
    progress.step(4);
    return !session.cancelRequested();
}

// The page last, once everything it links to is there. It is built anew without the draft: the
// local index.htm may show a post that SAVE LOCAL previewed but nobody published, and that
// unfinished text must not go live.
void sendFreshPage(AppState& state, Shell& shell, Session& session, Uploader& blog) {
    session.site().setTransferType(RemoteSite::TransferType::Ascii);
    const std::optional<QByteArray> page = PageMerge::buildPage(state, shell, false);
    if (!page) {
        blog.confirmSent();
        return;
    }
    QTemporaryFile published(QDir::tempPath() + QStringLiteral("/morvane-page-XXXXXX.htm"));
    if (!published.open() || published.write(*page) != page->size() || !published.flush()) {
        blog.confirmSent();
        throw CommandError(
            QCoreApplication::translate("FullUpload", "Cannot write the page to send: %1")
                .arg(published.errorString()));
    }
    const QString index = QStringLiteral("index.htm");
    blog.confirmSentBeside(index, [&] {
        shell.showStatus(QCoreApplication::translate("FullUpload", "send index.htm: %1 bytes")
                             .arg(page->size()));
        blog.send(published.fileName(), index);
        blog.notePageSent(published.fileName(), index);
    });
    // Every changed file went up with it, also what an interrupted correction left.
    UnpublishedChanges::clear(state);
}

} // namespace

void uploadComplete(AppState& state, Shell& shell, Session& session) {
    session.clearCancel();
    ProgressBox progress(shell, QCoreApplication::translate("FullUpload", "Upload"),
                         QCoreApplication::translate("FullUpload", "Sending files to server..."),
                         15);
    const ConnectionScope connection(session);
    try {
        sendWholeBlog(state, shell, session, progress);
    } catch (const PublishDeclined&) {
        disconnectFromSite(shell, session);
        shell.showStatus(Uploader::declinedStatus());
    } catch (const SiteError&) {
        // Cancel stopped a transfer or a wait: the command ends as a Cancel between two files
        // ends it.
        if (!session.cancelRequested())
            throw;
        disconnectFromSite(shell, session);
    }
}

void sendWholeBlog(AppState& state, Shell& shell, Session& session, ProgressBox& progress) {
    // Extra connections log in beside this one.
    if (Session::usesExtraConnections(state))
        session.connectUploadsEarly(state);
    connectToSite(state, shell, session);
    shell.showStatus(QCoreApplication::translate("FullUpload", "put all files to host"));
    putAllFiles(state, shell, session, progress);
    shell.showStatus(QCoreApplication::translate("FullUpload", "disconnect"));
    disconnectFromSite(shell, session);
}

void putAllFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress) {
    RemoteSite& ftp = session.site();
    if (!ftp.connected())
        return;
    const QString blogDir = QStringLiteral("/") + state.config.directory;

    // Extra connections log in while this one lists the blog directory.
    if (Session::usesExtraConnections(state))
        session.uploads(state).connectAhead();
    ftp.setTransferType(RemoteSite::TransferType::Ascii);
    auto blog = std::make_unique<Uploader>(state, shell, session, blogDir);
    QList<QByteArray> posts;
    for (int n = 0; n <= 9; ++n)
        posts.append(PostFiles::postFileContent(state, n));
    blog->confirmPublishingOver(posts);
    blog->removeLeftovers();

    // The pictures and the post files (a missing one is skipped without a word), queued now:
    // over several connections they go while this one sees to the page's fragments, the style
    // sheet and the clean-up. The pictures that the clean-up offers to delete wait for the
    // answer. The pictures go first: a big file that started last would keep its connection
    // busy, still in TCP's slow start, after the others are done.
    // The blog folder's pictures, listed once for the clean-up and the queue.
    const QList<LocalPicture> localPictures = listLocalPictures(state.blogDir);
    const QList<LocalPicture> offered = picturesToDelete(state, localPictures);
    QStringList doomed;
    for (const LocalPicture& picture : offered)
        doomed.append(picture.name);
    CompleteQueue files(state, localPictures, doomed);
    files.queuePictures(*blog, false);
    files.queuePostFiles(*blog);
    // The post index, the feed and the archive go with the post files: all of them before the
    // page.
    blog->queue(feedAndArchiveFiles(state, writeFeed(state, shell)));

    // The page's fragments and the style sheet; the page itself goes last, after everything it
    // links to.
    if (!sendFragments(state, shell, session, *blog, progress) ||
        !sendCssFolder(state, shell, session, progress))
        return;

    // The clean-up runs over a connection of its own and closes this one when it deletes.
    offerCleanup(state, shell, session, offered);

    if (!ftp.connected()) {
        if (!connectToSite(state, shell, session))
            return;
        // What the clean-up deleted is gone from the server: the listing is taken anew.
        blog = std::make_unique<Uploader>(state, shell, session, blogDir);
    }
    // The pictures that the clean-up left, when it offered to delete any.
    files.queuePictures(*blog, true);

    // Every queued file, each starting its step of the progress box.
    progress.step(0);
    progress.setRange(0, std::max(files.size() - 1, 0));
    ftp.changeDir(blogDir);
    blog->finishQueued([&](const QueuedFile& file) {
        if (file.progressStep >= 0)
            progress.step(file.progressStep);
        shell.showStatus(file.status);
    });
    sendFreshPage(state, shell, session, *blog);
}

} // namespace Publish
