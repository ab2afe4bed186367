#include "publish/Sync.h"

#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/ProgressBox.h"
#include "core/Shell.h"
#include "core/Trash.h"
#include "net/ServerText.h"
#include "publish/PublishRecord.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <exception>

namespace Publish {

namespace {

// At most this many skipped names are listed in the report; the rest are counted.
constexpr int kNamesReported = 20;

// Tells in one message which server files were not downloaded.
void reportSkipped(Shell& shell, const QStringList& skipped) {
    if (skipped.isEmpty())
        return;
    QStringList shown;
    for (const QString& name : skipped.mid(0, kNamesReported)) {
        // A name is the server's text: its control and format characters show as escapes.
        shown.append(QLatin1Char('"') + ServerText::escaped(name) + QLatin1Char('"'));
    }
    const QString names = shown.join(QStringLiteral(", "));
    if (skipped.size() > kNamesReported)
        shell.showMessage(QCoreApplication::translate(
                              "Sync", "Skipped %1 server file(s) that are no blog files: %2 "
                                      "and %3 more.")
                              .arg(QString::number(skipped.size()), names,
                                   QString::number(skipped.size() - kNamesReported)));
    else
        shell.showMessage(QCoreApplication::translate(
                              "Sync", "Skipped %1 server file(s) that are no blog files: %2.")
                              .arg(QString::number(skipped.size()), names));
}

// "." and "..", which some servers name in a listing: the directory and its parent, no files.
bool isDirectoryItself(const QString& name) {
    return name == QStringLiteral(".") || name == QStringLiteral("..");
}

// Notes each file fetched from the current directory in the publish record, as the directory's
// listing showed it: the server holds that very file, so an upload after the sync sends only what
// changed since, and the server's blog counts as this folder's own. The notes are written once,
// when the directory's downloads end (write(), or the destructor on every other way out).
class FetchNotes {
public:
    FetchNotes(const AppState& state, Session& session, const QString& directory)
        : m_record(session.publishRecord(state)), m_directory(directory) {
        RemoteSite& site = session.site();
        try {
            const QList<RemoteFile> listed = site.listFileDetails();
            for (const RemoteFile& file : listed)
                m_listed.insert(file.name, file);
        } catch (const SiteAborted&) {
            throw;
        } catch (const SiteError&) {
            // Without the listing nothing is noted: the next upload sends those files again.
        }
    }
    ~FetchNotes() {
        try {
            write();
        } catch (...) {
            // Unwritten notes only send their files again.
        }
    }
    FetchNotes(const FetchNotes&) = delete;
    FetchNotes& operator=(const FetchNotes&) = delete;

    void fetched(const QString& name, const QString& localPath) {
        const auto found = m_listed.constFind(name);
        if (found != m_listed.cend())
            m_record.noteFetched(PublishRecord::remotePath(m_directory, name), localPath, *found);
    }
    void write() { m_record.write(); }

private:
    PublishRecord& m_record;
    QString m_directory;
    // The listing's entries by name (a listing that names a file twice: its last entry).
    QHash<QString, RemoteFile> m_listed;
};

// Downloads name to localPath: the file arrives whole beside it, and a local file whose content
// differs goes to the Trash before the new one takes its place. A failed download leaves the local
// file where it was.
void fetchReplacing(RemoteSite& ftp, const QString& name, const QString& localPath, Trash& trash) {
    const QFileInfo local(localPath);
    const QString fresh =
        local.absolutePath() + QStringLiteral("/.") + local.fileName() + QStringLiteral(".") +
        QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".part");
    try {
        ftp.get(name, fresh);
    } catch (const SiteError&) {
        QFile::remove(fresh);
        throw;
    } catch (const CommandError& error) {
        QFile::remove(fresh);
        // The file the user knows is the local one, not its temporary twin.
        QString message = error.message();
        throw CommandError(message.replace(fresh, localPath));
    } catch (...) {
        QFile::remove(fresh);
        throw;
    }
    if (!replaceKeepingOld(fresh, localPath, trash)) {
        QFile::remove(fresh);
        throw CommandError(QCoreApplication::translate(
                               "Sync", "Cannot write %1: the downloaded file could not take "
                                       "its place")
                               .arg(localPath));
    }
}

// Tells where the local files that the download replaced went.
void reportTrashed(Shell& shell, const Trash& trash) {
    const QString text =
        trash.report(QCoreApplication::translate("Sync", "that the download replaced"));
    if (!text.isEmpty())
        shell.showMessage(text);
}

} // namespace

void syncFromServer(AppState& state, Shell& shell, Session& session) {
    // The range follows once the blog directory is listed; until then the bar shows only that
    // the command is busy.
    ProgressBox progress(shell, QCoreApplication::translate("Sync", "Download"),
                         QCoreApplication::translate("Sync", "Getting files from server..."), 0);
    const ConnectionScope connection(session);
    session.clearCancel();
    try {
        connectToSite(state, shell, session);
        const QStringList names = listRemoteDir(state, shell, session);
        // An empty blog directory still gets a valid range.
        progress.setRange(0, std::max(int(names.size()) - 1, 0));
        downloadBlog(state, shell, session, progress);
    } catch (const SiteError&) {
        // Cancel stopped a wait for the server: the command ends here, quietly.
        if (!session.cancelRequested())
            throw;
    }
    disconnectFromSite(shell, session);
}

