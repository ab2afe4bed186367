// Upload Complete against real FTP servers on loopback.

#include "PyFtpServer.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "TempTrash.h"
#include "VsftpdServer.h"
#include "blog/PageMerge.h"
#include "core/CommandError.h"
#include "core/CommandLock.h"
#include "publish/Cleanup.h"
#include "publish/FullUpload.h"
#include "publish/PostUpload.h"
#include "publish/Sync.h"

#include <QDir>
#include <QtTest>

namespace {

const QStringList kTextFiles = {"index.htm", "header.htm", "footer.htm", "file0.htm", "file1.htm",
                                "file2.htm", "file3.htm",  "file4.htm",  "file5.htm", "file6.htm",
                                "file7.htm", "file8.htm",  "file9.htm"};

QStringList PostFileStors() {
    QStringList lines;
    for (int n = 0; n <= 9; ++n)
        lines << QStringLiteral("STOR file%1.htm").arg(n);
    return lines;
}

// pyftpdlib converting line ends in ASCII mode as it does by default, so that a text file sent in
// binary mode would show.
const QStringList kAsciiLineEnds = {QStringLiteral("--ascii-line-ends")};

// How a text file sent in ASCII mode lands: pyftpdlib (with kAsciiLineEnds) stores the local line
// ends of its system, vsftpd (without ASCII uploads enabled) the bytes as sent.
QByteArray AsStored(const VsftpdServer&, const QByteArray& local) {
    return local;
}
QByteArray AsStored(const PyFtpServer&, const QByteArray& local) {
    QByteArray text = local;
    return text.replace("\r\n", "\n");
}

} // namespace

class TestFullUpload : public QObject {
    Q_OBJECT

    // Local files that the commands delete or replace go to this Trash, not the user's.
    TempTrash m_trash;

    // A blog folder as SAVE LOCAL and UPLOAD POST leave it: the thirteen text files, header.htm
    // of 812 bytes, the style sheet morvane.css of 97 bytes and pictures with distinct times.
    void MakeBlog(TempBlog& blog, const QStringList& pictures) {
        QDir().mkpath(blog.path(QStringLiteral("css")));
        for (const QString& name : kTextFiles)
            blog.write(name, TextBytes(name.toLatin1(), name == "header.htm" ? 812 : 300));
        blog.write(QStringLiteral("css/morvane.css"), TextBytes("body { margin: 0 }", 97));
        blog.write(QStringLiteral("preview.htm"), "draft\r\n");
        blog.state.config.styleSheet = QStringLiteral("morvane.css");
        const QDateTime first(QDate(2014, 3, 1), QTime(12, 0), Qt::UTC);
        for (int i = 0; i < pictures.size(); ++i) {
            blog.write(pictures[i], PictureBytes(i));
            SetWriteTime(blog.path(pictures[i]), first.addDays(i));
        }
    }

    // server serves the blog directory "blog" for the blog folder that MakeBlog() makes with
    // pictures, through shell.
    void ServeBlog(PyFtpServer& server, TempBlog& blog, SiteShell& shell,
                   const QStringList& pictures) {
        server.mkdir(QStringLiteral("blog"));
        MakeBlog(blog, pictures);
        server.configure(blog.state, shell.client);
    }

    // The page as an upload sends it: built from the fragments and post files, without the draft.
    static QByteArray PublishedPage(TempBlog& blog) {
        RecorderShell shell;
        return PageMerge::buildPage(blog.state, shell, false).value_or(QByteArray());
    }

    // Starts the server or skips the row when this machine cannot run it.
    static bool Started(const PyFtpServer& server) {
        if (server.error().isEmpty())
            return true;
        qFatal("%s", qPrintable(server.error()));
    }
    static bool Started(const VsftpdServer& server) {
        if (server.error().isEmpty())
            return true;
        if (::getuid() != 0)
            return false;
        qFatal("%s", qPrintable(server.error()));
    }

