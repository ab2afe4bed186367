/*
 * Fills a LocalFile from one stat call; an empty path or failed call returns the defaults.
 */
#include "publish/LocalFile.h"

#include <QFile>

#include <sys/stat.h>

LocalFile LocalFile::at(const QString& path) {
    LocalFile file;
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return file;
    file.isFile = S_ISREG(status.st_mode);
    file.size = std::int64_t(status.st_size);
    // Nanoseconds are cut, not rounded: 1999999 adds 1.
    file.modifiedMs =
        std::int64_t(status.st_mtim.tv_sec) * 1000 + std::int64_t(status.st_mtim.tv_nsec) / 1000000;
    return file;
}
