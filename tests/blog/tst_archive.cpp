// The archive of posts that leave the ten post files, on and off through twelve posts, and a
// published post taken out of the ten, on real files in a temporary folder: every post that
// leaves the ten lands in the archive as its file held it, and comes back whole; archives with
// LF line ends and posts that hold a row end of their own keep every post.

#include "RecorderShell.h"
#include "TempBlog.h"

#include "blog/Archive.h"
#include "blog/BlogFolder.h"
#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "blog/TextFile.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Publishes posts "Post <first>" .. "Post <last>" as UPLOAD POST does: rotate, then the new one
// into file0.htm.
void PublishPosts(TempBlog& blog, int last, int first = 1) {
    RecorderShell shell;
    for (int k = first; k <= last; ++k) {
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

// The headlines of the archived posts, "?" for an entry that holds no post row.
QStringList ArchivedHeadlines(const TempBlog& blog) {
    QStringList headlines;
    for (const QByteArray& row : Archive::rows(blog.state)) {
        const std::optional<PublishedPost> post = PostRow::parse(row);
        headlines << (post ? post->headline : QStringLiteral("?"));
    }
    return headlines;
}

QByteArray WithoutCr(QByteArray bytes) {
    bytes.replace("\r", "");
    return bytes;
}

// A blog of twelve posts with the archive kept: Post 12 .. Post 3 in the ten, Post 2 and Post 1
// archived.
void PrepareArchive(TempBlog& blog) {
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.styleSheet = QStringLiteral("morvane.css");
    blog.state.config.keepArchive = true;
    PublishPosts(blog, 12);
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

    void framedForm();
    void entries_data();
    void entries();
    void anyPostBytesStayOnePost();
    void twelvePosts_data();
    void twelvePosts();
    void removePost_data();
    void removePost();
    void everyPostLeavingTheTenIsArchived_data();
    void everyPostLeavingTheTenIsArchived();
    void oldestPostStaysWhenNothingTakesItsPlace();
    void archiveWithLineFeedsAlone_data();
    void archiveWithLineFeedsAlone();
    void rowEndInsideAPost_data();
    void rowEndInsideAPost();
};

// Each post stands after a mark line that counts its bytes other than CR.
void TestArchive::framedForm() {
    QCOMPARE(Archive::joined({"ab\r\ncd\r\n\r\n", "x"}),
             QByteArray("<!--morvane-post 7-->\r\nab\r\ncd\r\n\r\n<!--morvane-post 1-->\r\nx"));
    QCOMPARE(Archive::joined({}), QByteArray());
}

void TestArchive::entries_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("expected");
    const QByteArray a = "\t<TR class=\"tr1\"><TD class=\"td1\">A<BR>\r\nA</TD></TR>\r\n\r\n";
    const QByteArray b = "\t<TR class=\"tr1\"><TD class=\"td1\">B</TD></TR>\r\n\r\n";
    const QByteArray split = "\t<TR class=\"tr1\"><TD class=\"td1\">before</TD></TR>\r\n\r\n"
                             "after</TD></TR>\r\n\r\n";
    const auto toCrLf = [](QByteArray bytes) { return bytes.replace("\n", "\r\n"); };

    QTest::newRow("empty") << QByteArray() << QList<QByteArray>();
    QTest::newRow("CR LF") << Archive::joined({a, b}) << QList<QByteArray>{a, b};
    QTest::newRow("LF alone") << WithoutCr(Archive::joined({a, b}))
                              << QList<QByteArray>{WithoutCr(a), WithoutCr(b)};
    QTest::newRow("every LF turned into CR LF") << toCrLf(Archive::joined({"one\ntwo\n", a}))
                                                << QList<QByteArray>{"one\r\ntwo\r\n", toCrLf(a)};
    QTest::newRow("post without a line end at its end")
        << Archive::joined({"cut off", a}) << QList<QByteArray>{"cut off", a};
    QTest::newRow("post ending in a lone CR")
        << Archive::joined({"x\r", a, "y\r\r"}) << QList<QByteArray>{"x\r", a, "y\r\r"};
    QTest::newRow("row end, empty line and a mark inside a post")
        << Archive::joined({split + "<!--morvane-post 3-->\r\nabc", b})
        << QList<QByteArray>{split + "<!--morvane-post 3-->\r\nabc", b};
    QTest::newRow("the same, LF alone")
        << WithoutCr(Archive::joined({split + "<!--morvane-post 3-->\r\nabc", b}))
        << QList<QByteArray>{WithoutCr(split) + "<!--morvane-post 3-->\nabc", WithoutCr(b)};
    QByteArray edited = Archive::joined({a, b});
    edited.replace(">A<BR>", ">A, edited by hand<BR>");
    QByteArray editedA = a;
    editedA.replace(">A<BR>", ">A, edited by hand<BR>");
    QTest::newRow("a count that a hand edit made wrong") << edited << QList<QByteArray>{editedA, b};
    QTest::newRow("blank lines after the last post") << Archive::joined({a}) + "\r\n\r\n"
                                                     << QList<QByteArray>{a};
    QTest::newRow("a post of white space alone is none")
        << Archive::joined({"\r\n", a}) << QList<QByteArray>{a};
    // Files of an earlier version: the rows one after the other.
    QTest::newRow("rows one after the other, CR LF") << a + b << QList<QByteArray>{a, b};
    QTest::newRow("rows one after the other, LF alone")
        << WithoutCr(a + b) << QList<QByteArray>{WithoutCr(a), WithoutCr(b)};
    QTest::newRow("rows one after the other, a row end inside a post")
        << split + b << QList<QByteArray>{split, b};
    // Only a row start after a row end and its empty line begins the next row: text after a row
    // end stays with that row, up to the next row end that is so followed.
    QTest::newRow("rows one after the other, text after a row")
        << a + "loose text\r\n" + b + a << QList<QByteArray>{a + "loose text\r\n" + b, a};
    QTest::newRow("a row, then the framed form")
        << a + Archive::joined({b}) << QList<QByteArray>{a, b};
    QTest::newRow("a line like a mark that is none")
        << "<!--morvane-post x-->\r\n" + a << QList<QByteArray>{"<!--morvane-post x-->\r\n" + a};
}

// archive-posts.htm back into its posts, each as its post file held it, with the line ends the
// server gave the file.
void TestArchive::entries() {
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, expected);
    QCOMPARE(Archive::entries(content), expected);
}

