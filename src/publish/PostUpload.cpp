#include "publish/PostUpload.h"

#include "blog/BlogSnapshot.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "blog/TextFile.h"
#include "core/AppState.h"
#include "core/ProgressBox.h"
#include "core/Shell.h"
#include "publish/PostEdit.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"
#include "publish/UnpublishedChanges.h"
#include "publish/Uploader.h"

#include "core/AtomicFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace Publish {

namespace {

// Takes the waiting post that an earlier run of the program recorded, when this run knows of
// none. A file that cannot be read names no post.
void loadPendingUpload(AppState& state) {
    if (state.pendingUpload)
        return;
    QFile file(pendingUploadFile(state));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject pending = QJsonDocument::fromJson(file.readAll()).object();
    if (!pending.contains(QStringLiteral("headline")) ||
        !pending.contains(QStringLiteral("article")))
        return;
    state.pendingUpload = true;
    state.pendingHeadline = pending.value(QStringLiteral("headline")).toString();
    state.pendingArticle = pending.value(QStringLiteral("article")).toString();
}

void savePendingUpload(const AppState& state, const QStringList& pushedOut) {
    const QJsonObject pending{{QStringLiteral("headline"), state.pendingHeadline},
                              {QStringLiteral("article"), state.pendingArticle},
                              {QStringLiteral("pushedOut"), QJsonArray::fromStringList(pushedOut)}};
    writeFileAtomically(pendingUploadFile(state), QJsonDocument(pending).toJson());
}

// The text of the oldest post file, which the rotation is about to push out.
QString oldestPostText(const AppState& state) {
    QFile file(state.blogDir + QStringLiteral("file9.htm"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Puts the post into file0.htm, the older posts rotated one place on unless this is the retry of
// a failed upload of it (the rotation's oldest post goes to pushedOut), and merges the page. From
// the rotation on, file0.htm belongs to this post until its upload completes.
void storePost(AppState& state, Shell& shell, const PostDraft& draft, bool retry,
               QStringList& pushedOut) {
    if (!retry) {
        const QString oldest = oldestPostText(state);
        shell.showStatus(QCoreApplication::translate("PostUpload", "rename files"));
        PostFiles::renamePostFiles(state, shell);
        if (!oldest.isEmpty())
            pushedOut.append(oldest);
    }
    state.pendingUpload = true;
    state.pendingHeadline = draft.headline;
    state.pendingArticle = draft.article;
    savePendingUpload(state, pushedOut);

    shell.showStatus(QCoreApplication::translate("PostUpload", "insert post"));
    PostFiles::insertPost(state, draft, false);

    shell.showStatus(QCoreApplication::translate("PostUpload", "merge html"));
    PageMerge::mergeHtml(state, shell, false);
}

// The posts this folder knows: the ten as they were, and those that rotations pushed out while
// their uploads did not complete.
QList<QByteArray> knownPosts(const BlogSnapshot& before, const QStringList& pushedOut) {
    QList<QByteArray> posts = before.posts();
    for (const QString& text : pushedOut)
        posts.append(TextFile::encode(text));
    return posts;
}

} // namespace

QStringList postsPushedOutUnpublished(const AppState& state) {
    QFile file(pendingUploadFile(state));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    const QJsonArray pushedOut = QJsonDocument::fromJson(file.readAll())
                                     .object()
                                     .value(QStringLiteral("pushedOut"))
                                     .toArray();
    for (const auto& text : pushedOut)
        texts.append(text.toString());
    return texts;
}

QString pendingUploadFile(const AppState& state) {
    return state.blogDir + QStringLiteral("upload-pending.json");
}

bool uploadPost(AppState& state, Shell& shell, Session& session, const PostDraft& draft) {
    session.clearCancel();
    ProgressBox progress(shell, QCoreApplication::translate("PostUpload", "Upload"),
                         QCoreApplication::translate("PostUpload", "Posting article to server..."),
                         13);
    const ConnectionScope connection(session);

    // The same post as the one a failed upload left in file0.htm is rewritten in place; it is
    // already the newest post file.
    loadPendingUpload(state);
    const bool retry = state.pendingUpload && state.pendingHeadline == draft.headline &&
                       state.pendingArticle == draft.article;
    // The posts that rotations pushed out while the page on the server still shows them.
    QStringList pushedOut = postsPushedOutUnpublished(state);
    // The blog as it was, for a user who declines to publish over a blog that changed on the
    // server: the command then ends as if it had never run.
    const BlogSnapshot before(state);
    const bool wasPending = state.pendingUpload;
    const QString pendingHeadline = state.pendingHeadline;
    const QString pendingArticle = state.pendingArticle;
    // Stopped by the user: a failed upload like any other, which the next UPLOAD POST retries
    // without moving the posts again; the user needs no message for it.
    const bool sent = publishOrRestore(
        shell, session, before,
        [&] {
            storePost(state, shell, draft, retry, pushedOut);
            return sendPost(state, shell, session, progress, knownPosts(before, pushedOut));
        },
        [&] {
            state.pendingUpload = wasPending;
            state.pendingHeadline = pendingHeadline;
            state.pendingArticle = pendingArticle;
        });
    progress.hide();

    if (sent) {
        state.pendingUpload = false;
        QFile::remove(pendingUploadFile(state));
        shell.setCommandEnabled(MenuCommand::SaveLocal, false);
        shell.setCommandEnabled(MenuCommand::UploadPost, false);
    }
    shell.setCommandEnabled(MenuCommand::OnlineFrame, true);
    shell.setCommandEnabled(MenuCommand::BrowserView, true);
    return sent;
}

bool sendPost(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
              const QList<QByteArray>& knownPosts) {
    shell.showStatus(QCoreApplication::translate("PostUpload", "connecting"));
    progress.step(2);
    // Extra connections log in beside this one.
    if (Session::usesExtraConnections(state))
        session.connectUploadsEarly(state);
    const bool connected = connectToSite(state, shell, session);
    shell.showStatus(QCoreApplication::translate("PostUpload", "put to host"));
    if (connected)
        putPostFiles(state, shell, session, progress, knownPosts);
    shell.showStatus(QCoreApplication::translate("PostUpload", "disconnect"));
    disconnectFromSite(shell, session);
    return connected;
}

void putPostFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                  const QList<QByteArray>& knownPosts) {
    RemoteSite& ftp = session.site();
    if (!ftp.connected())
        return;
    const QString blogDir = QStringLiteral("/") + state.config.directory + QStringLiteral("/");
    shell.showStatus(QCoreApplication::translate("PostUpload", "read remote file listing..."));
    ftp.setTransferType(RemoteSite::TransferType::Ascii);
    // Extra connections log in while this one lists the blog directory.
    if (Session::usesExtraConnections(state))
        session.uploads(state).connectAhead();
    Uploader blog(state, shell, session, blogDir);
    blog.confirmPublishingOver(knownPosts);
    blog.removeLeftovers();

    // The page goes last: until then visitors keep the old page, which links to nothing that
    // is not on the server yet. The picture and the post files go over several connections at
    // once where the account allows it.
    QList<QueuedFile> files;
    const QString picture = state.pictureName + QStringLiteral(".jpg");
    if (QFileInfo::exists(state.blogDir + picture)) {
        state.newPictureNeeded = true;
        files.append({state.blogDir + picture, picture, RemoteSite::TransferType::Binary,
                      QCoreApplication::translate("PostUpload", "put image file: %1").arg(picture),
                      -1});
    }
    files.append(missingPictures(state, blog, {picture}));
    for (int n = 0; n <= 9; ++n) {
        const QString name = QStringLiteral("file%1.htm").arg(n);
        if (QFileInfo::exists(state.blogDir + name))
            files.append({state.blogDir + name, name, RemoteSite::TransferType::Ascii,
                          QCoreApplication::translate("PostUpload", "put htm file: %1").arg(name),
                          n + 2});
    }
    files.append(unpublishedFiles(state, files));
    // The post index, the feed and the archive go with them: all of them before the page.
    files.append(feedAndArchiveFiles(state, writeFeed(state, shell)));
    blog.queue(files);

    // The style sheet while the extra connections send those files.
    const bool cssFolder = putStyleSheet(state, shell, session, progress);
    ftp.changeDir(blogDir);
    blog.finishQueued([&](const QueuedFile& file) {
        if (file.progressStep >= 0)
            progress.step(file.progressStep);
        shell.showStatus(file.status);
    });
    // The box counts the style sheet's steps once the files are on their way.
    progress.step(12);
    if (cssFolder)
        progress.step(13);
    ftp.setTransferType(RemoteSite::TransferType::Ascii);

    const QString index = QStringLiteral("index.htm");
    const QFileInfo indexInfo(state.blogDir + index);
    shell.showStatus(QCoreApplication::translate("PostUpload", "send index.htm, size= %1 bytes")
                         .arg(indexInfo.size()));
    if (!indexInfo.exists()) {
        blog.confirmSent();
        shell.showMessage(
            QCoreApplication::translate("PostUpload", "%1 not found!").arg(state.blogDir + index));
        return;
    }
    blog.confirmSentBeside(index, [&] {
        blog.send(state.blogDir + index, index);
        blog.notePageSent(state.blogDir + index, index);
    });
    UnpublishedChanges::clear(state);
}

QList<QueuedFile> missingPictures(const AppState& state, const Uploader& blog,
                                  const QStringList& queued) {
    // A picture of a post whose own upload never completed (cancelled, failed) is still linked
    // from the page that goes up now: the page must never link what the server lacks.
    QList<QueuedFile> files;
    for (const QString& name : PostFiles::linkedPictures(state)) {
        // A post file may come from the server: only a blog file's plain name is sent.
        if (!isBlogFileName(name) || queued.contains(name) || blog.serverHas(name) ||
            !QFileInfo(state.blogDir + name).isFile())
            continue;
        files.append({state.blogDir + name, name, RemoteSite::TransferType::Binary,
                      QCoreApplication::translate("PostUpload", "put image file: %1").arg(name),
                      -1});
    }
    return files;
}

QList<QueuedFile> unpublishedFiles(const AppState& state, const QList<QueuedFile>& queued) {
    // The feed, the archive and the page go up with every command anyway, after the others.
    static const QStringList sentAnyway = {QStringLiteral("index.htm"), QStringLiteral("feed.xml"),
                                           QStringLiteral("archive.htm"),
                                           QStringLiteral("archive-posts.htm")};
    QList<QueuedFile> files;
    for (const QString& name : UnpublishedChanges::files(state)) {
        const bool already = std::any_of(queued.cbegin(), queued.cend(),
                                         [&](const QueuedFile& f) { return f.remoteName == name; });
        if (already || sentAnyway.contains(name) || !QFileInfo(state.blogDir + name).isFile())
            continue;
        const bool text = name.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive);
        files.append({state.blogDir + name, name,
                      text ? RemoteSite::TransferType::Ascii : RemoteSite::TransferType::Binary,
                      (text ? QCoreApplication::translate("PostUpload", "put htm file: %1")
                            : QCoreApplication::translate("PostUpload", "put image file: %1"))
                          .arg(name),
                      -1});
    }
    return files;
}

bool enterCssFolder(Shell& shell, RemoteSite& ftp, ProgressBox& progress) {
    try {
        ftp.changeDir(QStringLiteral("css"));
        return true;
    } catch (const SiteAborted&) {
        throw;
    } catch (const SiteError&) {
        if (!ftp.connected())
            throw;
        // Only the listing tells a missing folder from one in other letters.
        QStringList names;
        ftp.list(names);
        if (names.contains(QStringLiteral("css"), Qt::CaseInsensitive))
            throw;
    }
    try {
        ftp.makeDir(QStringLiteral("css"));
    } catch (const SiteAborted&) {
        throw;
    } catch (const std::exception&) {
        shell.showMessage(
            QCoreApplication::translate("PostUpload", "Can not create CSS directory!"));
        progress.hide();
        return false;
    }
    ftp.changeDir(QStringLiteral("css"));
    return true;
}

bool putStyleSheet(AppState& state, Shell& shell, Session& session, ProgressBox& progress) {
    RemoteSite& ftp = session.site();
    shell.showStatus(
        QCoreApplication::translate("PostUpload", "put CSS file: %1").arg(state.config.styleSheet));
    if (!enterCssFolder(shell, ftp, progress))
        return false;
    // Only a plain file name in the css folder is sent: an empty name or one leading out of the
    // folder names no style sheet.
    const QString styleSheet = styleSheetPath(state);
    if (!styleSheet.isEmpty() && QFileInfo(styleSheet).isFile())
        sendStyleSheet(state, shell, session,
                       QStringLiteral("/") + state.config.directory + QStringLiteral("/css/"),
                       styleSheet);
    return true;
}

void sendStyleSheet(AppState& state, Shell& shell, Session& session, const QString& cssDirectory,
                    const QString& localPath) {
    Uploader css(state, shell, session, cssDirectory);
    css.removeLeftovers();
    css.send(localPath, state.config.styleSheet);
    css.confirmSent();
}

} // namespace Publish
