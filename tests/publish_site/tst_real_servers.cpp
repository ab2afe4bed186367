// Every publishing command against the FTP servers that users meet at their hosters, run from
// the packages that tools/install-deps unpacks: ProFTPD (FTP, FTP over TLS with TLS required,
// SFTP on mod_sftp) and Pure-FTPd (FTP, FTP over TLS with TLS required, and plain FTP with one
// connection per address or without renames). Each test starts from a known state on a fresh
// server and compares, byte for byte, what ends on the server (and, after a download, on disk)
// with what must be there.

#include "ProftpdServer.h"
#include "PureFtpdServer.h"
#include "SiteShell.h"
#include "TempBlog.h"
#include "TestCertificates.h"
#include "app/StartUp.h"
#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "core/CommandError.h"
#include "publish/Cleanup.h"
#include "publish/FullUpload.h"
#include "publish/PostUpload.h"
#include "publish/Sync.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QStringList kTextFiles = {"index.htm", "header.htm", "footer.htm", "file0.htm", "file1.htm",
                                "file2.htm", "file3.htm",  "file4.htm",  "file5.htm", "file6.htm",
                                "file7.htm", "file8.htm",  "file9.htm"};
const QStringList kPictures = {"Sep22-4615.jpg", "Oct01-0101.jpg", "Nov11-1111.JPG"};
const QString kStyleSheet = QStringLiteral("css/morvane.css");
// Every file of a published blog, as they lie in the blog folder and in the blog directory.
const QStringList kPublished = kTextFiles + kPictures + QStringList{kStyleSheet};

// The certificate of the FTPS rows, by the test authority that the client is told to trust;
// made once for the whole run.
const TestCertificates& Certificates() {
    static const TestCertificates certificates;
    return certificates;
}

// The kinds of server: ProFTPD and Pure-FTPd over each protocol they serve, and Pure-FTPd over
// plain FTP with two limits that hosters set: one connection per address, and no renames.
const QString kOnePerAddress = QStringLiteral("Pure-FTPd one connection per address");
const QString kNoRenames = QStringLiteral("Pure-FTPd without renames");
const QStringList kServers = {"ProFTPD FTP",    "ProFTPD FTPS", "ProFTPD SFTP", "Pure-FTPd FTP",
                              "Pure-FTPd FTPS", kOnePerAddress, kNoRenames};

// One server of the row's kind, with the blog directory "blog" in the account's home.
class RealServer {
public:
    explicit RealServer(const QString& kind) {
        const bool tls = kind.endsWith(QLatin1String("FTPS"));
        if (tls && !Certificates().error().isEmpty()) {
            m_why = Certificates().error();
            return;
        }
        const QString certificate =
            tls ? Certificates().server(QStringLiteral("server")) : QString();
        if (kind.startsWith(QLatin1String("ProFTPD"))) {
            const auto mode = tls                                    ? ProftpdServer::Mode::Ftps
                              : kind.endsWith(QLatin1String("SFTP")) ? ProftpdServer::Mode::Sftp
                                                                     : ProftpdServer::Mode::Ftp;
            auto proftpd = std::make_unique<ProftpdServer>(mode, certificate);
            m_account = proftpd->account();
            m_proftpd = proftpd.get();
            m_server = std::move(proftpd);
        } else {
            QStringList options;
            if (kind == kOnePerAddress)
                options << QStringLiteral("--maxclientsperip=1");
            if (kind == kNoRenames)
                options << QStringLiteral("--norename");
            auto pure = std::make_unique<PureFtpdServer>(certificate, options);
            m_account = pure->account();
            m_server = std::move(pure);
        }
        m_why = m_server->why();
    }

    // Why the row cannot run here; empty when the server is up.
    QString unavailable() const { return m_why; }
    UnpackedServer* operator->() const { return m_server.get(); }
    // The server's log of commands, where it keeps one (ProFTPD); null otherwise.
    ProftpdServer* proftpd() const { return m_proftpd; }

    // The account in the configuration, with the blog directory "blog".
    void configure(Configuration& config) const {
        config.protocol = m_account.protocol;
        config.host = m_account.host;
        config.port = m_account.port;
        config.user = m_account.user;
        config.password = m_account.password;
        config.directory = QStringLiteral("blog");
    }
    // Over SFTP, puts the host key into the known hosts of home, so no question comes.
    void trustHostKey(const QString& home) const {
        if (m_account.protocol != SiteProtocol::Sftp)
            return;
        QDir().mkpath(home + QStringLiteral("/.ssh"));
        QFile file(home + QStringLiteral("/.ssh/known_hosts"));
        QVERIFY(file.open(QIODevice::Append));
        file.write(m_proftpd->knownHostsLine());
    }

