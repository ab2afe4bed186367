// Corrections of published posts against pyftpdlib on loopback: a post rewritten in place and a
// post taken out, with the files on the server byte-compared, nothing else moved, and the page
// sent last; the feed beside the page. A correction finds its post wherever it has moved, and
// what an interrupted one changed goes up with the next command.

#include "PublishedBlog.h"

#include "blog/Archive.h"
#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "publish/PostEdit.h"
#include "publish/PublishRecord.h"

#include <QtTest>

class TestPostEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void updateInPlace_data();
    void updateInPlace();
    void deletePost_data();
    void deletePost();
    void correctionFindsItsPost_data();
    void correctionFindsItsPost();
    void interruptedCorrectionGoesNext_data();
    void interruptedCorrectionGoesNext();
};

void TestPostEdit::updateInPlace_data() {
    QTest::addColumn<bool>("newPicture");
    QTest::newRow("text corrected, picture kept") << false;
    QTest::newRow("a new picture dropped") << true;
}

// The fourth post corrected: only its file, its new picture, the feed and the page go up, the
// page last; the post keeps its place and no other post file moves.
void TestPostEdit::updateInPlace() {
    QFETCH(bool, newPicture);
    PublishedBlog site;
    TempBlog& blog = site.blog;
    const QByteArray before5 = blog.read(QStringLiteral("file4.htm"));
    const std::optional<PublishedPost> post = PostRow::read(blog.path(QStringLiteral("file3.htm")));
    QVERIFY(post.has_value());
    blog.state.editedPost = 3;
    blog.state.editedRow = blog.read(QStringLiteral("file3.htm"));
    blog.state.editedPicture = post->pictureName;
    blog.state.pictureName = post->pictureName;
    if (newPicture) {
        blog.state.pictureName = QStringLiteral("Dec16-1234");
        blog.write(QStringLiteral("Dec16-1234.jpg"), PictureBytes(99));
    }
    PostDraft draft;
    draft.date = post->date;
    draft.headline = post->headline + QStringLiteral(" (corrected)");
    draft.article = QStringLiteral("No more typos\nline two");
    draft.alignment = Alignment::Right;

    QVERIFY(Publish::updatePost(blog.state, site.shell, site.shell.session, draft));

    QCOMPARE(site.shell.messages, QStringList());
    const std::optional<PublishedPost> corrected =
        PostRow::read(blog.path(QStringLiteral("file3.htm")));
    QCOMPARE(corrected->headline, QStringLiteral("Post 9 (corrected)"));
    QCOMPARE(corrected->pictureName, newPicture ? QStringLiteral("Dec16-1234") : post->pictureName);
    QCOMPARE(blog.read(QStringLiteral("file4.htm")), before5);
    QVERIFY(blog.read(QStringLiteral("index.htm")).contains("Post 9 (corrected)"));
    QStringList expected;
    if (newPicture)
        expected << QStringLiteral("Dec16-1234.jpg");
    expected << QStringLiteral("file3.htm") << QStringLiteral("post-index.json")
             << QStringLiteral("feed.xml") << QStringLiteral("index.htm");
    QCOMPARE(site.sent(), expected);
    site.compareAll();
    QVERIFY(site.server.readBlog(QStringLiteral("feed.xml")).contains("Post 9 (corrected)"));
}

void TestPostEdit::deletePost_data() {
    QTest::addColumn<bool>("archive");
    QTest::newRow("archive off") << false;
    QTest::newRow("archive on") << true;
}

