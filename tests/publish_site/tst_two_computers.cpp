// One site, published from more than one place, against pyftpdlib on loopback: a blog folder
// never publishes over a blog that changed on the server since it last published or fetched it
// without asking first, and after Sync From Server it sends only what changed. And the page
// never links a picture that the server lacks, whatever earlier commands left undone.

#include "PublishedBlog.h"
#include "TempTrash.h"

#include "publish/FullUpload.h"
#include "publish/PostEdit.h"
#include "publish/PostUpload.h"
#include "publish/Sync.h"
#include "publish/Uploader.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// A second computer: a copy of the first one's blog folder, record of what was published
// included, publishing to the same account.
struct SecondComputer {
    TempBlog blog;
    SiteShell shell;

    SecondComputer(const TempBlog& first, const PyFtpServer& server) {
        for (const QString& name : QDir(first.state.blogDir).entryList(QDir::Files))
            blog.write(name, first.read(name));
        QDir().mkpath(blog.path(QStringLiteral("css")));
        for (const QString& name : QDir(first.state.blogDir + "css").entryList(QDir::Files))
            blog.write("css/" + name, first.read("css/" + name));
        blog.state.config = first.state.config;
        server.configure(blog.state, shell.client);
    }

    QMap<QString, QByteArray> files() const {
        QMap<QString, QByteArray> all;
        for (const QString& name : QDir(blog.state.blogDir).entryList(QDir::Files))
            // The record is the folder's knowledge of the server, not blog content.
            if (name != PublishRecord::fileName())
                all.insert(name, blog.read(name));
        return all;
    }
};

PostDraft Draft(const QString& headline, int day) {
    PostDraft draft;
    draft.date = QDate(2026, 3, day);
    draft.headline = headline;
    draft.article = QStringLiteral("Written on one computer");
    draft.alignment = Alignment::Left;
    return draft;
}

// Gives the blog a new converted picture for the next post, as SAVE LOCAL would.
void NewPicture(TempBlog& blog, const QString& name, int seed) {
    blog.state.pictureName = name;
    blog.write(name + QStringLiteral(".jpg"), PictureBytes(seed));
}

// Every server file, by name, in the blog directory.
QMap<QString, QByteArray> ServerFiles(const PyFtpServer& server) {
    QMap<QString, QByteArray> all;
    for (const QString& name : QDir(server.blog()).entryList(QDir::Files))
        all.insert(name, server.readBlog(name));
    return all;
}

} // namespace

class TestTwoComputers : public QObject {
    Q_OBJECT

    // The default files that the sync replaces go to this Trash.
    TempTrash m_trash;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void publishingOverChangedBlog_data();
    void publishingOverChangedBlog();
    void syncThenPublishSendsOnlyChanges();
    void pageNeverLinksMissingPicture();
};

void TestTwoComputers::publishingOverChangedBlog_data() {
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("here");
    QTest::addColumn<bool>("yes");
    for (const bool yes : {false, true}) {
        const char* answer = yes ? "Yes" : "No";
        QTest::addRow("new post elsewhere, UPLOAD POST here, %s", answer) << "post"
                                                                          << "post" << yes;
        QTest::addRow("new post elsewhere, Upload Complete here, %s", answer) << "post"
                                                                              << "complete" << yes;
        QTest::addRow("correction elsewhere, Upload Complete here, %s", answer)
            << "correction"
            << "complete" << yes;
        QTest::addRow("correction elsewhere, UPDATE POST here, %s", answer) << "correction"
                                                                            << "update" << yes;
        QTest::addRow("fresh blog folder, UPLOAD POST here, %s", answer) << "fresh"
                                                                         << "post" << yes;
    }
}

