// Cancel ends a publishing command within a tenth of a second of the press, whatever the command
// waits for: the name lookup at a resolver that never answers, a connection to a port that
// swallows every packet, a login or a transfer that the server holds without a word; over FTP,
// FTPS and SFTP, through the session as the window's Cancel goes. The lookups run in a network
// namespace made for the test (run-in-netns), whose resolver is 127.0.0.1, where the test's own
// resolver reads every query and answers none; without the namespace (not root) those rows are
// skipped.

#include "PyFtpServer.h"
#include "SftpTestServer.h"
#include "TestCertificates.h"

#include "core/AppState.h"
#include "net/TcpSocket.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"
#include "publish/UploadQueue.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Publish::Session;

namespace {

// The longest a command may go on after Cancel.
constexpr qint64 kCancelBoundMs = 100;
// How long a command is left in its wait before Cancel: it must be sitting there, not on its way.
constexpr int kSettleMs = 300;
// The time-outs of the clients: far longer than any row takes, so that only Cancel ends it.
constexpr int kLongTimeoutMs = 30000;
// A name that only the test's resolver is asked about, and one it answers as unknown.
const QString kSilentName = QStringLiteral("blog.mcx-cancel.test");
const QString kUnknownName = QStringLiteral("unknown.mcx-cancel.test");
const QString kSlowName = QStringLiteral("slow.mcx-cancel.test");

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    return address;
}

// A DNS server on 127.0.0.1:53 (inside the test's namespace) that reads every query and answers
// none, except for names whose first label is "unknown", which get "no such name" at once, and
// names whose first label is "slow", which get the address 127.0.0.1 after kSlowAnswerMs.
class SilentResolver {
public:
    static constexpr int kSlowAnswerMs = 400;

