#pragma once

#include "core/AppState.h"
#include "net/FtpClient.h"

#include "LoopbackSockets.h"
#include "ServerProcess.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// Debian's pyftpdlib on 127.0.0.1 on a free port, serving a temporary root to one account and
// logging every command line it receives. Fault options (see ftp_server.py) go in extraArgs.
// The blog directory "blog" is where the helpers blog(), put(), has() and readBlog() work.
class PyFtpServer {
public:
    static inline const QString kUser = QStringLiteral("blogger");
    static inline const QString kPassword = QStringLiteral("s3cret-pw");

    explicit PyFtpServer(const QStringList& extraArgs = {}) {
        QDir(m_dir.path()).mkdir(QStringLiteral("root"));
        if (!m_process.start(QStringLiteral("/usr/bin/python3"),
                             QStringList{QStringLiteral(MORVANE_FTP_SERVER_SCRIPT),
                                         QStringLiteral("--root"), root(), QStringLiteral("--log"),
                                         logPath(), QStringLiteral("--user"), kUser,
                                         QStringLiteral("--password"), kPassword} +
                                 extraArgs))
            qFatal("cannot start the test FTP server");
        m_port = m_process.announcedPort();
        if (m_port == 0)
            qFatal("the test FTP server did not start: %s", m_process.standardError().constData());
    }

    PyFtpServer(const PyFtpServer&) = delete;
    PyFtpServer& operator=(const PyFtpServer&) = delete;

    // Ends the server; connections to its port fail from then on.
    void Stop() { m_process.stop(); }

    // Empty while the server runs; otherwise how it ended.
    QString error() const {
        if (m_process.running())
            return QString();
        return QStringLiteral("the test FTP server is not running: ") +
               QString::fromUtf8(m_process.standardError());
    }

    int port() const { return m_port; }
    QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    QString path(const QString& name) const { return root() + QLatin1Char('/') + name; }
    QString logPath() const { return m_dir.path() + QStringLiteral("/commands.log"); }

    void mkdir(const QString& name) const { QDir(root()).mkpath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        TestFiles::WriteFile(path(name), bytes);
    }
    QByteArray read(const QString& name) const { return TestFiles::ReadFile(path(name)); }

    // A path inside the blog directory.
    QString blog(const QString& name = QString()) const {
        return path(QStringLiteral("blog/") + name);
    }
    // Puts a file into the blog directory (making its folders), as an earlier upload would have.
    void put(const QString& name, const QByteArray& bytes) const {
        mkdir(QFileInfo(QStringLiteral("blog/") + name).path());
        write(QStringLiteral("blog/") + name, bytes);
    }
    bool has(const QString& name) const { return QFile::exists(blog(name)); }
    QByteArray readBlog(const QString& name) const { return read(QStringLiteral("blog/") + name); }

    // Points the account and the client at this server, with the blog directory "blog".
    void configure(AppState& state, FtpClient& client) const {
        Configure(m_port, kUser, kPassword, state, client);
    }
    static void Configure(int port, const QString& user, const QString& password, AppState& state,
                          FtpClient& client) {
        state.config.host = QStringLiteral("127.0.0.1");
        state.config.user = user;
        state.config.password = password;
        state.config.directory = QStringLiteral("blog");
        state.config.port = port;
        // One connection: the server hears the commands in the order that the tests compare.
        // The tests of uploads over several connections ask for more.
        state.config.connections = 1;
        client.setPort(port);
        client.setReadTimeout(10000);
        client.setConnectTimeout(5000);
    }

    // A free loopback port on which nothing listens (until a server is started on it).
    static int ClosedPort() { return LoopbackSockets::FreePort(); }

    // Every command line received, in order.
    QStringList commands() const {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The command lines after the last "PASS", without the passive-mode requests that precede
    // each data connection; empty when no password was sent.
    QStringList commandsAfterLogin() const { return AfterLogin(commands()); }

    static QStringList AfterLogin(const QStringList& all) {
        QStringList result;
        bool loggedIn = false;
        for (const QString& line : all) {
            if (line.startsWith(QStringLiteral("PASS "))) {
                result.clear();
                loggedIn = true;
            } else if (loggedIn && line != QStringLiteral("EPSV") &&
                       line != QStringLiteral("PASV")) {
                result.append(line);
            }
        }
        return result;
    }

    void clearLog() const { QFile::remove(logPath()); }

private:
    QTemporaryDir m_dir;
    ServerProcess m_process;
    int m_port = 0;
};
