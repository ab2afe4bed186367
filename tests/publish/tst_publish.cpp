// UPLOAD POST, the shared connection routines and the start-up search for missing blog files,
// run headless against real FTP servers on 127.0.0.1 with a blog folder in a temporary
// directory. The tests look at the files that arrive on the server, byte for byte, and at the
// commands the server logged after the login.

#include "PyFtpServer.h"
#include "RecorderShell.h"
#include "SmallDisk.h"
#include "TempBlog.h"
#include "VsftpdServer.h"

#include "app/StartUp.h"
#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "core/CommandError.h"
#include "core/CommandLock.h"
#include "core/ProgressBox.h"
#include "net/FtpClient.h"
#include "publish/PostUpload.h"
#include "publish/Session.h"
#include "publish/SiteConnection.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

const QString kPicture = QStringLiteral("Sep22-4615");

QByteArray PictureBytes() {
    QByteArray bytes("\xff\xd8\xff\xe0");
    for (int i = 0; bytes.size() < 40000; ++i)
        bytes += char((i * 31 + i / 7) & 0xff); // every byte value, CR and LF among them
    return bytes;
}

QByteArray OldPost(int n) {
    return QStringLiteral("<TR><TD>Old %1</TD></TR>\r\n").arg(n).toUtf8();
}

PostDraft draft(const QString& headline,
                const QString& article = QStringLiteral("Line one\nLine two")) {
    PostDraft draft;
    draft.date = QDate(2014, 9, 22);
    draft.headline = headline;
    draft.article = article;
    draft.alignment = Alignment::Left;
    return draft;
}

// A blog folder with its default files, ten distinct old posts, a converted picture and the
// style sheet, and an account on the given server. The shell stands where it is after SAVE
// LOCAL: SAVE LOCAL and UPLOAD POST enabled.
struct Publishing {
    TempBlog blog;
    RecorderShell shell;
    Publish::Session session;
    FtpClient& ftp = session.ftpClient();

    Publishing(int port, const QString& user, const QString& password) {
        StartUp::prepareBlogFolder(blog.state, shell, session);
        for (int n = 0; n <= 9; ++n)
            blog.write(QStringLiteral("file%1.htm").arg(n), OldPost(n));
        blog.state.pictureName = kPicture;
        blog.write(kPicture + QStringLiteral(".jpg"), PictureBytes());
        blog.state.newPictureNeeded = false;

        Configuration& config = blog.state.config;
        config.host = QStringLiteral("127.0.0.1");
        config.user = user;
        config.password = password;
        config.directory = QStringLiteral("blog");
        config.styleSheet = QStringLiteral("morvane.css");
        config.port = port;
        // One connection: the server hears the commands in the order that the tests compare.
        config.connections = 1;
        ftp.setPort(port);
        ftp.setReadTimeout(5000);
        ftp.setConnectTimeout(3000);
        shell.enabled[MenuCommand::SaveLocal] = true;
        shell.enabled[MenuCommand::UploadPost] = true;
        shell.statuses.clear();
        shell.events.clear();
    }

    AppState& state() { return blog.state; }

    // What the last Upload() returned from UPLOAD POST: whether the post went up.
    bool sent = false;

    // Runs UPLOAD POST as the window's top-level handler would: an error that ends the command
    // is returned as the text the handler shows.
    QString Upload(const PostDraft& draft) {
        sent = false;
        try {
            sent = Publish::uploadPost(blog.state, shell, session, draft);
        } catch (const CommandError& error) {
            return error.message();
        }
        return QString();
    }

    // UPLOAD POST as a click starts it: under the command lock. False when it was refused.
    bool Click(const PostDraft& draft) {
        return runCommand(blog.state, shell,
                          [&] { Publish::uploadPost(blog.state, shell, session, draft); });
    }

    // Everything the user could see, to look for the password in.
    QString Seen() const {
        return (shell.statuses + shell.messages + shell.questions).join(QLatin1Char('\n'));
    }
};

// The status texts of a run, without the rotation's per-file texts.
QStringList MainStatuses(const QStringList& statuses) {
    QStringList result;
    for (const QString& text : statuses)
        if (!text.isEmpty() && !text.startsWith(QStringLiteral("processing file: ")))
            result.append(text);
    return result;
}

QStringList CompleteStatuses(bool picture, int postFiles, qint64 indexSize,
                             const QString& cssFile) {
    QStringList statuses{"rename files", "insert post", "merge html", "connecting",
                         "try to connect...", "put to host", "read remote file listing...",
                         // The account has no public address of its own, so there is no feed
                         // to send.
                         "no feed.xml: set the public URL in File > Edit FTP Config",
                         QStringLiteral("put CSS file: ") + cssFile};
    if (picture)
        statuses.append(QStringLiteral("put image file: ") + kPicture + QStringLiteral(".jpg"));
    for (int n = 0; n < postFiles; ++n)
        statuses.append(QStringLiteral("put htm file: file%1.htm").arg(n));
    // The posts' identities go with the post files; the page goes last.
    statuses += QStringList{QStringLiteral("put index file: post-index.json"),
                            QStringLiteral("send index.htm, size= %1 bytes").arg(indexSize),
                            "disconnect", "disconnected"};
    return statuses;
}

// The commands of UPLOAD POST after the login, to a server that has none of the files yet: the
// picture, the post files, then the css step and the page in tail.
QStringList UploadCommands(const QString& listing, bool picture, int postFiles, bool makeCss,
                           const QStringList& css, const QStringList& tail) {
    QStringList commands{"FEAT", "TYPE A", "CWD /blog/", listing};
    // The style sheet first, while extra connections would send the other files. The css folder
    // is entered at once; only when that fails does the listing tell whether to make it.
    if (makeCss)
        commands += QStringList{"CWD css", "NLST", "MKD css"};
    commands += css;
    if (picture)
        commands += QStringList{"TYPE I", QStringLiteral("STOR ") + kPicture + ".jpg", "TYPE A"};
    for (int n = 0; n < postFiles; ++n)
        commands.append(QStringLiteral("STOR file%1.htm").arg(n));
    // The posts' identities go with the post files, before the page.
    commands.append(QStringLiteral("STOR post-index.json"));
    return commands + tail;
}

} // namespace

