// Corrections of published posts against pyftpdlib on loopback: a post rewritten in place and a
// post taken out, with the files on the server byte-compared, nothing else moved, and the page
// sent last; the feed beside the page.

#include "PyFtpServer.h"
#include "SiteShell.h"
#include "TempBlog.h"

#include "blog/Archive.h"
#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "publish/PostEdit.h"
#include "publish/PublishRecord.h"

#include <QtTest>

namespace {

// A blog of ten published posts, "Post 10" newest, whose files the server holds already; with
// pyftpdlib storing text files byte for byte.
struct PublishedBlog {
    PyFtpServer server;
    TempBlog blog;
    SiteShell shell;

    explicit PublishedBlog(bool archive = false) {
        BlogFolder::ensureDefaultFiles(blog.state);
        blog.state.config.styleSheet = QStringLiteral("morvane.css");
        blog.state.config.keepArchive = archive;
        blog.state.config.publicUrl = QStringLiteral("https://www.example.org/blog/");
        for (int k = 1; k <= 12; ++k) {
            PostFiles::renamePostFiles(blog.state, shell);
            blog.state.pictureName = QStringLiteral("Jan%1-0000").arg(k, 2, 10, QLatin1Char('0'));
            blog.write(blog.state.pictureName + QStringLiteral(".jpg"), PictureBytes(k));
            PostDraft draft;
            draft.date = QDate(2026, 1, k);
            draft.headline = QStringLiteral("Post %1").arg(k);
            draft.article = QStringLiteral("Text %1\nline two").arg(k);
            draft.alignment = Alignment::Left;
            PostFiles::insertPost(blog.state, draft, false);
        }
        PageMerge::mergeHtml(blog.state, shell, false);
        server.mkdir(QStringLiteral("blog"));
        for (const QString& name : QDir(blog.state.blogDir).entryList(QDir::Files))
            server.put(name, blog.read(name));
        server.configure(blog.state, shell.client);
        shell.statuses.clear();
    }

    // The server's copy of every file that the blog folder holds equals the local one.
    void compareAll() {
        for (const QString& name : QDir(blog.state.blogDir).entryList(QDir::Files)) {
            // The draft and the record of what was published stay local.
            if (name == QLatin1String("preview.htm") || name == PublishRecord::fileName())
                continue;
            QVERIFY2(server.readBlog(name) == blog.read(name), qPrintable(name));
        }
    }

    // The files sent (stored or renamed into place), in order.
    QStringList sent() const {
        QStringList names;
        for (const QString& line : Exchange(server.commands())) {
            if (line.startsWith(QStringLiteral("RNTO ")))
                names << line.mid(5);
            else if (line.startsWith(QStringLiteral("STOR ")) && !line.endsWith(".morvane-part"))
                names << line.mid(5);
        }
        return names;
    }
};

} // namespace

class TestPostEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void updateInPlace_data();
    void updateInPlace();
    void deletePost_data();
    void deletePost();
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
    expected << QStringLiteral("file3.htm") << QStringLiteral("feed.xml")
             << QStringLiteral("index.htm");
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
    expected << QStringLiteral("feed.xml");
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

QTEST_GUILESS_MAIN(TestPostEdit)
#include "tst_post_edit.moc"
