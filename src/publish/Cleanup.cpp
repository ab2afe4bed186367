#include "publish/Cleanup.h"

#include "app/AppState.h"
#include "app/Shell.h"
#include "publish/FtpClient.h"
#include "publish/FtpCommands.h"
#include "publish/SiteCommandGuard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

namespace Publish {

namespace {

constexpr int kImagesPerCleanup = 10;

void Cancelled(Shell& shell) {
    shell.ProgressAction(QStringLiteral("Cancelled..."));
}

} // namespace

void M18Click(AppState& state, Shell& shell) {
    const SiteCommandGuard guard;
    if (guard.Refused())
        return;
    try {
        CleanupOldFiles(state, shell);
    } catch (...) {
        if (FtpClient* ftp = shell.Ftp())
            ftp->Disconnect();
        shell.ProgressHide();
        throw;
    }
}

void CleanupOldFiles(AppState& state, Shell& shell) {
    if (!shell.ConfirmOkCancel(QStringLiteral("Delete oldest files locally and from FTP-Server?")))
        return;
    ListLocalImages(state);
    if (state.ListBox1.size() < kImagesPerCleanup) {
        shell.Information(QStringLiteral("Not enough images to delete"));
        return;
    }
    shell.ProgressAction(QStringLiteral("Removing old files..."));
    shell.ProgressCaption(QStringLiteral("Clean Up"));
    shell.ProgressRange(0, kImagesPerCleanup - 1);
    shell.ProgressShow();
    state.Cancelled = 0;
    DeleteOldestImages(state, shell);
    shell.ProgressHide();
}

void ListLocalImages(AppState& state) {
    state.ListBox1.clear();
    // Ordered by the real last-write time: a text order of packed timestamps would put pictures
    // from before 2010 or after 2043 in the wrong place and delete new pictures.
    // Name filters ignore letter case; hidden and read-only pictures are listed too.
    const QFileInfoList pictures =
        QDir(state.AppDir)
            .entryInfoList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden | QDir::System,
                           QDir::NoSort);
    std::vector<std::pair<qint64, QString>> entries;
    entries.reserve(std::size_t(pictures.size()));
    for (const QFileInfo& picture : pictures)
        entries.emplace_back(picture.lastModified().toMSecsSinceEpoch(), picture.fileName());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        const int byName = a.second.compare(b.second, Qt::CaseInsensitive);
        // Names that differ only in letter case are distinct files here; keep their order fixed.
        return byName != 0 ? byName < 0 : a.second < b.second;
    });
    for (const auto& [time, name] : entries)
        state.ListBox1.append(QString::number(time) + QLatin1Char('*') + name);
}

QString ImageNameOfEntry(const QString& entry) {
    const qsizetype star = entry.indexOf(QLatin1Char('*'));
    return star < 0 ? entry : entry.mid(star + 1);
}

void DeleteOldestImages(AppState& state, Shell& shell) {
    if (state.ListBox1.size() < kImagesPerCleanup)
        return;
    FtpClient& ftp = Client(shell);
    FtpConnect(state, shell);

    // The entries are read from the list as it was before the loop.
    const QStringList oldest = state.ListBox1.mid(0, kImagesPerCleanup);
    for (int i = 0; i < kImagesPerCleanup; ++i) {
        shell.ProgressPosition(i);
        shell.ProcessMessages();
        if (state.Cancelled == 1) {
            Cancelled(shell);
            break;
        }
        const QString name = ImageNameOfEntry(oldest.at(i));
        ListRemoteDir(state, shell);
        shell.Status(QStringLiteral("Deleting... ") + name);
        // A picture that the server does not have is still deleted locally.
        if (ftp.Size(name) > 0)
            ftp.Delete(name);
        shell.ProcessMessages();
        if (state.Cancelled == 1) {
            // The server copy is gone; the local one stays, as the user stopped here.
            Cancelled(shell);
            break;
        }
        const QString local = state.AppDir + name;
        if (QFileInfo::exists(local))
            QFile::remove(local);
    }
    ListLocalImages(state);
    FtpDisconnect(state, shell);
}

} // namespace Publish
