// FtpClient against real FTP servers on 127.0.0.1: pyftpdlib, with faults injected by its
// handler, and vsftpd. The tests look at the files that arrive and at the commands the servers
// logged.

#include "LogCapture.h"
#include "PyFtpServer.h"
#include "TestFiles.h"
#include "VsftpdServer.h"

#include "net/FtpClient.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// Bytes that a text-mode or encoding mix-up would alter: every byte value, CR LF, lone LF.
QByteArray Pattern(qint64 size) {
    // The result depends on the size alone, so a test can build the expected content twice or
    // compare a transferred copy without keeping a reference file. Since 7 and 256 share no
    // factor, i * 7 runs through all 256 values every 256 steps.
    QByteArray bytes;
    bytes.reserve(size);
    // The loop counts the bytes gathered, not i, because a CR LF step adds two bytes at once and
    // the size runs ahead of i.
    for (qint64 i = 0; bytes.size() < size; ++i) {
        // Tested before the 89 case, so i = 0, which both numbers divide, gives CR LF. After that
        // i = 1 gives 7, i = 89 a lone LF and i = 97 the next CR LF.
        if (i % 97 == 0)
            bytes += "\r\n";
        else if (i % 89 == 0)
            bytes += '\n';
        else
            bytes += char((i * 7) & 0xff);
    }
    // A CR LF as the last step can overshoot by one byte: for size 1 the loop ends with two bytes,
    // and this cuts them back to one.
    bytes.truncate(size);
    return bytes;
}

using TestFiles::ReadFile;
using TestFiles::WriteFile;

// Returns a client that is set up but not connected: tests change time-outs or set the transfer
// type first and then call connect() themselves.
std::unique_ptr<FtpClient> ClientFor(int port, const QString& user, const QString& password) {
    auto client = std::make_unique<FtpClient>();
    client->setHost(QStringLiteral("127.0.0.1"));
    client->setPort(port);
    client->setUsername(user);
    client->setPassword(password);
    // Milliseconds, as the tests that set 2500 and expect "2.5 seconds" show. Tests about
    // time-outs replace this value; for the others it is the upper bound on waiting for a reply.
    client->setReadTimeout(10000);
    client->setConnectTimeout(5000);
    return client;
}

// One of the two servers, with the same view for the tests.
struct AnyServer {
    // Just one of the two pointers is set, by the constructor. The other members test py and take
    // vs when it is null.
    std::unique_ptr<PyFtpServer> py;
    std::unique_ptr<VsftpdServer> vs;
    QString blogDir;

    // "vsftpd" picks that server, and any other text picks pyftpdlib.
    explicit AnyServer(const QString& kind) {
        if (kind == QLatin1String("vsftpd")) {
            vs = std::make_unique<VsftpdServer>();
        } else {
            py = std::make_unique<PyFtpServer>();
            // VsftpdServer makes its own "blog" folder while starting, so only this branch has to
            // add one.
            py->mkdir(QStringLiteral("blog"));
        }
    }
    // Must be asked before anything else is used: vsftpd needs root, and tests skip their row when
    // it did not start.
    bool available() const { return py || vs->available(); }
    std::unique_ptr<FtpClient> client() const {
        return py ? ClientFor(py->port(), PyFtpServer::kUser, PyFtpServer::kPassword)
                  : ClientFor(vs->port(), VsftpdServer::kUser, VsftpdServer::kPassword);
    }
    // A path in the local file system, not on the FTP server. Tests use it to place files for
    // download and to check uploads without going through the client under test.
    QString path(const QString& name) const {
        return py ? py->path(QStringLiteral("blog/") + name)
                  : vs->path(QStringLiteral("blog/") + name);
    }
};

} // namespace

class TestFtpClient : public QObject {
    Q_OBJECT

private slots:
    void operationsSendTheirCommands();
    void transferTypeIsSentOnlyWhenItChanges();
    void workEventsFollowTransfers_data();
    void workEventsFollowTransfers();
    void refusedRepliesBecomeErrors_data();
    void refusedRepliesBecomeErrors();
    void lineBreaksNeverReachTheServer();
    void lostPairedCommandMeansOneAtATime();
    void passiveRequestGoesAheadOfTheUploadReply_data();
    void passiveRequestGoesAheadOfTheUploadReply();
    void addressesAreTriedInTurn_data();
    void addressesAreTriedInTurn();
    void passivePortOfReply_data();
    void passivePortOfReply();
    void passiveModeUsesTheControlPeer_data();
    void passiveModeUsesTheControlPeer();
    void brokenServersCloseTheConnection_data();
    void brokenServersCloseTheConnection();
    void abortStopsARunningTransfer_data();
    void abortStopsARunningTransfer();
    void repliesHaveADeadlineAndACap_data();
    void repliesHaveADeadlineAndACap();
    void stalledTransfersEnd_data();
    void stalledTransfersEnd();
    void downloadTakesNoMoreThanAnnounced_data();
    void downloadTakesNoMoreThanAnnounced();
    void windUpHasAHardLimit();
    void endlessListingIsCut_data();
    void endlessListingIsCut();
    void serverClosingAnIdleConnectionIsNoticed();
    void filesOfEveryListingForm_data();
    void filesOfEveryListingForm();
    void putTellsTheBytesItRead();
    void digestsOfServerFiles_data();
    void digestsOfServerFiles();
};