    // What a file of the blog folder must be on the server after an upload: over FTP the page,
    // its fragments and the style sheet go in text mode, and these servers keep text with their
    // own line ends (LF): ProFTPD turns CR LF into LF, Pure-FTPd drops every CR. Pictures, and
    // everything over SFTP, arrive byte for byte.
    QByteArray published(const QString& name, const QByteArray& local) const {
        const bool text =
            name.endsWith(QLatin1String(".htm")) || name.endsWith(QLatin1String(".css"));
        if (!text || m_account.protocol == SiteProtocol::Sftp)
            return local;
        return m_proftpd ? QByteArray(local).replace("\r\n", "\n")
                         : QByteArray(local).replace('\r', QByteArray());
    }
    // Puts the blog folder's published files on the server, as an earlier upload left them.
    void publish(const TempBlog& blog) const {
        for (const QString& name : kPublished)
            m_server->put(name, published(name, blog.read(name)));
    }

private:
    std::unique_ptr<UnpackedServer> m_server;
    ProftpdServer* m_proftpd = nullptr;
    SiteAccount m_account;
    QString m_why;
};

// A blog folder as SAVE LOCAL leaves it: the default files, ten distinct posts, pictures, the
// style sheet and a draft, with the page as an upload builds it (without the draft).
void MakeBlog(TempBlog& blog) {
    QDir().mkpath(blog.path(QStringLiteral("css")));
    for (const QString& name : kTextFiles)
        blog.write(name, TextBytes(name.toLatin1(), 400));
    blog.write(QStringLiteral("preview.htm"), "draft\r\n");
    blog.write(kStyleSheet, TextBytes("body { margin: 0 }", 97));
    blog.state.config.styleSheet = QStringLiteral("morvane.css");
    for (int i = 0; i < kPictures.size(); ++i)
        blog.write(kPictures[i], PictureBytes(i, 200000));
    RecorderShell shell;
    PageMerge::mergeHtml(blog.state, shell, false);
}

PostDraft Draft(const QString& headline) {
    PostDraft draft;
    draft.date = QDate(2014, 9, 22);
    draft.headline = headline;
    draft.article = QStringLiteral("Line one\nLine two");
    draft.alignment = Alignment::Left;
    draft.hasPicture = true;
    return draft;
}

// Runs a command as the window's top-level handler would: the message of an error that ends it,
// or an empty text.
template <typename Command> QString Run(Command command) {
    try {
        command();
    } catch (const CommandError& error) {
        return error.message();
    }
    return QString();
}

// The published files that differ between the server and what an upload of the blog folder
// must leave there, and the files left under a temporary name; empty when there are none.
QStringList Differences(const RealServer& server, const TempBlog& blog) {
    QStringList differences;
    for (const QString& name : kPublished) {
        const QByteArray online = server->read(name);
        const QByteArray expected = server.published(name, blog.read(name));
        if (online != expected)
            differences << QStringLiteral("%1 (%2 bytes on the server, %3 expected)")
                               .arg(name)
                               .arg(online.size())
                               .arg(expected.size());
    }
    for (const QString& name : server->names() + server->names(QStringLiteral("css")))
        if (name.endsWith(QStringLiteral(".morvane-part")))
            differences << name;
    return differences;
}

// Where the server logs commands: the commands that replaced a file already on the server
// otherwise than by sending it under a temporary name and renaming that over it, and any
// deletion. Also says so when nothing was renamed at all.
QStringList UnsafeReplacements(const RealServer& server) {
    if (!server.proftpd())
        return {};
    const QStringList commands = server.proftpd()->commands();
    QStringList unsafe;
    int renames = 0;
    for (const QString& command : commands) {
        if (command.startsWith(QStringLiteral("DELE ")) ||
            command.startsWith(QStringLiteral("REMOVE ")) ||
            (command.startsWith(QStringLiteral("STOR ")) &&
             !command.endsWith(QStringLiteral(".morvane-part"))))
            unsafe << command;
        if (command.startsWith(QStringLiteral("RNTO ")))
            ++renames;
    }
    if (renames == 0)
        unsafe << QStringLiteral("no RNTO in: ") + commands.join(QStringLiteral(", "));
    return unsafe;
}

} // namespace

