#pragma once

// The servers of every protocol that the publishing commands are run against, behind one
// interface, and a blog folder to publish.

#include "PyFtpServer.h"
#include "SftpTestServer.h"
#include "SiteShell.h"
#include "SshdServer.h"
#include "TempBlog.h"
#include "TestCertificates.h"
#include "UnpackedServers.h"
#include "VsftpdServer.h"
#include "blog/PageMerge.h"
#include "core/CommandError.h"
#include "core/PostDraft.h"
#include "publish/Uploader.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest>

#include <memory>
#include <unistd.h>

inline const QStringList kTextFiles = {
    "index.htm", "header.htm", "footer.htm", "file0.htm", "file1.htm", "file2.htm", "file3.htm",
    "file4.htm", "file5.htm",  "file6.htm",  "file7.htm", "file8.htm", "file9.htm"};
inline const QStringList kPictures = {"Sep22-4615.jpg", "Oct01-0101.jpg", "Nov11-1111.JPG"};
// The certificates of the FTPS rows, made once for the whole run.
inline const TestCertificates& Certificates() {
    static const TestCertificates certificates;
    return certificates;
}

// A HOME of its own for one test row, so that no real known_hosts is read or written, no SSH
// agent is asked, and the test authority's certificates are trusted.
inline std::unique_ptr<QTemporaryDir> UseRowHome() {
    auto home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(home->path()));
    qputenv("SSH_AUTH_SOCK", "");
    qputenv("SSL_CERT_FILE", QFile::encodeName(Certificates().authority()));
    return home;
}

// One server of the row's kind with a folder "blog" on it, and the account that reaches it.
// kind: "ftp" (pyftpdlib), "ftps" (vsftpd with a certificate of the test authority, which the
// client is told to trust), "ftps self-signed", "ftps implicit" (TLS from the first byte),
// "sftp key" (sshd), "sftp password" (paramiko), "vsftpd ftp" (vsftpd without TLS); "ftp ipv6",
// "ftps ipv6" and "sftp ipv6" reach the server of their kind by an IPv6 address only; "vsftpd ftp,
// two per address" takes two connections from one address, "sftp key, one login at a time" (sshd
// with MaxStartups 1) drops a connection that comes while another one logs in.
class AnyServer {
public:
    AnyServer(const QString& kind, const QString& home, const QStringList& faults = {})
        : m_kind(kind) {
        const bool ipv6 = kind.endsWith(QLatin1String(" ipv6"));
        if (kind == QLatin1String("ftp") || kind == QLatin1String("ftp ipv6")) {
            m_ftp = std::make_unique<PyFtpServer>(
                ipv6 ? faults + QStringList{QStringLiteral("--listen"), QStringLiteral("::1")}
                     : faults);
            m_account = {SiteProtocol::Ftp,
                         ipv6 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1"),
                         m_ftp->port(),
                         PyFtpServer::kUser,
                         PyFtpServer::kPassword,
                         {},
                         {},
                         {},
                         {}};
            m_root = m_ftp->root();
            m_storesLf = faults.contains(QStringLiteral("--ascii-line-ends"));
            m_storesCrLf = faults.contains(QStringLiteral("--ascii-store-crlf"));
        } else if (kind.startsWith(QLatin1String("ftps"))) {
            if (!Certificates().error().isEmpty()) {
                m_why = Certificates().error();
                return;
            }
            const QString certificate = Certificates().server(
                kind.endsWith(QLatin1String("self-signed")) ? QStringLiteral("self-signed")
                                                            : QStringLiteral("server"));
            const bool implicitTls = kind.endsWith(QLatin1String("implicit"));
            m_vsftpd = std::make_unique<VsftpdServer>(QString(), certificate, QString(),
                                                      VsftpdServer::Options{ipv6, implicitTls});
            if (!m_vsftpd->error().isEmpty()) {
                m_why = ::geteuid() == 0 ? m_vsftpd->error() : QStringLiteral("vsftpd needs root");
                return;
            }
            // The long form of ::1, which a check of the host's length must let pass as well.
            m_account = {implicitTls ? SiteProtocol::FtpsImplicit : SiteProtocol::Ftps,
                         ipv6 ? QStringLiteral("0:0:0:0:0:0:0:1") : QStringLiteral("127.0.0.1"),
                         m_vsftpd->port(),
                         VsftpdServer::kUser,
                         VsftpdServer::kPassword,
                         {},
                         {},
                         {},
                         {}};
            m_root = m_vsftpd->root();
        } else if (kind.startsWith(QLatin1String("vsftpd ftp"))) {
            m_vsftpd = std::make_unique<VsftpdServer>(
                QString(), QString(),
                kind.endsWith(QLatin1String("two per address")) ? QStringLiteral("max_per_ip=2\n")
                                                                : QString());
            if (!m_vsftpd->error().isEmpty()) {
                m_why = ::geteuid() == 0 ? m_vsftpd->error() : QStringLiteral("vsftpd needs root");
                return;
            }
            m_account = {SiteProtocol::Ftp,
                         QStringLiteral("127.0.0.1"),
                         m_vsftpd->port(),
                         VsftpdServer::kUser,
                         VsftpdServer::kPassword,
                         {},
                         {},
                         {},
                         {}};
            m_root = m_vsftpd->root();
        } else if (kind.startsWith(QLatin1String("proftpd")) ||
                   kind.startsWith(QLatin1String("pure-ftpd"))) {
            startUnpacked(kind);
            if (!m_why.isEmpty())
                return;
        } else if (kind.startsWith(QLatin1String("sftp key")) ||
                   kind == QLatin1String("sftp ipv6")) {
            m_sshd =
                std::make_unique<SshdServer>(home, QString(), ipv6,
                                             kind.endsWith(QLatin1String("one login at a time"))
                                                 ? QStringLiteral("MaxStartups 1\n")
                                                 : QString());
            if (!m_sshd->available()) {
                m_why = m_sshd->why();
                return;
            }
            m_account = m_sshd->account();
            m_root = m_sshd->root();
        } else {
            m_paramiko = std::make_unique<SftpTestServer>(faults);
            m_account = m_paramiko->account();
            m_root = m_paramiko->root();
        }
        QDir(m_root).mkpath(QStringLiteral("blog"));
    }