// The fourth post taken out: the post files from its place on and the page (last) go up, with
// the archive when it is kept; the last place takes the newest archived post.
void TestPostEdit::deletePost() {
    QFETCH(bool, archive);
    PublishedBlog site(archive);
    TempBlog& blog = site.blog;

    QVERIFY(Publish::deletePost(blog.state, site.shell, site.shell.session, 3));

    QCOMPARE(site.shell.messages, QStringList());
    QStringList expected;
    for (int n = 3; n <= 9; ++n)
        expected << QStringLiteral("file%1.htm").arg(n);
    expected << QStringLiteral("post-index.json") << QStringLiteral("feed.xml");
    if (archive)
        expected << QStringLiteral("archive-posts.htm") << QStringLiteral("archive.htm");
    expected << QStringLiteral("index.htm");
    QCOMPARE(site.sent(), expected);
    site.compareAll();
    const QByteArray page = site.server.readBlog(QStringLiteral("index.htm"));
    QVERIFY(!page.contains("Post 9<"));
    QVERIFY(page.contains("Post 8<"));
    QCOMPARE(page.contains("Post 2<"), archive);
    // The deleted post's picture stays until the clean-up finds it unused.
    QVERIFY(site.server.has(QStringLiteral("Jan09-0000.jpg")));
    QVERIFY(blog.exists(QStringLiteral("Jan09-0000.jpg")));
}

void TestPostEdit::correctionFindsItsPost_data() {
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("gone");
    QTest::newRow("corrected after the posts moved") << false << false;
    QTest::newRow("deleted after the posts moved") << true << false;
    QTest::newRow("corrected after it was replaced") << false << true;
    QTest::newRow("deleted after it was replaced") << true << true;
}

// Post 9 is loaded from file3.htm (or listed there for a delete); before UPDATE POST or Delete
// runs, a new post comes in from elsewhere and the posts move one place down. The command finds
// post 9 in file4.htm; once no post file holds it any more, it says so and changes nothing.
void TestPostEdit::correctionFindsItsPost() {
    QFETCH(bool, remove);
    QFETCH(bool, gone);
    PublishedBlog site;
    TempBlog& blog = site.blog;
    const std::optional<PublishedPost> post = site.startCorrection(3);
    QVERIFY(post.has_value());
    const QByteArray row = blog.state.editedRow;
    site.postArrivesFromElsewhere(QStringLiteral("Arrived meanwhile"));
    if (gone) {
        // The post's place now holds another post: it is nowhere among the ten.
        blog.write(QStringLiteral("file4.htm"), blog.read(QStringLiteral("file5.htm")));
        site.server.put(QStringLiteral("file4.htm"), blog.read(QStringLiteral("file4.htm")));
    }
    const QMap<QString, QByteArray> before = site.files();
    const QByteArray serverPage = site.server.readBlog(QStringLiteral("index.htm"));

    PostDraft draft;
    draft.date = post->date;
    draft.headline = QStringLiteral("Post 9 (corrected)");
    draft.article = QStringLiteral("corrected text");
    draft.alignment = Alignment::Left;
    const bool done = remove
                          ? Publish::deletePost(blog.state, site.shell, site.shell.session, 3, row)
                          : Publish::updatePost(blog.state, site.shell, site.shell.session, draft);

    if (gone) {
        QVERIFY(!done);
        QCOMPARE(site.shell.messages.size(), 1);
        QVERIFY2(site.shell.messages.first().contains("\"Post 9\" is no longer among the ten"),
                 qPrintable(site.shell.messages.first()));
        QCOMPARE(site.files(), before);
        QCOMPARE(site.sent(), QStringList());
        QCOMPARE(site.server.readBlog(QStringLiteral("index.htm")), serverPage);
        if (!remove)
            QCOMPARE(blog.state.editedPost, -1);
        return;
    }
    QVERIFY(done);
    QCOMPARE(site.shell.messages, QStringList());
    // The newcomer and every other post stay where they are, each once.
    QCOMPARE(PostRow::read(blog.path(QStringLiteral("file0.htm")))->headline,
             QStringLiteral("Arrived meanwhile"));
    QStringList headlines;
    for (int n = 0; n <= 9; ++n)
        if (const std::optional<PublishedPost> p =
                PostRow::read(blog.path(QStringLiteral("file%1.htm").arg(n))))
            headlines << p->headline;
    QCOMPARE(headlines.count(QStringLiteral("Post 9")), 0);
    QCOMPARE(headlines.count(QStringLiteral("Post 10")), 1);
    QCOMPARE(headlines.count(QStringLiteral("Post 8")), 1);
    if (remove) {
        QCOMPARE(headlines.count(QStringLiteral("Post 9 (corrected)")), 0);
        QCOMPARE(PostRow::read(blog.path(QStringLiteral("file4.htm")))->headline,
                 QStringLiteral("Post 8"));
    } else {
        QCOMPARE(PostRow::read(blog.path(QStringLiteral("file4.htm")))->headline,
                 QStringLiteral("Post 9 (corrected)"));
        QCOMPARE(site.sent(),
                 QStringList({"file4.htm", "post-index.json", "feed.xml", "index.htm"}));
    }
    site.compareAll();
}

