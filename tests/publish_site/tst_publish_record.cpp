// What Upload Complete leaves out: a file whose server copy is the local file, as the record of
// the last upload and the server's listing tell together (and the server's digests of its files,
// where it offers them). Every row publishes a blog, changes one thing, publishes again and looks
// at whether a file went up again (it did when the server's file is another one: every
// replacement goes up under a temporary name and is renamed over the old file). Real servers:
// pyftpdlib (MLSD with seconds; with digests, and storing other line ends, when told to), vsftpd
// (LIST with minutes), sshd, ProFTPD (with mod_digest) and Pure-FTPd.

#include "SiteServers.h"
#include "TempTrash.h"
#include "publish/FullUpload.h"
#include "publish/LocalFile.h"
#include "publish/PublishRecord.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

// The file's identity on the server's disk: a replacement is another file.
QString Identity(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("<missing>");
    return QStringLiteral("%1/%2.%3")
        .arg(status.st_ino)
        .arg(status.st_mtim.tv_sec)
        .arg(status.st_mtim.tv_nsec);
}

// The file's modify time, to the nanosecond, and the same put back on it.
timespec WriteTimeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        qFatal("cannot read the time of %s", qPrintable(path));
    return status.st_mtim;
}

void RestoreWriteTime(const QString& path, const timespec& time) {
    const timespec times[2] = {time, time};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// Upload Complete with the clean-up declined: it must end without an error or a message.
void UploadWithoutCleanup(TempBlog& blog, SiteShell& shell) {
    shell.answers = {false};
    QCOMPARE(Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); }), QString());
    QCOMPARE(shell.messages, QStringList());
}

// The recording shell that lets a test act in the middle of a transfer: after armAt(status)
// has seen its status, the first transfer progress that moves runs the action. By then the
// bytes that the progress counts have been read from the local file for the transfer.
class TransferShell : public SiteShell {
public:
    void armAt(const QString& status, std::function<void()> action) {
        onStatus[status] = [this, action] {
            m_action = action;
            m_armedAt = transferPos;
        };
    }
    bool acted() const { return m_acted; }

    void transferProgressed(std::int64_t done) override {
        SiteShell::transferProgressed(done);
        if (m_action && done != m_armedAt) {
            std::exchange(m_action, nullptr)();
            m_acted = true;
        }
    }

private:
    std::function<void()> m_action;
    std::int64_t m_armedAt = 0;
    bool m_acted = false;
};

// file0.htm to file9.htm.
QStringList PostFileNames() {
    QStringList names;
    for (int n = 0; n <= 9; ++n)
        names.append(QStringLiteral("file%1.htm").arg(n));
    return names;
}

// The same bytes with one changed: a file of the same size.
QByteArray OneByteChanged(QByteArray bytes) {
    bytes[10] = bytes[10] == 'x' ? 'y' : 'x';
    return bytes;
}

} // namespace

class TestPublishRecord : public QObject {
    Q_OBJECT

