/*
 * Picks the folder that holds the blog: the program's own folder when it passes
 * programFolderHoldsBlog(), otherwise the per-user data folder, which is then created.
 * setProgramNames() has to run before the per-user path is asked for, because Qt builds
 * AppDataLocation from the names set there.
 */
#include "app/BlogLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>

namespace BlogLocation {

namespace {

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

void setProgramNames() {
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("morvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral(MORVANE_DESKTOP_ID));
}

QString perUserBlogFolder() {
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) +
           QStringLiteral("blog/");
}

bool programFolderHoldsBlog(const QString& programDir) {
    const QFileInfo folder(programDir);
    // Merged /usr makes /bin and /usr/bin one folder; the canonical path finds it under either.
    const QString canonical = folder.canonicalFilePath();
    const QStringList systemFolders = {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                                       QStringLiteral(MORVANE_INSTALL_BINDIR)};
    // A folder that does not exist has an empty canonical path and is turned down by isDir() below
    // at the latest.
    if (systemFolders.contains(canonical))
        return false;
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // A folder of mode 0555 fails the last test even for root.
    return folder.isDir() && folder.isWritable() && (folder.permissions() & anyWrite);
}

QString chooseBlogFolder(const QString& programDir) {
    if (programFolderHoldsBlog(programDir))
        return withSlash(programDir);
    QString folder = perUserBlogFolder();
    QDir().mkpath(folder);
    return folder;
}

} // namespace BlogLocation
