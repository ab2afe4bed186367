#pragma once

#include "SftpTestServer.h"

#include "LoopbackSockets.h"
#include "ServerProcess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <pwd.h>
#include <unistd.h>

// Debian's OpenSSH sshd on 127.0.0.1 (or ::1) on a free port, started from a configuration in a
// temporary folder: its own Ed25519 host key, key login only, for the current user, whose key pair
// it puts into <home>/.ssh/id_ed25519 (where the client's default key search finds it). Every
// session is the internal SFTP server starting in the folder root(), so "." and the client's
// "/" are that folder. sshd runs as root only; available() tells whether it could be started.
class SshdServer {
public:
    // home: the HOME the client will run with (the test's temporary one); folder: where the
    // server's temporary files go (the system's temporary folder by default).
    // ipv6: listen on ::1 instead of 127.0.0.1. extraConfig: more lines for sshd_config (such as
    // "MaxStartups 1").
    explicit SshdServer(const QString& home, const QString& folder = QString(), bool ipv6 = false,
                        const QString& extraConfig = QString())
        : m_address(ipv6 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1")),
          m_extraConfig(extraConfig),
          m_dir(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/morvane-sshd-XXXXXX")
                                 : folder + QStringLiteral("/morvane-sshd-XXXXXX")) {
        if (geteuid() != 0) {
            m_why = QStringLiteral("sshd needs root");
            return;
        }
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd"))) {
            m_why = QStringLiteral("/usr/sbin/sshd is not installed");
            return;
        }
        // The privilege separation directory, which a system without a running sshd may lack.
        QDir().mkpath(QStringLiteral("/run/sshd"));
        const passwd* account = getpwuid(geteuid());
        m_user = account != nullptr ? QString::fromLocal8Bit(account->pw_name) : QString();
        QDir(m_dir.path()).mkdir(QStringLiteral("root"));
        m_root = QFileInfo(m_dir.filePath(QStringLiteral("root"))).canonicalFilePath();

        if (!SshTestKeys::MakeKey(m_dir.filePath(QStringLiteral("host_ed25519"))) ||
            !SshTestKeys::MakeKey(m_dir.filePath(QStringLiteral("other_host_ed25519")))) {
            m_why = QStringLiteral("ssh-keygen could not make the host keys");
            return;
        }
        const QString sshDir = home + QStringLiteral("/.ssh");
        QDir().mkpath(sshDir);
        QFile::setPermissions(sshDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        m_clientKey = sshDir + QStringLiteral("/id_ed25519");
        if (!SshTestKeys::MakeKey(m_clientKey)) {
            m_why = QStringLiteral("ssh-keygen could not make the client key");
            return;
        }
        QFile::copy(m_clientKey + QStringLiteral(".pub"),
                    m_dir.filePath(QStringLiteral("authorized_keys")));

        m_port = FreePort();
        start(QStringLiteral("host_ed25519"));
    }

    ~SshdServer() { stop(); }
    SshdServer(const SshdServer&) = delete;
    SshdServer& operator=(const SshdServer&) = delete;

    bool available() const { return m_ready; }
    // Why the server is not available.
    QString why() const {
        return m_why.isEmpty() ? QStringLiteral("sshd did not start: ") +
                                     QString::fromUtf8(SshTestKeys::ReadFile(logPath()))
                               : m_why;
    }

    // Restarts the server on the same port with a second host key, as a server whose key has
    // been replaced (or a machine in the middle) would show.
    bool changeHostKey() {
        stop();
        return start(QStringLiteral("other_host_ed25519"));
    }

    int port() const { return m_port; }
    QString user() const { return m_user; }
    // The fingerprint of the host key in use, as "ssh-keygen -lf" prints it.
    QString fingerprint() const { return m_fingerprint; }
    QString hostKeyPath() const { return m_dir.filePath(m_hostKey); }
    // The client's private key in the test HOME.
    QString clientKeyPath() const { return m_clientKey; }
    QString logPath() const { return m_dir.filePath(QStringLiteral("sshd.log")); }
    // The keys that log in, one a line; read at every login.
    QString authorizedKeysPath() const { return m_dir.filePath(QStringLiteral("authorized_keys")); }

    // The folder where SFTP sessions start, as the server names it.
    QString root() const { return m_root; }
    QString path(const QString& name) const { return m_root + QLatin1Char('/') + name; }
    void put(const QString& name, const QByteArray& bytes) const {
        SshTestKeys::WriteFile(path(name), bytes);
    }
    QByteArray read(const QString& name) const { return SshTestKeys::ReadFile(path(name)); }
    bool has(const QString& name) const { return QFileInfo::exists(path(name)); }

    // The account for key login (no password); its host key counts as accepted, so that the
    // first connect adds it to the known hosts of the test's HOME.
    SiteAccount account() const {
        return SshTestKeys::Account(m_address, m_port, m_user, QString(), m_fingerprint);
    }

    // The line for a known_hosts file that trusts this server's current key.
    QByteArray knownHostsLine() const {
        return SshTestKeys::KnownHostsLine(
            m_address, m_port, SshTestKeys::ReadFile(hostKeyPath() + QStringLiteral(".pub")));
    }

    static int FreePort() { return LoopbackSockets::FreePort(); }

private:
    bool start(const QString& hostKey) {
        m_ready = false;
        m_hostKey = hostKey;
        m_fingerprint = SshTestKeys::Fingerprint(hostKeyPath() + QStringLiteral(".pub"));
        const QString config =
            QStringLiteral("ListenAddress %6\n"
                           "Port %1\n"
                           "HostKey %2\n"
                           "PidFile %3\n"
                           "AuthorizedKeysFile %4\n"
                           "PasswordAuthentication no\n"
                           "KbdInteractiveAuthentication no\n"
                           "PubkeyAuthentication yes\n"
                           "PermitRootLogin prohibit-password\n"
                           "UsePAM no\n"
                           "StrictModes no\n"
                           "AllowTcpForwarding no\n"
                           "X11Forwarding no\n"
                           "PrintMotd no\n"
                           "LogLevel VERBOSE\n"
                           "Subsystem sftp internal-sftp\n"
                           // Every session is SFTP, starting in the served folder.
                           "ForceCommand internal-sftp -d %5\n")
                .arg(m_port)
                .arg(hostKeyPath(), m_dir.filePath(QStringLiteral("sshd.pid")),
                     m_dir.filePath(QStringLiteral("authorized_keys")), m_root, m_address);
        const QString configPath = m_dir.filePath(QStringLiteral("sshd_config"));
        SshTestKeys::WriteFile(configPath, (config + m_extraConfig).toUtf8());

        // -e: the log goes to stderr, here into a file (a full pipe would stop the server).
        m_process.logTo(QString(), logPath(), QIODevice::Append);
        if (!m_process.start(
                QStringLiteral("/usr/sbin/sshd"),
                {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), configPath}))
            return false;
        // The log holds the lines of earlier starts too: only those after the last start count.
        const qsizetype seen = m_process.awaitLogLine(
            logPath(),
            QStringLiteral("Server listening on %1 port %2").arg(m_address).arg(m_port).toUtf8(),
            m_logSeen);
        if (seen < 0)
            return false;
        m_logSeen = seen;
        m_ready = true;
        return true;
    }

    void stop() {
        if (m_process.stopped())
            return;
        m_logSeen = SshTestKeys::ReadFile(logPath()).size();
        m_process.stop();
    }

    QString m_address;
    QString m_extraConfig;
    QTemporaryDir m_dir;
    ServerProcess m_process;
    QString m_why;
    QString m_user;
    QString m_root;
    QString m_clientKey;
    QString m_hostKey;
    QString m_fingerprint;
    int m_port = 0;
    qsizetype m_logSeen = 0;
    bool m_ready = false;
};