    // Local files that the commands delete or replace go to this Trash, not the user's.
    TempTrash m_trash;

private slots:
    void init();
    void onlyWhatChangedIsSent_data();
    void onlyWhatChangedIsSent();
    void fileSavedDuringItsTransferGoesAgain_data();
    void fileSavedDuringItsTransferGoesAgain();
    void serverLineEndsConfirmTextFiles_data();
    void serverLineEndsConfirmTextFiles();
    void serverDigestsSeeWhatSizeAndTimeHide_data();
    void serverDigestsSeeWhatSizeAndTimeHide();
    void lineEndsOfATextTransfer_data();
    void lineEndsOfATextTransfer();
    void digestsAcrossBlocks_data();
    void digestsAcrossBlocks();
    void accountsKeepTheirOwnRecord();
    void recordsOpenAtOnceKeepEachOthersSections();
    void everyNameSurvivesTheRecord_data();
    void everyNameSurvivesTheRecord();
    void oneWritePerStep_data();
    void oneWritePerStep();
    void localFileAsFileInfoSeesIt_data();
    void localFileAsFileInfoSeesIt();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestPublishRecord::init() {
    m_home = UseRowHome();
}

void TestPublishRecord::onlyWhatChangedIsSent_data() {
    QTest::addColumn<QString>("kind");
    // What happens between the two uploads.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("sentAgain");
    for (const char* kind : {"ftp", "ftps", "sftp key"}) {
        const auto row = [&](const char* change, bool sent) {
            QTest::addRow("%s, %s", kind, change)
                << QString::fromLatin1(kind) << QString::fromLatin1(change) << sent;
        };
        row("nothing", false);
        row("no record", true);
        row("local size", true);
        row("local bytes", true);
        row("server time", true);
        row("server bytes", true);
        row("server file gone", true);
        row("send everything", true);
    }
    QTest::newRow("ftp, unreadable listing")
        << QStringLiteral("ftp unreadable") << QStringLiteral("nothing") << true;
}

void TestPublishRecord::onlyWhatChangedIsSent() {
    QFETCH(QString, kind);
    QFETCH(QString, change);
    QFETCH(bool, sentAgain);
    const bool unreadable = kind.endsWith(QLatin1String("unreadable"));
    AnyServer server(unreadable ? QStringLiteral("ftp") : kind, m_home->path(),
                     unreadable
                         ? QStringList{QStringLiteral("--list-style"), QStringLiteral("unreadable")}
                         : QStringList());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    TempBlog blog;
    SiteShell shell;
    ServeBlog(server, blog, m_home->path());
    const auto upload = [&] { UploadWithoutCleanup(blog, shell); };

    upload();
    const QString name = QStringLiteral("file5.htm");
    QCOMPARE(server.read(name), server.asStored(name, blog.read(name)));
    QStringList before;
    for (const QString& file : kTextFiles + kPictures)
        before << Identity(server.blog(file));
    // A listing shows times to the second or the minute: the change must not hide in the same
    // one as the upload.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);

    if (change == QLatin1String("no record")) {
        QVERIFY(QFile::remove(blog.path(PublishRecord::fileName())));
    } else if (change == QLatin1String("local size")) {
        blog.write(name, blog.read(name) + "<p>more</p>\r\n");
    } else if (change == QLatin1String("local bytes")) {
        QByteArray bytes = blog.read(name);
        bytes[10] = bytes[10] == 'x' ? 'y' : 'x';
        blog.write(name, bytes);
    } else if (change == QLatin1String("server time")) {
        SetWriteTime(server.blog(name), earlier);
    } else if (change == QLatin1String("server bytes")) {
        // Another file of the same size behind the upload's back.
        QByteArray bytes = server.read(name);
        bytes[10] = bytes[10] == 'x' ? 'y' : 'x';
        server.put(name, bytes);
        SetWriteTime(server.blog(name), earlier);
    } else if (change == QLatin1String("server file gone")) {
        QVERIFY(QFile::remove(server.blog(name)));
    } else if (change == QLatin1String("send everything")) {
        shell.session.setSendEverything(true);
    }
    const QString changed = Identity(server.blog(name));

    upload();
    // Whatever was left out, the site is the one that sending everything gives. (The page is
    // built from the post files as the upload goes: a changed post changes it too.)
    const QString page = QStringLiteral("index.htm");
    for (const QString& file : kTextFiles + kPictures)
        if (file != page)
            QCOMPARE(server.read(file), server.asStored(file, blog.read(file)));
    QVERIFY(server.read(page).contains(blog.read(name)));
    QCOMPARE(Identity(server.blog(name)) != changed, sentAgain);
    // The other files only went again where the record could not vouch for any of them; the
    // page, the last word of every upload, goes every time.
    const bool everything = change == QLatin1String("no record") ||
                            change == QLatin1String("send everything") || unreadable;
    for (int i = 0; i < (kTextFiles + kPictures).size(); ++i) {
        const QString file = (kTextFiles + kPictures).at(i);
        if (file == name)
            continue;
        const bool expected = everything || file == page;
        QVERIFY2((Identity(server.blog(file)) != before.at(i)) == expected, qPrintable(file));
    }
}

// The user saves a file again (same size, other bytes) while Upload Complete sends it: the server
// has the bytes that went, and the record must say so, not what the file holds afterwards, or
// every later upload leaves the file out. Alone (the style sheet), from the queue (a post file
// over FTP) and in an SFTP batch (the first of the post files that go together).
void TestPublishRecord::fileSavedDuringItsTransferGoesAgain_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    // The status that comes right before the file's transfer.
    QTest::addColumn<QString>("status");
    const QString styleSheet = QStringLiteral("css/morvane.css");
    const QString sendStyleSheet = QStringLiteral("send morvane.css= 97 bytes");
    const QString post = QStringLiteral("file0.htm");
    const QString sendPost = QStringLiteral("put htm file: file0.htm");
    QTest::newRow("ftp, style sheet") << QStringLiteral("ftp") << styleSheet << sendStyleSheet;
    QTest::newRow("ftp, post file") << QStringLiteral("ftp") << post << sendPost;
    QTest::newRow("sftp key, style sheet")
        << QStringLiteral("sftp key") << styleSheet << sendStyleSheet;
    QTest::newRow("sftp key, post file in a batch")
        << QStringLiteral("sftp key") << post << sendPost;
}