class TestPublish : public QObject {
    Q_OBJECT

private slots:
    void uploadPost_data();
    void uploadPost();
    void uploadPostFailsToConnect_data();
    void uploadPostFailsToConnect();
    void ftpErrorEndsUploadCleanly_data();
    void ftpErrorEndsUploadCleanly();
    void retryNeverDuplicatesOrDropsAPost_data();
    void retryNeverDuplicatesOrDropsAPost();
    void secondCommandIsRefusedWhileOneRuns();
    void fullDiskStopsUploadBeforeAnythingIsSent();
    void replacedFilesGoUpUnderATemporaryName_data();
    void replacedFilesGoUpUnderATemporaryName();
    void transientFailuresAreRetried();
    void droppedPictureLeavesThePageAsItWas();
    void connectionRoutines();
    void startupFetch_data();
    void startupFetch();
    void startupSetUpSurvivesAFailedFetch();
    void startupFetchCanBeCancelled();
};

void TestPublish::uploadPost_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("postFiles");
    QTest::addColumn<QString>("remoteCss");
    QTest::addColumn<QString>("cssFile");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");

    // Each directory's files sent are confirmed by a listing before the page goes.
    const QStringList sendCss{"CWD css", "MLSD", "STOR morvane.css", "MLSD", "CWD /blog/"};
    const QStringList page{"MLSD", "STOR index.htm", "QUIT"};
    QTest::newRow("complete") << "pyftpdlib" << QStringList() << true << 10 << "css"
                              << "morvane.css"
                              << UploadCommands("MLSD", true, 10, false, sendCss, page) << QString()
                              << QString();
    QTest::newRow("complete, vsftpd")
        << "vsftpd" << QStringList() << true << 10 << ""
        << "morvane.css"
        << UploadCommands("LIST", true, 10, true,
                          {"CWD css", "LIST", "STOR morvane.css", "LIST", "CWD /blog/"},
                          {"LIST", "STOR index.htm", "QUIT"})
        << QString() << QString();
    QTest::newRow("no picture") << "pyftpdlib" << QStringList() << false << 10 << "css"
                                << "morvane.css"
                                << UploadCommands("MLSD", false, 10, false, sendCss, page)
                                << QString() << QString();
    QTest::newRow("only file0 to file4")
        << "pyftpdlib" << QStringList() << true << 5 << "css"
        << "morvane.css" << UploadCommands("MLSD", true, 5, false, sendCss, page) << QString()
        << QString();
    QTest::newRow("css missing") << "pyftpdlib" << QStringList() << true << 10 << ""
                                 << "morvane.css"
                                 << UploadCommands("MLSD", true, 10, true, sendCss, page)
                                 << QString() << QString();
    // The server's letters count: "CSS" answers the listing, but "css" cannot be entered. The
    // command ends there, before any post file; the page stays the old one.
    QTest::newRow("css present as CSS")
        << "pyftpdlib" << QStringList() << true << 10 << "CSS"
        << "morvane.css"
        << QStringList{"FEAT", "TYPE A", "CWD /blog/", "MLSD", "CWD css", "NLST", "QUIT"}
        << "Could not enter the directory css: 550" << QString();
    QTest::newRow("empty CSSfile")
        << "pyftpdlib" << QStringList() << true << 10 << "css"
        << "" << UploadCommands("MLSD", true, 10, false, {"CWD css", "CWD /blog/"}, page)
        << QString() << QString();
    QTest::newRow("MKD refused") << "pyftpdlib" << QStringList{"--refuse", "MKD"} << true << 10
                                 << ""
                                 << "morvane.css"
                                 << UploadCommands("MLSD", true, 10, true, {"CWD /blog/"}, page)
                                 << QString() << "Can not create CSS directory!";
}

