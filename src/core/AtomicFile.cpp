#include "core/AtomicFile.h"

#include "core/CommandError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <vector>

namespace {

// Where the bytes of an in-place write gather: the user's cache folder, or the system's
// temporary folder when there is none.
QString stagingFolder() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache) && QFileInfo(cache).isWritable())
        return cache;
    return QDir::tempPath();
}

} // namespace

AtomicFile::AtomicFile(const QString& path) : m_path(path), m_saveFile(path) {
    m_saveFile.setDirectWriteFallback(false);
}

AtomicFile::~AtomicFile() {
    cancel();
}

void AtomicFile::fail(const QString& reason) {
    cancel();
    throw CommandError(
        QCoreApplication::translate("AtomicFile", "Cannot write %1: %2").arg(m_path, reason));
}

void AtomicFile::open(QFileDevice::Permissions permissions, PermissionsFor scope) {
    const QFileInfo target(m_path);
    const bool isNew = !target.exists();
    if (scope == PermissionsFor::Always)
        m_forcedPermissions = permissions;
    if (m_saveFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_open = true;
        // The temporary file becomes the file, so its permissions are the new file's.
        if ((isNew || scope == PermissionsFor::Always) && permissions &&
            !m_saveFile.setPermissions(permissions))
            fail(m_saveFile.errorString());
        return;
    }
    const QString reason = m_saveFile.errorString();
    // No temporary file can be made here. A folder that refuses new files while the target
    // may be changed is written in place, as anything else could not write there at all.
    const QFileInfo folder(target.absolutePath());
    if (!isNew && target.isFile() && target.isWritable() && folder.exists() &&
        !folder.isWritable()) {
        m_staging = std::make_unique<QTemporaryFile>(stagingFolder() +
                                                     QStringLiteral("/morvane-XXXXXX.part"));
        if (m_staging->open()) {
            // Nobody else reads what is on its way into the target.
            m_staging->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            m_open = true;
            return;
        }
        const QString stagingReason = m_staging->errorString();
        m_staging.reset();
        throw CommandError(QCoreApplication::translate("AtomicFile", "Cannot write %1: %2")
                               .arg(m_path, stagingReason));
    }
    throw CommandError(
        QCoreApplication::translate("AtomicFile", "Cannot write %1: %2").arg(m_path, reason));
}

void AtomicFile::write(const char* data, qint64 size) {
    if (!m_open)
        fail(QCoreApplication::translate("AtomicFile", "the file is not open"));
    QFileDevice& device = m_staging ? static_cast<QFileDevice&>(*m_staging) : m_saveFile;
    while (size > 0) {
        const qint64 written = device.write(data, size);
        if (written <= 0)
            fail(device.errorString());
        data += written;
        size -= written;
    }
}

void AtomicFile::commit() {
    if (!m_open)
        fail(QCoreApplication::translate("AtomicFile", "the file is not open"));
    if (m_staging) {
        commitInPlace();
        return;
    }
    // Nothing is buffered, but a failure that only shows when the file is flushed must still
    // keep the old file.
    if (!m_saveFile.flush() || m_saveFile.error() != QFileDevice::NoError)
        fail(m_saveFile.errorString());
    m_open = false;
    if (!m_saveFile.commit())
        throw CommandError(QCoreApplication::translate("AtomicFile", "Cannot write %1: %2")
                               .arg(m_path, m_saveFile.errorString()));
}

void AtomicFile::commitInPlace() {
    // Every byte is in the staging file: only now is the target opened, and so emptied.
    if (!m_staging->flush() || !m_staging->seek(0))
        fail(m_staging->errorString());
    QFile target(m_path);
    // A file that holds a secret is private before the secret goes in.
    if (m_forcedPermissions && !target.setPermissions(m_forcedPermissions))
        fail(target.errorString());
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail(target.errorString());
    std::vector<char> buffer(std::size_t{256} * 1024);
    for (;;) {
        const qint64 n = m_staging->read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            fail(m_staging->errorString());
        if (n == 0)
            break;
        if (target.write(buffer.data(), n) != n)
            fail(target.errorString());
    }
    if (!target.flush() || target.error() != QFileDevice::NoError)
        fail(target.errorString());
    target.close();
    m_staging.reset();
    m_open = false;
}

void AtomicFile::cancel() {
    if (!m_open)
        return;
    m_open = false;
    if (m_staging) {
        m_staging.reset();
        return;
    }
    m_saveFile.cancelWriting();
    // The temporary file is only removed when the device closes.
    m_saveFile.commit();
}

void writeFileAtomically(const QString& path, const QByteArray& content,
                         QFileDevice::Permissions permissions, AtomicFile::PermissionsFor scope) {
    AtomicFile file(path);
    file.open(permissions, scope);
    file.write(content);
    file.commit();
}