// Runs one session through the client's operations, checks the effect of each, and finally
// compares the server's log with the exact command sequence. A superfluous, missing or reordered
// command therefore fails the test even when the files came out right.
void TestFtpClient::operationsSendTheirCommands() {
    // Declared before the client and so destroyed after it: the server is still there when the
    // client goes away.
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog"));
    QTemporaryDir local;
    const QByteArray bytes = Pattern(300000);
    WriteFile(local.filePath(QStringLiteral("data.bin")), bytes);

    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    QVERIFY(!ftp->connected());
    ftp->connect();
    QVERIFY(ftp->connected());
    // With MLSD on offer, the detailed list() further down has to use it, which the command log
    // confirms.
    QVERIFY(ftp->hasMlsd());
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->makeDir(QStringLiteral("css"));
    // The login leaves the type at ASCII (the log has TYPE A right after FEAT). The pattern holds
    // lone LFs and every byte value, so the upload needs binary mode to arrive unaltered.
    ftp->setTransferType(FtpClient::TransferType::Binary);
    ftp->put(local.filePath(QStringLiteral("data.bin")), QStringLiteral("data.bin"));
    QCOMPARE(server.read(QStringLiteral("blog/data.bin")), bytes);

    // Goes back to ASCII on purpose: size() then has to switch to binary for its own command and
    // back again, seen in the log as TYPE I, SIZE, TYPE A.
    ftp->setTransferType(FtpClient::TransferType::Ascii);
    QCOMPARE(ftp->size(QStringLiteral("data.bin")), qint64(bytes.size()));
    // A file that does not exist is an ordinary answer for size(), given as -1, not an exception.
    QCOMPARE(ftp->size(QStringLiteral("missing.htm")), qint64(-1));

    // The list starts with an entry that is not on the server, to prove that list() replaces the
    // contents instead of appending to them.
    QStringList names{QStringLiteral("stale entry")};
    ftp->list(names);
    // The order of names in a listing is up to the server, so they are sorted before the
    // comparison.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("css"), QStringLiteral("data.bin")}));
    QVERIFY(ftp->list().contains("data.bin"));

    // The target exists already and is shorter than the download, so this also covers replacing a
    // local file.
    WriteFile(local.filePath(QStringLiteral("copy.bin")), "old content");
    ftp->get(QStringLiteral("data.bin"), local.filePath(QStringLiteral("copy.bin")));
    QCOMPARE(ReadFile(local.filePath(QStringLiteral("copy.bin"))), bytes);

    ftp->remove(QStringLiteral("data.bin"));
    QVERIFY(!QFile::exists(server.path(QStringLiteral("blog/data.bin"))));
    ftp->changeDir(QStringLiteral("css"));
    ftp->disconnect();
    QVERIFY(!ftp->connected());
    ftp->disconnect(); // nothing left to close: no traffic, no error

    // The login is compared separately because commandsAfterLogin() leaves it out.
    const QStringList all = server.commands();
    QCOMPARE(all.mid(0, 2),
             (QStringList{QStringLiteral("USER blogger"), QStringLiteral("PASS s3cret-pw")}));
    // Each size() accounts for three entries, TYPE I, SIZE and TYPE A. NLST has no type change of
    // its own because ASCII is already set, and MLSD comes from the list() without arguments.
    // There is a single QUIT although disconnect() was called twice.
    QCOMPARE(server.commandsAfterLogin(),
             (QStringList{QStringLiteral("FEAT"), QStringLiteral("TYPE A"),
                          QStringLiteral("CWD /blog/"), QStringLiteral("MKD css"),
                          QStringLiteral("TYPE I"), QStringLiteral("STOR data.bin"),
                          QStringLiteral("TYPE A"), QStringLiteral("TYPE I"),
                          QStringLiteral("SIZE data.bin"), QStringLiteral("TYPE A"),
                          QStringLiteral("TYPE I"), QStringLiteral("SIZE missing.htm"),
                          QStringLiteral("TYPE A"), QStringLiteral("NLST"), QStringLiteral("MLSD"),
                          QStringLiteral("RETR data.bin"), QStringLiteral("DELE data.bin"),
                          QStringLiteral("CWD css"), QStringLiteral("QUIT")}));
}

// Follows the transfer type through two connections of one client and reads from the log when a
// TYPE command really went out.
void TestFtpClient::transferTypeIsSentOnlyWhenItChanges() {
    PyFtpServer server;
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    // Set while not connected: kept, and sent at the next login.
    ftp->setTransferType(FtpClient::TransferType::Binary);
    // Setting the type without a connection must cause no traffic; the choice is only remembered.
    QVERIFY(server.commands().isEmpty());
    ftp->connect();
    ftp->setTransferType(FtpClient::TransferType::Binary);
    // Names are listed in ASCII and the type switches back for what follows.
    QStringList names;
    // Sends TYPE A, NLST, TYPE I. The empty folder gives an empty list, not an error.
    ftp->list(names);
    QVERIFY(names.isEmpty());
    QCOMPARE(ftp->getTransferType(), FtpClient::TransferType::Binary);
    // Really a change, so TYPE A goes out at once. It is also the type that the second connection
    // has to start with.
    ftp->setTransferType(FtpClient::TransferType::Ascii);
    ftp->disconnect();
    // ... and kept across connections.
    ftp->connect();
    ftp->disconnect();
    // The log holds both sessions by now, and this compares the second one. Its only TYPE is the
    // ASCII remembered from before the disconnect.
    QCOMPARE(
        server.commandsAfterLogin(),
        (QStringList{QStringLiteral("FEAT"), QStringLiteral("TYPE A"), QStringLiteral("QUIT")}));
    const QStringList all = server.commands();
    // Cuts the log after the first QUIT, so that AfterLogin() sees the first session alone. The +
    // 1 turns an index into a length: with USER and PASS ahead of the seven commands expected
    // below, QUIT stands at index 8 and nine entries are taken.
    const QStringList first = all.mid(0, all.indexOf(QStringLiteral("QUIT")) + 1);
    QCOMPARE(
        PyFtpServer::AfterLogin(first),
        (QStringList{QStringLiteral("FEAT"), QStringLiteral("TYPE I"), QStringLiteral("TYPE A"),
                     QStringLiteral("NLST"), QStringLiteral("TYPE I"), QStringLiteral("TYPE A"),
                     QStringLiteral("QUIT")}));
}

void TestFtpClient::workEventsFollowTransfers_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("pyftpdlib") << QStringLiteral("pyftpdlib");
    QTest::newRow("vsftpd") << QStringLiteral("vsftpd");
}

// Begin carries the expected size (the file's for Put; for Get the one SIZE told, or the one
// in the 150 reply, else 0), progress climbs to the size, end follows.
void TestFtpClient::workEventsFollowTransfers() {
    QFETCH(QString, server);
    AnyServer remote(server);
    if (!remote.available())
        QSKIP("vsftpd needs root");
    QTemporaryDir local;
    const QByteArray bytes = Pattern(1200000);
    WriteFile(local.filePath(QStringLiteral("up.bin")), bytes);

    // The callbacks capture these by reference, so they are declared before the client and outlive
    // it.
    QList<qint64> begins, progress;
    int ends = 0;
    auto ftp = remote.client();
    // The three callbacks are, in order, begin with the expected size, progress with the bytes
    // moved so far, and end.
    ftp->setWorkEvents({[&](qint64 expected) { begins.append(expected); },
                        [&](qint64 done) { progress.append(done); }, [&] { ++ends; }});
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);
    ftp->put(local.filePath(QStringLiteral("up.bin")), QStringLiteral("up.bin"));
    // Comparing whole lists also checks the count: exactly one begin per transfer.
    QCOMPARE(begins, QList<qint64>{bytes.size()});
    QCOMPARE(progress.last(), qint64(bytes.size()));
    // Equal neighbours pass, so a repeated value is allowed, but progress may not go backwards.
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(ends, 1);

    // Only the two lists are cleared. The end counter runs on through the test and reaches 3 with
    // one upload and two downloads.
    begins.clear();
    progress.clear();
    ftp->get(QStringLiteral("up.bin"), local.filePath(QStringLiteral("down1.bin")));
    // pyftpdlib names no size in its 150 reply; vsftpd does.
    QCOMPARE(begins, QList<qint64>{server == QLatin1String("vsftpd") ? bytes.size() : 0});
    // Progress counts what really arrived, so it ends at the true size even where begin could only
    // report 0.
    QCOMPARE(progress.last(), qint64(bytes.size()));

    begins.clear();
    // Asking for the size first is what changes the next download: its begin now carries 1200000
    // for pyftpdlib too, which gave 0 a moment ago.
    QCOMPARE(ftp->size(QStringLiteral("up.bin")), qint64(bytes.size()));
    ftp->get(QStringLiteral("up.bin"), local.filePath(QStringLiteral("down2.bin")));
    QCOMPARE(begins, QList<qint64>{bytes.size()});
    QCOMPARE(ends, 3);
    QCOMPARE(ReadFile(local.filePath(QStringLiteral("down2.bin"))), bytes);
    QCOMPARE(ReadFile(remote.path(QStringLiteral("up.bin"))), bytes);
    ftp->disconnect();
}