    // The whole run of completeRun() against one server.
    template <typename Server> void CompleteRun(Server& server, bool vsftpd, bool cssOnServer) {
        if (!Started(server))
            QSKIP("vsftpd needs root");
        if (cssOnServer)
            server.put(QStringLiteral("css/old.css"), "old");
        TempBlog blog;
        const QStringList pictures = {"Sep22-4615.jpg", "Display.JPG", "Oct01-0101.jpg",
                                      "Nov11-1111.JPG"};
        MakeBlog(blog, pictures);
        SiteShell shell;
        server.configure(blog.state, shell.client);
        shell.answers = {false};
        bool boxShownForPictures = false;
        shell.onStatus[QStringLiteral("send image: Sep22-4615.jpg")] = [&] {
            boxShownForPictures = shell.progressVisible;
        };

        Publish::uploadComplete(blog.state, shell, shell.session);

        const QStringList exchange = Exchange(server.commands());
        const qsizetype login = exchange.indexOf(QStringLiteral("CWD /blog/"));
        QVERIFY(login > 0);
        // Every file is new on this server, so each goes straight to its name; each directory's
        // files are confirmed by a listing; the page last.
        const QString listing = vsftpd ? "LIST" : "MLSD";
        QStringList expected = {listing, "STOR header.htm", "STOR footer.htm"};
        // The css directory is entered at once; only when that fails does the listing tell
        // whether to make it.
        if (!cssOnServer)
            expected << "CWD css"
                     << "NLST"
                     << "MKD css";
        // The pictures go before the post files.
        expected << "CWD css" << listing << "STOR morvane.css" << listing << "CWD /blog"
                 << "TYPE I"
                 << "STOR Sep22-4615.jpg"
                 << "STOR Oct01-0101.jpg"
                 << "STOR Nov11-1111.JPG"
                 << "TYPE A" << PostFileStors() << listing << "STOR index.htm"
                 << "QUIT";
        QCOMPARE(exchange.mid(login + 1), expected);

        for (const QString& name : kTextFiles)
            QCOMPARE(server.readBlog(name),
                     AsStored(server, name == "index.htm" ? PublishedPage(blog) : blog.read(name)));
        QCOMPARE(server.readBlog(QStringLiteral("css/morvane.css")),
                 AsStored(server, blog.read(QStringLiteral("css/morvane.css"))));
        for (const QString name : {"Sep22-4615.jpg", "Oct01-0101.jpg", "Nov11-1111.JPG"})
            QCOMPARE(server.readBlog(name), blog.read(name));
        QVERIFY(!server.has(QStringLiteral("Display.JPG")));
        QVERIFY(!server.has(QStringLiteral("preview.htm")));

        QCOMPARE(shell.questions,
                 QStringList{QStringLiteral("Delete oldest files locally and from FTP-Server?")});
        QVERIFY(shell.messages.isEmpty());
        QVERIFY(shell.statuses.contains(QStringLiteral("send header.htm: 812 bytes")));
        QVERIFY(shell.statuses.contains(QStringLiteral("send morvane.css= 97 bytes")));
        QVERIFY(!shell.statuses.contains(QStringLiteral("send image: Display.JPG")));
        QCOMPARE(shell.statuses.last(), QStringLiteral("disconnected"));
        QCOMPARE(shell.progressCaption, QStringLiteral("Upload"));
        QCOMPARE(shell.progressAction, QStringLiteral("Sending files to server..."));
        QVERIFY(boxShownForPictures);
        QVERIFY(!shell.progressVisible);
        // The files step's range follows the ten post files and the three pictures sent.
        QCOMPARE(shell.progressMax, 12);
        // Start, header, footer, style sheet; then the files step from 0, one position per file.
        QCOMPARE(shell.progressPositions,
                 QList<int>({0, 1, 2, 3, 4, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QVERIFY(!shell.client.connected());
        QCOMPARE(Publish::listLocalPictures(blog.state.blogDir).size(), 4);
    }

private slots:
    void completeRun_data() {
        QTest::addColumn<bool>("vsftpd");
        QTest::addColumn<bool>("cssOnServer");
        QTest::newRow("pyftpdlib, css directory made") << false << false;
        QTest::newRow("pyftpdlib, css directory present") << false << true;
        QTest::newRow("vsftpd, css directory made") << true << false;
    }

    // The whole run with the clean-up declined: the exchange after the login, every file on the
    // server as sent, the display copy kept back, the texts and the progress box.
    void completeRun() {
        QFETCH(bool, vsftpd);
        QFETCH(bool, cssOnServer);
        if (vsftpd) {
            VsftpdServer server;
            CompleteRun(server, vsftpd, cssOnServer);
        } else {
            PyFtpServer server(kAsciiLineEnds);
            server.mkdir(QStringLiteral("blog"));
            CompleteRun(server, vsftpd, cssOnServer);
        }
    }

    // The clean-up accepted with twelve pictures: the ten oldest are gone on both sides, the
    // picture step opens a connection of its own, sends the two newest and the box stays hidden.
    void cleanupAccepted() {
        PyFtpServer server(kAsciiLineEnds);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        QStringList pictures;
        for (int i = 0; i < 12; ++i)
            pictures << QStringLiteral("pic%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        MakeBlog(blog, pictures);
        for (int i = 0; i < 12; ++i)
            server.put(pictures[i], PictureBytes(i));
        SiteShell shell;
        server.configure(blog.state, shell.client);
        shell.answers = {true};
        QList<bool> boxDuringPictures;
        for (const QString& name : pictures)
            shell.onStatus[QStringLiteral("send image: ") + name] = [&] {
                boxDuringPictures << shell.progressVisible;
            };

        Publish::uploadComplete(blog.state, shell, shell.session);

        for (int i = 0; i < 10; ++i) {
            QVERIFY2(!server.has(pictures[i]), qPrintable(pictures[i]));
            QVERIFY2(!blog.exists(pictures[i]), qPrintable(pictures[i]));
        }
        const QStringList exchange = Exchange(server.commands());
        QCOMPARE(exchange.filter(QRegularExpression("^DELE ")).size(), 10);
        for (int i = 10; i < 12; ++i)
            QCOMPARE(server.readBlog(pictures[i]), blog.read(pictures[i]));
        // Three logins: the text files, the clean-up, the pictures and the page. The pictures
        // replace the server's copies; the page is new there.
        QCOMPARE(exchange.filter(QRegularExpression("^USER ")).size(), 3);
        const qsizetype lastLogin = exchange.lastIndexOf(QStringLiteral("CWD /blog/"));
        QCOMPARE(exchange.mid(lastLogin + 1),
                 QStringList({"MLSD", "CWD /blog", "TYPE I", "STOR pic10.jpg.morvane-part",
                              "RNFR pic10.jpg.morvane-part", "RNTO pic10.jpg",
                              "STOR pic11.jpg.morvane-part", "RNFR pic11.jpg.morvane-part",
                              "RNTO pic11.jpg", "TYPE A"}) +
                     PostFileStors() + QStringList({"MLSD", "STOR index.htm", "QUIT"}));
        QCOMPARE(boxDuringPictures, QList<bool>({false, false}));
        QCOMPARE(Publish::listLocalPictures(blog.state.blogDir).size(), 2);
        // Ten post files and the two pictures left.
        QCOMPARE(shell.progressMax, 11);
        QVERIFY(!shell.client.connected());
    }

    // The style sheet name comes from a configuration file; one that leads out of the css folder
    // never sends the file it reaches, neither by Upload Complete nor by UPLOAD POST.
    void styleSheetNameStaysInTheCssFolder() {
        PyFtpServer server(kAsciiLineEnds);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog/css"));
        TempBlog blog;
        MakeBlog(blog, {"a.jpg"});
        blog.write(QStringLiteral("secret.txt"), "private\r\n");
        blog.state.config.styleSheet = QStringLiteral("../secret.txt");
        SiteShell shell;
        server.configure(blog.state, shell.client);
        shell.answers = {false};

        Publish::uploadComplete(blog.state, shell, shell.session);
        QCOMPARE(shell.messages, QStringList{blog.path("css/../secret.txt") + " not found!"});
        QVERIFY(server.has(QStringLiteral("header.htm")));
        QVERIFY(server.has(QStringLiteral("a.jpg")));

        PostDraft draft;
        draft.date = QDate(2014, 9, 22);
        draft.headline = QStringLiteral("H");
        draft.article = QStringLiteral("A");
        Publish::uploadPost(blog.state, shell, shell.session, draft);
        QVERIFY(!blog.state.pendingUpload); // the upload completed
        QVERIFY(server.has(QStringLiteral("file0.htm")));

        QVERIFY(!server.has(QStringLiteral("secret.txt")));
        QVERIFY(!server.has(QStringLiteral("css/secret.txt")));
        QVERIFY(!server.commands().join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
    }

    void missingFiles_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("reported");
        QTest::newRow("header.htm: reported, the run goes on") << "header.htm" << true;
        // The page sent is built from the fragments and post files, so it needs no local page.
        QTest::newRow("index.htm: built and sent") << "index.htm" << false;
        QTest::newRow("style sheet: reported, the run goes on") << "css/morvane.css" << true;
        QTest::newRow("post file: skipped silently") << "file7.htm" << false;
    }

    void missingFiles() {
        QFETCH(QString, missing);
        QFETCH(bool, reported);
        PyFtpServer server(kAsciiLineEnds);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        MakeBlog(blog, {"a.jpg"});
        QVERIFY(QFile::remove(blog.path(missing)));
        SiteShell shell;
        server.configure(blog.state, shell.client);

        Publish::uploadComplete(blog.state, shell, shell.session);

        QStringList messages;
        if (reported)
            messages << blog.path(missing) + " not found!";
        // Without a header no page can be built: the old page stays on the server.
        const bool header = missing == "header.htm";
        if (header)
            messages << QStringLiteral("218 - header.htm missing");
        QCOMPARE(shell.messages, messages);
        QCOMPARE(server.has(missing), missing == "index.htm");
        // Everything else still arrived, up to the picture at the end.
        for (const QString& name : kTextFiles)
            if (name != missing && !(header && name == "index.htm"))
                QVERIFY2(server.has(name), qPrintable(name));
        QCOMPARE(server.readBlog(QStringLiteral("a.jpg")), blog.read(QStringLiteral("a.jpg")));
        if (missing == "header.htm")
            QVERIFY(shell.statuses.contains(QStringLiteral("send header.htm: 0 bytes")));
    }

    // The css directory cannot be made: nothing after it is sent and no clean-up is offered.
    void cssDirectoryRefused() {
        PyFtpServer server(kAsciiLineEnds + QStringList{"--refuse", "MKD"});
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        TempBlog blog;
        SiteShell shell;
        ServeBlog(server, blog, shell, {"a.jpg", "b.jpg"});
        shell.answers = {true};

        Publish::uploadComplete(blog.state, shell, shell.session);

        QCOMPARE(shell.messages, QStringList{"Can not create CSS directory!"});
        QVERIFY(shell.questions.isEmpty());
        const QStringList exchange = Exchange(server.commands());
        const qsizetype mkd = exchange.indexOf(QStringLiteral("MKD css"));
        QVERIFY(mkd > 0);
        QCOMPARE(exchange.mid(mkd + 1), QStringList{"QUIT"});
        QVERIFY(server.has(QStringLiteral("footer.htm")));
        QVERIFY(!server.has(QStringLiteral("file0.htm")));
        QVERIFY(!server.has(QStringLiteral("a.jpg")));
        QVERIFY(!shell.progressVisible);
        QCOMPARE(shell.statuses.last(), QStringLiteral("disconnected"));
    }

    // Cancel pressed while header.htm is sent: it completes, nothing after it goes.
    void cancelDuringHeader() {
        PyFtpServer server(kAsciiLineEnds);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        TempBlog blog;
        SiteShell shell;
        ServeBlog(server, blog, shell, {"a.jpg"});
        shell.answers = {false};
        shell.onStatus[QStringLiteral("send header.htm: 812 bytes")] = [&] {
            shell.pressCancelBetweenSteps();
        };

        Publish::uploadComplete(blog.state, shell, shell.session);

        const QStringList exchange = Exchange(server.commands());
        const qsizetype header = exchange.indexOf(QStringLiteral("STOR header.htm"));
        QVERIFY(header > 0);
        QCOMPARE(exchange.mid(header + 1), QStringList{"QUIT"});
        QCOMPARE(server.readBlog(QStringLiteral("header.htm")),
                 AsStored(server, blog.read(QStringLiteral("header.htm"))));
        QVERIFY(!server.has(QStringLiteral("footer.htm")));
        QVERIFY(shell.questions.isEmpty());
        QVERIFY(!shell.progressVisible);
        QVERIFY(!shell.client.connected());
        QCOMPARE(shell.statuses.last(), QStringLiteral("disconnected"));
    }

    // A second run that sends everything sends the same post files again, whole.
    void runTwice() {
        PyFtpServer server(kAsciiLineEnds);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        TempBlog blog;
        SiteShell shell;
        ServeBlog(server, blog, shell, {"a.jpg"});
        shell.answers = {false, false};

        Publish::uploadComplete(blog.state, shell, shell.session);
        QByteArrayList first;
        for (const QString& name : kTextFiles)
            first << server.readBlog(name);
        server.clearLog();
        shell.session.setSendEverything(true);
        Publish::uploadComplete(blog.state, shell, shell.session);

        for (int i = 0; i < kTextFiles.size(); ++i)
            QCOMPARE(server.readBlog(kTextFiles[i]), first[i]);
        const QStringList second = Exchange(server.commands());
        QVERIFY(second.contains(QStringLiteral("RNTO file9.htm")));
        QVERIFY(second.contains(QStringLiteral("RNTO a.jpg")));
        QVERIFY(second.contains(QStringLiteral("RNTO index.htm")));
        QVERIFY(!second.contains(QStringLiteral("MKD css")));
    }

    // SAVE LOCAL previewed a half-written post: the local page shows it as the draft, but the
    // page that Upload Complete publishes never holds it.
    void draftIsNeverPublished() {
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        MakeBlog(blog, {"a.jpg"});
        blog.write(QStringLiteral("header.htm"), "<html><head>\r\n</head><body><TABLE>\r\n");
        blog.write(QStringLiteral("preview.htm"), "<TR><TD>Half-written draft</TD></TR>\r\n");
        SiteShell shell;
        PageMerge::mergeHtml(blog.state, shell, true);
        QVERIFY(blog.read(QStringLiteral("index.htm")).contains("Half-written draft"));
        server.configure(blog.state, shell.client);
        shell.answers = {false};

        Publish::uploadComplete(blog.state, shell, shell.session);

        QCOMPARE(shell.messages, QStringList());
        const QByteArray published = server.readBlog(QStringLiteral("index.htm"));
        QVERIFY(!published.contains("Half-written draft"));
        QVERIFY(published.contains(blog.read(QStringLiteral("file9.htm")).left(20)));
        QCOMPARE(published, PublishedPage(blog));
        // The local preview keeps the draft.
        QVERIFY(blog.read(QStringLiteral("index.htm")).contains("Half-written draft"));
        QCOMPARE(Exchange(server.commands()).mid(Exchange(server.commands()).size() - 2),
                 QStringList({"STOR index.htm", "QUIT"}));
    }

    // No picture at all: the files step's range covers the post files alone, and no picture
    // goes.
    void noPictures() {
        PyFtpServer server(kAsciiLineEnds);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        TempBlog blog;
        SiteShell shell;
        ServeBlog(server, blog, shell, {});

        Publish::uploadComplete(blog.state, shell, shell.session);

        QCOMPARE(shell.progressMin, 0);
        QCOMPARE(shell.progressMax, 9);
        QVERIFY(shell.messages.isEmpty());
        const QStringList exchange = Exchange(server.commands());
        QCOMPARE(exchange.mid(exchange.size() - 13),
                 PostFileStors() + QStringList({"MLSD", "STOR index.htm", "QUIT"}));
    }

    // A refused transfer ends the command with the connection closed and the box hidden, and the
    // error goes on to the window.
    void errorEndsCleanly() {
        PyFtpServer server(kAsciiLineEnds + QStringList{"--refuse", "STOR"});
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        TempBlog blog;
        SiteShell shell;
        ServeBlog(server, blog, shell, {"a.jpg"});

        QVERIFY_THROWS_EXCEPTION(CommandError,
                                 Publish::uploadComplete(blog.state, shell, shell.session));

        QVERIFY(!shell.client.connected());
        QVERIFY(!shell.progressVisible);
        QVERIFY(Exchange(server.commands()).endsWith(QStringLiteral("QUIT")));
        QVERIFY(!server.has(QStringLiteral("index.htm")));
    }

    // Real servers close a control connection that sits idle while the clean-up question is
    // open. Upload Complete notices and connects again for the pictures instead of failing on
    // the server's "421".
    void serverClosingDuringTheQuestionReconnects() {
        PyFtpServer server({QStringLiteral("--idle-timeout"), QStringLiteral("1")});
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        TempBlog blog;
        MakeBlog(blog, {"a.jpg", "b.jpg"});
        // A user who takes a while to answer.
        class SlowShell : public SiteShell {
        public:
            bool confirmOkCancel(const QString& text) override {
                QTest::qSleep(2000);
                return SiteShell::confirmOkCancel(text);
            }
        } shell;
        server.configure(blog.state, shell.client);
        shell.answers = {false};

        Publish::uploadComplete(blog.state, shell, shell.session);

        QVERIFY(shell.messages.isEmpty());
        for (const QString name : {"a.jpg", "b.jpg"})
            QCOMPARE(server.readBlog(name), blog.read(name));
        const QStringList exchange = Exchange(server.commands());
        QCOMPARE(exchange.filter(QRegularExpression("^USER ")).size(), 2);
        QVERIFY(!shell.client.connected());
    }

    // While Upload Complete lets window events through, a second Upload Complete, a clean-up or
    // a sync started meanwhile is refused by the command lock; once it has ended they run again.
    void secondCommandRefused() {
        PyFtpServer server(kAsciiLineEnds);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        TempBlog blog;
        SiteShell shell;
        ServeBlog(server, blog, shell, {"a.jpg"});
        shell.answers = {false};
        int logins = -1;
        QList<bool> refused;
        shell.onStatus[QStringLiteral("put htm file: file3.htm")] = [&] {
            const QStringList before = shell.questions;
            QVERIFY(shell.commandsLocked);
            refused << !runCommand(blog.state, shell, [&] {
                Publish::uploadComplete(blog.state, shell, shell.session);
            });
            refused << !runCommand(blog.state, shell, [&] {
                Publish::cleanupOldFiles(blog.state, shell, shell.session);
            });
            refused << !runCommand(blog.state, shell, [&] {
                Publish::syncFromServer(blog.state, shell, shell.session);
            });
            QCOMPARE(shell.questions, before);
            logins = int(Exchange(server.commands()).filter(QRegularExpression("^USER ")).size());
        };

        QVERIFY(runCommand(blog.state, shell,
                           [&] { Publish::uploadComplete(blog.state, shell, shell.session); }));

        QCOMPARE(refused, QList<bool>({true, true, true}));
        QCOMPARE(logins, 1);
        QVERIFY(server.has(QStringLiteral("file9.htm")));
        QCOMPARE(shell.questions.size(), 1);
        QVERIFY(!shell.commandsLocked);
        QVERIFY(!blog.state.commandRunning);
        // Afterwards the clean-up runs again: its question comes.
        QVERIFY(runCommand(blog.state, shell,
                           [&] { Publish::cleanupOldFiles(blog.state, shell, shell.session); }));
        QCOMPARE(shell.questions.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFullUpload)
#include "tst_full_upload.moc"
