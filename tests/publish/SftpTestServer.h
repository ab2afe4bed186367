#pragma once

#include "net/RemoteSite.h"

#include "ServerProcess.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// What the SSH test servers share: a host key made with ssh-keygen and its fingerprint as
// ssh-keygen prints it, and files in the served folder.
namespace SshTestKeys {

// Makes an Ed25519 key pair at path (private) and path + ".pub"; false when ssh-keygen fails.
inline bool MakeKey(const QString& path, const QString& comment = QStringLiteral("morvane-test")) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".pub"));
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                  QStringLiteral("-N"), QString(), QStringLiteral("-C"), comment,
                  QStringLiteral("-f"), path});
    return keygen.waitForFinished(30000) && keygen.exitCode() == 0 && QFile::exists(path);
}

// "SHA256:..." of a public key file, from "ssh-keygen -lf".
inline QString Fingerprint(const QString& publicKeyPath) {
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-lf"), publicKeyPath});
    if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0)
        return {};
    // "256 SHA256:abc... comment (ED25519)"
    const QStringList fields =
        QString::fromUtf8(keygen.readAllStandardOutput()).split(QLatin1Char(' '));
    return fields.size() > 1 ? fields.at(1) : QString();
}

using TestFiles::ReadFile;

// Writes bytes to path, making its folders.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    TestFiles::WriteFile(path, bytes);
}

// The line for a known_hosts file that trusts the public key publicKey ("type base64 comment") of
// a server on address and port.
inline QByteArray KnownHostsLine(const QString& address, int port, const QByteArray& publicKey) {
    const QList<QByteArray> fields = publicKey.trimmed().split(' ');
    return QStringLiteral("[%1]:%2 ").arg(address).arg(port).toUtf8() + fields.value(0) + ' ' +
           fields.value(1) + '\n';
}

// An SFTP account of a test server on host and port whose host key (fingerprint) counts as
// accepted, so that the first connect adds it to the known hosts of the test's HOME; an empty
// password logs in with the key.
inline SiteAccount Account(const QString& host, int port, const QString& user,
                           const QString& password, const QString& fingerprint) {
    SiteAccount account;
    account.protocol = SiteProtocol::Sftp;
    account.host = host;
    account.port = port;
    account.user = user;
    account.password = password;
    account.acceptedHostKey = fingerprint;
    return account;
}

} // namespace SshTestKeys

// A scripted SFTP server on Debian's paramiko (sftp_server.py) on 127.0.0.1 on a free port,
// serving a temporary folder as "/" (also its login directory) to one password account and
// logging every operation. Fault options (see sftp_server.py) go in extraArgs. Runs without
// root.
class SftpTestServer {
public:
    static inline const QString kUser = QStringLiteral("blogger");
    static inline const QString kPassword = QStringLiteral("s3cret-pw");

    explicit SftpTestServer(const QStringList& extraArgs = {}) {
        QDir(m_dir.path()).mkdir(QStringLiteral("root"));
        const QString key = m_dir.filePath(QStringLiteral("host_ed25519"));
        if (!SshTestKeys::MakeKey(key))
            qFatal("ssh-keygen could not make the test server's host key");
        m_fingerprint = SshTestKeys::Fingerprint(key + QStringLiteral(".pub"));
        // Paramiko's own complaints go to a file: a full pipe would stop the server.
        m_process.logTo(QString(), m_dir.filePath(QStringLiteral("stderr.log")));
        if (!m_process.start(QStringLiteral("/usr/bin/python3"),
                             QStringList{QStringLiteral(MORVANE_SFTP_SERVER_SCRIPT),
                                         QStringLiteral("--root"), root(), QStringLiteral("--log"),
                                         logPath(), QStringLiteral("--host-key"), key,
                                         QStringLiteral("--user"), kUser,
                                         QStringLiteral("--password"), kPassword} +
                                 extraArgs))
            qFatal("cannot start the test SFTP server");
        m_port = m_process.announcedPort();
        if (m_port == 0)
            qFatal("the test SFTP server did not start: %s",
                   SshTestKeys::ReadFile(m_dir.filePath(QStringLiteral("stderr.log"))).constData());
    }

    // Ends the server at once (the destructor too), and every connection to it.
    ~SftpTestServer() { stop(); }
    SftpTestServer(const SftpTestServer&) = delete;
    SftpTestServer& operator=(const SftpTestServer&) = delete;
    void stop() { m_process.kill(); }

    int port() const { return m_port; }
    QString fingerprint() const { return m_fingerprint; }
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString path(const QString& name) const { return root() + QLatin1Char('/') + name; }
    QString logPath() const { return m_dir.filePath(QStringLiteral("operations.log")); }

    void put(const QString& name, const QByteArray& bytes) const {
        SshTestKeys::WriteFile(path(name), bytes);
    }
    QByteArray read(const QString& name) const { return SshTestKeys::ReadFile(path(name)); }
    bool has(const QString& name) const { return QFileInfo::exists(path(name)); }

    // The account of this server; its host key counts as accepted, so that the first connect
    // adds it to the known hosts of the test's HOME.
    SiteAccount account() const {
        return SshTestKeys::Account(QStringLiteral("127.0.0.1"), m_port, kUser, kPassword,
                                    m_fingerprint);
    }

    // The line for a known_hosts file that trusts this server's key.
    QByteArray knownHostsLine() const {
        return SshTestKeys::KnownHostsLine(
            QStringLiteral("127.0.0.1"), m_port,
            SshTestKeys::ReadFile(m_dir.filePath(QStringLiteral("host_ed25519.pub"))));
    }

    // Every operation logged so far, in order.
    QStringList operations() const {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearLog() const { QFile::remove(logPath()); }

private:
    QTemporaryDir m_dir;
    ServerProcess m_process;
    int m_port = 0;
    QString m_fingerprint;
};