// The first computer has published; the second one, with a copy of the blog folder as it was
// before (or a fresh blog folder), publishes too. It asks first, with No as the default; No ends
// the command with the blog folder and the server as they were, and the status names Sync From
// Server. Yes publishes.
void TestTwoComputers::publishingOverChangedBlog() {
    QFETCH(QString, elsewhere);
    QFETCH(QString, here);
    QFETCH(bool, yes);
    PublishedBlog first;
    first.shell.answers = {false};
    Publish::uploadComplete(first.blog.state, first.shell, first.shell.session);
    QCOMPARE(first.shell.messages, QStringList());
    QCOMPARE(first.shell.questions.size(), 1); // the clean-up's

    std::unique_ptr<SecondComputer> second;
    if (elsewhere == QLatin1String("fresh")) {
        second = std::make_unique<SecondComputer>(TempBlog(), first.server);
        BlogFolder::ensureDefaultFiles(second->blog.state);
    } else {
        second = std::make_unique<SecondComputer>(first.blog, first.server);
    }
    if (elsewhere == QLatin1String("post")) {
        NewPicture(first.blog, QStringLiteral("Mar01-1111"), 50);
        QVERIFY(Publish::uploadPost(first.blog.state, first.shell, first.shell.session,
                                    Draft(QStringLiteral("Published on the first"), 1)));
    } else if (elsewhere == QLatin1String("correction")) {
        first.startCorrection(5);
        QVERIFY(Publish::updatePost(first.blog.state, first.shell, first.shell.session,
                                    Draft(QStringLiteral("Corrected on the first"), 2)));
    }
    QCOMPARE(first.shell.messages, QStringList());
    const QMap<QString, QByteArray> server = ServerFiles(first.server);

    TempBlog& blog = second->blog;
    SiteShell& shell = second->shell;
    if (here == QLatin1String("update"))
        QVERIFY(PostRow::read(blog.path(QStringLiteral("file2.htm"))).has_value());
    if (here == QLatin1String("post"))
        NewPicture(blog, QStringLiteral("Mar02-2222"), 60);
    const QMap<QString, QByteArray> before = second->files();
    shell.answers = {yes, false};
    // Upload Complete tells its outcome by what it leaves.
    bool done = yes;
    if (here == QLatin1String("post")) {
        done = Publish::uploadPost(blog.state, shell, shell.session,
                                   Draft(QStringLiteral("Published on the second"), 2));
    } else if (here == QLatin1String("update")) {
        const QByteArray row = blog.read(QStringLiteral("file2.htm"));
        blog.state.editedPost = 2;
        blog.state.editedRow = row;
        done = Publish::updatePost(blog.state, shell, shell.session,
                                   Draft(QStringLiteral("Corrected on the second"), 3));
    } else {
        Publish::uploadComplete(blog.state, shell, shell.session);
    }

    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(shell.defaultNoQuestions.size(), 1);
    QCOMPARE(shell.defaultNoQuestions.first(), Publish::Uploader::publishOverQuestion());
    QVERIFY(!shell.session.site().connected());
    if (!yes) {
        QVERIFY(!done);
        QCOMPARE(second->files(), before);
        QCOMPARE(ServerFiles(first.server), server);
        QCOMPARE(shell.statuses.last(), Publish::Uploader::declinedStatus());
        return;
    }
    QVERIFY(done);
    QVERIFY(ServerFiles(first.server) != server);
    QCOMPARE(first.server.readBlog(QStringLiteral("file0.htm")),
             blog.read(QStringLiteral("file0.htm")));
}

