// Uploads over several connections at once, against real servers: every file arrives whole and
// the page last; a server that takes fewer connections gets the files over fewer; a connection
// dropped among several is tried again; Cancel stops every connection at once and leaves no
// cut-off file under a published name. Over SFTP each connection sends several files at once.

#include "SiteServers.h"
#include "TempTrash.h"
#include "publish/FullUpload.h"
#include "publish/Uploader.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Ten post files and the pictures of MakeBlog, with more pictures than connections.
const QStringList kMorePictures = {"Jan02-0101.jpg", "Feb03-0202.jpg", "Mar04-0303.jpg",
                                   "Apr05-0404.jpg", "May06-0505.jpg"};

QStringList SentNames() {
    return kTextFiles + kPictures + kMorePictures + QStringList{QStringLiteral("css/morvane.css")};
}

// A shell whose user presses Cancel once the upload has moved at least cancelAt bytes.
class CancellingShell : public SiteShell {
public:
    std::int64_t cancelAt = 1;
    QElapsedTimer pressed;

    void transferProgressed(std::int64_t done) override {
        SiteShell::transferProgressed(done);
        if (done >= cancelAt && !pressed.isValid()) {
            pressed.start();
            session.requestCancel();
        }
    }
};

} // namespace

class TestParallelUpload : public QObject {
    Q_OBJECT

    // Local files that the commands delete or replace go to this Trash, not the user's.
    TempTrash m_trash;

    static void MakeBiggerBlog(TempBlog& blog, int pictureBytes) {
        MakeBlog(blog);
        for (int i = 0; i < kMorePictures.size(); ++i)
            blog.write(kMorePictures[i], PictureBytes(10 + i, pictureBytes));
    }

    // A blog of MakeBiggerBlog() whose every other file (of SentNames()) is on server in an
    // older form.
    static void HalfPublished(const AnyServer& server, TempBlog& blog, int pictureBytes) {
        MakeBiggerBlog(blog, pictureBytes);
        const QStringList names = SentNames();
        for (int i = 0; i < names.size(); i += 2)
            server.put(names[i], "published before");
    }

    // A blog of MakeBiggerBlog() with pictures of 3 MiB, on server as published before the big
    // pictures came (the first of them is there in an older version), with an old page.
    static void PublishedBeforeBigPictures(const AnyServer& server, TempBlog& blog) {
        MakeBiggerBlog(blog, 3 * 1024 * 1024);
        for (const QString& name : kTextFiles + kPictures + QStringList{"css/morvane.css"})
            server.put(name, blog.read(name));
        server.put(kMorePictures[0], "published before");
        server.put(QStringLiteral("index.htm"), "the old page");
    }

    // Upload Complete over three connections with the clean-up declined; what it threw.
    static QString UploadOverThree(const AnyServer& server, TempBlog& blog, SiteShell& shell) {
        server.configure(blog.state.config);
        blog.state.config.connections = 3;
        shell.answers = {false};
        return Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); });
    }

