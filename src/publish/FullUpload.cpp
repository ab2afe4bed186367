#include "publish/FullUpload.h"

#include "app/AppState.h"
#include "app/Shell.h"
#include "publish/Cleanup.h"
#include "publish/FtpClient.h"
#include "publish/FtpCommands.h"
#include "publish/SiteCommandGuard.h"

#include <QFileInfo>
#include <algorithm>

namespace Publish {

namespace {

// The display copy of a dropped picture stays local: it is no post picture.
bool IsDisplayCopy(const QString& name) {
    return name.toLower() == QStringLiteral("display.jpg");
}

// Sends one blog text file of the blog folder under its own name, or says that it is missing.
void PutBlogFile(FtpClient& ftp, Shell& shell, const QString& local, const QString& remote) {
    if (QFileInfo(local).isFile())
        ftp.Put(local, remote);
    else
        shell.Message(local + QStringLiteral(" not found!"));
}

} // namespace

void M16Click(AppState& state, Shell& shell) {
    const SiteCommandGuard guard;
    if (guard.Refused())
        return;
    FtpClient& ftp = Client(shell);
    shell.ProgressRange(0, 15);
    shell.ProgressPosition(0);
    shell.ProgressAction(QStringLiteral("Sending files to server..."));
    shell.ProgressCaption(QStringLiteral("Upload"));
    state.Cancelled = 0;
    shell.ProgressShow();
    try {
        UploadComplete(state, shell);
    } catch (...) {
        ftp.Disconnect();
        shell.ProgressHide();
        throw;
    }
    shell.ProgressHide();
}

void UploadComplete(AppState& state, Shell& shell) {
    FtpConnect(state, shell);
    shell.Status(QStringLiteral("put all files to host"));
    PutAllFiles(state, shell);
    shell.Status(QStringLiteral("disconnect"));
    FtpDisconnect(state, shell);
}

void PutAllFiles(AppState& state, Shell& shell) {
    FtpClient& ftp = Client(shell);
    if (!ftp.Connected())
        return;
    const auto stopRequested = [&state] { return state.Cancelled == 1; };
    const QString blogDir = QStringLiteral("/") + state.Config.subdir;

    ftp.SetTransferType(FtpClient::TransferType::Ascii);
    ftp.List();

    // The page and its two fragments. A missing file shows its size as 0.
    const auto sendFragment = [&](const QString& name) {
        const QString local = state.AppDir + name;
        shell.Status(QStringLiteral("send %1: %2 bytes").arg(name).arg(QFileInfo(local).size()));
        return local;
    };
    const QString index = sendFragment(QStringLiteral("index.htm"));
    shell.ProgressPosition(1);
    PutBlogFile(ftp, shell, index, QStringLiteral("index.htm"));
    shell.ProcessMessages();

    PutBlogFile(ftp, shell, sendFragment(QStringLiteral("header.htm")),
                QStringLiteral("header.htm"));
    shell.ProgressPosition(2);
    shell.ProcessMessages();
    if (stopRequested())
        return;

    PutBlogFile(ftp, shell, sendFragment(QStringLiteral("footer.htm")),
                QStringLiteral("footer.htm"));
    shell.ProgressPosition(3);
    shell.ProcessMessages();
    if (stopRequested())
        return;

    // The css directory, made when the blog directory has none in any letter case.
    shell.Status(QStringLiteral("read remote dir "));
    state.ListBox_Remote.clear();
    ftp.ChangeDir(blogDir);
    ftp.List(state.ListBox_Remote);
    shell.ProcessMessages();
    if (stopRequested())
        return;
    if (!state.ListBox_Remote.contains(QStringLiteral("css"), Qt::CaseInsensitive)) {
        try {
            ftp.MakeDir(QStringLiteral("css"));
        } catch (const std::exception&) {
            shell.Message(QStringLiteral("Can not create CSS directory!"));
            state.Cancelled = 1;
            shell.ProgressHide();
            return;
        }
    }

    // The style sheet, still in ASCII mode.
    shell.ProcessMessages();
    if (stopRequested())
        return;
    // A configured name that leads out of the css folder is reported like a missing file.
    const QString styleSheet = StyleSheetPath(state);
    const QString shownPath = state.AppDir + QStringLiteral("css/") + state.Config.CSSfile;
    shell.Status(QStringLiteral("send %1= %2 bytes")
                     .arg(state.Config.CSSfile)
                     .arg(styleSheet.isEmpty() ? 0 : QFileInfo(styleSheet).size()));
    ftp.ChangeDir(QStringLiteral("css"));
    if (styleSheet.isEmpty())
        shell.Message(shownPath + QStringLiteral(" not found!"));
    else
        PutBlogFile(ftp, shell, styleSheet, state.Config.CSSfile);
    shell.ProgressPosition(4);
    shell.ProcessMessages();
    if (stopRequested())
        return;

    // The post files; a missing one is skipped without a word.
    ftp.ChangeDir(blogDir);
    ftp.SetTransferType(FtpClient::TransferType::Ascii);
    for (int n = 0; n <= 9; ++n) {
        const QString name = QStringLiteral("file%1.htm").arg(n);
        shell.ProgressPosition(n + 4);
        shell.ProcessMessages();
        if (stopRequested())
            return;
        shell.Status(QStringLiteral("put htm file: ") + name);
        shell.ProcessMessages();
        if (stopRequested())
            return;
        if (QFileInfo(state.AppDir + name).isFile())
            ftp.Put(state.AppDir + name, name);
        shell.ProcessMessages();
        if (stopRequested())
            return;
    }
    shell.ProgressPosition(15);
    shell.ProcessMessages();
    if (stopRequested())
        return;

    // The clean-up runs over a connection of its own and closes this one when it deletes.
    CleanupOldFiles(state, shell);
    shell.ProcessMessages();

    ListLocalImages(state);
    const int pictures = int(state.ListBox1.size());
    shell.ProgressPosition(0);
    // A folder without pictures still gets a valid range.
    shell.ProgressRange(0, std::max(pictures - 1, 0));
    if (!ftp.Connected()) {
        FtpConnect(state, shell);
        if (!ftp.Connected())
            return;
    }
    ftp.SetTransferType(FtpClient::TransferType::Binary);
    ftp.ChangeDir(blogDir);
    for (int i = 0; i < pictures; ++i) {
        shell.ProgressPosition(i);
        const QString name = ImageNameOfEntry(state.ListBox1.at(i));
        if (IsDisplayCopy(name))
            continue;
        shell.Status(QStringLiteral("send image: ") + name);
        ftp.Put(state.AppDir + name, name);
    }
}

} // namespace Publish
