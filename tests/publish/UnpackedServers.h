#pragma once

#include "PyFtpServer.h"
#include "ServerProcess.h"
#include "SftpTestServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

// ProFTPD and Pure-FTPd, as unpacked from their Debian packages by tools/unpack-test-servers
// into the build, each on 127.0.0.1 on a free port, serving a temporary root to one account
// with a password. They run as root only (they change to the account's user); available()
// tells whether the server could be started, why() why not.
class UnpackedServer {
public:
    static inline const QString kUser = QStringLiteral("blogger");
    static inline const QString kPassword = QStringLiteral("s3cret-pw");

    UnpackedServer(const UnpackedServer&) = delete;
    UnpackedServer& operator=(const UnpackedServer&) = delete;
    virtual ~UnpackedServer() = default;

    bool available() const { return m_ready; }
    QString why() const {
        return m_why.isEmpty() ? QStringLiteral("the server did not start: ") +
                                     QString::fromUtf8(Read(m_dir.filePath("output.log")))
                               : m_why;
    }
    int port() const { return m_port; }
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString blog(const QString& name = QString()) const {
        return root() + QStringLiteral("/blog/") + name;
    }

    // A file of the blog directory as an earlier upload would have left it; the account's user
    // may replace it, and its folders take new files.
    void put(const QString& name, const QByteArray& bytes) const {
        for (QString folder = QFileInfo(blog(name)).path(); folder.startsWith(blog());
             folder = QFileInfo(folder).path()) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        }
        QFile file(blog(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(blog(name)));
        file.write(bytes);
        file.setPermissions(QFileDevice::Permissions(0x6666));
    }

protected:
    static inline const QString kUnpacked = QStringLiteral(MORVANE_TEST_SERVERS_DIR);

    UnpackedServer() {
        QDir(m_dir.path()).mkpath(QStringLiteral("root/blog"));
        // The account's user reaches its folder through this one.
        for (const QString& folder : {m_dir.path(), root()})
            QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
        QFile::setPermissions(blog(), QFileDevice::Permissions(0x7777));
    }

    // Whether this process may start program; otherwise why() says why not.
    bool canRun(const QString& program) {
        if (geteuid() != 0) {
            m_why = QStringLiteral("%1 needs root").arg(QFileInfo(program).fileName());
            return false;
        }
        if (!QFile::exists(program)) {
            m_why = program + QStringLiteral(" is missing: tools/unpack-test-servers did not run");
            return false;
        }
        m_port = PyFtpServer::ClosedPort();
        return true;
    }

    // Starts program and waits until it greets on its port.
    void start(const QString& program, const QStringList& arguments) {
        m_process.logTo(m_dir.filePath(QStringLiteral("output.log")),
                        m_dir.filePath(QStringLiteral("output.log")));
        m_ready = m_process.start(program, arguments) &&
                  m_process.awaitGreeting(m_port, false, false, 200);
    }

    QString file(const QString& name) const { return m_dir.filePath(name); }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        out.write(bytes);
        out.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    static QByteArray Read(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // The crypt(3) form of the password, as the servers' password files hold it.
    static QByteArray PasswordHash() {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("passwd"), QStringLiteral("-5"), QStringLiteral("-stdin")});
        openssl.write(kPassword.toUtf8() + '\n');
        openssl.closeWriteChannel();
        openssl.waitForFinished(10000);
        return openssl.readAllStandardOutput().trimmed();
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/morvane-server-XXXXXX")};
    ServerProcess m_process;
    QString m_why;
    int m_port = 0;
    bool m_ready = false;
};

// ProFTPD: plain FTP, FTP over TLS that it insists on (TLSRequired on), or SFTP (mod_sftp).
class ProftpdServer : public UnpackedServer {
public:
    enum class Mode { Ftp, Ftps, Sftp };

