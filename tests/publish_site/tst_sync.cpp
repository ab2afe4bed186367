// Sync From Server against a real FTP server on loopback.

#include "PyFtpServer.h"
#include "SiteShell.h"
#include "SmallDisk.h"
#include "TempBlog.h"
#include "TempTrash.h"
#include "core/CommandError.h"
#include "publish/SiteConnection.h"
#include "publish/Sync.h"

#include <QDir>
#include <QtTest>

namespace {

const QStringList kTextFiles = {"index.htm", "header.htm", "footer.htm", "file0.htm", "file1.htm",
                                "file2.htm", "file3.htm",  "file4.htm",  "file5.htm", "file6.htm",
                                "file7.htm", "file8.htm",  "file9.htm"};

// A published blog: the thirteen text files, two pictures, an empty draft, and a css directory
// with a style sheet and an empty one.
void PublishBlog(const PyFtpServer& server) {
    for (const QString& name : kTextFiles)
        server.put(name, TextBytes("server " + name.toLatin1(), 400));
    server.put(QStringLiteral("Sep22-4615.jpg"), PictureBytes(1));
    server.put(QStringLiteral("Oct01-0101.jpg"), PictureBytes(2, 200000));
    server.put(QStringLiteral("preview.htm"), QByteArray());
    server.put(QStringLiteral("css/morvane.css"), TextBytes("body { margin: 0 }", 97));
    server.put(QStringLiteral("css/empty.css"), QByteArray());
}

// The names of a server folder in the order pyftpdlib lists them.
QStringList Listed(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort(Qt::CaseSensitive);
    return names;
}

// Every file below a folder, as paths relative to it.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    files.sort();
    return files;
}

// A blog folder one level inside the temporary folder, so that a write beside it shows.
struct SyncBlog : TempBlog {
    SyncBlog() {
        state.blogDir = dir.path() + QStringLiteral("/app/");
        QDir().mkpath(state.blogDir + QStringLiteral("css"));
    }
};

} // namespace

class TestSync : public QObject {
    Q_OBJECT

    // Replaced local files go to this Trash.
    TempTrash m_trash;

private slots:
    void init() { QDir(m_trash.filesDir() + QStringLiteral("/..")).removeRecursively(); }