    // Why the row cannot run here; empty when the server is up.
    QString unavailable() const { return m_why; }
    int port() const { return m_account.port; }
    bool isSftp() const { return m_account.protocol == SiteProtocol::Sftp; }
    SshdServer* sshd() const { return m_sshd.get(); }
    PyFtpServer* pyftpdlib() const { return m_ftp.get(); }
    SftpTestServer* paramiko() const { return m_paramiko.get(); }

    // How many logins the server took so far, where its log tells; -1 where it does not.
    int logins() const {
        if (m_ftp)
            return int(m_ftp->commands().filter(QRegularExpression("^USER ")).size());
        if (m_vsftpd)
            return int(m_vsftpd->commands().filter(QRegularExpression("^USER ")).size());
        if (m_sshd)
            return int(QString::fromUtf8(SshTestKeys::ReadFile(m_sshd->logPath()))
                           .count(QStringLiteral("Accepted publickey")));
        return -1;
    }

    // The account in the configuration, with the blog directory "blog". The host key of an SFTP
    // server is not in it: connecting the first time asks about it.
    void configure(Configuration& config) const {
        config.protocol = m_account.protocol;
        config.host = m_account.host;
        config.port = m_account.port;
        config.user = m_account.user;
        config.password = m_account.password;
        config.directory = QStringLiteral("blog");
        // One connection: the server hears the commands in the order that the tests compare.
        // The tests of uploads over several connections ask for more.
        config.connections = 1;
    }
    // Puts the SFTP server's host key into the known hosts of home, so no question comes.
    void trustHostKey(const QString& home) const {
        if (!isSftp())
            return;
        QDir().mkpath(home + QStringLiteral("/.ssh"));
        QFile file(home + QStringLiteral("/.ssh/known_hosts"));
        QVERIFY(file.open(QIODevice::Append));
        file.write(m_sshd      ? m_sshd->knownHostsLine()
                   : m_proftpd ? m_proftpd->knownHostsLine()
                               : m_paramiko->knownHostsLine());
    }