    SilentResolver() {
        if (qEnvironmentVariableIsEmpty("MORVANE_TEST_RESOLVER"))
            return;
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(53);
        if (m_fd < 0 ||
            ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~SilentResolver() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentResolver(const SilentResolver&) = delete;
    SilentResolver& operator=(const SilentResolver&) = delete;

    bool available() const { return m_fd >= 0; }
    // Queries received so far.
    int queries() const { return m_queries; }

private:
    struct Answer {
        QByteArray packet;
        sockaddr_storage to{};
        socklen_t toLength = 0;
        qint64 dueAt = 0;
    };

    void serve() {
        QElapsedTimer clock;
        clock.start();
        std::vector<Answer> due;
        while (!m_stop) {
            for (auto answer = due.begin(); answer != due.end();) {
                if (answer->dueAt > clock.elapsed()) {
                    ++answer;
                    continue;
                }
                static_cast<void>(
                    ::sendto(m_fd, answer->packet.constData(), std::size_t(answer->packet.size()),
                             0, reinterpret_cast<const sockaddr*>(&answer->to), answer->toLength));
                answer = due.erase(answer);
            }
            pollfd socket{m_fd, POLLIN, 0};
            if (::poll(&socket, 1, 5) <= 0)
                continue;
            unsigned char packet[1500];
            Answer answer;
            answer.toLength = sizeof answer.to;
            const ssize_t length =
                ::recvfrom(m_fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&answer.to),
                           &answer.toLength);
            if (length < 12)
                continue;
            ++m_queries;
            const bool unknown = packet[12] == 7 && std::memcmp(packet + 13, "unknown", 7) == 0;
            const bool slow = packet[12] == 4 && std::memcmp(packet + 13, "slow", 4) == 0;
            if (!unknown && !slow)
                continue;
            // The header and the question as they came, turned into the answer.
            std::size_t end = 12;
            while (end < std::size_t(length) && packet[end] != 0)
                end += packet[end] + 1u;
            end += 1 + 4;
            if (end > std::size_t(length))
                continue;
            const bool wantsIpv4 = packet[end - 4] == 0 && packet[end - 3] == 1;
            packet[2] = std::uint8_t(0x80 | (packet[2] & 0x01));
            // Recursion available; no such name, or no error.
            packet[3] = unknown ? 0x83 : 0x80;
            std::memset(packet + 6, 0, 6);
            answer.packet = QByteArray(reinterpret_cast<const char*>(packet), qsizetype(end));
            if (slow && wantsIpv4) {
                // One address record for the name of the question: 127.0.0.1 for a minute.
                answer.packet[7] = 1;
                answer.packet += QByteArray("\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04"
                                            "\x7f\x00\x00\x01",
                                            16);
            }
            answer.dueAt = clock.elapsed() + (slow ? kSlowAnswerMs : 0);
            due.push_back(std::move(answer));
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_queries = 0;
    std::thread m_thread;
};

// A port on 127.0.0.1 that swallows every connection attempt: a listening socket whose queue of
// connections is full and never taken, so that the system drops every further SYN unanswered.
class Blackhole {
public:
    Blackhole() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("cannot listen on loopback");
        m_port = ntohs(address.sin_port);
        // Connections until one goes unanswered: from then on the queue is full.
        for (int i = 0; i < 16 && !m_full; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            m_fillers.push_back(fd);
            static_cast<void>(
                ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
            pollfd socket{fd, POLLOUT, 0};
            m_full = ::poll(&socket, 1, 200) == 0;
        }
    }
    ~Blackhole() {
        for (const int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    Blackhole(const Blackhole&) = delete;
    Blackhole& operator=(const Blackhole&) = delete;

    int port() const { return m_port; }
    // Whether a connection attempt went unanswered: the next ones will too.
    bool full() const { return m_full; }

private:
    int m_listener = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<int> m_fillers;
};

void WriteFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot write %s", qPrintable(path));
}

// A command running on a thread of its own, as the window runs one, timed on a clock that the
// test reads too.
class RunningCommand {
public:
    enum class Outcome { Running, Finished, Cancelled, Failed };

    RunningCommand(Session& session, std::function<void()> command) : m_session(session) {
        m_clock.start();
        m_thread = std::thread([this, command = std::move(command)] {
            Outcome outcome = Outcome::Finished;
            try {
                command();
            } catch (const SiteAborted&) {
                outcome = Outcome::Cancelled;
            } catch (const SiteError& error) {
                m_message = error.message();
                outcome = Outcome::Failed;
            }
            m_endedAt = m_clock.elapsed();
            m_outcome = outcome;
        });
    }
    // A command that a failed check left running is cancelled and waited for.
    ~RunningCommand() {
        if (m_thread.joinable()) {
            m_session.requestCancel();
            m_thread.join();
        }
        m_session.clearCancel();
    }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    qint64 elapsed() const { return m_clock.elapsed(); }
    bool running() const { return m_outcome == Outcome::Running; }
    // Waits until reached() says the command has got where it is to be cancelled, or it ended.
    bool waitUntil(const std::function<bool()>& reached, int timeoutMs = 20000) const {
        while (running() && !reached() && m_clock.elapsed() < timeoutMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return running() && reached();
    }
    // Presses Cancel, waits for the command's end: how long after the press it ended.
    qint64 cancel() {
        const qint64 pressedAt = m_clock.elapsed();
        m_session.requestCancel();
        m_thread.join();
        return m_endedAt - pressedAt;
    }
    Outcome outcome() const { return m_outcome; }
    QString message() const { return m_message; }

private:
    Session& m_session;
    QElapsedTimer m_clock;
    std::thread m_thread;
    std::atomic<Outcome> m_outcome = Outcome::Running;
    std::atomic<qint64> m_endedAt = -1;
    QString m_message;
};

// Waits until the command has reached its wait (reached), lets it wait a moment, presses Cancel
// and checks that the command ended as cancelled within the bound. A failure is the test's.
template <typename Reached> void CancelInItsWait(RunningCommand& command, Reached reached) {
    QVERIFY2(command.waitUntil(reached),
             qPrintable(command.running()
                            ? QStringLiteral("the command never got there")
                            : QStringLiteral("the command ended first: ") + command.message()));
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    QVERIFY2(command.running(),
             qPrintable(QStringLiteral("the command ended in its wait: ") + command.message()));

    const qint64 took = command.cancel();
    qInfo("ended %lld ms after Cancel", static_cast<long long>(took));
    QVERIFY2(command.outcome() == RunningCommand::Outcome::Cancelled,
             qPrintable(QStringLiteral("not cancelled: ") + command.message()));
    QVERIFY2(took < kCancelBoundMs,
             qPrintable(QStringLiteral("the command ended %1 ms after Cancel").arg(took)));
}

} // namespace

enum class CommandState { Lookup, Connect, Login, Transfer };
Q_DECLARE_METATYPE(CommandState)
Q_DECLARE_METATYPE(SiteProtocol)

class TestCancel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void cancelEndsTheCommandAtOnce_data();
    void cancelEndsTheCommandAtOnce();
    void connectionStaysInStepAfterCancel_data();
    void connectionStaysInStepAfterCancel();
    void cancelEndsExtraConnectionsAtOnce_data();
    void cancelEndsExtraConnectionsAtOnce();
    void lookupFailuresKeepTheirMessage_data();
    void lookupFailuresKeepTheirMessage();
    void connectTimeOutHoldsTheLookup_data();
    void connectTimeOutHoldsTheLookup();
    void cancelEndsAPause();

private:
    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<SilentResolver> m_resolver;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestCancel::initTestCase() {
    // Only the keys of the test's HOME, never the developer's agent.
    qunsetenv("SSH_AUTH_SOCK");
    m_certificates = std::make_unique<TestCertificates>();
    qputenv("SSL_CERT_FILE", QFile::encodeName(m_certificates->authority()));
    m_resolver = std::make_unique<SilentResolver>();
}

void TestCancel::cleanupTestCase() {
    m_resolver.reset();
    m_certificates.reset();
}

void TestCancel::init() {
    // The known hosts that an SFTP connection writes are the test's own.
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void TestCancel::cleanup() {
    m_home.reset();
}

void TestCancel::cancelEndsTheCommandAtOnce_data() {
    QTest::addColumn<SiteProtocol>("protocol");
    QTest::addColumn<CommandState>("state");
    const std::pair<SiteProtocol, const char*> protocols[] = {
        {SiteProtocol::Ftp, "FTP"}, {SiteProtocol::Ftps, "FTPS"}, {SiteProtocol::Sftp, "SFTP"}};
    const std::pair<CommandState, const char*> states[] = {{CommandState::Lookup, "lookup"},
                                                           {CommandState::Connect, "connect"},
                                                           {CommandState::Login, "login"},
                                                           {CommandState::Transfer, "transfer"}};
    for (const auto& [protocol, protocolName] : protocols)
        for (const auto& [state, stateName] : states)
            QTest::addRow("%s, %s", protocolName, stateName) << protocol << state;
}

void TestCancel::cancelEndsTheCommandAtOnce() {
    QFETCH(SiteProtocol, protocol);
    QFETCH(CommandState, state);
    const bool sftp = protocol == SiteProtocol::Sftp;
    if (state == CommandState::Lookup && !m_resolver->available())
        QSKIP("the lookup needs the test's network namespace (run-in-netns, as root)");

    // The server of the row: one that holds the login or the transfer without a word.
    std::unique_ptr<PyFtpServer> ftpServer;
    std::unique_ptr<SftpTestServer> sftpServer;
    std::unique_ptr<Blackhole> blackhole;
    QStringList serverArgs;
    if (protocol == SiteProtocol::Ftps)
        serverArgs << QStringLiteral("--tls-cert")
                   << m_certificates->server(QStringLiteral("server"));
    if (state == CommandState::Login)
        serverArgs << (sftp ? QStringList{QStringLiteral("--silent-login")}
                            : QStringList{QStringLiteral("--silent-from"), QStringLiteral("PASS")});
    if (state == CommandState::Transfer)
        serverArgs << (sftp ? QStringList{QStringLiteral("--stall-write")}
                            : QStringList{QStringLiteral("--stall-stor"),
                                          QStringLiteral("big.bin")});

    SiteAccount account;
    if (state == CommandState::Login || state == CommandState::Transfer) {
        if (sftp) {
            sftpServer = std::make_unique<SftpTestServer>(serverArgs);
            account = sftpServer->account();
        } else {
            ftpServer = std::make_unique<PyFtpServer>(serverArgs);
            account.host = QStringLiteral("127.0.0.1");
            account.port = ftpServer->port();
            account.user = PyFtpServer::kUser;
            account.password = PyFtpServer::kPassword;
        }
    } else {
        account.host = QStringLiteral("127.0.0.1");
        account.user = QStringLiteral("blogger");
        account.password = QStringLiteral("s3cret-pw");
        if (state == CommandState::Lookup) {
            account.host = kSilentName;
            account.port = 21;
        } else {
            blackhole = std::make_unique<Blackhole>();
            QVERIFY2(blackhole->full(), "the listening queue never filled up");
            account.port = blackhole->port();
        }
    }
    account.protocol = protocol;

    Session session;
    session.ftpClient().setConnectTimeout(kLongTimeoutMs);
    session.ftpClient().setReadTimeout(kLongTimeoutMs);
    session.ftpClient().setStallTimeout(kLongTimeoutMs);
    session.sftpClient().setTimeout(kLongTimeoutMs);
    RemoteSite& site = session.site();
    site.setAccount(account);
    std::atomic<qint64> moved = 0;
    site.setWorkEvents({{}, [&moved](qint64 done) { moved = done; }, {}});

    QTemporaryDir local;
    const QString bigFile = local.filePath(QStringLiteral("big.bin"));
    if (state == CommandState::Transfer) {
        // Far more than the sockets and the SSH window hold: the transfer must wait.
        WriteFile(bigFile, qint64{64} * 1024 * 1024);
        site.connect();
        site.setTransferType(RemoteSite::TransferType::Binary);
    }

    // Where the command is to be when Cancel comes.
    const int queriesBefore = m_resolver->queries();
    std::function<bool()> reached;
    switch (state) {
    case CommandState::Lookup:
        reached = [&] { return m_resolver->queries() > queriesBefore; };
        break;
    case CommandState::Connect:
        // Nothing tells the test that the SYN went; the command must still be running.
        reached = [] { return true; };
        break;
    case CommandState::Login:
        reached = [&] {
            if (sftp)
                return sftpServer->operations().contains(QStringLiteral("LOGIN silent"));
            const QStringList commands = ftpServer->commands();
            return !commands.isEmpty() && commands.last().startsWith(QStringLiteral("PASS"));
        };
        break;
    case CommandState::Transfer:
        // An SFTP upload counts what the server has acknowledged: the file's opening tells.
        reached = [&] {
            if (!sftp)
                return moved > 0;
            const QStringList operations = sftpServer->operations();
            return std::any_of(operations.cbegin(), operations.cend(), [](const QString& line) {
                return line.startsWith(QStringLiteral("OPEN ")) &&
                       line.endsWith(QStringLiteral(" write"));
            });
        };
        break;
    }

    // The command as a publishing command runs it: its connection closed at its end.
    RunningCommand command(session, [&] {
        const Publish::ConnectionScope scope(session);
        if (state == CommandState::Transfer)
            site.put(bigFile, QStringLiteral("big.bin"));
        else
            site.connect();
    });
    CancelInItsWait(command, reached);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!site.connected());
    if (state == CommandState::Transfer)
        QVERIFY(moved < qint64{64} * 1024 * 1024);
}

// A transfer that Cancel stopped leaves what the server still owes for it to the next use of the
// connection: a command that goes on after the Cancel (as one that lets a file complete does)
// finds the connection in step, and the server has the next file whole.
void TestCancel::connectionStaysInStepAfterCancel_data() {
    QTest::addColumn<SiteProtocol>("protocol");
    QTest::newRow("FTP") << SiteProtocol::Ftp;
    QTest::newRow("FTPS") << SiteProtocol::Ftps;
    QTest::newRow("SFTP") << SiteProtocol::Sftp;
}

void TestCancel::connectionStaysInStepAfterCancel() {
    QFETCH(SiteProtocol, protocol);
    std::unique_ptr<PyFtpServer> ftpServer;
    std::unique_ptr<SftpTestServer> sftpServer;
    SiteAccount account;
    if (protocol == SiteProtocol::Sftp) {
        sftpServer = std::make_unique<SftpTestServer>();
        account = sftpServer->account();
    } else {
        QStringList args;
        if (protocol == SiteProtocol::Ftps)
            args << QStringLiteral("--tls-cert")
                 << m_certificates->server(QStringLiteral("server"));
        ftpServer = std::make_unique<PyFtpServer>(args);
        account.protocol = protocol;
        account.host = QStringLiteral("127.0.0.1");
        account.port = ftpServer->port();
        account.user = PyFtpServer::kUser;
        account.password = PyFtpServer::kPassword;
    }
    const auto serverFile = [&](const QString& name) {
        QFile file(sftpServer ? sftpServer->path(name) : ftpServer->path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };

    Session session;
    RemoteSite& site = session.site();
    site.setAccount(account);
    QTemporaryDir local;
    const qint64 bigSize = qint64{64} * 1024 * 1024;
    WriteFile(local.filePath(QStringLiteral("big.bin")), bigSize);
    QByteArray small(70000, '\0');
    for (qsizetype i = 0; i < small.size(); ++i)
        small[i] = char(i * 7 % 251);
    QFile smallFile(local.filePath(QStringLiteral("small.bin")));
    QVERIFY(smallFile.open(QIODevice::WriteOnly));
    smallFile.write(small);
    smallFile.close();
    site.connect();
    site.setTransferType(RemoteSite::TransferType::Binary);

    // Cancel once the upload is under way, as the window's would come.
    site.setWorkEvents({{},
                        [&session](qint64 done) {
                            if (done > 1024 * 1024 && !session.cancelRequested())
                                session.requestCancel();
                        },
                        {}});
    bool cancelled = false;
    try {
        site.put(local.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin"));
    } catch (const SiteAborted&) {
        cancelled = true;
    }
    QVERIFY(cancelled);
    QVERIFY(session.cancelRequested());

    session.clearCancel();
    site.setWorkEvents({});
    QVERIFY(site.connected());
    site.put(local.filePath(QStringLiteral("small.bin")), QStringLiteral("small.bin"));
    QCOMPARE(site.size(QStringLiteral("small.bin")), qint64(small.size()));
    QVERIFY(site.listFiles().contains(QStringLiteral("small.bin")));
    site.disconnect();
    QCOMPARE(serverFile(QStringLiteral("small.bin")), small);
}

// An upload's extra connections (see UploadQueue) that are still looking up the name or waiting
// for the server to take the connection end with the command, within the same tenth of a second.
void TestCancel::cancelEndsExtraConnectionsAtOnce_data() {
    QTest::addColumn<SiteProtocol>("protocol");
    QTest::addColumn<CommandState>("state");
    QTest::newRow("FTP, lookup") << SiteProtocol::Ftp << CommandState::Lookup;
    QTest::newRow("FTP, connect") << SiteProtocol::Ftp << CommandState::Connect;
    QTest::newRow("FTPS, lookup") << SiteProtocol::Ftps << CommandState::Lookup;
    QTest::newRow("FTPS, connect") << SiteProtocol::Ftps << CommandState::Connect;
}

void TestCancel::cancelEndsExtraConnectionsAtOnce() {
    QFETCH(SiteProtocol, protocol);
    QFETCH(CommandState, state);
    if (state == CommandState::Lookup && !m_resolver->available())
        QSKIP("the lookup needs the test's network namespace (run-in-netns, as root)");
    std::unique_ptr<Blackhole> blackhole;
    AppState appState;
    Configuration& config = appState.config;
    config.protocol = protocol;
    config.user = QStringLiteral("blogger");
    config.password = QStringLiteral("s3cret-pw");
    config.directory = QStringLiteral("blog");
    config.connections = 3;
    if (state == CommandState::Lookup) {
        config.host = kSilentName;
        config.port = 21;
    } else {
        blackhole = std::make_unique<Blackhole>();
        QVERIFY2(blackhole->full(), "the listening queue never filled up");
        config.host = QStringLiteral("127.0.0.1");
        config.port = blackhole->port();
    }

    Session session;
    session.ftpClient().setConnectTimeout(kLongTimeoutMs);
    session.site().setAccount(Publish::siteAccount(config));
    const int queriesBefore = m_resolver->queries();
    // The extra connections set out at once, beside the command's own.
    RunningCommand command(session, [&] {
        const Publish::ConnectionScope scope(session);
        session.uploads(appState).connectAhead();
        session.site().connect();
    });
    CancelInItsWait(command, [&] {
        return state != CommandState::Lookup || m_resolver->queries() >= queriesBefore + 3;
    });
}

// A lookup that fails, or that the resolver has not answered when the connect time-out is over,
// gives the message of a name that is not found; the time-out counts from before the lookup.
void TestCancel::lookupFailuresKeepTheirMessage_data() {
    QTest::addColumn<SiteProtocol>("protocol");
    QTest::addColumn<QString>("host");
    QTest::newRow("FTP, no answer") << SiteProtocol::Ftp << kSilentName;
    QTest::newRow("FTP, unknown name") << SiteProtocol::Ftp << kUnknownName;
    QTest::newRow("SFTP, no answer") << SiteProtocol::Sftp << kSilentName;
    QTest::newRow("SFTP, unknown name") << SiteProtocol::Sftp << kUnknownName;
}

void TestCancel::lookupFailuresKeepTheirMessage() {
    QFETCH(SiteProtocol, protocol);
    QFETCH(QString, host);
    if (!m_resolver->available())
        QSKIP("the lookup needs the test's network namespace (run-in-netns, as root)");
    constexpr int timeoutMs = 700;
    Session session;
    session.ftpClient().setConnectTimeout(timeoutMs);
    session.sftpClient().setTimeout(timeoutMs);
    SiteAccount account;
    account.protocol = protocol;
    account.host = host;
    account.user = QStringLiteral("blogger");
    account.password = QStringLiteral("s3cret-pw");
    session.site().setAccount(account);

    const int queriesBefore = m_resolver->queries();
    QElapsedTimer clock;
    clock.start();
    QString reason;
    try {
        session.site().connect();
        QFAIL("connected to a host that has no address");
    } catch (const ConnectFailure& failure) {
        reason = failure.reason();
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(reason, QStringLiteral("The host %1 was not found.").arg(host));
    QVERIFY(m_resolver->queries() > queriesBefore);
    if (host == kSilentName)
        QVERIFY2(took >= timeoutMs - 10 && took < timeoutMs + 500,
                 qPrintable(QStringLiteral("the silent lookup ended after %1 ms").arg(took)));
    else
        QVERIFY2(took < timeoutMs,
                 qPrintable(QStringLiteral("the unknown name took %1 ms").arg(took)));
}

// A name that the resolver answers late leaves the connection what is left of the time-out: the
// lookup and the connection to a port that swallows every packet together end at the time-out,
// which the message names whole.
void TestCancel::connectTimeOutHoldsTheLookup_data() {
    QTest::addColumn<SiteProtocol>("protocol");
    QTest::newRow("FTP") << SiteProtocol::Ftp;
    QTest::newRow("SFTP") << SiteProtocol::Sftp;
}

void TestCancel::connectTimeOutHoldsTheLookup() {
    QFETCH(SiteProtocol, protocol);
    if (!m_resolver->available())
        QSKIP("the lookup needs the test's network namespace (run-in-netns, as root)");
    constexpr int timeoutMs = 1000;
    const Blackhole blackhole;
    QVERIFY2(blackhole.full(), "the listening queue never filled up");
    Session session;
    session.ftpClient().setConnectTimeout(timeoutMs);
    session.sftpClient().setTimeout(timeoutMs);
    SiteAccount account;
    account.protocol = protocol;
    account.host = kSlowName;
    account.port = blackhole.port();
    account.user = QStringLiteral("blogger");
    account.password = QStringLiteral("s3cret-pw");
    session.site().setAccount(account);

    QElapsedTimer clock;
    clock.start();
    QString reason;
    try {
        session.site().connect();
        QFAIL("connected to a port that swallows every packet");
    } catch (const ConnectFailure& failure) {
        reason = failure.reason();
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(reason, QStringLiteral("The server did not answer within 1 second."));
    QVERIFY2(took >= timeoutMs - 10 && took < timeoutMs + SilentResolver::kSlowAnswerMs - 100,
             qPrintable(QStringLiteral("the connection failed after %1 ms").arg(took)));
}

// The pauses between tries of a command last their time, unless Cancel ends them; once the
// command has taken notice of the Cancel, they last their time again.
void TestCancel::cancelEndsAPause() {
    // The waits count whole milliseconds of the steady clock: one may go short by a fraction.
    constexpr int pauseMs = 150;
    constexpr qint64 shortestPauseMs = pauseMs - 1;
    Session session;
    QElapsedTimer clock;
    clock.start();
    session.pause(pauseMs);
    QVERIFY(clock.elapsed() >= shortestPauseMs);

    std::atomic<qint64> endedAt = -1;
    std::thread pausing([&] {
        session.pause(kLongTimeoutMs);
        endedAt = clock.elapsed();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    QCOMPARE(endedAt.load(), qint64(-1));
    const qint64 pressedAt = clock.elapsed();
    session.requestCancel();
    pausing.join();
    QVERIFY2(
        endedAt - pressedAt < kCancelBoundMs,
        qPrintable(QStringLiteral("the pause ended %1 ms after Cancel").arg(endedAt - pressedAt)));

    session.clearCancel();
    const qint64 before = clock.elapsed();
    session.pause(pauseMs);
    QVERIFY(clock.elapsed() - before >= shortestPauseMs);
}

QTEST_GUILESS_MAIN(TestCancel)
#include "tst_cancel.moc"
