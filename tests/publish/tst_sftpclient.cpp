// SftpClient against real SFTP servers on 127.0.0.1: OpenSSH's sshd (key login, its internal
// SFTP server) and a scripted paramiko server (password login, an operation log, injected
// faults). Every test runs with HOME in a temporary folder, so the known hosts and keys it
// reads and writes are its own.

#include "SftpTestServer.h"
#include "SshdServer.h"

#include "net/SftpClient.h"

#include "LoopbackSockets.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

// Typed as qsizetype so that products such as 6 * kMiB have the type QByteArray takes for its
// size, with no narrowing on the way.
constexpr qsizetype kMiB = qsizetype{1024} * 1024;

// Bytes that any line-end conversion or misplaced piece would alter.
QByteArray Noise(qsizetype size, quint32 seed = 7) {
    // The array starts uninitialized because the loop overwrites every byte. The generator is
    // seeded, so the same size and seed give the same bytes in every run, while different seeds
    // keep two files of a test apart. Each byte is the low eight bits of one generated number, so
    // zero bytes, CR and LF can all occur in it.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& c : bytes)
        c = char(random.generate() & 0xff);
    return bytes;
}

// The permission bits of a file or folder.
unsigned Mode(const QString& path) {
    // A path that cannot be examined gives 0, which matches none of the modes the tests expect, so
    // a missing file fails the comparison. The mask drops the file type: a folder with st_mode
    // 040700 gives 0700, and a regular file with 0100644 gives 0644.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777U : 0U;
}

// One of the two servers, with the same view for the tests.
struct AnyServer {
    // The constructor sets exactly one of these two pointers, and the methods below pick the
    // server by testing them. Tests do the same when something applies to one server only, such as
    // the operation log of paramiko.
    std::unique_ptr<SshdServer> sshd;
    std::unique_ptr<SftpTestServer> paramiko;

    // A kind other than "sshd" starts the paramiko server. The options reach only that one; with
    // sshd they are dropped, so a test that needs the same fault there must bring it about by
    // other means, as refusedLogin() does by deleting the client key.
    AnyServer(const QString& kind, const QString& home, const QStringList& options = {}) {
        if (kind == QLatin1String("sshd"))
            sshd = std::make_unique<SshdServer>(home);
        else
            paramiko = std::make_unique<SftpTestServer>(options);
    }
    // The paramiko server counts as available as soon as it is constructed. The order matters:
    // sshd is null in that case and is not looked at.
    bool available() const { return paramiko || sshd->available(); }
    QString why() const { return sshd ? sshd->why() : QString(); }
    SiteAccount account() const { return sshd ? sshd->account() : paramiko->account(); }
    // The login directory as the server names it.
    QString home() const { return sshd ? sshd->root() : QStringLiteral("/"); }
    // Turns a name relative to the login directory into the path on the local disk. Tests use it
    // to prepare and check the server's files without going through the client under test.
    QString path(const QString& name) const {
        return sshd ? sshd->path(name) : paramiko->path(name);
    }
    void put(const QString& name, const QByteArray& bytes) const {
        sshd ? sshd->put(name, bytes) : paramiko->put(name, bytes);
    }
    QByteArray read(const QString& name) const {
        return sshd ? sshd->read(name) : paramiko->read(name);
    }
};

// A macro and not a function, because QSKIP has to return from the test function itself. It needs
// only available() and why(), so it takes an AnyServer as well as a plain SshdServer. It must
// follow the construction of the server and precede the first use of its account or files.
#define START_SERVER(server)                                                                       \
    if (!(server).available())                                                                     \
    QSKIP(qPrintable((server).why()))

// The client comes back configured but not connected, so a test can still install work events or
// set the transfer type before it calls connect(). Tests that wait for a time-out pass a short
// one; tests in which a stop request must win pass a long one.
std::unique_ptr<SftpClient> ClientFor(const SiteAccount& account, int timeoutMs = 10000) {
    auto client = std::make_unique<SftpClient>();
    client->setAccount(account);
    client->setTimeout(timeoutMs);
    return client;
}

// The work events of the transfers, as they came.
struct Events {
    // One entry for each begin event, holding the announced byte count. A list and not a single
    // value, so that a transfer announced twice shows up.
    QList<qint64> begins;
    QList<qint64> progress;
    int ends = 0;

    // The handlers keep a pointer to this object, so it has to stay where it is and outlive the
    // transfers that report to it. Copying an Events does not redirect them.
    RemoteSite::WorkEvents handlers() {
        return {[this](std::int64_t expected) { begins.append(expected); },
                [this](std::int64_t done) { progress.append(done); }, [this] { ++ends; }};
    }
    // Assigns into the same object, so handlers that are already installed stay valid and go on
    // filling the emptied lists.
    void clear() { *this = Events(); }
    // One transfer of size bytes: announced, reported in growing steps up to its size, ended.
    bool wholeTransfer(qint64 size) const {
        // The emptiness test stands before last(), which needs at least one entry. For size 100,
        // begins {100}, progress {40, 100} and one end pass; a second begin, a last report of 40
        // or a missing end do not. A transfer without any progress report fails too, which is why
        // the empty files are checked by their contents and size instead.
        if (begins != QList<qint64>{size} || ends != 1 || progress.isEmpty() ||
            progress.last() != size)
            return false;
        // Equal neighbours are allowed: {40, 40, 100} counts as growing, {60, 40, 100} does not.
        return std::is_sorted(progress.begin(), progress.end());
    }
};

} // namespace

class TestSftpClient : public QObject {
    Q_OBJECT

private:
    // Replaced by init() and released by cleanup(), so home() and knownHosts() may be called only
    // between the two.
    std::unique_ptr<QTemporaryDir> m_home;
    QString home() const { return m_home->path(); }
    QString knownHosts() const { return home() + QStringLiteral("/.ssh/known_hosts"); }

private slots:
    void initTestCase() {
        // Only the keys of the test's HOME, never the developer's agent.
        qunsetenv("SSH_AUTH_SOCK");
    }