void TestPublishRecord::fileSavedDuringItsTransferGoesAgain() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, status);
    AnyServer server(kind, m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    TempBlog blog;
    TransferShell shell;
    ServeBlog(server, blog, m_home->path());
    const auto upload = [&] { UploadWithoutCleanup(blog, shell); };

    // Published once, so that what goes next is the file alone, or the post files alone with
    // file0.htm the first of their batch (the pictures, which go first, stay).
    upload();
    const QStringList changed =
        name == QLatin1String("file0.htm") ? PostFileNames() : QStringList{name};
    for (const QString& file : changed)
        blog.write(file, OneByteChanged(blog.read(file)));
    const QByteArray sent = blog.read(name);
    const QByteArray saved = OneByteChanged(sent);
    shell.armAt(status, [&] { blog.write(name, saved); });
    upload();
    QVERIFY(shell.acted());
    // The transfer had read the file before it was saved again.
    QCOMPARE(server.read(name), server.asStored(name, sent));

    shell.onStatus.clear();
    upload();
    QCOMPARE(server.read(name), server.asStored(name, saved));
    // Now the record knows the bytes on the server: the file stays.
    const QString published = Identity(server.blog(name));
    upload();
    QCOMPARE(Identity(server.blog(name)), published);
}

// A server that stores text sent in ASCII mode with its own line ends (LF, as ProFTPD, Pure-FTPd
// and pyftpdlib on Linux do, or CR LF for each lone LF, as servers on Windows do) lists another
// size than the one sent; the upload after the first leaves the text files out all the same.
// The pictures go in binary and keep their bytes.
void TestPublishRecord::serverLineEndsConfirmTextFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("options");
    // Whether the local text files have lines that end in a lone LF.
    QTest::addColumn<bool>("loneLfs");
    QTest::newRow("pyftpdlib storing LF")
        << QStringLiteral("ftp") << QStringList{QStringLiteral("--ascii-line-ends")} << false;
    QTest::newRow("pyftpdlib storing CR LF for lone LF")
        << QStringLiteral("ftp") << QStringList{QStringLiteral("--ascii-store-crlf")} << true;
    QTest::newRow("proftpd") << QStringLiteral("proftpd ftp") << QStringList() << false;
    QTest::newRow("pure-ftpd") << QStringLiteral("pure-ftpd ftp") << QStringList() << false;
}

