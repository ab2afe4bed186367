#include "publish/PostUpload.h"

#include "app/AppState.h"
#include "app/Shell.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "publish/FtpClient.h"
#include "publish/FtpCommands.h"
#include "publish/SiteCommandGuard.h"

#include <QFileInfo>

namespace Publish {

namespace {

void PutFile(FtpClient& ftp, const AppState& state, const QString& name) {
    ftp.Put(state.AppDir + name, name);
}

} // namespace

void M20Click(AppState& state, Shell& shell, const PostDraft& draft) {
    // Window events are let through between the steps, so a menu click can arrive meanwhile; no
    // other publishing command may then use the same connection and files.
    const SiteCommandGuard guard;
    if (guard.Refused())
        return;
    FtpClient& ftp = Client(shell);

    state.UploadOk = 1;
    shell.ProgressRange(0, 13);
    shell.ProgressPosition(0);
    shell.ProgressAction(QStringLiteral("Posting article to server..."));
    shell.ProgressCaption(QStringLiteral("Upload"));
    state.Cancelled = 0;
    shell.ProgressShow();
    shell.ProcessMessages();

    // The same post as the one a failed upload left in file0.htm is rewritten in place; it is
    // already the newest post file.
    const bool retry = state.PendingUpload && state.PendingHeader == draft.headline &&
                       state.PendingBody == draft.article;
    try {
        if (!retry) {
            shell.Status(QStringLiteral("rename files"));
            PostFiles::RenamePostFiles(state, shell);
            shell.ProcessMessages();
        }
        // From the rotation on, file0.htm belongs to this post until its upload completes.
        state.PendingUpload = true;
        state.PendingHeader = draft.headline;
        state.PendingBody = draft.article;

        shell.Status(QStringLiteral("insert post"));
        PostFiles::InsertPost(state, draft, 0);
        shell.ProcessMessages();

        shell.Status(QStringLiteral("merge html"));
        PageMerge::MergeHtml(state, shell, 0);
        shell.ProcessMessages();
        state.PreviewMode = 1;

        UploadPost(state, shell);
    } catch (...) {
        ftp.Disconnect();
        shell.ProgressHide();
        state.UploadOk = 0;
        throw;
    }
    shell.ProgressHide();

    if (state.UploadOk == 1) {
        state.UploadOk = 0;
        state.PendingUpload = false;
        shell.EnableItem(MenuItem::M30, false);
        shell.EnableItem(MenuItem::M20, false);
    }
    shell.EnableItem(MenuItem::M50, true);
    shell.EnableItem(MenuItem::M60, true);
}

void UploadPost(AppState& state, Shell& shell) {
    shell.Status(QStringLiteral("connecting"));
    shell.ProgressPosition(2);
    FtpConnect(state, shell);
    shell.Status(QStringLiteral("put to host"));
    PutPostFiles(state, shell);
    shell.Status(QStringLiteral("disconnect"));
    FtpDisconnect(state, shell);
}

void PutPostFiles(AppState& state, Shell& shell) {
    FtpClient& ftp = Client(shell);
    if (!ftp.Connected())
        return;
    shell.Status(QStringLiteral("read remote file listing..."));
    ftp.SetTransferType(FtpClient::TransferType::Ascii);
    ftp.List();

    const QString index = QStringLiteral("index.htm");
    const QFileInfo indexInfo(state.AppDir + index);
    shell.Status(QStringLiteral("send index.htm, size= %1 bytes").arg(indexInfo.size()));
    if (indexInfo.exists())
        PutFile(ftp, state, index);
    else
        shell.Message(state.AppDir + index + QStringLiteral(" not found!"));

    const QString picture = state.ImageName + QStringLiteral(".jpg");
    if (QFileInfo::exists(state.AppDir + picture)) {
        state.NewImageNeeded = 1;
        shell.Status(QStringLiteral("put image file: ") + picture);
        shell.ProcessMessages();
        ftp.SetTransferType(FtpClient::TransferType::Binary);
        PutFile(ftp, state, picture);
        shell.ProcessMessages();
    }

    ftp.SetTransferType(FtpClient::TransferType::Ascii);
    for (int n = 0; n <= 9; ++n) {
        const QString name = QStringLiteral("file%1.htm").arg(n);
        shell.ProgressPosition(n + 2);
        shell.ProcessMessages();
        shell.Status(QStringLiteral("put htm file: ") + name);
        shell.ProcessMessages();
        if (QFileInfo::exists(state.AppDir + name))
            PutFile(ftp, state, name);
        shell.ProcessMessages();
    }

    shell.Status(QStringLiteral("put CSS file: ") + state.Config.CSSfile);
    shell.ProgressPosition(12);
    shell.ProcessMessages();
    state.ListBox_Remote.clear();
    ftp.List(state.ListBox_Remote);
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
    ftp.ChangeDir(QStringLiteral("css"));
    shell.ProgressPosition(13);
    shell.ProcessMessages();
    // Only a plain file name in the css folder is sent: an empty name or one leading out of the
    // folder names no style sheet.
    const QString styleSheet = StyleSheetPath(state);
    if (!styleSheet.isEmpty() && QFileInfo(styleSheet).isFile())
        ftp.Put(styleSheet, state.Config.CSSfile);
    shell.ProcessMessages();
}

} // namespace Publish
