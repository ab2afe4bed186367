// Every descriptor of an SFTP connection is closed exactly once, whoever closes it: libssh closes
// the socket it was handed when the connection fails before its banner and in ssh_free(), the
// client after ssh_disconnect() or before libssh has taken the socket. A second close of the same
// number would hit whatever another thread has opened under it meanwhile.
//
// Every close() of this program passes through the definition below, which counts the closes of
// a descriptor that is not open: a second close of a number nothing has reused since. While the
// connections fail, other threads open and read files as an upload does beside its connections;
// a second close that hits one of their descriptors shows as a failed read. The set of open
// descriptors is the same afterwards: nothing is left open either.

#include "SftpTestServer.h"
#include "SshdServer.h"

#include "net/SftpClient.h"

#include "LoopbackSockets.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<int> g_badCloses = 0;
std::mutex g_badCloseMutex;
std::vector<int> g_badCloseNumbers;

} // namespace

// The executable's own close() comes before the C library's for every library of the process,
// libssh included. It closes as the C library does and notes the closes of a descriptor that was
// not open.
extern "C" int close(int fd) {
    const long result = ::syscall(SYS_close, fd);
    if (result != 0 && errno == EBADF) {
        const int error = errno;
        ++g_badCloses;
        {
            const std::lock_guard lock(g_badCloseMutex);
            g_badCloseNumbers.push_back(fd);
        }
        errno = error;
    }
    return int(result);
}

namespace {

// The descriptors open in this process now.
std::set<int> OpenDescriptors() {
    std::set<int> open;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return open;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != own)
            open.insert(fd);
    }
    ::closedir(dir);
    return open;
}

QString Numbers(const std::set<int>& numbers) {
    QStringList texts;
    for (const int number : numbers)
        texts << QString::number(number);
    return texts.join(QLatin1Char(','));
}

// Threads that open, read and close a file again and again until they are stopped, as the
// uploads beside an SFTP connection read the files they send; they count what went wrong.
class FileReaders {
public:
    explicit FileReaders(const QString& path, int count) : m_path(QFile::encodeName(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        m_expected = file.readAll();
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { read(); });
    }
    ~FileReaders() { stop(); }
    FileReaders(const FileReaders&) = delete;
    FileReaders& operator=(const FileReaders&) = delete;

    void stop() {
        m_stop = true;
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }
    int reads() const { return m_reads; }
    // The first failure, empty when every read worked.
    QString failure() const {
        const std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    void read() {
        QByteArray buffer(m_expected.size() + 1, '\0');
        while (!m_stop) {
            const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                fail(QStringLiteral("open: ") + QString::fromLocal8Bit(std::strerror(errno)));
                continue;
            }
            qsizetype got = 0;
            for (;;) {
                const ssize_t n = ::read(fd, buffer.data() + got, std::size_t(buffer.size() - got));
                if (n <= 0) {
                    if (n < 0)
                        fail(QStringLiteral("read: ") +
                             QString::fromLocal8Bit(std::strerror(errno)));
                    break;
                }
                got += n;
            }
            if (QByteArrayView(buffer.constData(), got) != m_expected)
                fail(QStringLiteral("read %1 bytes, not the file's").arg(got));
            if (::close(fd) != 0)
                fail(QStringLiteral("close: ") + QString::fromLocal8Bit(std::strerror(errno)));
            ++m_reads;
        }
    }
    void fail(const QString& what) {
        const std::lock_guard lock(m_mutex);
        if (m_failure.isEmpty())
            m_failure = what;
    }