void TestPublishRecord::serverLineEndsConfirmTextFiles() {
    QFETCH(QString, kind);
    QFETCH(QStringList, options);
    QFETCH(bool, loneLfs);
    AnyServer server(kind, m_home->path(), options);
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    TempBlog blog;
    MakeBlog(blog);
    const QStringList texts = kTextFiles + QStringList{QStringLiteral("css/morvane.css")};
    if (loneLfs) {
        for (const QString& file : texts) {
            QByteArray bytes = blog.read(file);
            // Every other line: a file of both line ends.
            bool drop = true;
            for (qsizetype at = bytes.indexOf("\r\n"); at >= 0;
                 at = bytes.indexOf("\r\n", at + 1)) {
                if (drop)
                    bytes.remove(at, 1);
                drop = !drop;
            }
            blog.write(file, bytes);
        }
    }
    SiteShell shell;
    server.configure(blog.state.config);
    const auto upload = [&] { UploadWithoutCleanup(blog, shell); };

    upload();
    const QString page = QStringLiteral("index.htm");
    const QStringList files = texts + kPictures;
    QStringList before;
    for (const QString& file : files) {
        if (file != page)
            QCOMPARE(server.read(file), server.asStored(file, blog.read(file)));
        before << Identity(server.blog(file));
    }
    QVERIFY(server.read(QStringLiteral("file5.htm")) != blog.read(QStringLiteral("file5.htm")));

    upload();
    for (int i = 0; i < files.size(); ++i)
        QVERIFY2((Identity(server.blog(files.at(i))) != before.at(i)) == (files.at(i) == page),
                 qPrintable(files.at(i)));
}

// Someone replaces files on the server with others of the same size and sets their times back
// (touch -r, rsync -t): the listing shows nothing, but a server that computes digests of its
// files tells, and the two go again. Every other file is left out, after one digest each: the
// server's digest of an unchanged file is the one of the local bytes, in the line ends that the
// server stored them with.
void TestPublishRecord::serverDigestsSeeWhatSizeAndTimeHide_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("options");
    // The digest command that the server hears, where its log tells.
    QTest::addColumn<QString>("command");
    const auto offer = [](const char* kind) {
        return QStringList{QStringLiteral("--digest"), QString::fromLatin1(kind)};
    };
    QTest::newRow("pyftpdlib, HASH") << QStringLiteral("ftp") << offer("hash") << "HASH";
    QTest::newRow("pyftpdlib, XSHA256") << QStringLiteral("ftp") << offer("xsha256") << "XSHA256";
    QTest::newRow("pyftpdlib, XSHA1") << QStringLiteral("ftp") << offer("xsha1") << "XSHA1";
    QTest::newRow("pyftpdlib, XMD5") << QStringLiteral("ftp") << offer("xmd5") << "XMD5";
    QTest::newRow("pyftpdlib storing LF, HASH")
        << QStringLiteral("ftp") << offer("hash") + QStringList{QStringLiteral("--ascii-line-ends")}
        << "HASH";
    QTest::newRow("pyftpdlib storing CR LF, XMD5")
        << QStringLiteral("ftp")
        << offer("xmd5") + QStringList{QStringLiteral("--ascii-store-crlf")} << "XMD5";
    QTest::newRow("proftpd, mod_digest")
        << QStringLiteral("proftpd digests") << QStringList() << QString();
}

