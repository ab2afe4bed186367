/*
 * Runs the publishing commands' FTP work over the one client that the shell owns. Client() hands
 * that client out with its progress events bound to the shell, and the other routines build on it:
 * ListRemoteDir connects through FtpConnect when needed, and FetchBlogFile chains connecting,
 * listing, entering a folder and downloading. FtpConnect reports a failed login by message and
 * state flags instead of throwing, so callers test Connected() afterwards.
 */
#include "publish/FtpCommands.h"

#include "app/AppState.h"
#include "app/CommandError.h"
#include "app/Shell.h"
#include "publish/FtpClient.h"

namespace Publish {

// Only the whole names "." and ".." are refused, so "..a.css" passes while "../a.css" fails by its
// slash.
bool IsPlainRemoteName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString StyleSheetPath(const AppState& state) {
    if (!IsPlainRemoteName(state.Config.CSSfile))
        return QString();
    // AppDir is joined without a separator, so it must already end in one.
    return state.AppDir + QStringLiteral("css/") + state.Config.CSSfile;
}

FtpClient& Client(Shell& shell) {
    FtpClient* client = shell.Ftp();
    if (client == nullptr)
        throw CommandError(QStringLiteral("FTP is not available in this window."));
    // The lambdas hold the shell by reference, so it must outlive every transfer that reports
    // through them.
    client->SetWorkEvents({[&shell](std::int64_t expected) { shell.TransferBegin(expected); },
                           [&shell](std::int64_t done) { shell.TransferProgress(done); },
                           [&shell] { shell.TransferEnd(); }});
    return *client;
}

void FtpConnect(AppState& state, Shell& shell) {
    FtpClient& ftp = Client(shell);
    shell.Status(QStringLiteral("try to connect..."));
    // The client takes these settings at its next Connect(), so a connection still open keeps its
    // old account until it is closed below.
    ftp.SetHost(state.Config.host);
    ftp.SetUsername(state.Config.user);
    ftp.SetPassword(state.Config.pw);
    shell.ProcessMessages();
    // An open connection always ends with QUIT before a new one is made.
    if (ftp.Connected())
        ftp.Disconnect();
    shell.ProcessMessages();

    // Tested after the old connection is closed, so a refused account leaves none open. A host
    // such as "a.com", 5 characters, is refused.
    if (ftp.Host().length() < 6 || ftp.Username().length() < 2) {
        shell.Message(QStringLiteral("Invalid FTP user account!"));
        state.UploadOk = 0;
        shell.ProcessMessages();
        return;
    }

    try {
        ftp.Connect();
        ftp.ChangeDir(QStringLiteral("/") + state.Config.subdir + QStringLiteral("/"));
    } catch (const std::exception&) {
        // No connection may stay open in any other directory than the blog's.
        ftp.Disconnect();
        shell.Message(QStringLiteral("Check FTP access data!"));
        state.Cancelled = 1;
        state.UploadOk = 0;
        return;
    }
    shell.ProcessMessages();
}

void FtpDisconnect(AppState& state, Shell& shell) {
    Q_UNUSED(state);
    FtpClient& ftp = Client(shell);
    if (ftp.Connected())
        ftp.Disconnect();
    shell.Status(QStringLiteral("disconnected"));
}

void ListRemoteDir(AppState& state, Shell& shell) {
    FtpClient& ftp = Client(shell);
    shell.ProcessMessages();
    if (!ftp.Connected())
        FtpConnect(state, shell);
    shell.ProcessMessages();
    ftp.SetTransferType(FtpClient::TransferType::Ascii);
    // Emptied before the request, so a failed listing leaves no names of another directory behind.
    state.ListBox_Remote.clear();
    ftp.List(state.ListBox_Remote);
    shell.ProcessMessages();
}

void CancelTransfer(AppState& state, Shell& shell) {
    shell.ProgressAction(QStringLiteral("Cancelled..."));
    Client(shell).Abort();
    state.UploadOk = 0;
    shell.ProgressHide();
}

void FetchBlogFile(AppState& state, Shell& shell, const QString& name, const QString& subfolder,
                   const QString& path) {
    FtpClient* ftp = nullptr;
    try {
        ftp = &Client(shell);
        FtpConnect(state, shell);
        // FtpConnect has told the user why; a second attempt would only say it again.
        if (!ftp->Connected())
            return;
        ListRemoteDir(state, shell);
        shell.ProcessMessages();
        // Without a match the connection stays in the blog directory, and name is looked up there.
        if (!subfolder.isEmpty()) {
            // Enter the folder under the name the server listed, so that "CSS" is found too.
            for (const QString& entry : state.ListBox_Remote) {
                if (entry.compare(subfolder, Qt::CaseInsensitive) == 0) {
                    ftp->ChangeDir(entry);
                    break;
                }
            }
        }
        // Size() gives -1 when the server refuses and 0 for an empty file; neither is downloaded,
        // so path stays untouched.
        if (ftp->Size(name) > 0)
            ftp->Get(name, path);
        else
            shell.Message(name + QStringLiteral(" not on FTP Server") + QStringLiteral("\r\n") +
                          QStringLiteral(" new local file generated"));
        shell.ProcessMessages();
        ftp->Disconnect();
    } catch (const std::exception& error) {
        // Still null when Client() itself threw, as there is then nothing to close.
        if (ftp != nullptr)
            ftp->Disconnect();
        const auto* command = dynamic_cast<const CommandError*>(&error);
        shell.Message(command ? command->message() : QString::fromLocal8Bit(error.what()));
    }
}

} // namespace Publish
