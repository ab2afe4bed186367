#include "core/Trash.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

// At most this many names are listed in a report; the rest are counted.
constexpr int kNamesReported = 20;

bool sameContent(const QString& a, const QString& b) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    if (first.size() != second.size())
        return false;
    constexpr qint64 kChunk = qint64{256} * 1024;
    while (!first.atEnd()) {
        const QByteArray left = first.read(kChunk);
        if (left != second.read(kChunk))
            return false;
        if (left.isEmpty())
            return first.atEnd();
    }
    return true;
}

// The user's own Trash folder, made when it is not there yet as a file manager would make it.
// Qt finds no Trash at all in a home whose data folder does not exist yet, and then moves the
// file into "files" of the current folder instead of failing; with the folder in place it
// never gets there.
bool homeTrashReady() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    const QString trash = data + QStringLiteral("/Trash");
    if (!QFileInfo(trash).isDir()) {
        if (!QDir().mkpath(trash))
            return false;
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
    }
    return QDir().mkpath(trash + QStringLiteral("/files")) &&
           QDir().mkpath(trash + QStringLiteral("/info"));
}

} // namespace

bool Trash::moveToTrash(const QString& path) {
    if (!homeTrashReady())
        return false;
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (QFileInfo(inTrash).isRelative()) {
        // No Trash after all: the file is put back and handled as where there is none.
        QFile::rename(inTrash, path);
        return false;
    }
    m_moved.append(path);
    m_inTrash.append(inTrash);
    return true;
}

bool Trash::discard(const QString& path) {
    if (moveToTrash(path))
        return true;
    return QFile::remove(path) || !QFileInfo::exists(path);
}

bool Trash::putBackLast() {
    if (m_inTrash.isEmpty())
        return false;
    const QString inTrash = m_inTrash.last();
    const QString original = m_moved.last();
    if (QFileInfo::exists(original) || !QFile::rename(inTrash, original))
        return false;
    // The info file beside Trash/files names the file that is no longer there.
    const QFileInfo trashed(inTrash);
    QFile::remove(trashed.dir().absoluteFilePath(QStringLiteral("../info/")) + trashed.fileName() +
                  QStringLiteral(".trashinfo"));
    m_inTrash.removeLast();
    m_moved.removeLast();
    return true;
}

QString Trash::report(const QString& what) const {
    if (m_moved.isEmpty())
        return QString();
    QStringList names;
    for (const QString& path : m_moved.mid(0, kNamesReported))
        names.append(QFileInfo(path).fileName());
    QString list = names.join(QStringLiteral(", "));
    if (m_moved.size() > kNamesReported)
        list += QCoreApplication::translate("Trash", " and %1 more")
                    .arg(m_moved.size() - kNamesReported);
    // Files on another disk go to that disk's own Trash; the first one names the folder.
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_inTrash.first()).absolutePath());
    return QCoreApplication::translate("Trash", "%1 local file(s) %2 went to the Trash (%3): %4.")
        .arg(m_moved.size())
        .arg(what, folder, list);
}

bool replaceKeepingOld(const QString& fresh, const QString& target, Trash& trash) {
    const bool trashed =
        QFileInfo::exists(target) && !sameContent(fresh, target) && trash.moveToTrash(target);
    // Without a Trash (or for an identical file) the rename replaces the old file in one step,
    // as a download always did.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) ==
        0)
        return true;
    if (trashed)
        trash.putBackLast();
    return false;
}