void TestPublishRecord::serverDigestsSeeWhatSizeAndTimeHide() {
    QFETCH(QString, kind);
    QFETCH(QStringList, options);
    QFETCH(QString, command);
    AnyServer server(kind, m_home->path(), options);
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    TempBlog blog;
    MakeBlog(blog);
    // Lines of both ends, for the servers that store other ones.
    for (const QString& file : {QStringLiteral("file5.htm"), QStringLiteral("css/morvane.css")}) {
        QByteArray bytes = blog.read(file);
        bytes.replace(bytes.indexOf("\r\n"), 2, "\n\n");
        blog.write(file, bytes);
    }
    SiteShell shell;
    server.configure(blog.state.config);
    const auto upload = [&] { UploadWithoutCleanup(blog, shell); };

    upload();
    const QString page = QStringLiteral("index.htm");
    const QStringList files =
        kTextFiles + QStringList{QStringLiteral("css/morvane.css")} + kPictures;
    const QStringList changed = {QStringLiteral("file5.htm"), kPictures.at(1)};
    for (const QString& name : changed) {
        const timespec time = WriteTimeOf(server.blog(name));
        server.put(name, OneByteChanged(server.read(name)));
        RestoreWriteTime(server.blog(name), time);
    }
    QStringList before;
    for (const QString& file : files)
        before << Identity(server.blog(file));

    if (server.pyftpdlib())
        server.pyftpdlib()->clearLog();
    upload();
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        if (file != page)
            QCOMPARE(server.read(file), server.asStored(file, blog.read(file)));
        const bool sent = file == page || changed.contains(file);
        QVERIFY2((Identity(server.blog(file)) != before.at(i)) == sent, qPrintable(file));
    }
    if (server.pyftpdlib()) {
        // One digest for each file that the record vouched for, none for the page.
        const QStringList commands = server.pyftpdlib()->commands();
        QCOMPARE(commands.filter(QRegularExpression(QStringLiteral("^%1 ").arg(command))).size(),
                 files.size() - 1);
        QVERIFY(commands.filter(QStringLiteral("index.htm")).filter(command).isEmpty());
    }
}

// The record's rule for files sent in text mode: a listed size that the server's line ends
// explain confirms the file, in binary mode only the size sent; the server's digest is then
// the one of the bytes with those line ends, also once the record was read back from its file.
void TestPublishRecord::lineEndsOfATextTransfer_data() {
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("confirmed");
    const QByteArray sent("<p>a</p>\r\n<p>b</p>\n<p>c</p>\r\n\r\n", 32);
    QByteArray crLf = sent;
    crLf.replace("</p>\n", "</p>\r\n");
    QByteArray lf = sent;
    lf.replace("\r\n", "\n");
    QTest::newRow("as sent, text") << true << sent << true;
    QTest::newRow("as sent, binary") << false << sent << true;
    QTest::newRow("LF for CR LF, text") << true << lf << true;
    QTest::newRow("LF for CR LF, binary") << false << lf << false;
    QTest::newRow("CR LF for lone LF, text") << true << crLf << true;
    QTest::newRow("CR LF for lone LF, binary") << false << crLf << false;
    QTest::newRow("one byte short, text") << true << sent.chopped(1) << false;
}

void TestPublishRecord::lineEndsOfATextTransfer() {
    QFETCH(bool, ascii);
    QFETCH(QByteArray, stored);
    QFETCH(bool, confirmed);
    const QByteArray sent("<p>a</p>\r\n<p>b</p>\n<p>c</p>\r\n\r\n", 32);
    TempBlog blog;
    blog.write(QStringLiteral("file0.htm"), sent);
    const QString local = blog.path(QStringLiteral("file0.htm"));
    Configuration config;
    config.host = QStringLiteral("example.org");
    config.directory = QStringLiteral("blog");
    const QString path = PublishRecord::remotePath(QStringLiteral("/blog"), "file0.htm");
    const RemoteFile listed{QStringLiteral("file0.htm"), stored.size(),
                            QStringLiteral("20261216120000")};
    {
        PublishRecord record(blog.state.blogDir, config);
        ContentDigest bytes;
        bytes.add(sent.constData(), 10);
        bytes.add(sent.constData() + 10, sent.size() - 10);
        record.noteSent(path, bytes, PublishRecord::localTimeToNote(local), ascii);
        record.confirm(QStringLiteral("/blog"), {listed});
        QCOMPARE(record.isPublished(path, local, &listed), confirmed);
    }
    PublishRecord reread(blog.state.blogDir, config);
    QCOMPARE(reread.isPublished(path, local, &listed), confirmed);
    for (const auto& [algorithm, qt] :
         {std::pair{ContentDigest::Algorithm::Sha256, QCryptographicHash::Sha256},
          std::pair{ContentDigest::Algorithm::Sha1, QCryptographicHash::Sha1},
          std::pair{ContentDigest::Algorithm::Md5, QCryptographicHash::Md5}})
        QCOMPARE(reread.serverDigest(path, local, algorithm),
                 confirmed ? QCryptographicHash::hash(stored, qt).toHex() : QByteArray());
}

