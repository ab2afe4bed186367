#include "publish/Sync.h"

#include "app/AppState.h"
#include "app/Shell.h"
#include "publish/FtpClient.h"
#include "publish/FtpCommands.h"
#include "publish/SiteCommandGuard.h"

#include <algorithm>

namespace Publish {

namespace {

// A listed name that is no plain file name is never joined to a local path: a hostile or broken
// server could otherwise write outside the blog folder.
bool SkipUnsafe(Shell& shell, const QString& name) {
    if (IsPlainRemoteName(name))
        return false;
    shell.Message(QStringLiteral("Skipped a server file whose name is not a plain file name: \"") +
                  name + QLatin1Char('"'));
    return true;
}

} // namespace

void M15Click(AppState& state, Shell& shell) {
    const SiteCommandGuard guard;
    if (guard.Refused())
        return;
    FtpClient& ftp = Client(shell);
    shell.ProgressAction(QStringLiteral("Getting files from server..."));
    shell.ProgressCaption(QStringLiteral("Download"));
    shell.ProgressShow();
    state.Cancelled = 0;
    try {
        FtpConnect(state, shell);
        ListRemoteDir(state, shell);
        // An empty blog directory still gets a valid range.
        shell.ProgressRange(0, std::max(int(state.ListBox_Remote.size()) - 1, 0));
        SyncFromServer(state, shell);
        FtpDisconnect(state, shell);
    } catch (...) {
        ftp.Disconnect();
        shell.ProgressHide();
        throw;
    }
    shell.ProgressHide();
}

void SyncFromServer(AppState& state, Shell& shell) {
    FtpConnect(state, shell);
    shell.ProcessMessages();
    shell.Status(QStringLiteral("transfer files..."));
    GetRemoteFiles(state, shell);
    FtpDisconnect(state, shell);
}

void GetRemoteFiles(AppState& state, Shell& shell) {
    FtpClient& ftp = Client(shell);
    if (!ftp.Connected())
        return;
    shell.Status(QStringLiteral("loading remote files..."));
    ftp.SetTransferType(FtpClient::TransferType::Ascii);
    shell.ProcessMessages();
    ftp.List(state.ListBox_Remote);
    shell.ProcessMessages();
    ftp.SetTransferType(FtpClient::TransferType::Binary);

    // The blog directory: files with a size above 0. A subdirectory such as css, or an empty
    // file, has none and is skipped without a word.
    const QStringList blogNames = state.ListBox_Remote;
    for (int i = 0; i < int(blogNames.size()); ++i) {
        const QString& name = blogNames.at(i);
        shell.Status(QStringLiteral("getting file: ") + name);
        shell.ProgressPosition(i);
        shell.ProcessMessages();
        if (!SkipUnsafe(shell, name) && ftp.Size(name) > 0)
            ftp.Get(name, state.AppDir + name);
        shell.ProcessMessages();
        if (state.Cancelled == 1) {
            CancelTransfer(state, shell);
            break;
        }
    }

    // A blog directory without a css directory (nothing published yet) has no style sheet to
    // fetch; that is no error.
    if (!blogNames.contains(QStringLiteral("css"), Qt::CaseInsensitive)) {
        shell.Status(QStringLiteral("sync done"));
        return;
    }

    // The css directory: every file, empty ones included. After a Cancel above, the first file
    // still comes and the loop stops behind it.
    ftp.SetTransferType(FtpClient::TransferType::Ascii);
    ftp.ChangeDir(QStringLiteral("/") + state.Config.subdir + QStringLiteral("/css/"));
    shell.ProcessMessages();
    ftp.List(state.ListBox_Remote);
    shell.ProcessMessages();
    ftp.SetTransferType(FtpClient::TransferType::Binary);
    const QStringList cssNames = state.ListBox_Remote;
    for (const QString& name : cssNames) {
        shell.Status(QStringLiteral("getting file: ") + name);
        if (!SkipUnsafe(shell, name))
            ftp.Get(name, state.AppDir + QStringLiteral("css/") + name);
        shell.ProcessMessages();
        if (state.Cancelled == 1) {
            shell.ProgressAction(QStringLiteral("Cancelled..."));
            break;
        }
    }
    shell.Status(QStringLiteral("sync done"));
}

} // namespace Publish