// A second computer that fetched the blog with Sync From Server publishes without a question
// and sends only what changed: no post file and no picture goes again after the sync.
void TestTwoComputers::syncThenPublishSendsOnlyChanges() {
    PublishedBlog first;
    first.shell.answers = {false};
    Publish::uploadComplete(first.blog.state, first.shell, first.shell.session);
    NewPicture(first.blog, QStringLiteral("Mar01-1111"), 50);
    QVERIFY(Publish::uploadPost(first.blog.state, first.shell, first.shell.session,
                                Draft(QStringLiteral("Published on the first"), 1)));

    TempBlog fresh;
    BlogFolder::ensureDefaultFiles(fresh.state);
    SecondComputer second(fresh, first.server);
    second.blog.state.config = first.blog.state.config;
    first.server.configure(second.blog.state, second.shell.client);
    Publish::syncFromServer(second.blog.state, second.shell, second.shell.session);
    // The default files that the published ones replaced are in the Trash, as the one message
    // says.
    QCOMPARE(second.shell.messages.size(), 1);
    QVERIFY2(second.shell.messages.first().contains(
                 QStringLiteral("that the download replaced went to the Trash")),
             qPrintable(second.shell.messages.first()));
    second.shell.messages.clear();
    QCOMPARE(second.blog.read(QStringLiteral("file0.htm")),
             first.server.readBlog(QStringLiteral("file0.htm")));

    const qsizetype mark = first.server.commands().size();
    second.shell.answers = {false};
    Publish::uploadComplete(second.blog.state, second.shell, second.shell.session);

    QCOMPARE(second.shell.messages, QStringList());
    QVERIFY(second.shell.defaultNoQuestions.isEmpty());
    const QStringList sent = first.sent(mark);
    static const QRegularExpression postOrPicture(QStringLiteral("^file\\d\\.htm$|\\.jpg$"));
    QCOMPARE(sent.filter(postOrPicture), QStringList());
    QVERIFY2(!sent.contains(QStringLiteral("header.htm")), qPrintable(sent.join(' ')));
    // The page, built anew, is the one the server holds: it need not go either.

    // And the next post from the second computer goes up without a question either.
    NewPicture(second.blog, QStringLiteral("Mar02-2222"), 60);
    QVERIFY(Publish::uploadPost(second.blog.state, second.shell, second.shell.session,
                                Draft(QStringLiteral("Published on the second"), 2)));
    QVERIFY(second.shell.defaultNoQuestions.isEmpty());
    QVERIFY(first.server.readBlog(QStringLiteral("index.htm")).contains("Published on the first"));
    QVERIFY(first.server.readBlog(QStringLiteral("index.htm")).contains("Published on the second"));
}

// UPLOAD POST of post A fails before its picture went up; post B goes up next. The server's page
// shows both, and every picture it links is on the server.
void TestTwoComputers::pageNeverLinksMissingPicture() {
    PublishedBlog site;
    TempBlog& blog = site.blog;
    const QString password = blog.state.config.password;
    blog.state.config.password = QStringLiteral("not-the-password");
    NewPicture(blog, QStringLiteral("Mar01-1111"), 50);
    {
        SiteShell shell;
        QVERIFY(!Publish::uploadPost(blog.state, shell, shell.session,
                                     Draft(QStringLiteral("Post A"), 1)));
    }
    QVERIFY(!site.server.has(QStringLiteral("Mar01-1111.jpg")));
    blog.state.config.password = password;
    NewPicture(blog, QStringLiteral("Mar02-2222"), 60);

    QVERIFY(Publish::uploadPost(blog.state, site.shell, site.shell.session,
                                Draft(QStringLiteral("Post B"), 2)));

    const QByteArray page = site.server.readBlog(QStringLiteral("index.htm"));
    QVERIFY(page.contains("Post A"));
    QVERIFY(page.contains("Post B"));
    static const QRegularExpression picture(QStringLiteral("src=\"([^\"]+\\.jpg)\""));
    QStringList linked;
    for (auto it = picture.globalMatch(QString::fromUtf8(page)); it.hasNext();)
        linked << it.next().captured(1);
    QVERIFY(linked.contains(QStringLiteral("Mar01-1111.jpg")));
    for (const QString& name : linked)
        QVERIFY2(site.server.readBlog(name) == blog.read(name), qPrintable(name));
    const QStringList sent = site.sent();
    QVERIFY(sent.indexOf(QStringLiteral("Mar01-1111.jpg")) < sent.indexOf("index.htm"));
}

QTEST_GUILESS_MAIN(TestTwoComputers)
#include "tst_two_computers.moc"