// The digests and the line ends counted do not depend on where the blocks of a transfer end,
// a CR at the end of one and its LF at the start of the next included.
void TestPublishRecord::digestsAcrossBlocks_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF lines") << QByteArray("ab\r\ncd\r\n");
    QTest::newRow("LF lines") << QByteArray("\nab\ncd\n\n");
    QTest::newRow("every kind") << QByteArray("\r\r\n\n\rx\r\n\n\r");
    QTest::newRow("no line end") << QByteArray("abc");
}

void TestPublishRecord::digestsAcrossBlocks() {
    QFETCH(QByteArray, bytes);
    QByteArray lf = bytes;
    lf.replace("\r\n", "\n");
    QByteArray crLf;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            crLf += '\r';
        crLf += bytes[i];
    }
    const qint64 pairs = bytes.count("\r\n");
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        for (const auto& [form, expected] : {std::pair{ContentDigest::LineEnds::AsSent, bytes},
                                             std::pair{ContentDigest::LineEnds::Lf, lf},
                                             std::pair{ContentDigest::LineEnds::CrLf, crLf}}) {
            ContentDigest digest(ContentDigest::Algorithm::Sha1, form);
            digest.add(bytes.constData(), split);
            digest.add(bytes.constData() + split, bytes.size() - split);
            QCOMPARE(digest.hex(),
                     QCryptographicHash::hash(expected, QCryptographicHash::Sha1).toHex());
            QCOMPARE(digest.size(), qint64(bytes.size()));
            QCOMPARE(digest.crLfPairs(), pairs);
            QCOMPARE(digest.loneLfs(), qint64(bytes.count('\n')) - pairs);
        }
    }
}

// Two accounts publish the same blog folder: each one's record of what it confirmed stays when
// the other one writes, and neither vouches for a file on the other's server.
void TestPublishRecord::accountsKeepTheirOwnRecord() {
    TempBlog blog;
    blog.write(QStringLiteral("file0.htm"), "post\r\n");
    const QString local = blog.path(QStringLiteral("file0.htm"));
    Configuration first;
    first.host = QStringLiteral("first.example");
    first.directory = QStringLiteral("blog");
    Configuration second = first;
    second.host = QStringLiteral("second.example");
    const RemoteFile listed{QStringLiteral("file0.htm"), 6, QStringLiteral("20261216120000")};
    const QString path = PublishRecord::remotePath(QStringLiteral("/blog"), listed.name);

    for (const Configuration& config : {first, second}) {
        PublishRecord record(blog.state.blogDir, config);
        QVERIFY(!record.isPublished(path, local, &listed));
        record.noteSent(path, local);
        QVERIFY(record.awaitsConfirmation(QStringLiteral("/blog")));
        record.confirm(QStringLiteral("/blog"), {listed});
        QVERIFY(!record.awaitsConfirmation(QStringLiteral("/blog")));
    }
    for (const Configuration& config : {first, second})
        QVERIFY(PublishRecord(blog.state.blogDir, config).isPublished(path, local, &listed));
    Configuration third = first;
    third.port = 2121;
    QVERIFY(!PublishRecord(blog.state.blogDir, third).isPublished(path, local, &listed));
}

