// What Upload Complete leaves out: a file whose server copy is the local file, as the record of
// the last upload and the server's listing tell together. Every row publishes a blog, changes one
// thing, publishes again and looks at whether file5.htm went up again (it did when the server's
// file is another one: every replacement goes up under a temporary name and is renamed over the
// old file). Real servers: pyftpdlib (MLSD with seconds), vsftpd (LIST with minutes), sshd.

#include "SiteServers.h"
#include "publish/FullUpload.h"
#include "publish/PublishRecord.h"

#include <QDateTime>
#include <QFile>
#include <QtTest>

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

} // namespace

class TestPublishRecord : public QObject {
    Q_OBJECT

private slots:
    void init();
    void onlyWhatChangedIsSent_data();
    void onlyWhatChangedIsSent();
    void accountsKeepTheirOwnRecord();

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
    server.trustHostKey(m_home->path());
    TempBlog blog;
    MakeBlog(blog);
    SiteShell shell;
    server.configure(blog.state.config);
    const auto upload = [&] {
        shell.answers = {false}; // no clean-up
        QCOMPARE(Run([&] { Publish::uploadComplete(blog.state, shell, shell.session); }),
                 QString());
        QCOMPARE(shell.messages, QStringList());
    };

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

QTEST_GUILESS_MAIN(TestPublishRecord)
#include "tst_publish_record.moc"