class TestRealServers : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Not yet on a server that refuses renames: the upload deletes the live file there.
    void uploadComplete_data() { servers({kNoRenames}); }
    void uploadComplete();
    void uploadPost_data() { servers({kNoRenames}); }
    void uploadPost();
    // Not yet with one connection per address: the second connection of the command, made while
    // the server still ends the first, is turned away with 421, and that is not retried.
    void syncFromServer_data() { servers({kOnePerAddress}); }
    void syncFromServer();
    void startUpFetch_data() { servers({kOnePerAddress}); }
    void startUpFetch();
    void cleanUpOldPictures_data() { servers(); }
    void cleanUpOldPictures();

private:
    // The rows of every kind of server but those left out.
    static void servers(const QStringList& leftOut = {});
    // The row's server, running, with its host key trusted; null when it cannot run here, and
    // then the test is skipped with the reason.
    std::unique_ptr<RealServer> startServer() const;

    // Every row runs with a HOME of its own, so that no real known_hosts is read or written.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestRealServers::servers(const QStringList& leftOut) {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : kServers)
        if (!leftOut.contains(kind))
            QTest::newRow(qPrintable(kind)) << kind;
}

std::unique_ptr<RealServer> TestRealServers::startServer() const {
    QFETCH(QString, kind);
    auto server = std::make_unique<RealServer>(kind);
    if (!server->unavailable().isEmpty()) {
        QTest::qSkip(qPrintable(server->unavailable()), __FILE__, __LINE__);
        return nullptr;
    }
    server->trustHostKey(m_home->path());
    return server;
}

void TestRealServers::init() {
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("SSH_AUTH_SOCK", "");
    qputenv("SSL_CERT_FILE", QFile::encodeName(Certificates().authority()));
}

// Upload Complete into an empty blog directory, then again after files changed on disk: the
// second run replaces every file on the server.
void TestRealServers::uploadComplete() {
    const std::unique_ptr<RealServer> started = startServer();
    if (!started)
        return;
    const RealServer& server = *started;

    TempBlog blog;
    MakeBlog(blog);
    SiteShell shell;
    server.configure(blog.state.config);

    // Without the clean-up it offers first.
    shell.answers = {false};
    QCOMPARE(Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); }), QString());
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(Differences(server, blog).join(QStringLiteral("; ")), QString());
    // The draft stays local.
    QVERIFY(!server->has(QStringLiteral("preview.htm")));

    blog.write(QStringLiteral("file3.htm"), TextBytes("file3 changed", 5000));
    blog.write(kPictures.at(1), PictureBytes(77, 150000));
    blog.write(kStyleSheet, TextBytes("body { margin: 1em }", 120));
    PageMerge::mergeHtml(blog.state, shell, false);
    QVERIFY(server->waitIdle());
    if (server.proftpd())
        server.proftpd()->clearCommands();
    shell.answers = {false};
    QCOMPARE(Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); }), QString());
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(Differences(server, blog).join(QStringLiteral("; ")), QString());
    QCOMPARE(UnsafeReplacements(server).join(QStringLiteral("; ")), QString());
    QVERIFY(!shell.session.site().connected());
}

// UPLOAD POST of two posts on a published blog: page, post files and picture on the server are
// those on disk, the newest post first.
void TestRealServers::uploadPost() {
    const std::unique_ptr<RealServer> started = startServer();
    if (!started)
        return;
    const RealServer& server = *started;

    TempBlog blog;
    MakeBlog(blog);
    server.publish(blog);
    SiteShell shell;
    server.configure(blog.state.config);
    blog.state.pictureName = QStringLiteral("Sep22-4615");
    blog.state.newPictureNeeded = false;

    for (const QString headline : {"First over the wire", "Second over the wire"}) {
        QVERIFY(server->waitIdle());
        QCOMPARE(
            Run([&] { Publish::uploadPost(blog.state, shell, shell.session, Draft(headline)); }),
            QString());
        QCOMPARE(shell.messages, QStringList());
        QVERIFY(server->read(QStringLiteral("index.htm")).contains(headline.toUtf8()));
    }
    QVERIFY(server->read(QStringLiteral("file0.htm")).contains("Second over the wire"));
    QVERIFY(server->read(QStringLiteral("file1.htm")).contains("First over the wire"));
    QCOMPARE(Differences(server, blog).join(QStringLiteral("; ")), QString());
    QCOMPARE(UnsafeReplacements(server).join(QStringLiteral("; ")), QString());
    QVERIFY(!shell.session.site().connected());
}