// Two records of the same blog folder open at once, as in two running programs with other
// accounts: whichever writes last keeps what the other wrote meanwhile, and what the file holds
// besides the sections of sites.
void TestPublishRecord::recordsOpenAtOnceKeepEachOthersSections() {
    TempBlog blog;
    blog.write(QStringLiteral("file0.htm"), "post\r\n");
    const QString local = blog.path(QStringLiteral("file0.htm"));
    blog.write(PublishRecord::fileName(), R"({"note": {"kept": [1, 2.5, "x", true, null]}})");
    Configuration first;
    first.host = QStringLiteral("first.example");
    first.directory = QStringLiteral("blog");
    Configuration second = first;
    second.host = QStringLiteral("second.example");
    const RemoteFile listed{QStringLiteral("file0.htm"), 6, QStringLiteral("20261216120000")};
    const QString path = PublishRecord::remotePath(QStringLiteral("/blog"), listed.name);

    PublishRecord one(blog.state.blogDir, first);
    PublishRecord other(blog.state.blogDir, second);
    one.noteFetched(path, local, listed);
    one.write();
    other.noteFetched(path, local, listed);
    other.write();
    // The first one writes again, after the other's write.
    one.forget(QStringLiteral("/blog/none.htm"));
    one.noteServerCopy(QStringLiteral("/blog/index.htm"), listed);
    for (const Configuration& config : {first, second})
        QVERIFY(PublishRecord(blog.state.blogDir, config).isPublished(path, local, &listed));
    const QJsonObject root = QJsonDocument::fromJson(blog.read(PublishRecord::fileName())).object();
    QCOMPARE(root.value(QStringLiteral("note")).toObject(),
             QJsonObject({{QStringLiteral("kept"),
                           QJsonArray({1, 2.5, QStringLiteral("x"), true, QJsonValue()})}}));
    QCOMPARE(root.value(QStringLiteral("sites")).toObject().size(), 2);
}

// Whatever a name holds, the record keeps it: quotes, backslashes, control characters, letters
// beyond ASCII, a character beyond the 16-bit range.
void TestPublishRecord::everyNameSurvivesTheRecord_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("file0.htm");
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c.jpg");
    QTest::newRow("control characters") << QStringLiteral("tab\there\x01.jpg");
    QTest::newRow("beyond ASCII") << QStringLiteral("Grüße €.jpg");
    QTest::newRow("beyond 16 bits") << QString::fromUtf8("smile \xf0\x9f\x98\x80.jpg");
}

void TestPublishRecord::everyNameSurvivesTheRecord() {
    QFETCH(QString, name);
    TempBlog blog;
    blog.write(name, "bytes of the picture");
    const QString local = blog.path(name);
    Configuration config;
    config.host = QStringLiteral("host.example");
    config.directory = QStringLiteral("blog \"x\"");
    const RemoteFile listed{name, 20, QStringLiteral("20261216120000")};
    const QString path = PublishRecord::remotePath(QStringLiteral("/blog \"x\""), name);
    {
        PublishRecord record(blog.state.blogDir, config);
        record.noteFetched(path, local, listed);
        record.noteSentUnlisted(path + QStringLiteral(".page"), {1, 2});
    }
    QVERIFY(QJsonDocument::fromJson(blog.read(PublishRecord::fileName())).isObject());
    PublishRecord record(blog.state.blogDir, config);
    QVERIFY(record.isPublished(path, local, &listed));
    const RemoteFile page{name + QStringLiteral(".page"), 2, QStringLiteral("20261216120000")};
    QCOMPARE(record.serverCopy(path + QStringLiteral(".page"), page),
             PublishRecord::ServerCopy::Ours);
}

// The record is written once for the files of a step, not once per file, and never vouches for
// a file while it goes: from the first of the queued files to the last, the record on disk
// stays as the step wrote it, without the files that changed, and after the command it holds
// every one of them again.
void TestPublishRecord::oneWritePerStep_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("ftp") << QStringLiteral("ftp");
    QTest::newRow("sftp key") << QStringLiteral("sftp key");
}

