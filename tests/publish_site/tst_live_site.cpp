// What no answer of a server may do to the published site: delete a published file, cut it off,
// or leave anything but its complete new content under its name. The publishing commands run
// against pyftpdlib and the paramiko SFTP server, each made to misbehave the way real servers
// do (no rename permission, no delete permission, listings in other forms, dropped transfers, a
// connection limit, sizes that do not hold).

#include "SiteServers.h"
#include "publish/Cleanup.h"
#include "publish/FullUpload.h"
#include "publish/PostUpload.h"
#include "publish/Sync.h"
#include "publish/Uploader.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <limits>

namespace {

// Every file of MakeBlog that a full upload publishes.
QStringList PublishedNames() {
    return kTextFiles + kPictures + QStringList{QStringLiteral("css/morvane.css")};
}

QByteArray OldContent(const QString& name) {
    return "published before: " + name.toUtf8();
}

// The site as an earlier upload left it: every file there, with older content.
void PublishOldSite(const AnyServer& server) {
    for (const QString& name : PublishedNames())
        server.put(name, OldContent(name));
}

// What the server was asked to delete, in its own words: "DELE name" or "REMOVE /blog/name".
QStringList Deletions(const AnyServer& server) {
    if (server.pyftpdlib())
        return server.pyftpdlib()->commands().filter(QRegularExpression("^DELE "));
    if (server.paramiko())
        return server.paramiko()->operations().filter(QRegularExpression("^REMOVE "));
    return {};
}

// A shell whose user presses Cancel once a transfer has moved at least cancelAt bytes.
class CancellingShell : public SiteShell {
public:
    std::int64_t cancelAt = 1;
    bool pressed = false;

    // Press Cancel when a status text that starts so is shown instead, between two transfers.
    QString cancelAtStatus;

    void transferProgressed(std::int64_t done) override {
        SiteShell::transferProgressed(done);
        if (cancelAtStatus.isEmpty() && done >= cancelAt)
            press();
    }
    void showStatus(const QString& text) override {
        SiteShell::showStatus(text);
        if (!cancelAtStatus.isEmpty() && text.startsWith(cancelAtStatus))
            press();
    }

private:
    void press() {
        if (pressed)
            return;
        pressed = true;
        session.requestCancel();
    }
};

} // namespace

class TestLiveSite : public QObject {
    Q_OBJECT

    // count pictures, alike here and on the server, a day apart from the oldest ("Jan10-1200.jpg"
    // of 2014-01-01) on.
    static QStringList DatedPictures(TempBlog& blog, const AnyServer& server, int count) {
        QStringList pictures;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("Jan%1-1200.jpg").arg(i + 10);
            blog.write(name, PictureBytes(i));
            SetWriteTime(blog.path(name),
                         QDateTime(QDate(2014, 1, 1), QTime(12, 0), Qt::UTC).addDays(i));
            server.put(name, PictureBytes(i));
            pictures << name;
        }
        return pictures;
    }