// A server that reads one command per packet loses the RNTO that went with its RNFR: the rename
// fails as a silent server does, and from then on that server gets one command at a time, on
// this connection and on any other of the program.
void TestFtpClient::lostPairedCommandMeansOneAtATime() {
    PyFtpServer server({QStringLiteral("--lose-paired")});
    server.put(QStringLiteral("a.tmp"), "a");
    server.put(QStringLiteral("b.tmp"), "b");
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->setReadTimeout(1000);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    QString message;
    try {
        ftp->rename(QStringLiteral("a.tmp"), QStringLiteral("a.htm"));
    } catch (const SiteError& error) {
        message = error.message();
    }
    QCOMPARE(message, QStringLiteral("Could not rename a.tmp to a.htm: No complete reply from "
                                     "127.0.0.1 within 1 second."));
    QVERIFY(!ftp->connected());
    QVERIFY(server.commands().contains(QStringLiteral("(lost: RNTO a.htm)")));

    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->rename(QStringLiteral("a.tmp"), QStringLiteral("a.htm"));
    auto other = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    other->connect();
    other->changeDir(QStringLiteral("/blog/"));
    other->rename(QStringLiteral("b.tmp"), QStringLiteral("b.htm"));
    QCOMPARE(server.read(QStringLiteral("blog/a.htm")), QByteArray("a"));
    QCOMPARE(server.read(QStringLiteral("blog/b.htm")), QByteArray("b"));
    QCOMPARE(server.commands().filter(QStringLiteral("(lost:")).size(), 1);
}

void TestFtpClient::passiveRequestGoesAheadOfTheUploadReply_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("failing");
    QTest::newRow("reply at once") << QStringList() << false;
    // pyftpdlib answers commands while it holds back the upload's reply: 229 comes first.
    QTest::newRow("late reply, the request answered first")
        << QStringList{QStringLiteral("--late-transfer-reply"), QStringLiteral("0.3")} << false;
    QTest::newRow("upload failing after its data")
        << QStringList{QStringLiteral("--late-transfer-reply"), QStringLiteral("0.3"),
                       QStringLiteral("--fail-after-data"), QStringLiteral("b.bin")}
        << true;
}

// Once the server has closed an upload's data connection, the request for the next data
// connection goes before the upload's reply has come; whichever of the two replies comes first,
// each stays with its command, an upload that fails after its data is still an error, and the
// commands after it stay in step.
void TestFtpClient::passiveRequestGoesAheadOfTheUploadReply() {
    QFETCH(QStringList, options);
    QFETCH(bool, failing);
    PyFtpServer server(options);
    server.mkdir(QStringLiteral("blog"));
    QTemporaryDir local;
    const QStringList names{QStringLiteral("a.bin"), QStringLiteral("b.bin"),
                            QStringLiteral("c.bin")};
    for (const QString& name : names)
        WriteFile(local.filePath(name), Pattern(200000) + name.toUtf8());

    const LogCapture log;
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);
    QString error;
    for (const QString& name : names) {
        // The last upload is marked so: nothing goes ahead of its reply.
        if (name == names.last())
            ftp->lastUploadFollows();
        try {
            ftp->put(local.filePath(name), name);
        } catch (const SiteError& failure) {
            error += failure.message();
        }
    }
    QCOMPARE(error, failing
                        ? QStringLiteral("Could not send b.bin: 451 b.bin could not be written.")
                        : QString());
    QStringList listed;
    ftp->list(listed);
    listed.sort();
    QCOMPARE(listed, names);
    QCOMPARE(ftp->size(QStringLiteral("c.bin")), qint64(200005));
    for (const QString& name : names)
        QCOMPARE(server.read(QStringLiteral("blog/") + name), Pattern(200000) + name.toUtf8());
    ftp->disconnect();

    // With the reply held back, the request went ahead of it: it is in the log before it; not
    // so after the last upload.
    if (options.contains(QStringLiteral("--late-transfer-reply"))) {
        const QString text = LogCapture::text();
        const qsizetype stored = text.indexOf(QStringLiteral("> STOR a.bin"));
        const qsizetype ahead = text.indexOf(QStringLiteral("> EPSV"), stored);
        const qsizetype reply = text.indexOf(QStringLiteral("< 226"), stored);
        const qsizetype last = text.indexOf(QStringLiteral("> STOR c.bin"));
        const qsizetype lastReply = text.indexOf(QStringLiteral("< 226"), last);
        const qsizetype after = text.indexOf(QStringLiteral("> EPSV"), last);
        QVERIFY2(last > 0 && lastReply > last && (after < 0 || after > lastReply),
                 qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char('|'))));
        QVERIFY2(stored >= 0 && ahead > stored && reply > ahead,
                 qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char('|'))));
    }
}

void TestFtpClient::refusedRepliesBecomeErrors_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("connectedAfter");
    QTest::addColumn<QString>("step");
    QTest::newRow("wrong password") << QStringLiteral("login") << 530 << false << QString();
    QTest::newRow("missing directory")
        << QStringLiteral("cwd") << 550 << true << "Could not enter the directory /nowhere/: ";
    QTest::newRow("directory exists")
        << QStringLiteral("mkd") << 550 << true << "Could not create the directory css: ";
    QTest::newRow("delete missing file")
        << QStringLiteral("dele") << 550 << true << "Could not delete nothing.htm: ";
    QTest::newRow("download missing file")
        << QStringLiteral("retr") << 550 << true << "Could not download nothing.htm: ";
    QTest::newRow("STOR refused") << QStringLiteral("stor") << 550 << true
                                  << "Could not send index.htm: ";
    // RNFR and RNTO go in one packet; either refusal is the error, and both replies are read.
    QTest::newRow("rename of a missing file")
        << QStringLiteral("rnfr") << 550 << true << "Could not rename nothing.htm to page.htm: ";
    QTest::newRow("rename over a file refused")
        << QStringLiteral("rnto") << 553 << true << "Could not rename keep.htm to css/old.htm: ";
}