void TestPublishRecord::oneWritePerStep() {
    QFETCH(QString, kind);
    AnyServer server(kind, m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    TempBlog blog;
    SiteShell shell;
    ServeBlog(server, blog, m_home->path());
    blog.state.config.connections = 1;
    const auto upload = [&] { UploadWithoutCleanup(blog, shell); };
    upload();
    const QString recordPath = blog.path(PublishRecord::fileName());
    const auto recordPaths = [&] {
        QStringList paths;
        const QJsonObject sites = QJsonDocument::fromJson(blog.read(PublishRecord::fileName()))
                                      .object()
                                      .value(QStringLiteral("sites"))
                                      .toObject();
        for (const QJsonValue site : sites)
            paths += site.toObject().keys();
        return paths;
    };
    QStringList posts;
    for (int n = 0; n <= 9; ++n)
        posts << QStringLiteral("file%1.htm").arg(n);
    for (const QString& post : std::as_const(posts))
        QVERIFY(recordPaths().contains(QStringLiteral("/blog/") + post));

    // Every post file changes; each one's start looks at the record on disk.
    for (const QString& post : std::as_const(posts))
        blog.write(post, blog.read(post) + "<p>changed</p>\r\n");
    QStringList identities;
    QStringList vouched;
    for (const QString& post : std::as_const(posts)) {
        shell.onStatus[QStringLiteral("put htm file: ") + post] = [&] {
            identities << Identity(recordPath);
            for (const QString& path : recordPaths())
                if (posts.contains(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)))
                    vouched << path;
        };
    }
    upload();
    QCOMPARE(identities.size(), posts.size());
    QCOMPARE(identities.count(identities.first()), identities.size());
    QCOMPARE(vouched, QStringList());
    for (const QString& post : std::as_const(posts)) {
        QCOMPARE(server.read(post), server.asStored(post, blog.read(post)));
        QVERIFY(recordPaths().contains(QStringLiteral("/blog/") + post));
    }
}

// What the record and the clean-up read of a local file in one look is what QFileInfo tells, to
// the millisecond: the times in records written before stay valid. Times between milliseconds,
// before 1970 and far ahead; a link, a directory, a missing file.
void TestPublishRecord::localFileAsFileInfoSeesIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<long>("nanoseconds");
    QTest::newRow("file") << QStringLiteral("file") << qint64(1767000000) << 123456789L;
    QTest::newRow("file before 1970") << QStringLiteral("file") << qint64(-86400 * 400) << 999999L;
    QTest::newRow("file in 2100") << QStringLiteral("file") << qint64(4102444800) << 1000000L;
    QTest::newRow("link to a file") << QStringLiteral("link") << qint64(1767000000) << 5000000L;
    QTest::newRow("directory") << QStringLiteral("directory") << qint64(1767000000) << 0L;
    QTest::newRow("missing") << QStringLiteral("missing") << qint64(0) << 0L;
}

void TestPublishRecord::localFileAsFileInfoSeesIt() {
    QFETCH(QString, kind);
    QFETCH(qint64, seconds);
    QFETCH(long, nanoseconds);
    TempBlog blog;
    blog.write(QStringLiteral("picture.jpg"), "twelve bytes");
    QString path = blog.path(QStringLiteral("picture.jpg"));
    if (kind == QLatin1String("directory")) {
        path = blog.path(QStringLiteral("folder.jpg"));
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("missing")) {
        path = blog.path(QStringLiteral("none.jpg"));
    }
    if (kind != QLatin1String("missing"))
        RestoreWriteTime(path, timespec{time_t(seconds), nanoseconds});
    if (kind == QLatin1String("link")) {
        const QString link = blog.path(QStringLiteral("link.jpg"));
        QVERIFY(QFile::link(path, link));
        path = link;
    }
    const LocalFile local = LocalFile::at(path);
    const QFileInfo info(path);
    QCOMPARE(local.isFile, info.isFile());
    if (info.exists()) {
        QCOMPARE(local.modifiedMs, info.lastModified().toMSecsSinceEpoch());
        QCOMPARE(local.modifiedMs, seconds * 1000 + nanoseconds / 1000000);
    } else {
        QCOMPARE(local.modifiedMs, 0);
    }
    if (info.isFile())
        QCOMPARE(local.size, info.size());
}

QTEST_GUILESS_MAIN(TestPublishRecord)
#include "tst_publish_record.moc"