void TestPostEdit::interruptedCorrectionGoesNext_data() {
    QTest::addColumn<bool>("remove");
    QTest::newRow("correction") << false;
    QTest::newRow("delete") << true;
}

// A correction (or a delete) whose connection fails changes the post files locally; after a
// restart of the program, the correction of another post sends them along, and the server ends
// with what the blog folder holds.
void TestPostEdit::interruptedCorrectionGoesNext() {
    QFETCH(bool, remove);
    PublishedBlog site;
    TempBlog& blog = site.blog;
    const std::optional<PublishedPost> post = site.startCorrection(3);
    PostDraft draft;
    draft.date = post->date;
    draft.headline = QStringLiteral("Post 9 (corrected)");
    draft.article = QStringLiteral("corrected text");
    draft.alignment = Alignment::Left;
    const QString password = blog.state.config.password;
    blog.state.config.password = QStringLiteral("not-the-password");
    {
        SiteShell shell;
        const bool done = remove ? Publish::deletePost(blog.state, shell, shell.session, 3)
                                 : Publish::updatePost(blog.state, shell, shell.session, draft);
        QVERIFY(!done);
        QVERIFY(!shell.messages.isEmpty());
    }
    QCOMPARE(PostRow::read(blog.path(QStringLiteral("file3.htm")))->headline,
             remove ? QStringLiteral("Post 8") : QStringLiteral("Post 9 (corrected)"));
    QVERIFY(site.server.readBlog(QStringLiteral("file3.htm")) != blog.read("file3.htm"));

    // The program starts again: a new run-time state on the same blog folder.
    AppState restarted;
    restarted.blogDir = blog.state.blogDir;
    restarted.config = blog.state.config;
    restarted.config.password = password;
    SiteShell shell;
    const QByteArray row = blog.read(QStringLiteral("file0.htm"));
    restarted.editedPost = 0;
    restarted.editedRow = row;
    restarted.editedPicture = PostRow::parse(row)->pictureName;
    restarted.pictureName = restarted.editedPicture;
    PostDraft other;
    other.date = QDate(2026, 1, 12);
    other.headline = QStringLiteral("Post 12 (corrected)");
    other.article = QStringLiteral("also corrected");
    other.alignment = Alignment::Left;
    site.server.configure(restarted, shell.client);
    QVERIFY(Publish::updatePost(restarted, shell, shell.session, other));

    QCOMPARE(shell.messages, QStringList());
    const QStringList sent = site.sent();
    QVERIFY2(sent.contains(QStringLiteral("file0.htm")), qPrintable(sent.join(' ')));
    QVERIFY2(sent.contains(QStringLiteral("file3.htm")), qPrintable(sent.join(' ')));
    QCOMPARE(sent.last(), QStringLiteral("index.htm"));
    site.compareAll();
    QVERIFY(!blog.exists(QStringLiteral("upload-outstanding.json")));
}

QTEST_GUILESS_MAIN(TestPostEdit)
#include "tst_post_edit.moc"
