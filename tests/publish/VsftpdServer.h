#pragma once

#include "PyFtpServer.h"
#include "ServerProcess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

// Debian's vsftpd on 127.0.0.1 on a free port, started from a configuration written to a
// temporary folder: anonymous users may upload, make directories and replace files in the
// folder "blog" of its root. It logs the protocol, so the commands it received can be read.
// vsftpd only runs as root; available() tells whether it could be started.
//
// With a TLS certificate it speaks explicit TLS (AUTH TLS), or with implicitTls TLS from
// the first byte, and insists on it: the login and every data connection must be encrypted, and a
// data connection must resume the control connection's TLS session (require_ssl_reuse), or
// vsftpd refuses it. ipv6 has it listen on ::1 instead.
struct VsftpdOptions {
    bool ipv6 = false;
    bool implicitTls = false;
};

class VsftpdServer {
public:
    using Options = VsftpdOptions;

    static inline const QString kUser = QStringLiteral("anonymous");
    static inline const QString kPassword = QStringLiteral("guest@example.org");

    // folder: where its temporary files go (the system's temporary folder by default).
    explicit VsftpdServer(const QString& folder = QString()) : VsftpdServer(folder, QString()) {}
    // tlsCertificate: a PEM file with the server's certificate (and chain) and its key, empty for
    // plain FTP. extraConfig: more lines for vsftpd.conf (such as "anon_max_rate=...").
    VsftpdServer(const QString& folder, const QString& tlsCertificate,
                 const QString& extraConfig = QString(), Options options = {})
        : m_dir(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/morvane-vsftpd-XXXXXX")
                                 : folder + QStringLiteral("/morvane-vsftpd-XXXXXX")) {
        if (geteuid() != 0 || !QFile::exists(QStringLiteral("/usr/sbin/vsftpd")))
            return;
        const QDir base(m_dir.path());
        base.mkpath(QStringLiteral("root/blog"));
        base.mkpath(QStringLiteral("empty"));
        QFile::setPermissions(root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther);
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther);
        // The anonymous user writes as the system's ftp user.
        QFile::setPermissions(path(QStringLiteral("blog")), QFileDevice::Permissions(0x7777));

        m_port = PyFtpServer::ClosedPort();
        QString config = QStringLiteral("%5listen_port=%1\nbackground=NO\nanonymous_enable=YES\n"
                                        "local_enable=NO\nanon_root=%2\nwrite_enable=YES\n"
                                        "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
                                        "anon_other_write_enable=YES\nanon_world_readable_only=NO\n"
                                        "anon_umask=022\nsecure_chroot_dir=%3\nseccomp_sandbox=NO\n"
                                        "isolate=NO\nisolate_network=NO\npasv_enable=YES\n"
                                        "connect_from_port_20=NO\nxferlog_enable=YES\n"
                                        "xferlog_std_format=NO\nlog_ftp_protocol=YES\n"
                                        "vsftpd_log_file=%4\nsyslog_enable=NO\n"
                                        "ftpd_banner=Morvane test vsftpd ready.\n")
                             .arg(m_port)
                             .arg(root(), m_dir.path() + QStringLiteral("/empty"), logPath(),
                                  options.ipv6 ? QStringLiteral("listen=NO\nlisten_ipv6=YES\n"
                                                                "listen_address6=::1\n")
                                               : QStringLiteral("listen=YES\nlisten_ipv6=NO\n"
                                                                "listen_address=127.0.0.1\n"));
        if (!tlsCertificate.isEmpty())
            config += QStringLiteral("ssl_enable=YES\nrsa_cert_file=%1\nrsa_private_key_file=%1\n"
                                     "allow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                                     "force_anon_data_ssl=YES\nrequire_ssl_reuse=YES\n"
                                     "ssl_request_cert=NO\nssl_ciphers=HIGH\n")
                          .arg(tlsCertificate);
        if (!tlsCertificate.isEmpty() && options.implicitTls)
            config += QStringLiteral("implicit_ssl=YES\n");
        if (!extraConfig.isEmpty())
            config += extraConfig + QLatin1Char('\n');
        QFile file(m_dir.path() + QStringLiteral("/vsftpd.conf"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(config.toUtf8());
        file.close();
        QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner);

        if (!m_process.start(QStringLiteral("/usr/sbin/vsftpd"), {file.fileName()}))
            return;
        // Ready once it greets; with implicit TLS it waits for the client's handshake, so
        // taking the connection is the sign.
        m_ready = m_process.awaitGreeting(m_port, options.ipv6,
                                          options.implicitTls && !tlsCertificate.isEmpty(), 100);
    }

    bool available() const { return m_ready; }
    QString why() const {
        return QStringLiteral("vsftpd could not be started (it needs root): ") +
               QString::fromUtf8(m_process.standardError());
    }
    // Empty when the server runs; otherwise why it did not start.
    QString error() const { return m_ready ? QString() : why(); }
    int port() const { return m_port; }
    QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    QString path(const QString& name) const { return root() + QLatin1Char('/') + name; }
    QString logPath() const { return m_dir.path() + QStringLiteral("/vsftpd.log"); }

    void write(const QString& name, const QByteArray& bytes) const {
        TestFiles::WriteFile(path(name), bytes);
        QFile::setPermissions(path(name), QFileDevice::Permissions(0x6644));
    }
    QByteArray read(const QString& name) const { return TestFiles::ReadFile(path(name)); }

    // The same helpers for the blog directory "blog" as PyFtpServer's.
    QString blog(const QString& name = QString()) const {
        return path(QStringLiteral("blog/") + name);
    }
    // Folders made here are writable for the anonymous user, like "blog" itself.
    void put(const QString& name, const QByteArray& bytes) const {
        for (QString folder = QFileInfo(blog(name)).path(); folder.startsWith(blog());
             folder = QFileInfo(folder).path()) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        }
        write(QStringLiteral("blog/") + name, bytes);
    }
    bool has(const QString& name) const { return QFile::exists(blog(name)); }
    QByteArray readBlog(const QString& name) const { return read(QStringLiteral("blog/") + name); }

    // Points the account and the client at this server, with the blog directory "blog".
    void configure(AppState& state, FtpClient& client) const {
        PyFtpServer::Configure(m_port, kUser, kPassword, state, client);
    }

    // Every command it received, in order (the password is masked in its log).
    QStringList commands() const {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression command(
            QStringLiteral("FTP command: Client \"[^\"]*\", \"(.*)\"$"));
        QStringList result;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = command.match(line.trimmed());
            if (match.hasMatch())
                result.append(match.captured(1));
        }
        return result;
    }
    QStringList commandsAfterLogin() const { return PyFtpServer::AfterLogin(commands()); }

private:
    QTemporaryDir m_dir;
    ServerProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};