void TestPublish::uploadPost() {
    QFETCH(QString, server);
    QFETCH(QStringList, faults);
    QFETCH(bool, picture);
    QFETCH(int, postFiles);
    QFETCH(QString, remoteCss);
    QFETCH(QString, cssFile);
    QFETCH(QStringList, commands);
    QFETCH(QString, error);
    QFETCH(QString, message);

    std::unique_ptr<PyFtpServer> py;
    std::unique_ptr<VsftpdServer> vs;
    std::unique_ptr<Publishing> run;
    if (server == QLatin1String("vsftpd")) {
        vs = std::make_unique<VsftpdServer>();
        if (!vs->available())
            QSKIP(qPrintable(vs->why()));
        run =
            std::make_unique<Publishing>(vs->port(), VsftpdServer::kUser, VsftpdServer::kPassword);
    } else {
        py = std::make_unique<PyFtpServer>(faults);
        py->mkdir(QStringLiteral("blog"));
        if (!remoteCss.isEmpty())
            py->mkdir(QStringLiteral("blog/") + remoteCss);
        run = std::make_unique<Publishing>(py->port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    }
    auto remote = [&](const QString& name) {
        return py ? py->read(QStringLiteral("blog/") + name)
                  : vs->read(QStringLiteral("blog/") + name);
    };
    TempBlog& blog = run->blog;
    RecorderShell& shell = run->shell;
    if (!picture)
        QFile::remove(blog.path(kPicture + QStringLiteral(".jpg")));
    // The rotation and the merge make all ten post files; the sending step may still find fewer.
    shell.onStatus[QStringLiteral("connecting")] = [&] {
        for (int n = postFiles; n <= 9; ++n)
            QFile::remove(blog.path(QStringLiteral("file%1.htm").arg(n)));
    };
    blog.state.config.styleSheet = cssFile;
    run->session.requestCancel(); // a Cancel pressed before the run is forgotten

    const QString thrown = run->Upload(draft(QStringLiteral("Sunny day")));

    QCOMPARE(py ? py->commandsAfterLogin() : vs->commandsAfterLogin(), commands);
    QVERIFY2(error.isEmpty() ? thrown.isEmpty() : thrown.startsWith(error), qPrintable(thrown));
    QCOMPARE(shell.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!run->Seen().contains(run->state().config.password));
    QVERIFY(!run->ftp.connected());
    QVERIFY(!shell.progressVisible);
    QCOMPARE(shell.progressCaption, QStringLiteral("Upload"));
    QCOMPARE(shell.progressAction, QStringLiteral("Posting article to server..."));
    QCOMPARE(shell.progressMax, 13);
    // A run whose files went up (the style sheet aside) needs no second UPLOAD POST.
    QCOMPARE(run->sent, error.isEmpty());
    QCOMPARE(shell.enabled[MenuCommand::SaveLocal], !error.isEmpty());
    QCOMPARE(shell.enabled[MenuCommand::UploadPost], !error.isEmpty());

    // The post went into file0.htm, the old posts moved down by one, the page was rebuilt.
    const QByteArray file0 = blog.read(QStringLiteral("file0.htm"));
    QVERIFY(file0.contains("Sunny day"));
    QCOMPARE(file0.contains("<img class=\"left\" src=\"Sep22-4615.jpg\">"), picture);
    QCOMPARE(blog.read(QStringLiteral("file4.htm")), OldPost(3));
    if (postFiles == 10)
        QCOMPARE(blog.read(QStringLiteral("file9.htm")), OldPost(8));
    QVERIFY(blog.read(QStringLiteral("index.htm")).contains("Sunny day"));

    if (!error.isEmpty()) {
        QVERIFY(shell.enabled[MenuCommand::OnlineFrame]); // untouched by the failed run
        return;
    }
    QVERIFY(shell.enabled[MenuCommand::OnlineFrame]);
    QVERIFY(shell.enabled[MenuCommand::BrowserView]);
    QCOMPARE(blog.state.newPictureNeeded, picture ? 1 : 0);

    // Every file that was sent arrived byte for byte.
    QCOMPARE(remote(QStringLiteral("index.htm")), blog.read(QStringLiteral("index.htm")));
    QCOMPARE(remote(kPicture + QStringLiteral(".jpg")),
             picture ? PictureBytes() : QByteArray("<missing>"));
    for (int n = 0; n <= 9; ++n) {
        const QString name = QStringLiteral("file%1.htm").arg(n);
        QCOMPARE(remote(name), n < postFiles ? blog.read(name) : QByteArray("<missing>"));
    }
    if (message.isEmpty() && !cssFile.isEmpty())
        QCOMPARE(remote(QStringLiteral("css/morvane.css")),
                 blog.read(QStringLiteral("css/morvane.css")));

    // Connecting, a step for each post file as it starts, and the css step.
    QList<int> positions{0, 2};
    for (int n = 0; n < postFiles; ++n)
        positions.append(n + 2);
    positions.append(12);
    if (message.isEmpty())
        positions.append(13);
    QCOMPARE(shell.progressPositions, positions);
    QCOMPARE(MainStatuses(shell.statuses),
             CompleteStatuses(picture, postFiles,
                              QFileInfo(blog.path(QStringLiteral("index.htm"))).size(), cssFile));
    // The transfer bar followed the last file and went back to 0.
    QVERIFY(!shell.transferHistory.isEmpty());
    QCOMPARE(shell.transferPos, qint64(0));
}

void TestPublish::uploadPostFailsToConnect_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("subdir");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("commands");
    // Connect to a port on which nothing listens instead of the server's.
    QTest::addColumn<bool>("closedPort");

    const QString user = PyFtpServer::kUser;
    const QString pw = PyFtpServer::kPassword;
    const QString check = QStringLiteral("Check FTP access data!\n\n");
    QTest::newRow("host of 5 characters")
        << "127.1" << user << pw << "blog" << QStringList()
        << "Invalid FTP server: \"127.1\" is no host name or address." << QStringList() << false;
    QTest::newRow("user of 1 character") << "127.0.0.1"
                                         << "b" << pw << "blog" << QStringList()
                                         << "Invalid FTP user account!" << QStringList() << false;
    QTest::newRow("blog directory missing")
        << "127.0.0.1" << user << pw << "nowhere" << QStringList()
        << check + "The folder /nowhere/ does not exist on the server."
        << QStringList{"FEAT", "TYPE A", "CWD /nowhere/", "QUIT"} << false;
    QTest::newRow("wrong password")
        << "127.0.0.1" << user << "not-the-password"
        << "blog" << QStringList() << check + "The server refused the login of user " + user + "."
        << QStringList() << false;
    QTest::newRow("server never answers")
        << "127.0.0.1" << user << pw << "blog" << QStringList{"--silent-from", "USER"}
        << check + "The server did not answer within 2.5 seconds." << QStringList() << false;
    // An empty label: the resolver refuses the name without asking any name server.
    QTest::newRow("unknown host") << "no..such.invalid" << user << pw << "blog" << QStringList()
                                  << check + "The host no..such.invalid was not found."
                                  << QStringList() << false;
    QTest::newRow("nothing on the port")
        << "127.0.0.1" << user << pw << "blog" << QStringList()
        << check + "Nothing answers on port %1 of 127.0.0.1." << QStringList() << true;
}

