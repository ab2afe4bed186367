// The publishing commands over each protocol, against real servers on loopback: plain FTP on
// pyftpdlib, FTP over TLS on vsftpd, SFTP on OpenSSH's sshd (key login) and on a paramiko server
// (password login). The commands send the same steps on every protocol; these tests look at what
// arrives on the server and what the user is told.

#include "SiteServers.h"
#include "TempTrash.h"
#include "app/StartUp.h"
#include "blog/PageMerge.h"
#include "core/CommandError.h"
#include "publish/Cleanup.h"
#include "publish/FullUpload.h"
#include "publish/PostUpload.h"
#include "publish/SiteConnection.h"
#include "publish/Sync.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// What Upload Complete asks once connected.
const QString kCleanupQuestion = QStringLiteral("Delete oldest files locally and from FTP-Server?");

} // namespace

class TestProtocols : public QObject {
    Q_OBJECT

    // Pictures that the clean-up deletes locally go to this Trash.
    TempTrash m_trash;

private slots:
    void init();
    void commands_data();
    void commands();
    void accountFailures_data();
    void accountFailures();
    void droppedTransferIsRetried_data();
    void droppedTransferIsRetried();
    void certificateQuestion_data();
    void certificateQuestion();
    void hostKeyQuestion();

private:
    // Every row runs with a HOME of its own, so that no real known_hosts is read or written.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestProtocols::init() {
    m_home = UseRowHome();
}

void TestProtocols::commands_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind :
         {"ftp", "ftps", "ftps implicit", "sftp key", "sftp password", "ftp ipv6", "ftps ipv6",
          "sftp ipv6", "proftpd ftp", "proftpd ftps", "proftpd sftp", "pure-ftpd ftp",
          "pure-ftpd ftps", "pure-ftpd one per address"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Upload Complete, UPLOAD POST twice (the second replaces what the first sent), Sync From Server
// into an empty folder, the start-up fetch of a missing file and the clean-up of old pictures,
// one after the other on one server.
void TestProtocols::commands() {
    QFETCH(QString, kind);
    AnyServer server(kind, m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));

    TempBlog blog;
    SiteShell shell;
    shell.client.setReadTimeout(10000);
    ServeBlog(server, blog, m_home->path());

    // Upload Complete, without the clean-up it offers first.
    shell.answers = {false};
    QCOMPARE(Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); }), QString());
    QCOMPARE(shell.messages, QStringList());
    for (const QString& name : kTextFiles + kPictures)
        QCOMPARE(server.read(name), server.asStored(name, blog.read(name)));
    QCOMPARE(server.read(QStringLiteral("css/morvane.css")),
             server.asStored(QStringLiteral("morvane.css"),
                             blog.read(QStringLiteral("css/morvane.css"))));
    QVERIFY(!server.has(QStringLiteral("preview.htm")));

    // UPLOAD POST of two posts: the files it replaces go up under a temporary name first, and
    // none of those is left behind.
    blog.state.pictureName = QStringLiteral("Sep22-4615");
    blog.state.newPictureNeeded = false;
    for (const QString headline : {"First over the wire", "Second over the wire"}) {
        QCOMPARE(
            Run([&] { Publish::uploadPost(blog.state, shell, shell.session, Draft(headline)); }),
            QString());
        QCOMPARE(shell.messages, QStringList());
        QVERIFY(server.read(QStringLiteral("file0.htm")).contains(headline.toUtf8()));
        QVERIFY(server.read(QStringLiteral("index.htm")).contains(headline.toUtf8()));
    }
    QVERIFY(server.read(QStringLiteral("file1.htm")).contains("First over the wire"));
    for (const QString& name : kTextFiles)
        QCOMPARE(server.read(name), server.asStored(name, blog.read(name)));
    for (const QString& name : server.names())
        QVERIFY2(!name.endsWith(QStringLiteral(".morvane-part")), qPrintable(name));

    // Sync From Server brings every blog file back into an empty folder, byte for byte as the
    // server holds it.
    TempBlog copy;
    QDir().mkpath(copy.path(QStringLiteral("css")));
    server.configure(copy.state.config);
    QCOMPARE(Run([&] { Publish::syncFromServer(copy.state, shell, shell.session); }), QString());
    QCOMPARE(shell.messages, QStringList());
    for (const QString& name : kTextFiles + kPictures)
        QCOMPARE(copy.read(name), server.read(name));
    QCOMPARE(copy.read(QStringLiteral("css/morvane.css")),
             server.read(QStringLiteral("css/morvane.css")));

    // The start-up fetch of a file missing on disk, the style sheet from the css folder.
    TempBlog fresh;
    server.configure(fresh.state.config);
    QDir().mkpath(fresh.path(QStringLiteral("css")));
    shell.answers = {true};
    StartUp::ensureBlogFile(fresh.state, shell, shell.session, QStringLiteral("morvane.css"),
                            QStringLiteral("css"), QStringLiteral("default"));
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(fresh.read(QStringLiteral("css/morvane.css")),
             blog.read(QStringLiteral("css/morvane.css")));

    // The clean-up deletes the ten oldest of twelve pictures here and on the server.
    QStringList pictures;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("Jan%1-0000.jpg").arg(i + 10);
        blog.write(name, PictureBytes(100 + i));
        SetWriteTime(blog.path(name),
                     QDateTime(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC).addDays(i));
        server.put(name, PictureBytes(100 + i));
        pictures << name;
    }
    for (const QString& name : kPictures)
        SetWriteTime(blog.path(name), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    shell.answers = {true};
    QCOMPARE(Run([&] { Publish::cleanupOldFiles(blog.state, shell, shell.session); }), QString());
    // The one message says where the pictures deleted here went.
    QCOMPARE(shell.messages.size(), 1);
    QVERIFY2(shell.messages.first().startsWith(
                 QStringLiteral("10 local file(s) that the clean-up deleted went to the Trash")),
             qPrintable(shell.messages.first()));
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(server.has(pictures[i]), i >= 10);
        QCOMPARE(blog.exists(pictures[i]), i >= 10);
    }
    QVERIFY(!shell.session.site().connected());
}

