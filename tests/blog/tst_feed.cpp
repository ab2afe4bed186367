// The blog's Atom feed: read by a real feed parser (Python's feedparser) without complaint, with
// the elements RFC 4287 requires, absolute picture addresses, and entry ids that stay the same
// while a post moves down the ten post files.

#include "RecorderShell.h"
#include "TempBlog.h"

#include "blog/BlogFolder.h"
#include "blog/Feed.h"
#include "blog/PostFiles.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// What feedparser makes of a feed file: its complaint (bozo), the feed's title and each entry's
// id, title, updated date, link and content, as JSON.
QJsonObject Parsed(const QString& path) {
    // Python puts "-c" into sys.argv[0], so the path of the feed is sys.argv[1]. Elements are read
    // with an empty default, so a missing one shows up as a failed comparison instead of ending
    // the script. bozo is made a number because toInt() gives 0 for a JSON true.
    const QString script = QStringLiteral(R"(
import feedparser, json, sys
d = feedparser.parse(sys.argv[1])
print(json.dumps({
    "bozo": int(d.bozo), "error": str(d.get("bozo_exception", "")), "version": d.version,
    "title": d.feed.get("title", ""), "id": d.feed.get("id", ""),
    "updated": d.feed.get("updated", ""),
    "entries": [{"id": e.get("id", ""), "title": e.get("title", ""),
                 "updated": e.get("updated", ""), "link": e.get("link", ""),
                 "content": e.content[0].value if e.get("content") else ""}
                for e in d.entries]}))
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // waitForFinished is also false when Python cannot be started or needs more than 30 seconds.
    // The object returned then holds "error" alone, so version and entries read as empty and
    // comparisons on them fail.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QJsonObject{
            {QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError())}};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Puts one post at place index. insertPost writes it to file0.htm, and for any other index the
// file is then moved. To fill several places, go from the highest index down, so that place 0 is
// written last and stays.
void WritePost(TempBlog& blog, int index, const QString& headline, const QString& article,
               const QDate& date, const QString& picture) {
    // The picture name is held in the blog's state, not in the draft. It is set for each post,
    // even to empty, or the name from the previous post would still be there.
    blog.state.pictureName = picture;
    if (!picture.isEmpty())
        blog.write(picture + QStringLiteral(".jpg"), "jpeg");
    PostDraft draft;
    draft.date = date;
    draft.headline = headline;
    draft.article = article;
    draft.alignment = picture.isEmpty() ? Alignment::NoImage : Alignment::Left;
    PostFiles::insertPost(blog.state, draft, false);
    // QFile::rename does not overwrite, so the file already at that place must go first. If it
    // cannot be removed, the post stays in file0.htm.
    if (index != 0 && QFile::remove(blog.path(QStringLiteral("file%1.htm").arg(index))))
        QFile::rename(blog.path(QStringLiteral("file0.htm")),
                      blog.path(QStringLiteral("file%1.htm").arg(index)));
}

} // namespace

class TestFeed : public QObject {
    Q_OBJECT

private slots:
    // Post dates are written with month names, which depend on the locale. A fixed default keeps
    // the tests independent of the desktop's language.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void feedOfTheTenPosts();
    void idsStayAcrossARotation();
    void siteFolder_data();
    void siteFolder();
    void noFeedWithoutAPublicAddress();
};