// A refused account or connection: one message, nothing listed or stored anywhere, the local
// post files stay rotated, and SAVE LOCAL and UPLOAD POST stay enabled for a retry.
void TestPublish::uploadPostFailsToConnect() {
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, subdir);
    QFETCH(QStringList, faults);
    QFETCH(QString, message);
    QFETCH(QStringList, commands);
    QFETCH(bool, closedPort);

    PyFtpServer server(faults);
    server.mkdir(QStringLiteral("blog"));
    int port = server.port();
    if (closedPort) {
        port = PyFtpServer::ClosedPort();
        QVERIFY(port > 0);
        message = message.arg(port);
    }
    Publishing run(port, user, password);
    // Short for the silent server; the server's pause after a wrong password is longer.
    run.ftp.setReadTimeout(faults.isEmpty() ? 5000 : 2500);
    run.state().config.host = host;
    run.state().config.directory = subdir;

    QCOMPARE(run.Upload(draft(QStringLiteral("Sunny day"))), QString());

    QCOMPARE(run.shell.messages, QStringList{message});
    if (message.startsWith(QStringLiteral("Invalid")))
        QVERIFY(server.commands().isEmpty()); // no traffic at all
    QCOMPARE(server.commandsAfterLogin(), commands);
    QCOMPARE(QDir(server.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"blog"});
    QVERIFY(QDir(server.path(QStringLiteral("blog"))).isEmpty());
    QVERIFY(!run.ftp.connected());
    QVERIFY(!run.Seen().contains(password));
    QVERIFY(!run.sent);
    QVERIFY(!run.shell.progressVisible);
    QCOMPARE(run.shell.statuses.mid(run.shell.statuses.size() - 3),
             (QStringList{"put to host", "disconnect", "disconnected"}));
    QVERIFY(run.shell.enabled[MenuCommand::SaveLocal]);
    QVERIFY(run.shell.enabled[MenuCommand::UploadPost]);
    QVERIFY(run.shell.enabled[MenuCommand::OnlineFrame]);
    QVERIFY(run.shell.enabled[MenuCommand::BrowserView]);
    QVERIFY(run.blog.read(QStringLiteral("file0.htm")).contains("Sunny day"));
    QCOMPARE(run.blog.read(QStringLiteral("file1.htm")), OldPost(0));
}

void TestPublish::ftpErrorEndsUploadCleanly_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("lastTried");
    QTest::newRow("STOR refused half-way")
        << QStringList{"--refuse-stor", "file4.htm"}
        << "Could not send file4.htm: 550 file4.htm: disk quota exceeded."
        << "file4.htm";
    // Every try of the picture is cut off, so nothing else goes up, the page least of all.
    QTest::newRow("connection dropped during every try of the picture")
        << QStringList{"--drop-on-stor", "Sep22-4615.jpg"} << "127.0.0.1" << QString();
    QTest::newRow("server stops answering")
        << QStringList{"--silent-from", "STOR"}
        << "Could not send morvane.css: No complete reply from 127.0.0.1 within 2.5 seconds."
        << QString();
}

// An FTP error ends UPLOAD POST at its step: the connection is closed, the progress box hidden,
// the server's reply reaches the error box, and SAVE LOCAL and UPLOAD POST stay enabled.
void TestPublish::ftpErrorEndsUploadCleanly() {
    QFETCH(QStringList, faults);
    QFETCH(QString, error);
    QFETCH(QString, lastTried);

    PyFtpServer server(faults);
    server.mkdir(QStringLiteral("blog/css"));
    Publishing run(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    run.ftp.setReadTimeout(2500);

    const QString thrown = run.Upload(draft(QStringLiteral("Sunny day")));

    QVERIFY2(thrown.contains(error), qPrintable(thrown));
    QVERIFY(!thrown.contains(PyFtpServer::kPassword));
    QVERIFY(!run.ftp.connected());
    QVERIFY(!run.shell.progressVisible);
    QVERIFY(run.shell.enabled[MenuCommand::SaveLocal]);
    QVERIFY(run.shell.enabled[MenuCommand::UploadPost]);
    QVERIFY(run.shell.messages.isEmpty()); // the error box shows it, once
    // Nothing was sent after the failing step. The style sheet goes before the post files.
    QStringList tried;
    for (const QString& line : server.commands())
        if (line.startsWith(QStringLiteral("STOR ")) && !line.endsWith(QStringLiteral(".jpg")) &&
            line != QStringLiteral("STOR morvane.css"))
            tried.append(line.mid(5));
    QCOMPARE(tried.isEmpty() ? QString() : tried.last(), lastTried);
    QVERIFY(!server.commands().contains(QStringLiteral("STOR index.htm")));
}

void TestPublish::retryNeverDuplicatesOrDropsAPost_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("saveLocalBetween");
    QTest::addColumn<bool>("samePost");
    // The program is closed after the failed upload and started again.
    QTest::addColumn<bool>("restart");
    for (const char* failure : {"no connection", "STOR refused"}) {
        const QString kind = QString::fromLatin1(failure);
        QTest::addRow("%s, retry", failure) << kind << false << true << false;
        QTest::addRow("%s, SAVE LOCAL, retry", failure) << kind << true << true << false;
        QTest::addRow("%s, a different post", failure) << kind << false << false << false;
        QTest::addRow("%s, SAVE LOCAL of a different post", failure)
            << kind << true << false << false;
        QTest::addRow("%s, restart, SAVE LOCAL, retry", failure) << kind << true << true << true;
        QTest::addRow("%s, restart, a different post", failure) << kind << false << false << true;
    }
}