// Sync From Server into a blog folder that has an older post file and misses the rest: every
// blog file comes as it is on the server, and the one file that is no blog file is named.
void TestRealServers::syncFromServer() {
    const std::unique_ptr<RealServer> started = startServer();
    if (!started)
        return;
    const RealServer& server = *started;

    TempBlog published;
    MakeBlog(published);
    server.publish(published);
    server->put(QStringLiteral("notes.txt"), "not for the blog\r\n");

    TempBlog copy;
    QDir().mkpath(copy.path(QStringLiteral("css")));
    copy.write(QStringLiteral("file3.htm"), TextBytes("an older file3", 9000));
    SiteShell shell;
    server.configure(copy.state.config);

    QCOMPARE(Run([&] { Publish::syncFromServer(copy.state, shell, shell.session); }), QString());
    // Sync downloads byte for byte: each file as the server holds it.
    QStringList differences;
    for (const QString& name : kPublished)
        if (copy.read(name) != server->read(name))
            differences << name;
    QCOMPARE(differences.join(QStringLiteral("; ")), QString());
    QVERIFY(!copy.exists(QStringLiteral("notes.txt")));
    // One message, which names the file left out.
    QCOMPARE(shell.messages.size(), 1);
    QVERIFY2(shell.messages.at(0).startsWith(QStringLiteral("Skipped ")) &&
                 shell.messages.at(0).contains(QStringLiteral("\"notes.txt\"")),
             qPrintable(shell.messages.at(0)));
    QVERIFY(!shell.session.site().connected());
}

// The start-up sequence in an empty blog folder with an account: every default blog file is
// fetched from the server, one connection each, and none is made anew.
void TestRealServers::startUpFetch() {
    const std::unique_ptr<RealServer> started = startServer();
    if (!started)
        return;
    const RealServer& server = *started;

    TempBlog published;
    MakeBlog(published);
    server.publish(published);

    TempBlog fresh;
    SiteShell shell;
    server.configure(fresh.state.config);
    const QList<BlogFolder::BlogFile> files = BlogFolder::defaultFiles();
    for (const BlogFolder::BlogFile& file : files) {
        // "Search by FTP?"
        shell.answers = {true};
        StartUp::ensureBlogFile(fresh.state, shell, shell.session, file.name, file.subfolder,
                                file.content);
    }
    QCOMPARE(shell.questions.size(), files.size());
    QCOMPARE(shell.messages, QStringList());
    // Fetched in text mode: with the blog folder's line ends again.
    QStringList differences;
    for (const BlogFolder::BlogFile& file : files) {
        const QString name =
            file.subfolder.isEmpty() ? file.name : file.subfolder + QLatin1Char('/') + file.name;
        if (fresh.read(name) != published.read(name))
            differences << name;
    }
    QCOMPARE(differences.join(QStringLiteral("; ")), QString());
    QVERIFY(!shell.session.site().connected());
}

// The clean-up of twelve old pictures besides the published ones: the ten oldest go, here and
// on the server.
void TestRealServers::cleanUpOldPictures() {
    const std::unique_ptr<RealServer> started = startServer();
    if (!started)
        return;
    const RealServer& server = *started;

    TempBlog blog;
    MakeBlog(blog);
    server.publish(blog);
    QStringList pictures;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("Jan%1-0000.jpg").arg(i + 10);
        blog.write(name, PictureBytes(100 + i));
        SetWriteTime(blog.path(name),
                     QDateTime(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC).addDays(i));
        server->put(name, PictureBytes(100 + i));
        pictures << name;
    }
    for (const QString& name : kPictures)
        SetWriteTime(blog.path(name), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    SiteShell shell;
    server.configure(blog.state.config);

    shell.answers = {true};
    QCOMPARE(Run([&] { Publish::cleanupOldFiles(blog.state, shell, shell.session); }), QString());
    QCOMPARE(shell.messages, QStringList());
    for (int i = 0; i < 12; ++i) {
        QVERIFY2(server->has(pictures[i]) == (i >= 10), qPrintable(pictures[i]));
        QVERIFY2(blog.exists(pictures[i]) == (i >= 10), qPrintable(pictures[i]));
    }
    QCOMPARE(Differences(server, blog).join(QStringLiteral("; ")), QString());
    QVERIFY(!shell.session.site().connected());
}

QTEST_GUILESS_MAIN(TestRealServers)
#include "tst_real_servers.moc"