// A refused command throws with the step that failed and the server's reply, never the
// password; the connection stays usable unless the login itself failed.
void TestFtpClient::refusedRepliesBecomeErrors() {
    QFETCH(QString, operation);
    QFETCH(int, code);
    QFETCH(bool, connectedAfter);
    QFETCH(QString, step);
    PyFtpServer server({QStringLiteral("--refuse-stor"), QStringLiteral("index.htm"),
                        QStringLiteral("--refuse-rename-over")});
    server.mkdir(QStringLiteral("blog/css"));
    server.write(QStringLiteral("blog/keep.htm"), "server copy\r\n");
    server.write(QStringLiteral("blog/css/old.htm"), "old\r\n");
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("index.htm")), "<p>page</p>\r\n");
    WriteFile(local.filePath(QStringLiteral("keep.htm")), "local copy\r\n");

    auto ftp = ClientFor(server.port(), PyFtpServer::kUser,
                         operation == QLatin1String("login") ? QStringLiteral("wrong-pw")
                                                             : PyFtpServer::kPassword);
    QString message;
    int thrownCode = 0;
    try {
        ftp->connect();
        ftp->changeDir(operation == QLatin1String("cwd") ? QStringLiteral("/nowhere/")
                                                         : QStringLiteral("/blog/"));
        if (operation == QLatin1String("mkd"))
            ftp->makeDir(QStringLiteral("css"));
        if (operation == QLatin1String("dele"))
            ftp->remove(QStringLiteral("nothing.htm"));
        if (operation == QLatin1String("retr"))
            ftp->get(QStringLiteral("nothing.htm"), local.filePath(QStringLiteral("keep.htm")));
        if (operation == QLatin1String("stor"))
            ftp->put(local.filePath(QStringLiteral("index.htm")), QStringLiteral("index.htm"));
        if (operation == QLatin1String("rnfr"))
            ftp->rename(QStringLiteral("nothing.htm"), QStringLiteral("page.htm"));
        if (operation == QLatin1String("rnto"))
            ftp->rename(QStringLiteral("keep.htm"), QStringLiteral("css/old.htm"));
    } catch (const SiteError& error) {
        message = error.message();
        thrownCode = error.code();
    }
    QCOMPARE(thrownCode, code);
    QVERIFY2(message.startsWith(step + QString::number(code) + QLatin1Char(' ')),
             qPrintable(message));
    QVERIFY(!message.contains(PyFtpServer::kPassword));
    QVERIFY(!message.contains(QStringLiteral("wrong-pw")));
    QCOMPARE(ftp->connected(), connectedAfter);
    // A failed download leaves the local file as it was, and no temporary file beside it.
    QCOMPARE(ReadFile(local.filePath(QStringLiteral("keep.htm"))), QByteArray("local copy\r\n"));
    QCOMPARE(QDir(local.path()).entryList(QDir::Files).size(), 2);
    if (connectedAfter) {
        QCOMPARE(ftp->size(QStringLiteral("css")), qint64(-1)); // still in step with the server
        ftp->disconnect();
    }
}

// A name holding CR LF would smuggle a command of its own onto the control connection.
void TestFtpClient::lineBreaksNeverReachTheServer() {
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog"));
    server.write(QStringLiteral("blog/keep.htm"), "keep\r\n");
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("up.htm")), "up\r\n");
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));

    const QString evil = QStringLiteral("x\r\nDELE keep.htm");
    const QList<std::function<void()>> attempts = {
        [&] { ftp->remove(evil); },
        [&] { ftp->makeDir(evil); },
        [&] { ftp->changeDir(evil); },
        [&] { ftp->size(evil); },
        [&] {
            ftp->put(local.filePath(QStringLiteral("up.htm")), QStringLiteral("a\nDELE keep.htm"));
        },
        [&] { ftp->get(QStringLiteral("keep.htm\r\nDELE keep.htm"), local.filePath("got.htm")); },
        [&] { ftp->digest(evil); },
    };
    for (const auto& attempt : attempts)
        QVERIFY_THROWS_EXCEPTION(SiteError, attempt());
    QVERIFY(ftp->connected());
    QCOMPARE(ftp->getTransferType(), FtpClient::TransferType::Ascii);
    QCOMPARE(ftp->size(QStringLiteral("keep.htm")), qint64(6)); // still in step
    QCOMPARE(server.read(QStringLiteral("blog/keep.htm")), QByteArray("keep\r\n"));
    QVERIFY(!QFile::exists(local.filePath("got.htm")));
    ftp->disconnect();

    // A password with a line break is refused without naming it.
    auto other =
        ClientFor(server.port(), PyFtpServer::kUser, QStringLiteral("pw\r\nDELE keep.htm"));
    try {
        other->connect();
        QFAIL("the login should have been refused");
    } catch (const SiteError& error) {
        QVERIFY(!error.message().contains(QStringLiteral("pw")));
    }
    QCOMPARE(server.read(QStringLiteral("blog/keep.htm")), QByteArray("keep\r\n"));
}

// Each row names the address that accepts connections; an empty text means that neither does.
void TestFtpClient::addressesAreTriedInTurn_data() {
    QTest::addColumn<QString>("listening");
    // The address that listens; the other one, tried first, refuses.
    QTest::newRow("IPv6 refuses, IPv4 listens") << QStringLiteral("127.0.0.1");
    QTest::newRow("IPv4 refuses, IPv6 listens") << QStringLiteral("::1");
    QTest::newRow("both refuse") << QString();
}

// A name with an IPv6 and an IPv4 address, as the resolver gives them for a host of both kinds:
// the connection goes to the first that takes it, and only when none does is it refused.
void TestFtpClient::addressesAreTriedInTurn() {
    QFETCH(QString, listening);
    const bool ipv6 = listening == QLatin1String("::1");
    // Opened in every row, even when nothing is to listen, because this is how the test gets its
    // port number. In the "both refuse" row it is closed again at once, which leaves a port where
    // connections are refused.
    LoopbackSockets::Listener listener(ipv6);
    const int port = listener.port();
    if (listening.isEmpty())
        listener.close();
    std::vector<SocketAddress> addresses = TcpSocket::resolve(QStringLiteral("::1"), port);
    for (const SocketAddress& address : TcpSocket::resolve(QStringLiteral("127.0.0.1"), port))
        addresses.push_back(address);
    // When IPv6 listens the order is turned round, so the client has to get past a refusal in this
    // row as well.
    if (ipv6)
        std::reverse(addresses.begin(), addresses.end());

    QElapsedTimer timer;
    timer.start();
    try {
        // The addresses are already resolved, and the host name is passed along for the wording of
        // the error: it turns up in the reason expected below.
        const TcpSocket socket =
            TcpSocket::connectToAny(addresses, QStringLiteral("both.example"), port, 5000, {});
        // The peer address proves which of the two took the connection. In the row where both
        // refuse, a connection would fail here because the expected text is empty.
        QCOMPARE(socket.peerAddress(port).text(), listening);
    } catch (const ConnectFailure& failure) {
        // A failure is right only when nothing listens; in the other rows its message is printed
        // as the cause.
        QVERIFY2(listening.isEmpty(), qPrintable(failure.message()));
        QCOMPARE(failure.reason(),
                 QStringLiteral("Nothing answers on port %1 of both.example.").arg(port));
    }
    // Well below the 5000 ms connect time-out, so a refused address must be left at once instead
    // of being waited for.
    QVERIFY(timer.elapsed() < 2000);
}

