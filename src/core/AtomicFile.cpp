#include "core/AtomicFile.h"

#include "core/CommandError.h"

#include <QFile>
#include <QFileInfo>

AtomicFile::AtomicFile(const QString& path) : m_path(path), m_saveFile(path) {
    m_saveFile.setDirectWriteFallback(false);
}

AtomicFile::~AtomicFile() {
    cancel();
}

void AtomicFile::fail(const QString& reason) {
    cancel();
    throw CommandError(QStringLiteral("Cannot write %1: %2").arg(m_path, reason));
}

void AtomicFile::open(QFileDevice::Permissions newFilePermissions) {
    const QFileInfo target(m_path);
    const bool isNew = !target.exists();
    if (m_saveFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_open = true;
        // The temporary file becomes the file, so its permissions are the new file's.
        if (isNew && newFilePermissions && !m_saveFile.setPermissions(newFilePermissions))
            fail(m_saveFile.errorString());
        return;
    }
    const QString reason = m_saveFile.errorString();
    // No temporary file can be made here. A folder that refuses new files while the target
    // may be changed is written in place, as anything else could not write there at all.
    const QFileInfo folder(target.absolutePath());
    if (!isNew && target.isFile() && target.isWritable() && folder.exists() &&
        !folder.isWritable()) {
        m_inPlace = std::make_unique<QFile>(m_path);
        if (m_inPlace->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            m_open = true;
            return;
        }
        const QString inPlaceReason = m_inPlace->errorString();
        m_inPlace.reset();
        throw CommandError(QStringLiteral("Cannot write %1: %2").arg(m_path, inPlaceReason));
    }
    throw CommandError(QStringLiteral("Cannot write %1: %2").arg(m_path, reason));
}

void AtomicFile::write(const char* data, qint64 size) {
    if (!m_open)
        fail(QStringLiteral("the file is not open"));
    QFileDevice& device = m_inPlace ? static_cast<QFileDevice&>(*m_inPlace) : m_saveFile;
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
        fail(QStringLiteral("the file is not open"));
    if (m_inPlace) {
        const bool flushed = m_inPlace->flush() && m_inPlace->error() == QFileDevice::NoError;
        const QString reason = m_inPlace->errorString();
        m_inPlace->close();
        m_inPlace.reset();
        m_open = false;
        if (!flushed)
            throw CommandError(QStringLiteral("Cannot write %1: %2").arg(m_path, reason));
        return;
    }
    // Nothing is buffered, but a failure that only shows when the file is flushed must still
    // keep the old file.
    if (!m_saveFile.flush() || m_saveFile.error() != QFileDevice::NoError)
        fail(m_saveFile.errorString());
    m_open = false;
    if (!m_saveFile.commit())
        throw CommandError(
            QStringLiteral("Cannot write %1: %2").arg(m_path, m_saveFile.errorString()));
}

void AtomicFile::cancel() {
    if (!m_open)
        return;
    m_open = false;
    if (m_inPlace) {
        m_inPlace->close();
        m_inPlace.reset();
        return;
    }
    m_saveFile.cancelWriting();
    // The temporary file is only removed when the device closes.
    m_saveFile.commit();
}

void writeFileAtomically(const QString& path, const QByteArray& content,
                         QFileDevice::Permissions newFilePermissions) {
    AtomicFile file(path);
    file.open(newFilePermissions);
    file.write(content);
    file.commit();
}