private slots:
    void init() { m_home = UseRowHome(); }

    void severalConnections_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("faults");
        // The logins the upload makes, as the server's log counts them; 0 where it cannot tell
        // in advance (a limit that depends on timing) or the log does not say.
        QTest::addColumn<int>("logins");
        // The size of the five pictures beyond those of MakeBlog. Over SFTP an extra connection
        // is made only for a large upload (UploadQueue::SftpBytesPerExtra each): the lead sends
        // a few small files in one batch sooner than another SSH login would be ready.
        QTest::addColumn<int>("pictureBytes");
        constexpr int small = 150000;
        constexpr int large = 1800000;
        QTest::newRow("pyftpdlib") << "ftp" << QStringList() << 3 << small;
        QTest::newRow("pyftpdlib, two per address")
            << "ftp" << QStringList{"--max-connections", "2"} << 2 << small;
        QTest::newRow("vsftpd") << "vsftpd ftp" << QStringList() << 3 << small;
        QTest::newRow("vsftpd, two per address")
            << "vsftpd ftp, two per address" << QStringList() << 2 << small;
        QTest::newRow("sshd, small upload") << "sftp key" << QStringList() << 1 << small;
        QTest::newRow("sshd, large upload") << "sftp key" << QStringList() << 3 << large;
        QTest::newRow("sshd, one login at a time")
            << "sftp key, one login at a time" << QStringList() << 0 << large;
        QTest::newRow("paramiko") << "sftp password" << QStringList() << 0 << large;
        QTest::newRow("Pure-FTPd, one per address")
            << "pure-ftpd one per address" << QStringList() << 0 << small;
    }

    // Upload Complete over three connections into a site that holds half of the files in an
    // older form: everything arrives as sent, nothing is left behind, and the page goes once
    // every other file is complete. A server that refuses the third connection (or the second)
    // gets everything over the ones it took.
    void severalConnections() {
        QFETCH(QString, kind);
        QFETCH(QStringList, faults);
        QFETCH(int, logins);
        QFETCH(int, pictureBytes);
        AnyServer server(kind, m_home->path(), faults);
        if (!server.unavailable().isEmpty())
            QSKIP(qPrintable(server.unavailable()));
        server.trustHostKey(m_home->path());
        TempBlog blog;
        HalfPublished(server, blog, pictureBytes);
        const QStringList names = SentNames();
        SiteShell shell;
        QCOMPARE(UploadOverThree(server, blog, shell), QString());

        QCOMPARE(shell.messages, QStringList());
        for (const QString& name : names)
            QVERIFY2(server.read(name) == server.asStored(name, blog.read(name)), qPrintable(name));
        QCOMPARE(Leftovers(server), QStringList());
        // The page was written after every other file.
        const QDateTime page = QFileInfo(server.blog(QStringLiteral("index.htm"))).lastModified();
        for (const QString& name : names)
            QVERIFY2(QFileInfo(server.blog(name)).lastModified() <= page, qPrintable(name));
        if (logins > 0)
            QCOMPARE(server.logins(), logins);
        QVERIFY(!shell.session.site().connected());

        // The listing that confirmed them (taken on an extra connection while the page went,
        // where there is one) vouches for every file: the next upload sends the page alone.
        QMap<QString, QDateTime> sent;
        for (const QString& name : names)
            sent[name] = QFileInfo(server.blog(name)).lastModified();
        SiteShell again;
        QCOMPARE(UploadOverThree(server, blog, again), QString());
        QCOMPARE(again.messages, QStringList());
        QVERIFY(QFileInfo(server.blog(QStringLiteral("index.htm"))).lastModified() > page);
        for (const QString& name : names)
            if (name != QLatin1String("index.htm"))
                QVERIFY2(QFileInfo(server.blog(name)).lastModified() == sent[name],
                         qPrintable(name));
    }

    // The extra connections log in only once the server has taken the first one's login: a
    // wrong password is tried once, not once per connection.
    void wrongPasswordIsTriedOnce() {
        AnyServer server(QStringLiteral("ftp"), m_home->path(), {});
        TempBlog blog;
        MakeBlog(blog);
        SiteShell shell;
        server.configure(blog.state.config);
        blog.state.config.password = QStringLiteral("not the password");
        blog.state.config.connections = 3;
        shell.answers = {false};
        Publish::uploadComplete(blog.state, shell, shell.session);
        QCOMPARE(shell.messages.size(), 1);
        QVERIFY2(shell.messages.first().startsWith(QStringLiteral("Check FTP access data!")),
                 qPrintable(shell.messages.first()));
        QCOMPARE(server.pyftpdlib()->commands().filter(QStringLiteral("PASS ")).size(), 1);
    }

    // A connection that drops while it sends is made anew and its file sent again, whichever
    // of the three it is; the others go on meanwhile.
    void droppedConnectionAmongSeveral() {
        AnyServer server(QStringLiteral("ftp"), m_home->path(),
                         {"--drop-once", "file3.htm", "--drop-once", "Mar04-0303.jpg"});
        TempBlog blog;
        MakeBiggerBlog(blog, 150000);
        SiteShell shell;
        QCOMPARE(UploadOverThree(server, blog, shell), QString());

        QCOMPARE(shell.messages, QStringList());
        for (const QString& name : SentNames())
            QVERIFY2(server.read(name) == blog.read(name), qPrintable(name));
        QCOMPARE(Leftovers(server), QStringList());
        for (const char* name : {"file3.htm", "Mar04-0303.jpg"})
            QVERIFY2(shell.statuses.contains(QStringLiteral("retry 1 of 2: ") + name), name);
        // Three connections and the two made again.
        QCOMPARE(server.logins(), 5);
    }

    void extraConnectionFailsBeforeItsFirstFile_data() {
        QTest::addColumn<QStringList>("faults");
        // What the server's log says when the fault has struck.
        QTest::addColumn<QString>("struck");
        // The lead is the server's first connection, the two extra ones its second and third.
        QTest::newRow("reset right after the login")
            << QStringList{"--reset-at", "2", "FEAT"} << "(reset)";
        QTest::newRow("reset when it enters the blog directory")
            << QStringList{"--reset-at", "2", "CWD"} << "(reset)";
        QTest::newRow("accepted and never greeted")
            << QStringList{"--no-banner", "2"} << "(never greeted)";
        QTest::newRow("silent right after the login")
            << QStringList{"--silent-at", "2", "FEAT"} << "(silent)";
        QTest::newRow("silent when it enters the blog directory")
            << QStringList{"--silent-at", "2", "CWD"} << "(silent)";
    }

    // An extra connection that fails before it has taken a file (dropped or never served by
    // the server, at the login or in the blog directory) is left out: the other two send its
    // share, everything arrives, the page last, and the command ends soon after its work
    // instead of waiting the 15 s of the connection's time-out.
    void extraConnectionFailsBeforeItsFirstFile() {
        QFETCH(QStringList, faults);
        QFETCH(QString, struck);
        AnyServer server(QStringLiteral("ftp"), m_home->path(), faults);
        TempBlog blog;
        MakeBiggerBlog(blog, 150000);
        SiteShell shell;
        QElapsedTimer command;
        command.start();
        QCOMPARE(UploadOverThree(server, blog, shell), QString());
        const qint64 elapsed = command.elapsed();

        QVERIFY2(server.pyftpdlib()->commands().contains(struck),
                 qPrintable(server.pyftpdlib()->commands().join(u'\n')));
        QCOMPARE(shell.messages, QStringList());
        const QStringList names = SentNames();
        for (const QString& name : names)
            QVERIFY2(server.read(name) == blog.read(name), qPrintable(name));
        QCOMPARE(Leftovers(server), QStringList());
        const QDateTime page = QFileInfo(server.blog(QStringLiteral("index.htm"))).lastModified();
        for (const QString& name : names)
            QVERIFY2(QFileInfo(server.blog(name)).lastModified() <= page, qPrintable(name));
        // A generous bound: the work itself takes about a second here, the time-out 15 s.
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        QVERIFY(!shell.session.site().connected());
    }

    // Cancel while three slow transfers are under way: every connection stops at once, no
    // further file starts, the page stays the old one, and what each connection had begun is
    // gone again (a new file) or never reached its name (a replacement).
    void cancelStopsEveryConnection() {
        QStringList faults;
        for (const QString& name : kMorePictures)
            faults << QStringLiteral("--slow-stor") << name;
        AnyServer server(QStringLiteral("ftp"), m_home->path(), faults);
        TempBlog blog;
        // The rest is on the server as published (and goes again, unknown to the record).
        PublishedBeforeBigPictures(server, blog);
        CancellingShell shell;
        shell.cancelAt = std::int64_t{1024} * 1024;
        QCOMPARE(UploadOverThree(server, blog, shell), QString());

        QVERIFY(shell.pressed.isValid());
        QVERIFY2(shell.pressed.elapsed() < 1500,
                 qPrintable(QString::number(shell.pressed.elapsed())));
        QCOMPARE(shell.messages, QStringList());
        QCOMPARE(server.read(QStringLiteral("index.htm")), QByteArray("the old page"));
        QCOMPARE(server.read(kMorePictures[0]), QByteArray("published before"));
        for (const QString& name : kMorePictures.mid(1))
            QVERIFY2(!server.has(name), qPrintable(name));
        QCOMPARE(Leftovers(server), QStringList());
        // No slow picture began after the Cancel: only the three under way had started.
        const QStringList stored = server.pyftpdlib()->commands().filter(
            QRegularExpression(QStringLiteral("^STOR (%1)").arg(kMorePictures.join('|'))));
        QVERIFY2(stored.size() <= 3, qPrintable(stored.join(QLatin1Char(','))));
        QVERIFY(!shell.session.site().connected());
    }

    void sftpBatches_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("connections");
        QTest::addColumn<bool>("retried");
        // Whether every queued file goes in one batch: the files of this small blog fit in one,
        // and a replacement goes alone only where the server does not rename onto a name.
        QTest::addColumn<bool>("oneBatch");
        QTest::newRow("paramiko") << "sftp password" << QStringList() << 1 << false << true;
        QTest::newRow("paramiko, three connections")
            << "sftp password" << QStringList() << 3 << false << true;
        QTest::newRow("paramiko, renames refused")
            << "sftp password" << QStringList{"--refuse-rename"} << 1 << false << false;
        QTest::newRow("paramiko, plain rename")
            << "sftp password" << QStringList{"--no-posix-rename"} << 1 << false << false;
        // paramiko cuts every connection after 400000 bytes of writes: inside a batch of
        // pictures on the first connection, and later ones again on the new connections.
        QTest::newRow("paramiko, dropped connection")
            << "sftp password" << QStringList{"--drop-on-write", "400000"} << 1 << true << false;
        QTest::newRow("sshd") << "sftp key" << QStringList() << 1 << false << false;
    }

    // Over SFTP a connection keeps several files on their way at once: the server sees the
    // OPENs of several files before the first of them is closed. Whatever the server does with
    // renames, and when the connection drops in the middle of a batch, every file ends up on
    // the server as sent and no temporary file is left.
    void sftpBatches() {
        QFETCH(QString, kind);
        QFETCH(QStringList, faults);
        QFETCH(int, connections);
        QFETCH(bool, retried);
        QFETCH(bool, oneBatch);
        AnyServer server(kind, m_home->path(), faults);
        if (!server.unavailable().isEmpty())
            QSKIP(qPrintable(server.unavailable()));
        server.trustHostKey(m_home->path());
        TempBlog blog;
        HalfPublished(server, blog, 150000);
        const QStringList names = SentNames();
        SiteShell shell;
        server.configure(blog.state.config);
        blog.state.config.connections = connections;
        shell.answers = {false};

        QCOMPARE(Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); }),
                 QString());

        QCOMPARE(shell.messages, QStringList());
        for (const QString& name : names)
            QVERIFY2(server.read(name) == blog.read(name), qPrintable(name));
        QCOMPARE(Leftovers(server), QStringList());
        QCOMPARE(shell.statuses.filter(QStringLiteral("retry 1 of 2: ")).isEmpty(), !retried);
        if (server.paramiko()) {
            // The most files open at a time; the connections of the queue (a small one, which
            // no extra SFTP connection is made for) are the lead's alone.
            int open = 0;
            int most = 0;
            const QStringList operations = server.paramiko()->operations();
            for (const QString& operation : operations) {
                if (operation.startsWith(QStringLiteral("OPEN /blog/")) &&
                    operation.endsWith(QStringLiteral(" write")))
                    most = std::max(most, ++open);
                else if (operation.startsWith(QStringLiteral("CLOSE /blog/")))
                    --open;
            }
            QVERIFY2(most >= 2, qPrintable(operations.join(u'\n')));
            // The post files and the pictures.
            const int queued = int(kPictures.size() + kMorePictures.size() + 10);
            if (oneBatch)
                QVERIFY2(most == queued, qPrintable(operations.join(u'\n')));
        }
        QVERIFY(!shell.session.site().connected());
    }

    // A server that drops every SFTP connection after 100000 bytes of writes, less than each
    // picture: the batches and the retries of their files all fail, and the command ends with
    // an error. No name then holds a cut-off file: each holds its published version or the
    // complete new one, or nothing where there was nothing; the page keeps its old version.
    void sftpBatchLostForGood() {
        AnyServer server(QStringLiteral("sftp password"), m_home->path(),
                         {"--drop-on-write", "100000"});
        server.trustHostKey(m_home->path());
        TempBlog blog;
        HalfPublished(server, blog, 150000);
        const QStringList names = SentNames();
        SiteShell shell;
        server.configure(blog.state.config);
        shell.answers = {false};

        const QString error =
            Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); });

        QVERIFY2(error.startsWith(QStringLiteral("Could not send ")), qPrintable(error));
        QCOMPARE(server.read(QStringLiteral("index.htm")), QByteArray("published before"));
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray stored = server.read(names[i]);
            const QByteArray before = i % 2 == 0 ? QByteArray("published before") : "<missing>";
            QVERIFY2(stored == before || stored == blog.read(names[i]), qPrintable(names[i]));
        }
        QCOMPARE(Leftovers(server), QStringList());
        QVERIFY(shell.statuses.filter(QStringLiteral("retry 2 of 2: ")).size() > 0);
    }

    // Cancel while batches of large pictures are under way over SFTP: the page stays the old
    // one, the replaced picture keeps its published version, and what arrived of the new ones
    // is gone again.
    void cancelDuringSftpBatch_data() {
        QTest::addColumn<int>("connections");
        QTest::newRow("one connection") << 1;
        QTest::newRow("three connections") << 3;
    }
    void cancelDuringSftpBatch() {
        QFETCH(int, connections);
        AnyServer server(QStringLiteral("sftp password"), m_home->path());
        server.trustHostKey(m_home->path());
        TempBlog blog;
        PublishedBeforeBigPictures(server, blog);
        CancellingShell shell;
        shell.cancelAt = std::int64_t{1024} * 1024;
        server.configure(blog.state.config);
        blog.state.config.connections = connections;
        shell.answers = {false};

        QCOMPARE(Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); }),
                 QString());

        QVERIFY(shell.pressed.isValid());
        QCOMPARE(shell.messages, QStringList());
        QCOMPARE(server.read(QStringLiteral("index.htm")), QByteArray("the old page"));
        QCOMPARE(server.read(kMorePictures[0]), QByteArray("published before"));
        for (const QString& name : kMorePictures.mid(1))
            QVERIFY2(!server.has(name), qPrintable(name));
        QCOMPARE(Leftovers(server), QStringList());
        QVERIFY(!shell.session.site().connected());
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_GUILESS_MAIN(TestParallelUpload)
#include "tst_parallel_upload.moc"