void TestFtpClient::passivePortOfReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("port");
    QTest::newRow("standard") << "227 Entering Passive Mode (127,0,0,1,155,243)."
                              << 155 * 256 + 243;
    QTest::newRow("IPv6 address") << "227 Entering Passive Mode (::1,155,243)" << 155 * 256 + 243;
    QTest::newRow("long IPv6 address, spaces")
        << "227 Entering passive mode (2001:db8::1, 4, 5)." << 4 * 256 + 5;
    QTest::newRow("no parentheses") << "227 Entering Passive Mode 192,0,2,7,0,21" << 21;
    QTest::newRow("numbers after the parentheses")
        << "227 Entering Passive Mode (127,0,0,1,7,8) for 30 s, 2 tries" << 7 * 256 + 8;
    QTest::newRow("no port") << "227 Entering Passive Mode." << 0;
    QTest::newRow("one number") << "227 Entering Passive Mode (21)" << 0;
    QTest::newRow("number out of range") << "227 Entering Passive Mode (127,0,0,1,256,1)" << 0;
}

void TestFtpClient::passivePortOfReply() {
    QFETCH(QString, reply);
    QFETCH(int, port);
    QCOMPARE(passivePort(reply), port);
}

void TestFtpClient::passiveModeUsesTheControlPeer_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("passive");
    QTest::newRow("EPSV") << QStringList() << QStringList{"EPSV", "EPSV"};
    QTest::newRow("EPSV refused, PASV instead")
        << QStringList{"--refuse-epsv"} << QStringList{"EPSV", "PASV", "PASV"};
    QTest::newRow("PASV names another address")
        << QStringList{"--refuse-epsv", "--masquerade", "127.0.0.2"}
        << QStringList{"EPSV", "PASV", "PASV"};
    // On IPv6 the server's PASV reply names its address as it is: "(::1,p1,p2)".
    QTest::newRow("[::1], PASV names an IPv6 address")
        << QStringList{"--listen", "::1", "--refuse-epsv"} << QStringList{"EPSV", "PASV", "PASV"};
}

// The data connections go to the control connection's peer, whatever address a PASV reply
// names: the test server answers with 127.0.0.2 but listens on 127.0.0.1 only.
void TestFtpClient::passiveModeUsesTheControlPeer() {
    QFETCH(QStringList, faults);
    QFETCH(QStringList, passive);
    PyFtpServer server(faults);
    server.mkdir(QStringLiteral("blog"));
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("file0.htm")), "<TR><TD>post</TD></TR>\r\n");

    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    if (faults.contains(QStringLiteral("::1")))
        ftp->setHost(QStringLiteral("::1"));
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->put(local.filePath(QStringLiteral("file0.htm")), QStringLiteral("file0.htm"));
    QStringList names;
    ftp->list(names);
    ftp->disconnect();
    QCOMPARE(names, QStringList{QStringLiteral("file0.htm")});
    QCOMPARE(server.read(QStringLiteral("blog/file0.htm")),
             QByteArray("<TR><TD>post</TD></TR>\r\n"));
    QStringList asked;
    for (const QString& line : server.commands())
        if (line == QLatin1String("EPSV") || line == QLatin1String("PASV"))
            asked.append(line);
    QCOMPARE(asked, passive);
}

// failingStep says how far the session should get: "put" means that the login must succeed,
// "connect" and "refused" that it must not. The expected text is only part of the message.
void TestFtpClient::brokenServersCloseTheConnection_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("failingStep");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no reply to USER")
        << QStringList{"--silent-from", "USER"} << QStringLiteral("connect")
        << QStringLiteral("No complete reply from 127.0.0.1 within 2.5 seconds.");
    QTest::newRow("no reply to STOR")
        << QStringList{"--silent-from", "STOR"} << QStringLiteral("put")
        << QStringLiteral(
               "Could not send big.jpg: No complete reply from 127.0.0.1 within 2.5 seconds.");
    QTest::newRow("connection dropped during STOR")
        << QStringList{"--drop-on-stor", "big.jpg"} << QStringLiteral("put")
        << QStringLiteral("127.0.0.1");
    QTest::newRow("nobody listening") << QStringList() << QStringLiteral("refused")
                                      << QStringLiteral("Cannot connect to 127.0.0.1");
}

// A server that stops answering or drops the connection ends the operation with an error after
// the read time-out at most, and the connection is closed.
void TestFtpClient::brokenServersCloseTheConnection() {
    QFETCH(QStringList, faults);
    QFETCH(QString, failingStep);
    QFETCH(QString, expected);
    PyFtpServer server(faults);
    server.mkdir(QStringLiteral("blog"));
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("big.jpg")), Pattern(8 * 1024 * 1024));

    int port = server.port();
    if (failingStep == QLatin1String("refused")) {
        port = LoopbackSockets::FreePort(); // closed again before the client tries it
    }
    auto ftp = ClientFor(port, PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->setReadTimeout(2500);
    QString message;
    QElapsedTimer timer;
    timer.start();
    try {
        ftp->connect();
        QCOMPARE(failingStep, QStringLiteral("put"));
        ftp->changeDir(QStringLiteral("/blog/"));
        ftp->setTransferType(FtpClient::TransferType::Binary);
        ftp->put(local.filePath(QStringLiteral("big.jpg")), QStringLiteral("big.jpg"));
    } catch (const SiteError& error) {
        message = error.message();
    }
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY(!message.contains(PyFtpServer::kPassword));
    QVERIFY(!ftp->connected());
    QVERIFY2(timer.elapsed() < 8000, "the client waited far longer than its read time-out");
}

void TestFtpClient::abortStopsARunningTransfer_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("upload");
    QTest::newRow("pyftpdlib, upload") << QStringLiteral("pyftpdlib") << true;
    QTest::newRow("pyftpdlib, download") << QStringLiteral("pyftpdlib") << false;
    QTest::newRow("vsftpd, upload") << QStringLiteral("vsftpd") << true;
    QTest::newRow("vsftpd, download") << QStringLiteral("vsftpd") << false;
}