// Posts made of the pieces that could mislead a reader (row ends, empty lines, marks, lone CRs and
// LFs) come back one by one, as written, after the server's LF alone, and after LF turned into
// CR LF.
void TestArchive::anyPostBytesStayOnePost() {
    const QList<QByteArray> pieces = {"x",
                                      "\r",
                                      "\n",
                                      "\r\n",
                                      " ",
                                      "</TD></TR>\r\n\r\n",
                                      "\t<TR class=\"tr1\"><TD class=\"td1\">",
                                      "<!--morvane-post ",
                                      "12",
                                      "-->",
                                      "<!--morvane-post 5-->\r\n"};
    QRandomGenerator random(20260715);
    const auto toCrLf = [](QByteArray bytes) { return bytes.replace("\n", "\r\n"); };
    for (int round = 0; round < 300; ++round) {
        QList<QByteArray> posts;
        for (int n = int(random.bounded(1, 5)); n > 0; --n) {
            QByteArray post;
            for (int k = int(random.bounded(0, 12)); k > 0; --k)
                post += pieces.at(int(random.bounded(qsizetype(pieces.size()))));
            // A post holds some text: white space alone is no post.
            post.insert(int(random.bounded(post.size() + 1)), "x");
            posts.append(post);
        }
        const QByteArray content = Archive::joined(posts);
        QCOMPARE(Archive::entries(content), posts);
        QList<QByteArray> lineFeeds, crLfs;
        for (const QByteArray& post : std::as_const(posts)) {
            lineFeeds.append(WithoutCr(post));
            crLfs.append(toCrLf(post));
        }
        QCOMPARE(Archive::entries(WithoutCr(content)), lineFeeds);
        QCOMPARE(Archive::entries(toCrLf(content)), crLfs);
    }
}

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
    QVERIFY(page.startsWith("<HEAD>\r\n\t\t<meta charset=\"UTF-8\">\r\n"
                            "\t\t<link href=\"css/morvane.css\""));
    QVERIFY(page.indexOf("Post 2") < page.indexOf("Post 1"));
    QVERIFY(page.indexOf("Post 1") < page.indexOf("<div class=\"footer\">"));
    QVERIFY(page.endsWith("</BODY>\r\n"));
    QVERIFY(!page.contains("Post 3"));
    // The page shows each archived post once, as its post file held it, and nothing of the
    // archive's own bookkeeping.
    QCOMPARE(page.count(PostFiles::postRow(blog.state, first)), 1);
    QCOMPARE(page.count("Post 2<"), 1);
    QVERIFY(!page.contains("<!--"));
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

