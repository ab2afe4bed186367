/*
 * Builds the path of the program's state folder and creates folders level by level; path() only
 * computes a string and touches nothing on disk.
 */
#include "core/StateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace StateFolder {

QString path() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directories count only as absolute paths; a relative one is ignored.
    const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                             ? state
                             : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/morvane");
}

bool makePrivate(const QString& folder) {
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    QString path;
    // mkdir() makes a single level, so path grows from the root: /a, /a/b, /a/b/c.
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        // EEXIST also comes back for a plain file, hence the isDir() check at the end.
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

} // namespace StateFolder