// Ten post places, two of them still the placeholder of a new blog: the feed has one entry per
// post, newest first, which a feed parser reads without complaint.
void TestFeed::feedOfTheTenPosts() {
    TempBlog blog;
    // Must come before the posts: WritePost moves a post to its place only if it could remove a
    // file there.
    BlogFolder::ensureDefaultFiles(blog.state);
    // The blog's title is taken from this header. The bold tags and the entity are here on
    // purpose: the feed's title must come out as plain text, with a bare ampersand.
    blog.write(QStringLiteral("header.htm"),
               "<HEAD>\r\n</HEAD>\r\n<BODY>\r\n<TABLE class=\"t1\">\r\n<TR><TD><div "
               "class=\"header\">Anna's <b>Garden</b> &amp; more</div></TD></TR>\r\n");
    // Oldest first: each post is written into file0.htm and moved to its place from there.
    for (int n = 7; n >= 0; --n)
        WritePost(blog, n, QStringLiteral("Post %1 <i>here</i>").arg(n),
                  QStringLiteral("Line one of %1\nLine <b>two</b> & three").arg(n),
                  QDate(2026, 12, 16).addDays(-n),
                  n % 2 ? QString() : QStringLiteral("Dec%1-1200").arg(16 - n));
    // Given without scheme or closing slash, which the feed has to add: the id and the links below
    // start with http and end in a slash.
    blog.state.config.publicUrl = QStringLiteral("www.example.org/blog");
    QVERIFY(Feed::writeFeed(blog.state));

    const QJsonObject feed = Parsed(blog.path(QStringLiteral("feed.xml")));
    QVERIFY2(feed.value(QStringLiteral("bozo")).toInt() == 0,
             qPrintable(feed.value(QStringLiteral("error")).toString()));
    // feedparser's name for Atom 1.0. It also catches a run of Python that failed, as no version
    // is returned then.
    QCOMPARE(feed.value(QStringLiteral("version")).toString(), QStringLiteral("atom10"));
    QCOMPARE(feed.value(QStringLiteral("title")).toString(),
             QStringLiteral("Anna's Garden & more"));
    QCOMPARE(feed.value(QStringLiteral("id")).toString(),
             QStringLiteral("http://www.example.org/blog/"));
    // The feed is as new as its newest post, here post 0 of 16 December. A post has a day but no
    // time, so midnight UTC stands in for it.
    QCOMPARE(feed.value(QStringLiteral("updated")).toString(),
             QStringLiteral("2026-12-16T00:00:00Z"));
    const QJsonArray entries = feed.value(QStringLiteral("entries")).toArray();
    // Checked before the loop, which reads entries 0 to 7 by index.
    QCOMPARE(entries.size(), 8);
    QStringList ids;
    for (int n = 0; n < 8; ++n) {
        const QJsonObject entry = entries.at(n).toObject();
        // Unlike the blog's title, a headline keeps its markup.
        QCOMPARE(entry.value(QStringLiteral("title")).toString(),
                 QStringLiteral("Post %1 <i>here</i>").arg(n));
        QCOMPARE(entry.value(QStringLiteral("updated")).toString(),
                 QDate(2026, 12, 16).addDays(-n).toString(Qt::ISODate) +
                     QStringLiteral("T00:00:00Z"));
        // All entries link to the blog's page, so the link cannot tell them apart; only the id
        // can.
        QCOMPARE(entry.value(QStringLiteral("link")).toString(),
                 QStringLiteral("http://www.example.org/blog/"));
        const QString content = entry.value(QStringLiteral("content")).toString();
        QVERIFY2(content.contains(QStringLiteral("Line one of %1").arg(n)), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("<b>two</b>")), qPrintable(content));
        // Even posts have a picture: post 2 is dated 14 December, so its picture is
        // Dec14-1200.jpg. The address must be absolute because the content is read away from the
        // blog's page.
        if (n % 2 == 0)
            QVERIFY2(content.contains(
                         QStringLiteral("src=\"http://www.example.org/blog/Dec%1-1200.jpg\"")
                             .arg(16 - n)),
                     qPrintable(content));
        else
            QVERIFY2(!content.contains(QStringLiteral("<img")), qPrintable(content));
        ids << entry.value(QStringLiteral("id")).toString();
    }
    // Eight ids are left only if no two entries share one.
    ids.removeDuplicates();
    QCOMPARE(ids.size(), 8);

    // The elements that RFC 4287 requires of a feed and its entries.
    QDomDocument document;
    // The second argument turns on namespace processing; without it namespaceURI() would be empty.
    QVERIFY(document.setContent(blog.read(QStringLiteral("feed.xml")), true));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.namespaceURI(), QStringLiteral("http://www.w3.org/2005/Atom"));
    // firstChildElement looks at direct children only, so an id or title inside an entry does not
    // count for the feed.
    for (const QString name : {"id", "title", "updated", "author"})
        QVERIFY2(!root.firstChildElement(name).isNull(), qPrintable(name));
    for (QDomElement entry = root.firstChildElement(QStringLiteral("entry")); !entry.isNull();
         entry = entry.nextSiblingElement(QStringLiteral("entry")))
        for (const QString name : {"id", "title", "updated", "content"})
            QVERIFY2(!entry.firstChildElement(name).isNull(), qPrintable(name));
}