void TestArchive::everyPostLeavingTheTenIsArchived_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("archived");
    const QByteArray date = "<div class=\"time\">[22.Sep.14]&nbsp;</div>&nbsp;";
    const QByteArray headline = "<div class=\"headline\">Mine</div><br>";
    QTest::newRow("attribute added by hand")
        << "\t<TR class=\"tr1\" style=\"color:red\"><TD class=\"td1\">" + date + headline +
               "Text</TD></TR>\r\n\r\n"
        << true;
    QTest::newRow("end cut off") << "\t<TR class=\"tr1\"><TD class=\"td1\">" + date + headline +
                                        "Text that st"
                                 << true;
    QTest::newRow("DIV in capitals")
        << QByteArray(
               "\t<TR class=\"tr1\"><TD class=\"td1\"><DIV class=\"time\">[22.Sep.14]"
               "&nbsp;</DIV>&nbsp;<DIV class=\"headline\">Mine</DIV><br>Text</TD></TR>\r\n\r\n")
        << true;
    QTest::newRow("row with LF line ends, no empty line")
        << "\t<TR class=\"tr1\"><TD class=\"td1\">" + date + headline + "Line<BR>\nline</TD></TR>\n"
        << true;
    QTest::newRow("text written by hand") << QByteArray("<p>Away for a week</p>\r\n") << true;
    QTest::newRow("placeholder of the page merge") << QByteArray("Posting # 9\r\n") << true;
    QTest::newRow("placeholder of a new blog")
        << TextFile::encode(BlogFolder::defaultPostFile()) + "\r\n"
        << false;
    QTest::newRow("placeholder of a new blog, LF alone")
        << QByteArray("<TR><TD> </TD></TR>\n\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("only white space") << QByteArray(" \r\n\t\r\n") << false;
}

// Whatever the oldest post file holds, it leaves the ten into the archive byte for byte; only a
// placeholder and a file without any text are no post. Taken back into the ten by a delete, it
// is the file it was.
void TestArchive::everyPostLeavingTheTenIsArchived() {
    QFETCH(QByteArray, content);
    QFETCH(bool, archived);
    TempBlog blog;
    PrepareArchive(blog);
    blog.write(QStringLiteral("file9.htm"), content);

    PublishPosts(blog, 13, 13);

    QCOMPARE(Headlines(blog), Range(13, 4));
    const QList<QByteArray> rows = Archive::rows(blog.state);
    QCOMPARE(rows.size(), archived ? 3 : 2);
    if (!archived) {
        QCOMPARE(ArchivedHeadlines(blog), Range(2, 1));
        return;
    }
    QCOMPARE(rows.first(), content);
    QCOMPARE(ArchivedHeadlines(blog).mid(1), Range(2, 1));
    // The page shows it once, above the older posts.
    const QByteArray page = blog.read(QStringLiteral("archive.htm"));
    // Its first line, which the page ends with CR LF.
    const QByteArray shown = content.split('\n').first().trimmed();
    QCOMPARE(page.count(shown), 1);
    QVERIFY(page.indexOf(shown) < page.indexOf("Post 2<"));

    RecorderShell shell;
    QVERIFY(PostFiles::removePost(blog.state, shell, 0));
    QCOMPARE(blog.read(QStringLiteral("file9.htm")), content);
    QCOMPARE(ArchivedHeadlines(blog), Range(2, 1));
    QVERIFY(!blog.read(QStringLiteral("archive.htm")).contains(shown));
}

// With file8.htm missing nothing takes the oldest post's place: it stays in the ten, and is not
// also archived.
void TestArchive::oldestPostStaysWhenNothingTakesItsPlace() {
    TempBlog blog;
    PrepareArchive(blog);
    const QByteArray oldest = blog.read(QStringLiteral("file9.htm"));
    QVERIFY(QFile::remove(blog.path(QStringLiteral("file8.htm"))));
    RecorderShell shell;

    QVERIFY(!PostFiles::renamePostFiles(blog.state, shell));

    QCOMPARE(blog.read(QStringLiteral("file9.htm")), oldest);
    QCOMPARE(ArchivedHeadlines(blog), Range(2, 1));
}

void TestArchive::archiveWithLineFeedsAlone_data() {
    QTest::addColumn<bool>("oldForm");
    QTest::addColumn<bool>("lineFeeds");
    QTest::newRow("as this program writes it, LF alone") << false << true;
    QTest::newRow("rows one after the other, CR LF") << true << false;
    QTest::newRow("rows one after the other, LF alone") << true << true;
}