    void plainRemoteName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("file") << "index.htm" << true;
        QTest::newRow("leading dots") << "..hidden.htm" << true;
        QTest::newRow("three dots") << "..." << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("parent") << "../evil.htm" << false;
        QTest::newRow("subfolder") << "sub/x.htm" << false;
        QTest::newRow("backslash") << "..\\evil.htm" << false;
    }

    void plainRemoteName() {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(Publish::isPlainRemoteName(name), plain);
    }

    // The whole blog comes back byte for byte; a differing local file is replaced without a
    // question, an empty file is skipped in the blog directory and fetched in css, local files
    // that the server lacks stay.
    void fullSync() {
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        PublishBlog(server);
        SyncBlog blog;
        blog.write(QStringLiteral("header.htm"), "my own header\r\n");
        // A local file just like the server's is replaced without a copy in the Trash.
        blog.write(QStringLiteral("footer.htm"), server.readBlog(QStringLiteral("footer.htm")));
        blog.write(QStringLiteral("mine.htm"), "kept");
        SiteShell shell;
        server.configure(blog.state, shell.client);

        Publish::syncFromServer(blog.state, shell, shell.session);

        for (const QString& name : kTextFiles + QStringList{"Sep22-4615.jpg", "Oct01-0101.jpg"})
            QCOMPARE(blog.read(name), server.readBlog(name));
        QCOMPARE(blog.read(QStringLiteral("css/morvane.css")),
                 server.readBlog(QStringLiteral("css/morvane.css")));
        QCOMPARE(blog.read(QStringLiteral("css/empty.css")), QByteArray());
        QVERIFY(!blog.exists(QStringLiteral("preview.htm")));
        QCOMPARE(blog.read(QStringLiteral("mine.htm")), QByteArray("kept"));
        QVERIFY(shell.questions.isEmpty());
        // The replaced header went to the Trash, and the message says where.
        const QMap<QString, QByteArray> trashed = m_trash.contents();
        QCOMPARE(trashed.keys(), QStringList{blog.path(QStringLiteral("header.htm"))});
        QCOMPARE(trashed.first(), QByteArray("my own header\r\n"));
        QCOMPARE(shell.messages,
                 QStringList{QStringLiteral("1 local file(s) that the download replaced went to "
                                            "the Trash (%1): header.htm.")
                                 .arg(m_trash.filesDir())});
        // No temporary download is left beside the blog files.
        QVERIFY(QDir(blog.state.blogDir)
                    .entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)
                    .isEmpty());

        // The first connection lists for the range; the second one downloads.
        const QStringList names = Listed(server.blog());
        const QStringList cssNames = Listed(server.blog(QStringLiteral("css")));
        QStringList expected = {"NLST",
                                "QUIT",
                                "USER " + PyFtpServer::kUser,
                                "PASS " + PyFtpServer::kPassword,
                                "FEAT",
                                "TYPE A",
                                "CWD /blog/",
                                "NLST",
                                "MLSD",
                                "TYPE I"};
        for (const QString& name : names) {
            if (name == QLatin1String("css"))
                continue; // the css directory is entered below, never downloaded
            expected << "SIZE " + name;
            if (QFileInfo(server.blog(name)).isFile() && QFileInfo(server.blog(name)).size() > 0)
                expected << "RETR " + name;
        }
        expected << "TYPE A"
                 << "CWD /blog/css/"
                 << "NLST"
                 << "MLSD"
                 << "TYPE I";
        for (const QString& name : cssNames)
            expected << "RETR " + name;
        expected << "QUIT";
        const QStringList exchange = Exchange(server.commands());
        const qsizetype firstLogin = exchange.indexOf(QStringLiteral("CWD /blog/"));
        QCOMPARE(exchange.mid(firstLogin + 1), expected);

        QCOMPARE(shell.progressCaption, QStringLiteral("Download"));
        QCOMPARE(shell.progressAction, QStringLiteral("Getting files from server..."));
        QCOMPARE(shell.progressMax, names.size() - 1);
        // The box shows at 0, then one position per listed name.
        QCOMPARE(shell.progressPositions.size(), names.size() + 1);
        QCOMPARE(shell.progressPositions.last(), names.size() - 1);
        QVERIFY(!shell.progressVisible);
        QCOMPARE(shell.statuses.mid(shell.statuses.indexOf(QStringLiteral("sync done"))),
                 QStringList({"sync done", "disconnected", "disconnected"}));
        QVERIFY(!shell.client.connected());
    }

    // Only blog files come. Names that are no plain file names never reach the file system;
    // the program's own name, a configuration file, other files and a name holding a control
    // character are not downloaded either. The skipped names are told in one message at the
    // end, and the blog files still come.
    void onlyBlogFilesCome() {
        const QStringList unsafe = {"../evil.htm", "sub/x.htm", "/abs.htm", "bad\rname.htm"};
        QStringList faults;
        // "." and "..", as some servers list them: the directories themselves, no files.
        for (const QString& name : unsafe + QStringList{".", ".."})
            faults << QStringLiteral("--nlst-extra") << name;
        PyFtpServer server(faults);
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        server.put(QStringLiteral("index.htm"), "page");
        server.put(QStringLiteral("photo.JPEG"), "picture");
        server.put(QStringLiteral("sub/x.htm"), "below");
        server.put(QStringLiteral("css/morvane.css"), "style");
        const QStringList foreign = {"morvane", "my.ini", "notes.txt", "index.html"};
        for (const QString& name : foreign)
            server.put(name, "not of the blog");
        server.put(QStringLiteral("css/run.sh"), "not a style sheet");
        QFile evil(server.root() + QStringLiteral("/evil.htm"));
        QVERIFY(evil.open(QIODevice::WriteOnly) && evil.write("evil") == 4);
        evil.close();
        SyncBlog blog;
        SiteShell shell;
        server.configure(blog.state, shell.client);

        Publish::syncFromServer(blog.state, shell, shell.session);

        // The record of what was fetched beside the blog files.
        QCOMPARE(FilesBelow(blog.dir.path()),
                 QStringList({"app/css/morvane.css", "app/index.htm", "app/photo.JPEG",
                              "app/publish-record.json"}));
        QCOMPARE(shell.messages.size(), 1);
        const QString message = shell.messages.first();
        QVERIFY2(message.startsWith("Skipped "), qPrintable(message));
        for (const QString& name : foreign + QStringList{"sub", "css/run.sh", "bad\\rname.htm"})
            QVERIFY2(message.contains('"' + name + '"'), qPrintable(name));
        // The unsafe names were listed in both directories and skipped in both.
        for (const QString& name : unsafe.mid(0, 3)) {
            QVERIFY2(message.contains('"' + name + '"'), qPrintable(name));
            QVERIFY2(message.contains("\"css/" + name + '"'), qPrintable(name));
        }
        for (const QString name : {".", "..", "css/.", "css/.."})
            QVERIFY2(!message.contains('"' + name + '"'), qPrintable(message));
        QVERIFY2(message.startsWith(
                     QStringLiteral("Skipped %1 ").arg(foreign.size() + 2 + 2 * unsafe.size())),
                 qPrintable(message));
        const QStringList exchange = server.commands();
        for (const QString& name : unsafe + foreign) {
            QVERIFY(!exchange.contains(QStringLiteral("SIZE ") + name));
            QVERIFY(!exchange.contains(QStringLiteral("RETR ") + name));
        }
        QVERIFY(shell.statuses.contains(QStringLiteral("sync done")));
    }

    // Cancel during the third download: it completes, the box goes with "Cancelled...", the
    // first style sheet still comes, and the run ends as usual.
    void cancelDuringThirdDownload() {
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        PublishBlog(server);
        SyncBlog blog;
        SiteShell shell;
        server.configure(blog.state, shell.client);
        // Listed order: css, empty.htm, file0.htm, ...: the third download is file2.htm.
        shell.onStatus[QStringLiteral("getting file: file2.htm")] = [&] {
            shell.pressCancelBetweenSteps();
        };

        Publish::syncFromServer(blog.state, shell, shell.session);

        for (const QString name : {"file0.htm", "file1.htm", "file2.htm"})
            QCOMPARE(blog.read(name), server.readBlog(name));
        QVERIFY(!blog.exists(QStringLiteral("file3.htm")));
        QVERIFY(!blog.exists(QStringLiteral("index.htm")));
        QVERIFY(blog.exists(QStringLiteral("css/empty.css")));
        QVERIFY(!blog.exists(QStringLiteral("css/morvane.css")));
        const QStringList exchange = Exchange(server.commands());
        QCOMPARE(exchange.mid(exchange.indexOf(QStringLiteral("RETR file2.htm")) + 1, 2),
                 QStringList({"ABOR", "TYPE A"}));
        QCOMPARE(shell.progressAction, QStringLiteral("Cancelled..."));
        QVERIFY(!shell.progressVisible);
        QCOMPARE(shell.statuses.mid(shell.statuses.indexOf(QStringLiteral("sync done"))),
                 QStringList({"sync done", "disconnected", "disconnected"}));
        QVERIFY(!shell.client.connected());
    }

    // No server: the connection's message, then the listing's error ends the command with the
    // box hidden; nothing is downloaded.
    void connectionFails() {
        SyncBlog blog;
        SiteShell shell;
        blog.state.config.host = QStringLiteral("127.0.0.1");
        blog.state.config.user = QStringLiteral("tester");
        blog.state.config.directory = QStringLiteral("blog");
        blog.state.config.port = PyFtpServer::ClosedPort();

        QVERIFY_THROWS_EXCEPTION(CommandError,
                                 Publish::syncFromServer(blog.state, shell, shell.session));

        const QString refused =
            QStringLiteral("Check FTP access data!\n\nNothing answers on port %1 of 127.0.0.1.")
                .arg(blog.state.config.port);
        QCOMPARE(shell.messages, QStringList({refused, refused}));
        QVERIFY(FilesBelow(blog.dir.path()).isEmpty());
        QVERIFY(!shell.progressVisible);
        QVERIFY(!shell.client.connected());
    }

    // A download that breaks half-way ends the command and leaves the local file as it was,
    // with no partial file beside it; the files before it stay downloaded.
    void brokenDownloadKeepsLocalFile() {
        PyFtpServer server({QStringLiteral("--break-retr"), QStringLiteral("header.htm")});
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        PublishBlog(server);
        server.put(QStringLiteral("header.htm"), PictureBytes(7, 300000));
        SyncBlog blog;
        blog.write(QStringLiteral("header.htm"), "my own header\r\n");
        // Replaced before the broken download: in the Trash, and the message says so.
        blog.write(QStringLiteral("footer.htm"), "my own footer\r\n");
        SiteShell shell;
        server.configure(blog.state, shell.client);

        QVERIFY_THROWS_EXCEPTION(CommandError,
                                 Publish::syncFromServer(blog.state, shell, shell.session));

        QCOMPARE(blog.read(QStringLiteral("header.htm")), QByteArray("my own header\r\n"));
        // The local file stayed in place and never went to the Trash.
        const QMap<QString, QByteArray> trashed = m_trash.contents();
        QCOMPARE(trashed.keys(), QStringList{blog.path(QStringLiteral("footer.htm"))});
        QCOMPARE(trashed.first(), QByteArray("my own footer\r\n"));
        QCOMPARE(shell.messages.size(), 1);
        QVERIFY2(shell.messages.first().endsWith(QStringLiteral("): footer.htm.")),
                 qPrintable(shell.messages.first()));
        QStringList expected = {"app/Oct01-0101.jpg", "app/Sep22-4615.jpg", "app/footer.htm",
                                "app/header.htm", "app/publish-record.json"};
        for (int n = 0; n <= 9; ++n)
            expected << QStringLiteral("app/file%1.htm").arg(n);
        expected.sort();
        QCOMPARE(FilesBelow(blog.dir.path()), expected);
        QVERIFY(!shell.progressVisible);
        QVERIFY(!shell.client.connected());
    }

    // On a full disk the download that does not fit ends the command with the file named, and
    // the local file stays as it was instead of becoming empty.
    void fullDiskKeepsLocalFiles() {
        SmallDisk disk;
        if (!disk.mounted())
            QSKIP("mounting a small file system needs root");
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        server.put(QStringLiteral("index.htm"), TextBytes("server page", 20000));
        TempBlog blog;
        blog.state.blogDir = disk.path();
        blog.write(QStringLiteral("index.htm"), "my page\r\n");
        disk.fill();
        SiteShell shell;
        server.configure(blog.state, shell.client);

        QString error;
        try {
            Publish::syncFromServer(blog.state, shell, shell.session);
        } catch (const CommandError& failure) {
            error = failure.message();
        }

        QVERIFY2(error.startsWith("Cannot write " + blog.path(QStringLiteral("index.htm"))),
                 qPrintable(error));
        QCOMPARE(blog.read(QStringLiteral("index.htm")), QByteArray("my page\r\n"));
        QVERIFY(!shell.progressVisible);
        QVERIFY(!shell.client.connected());
    }

    // Where no Trash can be had, a differing local file is replaced as before, and nothing is
    // said of a Trash.
    void withoutTrash() {
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        server.put(QStringLiteral("header.htm"), TextBytes("server header", 30));
        SyncBlog blog;
        blog.write(QStringLiteral("header.htm"), "my own header\r\n");
        // A data folder that is a file holds no Trash.
        const QString noFolder = blog.dir.path() + QStringLiteral("/not-a-folder");
        QFile(noFolder).open(QIODevice::WriteOnly);
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(noFolder));
        SiteShell shell;
        server.configure(blog.state, shell.client);

        Publish::syncFromServer(blog.state, shell, shell.session);
        qputenv("XDG_DATA_HOME", saved);

        QCOMPARE(blog.read(QStringLiteral("header.htm")),
                 server.readBlog(QStringLiteral("header.htm")));
        QVERIFY(shell.messages.isEmpty());
        QVERIFY(!QFileInfo::exists(QStringLiteral("files")));
        QCOMPARE(FilesBelow(blog.state.blogDir),
                 QStringList({"header.htm", "publish-record.json"}));
    }

    // An empty blog directory: a valid range, nothing fetched, no error.
    void emptyBlogDirectory() {
        PyFtpServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        server.mkdir(QStringLiteral("blog"));
        SyncBlog blog;
        SiteShell shell;
        server.configure(blog.state, shell.client);

        Publish::syncFromServer(blog.state, shell, shell.session);

        QCOMPARE(shell.progressMin, 0);
        QCOMPARE(shell.progressMax, 0);
        QVERIFY(shell.messages.isEmpty());
        QVERIFY(FilesBelow(blog.dir.path()).isEmpty());
        QVERIFY(shell.statuses.contains(QStringLiteral("sync done")));
        QVERIFY(!server.commands().contains(QStringLiteral("CWD /blog/css/")));
    }
};

QTEST_GUILESS_MAIN(TestSync)
#include "tst_sync.moc"