private slots:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(m_home->path()));
        qputenv("SSH_AUTH_SOCK", "");
    }

    void replacingPublishedFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("faults");
        // The file whose every transfer the server cuts off; empty when none.
        QTest::addColumn<QString>("dropped");
        // Whether the server refuses renames altogether, so that files are written over their
        // names (and the status says so once).
        QTest::addColumn<bool>("inPlace");

        const QString none;
        const QString page = QStringLiteral("index.htm");
        QTest::newRow("ftp, renames refused")
            << "ftp" << QStringList{"--refuse", "RNFR"} << none << true;
        QTest::newRow("ftp, no rename onto a name")
            << "ftp" << QStringList{"--refuse-rename-over"} << none << false;
        QTest::newRow("ftp, no rename onto a name, no delete")
            << "ftp" << QStringList{"--refuse-rename-over", "--refuse", "DELE"} << none << false;
        QTest::newRow("ftp, deletes refused")
            << "ftp" << QStringList{"--refuse", "DELE"} << none << false;
        for (const char* style : {"unix9", "unix8", "unix7", "dos", "unreadable"})
            QTest::addRow("ftp, %s listing, page dropped", style)
                << "ftp" << QStringList{"--list-style", style, "--drop-prefix", page} << page
                << false;
        QTest::newRow("ftp, 7-column listing, renames refused")
            << "ftp" << QStringList{"--list-style", "unix7", "--refuse", "RNFR"} << none << true;
        QTest::newRow("Pure-FTPd without renames")
            << "pure-ftpd no renames" << QStringList() << none << true;
        QTest::newRow("ProFTPD without renames")
            << "proftpd no renames" << QStringList() << none << true;
        QTest::newRow("sftp, renames refused")
            << "sftp password" << QStringList{"--refuse-rename"} << none << true;
        QTest::newRow("sftp, no rename onto a name")
            << "sftp password" << QStringList{"--no-posix-rename"} << none << false;
        QTest::newRow("sftp, no rename onto a name, no delete")
            << "sftp password" << QStringList{"--no-posix-rename", "--refuse-remove"} << none
            << false;
    }

    // Upload Complete over a published site: every file ends with its complete new content,
    // or, where the server cut off every transfer of it, with its old content; none is missing.
    void replacingPublishedFiles() {
        QFETCH(QString, kind);
        QFETCH(QStringList, faults);
        QFETCH(QString, dropped);
        QFETCH(bool, inPlace);
        AnyServer server(kind, m_home->path(), faults);
        if (!server.unavailable().isEmpty())
            QSKIP(qPrintable(server.unavailable()));
        server.trustHostKey(m_home->path());
        PublishOldSite(server);
        TempBlog blog;
        MakeBlog(blog);
        SiteShell shell;
        server.configure(blog.state.config);
        shell.answers = {false};
        // The old site is none that this new blog folder published: the user publishes over it.
        shell.standingAnswers[Publish::Uploader::publishOverQuestion()] = true;

        const QString error =
            Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); });

        if (dropped.isEmpty())
            QCOMPARE(error, QString());
        else
            QVERIFY2(error.startsWith("Could not send " + dropped), qPrintable(error));
        for (const QString& name : PublishedNames())
            QVERIFY2(
                server.read(name) ==
                    (name == dropped ? OldContent(name) : server.asStored(name, blog.read(name))),
                qPrintable(name + ": " + server.read(name).left(40)));
        QCOMPARE(shell.statuses.count(Publish::Uploader::inPlaceNotice()), inPlace ? 1 : 0);
        if (!faults.contains(QStringLiteral("DELE")) &&
            !faults.contains(QStringLiteral("--refuse-remove")))
            QCOMPARE(Leftovers(server), QStringList());
        if (!dropped.isEmpty())
            QVERIFY(!Deletions(server).contains(QStringLiteral("DELE ") + dropped));
        QVERIFY(!shell.session.site().connected());
    }

    void writingOverPublishedNames_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("faults");
        // Cancel while the picture is written over its name (or right after it, before the
        // page); otherwise the page's every transfer is cut off.
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("afterPicture");
        QTest::newRow("ftp, page cut off")
            << "ftp" << QStringList{"--refuse", "RNFR", "--drop-prefix", "index.htm"} << false
            << false;
        QTest::newRow("ftp, cancelled")
            << "ftp" << QStringList{"--refuse", "RNFR", "--slow-stor", "Sep22-4615.jpg"} << true
            << false;
        QTest::newRow("sftp, cancelled")
            << "sftp password" << QStringList{"--refuse-rename"} << true << false;
        // The Cancel comes after the picture, right before the page would be written over its
        // name: that write never starts.
        QTest::newRow("ftp, cancelled after the picture")
            << "ftp" << QStringList{"--refuse", "RNFR"} << true << true;
        QTest::newRow("sftp, cancelled after the picture")
            << "sftp password" << QStringList{"--refuse-rename"} << true << true;
    }

    // A server that refuses renames gets files written over their published names. Cancel
    // during such a write lets the file complete first; a write that keeps failing ends with a
    // message that says the file may be cut off.
    void writingOverPublishedNames() {
        QFETCH(QString, kind);
        QFETCH(QStringList, faults);
        QFETCH(bool, cancel);
        QFETCH(bool, afterPicture);
        AnyServer server(kind, m_home->path(), faults);
        server.trustHostKey(m_home->path());
        PublishOldSite(server);
        TempBlog blog;
        MakeBlog(blog);
        blog.write(QStringLiteral("Sep22-4615.jpg"), PictureBytes(7, 3 * 1024 * 1024));
        CancellingShell shell;
        shell.cancelAt = cancel ? 2 * 1024 * 1024 : std::numeric_limits<std::int64_t>::max();
        if (afterPicture)
            shell.cancelAtStatus = QStringLiteral("send index.htm");
        server.configure(blog.state.config);
        shell.answers = {false};
        // The old site is none that this new blog folder published: the user publishes over it.
        shell.standingAnswers[Publish::Uploader::publishOverQuestion()] = true;

        const QString error =
            Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); });

        if (cancel) {
            // The command stopped after the picture: the page is the old one.
            QCOMPARE(server.read(QStringLiteral("index.htm")),
                     OldContent(QStringLiteral("index.htm")));
            QVERIFY(shell.pressed);
            QCOMPARE(error, QString());
            QCOMPARE(server.read(QStringLiteral("Sep22-4615.jpg")),
                     blog.read(QStringLiteral("Sep22-4615.jpg")));
        } else {
            QVERIFY2(error.startsWith(QStringLiteral("index.htm on the server may be cut off: "
                                                     "the server takes no other way")),
                     qPrintable(error));
            for (const QString& name : kPictures)
                QCOMPARE(server.read(name), blog.read(name));
        }
    }

    void cancelledNewFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("ftp") << "ftp" << QStringList{"--slow-stor", "Sep22-4615.jpg"};
        QTest::newRow("sftp") << "sftp password" << QStringList();
    }

    // Cancel during the transfer of a new picture: what arrived of it is deleted again, and the
    // page on the server stays the one that does not link to it.
    void cancelledNewFile() {
        QFETCH(QString, kind);
        QFETCH(QStringList, faults);
        AnyServer server(kind, m_home->path(), faults);
        server.trustHostKey(m_home->path());
        server.put(QStringLiteral("index.htm"), OldContent(QStringLiteral("index.htm")));
        TempBlog blog;
        MakeBlog(blog);
        blog.write(QStringLiteral("Sep22-4615.jpg"), PictureBytes(7, 6 * 1024 * 1024));
        CancellingShell shell;
        shell.cancelAt = 64 * 1024;
        server.configure(blog.state.config);
        blog.state.pictureName = QStringLiteral("Sep22-4615");
        blog.state.newPictureNeeded = false;

        QCOMPARE(Run([&] { Publish::uploadPost(blog.state, shell, shell.session, Draft("Cut")); }),
                 QString());

        QVERIFY(shell.pressed);
        QVERIFY(!server.has(QStringLiteral("Sep22-4615.jpg")));
        QCOMPARE(Leftovers(server), QStringList());
        QCOMPARE(server.read(QStringLiteral("index.htm")), OldContent(QStringLiteral("index.htm")));
        QVERIFY(blog.state.pendingUpload);
    }

    // The clean-up keeps every picture that the page, a post file, the draft or the archive shows,
    // and deletes the oldest of the others, at most ten; its question says how many.
    void cleanupKeepsPicturesInUse() {
        AnyServer server(QStringLiteral("ftp"), m_home->path());
        TempBlog blog;
        const QStringList pictures = DatedPictures(blog, server, 15);
        // The oldest picture is on the page, the fourth in a post file, the sixth in the draft
        // (its link in other letter case), the eighth in the archive of older posts.
        blog.write(QStringLiteral("index.htm"), "<img src=\"" + pictures[0].toUtf8() + "\">");
        blog.write(QStringLiteral("file7.htm"), "<img src=\"" + pictures[3].toUtf8() + "\">");
        blog.write(QStringLiteral("preview.htm"),
                   "<img src=\"" + pictures[5].toLower().toUtf8() + "\">");
        blog.write(QStringLiteral("archive.htm"), "<img src=\"" + pictures[7].toUtf8() + "\">");
        SiteShell shell;
        server.configure(blog.state.config);
        shell.answers = {true};

        Publish::cleanupOldFiles(blog.state, shell, shell.session);

        QCOMPARE(shell.questions, QStringList{Publish::cleanupQuestion(10)});
        const QList<int> kept = {0, 3, 5, 7, 14};
        for (int i = 0; i < pictures.size(); ++i) {
            const bool stays = kept.contains(i);
            QVERIFY2(blog.exists(pictures[i]) == stays && server.has(pictures[i]) == stays,
                     qPrintable(pictures[i]));
        }
    }

    // An UPLOAD POST that did not complete has pushed the oldest post out of the ten here, while
    // the page on the server still shows it: the clean-up keeps its picture.
    void cleanupKeepsPicturesOfTheLivePage() {
        AnyServer server(QStringLiteral("ftp"), m_home->path(),
                         {QStringLiteral("--refuse-stor"), QStringLiteral("index.htm")});
        TempBlog blog;
        MakeBlog(blog);
        const QStringList pictures = DatedPictures(blog, server, 12);
        blog.write(QStringLiteral("file9.htm"), "<img src=\"" + pictures[0].toUtf8() + "\">");
        SiteShell shell;
        server.configure(blog.state.config);
        blog.state.pictureName = QStringLiteral("Sep22-4615");
        blog.state.newPictureNeeded = false;
        QVERIFY(!Run([&] {
                     Publish::uploadPost(blog.state, shell, shell.session, Draft("Not yet"));
                 }).isEmpty());
        QVERIFY(!blog.read(QStringLiteral("file9.htm")).contains(pictures[0].toUtf8()));
        shell.answers = {true};

        Publish::cleanupOldFiles(blog.state, shell, shell.session);

        QCOMPARE(shell.questions, QStringList{Publish::cleanupQuestion(10)});
        for (int i = 0; i < pictures.size(); ++i) {
            const bool stays = i == 0 || i == 11;
            QVERIFY2(blog.exists(pictures[i]) == stays && server.has(pictures[i]) == stays,
                     qPrintable(pictures[i]));
        }
    }

    void busyServer_data() {
        QTest::addColumn<int>("turnedAway");
        QTest::newRow("once") << 1;
        QTest::newRow("twice") << 2;
        QTest::newRow("every time") << 100;
    }

    // "421 Too many connections" at login is tried again after 1 s and 3 s; when it persists,
    // the message gives the server's reason.
    void busyServer() {
        QFETCH(int, turnedAway);
        AnyServer server(QStringLiteral("ftp"), m_home->path(),
                         {QStringLiteral("--busy"), QString::number(turnedAway)});
        TempBlog blog;
        MakeBlog(blog);
        SiteShell shell;
        server.configure(blog.state.config);
        shell.answers = {false};
        // The old site is none that this new blog folder published: the user publishes over it.
        shell.standingAnswers[Publish::Uploader::publishOverQuestion()] = true;

        QCOMPARE(Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); }),
                 QString());

        QCOMPARE(shell.statuses.filter(QStringLiteral("server busy, retry")).size(),
                 std::min(turnedAway, 2));
        if (turnedAway <= 2) {
            QCOMPARE(shell.messages, QStringList());
            for (const QString& name : PublishedNames())
                QCOMPARE(server.read(name), blog.read(name));
        } else {
            QCOMPARE(shell.messages.size(), 1);
            QVERIFY2(shell.messages.first().contains(QStringLiteral("421 Too many connections")),
                     qPrintable(shell.messages.first()));
            QVERIFY(!server.has(QStringLiteral("index.htm")));
        }
    }

    // Pure-FTPd with one connection per address turns a second one away with 421 while the
    // first is still open: Sync waits and tries again once it has gone.
    void busyPureFtpd() {
        AnyServer server(QStringLiteral("pure-ftpd one per address"), m_home->path());
        if (!server.unavailable().isEmpty())
            QSKIP(qPrintable(server.unavailable()));
        server.put(QStringLiteral("index.htm"), "the page");
        // Another client of this address, once the server has let it in (the connection that
        // saw the server start may not have ended yet).
        LoopbackSockets::Client other(0);
        QByteArray greeting;
        for (int attempt = 0; attempt < 100 && !greeting.startsWith("220"); ++attempt) {
            if (attempt > 0)
                QThread::msleep(50);
            other = LoopbackSockets::Client(server.port());
            greeting = other.read(3);
        }
        QCOMPARE(greeting, QByteArray("220"));
        TempBlog blog;
        SiteShell shell;
        server.configure(blog.state.config);
        shell.onStatus[QStringLiteral("server busy, retry 1 of 2")] = [&] { other.close(); };

        QCOMPARE(Run([&] { Publish::syncFromServer(blog.state, shell, shell.session); }),
                 QString());

        QVERIFY(shell.statuses.contains(QStringLiteral("server busy, retry 1 of 2")));
        QCOMPARE(shell.messages, QStringList());
        QCOMPARE(blog.read(QStringLiteral("index.htm")), QByteArray("the page"));
    }

    void shortDownload_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("ftp") << "ftp";
        QTest::newRow("sftp") << "sftp password";
    }

    // A download that ends before the size the server announced fails, and the local file stays
    // as it was.
    void shortDownload() {
        QFETCH(QString, kind);
        AnyServer server(kind, m_home->path(),
                         {QStringLiteral("--oversize"), QStringLiteral("index.htm")});
        server.trustHostKey(m_home->path());
        server.put(QStringLiteral("index.htm"), "ten bytes!");
        TempBlog blog;
        blog.write(QStringLiteral("index.htm"), TextBytes("local page", 5000));
        SiteShell shell;
        server.configure(blog.state.config);

        const QString error =
            Run([&] { Publish::syncFromServer(blog.state, shell, shell.session); });

        QVERIFY2(error.startsWith(QStringLiteral("Could not download index.htm: the server sent "
                                                 "10 of the 20 bytes it announced")),
                 qPrintable(error));
        QCOMPARE(blog.read(QStringLiteral("index.htm")), TextBytes("local page", 5000));
    }

    // Yes to an unknown host key, and the next connection shows yet another key: the command
    // ends with a warning, nothing is sent and the key is not stored.
    void anotherUnknownKeyAfterYes() {
        QTemporaryDir keys;
        const QString second = keys.filePath(QStringLiteral("second_ed25519"));
        QVERIFY(SshTestKeys::MakeKey(second));
        AnyServer server(QStringLiteral("sftp password"), m_home->path(),
                         {QStringLiteral("--second-host-key"), second});
        TempBlog blog;
        MakeBlog(blog);
        SiteShell shell;
        server.configure(blog.state.config);
        shell.answers = {true};

        Publish::uploadComplete(blog.state, shell, shell.session);

        QCOMPARE(shell.questions.size(), 1);
        QCOMPARE(shell.messages.size(), 1);
        QVERIFY2(shell.messages.first().startsWith(
                     QStringLiteral("WARNING: 127.0.0.1 showed another host key")),
                 qPrintable(shell.messages.first()));
        QVERIFY(!server.has(QStringLiteral("index.htm")));
        QFile knownHosts(m_home->path() + QStringLiteral("/.ssh/known_hosts"));
        QVERIFY(!knownHosts.exists() || knownHosts.size() == 0);
    }

private:
    // Every row runs with a HOME of its own, so that no real known_hosts is read or written.
    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_GUILESS_MAIN(TestLiveSite)
#include "tst_live_site.moc"