// Abort from inside a transfer's work event (where a click on Cancel would be handled) returns
// long before the read time-out, the transfer ends as aborted, a download leaves the local file
// untouched, and the next command gets its own reply.
void TestFtpClient::abortStopsARunningTransfer() {
    QFETCH(QString, server);
    QFETCH(bool, upload);
    AnyServer remote(server);
    if (!remote.available())
        QSKIP("vsftpd needs root");
    QTemporaryDir local;
    const qint64 size = 64 * 1024 * 1024;
    const QByteArray bytes = Pattern(size);
    if (upload) {
        WriteFile(local.filePath(QStringLiteral("big.bin")), bytes);
    } else {
        WriteFile(remote.path(QStringLiteral("big.bin")), bytes);
        WriteFile(local.filePath(QStringLiteral("big.bin")), "the local copy\r\n");
    }

    auto ftp = remote.client();
    qint64 abortMs = -1;
    qint64 movedAtAbort = 0;
    ftp->setWorkEvents({{},
                        [&](qint64 done) {
                            if (abortMs >= 0)
                                return;
                            movedAtAbort = done;
                            QElapsedTimer timer;
                            timer.start();
                            ftp->abort();
                            abortMs = timer.elapsed();
                        },
                        {}});
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);
    bool aborted = false;
    try {
        if (upload)
            ftp->put(local.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin"));
        else
            ftp->get(QStringLiteral("big.bin"), local.filePath(QStringLiteral("big.bin")));
    } catch (const SiteAborted&) {
        aborted = true;
    }
    QVERIFY(aborted);
    QVERIFY(abortMs >= 0);
    QVERIFY2(abortMs < 5000, qPrintable(QStringLiteral("Abort took %1 ms").arg(abortMs)));
    QVERIFY(movedAtAbort < size);
    QVERIFY(ftp->connected());
    if (upload) {
        QVERIFY(QFileInfo(remote.path(QStringLiteral("big.bin"))).size() < size);
    } else {
        QCOMPARE(ReadFile(local.filePath(QStringLiteral("big.bin"))),
                 QByteArray("the local copy\r\n"));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files), QStringList{"big.bin"});
    }

    // The replies of the transfer and of ABOR are all read: the next commands are in step.
    ftp->setWorkEvents({});
    const QByteArray small = Pattern(5000);
    WriteFile(local.filePath(QStringLiteral("small.bin")), small);
    ftp->put(local.filePath(QStringLiteral("small.bin")), QStringLiteral("small.bin"));
    QCOMPARE(ftp->size(QStringLiteral("small.bin")), qint64(small.size()));
    QStringList names;
    ftp->list(names);
    QVERIFY(names.contains(QStringLiteral("small.bin")));
    ftp->disconnect();
    QCOMPARE(ReadFile(remote.path(QStringLiteral("small.bin"))), small);
}

void TestFtpClient::repliesHaveADeadlineAndACap_data() {
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<QString>("expected");
    QTest::newRow("endless multi-line reply")
        << "endless" << QStringLiteral("The reply from 127.0.0.1 is longer than 64 KiB.");
    // The server is never silent for as long as 1.5 seconds, so a time-out that restarted with
    // every line would not fire. The deadline has to cover the reply as a whole: after 1.5 seconds
    // about five lines have come and the client gives up.
    QTest::newRow("one line every 0.3 s")
        << "trickle" << QStringLiteral("No complete reply from 127.0.0.1 within 1.5 seconds.");
    // "Ready in a minute" again and again: all preliminary replies together get the time of one.
    QTest::newRow("preliminary replies without end")
        << "preliminary" << QStringLiteral("No complete reply from 127.0.0.1 within 1.5 seconds.");
}

// A whole reply, all its lines, must come within the read time-out and stay under 64 KiB; a
// server that keeps talking without ending its reply is given up, not waited for.
void TestFtpClient::repliesHaveADeadlineAndACap() {
    QFETCH(QString, greeting);
    QFETCH(QString, expected);
    PyFtpServer server({QStringLiteral("--raw-greeting"), greeting});
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->setReadTimeout(1500);
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        ftp->connect();
    } catch (const SiteError& error) {
        message = error.message();
    }
    QCOMPARE(message, expected);
    QVERIFY(!ftp->connected());
    QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
}

// The expected text is the complete message: the step that failed, then the cause with the file,
// the direction and the server.
void TestFtpClient::stalledTransfersEnd_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("expected");
    QTest::newRow("server stops reading a STOR")
        << QStringList{"--stall-stor", "big.bin"} << true
        << QStringLiteral("Could not send big.bin: Nothing moved for 1 s while sending big.bin to "
                          "127.0.0.1.");
    QTest::newRow("150 and then nothing on a RETR")
        << QStringList{"--stall-retr", "big.bin"} << false
        << QStringLiteral("Could not download big.bin: Nothing moved for 1 s while receiving "
                          "big.bin from 127.0.0.1.");
}

// A data connection on which nothing moves for the stall time-out ends its transfer with an error
// that names the file and the server; the connection is closed, the local file kept.
void TestFtpClient::stalledTransfersEnd() {
    QFETCH(QStringList, faults);
    QFETCH(bool, upload);
    QFETCH(QString, expected);
    PyFtpServer server(faults);
    server.mkdir(QStringLiteral("blog"));
    server.write(QStringLiteral("blog/big.bin"), Pattern(1024 * 1024));
    QTemporaryDir local;
    // More than the sockets of both sides can hold, so that the upload has to wait.
    WriteFile(local.filePath(QStringLiteral("big.bin")), Pattern(48 * 1024 * 1024));
    WriteFile(local.filePath(QStringLiteral("keep.bin")), "local copy");
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->setStallTimeout(1000);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);

    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        if (upload)
            ftp->put(local.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin"));
        else
            ftp->get(QStringLiteral("big.bin"), local.filePath(QStringLiteral("keep.bin")));
    } catch (const SiteError& error) {
        message = error.message();
    }
    QCOMPARE(message, expected);
    QVERIFY(!ftp->connected());
    QVERIFY2(timer.elapsed() < 10000, "the stalled transfer was waited for far too long");
    QCOMPARE(ReadFile(local.filePath(QStringLiteral("keep.bin"))), QByteArray("local copy"));
    QCOMPARE(QDir(local.path()).entryList(QDir::Files).size(), 2);
}

void TestFtpClient::downloadTakesNoMoreThanAnnounced_data() {
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QString>("expected");
    QTest::newRow("binary") << false
                            << "Could not download big.bin: the server sent more than the 50000 "
                               "bytes it announced";
    // Half again the announced size and 4 KiB of room for line ends: 79096 bytes.
    QTest::newRow("ASCII") << true
                           << "Could not download big.bin: the server sent more than 79096 bytes "
                              "for a file it announced with 50000";
}

// After SIZE, a server that sends more than it announced fails the download, in ASCII mode
// beyond what line ends could add: a hostile server cannot fill the disk, and the local file
// stays as it was.
void TestFtpClient::downloadTakesNoMoreThanAnnounced() {
    QFETCH(bool, ascii);
    QFETCH(QString, expected);
    PyFtpServer server({QStringLiteral("--undersize"), QStringLiteral("big.bin")});
    server.mkdir(QStringLiteral("blog"));
    server.write(QStringLiteral("blog/big.bin"), Pattern(100000));
    QTemporaryDir local;
    WriteFile(local.filePath(QStringLiteral("keep.bin")), "local copy");
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);
    QCOMPARE(ftp->size(QStringLiteral("big.bin")), qint64(50000));
    if (ascii)
        ftp->setTransferType(FtpClient::TransferType::Ascii);

    QString message;
    try {
        ftp->get(QStringLiteral("big.bin"), local.filePath(QStringLiteral("keep.bin")));
    } catch (const SiteError& error) {
        message = error.message();
    }
    QCOMPARE(message, expected);
    QCOMPARE(ReadFile(local.filePath(QStringLiteral("keep.bin"))), QByteArray("local copy"));
    QCOMPARE(QDir(local.path()).entryList(QDir::Files), QStringList{"keep.bin"});
    // The exchange is still in step.
    QVERIFY(ftp->connected());
    QCOMPARE(ftp->size(QStringLiteral("big.bin")), qint64(50000));
    ftp->disconnect();
}