// Whatever failed before, once an UPLOAD POST goes through, the ten post files and the page hold
// every post once, newest first, locally and on the server.
void TestPublish::retryNeverDuplicatesOrDropsAPost() {
    QFETCH(QString, failure);
    QFETCH(bool, saveLocalBetween);
    QFETCH(bool, samePost);
    QFETCH(bool, restart);

    PyFtpServer good;
    good.mkdir(QStringLiteral("blog/css"));
    PyFtpServer refusing({QStringLiteral("--refuse-stor"), QStringLiteral("file4.htm")});
    refusing.mkdir(QStringLiteral("blog/css"));
    Publishing run(refusing.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    if (failure == QLatin1String("no connection"))
        run.state().config.password = QStringLiteral("wrong");

    const PostDraft first = draft(QStringLiteral("First post"));
    const PostDraft second = draft(QStringLiteral("Second post"), QStringLiteral("Other text"));
    run.Upload(first);
    QVERIFY(run.shell.enabled[MenuCommand::UploadPost]); // still there for the retry

    const PostDraft& next = samePost ? first : second;
    if (restart) {
        // What only the running program knew is gone; the blog folder is all that is left.
        AppState started;
        started.config = run.state().config;
        started.blogDir = run.state().blogDir;
        started.pictureName = run.state().pictureName;
        started.newPictureNeeded = false;
        run.state() = started;
    }
    if (saveLocalBetween)
        PageMerge::saveLocal(run.state(), run.shell, next);
    run.state().config.password = PyFtpServer::kPassword;
    run.state().config.port = good.port();
    QCOMPARE(run.Upload(next), QString());
    QVERIFY(!run.shell.enabled[MenuCommand::UploadPost]);

    QList<QByteArray> expected;
    if (!samePost)
        expected.append("Second post");
    expected.append("First post");
    for (int n = 0; expected.size() < 10; ++n)
        expected.append(QStringLiteral("Old %1<").arg(n).toUtf8());
    const QByteArray page = run.blog.read(QStringLiteral("index.htm"));
    qsizetype previous = -1;
    for (int n = 0; n <= 9; ++n) {
        const QString name = QStringLiteral("file%1.htm").arg(n);
        const QByteArray local = run.blog.read(name);
        QVERIFY2(local.contains(expected[n]), qPrintable(name + QLatin1String(": ") + local));
        QCOMPARE(good.read(QStringLiteral("blog/") + name), local);
        QCOMPARE(page.count(expected[n]), 1);
        QVERIFY(page.indexOf(expected[n]) > previous);
        previous = page.indexOf(expected[n]);
    }
    for (const QByteArray& gone : {QByteArray("Old 8<"), QByteArray("Old 9<")})
        QCOMPARE(page.contains(gone), expected.contains(gone));
    QCOMPARE(good.read(QStringLiteral("blog/index.htm")), page);
}

// While UPLOAD POST lets window events through, a second UPLOAD POST (a click that arrives
// meanwhile) is refused by the command lock.
void TestPublish::secondCommandIsRefusedWhileOneRuns() {
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog/css"));
    Publishing run(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    bool nestedRefused = false;
    run.shell.onStatus[QStringLiteral("put to host")] = [&] {
        nestedRefused = !run.Click(draft(QStringLiteral("Intruder")));
    };
    QVERIFY(run.Click(draft(QStringLiteral("Sunny day"))));
    QVERIFY(nestedRefused);
    QVERIFY(run.shell.messages.isEmpty());
    QCOMPARE(run.shell.statuses.count(QStringLiteral("rename files")), 1);
    QVERIFY(!run.blog.read(QStringLiteral("index.htm")).contains("Intruder"));
    QCOMPARE(run.blog.read(QStringLiteral("file1.htm")), OldPost(0));
    QCOMPARE(server.commands().count(QStringLiteral("STOR index.htm")), 1);
    // The window's commands were locked for the run and unlocked after it.
    QCOMPARE(run.shell.events.filter(QStringLiteral("locked: ")),
             QStringList({"locked: 1", "locked: 0"}));
    // Once it has ended, the next one runs.
    run.shell.onStatus.clear();
    QVERIFY(run.Click(draft(QStringLiteral("Next day"))));
    QCOMPARE(server.commands().count(QStringLiteral("RNTO index.htm")), 1);
}

void TestPublish::replacedFilesGoUpUnderATemporaryName_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("refuseRenameOver");
    QTest::newRow("pyftpdlib") << "pyftpdlib" << false;
    QTest::newRow("vsftpd") << "vsftpd" << false;
    QTest::newRow("server refuses to rename onto a name") << "pyftpdlib" << true;
}

// A file that replaces one on the server goes up under a temporary name and is renamed over it,
// so a visitor never gets half a file; a new file goes straight to its name. A temporary file
// that an earlier broken upload left is deleted.
void TestPublish::replacedFilesGoUpUnderATemporaryName() {
    QFETCH(QString, server);
    QFETCH(bool, refuseRenameOver);
    std::unique_ptr<PyFtpServer> py;
    std::unique_ptr<VsftpdServer> vs;
    std::unique_ptr<Publishing> run;
    if (server == QLatin1String("vsftpd")) {
        vs = std::make_unique<VsftpdServer>();
        if (!vs->available())
            QSKIP(qPrintable(vs->why()));
        vs->put(QStringLiteral("css/.keep"), "");
        run =
            std::make_unique<Publishing>(vs->port(), VsftpdServer::kUser, VsftpdServer::kPassword);
    } else {
        py = std::make_unique<PyFtpServer>(refuseRenameOver ? QStringList{"--refuse-rename-over"}
                                                            : QStringList());
        py->mkdir(QStringLiteral("blog/css"));
        run = std::make_unique<Publishing>(py->port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    }
    const auto commands = [&] { return py ? py->commandsAfterLogin() : vs->commandsAfterLogin(); };
    const auto blogPath = [&](const QString& name) { return py ? py->blog(name) : vs->blog(name); };

    QCOMPARE(run->Upload(draft(QStringLiteral("Sunny day"))), QString());
    QVERIFY(commands().filter(QStringLiteral("RNFR ")).isEmpty());
    // A leftover of a broken upload.
    QFile leftover(blogPath(QStringLiteral("file3.htm.morvane-part")));
    QVERIFY(leftover.open(QIODevice::WriteOnly) && leftover.write("half") == 4);
    leftover.close();
    QFile::setPermissions(leftover.fileName(), QFileDevice::Permissions(0x6666));

    // Every file goes again, the unchanged picture and style sheet too, so that each one shows
    // how a file replaces another.
    run->session.setSendEverything(true);
    QCOMPARE(run->Upload(draft(QStringLiteral("Next day"))), QString());

    const QStringList second = commands();
    QVERIFY(second.contains(QStringLiteral("DELE file3.htm.morvane-part")));
    QStringList replaced = {kPicture + ".jpg", "morvane.css", "index.htm"};
    for (int n = 0; n <= 9; ++n)
        replaced << QStringLiteral("file%1.htm").arg(n);
    for (const QString& name : replaced) {
        const QString part = name + QStringLiteral(".morvane-part");
        const qsizetype stored = second.indexOf(QStringLiteral("STOR ") + part);
        QVERIFY2(stored >= 0, qPrintable(name));
        QVERIFY(!second.contains(QStringLiteral("STOR ") + name));
        // The renames and deletions that follow the upload, up to the next file.
        QStringList renamed;
        for (const QString& line : second.mid(stored + 1)) {
            if (line.startsWith(QStringLiteral("STOR ")))
                break;
            if (line.startsWith(QStringLiteral("RNFR ")) ||
                line.startsWith(QStringLiteral("RNTO ")) ||
                line.startsWith(QStringLiteral("DELE ")))
                renamed.append(line);
        }
        // The first refusal is followed by a rename to a name of its own, which shows that
        // the server renames at all before the first old file is deleted.
        // The style sheet goes first.
        const bool firstRefusal = name == QLatin1String("morvane.css");
        const QString moved = name + QStringLiteral(".new.morvane-part");
        if (refuseRenameOver && firstRefusal)
            QCOMPARE(renamed,
                     QStringList({"RNFR " + part, "RNTO " + name, "RNFR " + part, "RNTO " + moved,
                                  "DELE " + name, "RNFR " + moved, "RNTO " + name}));
        else if (refuseRenameOver)
            QCOMPARE(renamed, QStringList({"RNFR " + part, "RNTO " + name, "DELE " + name,
                                           "RNFR " + part, "RNTO " + name}));
        else
            QCOMPARE(renamed, QStringList({"RNFR " + part, "RNTO " + name}));
        const QString local = name == QLatin1String("morvane.css") ? "css/" + name : name;
        QCOMPARE(py ? py->read("blog/" + local) : vs->read("blog/" + local), run->blog.read(local));
    }
    QVERIFY(run->blog.read(QStringLiteral("index.htm")).contains("Next day"));
    QDirIterator files(blogPath(QString()), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        QVERIFY2(!files.next().endsWith(QStringLiteral(".morvane-part")),
                 qPrintable(files.filePath()));
}

// A transfer cut off by a dropped connection is tried again on a new connection; the upload
// ends complete.
void TestPublish::transientFailuresAreRetried() {
    PyFtpServer server({"--drop-once", kPicture + ".jpg", "--drop-once", "file3.htm"});
    server.mkdir(QStringLiteral("blog/css"));
    Publishing run(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);

    QCOMPARE(run.Upload(draft(QStringLiteral("Sunny day"))), QString());

    QVERIFY(run.shell.statuses.contains("retry 1 of 2: " + kPicture + ".jpg"));
    QVERIFY(run.shell.statuses.contains(QStringLiteral("retry 1 of 2: file3.htm")));
    QCOMPARE(server.commands().count(QStringLiteral("USER blogger")), 3);
    for (const QString& name :
         {kPicture + ".jpg", QStringLiteral("file3.htm"), QStringLiteral("index.htm")})
        QCOMPARE(server.read("blog/" + name), run.blog.read(name));
    QVERIFY(!run.state().pendingUpload);
}

// The connection drops during every try of the picture: the page on the server stays the old
// one and the picture's name holds nothing half-sent. The next UPLOAD POST of the same post
// completes without moving the posts again.
void TestPublish::droppedPictureLeavesThePageAsItWas() {
    PyFtpServer server({"--drop-on-stor", kPicture + ".jpg", "--drop-count", "3"});
    server.mkdir(QStringLiteral("blog/css"));
    server.write(QStringLiteral("blog/index.htm"), "old page");
    Publishing run(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);

    const QString thrown = run.Upload(draft(QStringLiteral("Sunny day")));

    QVERIFY2(thrown.startsWith("Could not send " + kPicture + ".jpg: "), qPrintable(thrown));
    QCOMPARE(server.read(QStringLiteral("blog/index.htm")), QByteArray("old page"));
    // What arrived of the new picture is deleted again over a new connection.
    QCOMPARE(server.read("blog/" + kPicture + ".jpg"), QByteArray("<missing>"));
    QVERIFY(run.state().pendingUpload);

    run.shell.statuses.clear();
    QCOMPARE(run.Upload(draft(QStringLiteral("Sunny day"))), QString());

    QVERIFY(!run.shell.statuses.contains(QStringLiteral("rename files")));
    QCOMPARE(server.read("blog/" + kPicture + ".jpg"), PictureBytes());
    QVERIFY(server.read(QStringLiteral("blog/index.htm")).contains("Sunny day"));
    QCOMPARE(run.blog.read(QStringLiteral("file1.htm")), OldPost(0));
    QVERIFY(!run.state().pendingUpload);
}

// UPLOAD POST on a full disk: the post files cannot be moved down, so none is, and the command
// ends with the file named before it connects; a retry after freeing space rotates as usual.
void TestPublish::fullDiskStopsUploadBeforeAnythingIsSent() {
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog/css"));
    Publishing run(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    const QString original = run.blog.state.blogDir;
    run.blog.state.blogDir = disk.path();
    QVERIFY(QDir(disk.path()).mkdir(QStringLiteral("css")));
    for (const QString& name : QDir(original).entryList(QDir::Files))
        QVERIFY(QFile::copy(original + name, disk.path() + name));
    QVERIFY(QFile::copy(original + QStringLiteral("css/morvane.css"),
                        disk.path() + QStringLiteral("css/morvane.css")));
    disk.fill();

    const QString thrown = run.Upload(draft(QStringLiteral("Sunny day")));

    QVERIFY2(thrown.startsWith(QStringLiteral("Cannot write ") + disk.path() +
                               QStringLiteral("file9.htm")),
             qPrintable(thrown));
    for (int n = 0; n <= 9; ++n)
        QCOMPARE(run.blog.read(QStringLiteral("file%1.htm").arg(n)), OldPost(n));
    QVERIFY(server.commands().isEmpty());
    QVERIFY(!run.state().pendingUpload);
    QVERIFY(!run.shell.progressVisible);

    disk.release();
    QCOMPARE(run.Upload(draft(QStringLiteral("Sunny day"))), QString());
    QCOMPARE(run.blog.read(QStringLiteral("file1.htm")), OldPost(0));
    QVERIFY(run.blog.read(QStringLiteral("file0.htm")).contains("Sunny day"));
    QVERIFY(server.read(QStringLiteral("blog/index.htm")).contains("Sunny day"));
}

// connectToSite, disconnectFromSite, ListRemoteDir and CancelTransfer as the commands use them.
void TestPublish::connectionRoutines() {
    PyFtpServer server;
    server.mkdir(QStringLiteral("blog/css"));
    server.write(QStringLiteral("blog/index.htm"), "page");
    Publishing run(server.port(), PyFtpServer::kUser, PyFtpServer::kPassword);
    AppState& state = run.state();

    // Not connected: nothing is sent, the status still reads "disconnected".
    Publish::disconnectFromSite(run.shell, run.session);
    QVERIFY(server.commands().isEmpty());
    QCOMPARE(run.shell.statuses, QStringList{"disconnected"});

    // Listing connects first, then a second listing uses the open connection.
    QStringList names = Publish::listRemoteDir(state, run.shell, run.session);
    names.sort();
    QCOMPARE(names, (QStringList{"css", "index.htm"}));
    Publish::listRemoteDir(state, run.shell, run.session);
    QCOMPARE(server.commands().count(QStringLiteral("USER blogger")), 1);

    // Cancel: ABOR is sent and answered, the connection stays open and usable.
    {
        ProgressBox progress(run.shell, QStringLiteral("Download"), QString(), 3);
        Publish::cancelTransfer(run.session, progress);
        QVERIFY(!run.shell.progressVisible);
    }
    QCOMPARE(run.shell.progressShown, 1);
    QCOMPARE(run.shell.progressAction, QStringLiteral("Cancelled..."));
    QVERIFY(!run.shell.progressVisible);
    QVERIFY(run.ftp.connected());
    QCOMPARE(run.ftp.size(QStringLiteral("index.htm")), qint64(4));

    // Connecting while connected ends the old connection with QUIT first.
    QVERIFY(Publish::connectToSite(state, run.shell, run.session));
    Publish::disconnectFromSite(run.shell, run.session);
    QVERIFY(!run.ftp.connected());
    QCOMPARE(run.shell.statuses.last(), QStringLiteral("disconnected"));
    QCOMPARE(server.commandsAfterLogin(), (QStringList{"FEAT", "TYPE A", "CWD /blog/", "QUIT"}));
    QStringList all = server.commands();
    all.removeAll(QStringLiteral("EPSV"));
    QCOMPARE(
        all.mid(all.indexOf(QStringLiteral("NLST"))),
        (QStringList{"NLST", "NLST", "ABOR", "TYPE I", "SIZE index.htm", "TYPE A", "QUIT",
                     "USER blogger", "PASS s3cret-pw", "FEAT", "TYPE A", "CWD /blog/", "QUIT"}));

    // An empty blog directory name still goes to the root, as "//".
    state.config.directory.clear();
    QVERIFY(Publish::connectToSite(state, run.shell, run.session));
    QVERIFY(run.ftp.connected());
    run.ftp.disconnect();
    QVERIFY(server.commands().contains(QStringLiteral("CWD //")));
}

void TestPublish::startupFetch_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subfolder");
    QTest::addColumn<QString>("remotePath");
    QTest::addColumn<QByteArray>("remoteBytes");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<QStringList>("commands");

    const QByteArray header = "<HEAD>\r\n</HEAD>\r\n<BODY>\r\n<TABLE class=\"t1\">\r\nMine\n";
    QTest::newRow("yes, on the server")
        << "header.htm"
        << ""
        << "blog/header.htm" << header << true << true << QString() << true
        << QStringList{"FEAT",   "TYPE A",          "CWD /blog/",
                       "NLST",   "TYPE I",          "SIZE header.htm",
                       "TYPE A", "RETR header.htm", "QUIT"};
    QTest::newRow("yes, style sheet in CSS")
        << "morvane.css"
        << "css"
        << "blog/CSS/morvane.css" << QByteArray("body{}\r\n") << true << true << QString() << true
        << QStringList{"FEAT",
                       "TYPE A",
                       "CWD /blog/",
                       "NLST",
                       "CWD CSS",
                       "TYPE I",
                       "SIZE morvane.css",
                       "TYPE A",
                       "RETR morvane.css",
                       "QUIT"};
    QTest::newRow("yes, empty on the server")
        << "file3.htm"
        << ""
        << "blog/file3.htm" << QByteArray() << true << true
        << "file3.htm not on FTP Server\r\n new local file generated" << false
        << QStringList{"FEAT",   "TYPE A",         "CWD /blog/", "NLST",
                       "TYPE I", "SIZE file3.htm", "TYPE A",     "QUIT"};
    QTest::newRow("yes, missing on the server")
        << "footer.htm"
        << ""
        << "blog/other.htm" << QByteArray("x") << true << true
        << "footer.htm not on FTP Server\r\n new local file generated" << false
        << QStringList{"FEAT",   "TYPE A",          "CWD /blog/", "NLST",
                       "TYPE I", "SIZE footer.htm", "TYPE A",     "QUIT"};
    QTest::newRow("no") << "header.htm"
                        << ""
                        << "blog/header.htm" << header << false << true << QString() << false
                        << QStringList();
    QTest::newRow("yes, connection fails") << "header.htm"
                                           << ""
                                           << "blog/header.htm" << header << true << false
                                           << "Check FTP access data!\n\nThe server refused the "
                                              "login of user " +
                                                  QString(PyFtpServer::kUser) + "."
                                           << false << QStringList();
}

// A blog file missing at start-up: the question, then the download or the default file.
void TestPublish::startupFetch() {
    QFETCH(QString, name);
    QFETCH(QString, subfolder);
    QFETCH(QString, remotePath);
    QFETCH(QByteArray, remoteBytes);
    QFETCH(bool, answer);
    QFETCH(bool, connects);
    QFETCH(QString, message);
    QFETCH(bool, fetched);
    QFETCH(QStringList, commands);

    PyFtpServer server;
    server.mkdir(QFileInfo(remotePath).path());
    server.write(remotePath, remoteBytes);
    TempBlog blog;
    RecorderShell shell;
    Publish::Session session;
    FtpClient& ftp = session.ftpClient();
    ftp.setReadTimeout(5000);
    blog.state.config.port = server.port();
    blog.state.config.host = QStringLiteral("127.0.0.1");
    blog.state.config.user = PyFtpServer::kUser;
    blog.state.config.password = connects ? PyFtpServer::kPassword : QStringLiteral("wrong");
    blog.state.config.directory = QStringLiteral("blog");
    shell.answers = {answer};
    const QString content = QStringLiteral("default content");

    StartUp::ensureBlogFile(blog.state, shell, session, name, subfolder, content);

    QCOMPARE(shell.questions,
             QStringList{name + QStringLiteral("\r\n not found on disk!\r\nSearch by FTP?")});
    // The search ran under the progress box, which has Cancel.
    QCOMPARE(shell.progressShown, answer ? 1 : 0);
    if (answer)
        QCOMPARE(shell.progressCaption, QStringLiteral("Download"));
    QVERIFY(!shell.progressVisible);
    QCOMPARE(shell.messages, message.isEmpty() ? QStringList() : QStringList{message});
    const QString local = subfolder.isEmpty() ? name : subfolder + QLatin1Char('/') + name;
    QCOMPARE(blog.read(local), fetched ? remoteBytes : QByteArray("default content\r\n"));
    QCOMPARE(server.commandsAfterLogin(), commands);
    if (!answer)
        QVERIFY(server.commands().isEmpty());
    QVERIFY(!ftp.connected());
}

// A server that stalls in the middle of the start-up fetch: Cancel ends the wait within a second,
// quietly, and the default file is made.
void TestPublish::startupFetchCanBeCancelled() {
    PyFtpServer server({QStringLiteral("--stall-retr"), QStringLiteral("header.htm")});
    server.mkdir(QStringLiteral("blog"));
    server.write(QStringLiteral("blog/header.htm"), "remote header\r\n");
    TempBlog blog;
    RecorderShell shell;
    Publish::Session session;
    blog.state.config.port = server.port();
    blog.state.config.host = QStringLiteral("127.0.0.1");
    blog.state.config.user = PyFtpServer::kUser;
    blog.state.config.password = PyFtpServer::kPassword;
    blog.state.config.directory = QStringLiteral("blog");
    shell.answers = {true};
    // The Cancel comes from another thread, as from the window while the command runs on its
    // worker.
    QElapsedTimer sinceCancel;
    std::atomic<bool> boxShown = false;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        boxShown = shell.progressVisible;
        sinceCancel.start();
        session.requestCancel();
    });

    StartUp::ensureBlogFile(blog.state, shell, session, QStringLiteral("header.htm"), QString(),
                            QStringLiteral("default content"));
    canceller.join();
    QVERIFY(boxShown);

    QVERIFY(sinceCancel.isValid());
    QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(QString::number(sinceCancel.elapsed())));
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(blog.read(QStringLiteral("header.htm")), QByteArray("default content\r\n"));
    QVERIFY(!shell.progressVisible);
    QVERIFY(!session.ftpClient().connected());
}