    // Runs before each test and each data row. HOME has to point to the new folder before a test
    // creates its server and client, since both work with the files below it. A failed check here
    // keeps the test function from running.
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("HOME", QFile::encodeName(home()));
    }

    // Destroying the QTemporaryDir deletes the folder with the known hosts and keys in it. Qt Test
    // calls this after a failed test as well.
    void cleanup() { m_home.reset(); }

    // Key login on sshd and password login on paramiko; the login directory is "/" for the
    // client, and the accepted host key went into the known hosts. Without an agent each key
    // goes with its signature at once: sshd logs a key that was only asked about as
    // "Postponed", and a key file of the settings that the server refuses leaves the default
    // key to log in.
    void logIn_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("refusedKeyFirst");
        QTest::newRow("sshd, key") << "sshd" << false;
        QTest::newRow("sshd, a refused key file first") << "sshd" << true;
        QTest::newRow("paramiko, password") << "paramiko" << false;
    }
    void logIn() {
        QFETCH(QString, server);
        QFETCH(bool, refusedKeyFirst);
        qunsetenv("SSH_AUTH_SOCK");
        AnyServer site(server, home());
        START_SERVER(site);
        SiteAccount account = site.account();
        if (refusedKeyFirst) {
            account.keyFile = home() + QStringLiteral("/other_ed25519");
            QVERIFY(SshTestKeys::MakeKey(account.keyFile));
        }
        auto client = ClientFor(account);
        client->connect();
        QVERIFY(client->connected());
        if (site.sshd) {
            const QString log = QString::fromUtf8(SshTestKeys::ReadFile(site.sshd->logPath()));
            QVERIFY2(log.count(QStringLiteral("Accepted publickey")) == 1, qPrintable(log));
            QVERIFY2(!log.contains(QStringLiteral("Postponed publickey")), qPrintable(log));
            QCOMPARE(log.count(QStringLiteral("Failed publickey")), refusedKeyFirst ? 1 : 0);
        }
        QCOMPARE(client->homeDir(), site.home());
        QCOMPARE(client->currentDir(), site.home());
        QVERIFY(SshTestKeys::ReadFile(knownHosts())
                    .startsWith(QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 ")
                                    .arg(site.account().port)
                                    .toUtf8()));
        client->disconnect();
        QVERIFY(!client->connected());
        QVERIFY_THROWS_EXCEPTION(SiteError, client->changeDir(QStringLiteral("/")));
    }

    void refusedLogin_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("paramiko refuses the password") << "paramiko";
        QTest::newRow("sshd, no key in ~/.ssh") << "sshd";
    }
    void refusedLogin() {
        QFETCH(QString, server);
        AnyServer site(server, home(), {QStringLiteral("--refuse-login")});
        START_SERVER(site);
        if (site.sshd)
            QFile::remove(site.sshd->clientKeyPath());
        auto client = ClientFor(site.account());
        try {
            client->connect();
            QFAIL("the login was taken");
        } catch (const UnverifiedPeer&) {
            QFAIL("the host key was not taken");
        } catch (const SiteError& error) {
            QCOMPARE(error.code(), 530);
            QVERIFY2(
                error.message().contains(QLatin1Char('"') + site.account().user + QLatin1Char('"')),
                qPrintable(error.message()));
            QVERIFY(!error.message().contains(SftpTestServer::kPassword));
        }
        QVERIFY(!client->connected());
    }

    // A server that takes the password only through keyboard-interactive questions, as PAM
    // setups do: hidden questions get the password, rounds without questions get no answers; a
    // visible question or endless rounds end the login without an answer.
    void interactiveLogin_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("password");
        // Empty when the login is taken; else a part of the refusal's message.
        QTest::addColumn<QString>("refusal");
        const QString only = QStringLiteral("--interactive-only");
        const QString rounds = QStringLiteral("--empty-rounds");
        QTest::newRow("password at once") << QStringList{only, rounds, QStringLiteral("0")}
                                          << SftpTestServer::kPassword << QString();
        QTest::newRow("password after rounds without questions")
            << QStringList{only, rounds, QStringLiteral("3")} << SftpTestServer::kPassword
            << QString();
        QTest::newRow("wrong password") << QStringList{only} << QStringLiteral("wrong-pw-4711")
                                        << QStringLiteral("with the password.");
        QTest::newRow("a visible question besides the password")
            << QStringList{only, QStringLiteral("--echo-question")} << SftpTestServer::kPassword
            << QStringLiteral("asks for more than the password");
        QTest::newRow("question rounds without end")
            << QStringList{only, rounds, QStringLiteral("20")} << SftpTestServer::kPassword
            << QStringLiteral("more questions");
    }
    void interactiveLogin() {
        QFETCH(QStringList, options);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        SftpTestServer server(options);
        SiteAccount account = server.account();
        account.password = password;
        auto client = ClientFor(account);
        if (refusal.isEmpty()) {
            client->connect();
            QVERIFY(client->connected());
            QTemporaryDir local;
            const QString source = local.filePath(QStringLiteral("index.htm"));
            SshTestKeys::WriteFile(source, "<p>hello</p>");
            client->put(source, QStringLiteral("index.htm"));
            QCOMPARE(server.read(QStringLiteral("index.htm")), QByteArray("<p>hello</p>"));
            QCOMPARE(client->listFiles(), QStringList{QStringLiteral("index.htm")});
            return;
        }
        try {
            client->connect();
            QFAIL("the login was taken");
        } catch (const SiteError& error) {
            QCOMPARE(error.code(), 530);
            QVERIFY2(error.message().contains(QLatin1Char('"') + account.user + QLatin1Char('"')),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(refusal), qPrintable(error.message()));
            QVERIFY(!error.message().contains(password));
            QVERIFY(!error.message().contains(SftpTestServer::kPassword));
        }
        QVERIFY(!client->connected());
    }

    // A host key that is not in the known hosts ends connect() with its fingerprint as
    // "ssh-keygen -l" shows it, unless it is the very key the user accepted.
    void unknownHostKey_data() {
        QTest::addColumn<QString>("accepted");
        QTest::newRow("nothing accepted") << QString();
        QTest::newRow("another key accepted")
            << QStringLiteral("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
    }
    void unknownHostKey() {
        QFETCH(QString, accepted);
        SshdServer server(home());
        START_SERVER(server);
        SiteAccount account = server.account();
        // Replaces the key that the server helper put into the account as accepted, so the client
        // meets a key that neither the known hosts nor the user vouches for.
        account.acceptedHostKey = accepted;
        auto client = ClientFor(account);
        try {
            client->connect();
            QFAIL("an unknown host key was taken");
        } catch (const UnverifiedPeer& peer) {
            QCOMPARE(peer.kind(), UnverifiedPeer::Kind::HostKey);
            // Checked before the comparison, so that two empty fingerprints cannot pass as equal.
            QVERIFY(server.fingerprint().startsWith(QStringLiteral("SHA256:")));
            QCOMPARE(peer.fingerprint(), server.fingerprint());
            QVERIFY(peer.message().contains(QStringLiteral("Key type: ssh-ed25519")));
            QVERIFY(
                peer.message().contains(QStringLiteral("Fingerprint: ") + server.fingerprint()));
        }
        QVERIFY(!client->connected());
        // A refused key leaves no trace: if the file were written here, the next connection would
        // take the same key without asking.
        QVERIFY(!QFile::exists(knownHosts()));
    }

    // Accepting a key makes ~/.ssh (private) and the known hosts; later connections need no
    // acceptance any more.
    void acceptedHostKey() {
        SftpTestServer server;
        // Makes sure that the folder does not exist yet, so that the mode checked below is the one
        // the client gave it.
        QVERIFY(!QFile::exists(home() + QStringLiteral("/.ssh")));
        auto first = ClientFor(server.account());
        first->connect();
        first->disconnect();
        QCOMPARE(Mode(home() + QStringLiteral("/.ssh")), 0700U);
        // Without trimmed() the line end after the last entry would make split() return an
        // additional empty element, and a single entry would count as two.
        const QList<QByteArray> lines = SshTestKeys::ReadFile(knownHosts()).trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(
            QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 ").arg(server.port()).toUtf8()));

        // A new client with no accepted key in its account: the only thing that can vouch for the
        // server now is the entry the first connection wrote. The count at the end shows that a
        // known key is not added a second time.
        SiteAccount plain = server.account();
        plain.acceptedHostKey.clear();
        auto second = ClientFor(plain);
        second->connect();
        QVERIFY(second->connected());
        QCOMPARE(SshTestKeys::ReadFile(knownHosts()).trimmed().split('\n').size(), 1);
    }

    // Another key than the known one is refused as unsafe, even when the user "accepts" the new
    // one, and the known hosts stay as they were.
    void changedHostKey() {
        SshdServer server(home());
        START_SERVER(server);
        auto client = ClientFor(server.account());
        client->connect();
        client->disconnect();
        // Taken after the first connection stored the key and before the server changes it, so the
        // comparison at the end covers the whole file, byte for byte.
        const QByteArray known = SshTestKeys::ReadFile(knownHosts());
        QVERIFY(known.contains("ssh-ed25519"));

        QVERIFY2(server.changeHostKey(), qPrintable(server.why()));
        SiteAccount account = server.account(); // accepts the new key
        client->setAccount(account);
        try {
            client->connect();
            QFAIL("a changed host key was taken");
        } catch (const UnsafeConnection& refused) {
            QVERIFY(refused.message().contains(QStringLiteral("127.0.0.1")));
            QVERIFY(refused.message().contains(QStringLiteral("has changed")));
            QVERIFY(refused.message().contains(server.fingerprint()));
            QVERIFY(refused.message().contains(QStringLiteral("known_hosts")));
        }
        QVERIFY(!client->connected());
        QCOMPARE(SshTestKeys::ReadFile(knownHosts()), known);
    }

    // "/" stands for the login directory; relative paths go from the current directory; a
    // missing directory or a file is refused with 550 and the current directory stays.
    void changeDir_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("below"); // the current directory below the login directory
        QTest::addColumn<bool>("refused");  // the last step
        const QString blog = QStringLiteral("/blog/");
        QTest::newRow("blog") << "sshd" << QStringList{blog} << "/blog" << false;
        QTest::newRow("blog, login directory /")
            << "paramiko" << QStringList{blog} << "/blog" << false;
        QTest::newRow("relative") << "sshd" << QStringList{blog, QStringLiteral("pics")}
                                  << "/blog/pics" << false;
        QTest::newRow("up") << "sshd" << QStringList{QStringLiteral("/blog/pics"), ".."} << "/blog"
                            << false;
        QTest::newRow("never above /")
            << "sshd" << QStringList{QStringLiteral("/../../blog")} << "/blog" << false;
        QTest::newRow("back to /")
            << "sshd" << QStringList{blog, QStringLiteral("/")} << "" << false;
        QTest::newRow("missing") << "sshd" << QStringList{blog, QStringLiteral("/missing/")}
                                 << "/blog" << true;
        QTest::newRow("missing, login directory /")
            << "paramiko" << QStringList{QStringLiteral("/missing/")} << "" << true;
        QTest::newRow("a file") << "sshd" << QStringList{QStringLiteral("/blog/index.htm")} << ""
                                << true;
    }
    void changeDir() {
        QFETCH(QString, server);
        QFETCH(QStringList, steps);
        QFETCH(QString, below);
        QFETCH(bool, refused);
        AnyServer site(server, home());
        START_SERVER(site);
        QDir().mkpath(site.path(QStringLiteral("blog/pics")));
        site.put(QStringLiteral("blog/index.htm"), "<html>");
        auto client = ClientFor(site.account());
        client->connect();
        const QString last = steps.takeLast();
        for (const QString& step : std::as_const(steps))
            client->changeDir(step);
        if (refused) {
            try {
                client->changeDir(last);
                QFAIL("the directory was entered");
            } catch (const SiteError& error) {
                QCOMPARE(error.code(), 550);
                QVERIFY(error.message().startsWith(
                    QStringLiteral("Could not enter the directory ") + last));
            }
            QVERIFY(client->connected());
        } else {
            client->changeDir(last);
        }
        const QString expected = site.home() == QStringLiteral("/")
                                     ? (below.isEmpty() ? QStringLiteral("/") : below)
                                     : site.home() + below;
        QCOMPARE(client->currentDir(), expected);
    }

    // The whole round: a file of many pieces up and down, its size, the listings, a directory
    // and deleting; refusals carry 550 and name the step.
    void fileOperations_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("sshd") << "sshd";
        QTest::newRow("paramiko") << "paramiko";
    }
    void fileOperations() {
        QFETCH(QString, server);
        AnyServer site(server, home());
        START_SERVER(site);
        QDir().mkpath(site.path(QStringLiteral("blog")));
        site.put(QStringLiteral("blog/old.htm"), "old");
        auto client = ClientFor(site.account());
        Events events;
        client->setWorkEvents(events.handlers());
        client->connect();
        client->changeDir(QStringLiteral("/blog/"));

        // Not a multiple of any piece size, so the last piece is a short one.
        const QByteArray big = Noise(3 * kMiB + 12345);
        QTemporaryDir local;
        const QString source = local.filePath(QStringLiteral("big.bin"));
        SshTestKeys::WriteFile(source, big);
        client->put(source, QStringLiteral("big.bin"));
        QVERIFY(site.read(QStringLiteral("blog/big.bin")) == big);
        QVERIFY(events.wholeTransfer(big.size()));
        QCOMPARE(Mode(site.path(QStringLiteral("blog/big.bin"))), 0644U);

        const QString empty = local.filePath(QStringLiteral("empty.htm"));
        SshTestKeys::WriteFile(empty, QByteArray());
        client->put(empty, QStringLiteral("empty.htm"));
        QCOMPARE(site.read(QStringLiteral("blog/empty.htm")), QByteArray());

        QCOMPARE(client->size(QStringLiteral("big.bin")), qint64(big.size()));
        QCOMPARE(client->size(QStringLiteral("empty.htm")), qint64(0));
        QCOMPARE(client->size(QStringLiteral("/blog/old.htm")), qint64(3));
        QCOMPARE(client->size(QStringLiteral("missing.htm")), qint64(-1));
        client->makeDir(QStringLiteral("pics"));
        QVERIFY(QFileInfo(site.path(QStringLiteral("blog/pics"))).isDir());
        QCOMPARE(client->size(QStringLiteral("pics")), qint64(-1));

        QStringList names;
        client->list(names);
        names.sort();
        QCOMPARE(names, (QStringList{"big.bin", "empty.htm", "old.htm", "pics"}));
        QStringList files = client->listFiles();
        files.sort();
        QCOMPARE(files, (QStringList{"big.bin", "empty.htm", "old.htm"}));

        events.clear();
        const QString target = local.filePath(QStringLiteral("down.bin"));
        SshTestKeys::WriteFile(target, "previous");
        client->get(QStringLiteral("big.bin"), target);
        QVERIFY(SshTestKeys::ReadFile(target) == big);
        QVERIFY(events.wholeTransfer(big.size()));
        client->get(QStringLiteral("empty.htm"), target);
        QCOMPARE(SshTestKeys::ReadFile(target), QByteArray());
        client->get(QStringLiteral("old.htm"), target);
        QCOMPARE(SshTestKeys::ReadFile(target), QByteArray("old"));

        client->remove(QStringLiteral("big.bin"));
        QVERIFY(!QFile::exists(site.path(QStringLiteral("blog/big.bin"))));

        const auto refused = [&](const std::function<void()>& step, const QString& start) {
            try {
                step();
            } catch (const SiteError& error) {
                QCOMPARE(error.code(), 550);
                QVERIFY2(error.message().startsWith(start), qPrintable(error.message()));
                return;
            }
            QFAIL(qPrintable(QStringLiteral("not refused: ") + start));
        };
        refused([&] { client->remove(QStringLiteral("big.bin")); },
                QStringLiteral("Could not delete big.bin: "));
        refused([&] { client->makeDir(QStringLiteral("pics")); },
                QStringLiteral("Could not create the directory pics: "));
        refused([&] { client->get(QStringLiteral("gone.htm"), target); },
                QStringLiteral("Could not download gone.htm: "));
        refused([&] { client->put(source, QStringLiteral("nowhere/big.bin")); },
                QStringLiteral("Could not send nowhere/big.bin: "));
        QCOMPARE(SshTestKeys::ReadFile(target), QByteArray("old"));
        QVERIFY(client->connected());
    }

    // SFTP moves every file as it is, whatever the transfer type.
    void textKeepsLineEnds() {
        SftpTestServer server;
        auto client = ClientFor(server.account());
        client->setTransferType(RemoteSite::TransferType::Ascii);
        client->connect();
        // Mixes CRLF, a lone LF and an empty line, so a conversion in either direction would
        // change the bytes. The server's copy is checked before the way back, because two opposite
        // conversions would otherwise cancel out.
        const QByteArray text = "<p>one</p>\r\n<p>two</p>\n\r\n";
        QTemporaryDir local;
        SshTestKeys::WriteFile(local.filePath(QStringLiteral("page.htm")), text);
        client->put(local.filePath(QStringLiteral("page.htm")), QStringLiteral("page.htm"));
        QCOMPARE(server.read(QStringLiteral("page.htm")), text);
        client->get(QStringLiteral("page.htm"), local.filePath(QStringLiteral("back.htm")));
        QCOMPARE(SshTestKeys::ReadFile(local.filePath(QStringLiteral("back.htm"))), text);
    }

    // Renaming onto an existing file replaces it in one step with posix-rename. A plain rename
    // onto an existing name is refused, and the client never deletes the old file by itself:
    // only the upload, which knows whether the replacement is complete, may do that.
    void renameOverExisting_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("sourceThere");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QStringList>("operations");
        const QString rename = QStringLiteral("/blog/new.part /blog/index.htm");
        QTest::newRow("sshd") << "sshd" << QStringList() << true << true << QStringList();
        QTest::newRow("posix-rename") << "paramiko" << QStringList() << true << true
                                      << QStringList{QStringLiteral("POSIX-RENAME ") + rename};
        QTest::newRow("plain rename")
            << "paramiko" << QStringList{QStringLiteral("--no-posix-rename")} << true << false
            << QStringList{QStringLiteral("RENAME ") + rename};
        QTest::newRow("plain rename, nothing to rename")
            << "paramiko" << QStringList{QStringLiteral("--no-posix-rename")} << false << false
            << QStringList{QStringLiteral("RENAME ") + rename};
    }
    void renameOverExisting() {
        QFETCH(QString, server);
        QFETCH(QStringList, options);
        QFETCH(bool, sourceThere);
        QFETCH(bool, replaced);
        QFETCH(QStringList, operations);
        AnyServer site(server, home(), options);
        START_SERVER(site);
        site.put(QStringLiteral("blog/index.htm"), "old page");
        if (sourceThere)
            site.put(QStringLiteral("blog/new.part"), "new page");
        auto client = ClientFor(site.account());
        client->connect();
        client->changeDir(QStringLiteral("/blog/"));
        if (site.paramiko)
            site.paramiko->clearLog();
        if (replaced) {
            client->rename(QStringLiteral("new.part"), QStringLiteral("index.htm"));
            QCOMPARE(site.read(QStringLiteral("blog/index.htm")), QByteArray("new page"));
            QVERIFY(!QFile::exists(site.path(QStringLiteral("blog/new.part"))));
        } else {
            try {
                client->rename(QStringLiteral("new.part"), QStringLiteral("index.htm"));
                QFAIL("renamed onto an existing name");
            } catch (const SiteError& error) {
                QCOMPARE(error.code(), 550);
                QVERIFY(error.message().startsWith(
                    QStringLiteral("Could not rename new.part to index.htm: ")));
            }
            QCOMPARE(site.read(QStringLiteral("blog/index.htm")), QByteArray("old page"));
            QCOMPARE(QFile::exists(site.path(QStringLiteral("blog/new.part"))), sourceThere);
        }
        if (site.paramiko)
            QCOMPARE(site.paramiko->operations(), operations);
    }

    // Several files on one channel: the OPENs of all of them reach the server before the first
    // is closed, every file that the server takes arrives whole, and one that it refuses fails
    // alone. The renames that follow go together as well, each with its own result: a plain
    // RENAME is refused onto an existing name, as SFTP version 3 servers do.
    void batchOnOneChannel_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<bool>>("renamed");
        QTest::newRow("paramiko") << "paramiko" << QStringList() << QList<bool>{true, true, false};
        QTest::newRow("paramiko, plain rename")
            << "paramiko" << QStringList{QStringLiteral("--no-posix-rename")}
            << QList<bool>{false, true, false};
        QTest::newRow("sshd") << "sshd" << QStringList() << QList<bool>{true, true, false};
    }
    void batchOnOneChannel() {
        QFETCH(QString, server);
        QFETCH(QStringList, options);
        QFETCH(QList<bool>, renamed);
        AnyServer site(server, home(), options);
        START_SERVER(site);
        // Longer than the new a.htm on purpose: an upload that did not cut the file to its new
        // length would leave the tail of this text and fail the comparison.
        site.put(QStringLiteral("blog/a.htm"), "an older and longer a.htm that the batch replaces");
        QTemporaryDir local;
        const QList<QPair<QString, QByteArray>> files = {
            {QStringLiteral("a.htm"), "<p>a</p>"},
            {QStringLiteral("big.jpg"), Noise(3 * kMiB / 2, 11)},
            {QStringLiteral("missing/b.htm"), "refused: no such folder"},
            {QStringLiteral("empty.txt"), QByteArray()},
            {QStringLiteral("c.htm"), Noise(70000, 12)},
        };
        std::vector<SftpClient::BatchFile> batch;
        for (qsizetype i = 0; i < files.size(); ++i) {
            // The local files are named 0, 1, 2 and so on, so a remote name with a folder in it
            // needs no such folder on the local side.
            const QString path = local.filePath(QString::number(i));
            SshTestKeys::WriteFile(path, files[i].second);
            batch.push_back({path, files[i].first});
        }
        auto client = ClientFor(site.account());
        Events events;
        client->setWorkEvents(events.handlers());
        client->connect();
        client->changeDir(QStringLiteral("/blog/"));
        if (site.paramiko)
            site.paramiko->clearLog();

        // The result has one entry per file, in the order of the batch: empty for a file that
        // arrived, else its error message. A refusal of a single file is reported this way and not
        // thrown.
        const std::vector<QString> failures = client->putBatch(batch);

        QCOMPARE(failures.size(), batch.size());
        qint64 total = 0;
        qint64 arrived = 0;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString& name = files[i].first;
            total += files[i].second.size();
            if (name.startsWith(QLatin1String("missing/"))) {
                QVERIFY2(failures[std::size_t(i)].startsWith(
                             QStringLiteral("Could not send missing/b.htm: ")),
                         qPrintable(failures[std::size_t(i)]));
                continue;
            }
            QVERIFY2(failures[std::size_t(i)].isEmpty(), qPrintable(failures[std::size_t(i)]));
            QVERIFY2(site.read(QStringLiteral("blog/") + name) == files[i].second,
                     qPrintable(name));
            arrived += files[i].second.size();
        }
        // One transfer: all of the bytes announced, those that arrived reported.
        QCOMPARE(events.begins, QList<qint64>{total});
        QCOMPARE(events.ends, 1);
        QVERIFY(!events.progress.isEmpty());
        QCOMPARE(events.progress.last(), arrived);
        QVERIFY(std::is_sorted(events.progress.begin(), events.progress.end()));
        if (site.paramiko) {
            const QStringList operations = site.paramiko->operations();
            // indexOf() and lastIndexOf() compare the expression with a whole entry, while
            // filter() further down accepts a match anywhere, hence its "^". The last OPEN must
            // come before the first CLOSE; a client that sent the files one after the other would
            // log a CLOSE between them. The count of OPENs includes the refused file and shows
            // that none was tried twice.
            const qsizetype firstClose =
                operations.indexOf(QRegularExpression(QStringLiteral("CLOSE .*")));
            const qsizetype lastOpen =
                operations.lastIndexOf(QRegularExpression(QStringLiteral("OPEN .* write")));
            QVERIFY2(firstClose > 0 && lastOpen >= 0 && lastOpen < firstClose,
                     qPrintable(operations.join(QLatin1Char('\n'))));
            QCOMPARE(operations.filter(QRegularExpression(QStringLiteral("^OPEN "))).size(),
                     files.size());
        }

        // The connection goes on after the refusal.
        QVERIFY(client->connected());
        // Three cases for the renames: a.htm exists, d.htm is a new name, and gone.part has no
        // source. With posix-rename the results are taken, taken, refused; with the plain rename
        // the first is refused too, and a.htm keeps what the batch uploaded.
        site.put(QStringLiteral("blog/x.part"), "new a");
        site.put(QStringLiteral("blog/y.part"), "new d");
        const std::vector<QString> renames =
            client->renameBatch({{QStringLiteral("x.part"), QStringLiteral("a.htm")},
                                 {QStringLiteral("y.part"), QStringLiteral("d.htm")},
                                 {QStringLiteral("gone.part"), QStringLiteral("e.htm")}});
        QCOMPARE(renames.size(), std::size_t(3));
        for (std::size_t i = 0; i < renames.size(); ++i)
            QVERIFY2(renames[i].isEmpty() == renamed[qsizetype(i)], qPrintable(renames[i]));
        QVERIFY2(renames[2].startsWith(QStringLiteral("Could not rename gone.part to e.htm: ")),
                 qPrintable(renames[2]));
        QCOMPARE(site.read(QStringLiteral("blog/a.htm")),
                 renamed[0] ? QByteArray("new a") : QByteArray("<p>a</p>"));
        QCOMPARE(site.read(QStringLiteral("blog/d.htm")), QByteArray("new d"));
        QVERIFY(!QFile::exists(site.path(QStringLiteral("blog/e.htm"))));
        QVERIFY(client->connected());
    }

    // Renames within the batch: a file takes its new name only once every WRITE and its CLOSE
    // have been answered with success, so a file whose write the server refuses keeps the
    // published name as it was; a refused rename fails its file alone and leaves it under the
    // name it was written to. A plain RENAME is refused onto an existing name.
    void batchRenamesWhenWhole_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("ontoNames");
        QTest::newRow("posix-rename")
            << QStringList{QStringLiteral("--refuse-write"), QStringLiteral("c.htm.part")} << true;
        QTest::newRow("plain rename")
            << QStringList{QStringLiteral("--refuse-write"), QStringLiteral("c.htm.part"),
                           QStringLiteral("--no-posix-rename")}
            << false;
    }
    void batchRenamesWhenWhole() {
        QFETCH(QStringList, options);
        QFETCH(bool, ontoNames);
        SftpTestServer server(options);
        server.put(QStringLiteral("blog/a.htm"), "old a");
        server.put(QStringLiteral("blog/c.htm"), "old c");
        struct File {
            QString written;
            QByteArray bytes;
            QString renameTo;
        };
        const QList<File> files = {
            {QStringLiteral("a.htm.part"), "new a", QStringLiteral("a.htm")},
            {QStringLiteral("big.jpg.part"), Noise(3 * kMiB / 2, 5), QStringLiteral("big.jpg")},
            {QStringLiteral("c.htm.part"), Noise(100000, 6), QStringLiteral("c.htm")},
            {QStringLiteral("d.htm.part"), "new d", QStringLiteral("missing/d.htm")},
            {QStringLiteral("e.htm"), "new e", QString()},
        };
        QTemporaryDir local;
        std::vector<SftpClient::BatchFile> batch;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString path = local.filePath(QString::number(i));
            SshTestKeys::WriteFile(path, files[i].bytes);
            batch.push_back({path, files[i].written, nullptr, files[i].renameTo});
        }
        auto client = ClientFor(server.account());
        client->connect();
        client->changeDir(QStringLiteral("/blog/"));
        server.clearLog();

        const std::vector<QString> failures = client->putBatch(batch);

        QCOMPARE(failures.size(), batch.size());
        if (ontoNames) {
            QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0]));
            QCOMPARE(server.read(QStringLiteral("blog/a.htm")), QByteArray("new a"));
            QVERIFY(!server.has(QStringLiteral("blog/a.htm.part")));
        } else {
            QVERIFY2(
                failures[0].startsWith(QStringLiteral("Could not rename a.htm.part to a.htm: ")),
                qPrintable(failures[0]));
            QCOMPARE(server.read(QStringLiteral("blog/a.htm")), QByteArray("old a"));
            QCOMPARE(server.read(QStringLiteral("blog/a.htm.part")), QByteArray("new a"));
        }
        QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1]));
        QVERIFY(server.read(QStringLiteral("blog/big.jpg")) == files[1].bytes);
        QVERIFY(!server.has(QStringLiteral("blog/big.jpg.part")));
        QVERIFY2(failures[2].startsWith(QStringLiteral("Could not send c.htm.part: ")),
                 qPrintable(failures[2]));
        QCOMPARE(server.read(QStringLiteral("blog/c.htm")), QByteArray("old c"));
        QVERIFY2(failures[3].startsWith(
                     QStringLiteral("Could not rename d.htm.part to missing/d.htm: ")),
                 qPrintable(failures[3]));
        QCOMPARE(server.read(QStringLiteral("blog/d.htm.part")), QByteArray("new d"));
        QVERIFY2(failures[4].isEmpty(), qPrintable(failures[4]));
        QCOMPARE(server.read(QStringLiteral("blog/e.htm")), QByteArray("new e"));

        const QStringList operations = server.operations();
        const QString log = operations.join(QLatin1Char('\n'));
        QVERIFY2(operations.contains(QStringLiteral("WRITE refused /blog/c.htm.part")),
                 qPrintable(log));
        // The file whose write was refused is never renamed; every other one only after its
        // CLOSE, and the new file not at all.
        QVERIFY2(operations.filter(QStringLiteral("RENAME /blog/c.htm.part")).isEmpty(),
                 qPrintable(log));
        QVERIFY2(operations.filter(QStringLiteral("RENAME /blog/e.htm")).isEmpty(),
                 qPrintable(log));
        const QRegularExpression rename(QStringLiteral("^(POSIX-)?RENAME (\\S+) "));
        for (const QString name : {"a.htm.part", "big.jpg.part", "d.htm.part"}) {
            const qsizetype closed = operations.indexOf(QStringLiteral("CLOSE /blog/") + name);
            qsizetype renamed = -1;
            for (qsizetype i = 0; i < operations.size() && renamed < 0; ++i)
                if (rename.match(operations[i]).captured(2) == QStringLiteral("/blog/") + name)
                    renamed = i;
            QVERIFY2(closed >= 0 && renamed > closed, qPrintable(name + QLatin1Char('\n') + log));
        }
        QVERIFY(client->connected());
    }

    // A batch that a lost connection or a stop request ends: the whole call fails, the one as a
    // lost connection (code 0) and the other as stopped, and the connection is closed.
    void batchStopped_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("stopRequest");
        QTest::newRow("dropped") << "--drop-on-write=300000" << false;
        QTest::newRow("stop request") << "--stall-write" << true;
    }
    void batchStopped() {
        QFETCH(QString, fault);
        QFETCH(bool, stopRequest);
        SftpTestServer server({fault});
        auto client = ClientFor(server.account(), 60000);
        Events events;
        client->setWorkEvents(events.handlers());
        client->connect();
        QTemporaryDir local;
        std::vector<SftpClient::BatchFile> batch;
        for (int i = 0; i < 3; ++i) {
            const QString path = local.filePath(QString::number(i));
            SshTestKeys::WriteFile(path, Noise(kMiB / 2, quint32(i)));
            batch.push_back({path, QStringLiteral("file%1.bin").arg(i)});
        }
        std::thread stopper;
        if (stopRequest)
            stopper = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                client->requestAbort();
            });
        bool aborted = false;
        try {
            client->putBatch(batch);
            QFAIL("the batch went through");
        } catch (const SiteAborted&) {
            aborted = true;
        } catch (const SiteError& error) {
            QCOMPARE(error.code(), 0);
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("Could not send file0.bin, file1.bin, file2.bin: ")),
                     qPrintable(error.message()));
        }
        if (stopper.joinable())
            stopper.join();
        QCOMPARE(aborted, stopRequest);
        QCOMPARE(events.ends, 1);
        client->clearAbortRequest();
        QVERIFY(!client->connected());
    }

    // A WRITE that the server refuses fails the upload, small file or large, although its CLOSE
    // went out behind the last WRITE before any answer came; the connection goes on.
    void refusedWrite() {
        SftpTestServer server({QStringLiteral("--refuse-write"), QStringLiteral("full.htm")});
        auto client = ClientFor(server.account());
        client->connect();
        QTemporaryDir local;
        for (const qsizetype size : {qsizetype{5}, 2 * kMiB}) {
            const QString path = local.filePath(QString::number(size));
            SshTestKeys::WriteFile(path, Noise(size));
            try {
                client->put(path, QStringLiteral("full.htm"));
                QFAIL("the refused upload went through");
            } catch (const SiteAborted&) {
                QFAIL("reported as stopped by the user");
            } catch (const SiteError& error) {
                QCOMPARE(error.code(), 550);
                QVERIFY2(error.message().startsWith(QStringLiteral("Could not send full.htm: ")),
                         qPrintable(error.message()));
            }
            QVERIFY(client->connected());
            client->put(path, QStringLiteral("next.htm"));
            QVERIFY(server.read(QStringLiteral("next.htm")) == Noise(size));
        }
        QVERIFY(server.operations().contains(QStringLiteral("WRITE refused /full.htm")));
    }

    // A connection cut during an upload: code 0, and the client knows it is not connected.
    void droppedTransfer() {
        SftpTestServer server({QStringLiteral("--drop-on-write=100000")});
        auto client = ClientFor(server.account());
        client->connect();
        QTemporaryDir local;
        SshTestKeys::WriteFile(local.filePath(QStringLiteral("big.bin")), Noise(2 * kMiB));
        try {
            client->put(local.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin"));
            QFAIL("the upload went through");
        } catch (const SiteAborted&) {
            QFAIL("reported as stopped by the user");
        } catch (const SiteError& error) {
            QCOMPARE(error.code(), 0);
            QVERIFY2(error.message().startsWith(QStringLiteral("Could not send big.bin: ")),
                     qPrintable(error.message()));
        }
        QVERIFY(!client->connected());
    }

    // A server that stops answering during an upload: the time-out ends the upload with the
    // connection closed; a stop request from another thread ends it within about a second, and
    // every operation after it, until the request is cleared.
    void stalledTransfer_data() {
        QTest::addColumn<bool>("stopRequest");
        QTest::newRow("time-out") << false;
        QTest::newRow("stop request") << true;
    }
    void stalledTransfer() {
        QFETCH(bool, stopRequest);
        SftpTestServer server({QStringLiteral("--stall-write")});
        auto client = ClientFor(server.account(), stopRequest ? 60000 : 1000);
        client->connect();
        QTemporaryDir local;
        const QString source = local.filePath(QStringLiteral("big.bin"));
        SshTestKeys::WriteFile(source, Noise(8 * kMiB));

        QElapsedTimer sinceRequest;
        std::thread stopper;
        if (stopRequest)
            stopper = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                sinceRequest.start();
                client->requestAbort();
            });
        QElapsedTimer timer;
        timer.start();
        bool aborted = false;
        try {
            client->put(source, QStringLiteral("big.bin"));
        } catch (const SiteAborted&) {
            aborted = true;
        } catch (const SiteError& error) {
            QCOMPARE(error.code(), 0);
            QVERIFY2(error.message().contains(QStringLiteral("within 1 second")),
                     qPrintable(error.message()));
        }
        const qint64 elapsed = stopRequest ? sinceRequest.elapsed() : timer.elapsed();
        if (stopper.joinable())
            stopper.join();
        QCOMPARE(aborted, stopRequest);
        QVERIFY2(elapsed < (stopRequest ? 1200 : 4000), qPrintable(QString::number(elapsed)));
        if (!stopRequest) {
            QVERIFY(!client->connected());
            return;
        }
        QVERIFY_THROWS_EXCEPTION(SiteAborted, client->connect());
        QVERIFY_THROWS_EXCEPTION(SiteAborted, client->size(QStringLiteral("big.bin")));
        client->clearAbortRequest();
        if (!client->connected())
            client->connect();
        QCOMPARE(client->size(QStringLiteral("missing")), qint64(-1));
    }

    // Hostile servers end with an error naming the server, in bounded time, with the connection
    // closed: replies to requests never made (kept for nobody and looking like progress, they
    // once grew memory without end), and directory reads that never reach their end.
    void hostileServers_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("replies to no request") << "--stray-replies=3"
                                               << "answered a request that was never made";
        QTest::newRow("directory reads without end") << "--endless-readdir"
                                                     << "sent a directory listing without end";
    }
    void hostileServers() {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        SftpTestServer server({option});
        auto client = ClientFor(server.account(), 3000);
        QElapsedTimer timer;
        timer.start();
        QString message;
        try {
            client->connect();
            QStringList names;
            client->list(names);
        } catch (const SiteError& error) {
            message = error.message();
        }
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("127.0.0.1")), qPrintable(message));
        QVERIFY(!client->connected());
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }

    // abort() from a work event's handler stops the transfer; the connection stays usable.
    void abortFromProgress_data() {
        QTest::addColumn<bool>("upload");
        QTest::newRow("put") << true;
        QTest::newRow("get") << false;
    }
    void abortFromProgress() {
        QFETCH(bool, upload);
        SftpTestServer server;
        const QByteArray big = Noise(6 * kMiB);
        server.put(QStringLiteral("big.bin"), big);
        auto client = ClientFor(server.account());
        int ends = 0;
        client->setWorkEvents(
            {[](std::int64_t) {}, [&](std::int64_t) { client->abort(); }, [&] { ++ends; }});
        client->connect();
        QTemporaryDir local;
        const QString path = local.filePath(QStringLiteral("big.bin"));
        SshTestKeys::WriteFile(path, upload ? Noise(6 * kMiB, 9) : QByteArray("mine"));
        if (upload)
            QVERIFY_THROWS_EXCEPTION(SiteAborted, client->put(path, QStringLiteral("big.bin")));
        else
            QVERIFY_THROWS_EXCEPTION(SiteAborted, client->get(QStringLiteral("big.bin"), path));
        QCOMPARE(ends, 1);
        if (!upload)
            QCOMPARE(SshTestKeys::ReadFile(path), QByteArray("mine"));
        QVERIFY(client->connected());
        client->setWorkEvents({});
        client->put(path, QStringLiteral("again.bin"));
        QCOMPARE(server.read(QStringLiteral("again.bin")), SshTestKeys::ReadFile(path));
    }

    // A file that has more bytes than the server reported: the download fails and the local
    // file stays as it was, with no temporary file left beside it.
    void getBeyondReportedSize() {
        SftpTestServer server({QStringLiteral("--undersize"), QStringLiteral("grown.htm")});
        server.put(QStringLiteral("grown.htm"), Noise(200000));
        auto client = ClientFor(server.account());
        client->connect();
        QTemporaryDir local;
        const QString target = local.filePath(QStringLiteral("grown.htm"));
        SshTestKeys::WriteFile(target, "kept");
        try {
            client->get(QStringLiteral("grown.htm"), target);
            QFAIL("the download went through");
        } catch (const SiteError& error) {
            QVERIFY2(error.message().contains(QStringLiteral("100000 bytes")),
                     qPrintable(error.message()));
        }
        QCOMPARE(SshTestKeys::ReadFile(target), QByteArray("kept"));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files), QStringList{"grown.htm"});
        QVERIFY(client->connected());
    }

    // No server, or one that never speaks: connect() fails with code 0 within the time-out,
    // or at once on a stop request from another thread.
    void deadServer_data() {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("stopRequest");
        QTest::newRow("nothing listens") << false << false;
        QTest::newRow("silent server") << true << false;
        QTest::newRow("silent server, stop request") << true << true;
    }
    void deadServer() {
        QFETCH(bool, listening);
        QFETCH(bool, stopRequest);
        // A socket that listens (the system completes the connection) but never answers.
        std::unique_ptr<LoopbackSockets::Listener> silent;
        SiteAccount account;
        account.protocol = SiteProtocol::Sftp;
        account.host = QStringLiteral("127.0.0.1");
        account.user = QStringLiteral("blogger");
        account.password = QStringLiteral("pw");
        if (listening) {
            silent = std::make_unique<LoopbackSockets::Listener>();
            account.port = silent->port();
        } else {
            account.port = SshdServer::FreePort();
        }
        auto client = ClientFor(account, stopRequest ? 60000 : 1000);
        std::thread stopper;
        if (stopRequest)
            stopper = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                client->requestAbort();
            });
        QElapsedTimer timer;
        timer.start();
        bool aborted = false;
        try {
            client->connect();
            QFAIL("connected to no server");
        } catch (const SiteAborted&) {
            aborted = true;
        } catch (const SiteError& error) {
            QCOMPARE(error.code(), 0);
            QVERIFY(error.message().contains(QStringLiteral("127.0.0.1")));
        }
        const qint64 elapsed = timer.elapsed();
        if (stopper.joinable())
            stopper.join();
        QCOMPARE(aborted, stopRequest);
        QVERIFY2(elapsed < 1500 + (stopRequest ? 300 : 0), qPrintable(QString::number(elapsed)));
        QVERIFY(!client->connected());
    }

    // A connection that the server has closed is noticed by connected().
    void serverGone() {
        SftpTestServer server;
        auto client = ClientFor(server.account());
        client->connect();
        QVERIFY(client->connected());
        server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!client->connected(), 3000);
        QVERIFY_THROWS_EXCEPTION(SiteError, client->size(QStringLiteral("index.htm")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// here because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSftpClient)
#include "tst_sftpclient.moc"