// A stop request during a download ends it at once; the wind-up comes with the next command on
// the connection, and with a server that answers the abort with "still busy" every 0.2 s it
// gives up after half a second and closes the connection.
void TestFtpClient::windUpHasAHardLimit() {
    PyFtpServer server({QStringLiteral("--busy-abort")});
    server.mkdir(QStringLiteral("blog"));
    server.write(QStringLiteral("blog/big.bin"), Pattern(64 * 1024 * 1024));
    QTemporaryDir local;
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);
    // The stop request comes once the download is under way, as the window's Cancel would.
    QElapsedTimer sinceRequest;
    RemoteSite::WorkEvents events;
    events.progress = [&](std::int64_t done) {
        if (done > 1024 * 1024 && !sinceRequest.isValid()) {
            sinceRequest.start();
            ftp->requestAbort();
        }
    };
    ftp->setWorkEvents(events);
    bool aborted = false;
    try {
        ftp->get(QStringLiteral("big.bin"), local.filePath(QStringLiteral("big.bin")));
    } catch (const SiteAborted&) {
        aborted = true;
    }
    const qint64 elapsed = sinceRequest.elapsed();
    QVERIFY(aborted);
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));

    ftp->clearAbortRequest();
    QElapsedTimer windUp;
    windUp.start();
    bool failed = false;
    try {
        ftp->listFiles();
    } catch (const SiteError&) {
        failed = true;
    }
    QVERIFY(failed);
    QVERIFY2(windUp.elapsed() < 1000, qPrintable(QString::number(windUp.elapsed())));
    QVERIFY(server.commands().contains(QStringLiteral("ABOR")));
    QVERIFY(!ftp->connected());
}

void TestFtpClient::endlessListingIsCut_data() {
    QTest::addColumn<bool>("detailed");
    QTest::newRow("names (NLST)") << false;
    QTest::newRow("detailed listing") << true;
}

// A listing without end is cut at 16 MiB with the connection closed, and says so.
void TestFtpClient::endlessListingIsCut() {
    QFETCH(bool, detailed);
    PyFtpServer server({QStringLiteral("--endless-listing")});
    server.mkdir(QStringLiteral("blog"));
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    QString message;
    try {
        QStringList names;
        if (detailed)
            ftp->listFiles();
        else
            ftp->list(names);
    } catch (const SiteError& error) {
        message = error.message();
    }
    QVERIFY2(message.endsWith(QStringLiteral("The directory listing from 127.0.0.1 is longer than "
                                             "16 MiB; the connection was closed.")),
             qPrintable(message));
    QVERIFY(!ftp->connected());
}

// A control connection that the server closed while it sat idle is noticed before the next
// command, so the caller connects again instead of failing on "421".
void TestFtpClient::serverClosingAnIdleConnectionIsNoticed() {
    PyFtpServer server({QStringLiteral("--idle-timeout"), QStringLiteral("1")});
    server.mkdir(QStringLiteral("blog"));
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    QVERIFY(ftp->connected());
    // Twice the server's idle limit of 1 second. qSleep() blocks without handling events, so the
    // client gets no chance to notice the closing in the meantime.
    QTest::qSleep(2000);
    // No command was sent since the last check, so connected() has to look at the connection
    // itself instead of returning a remembered state.
    QVERIFY(!ftp->connected());
    // The same client connects again without a disconnect() in between, and has to start a fresh
    // session from that state.
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    QVERIFY(ftp->connected());
    ftp->disconnect();
}

// mlsd tells the parser which of the two formats to expect, files is the expected result in
// listing order, and complete says whether each line could be read.
void TestFtpClient::filesOfEveryListingForm_data() {
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<bool>("mlsd");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("complete");

    // The "total" line and the directory are skipped without making the listing incomplete. A "+"
    // after the permissions does not shift the columns, a name keeps its space, and a link counts
    // as a file under its own name, without the " -> main.htm".
    QTest::newRow("Unix, 9 columns")
        << QByteArray("total 8\r\n"
                      "drwxr-xr-x    2 web  users     4096 Dec 16 12:12 css\r\n"
                      "-rw-r--r--    1 web  users      400 Dec 16 12:12 file2.htm\r\n"
                      "-rw-r--r--+   1 web  users      812 Jan 01  2025 my page.htm\r\n"
                      "lrwxrwxrwx    1 web  users        9 Dec 16 12:12 index.htm -> main.htm\r\n")
        << false << QStringList{"file2.htm", "my page.htm", "index.htm"} << true;
    // One column fewer than the usual form, so the name cannot be found by counting to a fixed
    // position.
    QTest::newRow("Unix, 8 columns (no group)")
        << QByteArray("-rw-r--r--    1 web      400 Dec 16 12:12 file2.htm\r\n") << false
        << QStringList{"file2.htm"} << true;
    QTest::newRow("Unix, 7 columns (BusyBox, no owner and group)")
        << QByteArray("-rw-r--r--    1       400 Dec 16 12:12 file2.htm\r\n"
                      "drwxr-xr-x    2      4096 Dec 16 12:12 css\r\n")
        << false << QStringList{"file2.htm"} << true;
    // Mixes two- and four-digit years and 12- and 24-hour times. A <DIR> in place of the size
    // marks a directory, which is left out.
    QTest::newRow("DOS/IIS") << QByteArray("12-16-26  12:12PM                  400 file2.htm\r\n"
                                           "12-16-26  12:12PM       <DIR>          css\r\n"
                                           "01-01-2025  09:00        812 my page.htm\r\n")
                             << false << QStringList{"file2.htm", "my page.htm"} << true;
    // The facts come in varying order and their names in varying case, "type" and "Type". The
    // folder itself (cdir) and the subfolder are dropped, while a symbolic link counts as a file.
    // The name is what follows the space after the last fact.
    QTest::newRow("MLSD") << QByteArray(
                                 "type=cdir;modify=20261216121200; .\r\n"
                                 "type=dir;modify=20261216121200; css\r\n"
                                 "type=file;size=400;modify=20261216121200; file2.htm\r\n"
                                 "modify=20261216121200;Type=OS.unix=slink:main.htm; index.htm\r\n")
                          << true << QStringList{"file2.htm", "index.htm"} << true;
    // The unreadable line does not spoil the others: file2.htm is still returned, and only the
    // flag reports that something was missed.
    QTest::newRow("a line of no known form")
        << QByteArray("-rw-r--r--    1 web  users      400 Dec 16 12:12 file2.htm\r\n"
                      "file3.htm|400|file\r\n")
        << false << QStringList{"file2.htm"} << false;
    // Without facts nobody can tell whether file3.htm is a file or a folder, so the line counts as
    // unreadable instead of being taken for a bare name.
    QTest::newRow("MLSD line without facts")
        << QByteArray("type=file;size=400; file2.htm\r\nfile3.htm\r\n") << true
        << QStringList{"file2.htm"} << false;
}

