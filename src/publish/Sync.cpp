#include "publish/Sync.h"

#include "core/AppState.h"
#include "core/ProgressBox.h"
#include "core/Shell.h"
#include "publish/FtpClient.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"

#include <algorithm>

namespace Publish {

namespace {

// A listed name that is no plain file name is never joined to a local path: a hostile or broken
// server could otherwise write outside the blog folder.
bool skipUnsafe(Shell& shell, const QString& name) {
    if (isPlainRemoteName(name))
        return false;
    shell.showMessage(
        QStringLiteral("Skipped a server file whose name is not a plain file name: \"") + name +
        QLatin1Char('"'));
    return true;
}

} // namespace

void syncFromServer(AppState& state, Shell& shell, Session& session) {
    // The range follows once the blog directory is listed; until then the bar shows only that
    // the command is busy.
    ProgressBox progress(shell, QStringLiteral("Download"),
                         QStringLiteral("Getting files from server..."), 0);
    const ConnectionScope connection(session);
    state.cancelled = false;
    connectToSite(state, shell, session);
    listRemoteDir(state, shell, session);
    // An empty blog directory still gets a valid range.
    progress.setRange(0, std::max(int(state.remoteNames.size()) - 1, 0));
    downloadBlog(state, shell, session, progress);
    disconnectFromSite(shell, session);
}

void downloadBlog(AppState& state, Shell& shell, Session& session, ProgressBox& progress) {
    connectToSite(state, shell, session);
    shell.letEventsThrough();
    shell.showStatus(QStringLiteral("transfer files..."));
    getRemoteFiles(state, shell, session, progress);
    disconnectFromSite(shell, session);
}

void getRemoteFiles(AppState& state, Shell& shell, Session& session, ProgressBox& progress) {
    FtpClient& ftp = session.client();
    if (!ftp.connected())
        return;
    shell.showStatus(QStringLiteral("loading remote files..."));
    ftp.setTransferType(FtpClient::TransferType::Ascii);
    shell.letEventsThrough();
    ftp.list(state.remoteNames);
    shell.letEventsThrough();
    ftp.setTransferType(FtpClient::TransferType::Binary);

    // The blog directory: files with a size above 0. A subdirectory such as css, or an empty
    // file, has none and is skipped without a word.
    const QStringList blogNames = state.remoteNames;
    for (int i = 0; i < int(blogNames.size()); ++i) {
        const QString& name = blogNames.at(i);
        shell.showStatus(QStringLiteral("getting file: ") + name);
        progress.step(i);
        shell.letEventsThrough();
        if (!skipUnsafe(shell, name) && ftp.size(name) > 0)
            ftp.get(name, state.blogDir + name);
        shell.letEventsThrough();
        if (state.cancelled) {
            cancelTransfer(state, session, progress);
            break;
        }
    }

    // A blog directory without a css directory (nothing published yet) has no style sheet to
    // fetch; that is no error.
    if (!blogNames.contains(QStringLiteral("css"), Qt::CaseInsensitive)) {
        shell.showStatus(QStringLiteral("sync done"));
        return;
    }

    // The css directory: every file, empty ones included. After a Cancel above, the first file
    // still comes and the loop stops behind it.
    ftp.setTransferType(FtpClient::TransferType::Ascii);
    ftp.changeDir(QStringLiteral("/") + state.config.directory + QStringLiteral("/css/"));
    shell.letEventsThrough();
    ftp.list(state.remoteNames);
    shell.letEventsThrough();
    ftp.setTransferType(FtpClient::TransferType::Binary);
    const QStringList cssNames = state.remoteNames;
    for (const QString& name : cssNames) {
        shell.showStatus(QStringLiteral("getting file: ") + name);
        if (!skipUnsafe(shell, name))
            ftp.get(name, state.blogDir + QStringLiteral("css/") + name);
        shell.letEventsThrough();
        if (state.cancelled) {
            progress.setAction(QStringLiteral("Cancelled..."));
            break;
        }
    }
    shell.showStatus(QStringLiteral("sync done"));
}

} // namespace Publish
