#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

struct AppState;
class Shell;

// Backups of the blog folder: one gzip-compressed tar archive with every blog file (page,
// fragments, post files, draft, archive, feed, post index, the notes of what waits for the
// server and of what was published), the pictures and the style sheets, the loaded
// configuration file without its password, and a manifest of SHA-256 digests that a restore
// checks before it touches anything.
namespace Backup {

// What an archive holds, as its manifest tells and its entries confirmed.
struct Summary {
    QDateTime created;
    int posts = 0;
    int pictures = 0;
    int files = 0;
    // The configuration file's name, empty when the backup holds none.
    QString configuration;
};

// "morvane-blog-2026-12-29.tar.gz".
QString defaultArchiveName(const QDate& date);

// The files of the blog folder that a backup takes, as paths relative to it ("css/x.css" for a
// style sheet), sorted.
QStringList filesToBackUp(const QString& blogDir);

// Writes the backup of blogDir to archivePath, with the configuration file at configPath (none
// when it is empty or missing) minus its password. The archive replaces archivePath only when
// complete. Throws CommandError naming the file that failed.
Summary writeBackup(const QString& blogDir, const QString& configPath, const QString& archivePath,
                    const QDateTime& now);

// Reads the whole archive and checks it against its manifest. Throws CommandError with the
// reason when it is damaged, incomplete or no blog backup.
Summary inspectBackup(const QString& archivePath);

// The points of a restore, for a test that interrupts it there.
enum class RestoreStep { Unpacked, CarriedOver, Swapped, Done };

// Replaces blogDir (ending in "/") with the archive's content as one step: the archive is
// unpacked and checked in a folder beside it, the user's own files that are no blog files are
// carried over, then the two folders change places, and the previous folder stays as
// "<folder>.before-restore-<date and time>". At every moment blogDir holds either the old or
// the new folder whole. Returns the path the previous folder was kept under. Throws
// CommandError when anything fails; until the folders change places nothing of blogDir is
// touched. reached, when given, is called at each step and may throw to interrupt it.
QString restoreBackup(const QString& archivePath, const QString& blogDir, const QDateTime& now,
                      const std::function<void(RestoreStep)>& reached = {});

// File > Back Up Blog..., to the file the user chose: writes it and tells what it holds.
void backUpBlog(AppState& state, Shell& shell, const QString& configPath,
                const QString& archivePath);
// File > Restore Blog..., from the file the user chose: checks it, asks, restores and shows the
// restored page. False when the archive was refused or the user said no.
bool restoreBlog(AppState& state, Shell& shell, const QString& archivePath);

} // namespace Backup