// The files of a directory from every listing form that servers send; a line that cannot be
// read makes the listing incomplete, so that no name counts as missing on a guess.
void TestFtpClient::filesOfEveryListingForm() {
    QFETCH(QByteArray, listing);
    QFETCH(bool, mlsd);
    QFETCH(QStringList, files);
    QFETCH(bool, complete);
    // Starts as the opposite of the expected value, so the test passes only if the function really
    // sets the flag: for a complete listing it begins as false and has to become true.
    bool readAll = !complete;
    // A static function that works on the bytes alone, so this test needs neither a server nor a
    // connection.
    QCOMPARE(FtpClient::filesInListing(listing, mlsd, &readAll), files);
    QCOMPARE(readAll, complete);
}

// What put() reads is what it reports: its size, SHA-256 and line ends, over several blocks.
void TestFtpClient::putTellsTheBytesItRead() {
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog"));
    QTemporaryDir local;
    const QByteArray bytes = Pattern(600000);
    WriteFile(local.filePath(QStringLiteral("data.bin")), bytes);
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    ftp->connect();
    ftp->changeDir(QStringLiteral("/blog/"));
    ftp->setTransferType(FtpClient::TransferType::Binary);
    ContentDigest sent;
    ftp->put(local.filePath(QStringLiteral("data.bin")), QStringLiteral("data.bin"), &sent);
    ftp->disconnect();
    QCOMPARE(server.read(QStringLiteral("blog/data.bin")), bytes);
    QCOMPARE(sent.size(), qint64(bytes.size()));
    QCOMPARE(sent.hex(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QCOMPARE(sent.crLfPairs(), qint64(bytes.count("\r\n")));
    QCOMPARE(sent.loneLfs(), qint64(bytes.count('\n') - bytes.count("\r\n")));
}

// The digests a server offers in its reply to FEAT: the strongest algorithm is taken (SHA-256,
// then SHA-1, then MD5; HASH before the older commands), HASH switched to it once per
// connection. A file the server has no digest of gives none, and the connection goes on.
void TestFtpClient::digestsOfServerFiles_data() {
    QTest::addColumn<QStringList>("offers");
    // The commands the digests of one file take after the login, and the algorithm.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("algorithm");
    const auto sha256 = int(QCryptographicHash::Sha256);
    const auto sha1 = int(QCryptographicHash::Sha1);
    const auto md5 = int(QCryptographicHash::Md5);
    QTest::newRow("HASH, on SHA-1 until told")
        << QStringList{QStringLiteral("hash")}
        << QStringList{QStringLiteral("OPTS HASH SHA-256"), QStringLiteral("HASH blog/page.htm"),
                       QStringLiteral("HASH /blog/page.htm"),
                       QStringLiteral("HASH blog/missing.htm")}
        << sha256;
    QTest::newRow("XSHA256") << QStringList{QStringLiteral("xsha256")}
                             << QStringList{QStringLiteral("XSHA256 blog/page.htm"),
                                            QStringLiteral("XSHA256 /blog/page.htm"),
                                            QStringLiteral("XSHA256 blog/missing.htm")}
                             << sha256;
    QTest::newRow("XMD5 and XSHA1: SHA-1")
        << QStringList{QStringLiteral("xmd5"), QStringLiteral("xsha1")}
        << QStringList{QStringLiteral("XSHA1 blog/page.htm"),
                       QStringLiteral("XSHA1 /blog/page.htm"),
                       QStringLiteral("XSHA1 blog/missing.htm")}
        << sha1;
    QTest::newRow("XMD5") << QStringList{QStringLiteral("xmd5")}
                          << QStringList{QStringLiteral("XMD5 blog/page.htm"),
                                         QStringLiteral("XMD5 /blog/page.htm"),
                                         QStringLiteral("XMD5 blog/missing.htm")}
                          << md5;
    QTest::newRow("HASH and XMD5: HASH with SHA-256")
        << QStringList{QStringLiteral("xmd5"), QStringLiteral("hash")}
        << QStringList{QStringLiteral("OPTS HASH SHA-256"), QStringLiteral("HASH blog/page.htm"),
                       QStringLiteral("HASH /blog/page.htm"),
                       QStringLiteral("HASH blog/missing.htm")}
        << sha256;
    QTest::newRow("none") << QStringList() << QStringList() << -1;
}

void TestFtpClient::digestsOfServerFiles() {
    QFETCH(QStringList, offers);
    QFETCH(QStringList, commands);
    QFETCH(int, algorithm);
    QStringList arguments;
    for (const QString& offer : offers)
        arguments << QStringLiteral("--digest") << offer;
    PyFtpServer server(arguments);
    server.mkdir(QStringLiteral("blog"));
    const QByteArray bytes = Pattern(5000);
    server.write(QStringLiteral("blog/page.htm"), bytes);
    auto ftp = ClientFor(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    QVERIFY(!ftp->offersDigests());
    ftp->connect();
    QCOMPARE(ftp->offersDigests(), algorithm >= 0);

    const std::optional<RemoteSite::FileDigest> digest =
        ftp->digest(QStringLiteral("blog/page.htm"));
    const std::optional<RemoteSite::FileDigest> absolute =
        ftp->digest(QStringLiteral("/blog/page.htm"));
    const std::optional<RemoteSite::FileDigest> missing =
        ftp->digest(QStringLiteral("blog/missing.htm"));
    QVERIFY(!missing);
    QVERIFY(ftp->connected());
    ftp->disconnect();
    QCOMPARE(server.commandsAfterLogin(),
             QStringList({QStringLiteral("FEAT"), QStringLiteral("TYPE A")}) + commands +
                 QStringList{QStringLiteral("QUIT")});
    if (algorithm < 0) {
        QVERIFY(!digest);
        return;
    }
    QVERIFY(digest && absolute);
    const QByteArray expected =
        QCryptographicHash::hash(bytes, QCryptographicHash::Algorithm(algorithm)).toHex();
    QCOMPARE(digest->hex, expected);
    QCOMPARE(absolute->hex, expected);
    const ContentDigest::Algorithm named =
        algorithm == int(QCryptographicHash::Sha256) ? ContentDigest::Algorithm::Sha256
        : algorithm == int(QCryptographicHash::Sha1) ? ContentDigest::Algorithm::Sha1
                                                     : ContentDigest::Algorithm::Md5;
    QCOMPARE(int(digest->algorithm), int(named));
    // After a new login the server is on its own default again.
    ftp->connect();
    QVERIFY(ftp->digest(QStringLiteral("blog/page.htm")));
    ftp->disconnect();
    QCOMPARE(server.commands().filter(QStringLiteral("OPTS HASH")).size(),
             commands.filter(QStringLiteral("OPTS HASH")).size() * 2);
}

// Generates a main() with a QCoreApplication, so the tests run without a display. The .moc include
// below is needed because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
