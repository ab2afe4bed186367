#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <memory>

class QTemporaryFile;

// A file written whole or not at all. The bytes go to a temporary file in the target's folder
// that replaces the target only at commit(), so a failure on the way (a full disk, a broken
// download) leaves the old file as it was. Writes are unbuffered: a write the disk refuses fails
// at once instead of sitting in a buffer whose failed flush would go unnoticed.
//
// A folder that lets its files be changed but no new file be made cannot hold the temporary
// file; there, and only there, an existing target is written in place: the bytes gather in a
// temporary file in a writable folder (the user's cache) and go over the target only at
// commit(), once they are all there.
//
// Every failure throws CommandError "Cannot write <path>: <reason>".
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Which files get the permissions given to open().
    enum class PermissionsFor {
        NewFile, // a replaced file keeps its own
        Always,  // a replaced file gets them too (a file that holds a secret)
    };

    // A new file gets these permissions (the default ones when none are given); a replaced file
    // keeps its own unless scope is Always.
    void open(QFileDevice::Permissions permissions = {},
              PermissionsFor scope = PermissionsFor::NewFile);
    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Makes the written bytes the file's content.
    void commit();
    // Drops what was written; the target stays as it was. Done by the destructor when commit()
    // was not reached.
    void cancel();

    const QString& path() const { return m_path; }

private:
    [[noreturn]] void fail(const QString& reason);

    QString m_path;
    QSaveFile m_saveFile;
    void commitInPlace();

    // The bytes for an in-place write, gathered before the target is touched.
    std::unique_ptr<QTemporaryFile> m_staging;
    QFileDevice::Permissions m_forcedPermissions;
    bool m_open = false;
};

// Writes content to path through an AtomicFile.
void writeFileAtomically(const QString& path, const QByteArray& content,
                         QFileDevice::Permissions permissions = {},
                         AtomicFile::PermissionsFor scope = AtomicFile::PermissionsFor::NewFile);
