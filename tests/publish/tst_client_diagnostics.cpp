// The piece the network clients share for their log lines and errors: the line's protocol, host
// and port, that nothing is formatted while the log is off, the failed connection (logged,
// closed, thrown), and the step named in front of an error. The clients' own lines are checked
// against real servers in tst_ftpclient, tst_sftpclient and tests/ui/tst_connection_log.

#include "LogCapture.h"
#include "net/ClientDiagnostics.h"

#include <QtTest>

namespace {

// The smallest client: a peer to name and a connection that only counts its closes.
class Client : public ClientDiagnostics {
public:
    Client(const char* protocol, const QString& host, int port) : m_peer{protocol, host, port} {}

    using ClientDiagnostics::failConnection;
    using ClientDiagnostics::naming;
    using ClientDiagnostics::note;

    mutable int peerAsked = 0;
    int closed = 0;

protected:
    LogPeer logPeer() const override {
        ++peerAsked;
        return m_peer;
    }
    void dropConnection() override { ++closed; }

private:
    LogPeer m_peer;
};

} // namespace

class TestClientDiagnostics : public QObject {
    Q_OBJECT
private slots:
    void noteNamesThePeer_data();
    void noteNamesThePeer();
    void nothingFormattedWhileTheLogIsOff();
    void failConnectionLogsClosesAndThrows();
    void namingPutsTheStepInFront_data();
    void namingPutsTheStepInFront();
    void namingPassesResultsAndOtherErrors();
};

void TestClientDiagnostics::noteNamesThePeer_data() {
    QTest::addColumn<QByteArray>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("ftp") << QByteArray("ftp") << QStringLiteral("example.org") << 21
                         << QStringLiteral("> USER anna")
                         << QStringLiteral("ftp example.org:21 > USER anna");
    QTest::newRow("sftp on IPv6") << QByteArray("sftp") << QStringLiteral("::1") << 2222
                                  << QStringLiteral("connecting")
                                  << QStringLiteral("sftp ::1:2222 connecting");
    // A zone in the host and a reply with "%1" in it stay as they are: no value is taken for a
    // place of the line's pattern.
    QTest::newRow("percent signs") << QByteArray("ftps-implicit") << QStringLiteral("fe80::1%2")
                                   << 990 << QStringLiteral("< 550 %1 not found")
                                   << QStringLiteral("ftps-implicit fe80::1%2:990 < 550 %1 not "
                                                     "found");
}

void TestClientDiagnostics::noteNamesThePeer() {
    QFETCH(QByteArray, protocol);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, text);
    QFETCH(QString, line);
    const LogCapture log;
    const Client client(protocol.constData(), host, port);
    client.note(text);
    QCOMPARE(LogCapture::text(), line);
}

void TestClientDiagnostics::nothingFormattedWhileTheLogIsOff() {
    QLoggingCategory::setFilterRules(QStringLiteral("morvane.connection.info=false"));
    const Client client("ftp", QStringLiteral("example.org"), 21);
    client.note(QStringLiteral("> NOOP"));
    QCOMPARE(client.peerAsked, 0);
    QLoggingCategory::setFilterRules(QString());
}

void TestClientDiagnostics::failConnectionLogsClosesAndThrows() {
    const LogCapture log;
    Client client("ftps", QStringLiteral("example.org"), 21);
    try {
        client.failConnection(QStringLiteral("Connection closed by example.org."));
        QFAIL("failConnection() returned");
    } catch (const SiteAborted&) {
        QFAIL("a failed connection is no Cancel");
    } catch (const SiteError& error) {
        QCOMPARE(error.message(), QStringLiteral("Connection closed by example.org."));
        QCOMPARE(error.code(), 0);
    }
    QCOMPARE(client.closed, 1);
    QCOMPARE(LogCapture::text(),
             QStringLiteral("ftps example.org:21 closed: Connection closed by example.org."));
}

void TestClientDiagnostics::namingPutsTheStepInFront_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("named");
    QTest::newRow("reply") << QStringLiteral("553 Could not create file.") << 553
                           << QStringLiteral("Could not send file3.htm: 553 Could not create "
                                             "file.");
    QTest::newRow("connection") << QStringLiteral("Connection closed by example.org.") << 0
                                << QStringLiteral("Could not send file3.htm: Connection closed by "
                                                  "example.org.");
}

void TestClientDiagnostics::namingPutsTheStepInFront() {
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(QString, named);
    try {
        Client::naming(QStringLiteral("Could not send file3.htm"),
                       [&] { throw SiteError(message, code); });
        QFAIL("the step's error was lost");
    } catch (const SiteError& error) {
        QCOMPARE(error.message(), named);
        QCOMPARE(error.code(), code);
    }
}

void TestClientDiagnostics::namingPassesResultsAndOtherErrors() {
    QCOMPARE(Client::naming(QStringLiteral("Could not list"), [] { return 42; }), 42);
    // A Cancel keeps its kind and its words: the command shows it as a Cancel.
    try {
        Client::naming(QStringLiteral("Could not send a.htm"),
                       [] { throw SiteAborted(QStringLiteral("Cancelled.")); });
        QFAIL("the Cancel was lost");
    } catch (const SiteAborted& aborted) {
        QCOMPARE(aborted.message(), QStringLiteral("Cancelled."));
    }
    // An error of this side (the local file) is not the server's step.
    try {
        Client::naming(QStringLiteral("Could not send a.htm"),
                       [] { throw CommandError(QStringLiteral("Cannot read a.htm")); });
        QFAIL("the local error was lost");
    } catch (const SiteError&) {
        QFAIL("a local error became the server's");
    } catch (const CommandError& error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot read a.htm"));
    }
}

QTEST_GUILESS_MAIN(TestClientDiagnostics)
#include "tst_client_diagnostics.moc"
