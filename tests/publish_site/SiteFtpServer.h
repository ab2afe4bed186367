#pragma once

#include "app/AppState.h"
#include "publish/FtpClient.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#ifndef SITE_FTP_SERVER_SCRIPT
#error "SITE_FTP_SERVER_SCRIPT must name the test server script"
#endif

// A real FTP server on 127.0.0.1 for one test: Debian's pyftpdlib run by our script, or vsftpd
// from a temporary configuration. The server's root is a temporary folder holding the blog
// directory "blog"; every command line the server receives is logged and can be read back.
class SiteFtpServer {
public:
    enum class Kind { Pyftpdlib, Vsftpd };

    // Faults of the pyftpdlib server (see the script): commands answered with 550, names added to
    // every NLST, files whose RETR breaks half-way.
    struct Faults {
        QStringList refuse;
        QStringList nlstExtra;
        QStringList breakRetr;

        static Faults Refuse(const QStringList& commands) {
            Faults faults;
            faults.refuse = commands;
            return faults;
        }
        static Faults ListExtra(const QStringList& names) {
            Faults faults;
            faults.nlstExtra = names;
            return faults;
        }
        static Faults BreakRetr(const QStringList& names) {
            Faults faults;
            faults.breakRetr = names;
            return faults;
        }
    };

    explicit SiteFtpServer(Kind kind = Kind::Pyftpdlib, const Faults& faults = {}) : m_kind(kind) {
        // vsftpd drops to its "ftp" user: the chroot must be readable, the blog directory its own.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        QDir(m_dir.path()).mkpath(QStringLiteral("root/blog"));
        ::chmod(QFile::encodeName(root()).constData(), 0755);
        if (kind == Kind::Pyftpdlib)
            StartPyftpdlib(faults);
        else
            StartVsftpd();
    }

    ~SiteFtpServer() { Stop(); }
    SiteFtpServer(const SiteFtpServer&) = delete;
    SiteFtpServer& operator=(const SiteFtpServer&) = delete;

    // Empty when the server runs; otherwise why it did not start.
    QString error() const { return m_error; }
    int port() const { return m_port; }
    Kind kind() const { return m_kind; }
    QString user() const {
        return m_kind == Kind::Vsftpd ? QStringLiteral("anonymous") : QStringLiteral("tester");
    }
    QString password() const { return QStringLiteral("secret"); }

    QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    // A path inside the blog directory on disk.
    QString blog(const QString& name = {}) const {
        return root() + QStringLiteral("/blog/") + name;
    }

    // Puts a file into the blog directory (making its folder), as an earlier upload would have.
    void put(const QString& name, const QByteArray& bytes) const {
        const QString path = blog(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write server fixture %s", qPrintable(path));
        file.write(bytes);
        file.close();
        Own(path);
    }
    QByteArray read(const QString& name) const {
        QFile file(blog(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    bool has(const QString& name) const { return QFile::exists(blog(name)); }

    // The command lines received since the start or the last clearLog(), in order.
    QStringList commands() const {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        static const QRegularExpression vsftpd(
            QStringLiteral("FTP command: Client \"[^\"]*\", \"(.*)\"$"));
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty())
                continue;
            if (m_kind == Kind::Vsftpd) {
                const QRegularExpressionMatch match = vsftpd.match(line);
                if (match.hasMatch())
                    lines.append(match.captured(1));
            } else {
                lines.append(line);
            }
        }
        return lines.mid(m_logSkip);
    }
    void clearLog() { m_logSkip += commands().size(); }

    // Points the account and the client at this server, with the blog directory "blog".
    void configure(AppState& state, FtpClient& client) const {
        state.Config.host = QStringLiteral("127.0.0.1");
        state.Config.user = user();
        state.Config.pw = password();
        state.Config.subdir = QStringLiteral("blog");
        client.SetPort(m_port);
        client.SetReadTimeout(10000);
        client.SetConnectTimeout(5000);
    }

    void Stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    // A loopback port on which nothing listens, for connection failures.
    static int ClosedPort() {
        Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
        const int port = socket.address().port();
        socket.close();
        return port;
    }

private:
    // Files the vsftpd session writes over must belong to its user, and so must their folders.
    void Own(const QString& path) const {
        if (m_kind != Kind::Vsftpd)
            return;
        for (QString p = path; p.startsWith(blog()); p = QFileInfo(p).path())
            ChangeOwner(p);
    }
    void ChangeOwner(const QString& path) const {
        if (::chown(QFile::encodeName(path).constData(), m_ftpUid, m_ftpGid) != 0)
            qWarning("cannot hand %s to the ftp user", qPrintable(path));
    }

    void StartPyftpdlib(const Faults& faults) {
        m_log = m_dir.path() + QStringLiteral("/commands.log");
        const QString portFile = m_dir.path() + QStringLiteral("/port");
        QStringList args = {QStringLiteral(SITE_FTP_SERVER_SCRIPT),
                            QStringLiteral("--root"),
                            root(),
                            QStringLiteral("--port-file"),
                            portFile,
                            QStringLiteral("--log"),
                            m_log,
                            QStringLiteral("--user"),
                            user(),
                            QStringLiteral("--password"),
                            password()};
        for (const QString& c : faults.refuse)
            args << QStringLiteral("--refuse") << c;
        for (const QString& n : faults.nlstExtra)
            args << QStringLiteral("--nlst-extra") << n;
        for (const QString& n : faults.breakRetr)
            args << QStringLiteral("--break-retr") << n;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's interpreter: the python3 first on PATH may not have pyftpdlib.
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly)) {
                m_port = file.readAll().trimmed().toInt();
                return;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            QThread::msleep(20);
        }
        m_error = QStringLiteral("pyftpdlib test server did not start");
    }