// Over FTP the archive and the post files go up as text; a server that stores LF line ends keeps
// them so, and Sync brings them back as they are. The next post leaving the ten keeps every
// archived one. An archive of an earlier version holds its rows one after the other.
void TestArchive::archiveWithLineFeedsAlone() {
    QFETCH(bool, oldForm);
    QFETCH(bool, lineFeeds);
    TempBlog blog;
    PrepareArchive(blog);
    PublishPosts(blog, 14, 13);
    QCOMPARE(ArchivedHeadlines(blog), Range(4, 1));
    if (oldForm) {
        // The rows as the post files held them, newest first.
        QByteArray rows;
        for (int k = 4; k >= 1; --k) {
            PostDraft draft;
            draft.date = QDate(2026, 1, k);
            draft.headline = QStringLiteral("Post %1").arg(k);
            draft.article = QStringLiteral("Text %1").arg(k);
            rows += PostFiles::postRow(blog.state, draft);
        }
        blog.write(QStringLiteral("archive-posts.htm"), rows);
    }
    QList<QByteArray> expected = Archive::rows(blog.state);
    if (lineFeeds) {
        for (const QString& name : QDir(blog.state.blogDir).entryList({"*.htm"}, QDir::Files))
            blog.write(name, WithoutCr(blog.read(name)));
        for (QByteArray& row : expected)
            row = WithoutCr(row);
    }
    QCOMPARE(ArchivedHeadlines(blog), Range(4, 1));
    QCOMPARE(Archive::rows(blog.state), expected);
    expected.prepend(blog.read(QStringLiteral("file9.htm")));

    PublishPosts(blog, 15, 15);

    QCOMPARE(ArchivedHeadlines(blog), Range(5, 1));
    QCOMPARE(Archive::rows(blog.state), expected);
    QCOMPARE(Headlines(blog), Range(15, 6));
    const QByteArray page = blog.read(QStringLiteral("archive.htm"));
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(page.count("<div class=\"headline\">Post " + QByteArray::number(k) + "</div>"), 1);
}

void TestArchive::rowEndInsideAPost_data() {
    QTest::addColumn<QByteArray>("inside");
    QTest::addColumn<bool>("lineFeeds");
    const QByteArray rowEnd = "</TD></TR>\r\n\r\n";
    const QByteArray marker = rowEnd + "<!--morvane-post 12-->\r\n";
    QTest::newRow("row end inside") << rowEnd << false;
    QTest::newRow("row end inside, archive back with LF alone") << rowEnd << true;
    QTest::newRow("row end and an entry's mark inside") << marker << false;
    QTest::newRow("row end and an entry's mark inside, LF alone") << marker << true;
}

// A post file that holds the end of a row and an empty line inside its post (edited by hand, or
// brought by Sync) stays one archived post, and a delete brings it back into the ten whole.
void TestArchive::rowEndInsideAPost() {
    QFETCH(QByteArray, inside);
    QFETCH(bool, lineFeeds);
    TempBlog blog;
    PrepareArchive(blog);
    const QByteArray content =
        "\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[22.Sep.14]&nbsp;</div>&nbsp;"
        "<div class=\"headline\">Split</div><br>before" +
        inside + "\t<TR class=\"tr1\"><TD class=\"td1\">after</TD></TR>\r\n\r\n";
    QVERIFY(PostRow::parse(content).has_value());
    blog.write(QStringLiteral("file9.htm"), content);

    PublishPosts(blog, 13, 13);

    QCOMPARE(ArchivedHeadlines(blog), (QStringList{"Split"} + Range(2, 1)));
    QCOMPARE(Archive::rows(blog.state).first(), content);
    const QByteArray page = blog.read(QStringLiteral("archive.htm"));
    QCOMPARE(page.count("before</TD></TR>"), 1);
    QCOMPARE(page.count("after</TD></TR>"), 1);
    QVERIFY(page.indexOf("after</TD></TR>") < page.indexOf("Post 2<"));

    if (lineFeeds) {
        const QString rows = QStringLiteral("archive-posts.htm");
        blog.write(rows, WithoutCr(blog.read(rows)));
    }
    RecorderShell shell;
    QVERIFY(PostFiles::removePost(blog.state, shell, 3));

    QCOMPARE(blog.read(QStringLiteral("file9.htm")), lineFeeds ? WithoutCr(content) : content);
    QCOMPARE(PostRow::read(blog.path(QStringLiteral("file9.htm")))->headline,
             QStringLiteral("Split"));
    QCOMPARE(ArchivedHeadlines(blog), Range(2, 1));
    QVERIFY(!blog.read(QStringLiteral("archive.htm")).contains("after</TD></TR>"));
}

QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