void TestProtocols::accountFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failure");
    for (const char* kind : {"ftp", "ftps", "sftp key", "sftp password"})
        for (const char* failure : {"wrong login", "missing directory"})
            QTest::addRow("%s, %s", kind, failure)
                << QString::fromLatin1(kind) << QString::fromLatin1(failure);
}

// A refused login and a blog directory that is not there end the command with the same message
// on every protocol, with no connection left open and the password never shown.
void TestProtocols::accountFailures() {
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    AnyServer server(kind, m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    TempBlog blog;
    SiteShell shell;
    ServeBlog(server, blog, m_home->path());
    if (failure == QLatin1String("missing directory")) {
        blog.state.config.directory = QStringLiteral("nowhere");
    } else if (kind == QLatin1String("sftp key") || kind == QLatin1String("ftps")) {
        // Key login for a user whose key the server does not know; vsftpd takes any password
        // of its anonymous user, and no other user.
        blog.state.config.user = QStringLiteral("nobody");
    } else {
        blog.state.config.password = QStringLiteral("wrong-secret");
    }
    shell.answers = {false};

    Publish::uploadComplete(blog.state, shell, shell.session);

    // The known first line, then the reason in plain words.
    const QString reason =
        failure == QLatin1String("missing directory")
            ? QStringLiteral("The folder /nowhere/ does not exist on the server.")
            : QStringLiteral("The server refused the login of user %1.")
                  .arg(blog.state.config.user);
    QCOMPARE(shell.messages, QStringList{QStringLiteral("Check FTP access data!\n\n") + reason});
    QVERIFY(!shell.session.site().connected());
    QVERIFY(!server.has(QStringLiteral("index.htm")));
    const QString seen = (shell.statuses + shell.messages + shell.questions).join(u'\n');
    QVERIFY(!seen.contains(QStringLiteral("wrong-secret")));
}

void TestProtocols::droppedTransferIsRetried_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("faults");

    QTest::addColumn<QString>("retried");

    QTest::newRow("ftp") << "ftp" << QStringList{"--drop-once", "file3.htm"} << "file3.htm";
    // paramiko cuts every connection after 301000 bytes of file writes: inside the second
    // picture of 200000 bytes on the first connection, the third on the second; the retry of
    // each cut file fits on a new one, and so does the page.
    QTest::newRow("sftp") << "sftp password" << QStringList{"--drop-on-write", "301000"}
                          << kPictures.at(1);
}

// A connection that drops in the middle of a file: the file goes up again on a new connection
// and the command completes.
void TestProtocols::droppedTransferIsRetried() {
    QFETCH(QString, kind);
    QFETCH(QStringList, faults);
    QFETCH(QString, retried);
    AnyServer server(kind, m_home->path(), faults);
    server.trustHostKey(m_home->path());

    TempBlog blog;
    MakeBlog(blog);
    SiteShell shell;
    if (retried == QLatin1String("file3.htm")) {
        blog.write(retried, TextBytes("file3", 300000));
        PageMerge::mergeHtml(blog.state, shell, false);
    }
    server.configure(blog.state.config);
    shell.answers = {false};

    Publish::uploadComplete(blog.state, shell, shell.session);

    QCOMPARE(shell.messages, QStringList());
    QVERIFY2(shell.statuses.contains(QStringLiteral("retry 1 of 2: ") + retried),
             qPrintable(shell.statuses.join(u'\n')));
    for (const QString& name : kTextFiles + kPictures)
        QCOMPARE(server.read(name), blog.read(name));
}

void TestProtocols::certificateQuestion_data() {
    QTest::addColumn<bool>("trust");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
}