    void StartVsftpd() {
        if (::getuid() != 0) {
            m_error = QStringLiteral("vsftpd tests need root");
            return;
        }
        m_ftpUid = 102;
        m_ftpGid = 105;
        if (const auto uid = Id(QStringLiteral("-u")), gid = Id(QStringLiteral("-g"));
            uid >= 0 && gid >= 0) {
            m_ftpUid = uid_t(uid);
            m_ftpGid = gid_t(gid);
        }
        ChangeOwner(blog());
        QDir().mkpath(QStringLiteral("/var/run/vsftpd/empty"));
        m_log = m_dir.path() + QStringLiteral("/vsftpd.log");
        const QString config = m_dir.path() + QStringLiteral("/vsftpd.conf");
        // A free port, taken just before the server binds it.
        m_port = ClosedPort();
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the vsftpd configuration");
            return;
        }
        file.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                                  "listen_port=%1\nbackground=NO\n"
                                  "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\n"
                                  "anon_root=%2\nwrite_enable=YES\nanon_upload_enable=YES\n"
                                  "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
                                  "anon_umask=022\nanon_world_readable_only=NO\n"
                                  "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                                  "log_ftp_protocol=YES\nxferlog_enable=YES\n"
                                  "xferlog_std_format=NO\nvsftpd_log_file=%3\nsyslog_enable=NO\n"
                                  "secure_chroot_dir=/var/run/vsftpd/empty\n"
                                  "connect_from_port_20=NO\n")
                       .arg(m_port)
                       .arg(root(), m_log)
                       .toUtf8());
        file.close();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("/usr/sbin/vsftpd"), {config});
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            try {
                Poco::Net::StreamSocket probe;
                probe.connect(Poco::Net::SocketAddress("127.0.0.1", Poco::UInt16(m_port)),
                              Poco::Timespan(0, 200000));
                probe.close();
                // The probe was a session of its own; its lines are none of the test's.
                QThread::msleep(100);
                clearLog();
                return;
            } catch (const Poco::Exception&) {
                QThread::msleep(50);
            }
        }
        m_error = QStringLiteral("vsftpd did not start");
    }

    static long Id(const QString& flag) {
        QProcess id;
        id.start(QStringLiteral("id"), {flag, QStringLiteral("ftp")});
        id.waitForFinished(5000);
        bool ok = false;
        const long value = id.readAllStandardOutput().trimmed().toLong(&ok);
        return ok ? value : -1;
    }

    Kind m_kind;
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_log;
    QString m_error;
    int m_port = 0;
    int m_logSkip = 0;
    uid_t m_ftpUid = 0;
    gid_t m_ftpGid = 0;
};