    QByteArray m_path;
    QByteArray m_expected;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_reads = 0;
    mutable std::mutex m_mutex;
    QString m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace

class TestSftpDescriptors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Only the keys of the test's HOME, never the developer's agent.
        qunsetenv("SSH_AUTH_SOCK");
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("HOME", QFile::encodeName(m_home->path()));
        // libssh and OpenSSL set themselves up at their first use, outside the counts.
        LoopbackSockets::ClosingServer server;
        SftpClient client;
        client.setAccount(Account(server.port()));
        QVERIFY_THROWS_EXCEPTION(SiteError, client.connect());
    }

    void init() {
        QFile::remove(m_home->filePath(QStringLiteral(".ssh/known_hosts")));
        g_badCloses = 0;
        const std::lock_guard lock(g_badCloseMutex);
        g_badCloseNumbers.clear();
    }

    void everyDescriptorClosedOnce_data() {
        QTest::addColumn<QString>("server");
        // Threads that connect at once, and how often each of them does.
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("rounds");
        // What each connect ends with: "connected" when it logs in (and the client disconnects
        // again), otherwise a part of its error's message.
        QTest::addColumn<QString>("outcome");
        // libssh has taken the socket and closes it itself when the server closes it; a server
        // that closes before its banner is busy.
        QTest::newRow("closed before the banner") << "closing" << 4 << 25 << "The server is busy";
        QTest::newRow("sshd past MaxStartups") << "sshd full" << 4 << 10 << "The server is busy";
        // libssh holds the socket when the client gives up; ssh_free() closes it.
        QTest::newRow("no banner in time") << "silent" << 3 << 3 << "within 0.3 seconds";
        QTest::newRow("host key not known") << "paramiko unknown key" << 2 << 5 << "Fingerprint";
        // ssh_disconnect() hands the socket back: the client closes it.
        QTest::newRow("logged in and disconnected") << "paramiko" << 2 << 5 << "connected";
        // libssh fails on the options before it takes the socket: it stays the client's.
        QTest::newRow("options that libssh cannot apply")
            << "bad home" << 2 << 5 << "Couldn't apply options";
    }

    void everyDescriptorClosedOnce() {
        QFETCH(QString, server);
        QFETCH(int, threads);
        QFETCH(int, rounds);
        QFETCH(QString, outcome);
        const bool logsIn = outcome == QLatin1String("connected");
        std::unique_ptr<LoopbackSockets::ClosingServer> closing;
        std::unique_ptr<LoopbackSockets::Listener> silent;
        std::unique_ptr<SftpTestServer> paramiko;
        std::unique_ptr<SshdServer> sshd;
        std::unique_ptr<LoopbackSockets::Client> pending;
        std::unique_ptr<QTemporaryDir> badHome;
        SiteAccount account;
        int timeoutMs = 10000;
        if (server == QLatin1String("closing") || server == QLatin1String("bad home")) {
            closing = std::make_unique<LoopbackSockets::ClosingServer>();
            account = Account(closing->port());
            if (server == QLatin1String("bad home")) {
                // A "%" sequence that libssh cannot expand in the paths below HOME.
                badHome = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                          QStringLiteral("/morvane-%q-XXXXXX"));
                QVERIFY(badHome->isValid());
                qputenv("HOME", QFile::encodeName(badHome->path()));
            }
        } else if (server == QLatin1String("silent")) {
            silent = std::make_unique<LoopbackSockets::Listener>();
            account = Account(silent->port());
            timeoutMs = 300;
        } else if (server == QLatin1String("sshd full")) {
            sshd = std::make_unique<SshdServer>(m_home->path(), QString(), false,
                                                QStringLiteral("MaxStartups 1\n"));
            if (!sshd->available())
                QSKIP(qPrintable(sshd->why()));
            account = sshd->account();
            // One connection that never logs in fills sshd's only place for a new one: it drops
            // every other connection before its banner.
            pending = std::make_unique<LoopbackSockets::Client>(sshd->port());
            QVERIFY(pending->read(4).startsWith("SSH-"));
        } else {
            paramiko = std::make_unique<SftpTestServer>();
            account = paramiko->account();
            account.acceptedHostKey.clear();
            if (logsIn) {
                QDir().mkpath(m_home->filePath(QStringLiteral(".ssh")));
                QFile knownHosts(m_home->filePath(QStringLiteral(".ssh/known_hosts")));
                QVERIFY(knownHosts.open(QIODevice::WriteOnly));
                knownHosts.write(paramiko->knownHostsLine());
            }
        }
        const QString readFile = m_home->filePath(QStringLiteral("header.htm"));
        {
            QFile file(readFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(20000, 'h'));
        }

        const std::set<int> before = OpenDescriptors();
        g_badCloses = 0;
        std::atomic<int> unexpected = 0;
        std::mutex outcomeMutex;
        QString firstUnexpected;
        FileReaders readers(readFile, 3);
        std::vector<std::thread> connecting;
        for (int t = 0; t < threads; ++t)
            connecting.emplace_back([&] {
                for (int round = 0; round < rounds; ++round) {
                    SftpClient client;
                    client.setAccount(account);
                    client.setTimeout(timeoutMs);
                    QString ended;
                    try {
                        client.connect();
                        ended = QStringLiteral("connected");
                        client.disconnect();
                    } catch (const SiteError& error) {
                        ended = error.message();
                    }
                    if (!ended.contains(outcome)) {
                        ++unexpected;
                        const std::lock_guard lock(outcomeMutex);
                        if (firstUnexpected.isEmpty())
                            firstUnexpected = ended;
                    }
                }
            });
        for (std::thread& thread : connecting)
            thread.join();
        readers.stop();
        if (badHome)
            qputenv("HOME", QFile::encodeName(m_home->path()));
        const std::set<int> after = OpenDescriptors();

        QVERIFY2(unexpected == 0, qPrintable(firstUnexpected));
        QVERIFY(readers.reads() > 0);
        std::set<int> badNumbers;
        {
            const std::lock_guard lock(g_badCloseMutex);
            badNumbers.insert(g_badCloseNumbers.begin(), g_badCloseNumbers.end());
        }
        QVERIFY2(g_badCloses == 0, qPrintable(QStringLiteral("%1 closes of a closed descriptor: %2")
                                                  .arg(g_badCloses.load())
                                                  .arg(Numbers(badNumbers))));
        QVERIFY2(readers.failure().isEmpty(), qPrintable(readers.failure()));
        QVERIFY2(
            after == before,
            qPrintable(
                QStringLiteral("open before: %1; after: %2").arg(Numbers(before), Numbers(after))));
    }

private:
    static SiteAccount Account(int port) {
        SiteAccount account;
        account.protocol = SiteProtocol::Sftp;
        account.host = QStringLiteral("127.0.0.1");
        account.port = port;
        account.user = QStringLiteral("blogger");
        account.password = QStringLiteral("s3cret-pw");
        return account;
    }

    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_GUILESS_MAIN(TestSftpDescriptors)
#include "tst_sftp_descriptors.moc"