// Start-up with an account whose login fails: each question answered Yes reports the failure
// once, and every blog file is still created with its default.
void TestPublish::startupSetUpSurvivesAFailedFetch() {
    PyFtpServer server;
    TempBlog blog;
    RecorderShell shell;
    Publish::Session session;
    blog.state.config.port = server.port();
    blog.state.config.host = QStringLiteral("127.0.0.1");
    blog.state.config.user = PyFtpServer::kUser;
    blog.state.config.password = QStringLiteral("wrong");
    for (int i = 0; i < 13; ++i)
        shell.answers.append(true);

    StartUp::prepareBlogFolder(blog.state, shell, session);

    QCOMPARE(shell.questions.size(), 13);
    QCOMPARE(shell.messages,
             QStringList(13, QStringLiteral("Check FTP access data!\n\nThe server refused the "
                                            "login of user %1.")
                                 .arg(PyFtpServer::kUser)));
    for (int n = 0; n <= 9; ++n)
        QCOMPARE(blog.read(QStringLiteral("file%1.htm").arg(n)),
                 QByteArray("<TR><TD> </TD></TR>\r\n\r\n"));
    QCOMPARE(blog.read(QStringLiteral("header.htm")),
             BlogFolder::defaultHeader().toUtf8() + "\r\n");
    QCOMPARE(blog.read(QStringLiteral("footer.htm")),
             BlogFolder::defaultFooter().toUtf8() + "\r\n");
    QCOMPARE(blog.read(QStringLiteral("css/morvane.css")),
             BlogFolder::defaultStyleSheet().toUtf8() + "\r\n");
}

QTEST_GUILESS_MAIN(TestPublish)
#include "tst_publish.moc"