    QString blog(const QString& name) const { return m_root + QStringLiteral("/blog/") + name; }
    QByteArray read(const QString& name) const {
        QFile file(blog(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void put(const QString& name, const QByteArray& bytes) const {
        if (m_unpacked) {
            m_unpacked->put(name, bytes);
            return;
        }
        QDir().mkpath(QFileInfo(blog(name)).path());
        QFile file(blog(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    bool has(const QString& name) const { return QFileInfo::exists(blog(name)); }
    // What the server keeps of a file sent as name: text files go in ASCII mode, in which
    // ProFTPD and Pure-FTPd store their own system's line ends, as the protocol asks (and so
    // does pyftpdlib when told to: LF, or CR LF for every lone LF).
    QByteArray asStored(const QString& name, QByteArray bytes) const {
        const bool text =
            name.endsWith(QLatin1String(".htm")) || name.endsWith(QLatin1String(".css"));
        if (((m_unpacked && !isSftp()) || m_storesLf) && text)
            bytes.replace("\r\n", "\n");
        if (m_storesCrLf && text) {
            QByteArray stored;
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
                    stored += '\r';
                stored += bytes[i];
            }
            bytes = stored;
        }
        return bytes;
    }
    QStringList names(const QString& folder = QString()) const {
        return QDir(blog(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private:
    // kind: "proftpd ftp|ftps|sftp", "proftpd no renames", "proftpd digests" (plain FTP with
    // mod_digest: HASH, XSHA256 and the like), "pure-ftpd ftp|ftps", "pure-ftpd one per address"
    // or "pure-ftpd no renames" (plain FTP, one connection per address or no renames).
    void startUnpacked(const QString& kind) {
        UnpackedServer* server = nullptr;
        SiteProtocol protocol = SiteProtocol::Ftp;
        if (kind.endsWith(QLatin1String("ftps"))) {
            protocol = SiteProtocol::Ftps;
            if (!Certificates().error().isEmpty()) {
                m_why = Certificates().error();
                return;
            }
        } else if (kind.endsWith(QLatin1String("sftp"))) {
            protocol = SiteProtocol::Sftp;
        }
        const QString certificate = protocol == SiteProtocol::Ftps
                                        ? Certificates().server(QStringLiteral("server"))
                                        : QString();
        if (kind.startsWith(QLatin1String("proftpd"))) {
            // Renames denied to everyone, as a host's configuration may have it.
            const QString limits =
                kind.endsWith(QLatin1String("no renames"))
                    ? QStringLiteral("<Limit RNFR RNTO>\nDenyAll\n</Limit>\n")
                : kind.endsWith(QLatin1String("digests"))
                    ? QStringLiteral("LoadModule mod_digest.c\nDigestEngine on\n")
                    : QString();
            m_proftpd = std::make_unique<ProftpdServer>(
                protocol == SiteProtocol::Ftps   ? ProftpdServer::Mode::Ftps
                : protocol == SiteProtocol::Sftp ? ProftpdServer::Mode::Sftp
                                                 : ProftpdServer::Mode::Ftp,
                certificate, limits);
            server = m_proftpd.get();
        } else {
            m_pureFtpd = std::make_unique<PureFtpdServer>(
                certificate, kind.endsWith(QLatin1String("one per address")),
                kind.endsWith(QLatin1String("no renames")));
            server = m_pureFtpd.get();
        }
        if (!server->available()) {
            m_why = server->why();
            return;
        }
        m_account = {protocol,
                     QStringLiteral("127.0.0.1"),
                     server->port(),
                     UnpackedServer::kUser,
                     UnpackedServer::kPassword,
                     {},
                     {},
                     {},
                     {}};
        m_root = server->root();
        m_unpacked = server;
    }

    QString m_kind;
    QString m_why;
    QString m_root;
    SiteAccount m_account;
    std::unique_ptr<PyFtpServer> m_ftp;
    std::unique_ptr<VsftpdServer> m_vsftpd;
    std::unique_ptr<SshdServer> m_sshd;
    std::unique_ptr<SftpTestServer> m_paramiko;
    std::unique_ptr<ProftpdServer> m_proftpd;
    std::unique_ptr<PureFtpdServer> m_pureFtpd;
    UnpackedServer* m_unpacked = nullptr;
    // pyftpdlib storing text with other line ends (--ascii-line-ends, --ascii-store-crlf).
    bool m_storesLf = false;
    bool m_storesCrLf = false;
};

// A blog folder as SAVE LOCAL leaves it: the default files, ten distinct posts, pictures and
// the style sheet.
// The temporary files of uploads that are still on the server.
inline QStringList Leftovers(const AnyServer& server) {
    QStringList found;
    QDirIterator files(server.blog(QString()), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (Publish::Uploader::isTemporaryName(path))
            found << path;
    }
    return found;
}

inline void MakeBlog(TempBlog& blog) {
    QDir().mkpath(blog.path(QStringLiteral("css")));
    for (const QString& name : kTextFiles)
        blog.write(name, TextBytes(name.toLatin1(), 400));
    blog.write(QStringLiteral("preview.htm"), "draft\r\n");
    blog.write(QStringLiteral("css/morvane.css"), TextBytes("body { margin: 0 }", 97));
    blog.state.config.styleSheet = QStringLiteral("morvane.css");
    for (int i = 0; i < kPictures.size(); ++i)
        blog.write(kPictures[i], PictureBytes(i, 200000));
    // The page as an upload builds it, so that the local page is the one expected online.
    RecorderShell shell;
    PageMerge::mergeHtml(blog.state, shell, false);
}

// server serves the blog folder that MakeBlog() makes in blog, with the tests' HOME home trusting
// its host key.
inline void ServeBlog(const AnyServer& server, TempBlog& blog, const QString& home) {
    server.trustHostKey(home);
    MakeBlog(blog);
    server.configure(blog.state.config);
}

inline PostDraft Draft(const QString& headline) {
    PostDraft draft;
    draft.date = QDate(2014, 9, 22);
    draft.headline = headline;
    draft.article = QStringLiteral("Line one\nLine two");
    draft.alignment = Alignment::Left;
    draft.hasPicture = true;
    return draft;
}

// Runs a command as the window's top-level handler would: the message of an error that ends it,
// or an empty text.
template <typename Command> QString Run(Command command) {
    try {
        command();
    } catch (const CommandError& error) {
        return error.message();
    }
    return QString();
}
