#include "publish/Cleanup.h"

#include "core/AppState.h"
#include "core/ProgressBox.h"
#include "core/Shell.h"
#include "core/Trash.h"
#include "publish/LocalFile.h"
#include "publish/PostUpload.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace Publish {

namespace {

constexpr int kPicturesPerCleanup = 10;

} // namespace

void cleanupOldFiles(AppState& state, Shell& shell, Session& session) {
    const ConnectionScope connection(session);
    offerCleanup(state, shell, session);
}

namespace {

// A step that Cancel stopped in the middle counts as done: the loop goes on to its Cancel path.
template <typename Step> void unlessCancelled(Session& session, Step step) {
    try {
        step();
    } catch (const SiteError&) {
        if (!session.cancelRequested())
            throw;
    }
}

} // namespace

void offerCleanup(AppState& state, Shell& shell, Session& session) {
    offerCleanup(state, shell, session, picturesToDelete(state));
}

void offerCleanup(AppState& state, Shell& shell, Session& session,
                  const QList<LocalPicture>& doomed) {
    if (doomed.isEmpty()) {
        if (shell.confirmOkCancel(QCoreApplication::translate(
                "Cleanup", "Delete oldest files locally and from FTP-Server?")))
            shell.showInformation(
                QCoreApplication::translate("Cleanup", "Not enough images to delete"));
        return;
    }
    if (!shell.confirmOkCancel(cleanupQuestion(int(doomed.size()))))
        return;
    ProgressBox progress(shell, QCoreApplication::translate("Cleanup", "Clean Up"),
                         QCoreApplication::translate("Cleanup", "Removing old files..."),
                         int(doomed.size()) - 1);
    session.clearCancel();
    deleteOldestPictures(state, shell, session, progress, doomed);
}

QString cleanupQuestion(int count) {
    return QCoreApplication::translate(
               "Cleanup", "Delete the %1 oldest picture(s) that no post shows, locally and from "
                          "FTP-Server?")
        .arg(count);
}

namespace {

// The texts that name the pictures in use, read once for every picture asked about: the page,
// the ten post files, the draft, the archive (the posts that left the ten, when it is kept), and
// the posts that an unfinished UPLOAD POST pushed out.
class PicturesInUse {
public:
    explicit PicturesInUse(const AppState& state) : m_pushedOut(postsPushedOutUnpublished(state)) {
        QStringList pages = {QStringLiteral("index.htm"), QStringLiteral("preview.htm"),
                             QStringLiteral("archive.htm"), QStringLiteral("archive-posts.htm")};
        for (int n = 0; n <= 9; ++n)
            pages.append(QStringLiteral("file%1.htm").arg(n));
        for (const QString& page : std::as_const(pages)) {
            QFile file(state.blogDir + page);
            if (file.open(QIODevice::ReadOnly))
                m_pages.append(file.readAll().toLower());
        }
    }

    bool contains(const QString& pictureName) const {
        // Letter case ignored: a server that ignores it serves the picture under either
        // spelling.
        const QByteArray wanted = pictureName.toUtf8().toLower();
        const QByteArray wantedLocal = pictureName.toLocal8Bit().toLower();
        for (const QByteArray& text : m_pages)
            if (text.contains(wanted) || text.contains(wantedLocal))
                return true;
        return std::any_of(m_pushedOut.begin(), m_pushedOut.end(), [&](const QString& text) {
            return text.contains(pictureName, Qt::CaseInsensitive);
        });
    }

private:
    QList<QByteArray> m_pages;
    QStringList m_pushedOut;
};

} // namespace

bool isPictureInUse(const AppState& state, const QString& pictureName) {
    return PicturesInUse(state).contains(pictureName);
}

QList<LocalPicture> picturesToDelete(const AppState& state) {
    return picturesToDelete(state, listLocalPictures(state.blogDir));
}

QList<LocalPicture> picturesToDelete(const AppState& state, const QList<LocalPicture>& pictures) {
    QList<LocalPicture> doomed;
    if (pictures.size() < kPicturesPerCleanup)
        return doomed;
    const PicturesInUse inUse(state);
    for (const LocalPicture& picture : pictures) {
        if (doomed.size() == kPicturesPerCleanup)
            break;
        if (!inUse.contains(picture.name))
            doomed.append(picture);
    }
    return doomed;
}

QList<LocalPicture> listLocalPictures(const QString& blogDir) {
    // Ordered by the real last-write time: a text order of packed timestamps would put pictures
    // from before 2010 or after 2043 in the wrong place and delete new pictures.
    // Name filters ignore letter case; hidden and read-only pictures are listed too. One name at
    // a time, each time read as the file system keeps it (UTC): a time through the local time
    // zone and back costs two conversions per picture, and a list of file infos of every picture
    // a good deal of memory.
    QDirIterator files(blogDir, {QStringLiteral("*.jpg")},
                       QDir::Files | QDir::Hidden | QDir::System);
    QList<LocalPicture> pictures;
    while (files.hasNext()) {
        const QString path = files.next();
        pictures.append({files.fileName(), LocalFile::at(path).modifiedMs});
    }
    std::sort(pictures.begin(), pictures.end(), [](const LocalPicture& a, const LocalPicture& b) {
        if (a.lastWriteMs != b.lastWriteMs)
            return a.lastWriteMs < b.lastWriteMs;
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        // Names that differ only in letter case are distinct files here; keep their order fixed.
        return byName != 0 ? byName < 0 : a.name < b.name;
    });
    return pictures;
}

void deleteOldestPictures(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                          const QList<LocalPicture>& pictures) {
    if (pictures.isEmpty())
        return;
    RemoteSite& ftp = session.site();
    // Pictures deleted here go to the desktop's Trash where there is one, so a clean-up can be
    // undone locally; without a Trash they are removed.
    Trash trash;
    // Without a connection nothing is deleted, on either side; the user has been told why.
    const bool connected = connectToSite(state, shell, session);

    for (int i = 0; i < int(pictures.size()); ++i) {
        progress.step(i);
        if (!connected || session.cancelRequested()) {
            progress.setAction(QCoreApplication::translate("Cleanup", "Cancelled..."));
            break;
        }
        const QString& name = pictures.at(i).name;
        unlessCancelled(session, [&] {
            listRemoteDir(state, shell, session);
            shell.showStatus(QCoreApplication::translate("Cleanup", "Deleting... %1").arg(name));
            // A picture that the server does not have is still deleted locally.
            if (ftp.size(name) > 0)
                ftp.remove(name);
        });
        if (session.cancelRequested()) {
            // The server copy is gone; the local one stays, as the user stopped here.
            progress.setAction(QCoreApplication::translate("Cleanup", "Cancelled..."));
            break;
        }
        const QString local = state.blogDir + name;
        if (QFileInfo::exists(local))
            trash.discard(local);
    }
    session.clearCancel();
    disconnectFromSite(shell, session);
    const QString trashed =
        trash.report(QCoreApplication::translate("Cleanup", "that the clean-up deleted"));
    if (!trashed.isEmpty())
        shell.showMessage(trashed);
}

} // namespace Publish
