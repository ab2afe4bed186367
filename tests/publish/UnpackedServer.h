#pragma once

#include "PyFtpServer.h"

#include <Poco/Net/StreamSocket.h>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

// What the FTP servers unpacked by tools/install-deps into MORVANE_TEST_SERVERS_DIR share
// (ProFTPD, Pure-FTPd): a temporary folder with the server's configuration and logs, the
// account's home root() with the blog directory "blog", and the server process on 127.0.0.1 on a
// free port, ready once it greets.
//
// The account "blogger" owns its files as the system's user nobody, as a hoster's account is no
// root either: files put() here belong to it, like files an earlier upload left. The servers
// need root to switch to that user; available() tells whether one runs, why() why not.
class UnpackedServer {
public:
    static inline const QString kUser = QStringLiteral("blogger");
    static inline const QString kPassword = QStringLiteral("s3cret-pw");
    static constexpr uid_t kUid = 65534;
    static constexpr gid_t kGid = 65534;

    virtual ~UnpackedServer() { stop(); }
    UnpackedServer(const UnpackedServer&) = delete;
    UnpackedServer& operator=(const UnpackedServer&) = delete;

    bool available() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    int port() const { return m_port; }

    // The account's home: "/" for the client.
    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString blog(const QString& name = QString()) const {
        return root() + QStringLiteral("/blog/") + name;
    }
    // Puts a file into the blog directory, making its folders, all owned by the account.
    void put(const QString& name, const QByteArray& bytes) const {
        const QString path = blog(name);
        for (QString folder = QFileInfo(path).path(); folder.startsWith(blog());
             folder = QFileInfo(folder).path())
            if (QDir().mkpath(folder))
                own(folder);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        file.close();
        own(path);
    }
    QByteArray read(const QString& name) const {
        QFile file(blog(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    bool has(const QString& name) const { return QFileInfo::exists(blog(name)); }
    // The files of a folder of the blog directory, hidden ones too.
    QStringList names(const QString& folder = QString()) const {
        return QDir(blog(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Waits until the server has ended every session, as it has some time after a user's last
    // command: these servers end a session in a child process of their own.
    bool waitIdle(int timeoutMs = 10000) const {
        const QString children =
            QStringLiteral("/proc/%1/task/%1/children").arg(m_process.processId());
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            QFile file(children);
            if (!file.open(QIODevice::ReadOnly) || file.readAll().trimmed().isEmpty())
                return true;
            QThread::msleep(20);
        }
        return false;
    }

protected:
    // name: the server's name in the reasons why it cannot run; program: its path below the
    // unpacked folder.
    UnpackedServer(const QString& name, const QString& program)
        : m_dir(QDir::tempPath() + QStringLiteral("/morvane-") + name.toLower() +
                QStringLiteral("-XXXXXX")),
          m_name(name), m_program(Unpacked(program)) {
        if (::geteuid() != 0) {
            m_why = name + QStringLiteral(" needs root to serve an account of its own");
            return;
        }
        if (!QFileInfo(m_program).isExecutable()) {
            m_why = name +
                    QStringLiteral(" is not unpacked at %1: run tools/install-deps").arg(m_program);
            return;
        }
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder for ") + name;
            return;
        }
        // The server's sessions run as the account's user, who must reach its home.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
        QDir(m_dir.path()).mkpath(QStringLiteral("root/blog"));
        own(root());
        own(blog());
        m_port = PyFtpServer::ClosedPort();
    }

    // A path in the unpacked packages' folder.
    static QString Unpacked(const QString& path) {
        return QStringLiteral(MORVANE_TEST_SERVERS_DIR) + QLatin1Char('/') + path;
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        out.write(bytes);
    }

    // Starts the server and waits for its greeting; sets why() when it does not come.
    void start(const QStringList& arguments) {
        // Its own messages go to a file: a full pipe would stop the server.
        m_process.setStandardOutputFile(file(QStringLiteral("output.log")));
        m_process.setStandardErrorFile(file(QStringLiteral("output.log")), QIODevice::Append);
        m_process.start(m_program, arguments);
        if (!m_process.waitForStarted(10000)) {
            m_why = m_name + QStringLiteral(" did not start: ") + m_process.errorString();
            return;
        }
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000 && m_process.state() == QProcess::Running) {
            try {
                Poco::Net::StreamSocket probe(Poco::Net::SocketAddress("127.0.0.1", m_port));
                probe.setReceiveTimeout(Poco::Timespan(5, 0));
                char byte = 0;
                if (probe.receiveBytes(&byte, 1) == 1) {
                    probe.close();
                    // The probe's session ends before a test's first one begins: with one
                    // connection per address the server would turn that away.
                    if (waitIdle())
                        return;
                }
            } catch (const Poco::Exception&) {
                QThread::msleep(50);
            }
        }
        m_why = m_name + QStringLiteral(" did not greet on port %1: ").arg(m_port) +
                QString::fromUtf8(ReadAll(file(QStringLiteral("output.log"))));
    }

    void fail(const QString& why) { m_why = m_name + QLatin1Char(' ') + why; }

    // The account's password as a SHA-512 crypt hash, which both servers check with the system's
    // crypt(): fast, unlike the deliberately slow hashes of their own tools. Empty on failure.
    QByteArray passwordHash() {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("passwd"), QStringLiteral("-6"), kPassword});
        if (openssl.waitForFinished(30000) && openssl.exitCode() == 0)
            return openssl.readAllStandardOutput().trimmed();
        fail(QStringLiteral("has no account: openssl passwd failed"));
        return {};
    }

    static QByteArray ReadAll(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Runs a program of the unpacked folder or the system; false (and why()) on failure.
    bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0)
            return true;
        fail(QStringLiteral("could not be set up: %1 failed: %2")
                 .arg(program, QString::fromUtf8(process.readAll())));
        return false;
    }

    static void own(const QString& path) {
        if (::chown(QFile::encodeName(path).constData(), kUid, kGid) != 0)
            qFatal("cannot give %s to the test account", qPrintable(path));
    }

private:
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QTemporaryDir m_dir;
    QString m_name;
    QString m_program;
    QProcess m_process;
    QString m_why;
    int m_port = 0;
};