// The newest post moves down one place with the next post; its entry keeps its id.
void TestFeed::idsStayAcrossARotation() {
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("https://example.org/");
    WritePost(blog, 0, QStringLiteral("First"), QStringLiteral("A"), QDate(2026, 12, 1),
              QStringLiteral("Dec01-0000"));
    QVERIFY(Feed::writeFeed(blog.state));
    // Read now, because the second writeFeed writes to the same feed.xml.
    const QJsonArray before =
        Parsed(blog.path(QStringLiteral("feed.xml"))).value(QStringLiteral("entries")).toArray();
    QCOMPARE(before.size(), 1);

    RecorderShell shell;
    // Moves the first post from file0.htm to file1.htm. This has to happen before the second post
    // is written, which goes into file0.htm.
    PostFiles::renamePostFiles(blog.state, shell);
    WritePost(blog, 0, QStringLiteral("Second"), QStringLiteral("B"), QDate(2026, 12, 2),
              QString());
    QVERIFY(Feed::writeFeed(blog.state));
    const QJsonArray after =
        Parsed(blog.path(QStringLiteral("feed.xml"))).value(QStringLiteral("entries")).toArray();
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.at(1).toObject().value(QStringLiteral("title")).toString(),
             QStringLiteral("First"));
    QCOMPARE(after.at(1).toObject().value(QStringLiteral("id")),
             before.at(0).toObject().value(QStringLiteral("id")));
    // The second post now has the place the first one had. An id made from the place or the file
    // name would be equal here.
    QVERIFY(after.at(0).toObject().value(QStringLiteral("id")) !=
            before.at(0).toObject().value(QStringLiteral("id")));
}

void TestFeed::siteFolder_data() {
    QTest::addColumn<QString>("publicUrl");
    QTest::addColumn<QString>("folder");
    QTest::newRow("host and folder as typed") << "www.example.org/blog"
                                              << "http://www.example.org/blog/";
    QTest::newRow("folder with slash") << "http://example.org/blog/"
                                       << "http://example.org/blog/";
    // The file name is dropped and https is kept, while a last part such as "blog" in the first
    // row counts as a folder and gets a slash.
    QTest::newRow("the page itself") << "https://example.org/blog/index.htm"
                                     << "https://example.org/blog/";
    QTest::newRow("host only") << "example.org"
                               << "http://example.org/";
    // An empty result means that there is no public address to build a feed on. The local file
    // below gives the same, as its path means nothing to a reader elsewhere.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("a local file") << "file:///home/anna/blog/index.htm"
                                  << "";
}

void TestFeed::siteFolder() {
    QFETCH(QString, publicUrl);
    QFETCH(QString, folder);
    QCOMPARE(Feed::siteFolder(publicUrl).toString(), folder);
}

void TestFeed::noFeedWithoutAPublicAddress() {
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    // Cleared explicitly, so the test does not depend on what a new configuration contains.
    blog.state.config.publicUrl.clear();
    QVERIFY(!Feed::writeFeed(blog.state));
    QVERIFY(!blog.exists(QStringLiteral("feed.xml")));
}

// Runs with a QCoreApplication, which QProcess can work with, so no display is needed.
QTEST_GUILESS_MAIN(TestFeed)
#include "tst_feed.moc"
