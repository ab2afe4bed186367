// The archive of posts that leave the ten post files, on and off through twelve posts, and a
// published post taken out of the ten, on real files in a temporary folder.

#include "RecorderShell.h"
#include "TempBlog.h"

#include "blog/Archive.h"
#include "blog/BlogFolder.h"
#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "blog/TextFile.h"

#include <QtTest>

namespace {

// Publishes posts "Post 1" .. "Post <count>" as UPLOAD POST does: rotate, then the new one into
// file0.htm.
void PublishPosts(TempBlog& blog, int count) {
    RecorderShell shell;
    for (int k = 1; k <= count; ++k) {
        PostFiles::renamePostFiles(blog.state, shell);
        PostDraft draft;
        draft.date = QDate(2026, 1, k);
        draft.headline = QStringLiteral("Post %1").arg(k);
        draft.article = QStringLiteral("Text %1").arg(k);
        PostFiles::insertPost(blog.state, draft, false);
    }
}

// The headlines of the ten post files, "-" for a file that holds no post.
QStringList Headlines(const TempBlog& blog) {
    QStringList headlines;
    for (int n = 0; n <= 9; ++n) {
        const std::optional<PublishedPost> post =
            PostRow::read(blog.path(QStringLiteral("file%1.htm").arg(n)));
        headlines << (post ? post->headline : QStringLiteral("-"));
    }
    return headlines;
}

QStringList ArchivedHeadlines(const TempBlog& blog) {
    QStringList headlines;
    for (const QByteArray& row : Archive::rows(blog.state))
        headlines << PostRow::parse(row)->headline;
    return headlines;
}

QStringList Range(int from, int downTo) {
    QStringList list;
    for (int k = from; k >= downTo; --k)
        list << QStringLiteral("Post %1").arg(k);
    return list;
}

} // namespace

class TestArchive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void twelvePosts_data();
    void twelvePosts();
    void removePost_data();
    void removePost();
};

void TestArchive::twelvePosts_data() {
    QTest::addColumn<bool>("keep");
    QTest::newRow("archive off") << false;
    QTest::newRow("archive on") << true;
}

// Twelve posts into a new blog: the ten newest stay in the post files; the two oldest are lost
// without the archive, and on top of each other in it with.
void TestArchive::twelvePosts() {
    QFETCH(bool, keep);
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.styleSheet = QStringLiteral("morvane.css");
    blog.state.config.keepArchive = keep;

    PublishPosts(blog, 12);

    QCOMPARE(Headlines(blog), Range(12, 3));
    QCOMPARE(blog.exists(QStringLiteral("archive-posts.htm")), keep);
    QCOMPARE(blog.exists(QStringLiteral("archive.htm")), keep);
    if (!keep)
        return;
    // The placeholders of the new blog that left the ten first are no posts and not archived.
    QCOMPARE(ArchivedHeadlines(blog), Range(2, 1));
    // Each archived row is its post file, byte for byte.
    PostDraft first;
    first.date = QDate(2026, 1, 1);
    first.headline = QStringLiteral("Post 1");
    first.article = QStringLiteral("Text 1");
    QCOMPARE(Archive::rows(blog.state).last(), PostFiles::postRow(blog.state, first));
    // The archive page: the top of the page, the rows newest first, the footer.
    const QByteArray page = blog.read(QStringLiteral("archive.htm"));
    QVERIFY(page.startsWith("<HEAD>\r\n\t\t<link href=\"css/morvane.css\""));
    QVERIFY(page.indexOf("Post 2") < page.indexOf("Post 1"));
    QVERIFY(page.indexOf("Post 1") < page.indexOf("<div class=\"footer\">"));
    QVERIFY(page.endsWith("</BODY>\r\n"));
    QVERIFY(!page.contains("Post 3"));
}

void TestArchive::removePost_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("archived");
    QStringList middle = Range(12, 3);
    middle.removeAt(4);
    QTest::newRow("archive off, middle post")
        << false << 4 << (middle + QStringList{"-"}) << QStringList();
    QTest::newRow("archive on, middle post")
        << true << 4 << (middle + QStringList{"Post 2"}) << QStringList{"Post 1"};
    QTest::newRow("archive on, newest post")
        << true << 0 << (Range(11, 3) + QStringList{"Post 2"}) << QStringList{"Post 1"};
    QTest::newRow("archive on, oldest post")
        << true << 9 << (Range(12, 4) + QStringList{"Post 2"}) << QStringList{"Post 1"};
}

// A post taken out: the older ones move up one place, the last place takes the newest archived
// post (which leaves the archive) or the placeholder of a new blog.
void TestArchive::removePost() {
    QFETCH(bool, keep);
    QFETCH(int, index);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, archived);
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.keepArchive = keep;
    PublishPosts(blog, 12);
    const QByteArray nextOlder =
        blog.read(QStringLiteral("file%1.htm").arg(std::min(index + 1, 9)));

    RecorderShell shell;
    QCOMPARE(PostFiles::removePost(blog.state, shell, index), keep);

    QCOMPARE(Headlines(blog), expected);
    if (index < 9)
        QCOMPARE(blog.read(QStringLiteral("file%1.htm").arg(index)), nextOlder);
    if (!keep)
        QCOMPARE(blog.read(QStringLiteral("file9.htm")),
                 TextFile::encode(BlogFolder::defaultPostFile()));
    QCOMPARE(ArchivedHeadlines(blog), archived);
    if (keep)
        QVERIFY(!blog.read(QStringLiteral("archive.htm")).contains("Post 2"));
}

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