// A self-signed certificate: the question shows what the user needs to decide; Yes connects and
// keeps the fingerprint with the account, No ends the command with nothing sent. A later
// certificate that differs is refused with a warning.
void TestProtocols::certificateQuestion() {
    QFETCH(bool, trust);
    AnyServer server(QStringLiteral("ftps self-signed"), m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    const QString pem = Certificates().server(QStringLiteral("self-signed"));
    const QString fingerprint = TestCertificates::Fingerprint(pem);
    QVERIFY(!fingerprint.isEmpty());

    TempBlog blog;
    MakeBlog(blog);
    SiteShell shell;
    server.configure(blog.state.config);
    shell.answers = {trust};

    Publish::uploadComplete(blog.state, shell, shell.session);

    QCOMPARE(shell.questions.size(), trust ? 2 : 1);
    if (trust)
        QCOMPARE(shell.questions.at(1), kCleanupQuestion);
    const QString question = shell.questions.at(0);
    QVERIFY2(question.startsWith(
                 QStringLiteral("The certificate of 127.0.0.1 (port %1) could not be verified: "
                                "self-signed certificate.")
                     .arg(blog.state.config.port)),
             qPrintable(question));
    // Return alone must not trust it: No is the question's default.
    QCOMPARE(shell.defaultNoQuestions, QStringList{question});
    if (!trust)
        QCOMPARE(shell.statuses.last(),
                 QStringLiteral("nothing sent: the certificate was not trusted"));
    QVERIFY2(question.contains(QStringLiteral("Subject: CN=self-signed,O=Morvane Tests")),
             qPrintable(question));
    QVERIFY2(question.contains(fingerprint), qPrintable(question));
    QVERIFY2(question.endsWith(QStringLiteral("Trust this certificate for this site?")),
             qPrintable(question));
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(blog.state.config.tlsFingerprint, trust ? fingerprint : QString());
    QCOMPARE(server.has(QStringLiteral("index.htm")), trust);
    if (!trust)
        return;

    // Trusted now: no question the next time.
    shell.questions.clear();
    Publish::uploadComplete(blog.state, shell, shell.session);
    QCOMPARE(shell.questions, QStringList{kCleanupQuestion});
    QCOMPARE(shell.messages, QStringList());

    // Trusted was another certificate than the one the server shows now: refused, with a
    // warning, and the trusted one stays.
    const QString before =
        TestCertificates::Fingerprint(Certificates().server(QStringLiteral("other-self-signed")));
    blog.state.config.tlsFingerprint = before;
    shell.questions.clear();
    Publish::uploadComplete(blog.state, shell, shell.session);
    QCOMPARE(shell.questions, QStringList());
    QCOMPARE(shell.messages.size(), 1);
    QVERIFY2(shell.messages.at(0).contains(QStringLiteral("changed")),
             qPrintable(shell.messages.at(0)));
    QCOMPARE(blog.state.config.tlsFingerprint, before);
}

// An SFTP server whose host key is not known yet: No ends the command with nothing sent and
// nothing stored, Yes adds the key to known_hosts and the command goes on. A key that changes
// afterwards is refused with a warning and known_hosts stays as it was.
void TestProtocols::hostKeyQuestion() {
    AnyServer server(QStringLiteral("sftp key"), m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    const QString knownHosts = m_home->path() + QStringLiteral("/.ssh/known_hosts");

    TempBlog blog;
    MakeBlog(blog);
    SiteShell shell;
    server.configure(blog.state.config);

    shell.answers = {false};
    Publish::uploadComplete(blog.state, shell, shell.session);
    QCOMPARE(shell.questions.size(), 1);
    const QString question = shell.questions.at(0);
    QVERIFY2(question.startsWith(QStringLiteral("The host key of 127.0.0.1 (port %1) is not known "
                                                "yet.")
                                     .arg(blog.state.config.port)),
             qPrintable(question));
    QCOMPARE(shell.defaultNoQuestions, QStringList{question});
    QCOMPARE(shell.statuses.last(), QStringLiteral("nothing sent: the host key was not trusted"));
    QVERIFY2(question.contains(server.sshd()->fingerprint()), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("ssh-ed25519")), qPrintable(question));
    QVERIFY(!QFile::exists(knownHosts) || QFileInfo(knownHosts).size() == 0);
    QVERIFY(!server.has(QStringLiteral("index.htm")));

    shell.questions.clear();
    shell.answers = {true};
    Publish::uploadComplete(blog.state, shell, shell.session);
    QCOMPARE(shell.questions.size(), 2);
    QCOMPARE(shell.questions.at(1), kCleanupQuestion);
    QCOMPARE(shell.messages, QStringList());
    QVERIFY(server.has(QStringLiteral("index.htm")));
    QFile file(knownHosts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(stored.contains("ssh-ed25519"));
    file.close();

    // The key changes: refused with a warning, and the stored key stays.
    QVERIFY(server.sshd()->changeHostKey());
    shell.questions.clear();
    Publish::uploadComplete(blog.state, shell, shell.session);
    QCOMPARE(shell.questions, QStringList());
    QCOMPARE(shell.messages.size(), 1);
    QVERIFY2(shell.messages.at(0).contains(QStringLiteral("changed")),
             qPrintable(shell.messages.at(0)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), stored);
}

QTEST_GUILESS_MAIN(TestProtocols)
#include "tst_protocols.moc"