void downloadBlog(AppState& state, Shell& shell, Session& session, ProgressBox& progress) {
    connectToSite(state, shell, session);
    shell.showStatus(QCoreApplication::translate("Sync", "transfer files..."));
    getRemoteFiles(state, shell, session, progress);
    disconnectFromSite(shell, session);
}

namespace {

// Tells, when a download fails half-way, where the files replaced before it went.
struct TrashReportOnFailure {
    Shell& shell;
    const Trash& trash;
    int failures = std::uncaught_exceptions();
    ~TrashReportOnFailure() {
        if (std::uncaught_exceptions() <= failures)
            return;
        try {
            reportTrashed(shell, trash);
        } catch (...) {
            // The failure on its way matters more than this message.
        }
    }
};

// The blog directory, the current one, which listed names: blog files with a size above 0. The
// css directory, or an empty file, has none and is skipped without a word; any other name goes to
// skipped. Returns whether Cancel stopped the downloads.
bool fetchBlogFolder(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                     const QStringList& names, Trash& trash, QStringList& skipped) {
    RemoteSite& ftp = session.site();
    FetchNotes notes(state, session, QStringLiteral("/") + state.config.directory);
    ftp.setTransferType(RemoteSite::TransferType::Binary);
    for (int i = 0; i < int(names.size()); ++i) {
        const QString& name = names.at(i);
        progress.step(i);
        if (!isBlogFileName(name)) {
            if (name.compare(QStringLiteral("css"), Qt::CaseInsensitive) != 0 &&
                !isDirectoryItself(name))
                skipped.append(name);
            continue;
        }
        shell.showStatus(QCoreApplication::translate("Sync", "getting file: %1").arg(name));
        try {
            if (ftp.size(name) > 0) {
                fetchReplacing(ftp, name, state.blogDir + name, trash);
                notes.fetched(name, state.blogDir + name);
            }
        } catch (const SiteError&) {
            // A download that Cancel stopped ends as the Cancel after it would have.
            if (!session.cancelRequested())
                throw;
        }
        if (session.cancelRequested()) {
            cancelTransfer(session, progress);
            notes.write();
            return true;
        }
    }
    notes.write();
    return false;
}

// The css directory: every style sheet, empty ones included; other names go to skipped. After a
// Cancel of the blog directory's downloads (cancelled), the first file still comes and the loop
// stops behind it.
void fetchStyleSheets(AppState& state, Shell& shell, Session& session, ProgressBox& progress,
                      bool cancelled, Trash& trash, QStringList& skipped) {
    RemoteSite& ftp = session.site();
    ftp.setTransferType(RemoteSite::TransferType::Ascii);
    ftp.changeDir(QStringLiteral("/") + state.config.directory + QStringLiteral("/css/"));
    QStringList cssNames;
    ftp.list(cssNames);
    FetchNotes cssNotes(state, session,
                        QStringLiteral("/") + state.config.directory + QStringLiteral("/css"));
    ftp.setTransferType(RemoteSite::TransferType::Binary);
    for (const QString& name : cssNames) {
        if (!isStyleSheetName(name)) {
            if (!isDirectoryItself(name))
                skipped.append(QStringLiteral("css/") + name);
            continue;
        }
        shell.showStatus(QCoreApplication::translate("Sync", "getting file: %1").arg(name));
        fetchReplacing(ftp, name, state.blogDir + QStringLiteral("css/") + name, trash);
        cssNotes.fetched(name, state.blogDir + QStringLiteral("css/") + name);
        if (cancelled || session.cancelRequested()) {
            progress.setAction(QCoreApplication::translate("Sync", "Cancelled..."));
            break;
        }
    }
}

} // namespace

void getRemoteFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress) {
    RemoteSite& ftp = session.site();
    if (!ftp.connected())
        return;
    shell.showStatus(QCoreApplication::translate("Sync", "loading remote files..."));
    ftp.setTransferType(RemoteSite::TransferType::Ascii);
    QStringList blogNames;
    ftp.list(blogNames);

    // Only blog files come: a hostile or tampered server must not replace the program, a
    // configuration file or anything else that happens to lie beside the blog.
    QStringList skipped;
    Trash trash;
    const TrashReportOnFailure reportOnFailure{shell, trash};
    const bool cancelled =
        fetchBlogFolder(state, shell, session, progress, blogNames, trash, skipped);
    // A blog directory without a css directory (nothing published yet) has no style sheet to
    // fetch; that is no error.
    if (blogNames.contains(QStringLiteral("css"), Qt::CaseInsensitive))
        fetchStyleSheets(state, shell, session, progress, cancelled, trash, skipped);
    reportSkipped(shell, skipped);
    reportTrashed(shell, trash);
    shell.showStatus(QCoreApplication::translate("Sync", "sync done"));
}

} // namespace Publish