    // certificate: a PEM file with the certificate and its key, for Ftps. extraConfig: more
    // lines for its configuration (such as a <Limit> section).
    explicit ProftpdServer(Mode mode, const QString& certificate = QString(),
                           const QString& extraConfig = QString()) {
        const QString program = kUnpacked + QStringLiteral("/usr/sbin/proftpd");
        if (!canRun(program))
            return;
        // The account logs in as root, the user that runs the tests and owns the files.
        Write(file(QStringLiteral("passwd")),
              kUser.toUtf8() + ':' + PasswordHash() + ":0:0::" + root().toUtf8() + ":/bin/sh\n");
        QString config =
            QStringLiteral("ServerName \"Morvane test ProFTPD\"\nServerType standalone\n"
                           "DefaultServer on\nUseIPv6 off\nDefaultAddress 127.0.0.1\nPort %1\n"
                           "User root\nGroup root\nUmask 022\nMaxInstances 30\n"
                           "ScoreboardFile %2/scoreboard\nPidFile %2/proftpd.pid\n"
                           "DelayTable none\nWtmpLog off\nUseReverseDNS off\nModulePath %3\n"
                           "AuthOrder mod_auth_file.c\nAuthUserFile %2/passwd\n"
                           "RequireValidShell off\nRootLogin on\nDefaultRoot ~\n"
                           "AllowOverwrite on\nSystemLog %2/system.log\n")
                .arg(m_port)
                .arg(m_dir.path(), kUnpacked + QStringLiteral("/usr/lib/proftpd"));
        if (mode == Mode::Ftps)
            config += QStringLiteral("LoadModule mod_tls.c\nTLSEngine on\nTLSRequired on\n"
                                     "TLSRSACertificateFile %1\nTLSRSACertificateKeyFile %1\n"
                                     "TLSProtocol TLSv1.2 TLSv1.3\nTLSVerifyClient off\n"
                                     "TLSLog %2/tls.log\n")
                          .arg(certificate, m_dir.path());
        if (mode == Mode::Sftp) {
            const QString key = file(QStringLiteral("host_ed25519"));
            if (!SshTestKeys::MakeKey(key)) {
                m_why = QStringLiteral("ssh-keygen could not make the host key");
                return;
            }
            m_hostKey = Read(key + QStringLiteral(".pub")).trimmed();
            m_fingerprint = SshTestKeys::Fingerprint(key + QStringLiteral(".pub"));
            config += QStringLiteral("LoadModule mod_sftp.c\nSFTPEngine on\nSFTPHostKey %1\n"
                                     "SFTPAuthMethods password\nSFTPLog %2/sftp.log\n")
                          .arg(key, m_dir.path());
        }
        config += extraConfig;
        Write(file(QStringLiteral("proftpd.conf")), config.toUtf8());
        start(program, {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-c"),
                        file(QStringLiteral("proftpd.conf"))});
    }

    // SFTP: the line for known_hosts and the key's "SHA256:" fingerprint.
    QByteArray knownHostsLine() const {
        return SshTestKeys::KnownHostsLine(QStringLiteral("127.0.0.1"), m_port, m_hostKey);
    }
    QString fingerprint() const { return m_fingerprint; }

private:
    QByteArray m_hostKey;
    QString m_fingerprint;
};

// Pure-FTPd with a virtual user: plain FTP, or FTP over TLS that it insists on (--tls=2);
// optionally one connection per address (--maxclientsperip=1), as hosting servers set it, or
// no renames at all (--norename).
class PureFtpdServer : public UnpackedServer {
public:
    // certificate: a PEM file with the certificate and its key, or empty for plain FTP.
    explicit PureFtpdServer(const QString& certificate = QString(), bool onePerAddress = false,
                            bool noRenames = false) {
        const QString program = kUnpacked + QStringLiteral("/usr/sbin/pure-ftpd");
        if (!canRun(program))
            return;
        // The virtual user writes as "nobody".
        Write(file(QStringLiteral("pureftpd.passwd")), kUser.toUtf8() + ':' + PasswordHash() +
                                                           ":65534:65534::" + root().toUtf8() +
                                                           "/./::::::::::::\n");
        QProcess makeDb;
        makeDb.start(kUnpacked + QStringLiteral("/usr/bin/pure-pw"),
                     {QStringLiteral("mkdb"), file(QStringLiteral("pureftpd.pdb")),
                      QStringLiteral("-f"), file(QStringLiteral("pureftpd.passwd"))});
        if (!makeDb.waitForFinished(10000) || makeDb.exitCode() != 0) {
            m_why = QStringLiteral("pure-pw mkdb failed: ") +
                    QString::fromUtf8(makeDb.readAllStandardError());
            return;
        }
        QStringList arguments = {QStringLiteral("--bind"),
                                 QStringLiteral("127.0.0.1,%1").arg(m_port),
                                 QStringLiteral("--login"),
                                 QStringLiteral("puredb:") + file(QStringLiteral("pureftpd.pdb")),
                                 QStringLiteral("--noanonymous"),
                                 QStringLiteral("--chrooteveryone"),
                                 QStringLiteral("--dontresolve"),
                                 QStringLiteral("--pidfile"),
                                 file(QStringLiteral("pure-ftpd.pid"))};
        if (!certificate.isEmpty())
            arguments << QStringLiteral("--tls=2") << QStringLiteral("--certfile=") + certificate;
        if (onePerAddress)
            arguments << QStringLiteral("--maxclientsperip=1");
        if (noRenames)
            arguments << QStringLiteral("--norename");
        start(program, arguments);
    }
};
