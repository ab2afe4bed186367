// The blog's Atom feed: read by a real feed parser (Python's feedparser) without complaint, with
// the elements RFC 4287 requires, absolute picture addresses, and entry ids that belong to the
// post: the same while it moves down the ten post files, into the archive and back, through
// corrections and line-end conversions, and the ids of a blog written before posts had
// identities. Each entry's updated is the post's last change; the feed's never goes back.

#include "RecorderShell.h"
#include "TempBlog.h"

#include "blog/BlogFolder.h"
#include "blog/Feed.h"
#include "blog/PostFiles.h"
#include "blog/PostIndex.h"
#include "core/Texts.h"

#include <QCryptographicHash>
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

void WritePost(TempBlog& blog, int index, const QString& headline, const QString& article,
               const QDate& date, const QString& picture, const QString& description = {}) {
    blog.state.pictureName = picture;
    if (!picture.isEmpty())
        blog.write(picture + QStringLiteral(".jpg"), "jpeg");
    PostDraft draft;
    draft.date = date;
    draft.headline = headline;
    draft.article = article;
    draft.alignment = picture.isEmpty() ? Alignment::NoImage : Alignment::Left;
    draft.pictureDescription = description;
    PostFiles::insertPost(blog.state, draft, false);
    if (index != 0 && QFile::remove(blog.path(QStringLiteral("file%1.htm").arg(index))))
        QFile::rename(blog.path(QStringLiteral("file0.htm")),
                      blog.path(QStringLiteral("file%1.htm").arg(index)));
}

// Now, to the second, as the feed writes its times.
QDateTime Now() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()),
                     Qt::UTC);
}

QDateTime Updated(const QJsonObject& feedOrEntry) {
    return QDateTime::fromString(feedOrEntry.value(QStringLiteral("updated")).toString(),
                                 Qt::ISODate);
}

PostDraft Draft(const QString& headline, const QString& article, const QDate& date) {
    PostDraft draft;
    draft.date = date;
    draft.headline = headline;
    draft.article = article;
    return draft;
}

// What UPLOAD POST does to the post files: the ten move down one place, the new post goes into
// file0.htm.
void Publish(TempBlog& blog, const PostDraft& draft) {
    RecorderShell shell;
    PostFiles::renamePostFiles(blog.state, shell);
    PostFiles::insertPost(blog.state, draft, false);
}

// A post file as a blog written before posts had identities holds it, without any index.
void WriteOldPost(TempBlog& blog, int n, const PostDraft& draft) {
    blog.write(QStringLiteral("file%1.htm").arg(n), PostFiles::postRow(blog.state, draft));
}

// The id such a blog's feed gave the post.
QString OldId(const QString& host, const QString& folderPath, const QDate& date,
              const QString& headline) {
    return QStringLiteral("tag:%1,%2:post-").arg(host, date.toString(Qt::ISODate)) +
           QString::fromLatin1(QCryptographicHash::hash((folderPath + u'\n' + headline).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(24));
}

// Writes the feed and reads it back as a feed reader would; false when either fails.
bool WriteAndRead(TempBlog& blog, QJsonObject& feed) {
    if (!Feed::writeFeed(blog.state))
        return false;
    feed = Parsed(blog.path(QStringLiteral("feed.xml")));
    if (feed.value(QStringLiteral("bozo")).toInt() != 0)
        qWarning("feed not read: %s", qPrintable(feed.value(QStringLiteral("error")).toString()));
    return feed.value(QStringLiteral("bozo")).toInt() == 0 &&
           feed.value(QStringLiteral("version")).toString() == QLatin1String("atom10");
}

QJsonArray Entries(const QJsonObject& feed) {
    return feed.value(QStringLiteral("entries")).toArray();
}

QStringList Ids(const QJsonObject& feed) {
    QStringList ids;
    for (const QJsonValue& entry : Entries(feed))
        ids << entry.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

QStringList Titles(const QJsonObject& feed) {
    QStringList titles;
    for (const QJsonValue& entry : Entries(feed))
        titles << entry.toObject().value(QStringLiteral("title")).toString();
    return titles;
}

QJsonObject EntryAt(const QJsonObject& feed, int n) {
    return Entries(feed).at(n).toObject();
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
    void correctionKeepsItsId_data();
    void correctionKeepsItsId();
    void samePostTwiceHasTwoIds_data();
    void samePostTwiceHasTwoIds();
    void idsStayThroughTheArchive();
    void lineEndsOfAServerKeepIds();
    void removalMovesTheFeedForward_data();
    void removalMovesTheFeedForward();
    void blogFromBeforeKeepsItsIds();
    void uploadTriedAgainKeepsItsId();
    void idsTravelWithTheIndex();
    void siteFolder_data();
    void siteFolder();
    void noFeedWithoutAPublicAddress();
};

// Ten post places, two of them still the placeholder of a new blog: the feed has one entry per
// post, newest first, which a feed parser reads without complaint.
void TestFeed::feedOfTheTenPosts() {
    const QDateTime started = Now();
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.write(QStringLiteral("header.htm"),
               "<HEAD>\r\n</HEAD>\r\n<BODY>\r\n<TABLE class=\"t1\">\r\n<TR><TD><div "
               "class=\"header\">Anna's <b>Garden</b> &amp; more</div></TD></TR>\r\n");
    // Oldest first: each post is written into file0.htm and moved to its place from there.
    for (int n = 7; n >= 0; --n)
        WritePost(blog, n, QStringLiteral("Post %1 <i>here</i>").arg(n),
                  QStringLiteral("Line one of %1\nLine <b>two</b> & three").arg(n),
                  QDate(2026, 12, 16).addDays(-n),
                  n % 2 ? QString() : QStringLiteral("Dec%1-1200").arg(16 - n),
                  n % 4 ? QString() : QStringLiteral("Flowers of post %1").arg(n));
    blog.state.config.publicUrl = QStringLiteral("www.example.org/blog");
    QVERIFY(Feed::writeFeed(blog.state));
    const QDateTime written = Now();

    const QJsonObject feed = Parsed(blog.path(QStringLiteral("feed.xml")));
    QVERIFY2(feed.value(QStringLiteral("bozo")).toInt() == 0,
             qPrintable(feed.value(QStringLiteral("error")).toString()));
    QCOMPARE(feed.value(QStringLiteral("version")).toString(), QStringLiteral("atom10"));
    QCOMPARE(feed.value(QStringLiteral("title")).toString(),
             QStringLiteral("Anna's Garden & more"));
    QCOMPARE(feed.value(QStringLiteral("id")).toString(),
             QStringLiteral("http://www.example.org/blog/"));
    const QJsonArray entries = feed.value(QStringLiteral("entries")).toArray();
    QCOMPARE(entries.size(), 8);
    // Each post was new when it was written: its updated is that moment, and the feed's the
    // newest of them, whatever dates the posts show.
    QDateTime newest;
    QStringList ids;
    for (int n = 0; n < 8; ++n) {
        const QJsonObject entry = entries.at(n).toObject();
        QCOMPARE(entry.value(QStringLiteral("title")).toString(),
                 QStringLiteral("Post %1 <i>here</i>").arg(n));
        const QDateTime updated = Updated(entry);
        QVERIFY2(updated >= started && updated <= written, qPrintable(updated.toString()));
        newest = std::max(newest, updated);
        QCOMPARE(entry.value(QStringLiteral("link")).toString(),
                 QStringLiteral("http://www.example.org/blog/"));
        const QString content = entry.value(QStringLiteral("content")).toString();
        QVERIFY2(content.contains(QStringLiteral("Line one of %1").arg(n)), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("<b>two</b>")), qPrintable(content));
        if (n % 2 == 0)
            QVERIFY2(content.contains(
                         QStringLiteral("src=\"http://www.example.org/blog/Dec%1-1200.jpg\"")
                             .arg(16 - n)),
                     qPrintable(content));
        else
            QVERIFY2(!content.contains(QStringLiteral("<img")), qPrintable(content));
        // A picture's description reaches the feed reader as its alt text; others have none.
        QVERIFY2(content.contains(QStringLiteral("alt=\"Flowers of post %1\"").arg(n)) ==
                     (n % 4 == 0),
                 qPrintable(content));
        ids << entry.value(QStringLiteral("id")).toString();
    }
    ids.removeDuplicates();
    QCOMPARE(ids.size(), 8);
    QCOMPARE(Updated(feed), newest);

    // The elements that RFC 4287 requires of a feed and its entries.
    QDomDocument document;
    QVERIFY(document.setContent(blog.read(QStringLiteral("feed.xml")), true));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.namespaceURI(), QStringLiteral("http://www.w3.org/2005/Atom"));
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

void TestFeed::correctionKeepsItsId_data() {
    QTest::addColumn<bool>("fromBefore");
    QTest::addColumn<bool>("addressWhileCorrected");
    QTest::newRow("new post") << false << true;
    QTest::newRow("post from before the index") << true << true;
    // Its old id is made from the headline it had when the post was first met, not the new one.
    QTest::newRow("post from before, corrected without a public address") << true << false;
}

// A corrected headline is a change of the post, not a new post: same id, later updated, the
// other posts as they were.
void TestFeed::correctionKeepsItsId() {
    QFETCH(bool, fromBefore);
    QFETCH(bool, addressWhileCorrected);
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    const QString address = QStringLiteral("https://example.org/blog/");
    blog.state.config.publicUrl = address;
    const QList<PostDraft> posts = {Draft("Three", "C", QDate(2026, 3, 3)),
                                    Draft("Two", "B\nb", QDate(2026, 3, 2)),
                                    Draft("One", "A", QDate(2026, 3, 1))};
    for (int n = 2; n >= 0; --n)
        fromBefore ? WriteOldPost(blog, n, posts.at(n)) : Publish(blog, posts.at(n));
    QJsonObject before;
    if (addressWhileCorrected)
        QVERIFY(WriteAndRead(blog, before));

    PostDraft corrected = posts.at(1);
    corrected.headline = QStringLiteral("Two, spelt right");
    if (!addressWhileCorrected)
        blog.state.config.publicUrl = Texts::startPublicUrl();
    const QDateTime correcting = Now();
    PostFiles::writePost(blog.state, corrected, 1);
    blog.state.config.publicUrl = address;
    QJsonObject after;
    QVERIFY(WriteAndRead(blog, after));

    QCOMPARE(Titles(after), QStringList({"Three", "Two, spelt right", "One"}));
    if (fromBefore)
        QCOMPARE(Ids(after), QStringList({OldId("example.org", "/blog/", posts[0].date, "Three"),
                                          OldId("example.org", "/blog/", posts[1].date, "Two"),
                                          OldId("example.org", "/blog/", posts[2].date, "One")}));
    QVERIFY(Updated(EntryAt(after, 1)) >= correcting);
    QCOMPARE(Updated(after), Updated(EntryAt(after, 1)));
    if (!addressWhileCorrected)
        return;
    QCOMPARE(Ids(after), Ids(before));
    QVERIFY(Updated(EntryAt(after, 1)) > Updated(EntryAt(before, 1)));
    QVERIFY(Updated(after) > Updated(before));
    for (int n : {0, 2})
        QCOMPARE(Updated(EntryAt(after, n)), Updated(EntryAt(before, n)));

    // Corrected once more within the same second: still later.
    corrected.article = QStringLiteral("B, and more");
    PostFiles::writePost(blog.state, corrected, 1);
    QJsonObject again;
    QVERIFY(WriteAndRead(blog, again));
    QCOMPARE(Ids(again), Ids(before));
    QVERIFY(Updated(EntryAt(again, 1)) > Updated(EntryAt(after, 1)));
    QVERIFY(Updated(again) > Updated(after));
}

void TestFeed::samePostTwiceHasTwoIds_data() {
    QTest::addColumn<bool>("fromBefore");
    QTest::newRow("published twice") << false;
    QTest::newRow("twice in a blog from before the index") << true;
}

// The same headline on the same day, even the same post byte for byte, twice: two entries with
// two ids, each of which stays with its post while they move down and one of them is corrected.
void TestFeed::samePostTwiceHasTwoIds() {
    QFETCH(bool, fromBefore);
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("example.org");
    const PostDraft first = Draft("Before", "x", QDate(2026, 4, 30));
    const PostDraft twin = Draft("Rain", "All day.", QDate(2026, 5, 1));
    if (fromBefore) {
        WriteOldPost(blog, 2, first);
        WriteOldPost(blog, 1, twin);
        WriteOldPost(blog, 0, twin);
    } else {
        Publish(blog, first);
        Publish(blog, twin);
        Publish(blog, twin);
    }
    QJsonObject before;
    QVERIFY(WriteAndRead(blog, before));
    const QStringList ids = Ids(before);
    QCOMPARE(ids.size(), 3);
    QVERIFY(ids.at(0) != ids.at(1));
    if (fromBefore) {
        // The newer one keeps the id that both had.
        const QString old = OldId("example.org", "/", twin.date, "Rain");
        QCOMPARE(ids.at(0), old);
        QCOMPARE(ids.at(1), old + QStringLiteral("-2"));
    }

    Publish(blog, Draft("Sun", "At last.", QDate(2026, 5, 2)));
    QJsonObject moved;
    QVERIFY(WriteAndRead(blog, moved));
    QCOMPARE(Ids(moved).mid(1), ids);
    QVERIFY(!ids.contains(Ids(moved).at(0)));

    // The older twin corrected: it keeps its id, and the newer one its own.
    PostDraft corrected = twin;
    corrected.article = QStringLiteral("All day, and all night.");
    PostFiles::writePost(blog.state, corrected, 2);
    QJsonObject after;
    QVERIFY(WriteAndRead(blog, after));
    QCOMPARE(Ids(after), Ids(moved));
    QVERIFY(Updated(EntryAt(after, 2)) > Updated(EntryAt(moved, 2)));
    QCOMPARE(Updated(EntryAt(after, 1)), Updated(EntryAt(moved, 1)));
}

// Twelve posts with the archive kept: every post keeps the id it had when it was new while it
// moves down, leaves the ten for the archive and comes back when a post is taken out.
void TestFeed::idsStayThroughTheArchive() {
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("https://example.org/");
    blog.state.config.keepArchive = true;
    QMap<QString, QString> idWhenNew;
    for (int k = 1; k <= 12; ++k) {
        Publish(blog, Draft(QStringLiteral("Post %1").arg(k), QStringLiteral("Text %1").arg(k),
                            QDate(2026, 6, k)));
        QJsonObject feed;
        QVERIFY(WriteAndRead(blog, feed));
        QCOMPARE(Titles(feed).first(), QStringLiteral("Post %1").arg(k));
        idWhenNew.insert(Titles(feed).first(), Ids(feed).first());
    }
    QCOMPARE(QSet<QString>(idWhenNew.cbegin(), idWhenNew.cend()).size(), 12);

    const auto checkIds = [&](const QJsonObject& feed) {
        for (int n = 0; n < Entries(feed).size(); ++n)
            QCOMPARE(Ids(feed).at(n), idWhenNew.value(Titles(feed).at(n)));
    };
    QJsonObject ten;
    QVERIFY(WriteAndRead(blog, ten));
    QCOMPARE(Titles(ten).last(), QStringLiteral("Post 3"));
    checkIds(ten);

    RecorderShell shell;
    for (const QString& comesBack : {QStringLiteral("Post 2"), QStringLiteral("Post 1")}) {
        QVERIFY(PostFiles::removePost(blog.state, shell, 4));
        QJsonObject feed;
        QVERIFY(WriteAndRead(blog, feed));
        QCOMPARE(Titles(feed).size(), 10);
        QCOMPARE(Titles(feed).last(), comesBack);
        checkIds(feed);
    }
}

// A server that turned the post files' line ends into LF (and dropped their empty last line),
// fetched back by Sync From Server: the posts are the same posts.
void TestFeed::lineEndsOfAServerKeepIds() {
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("https://example.org/");
    blog.state.config.keepArchive = true;
    for (int k = 1; k <= 11; ++k)
        Publish(blog, Draft(QStringLiteral("Post %1").arg(k),
                            QStringLiteral("Line one\nLine two of %1").arg(k), QDate(2026, 7, k)));
    QJsonObject before;
    QVERIFY(WriteAndRead(blog, before));
    const QByteArray index = blog.read(PostIndex::fileName());

    for (int n = 0; n <= 9; ++n) {
        const QString name = QStringLiteral("file%1.htm").arg(n);
        QByteArray content = blog.read(name).replace("\r\n", "\n");
        if (n % 2)
            content.chop(1);
        blog.write(name, content);
    }
    QJsonObject after;
    QVERIFY(WriteAndRead(blog, after));
    QCOMPARE(Ids(after), Ids(before));
    for (int n = 0; n < 10; ++n)
        QCOMPARE(Updated(EntryAt(after, n)), Updated(EntryAt(before, n)));
    QCOMPARE(Updated(after), Updated(before));
    // Nothing was new to the index either.
    QCOMPARE(blog.read(PostIndex::fileName()), index);

    // The archived post that comes back keeps its id too.
    QJsonObject older;
    RecorderShell shell;
    QVERIFY(PostFiles::removePost(blog.state, shell, 0));
    QVERIFY(WriteAndRead(blog, older));
    QCOMPARE(Titles(older).last(), QStringLiteral("Post 1"));
    QCOMPARE(Ids(older), Ids(before).mid(1) + QStringList{Ids(older).last()});
}

void TestFeed::removalMovesTheFeedForward_data() {
    QTest::addColumn<bool>("fromBefore");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("index");
    QTest::newRow("newest post") << false << 2026 << 0;
    QTest::newRow("oldest post") << false << 2026 << 2;
    QTest::newRow("newest post of a blog from before") << true << 2020 << 0;
    // Its updated was its date, ahead of the clock: the feed still moves forward.
    QTest::newRow("newest post from before, dated ahead") << true << 2099 << 0;
}

// Taking a post out changes the feed: its updated moves forward to the removal, never back to an
// older post; the posts that stay keep their ids and dates.
void TestFeed::removalMovesTheFeedForward() {
    QFETCH(bool, fromBefore);
    QFETCH(int, year);
    QFETCH(int, index);
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("https://example.org/");
    for (int n = 2; n >= 0; --n) {
        const PostDraft post =
            Draft(QStringLiteral("Post %1").arg(n), QStringLiteral("Text"), QDate(year, 2, 3 - n));
        fromBefore ? WriteOldPost(blog, n, post) : Publish(blog, post);
    }
    QJsonObject before;
    QVERIFY(WriteAndRead(blog, before));

    const QDateTime removing = Now();
    RecorderShell shell;
    QVERIFY(!PostFiles::removePost(blog.state, shell, index));
    QJsonObject after;
    QVERIFY(WriteAndRead(blog, after));
    QCOMPARE(Entries(after).size(), 2);
    QVERIFY2(Updated(after) > Updated(before), qPrintable(Updated(after).toString(Qt::ISODate)));
    QVERIFY(Updated(after) >= removing);
    QStringList staying = Ids(before);
    staying.removeAt(index);
    QCOMPARE(Ids(after), staying);
    for (int n = 0; n < 2; ++n)
        QCOMPARE(Updated(EntryAt(after, n)), Updated(EntryAt(before, n < index ? n : n + 1)));

    // Written again without a change, the feed keeps that date.
    QJsonObject again;
    QVERIFY(WriteAndRead(blog, again));
    QCOMPARE(Updated(again), Updated(after));
}

// A blog from before posts had identities, its archive included: the first feed gives every post
// the id it had, and a post published afterwards gets a new one of its own.
void TestFeed::blogFromBeforeKeepsItsIds() {
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("www.example.org/blog");
    blog.state.config.keepArchive = true;
    QStringList expected;
    for (int n = 0; n <= 7; ++n) {
        const PostDraft post = Draft(QStringLiteral("Post %1").arg(n), QStringLiteral("Text"),
                                     QDate(2025, 10, 20 - n));
        WriteOldPost(blog, n, post);
        expected << OldId("www.example.org", "/blog/", post.date, post.headline);
    }
    const PostDraft archived = Draft("Archived", "Old", QDate(2025, 1, 1));
    blog.write(QStringLiteral("archive-posts.htm"), PostFiles::postRow(blog.state, archived));
    QVERIFY(!blog.exists(PostIndex::fileName()));

    QJsonObject feed;
    QVERIFY(WriteAndRead(blog, feed));
    QCOMPARE(Ids(feed), expected);
    for (int n = 0; n <= 7; ++n)
        QCOMPARE(Updated(EntryAt(feed, n)),
                 QDateTime(QDate(2025, 10, 20 - n), QTime(0, 0), Qt::UTC));
    QCOMPARE(Updated(feed), QDateTime(QDate(2025, 10, 20), QTime(0, 0), Qt::UTC));
    QVERIFY(blog.exists(PostIndex::fileName()));

    const QDateTime publishing = Now();
    Publish(blog, Draft("New", "Fresh", QDate(2025, 10, 21)));
    QJsonObject next;
    QVERIFY(WriteAndRead(blog, next));
    QCOMPARE(Ids(next).mid(1), expected);
    static const QRegularExpression newId(
        QStringLiteral("^tag:www\\.example\\.org,\\d{4}-\\d\\d-\\d\\d:post-[0-9a-f]{24}$"));
    QVERIFY2(newId.match(Ids(next).first()).hasMatch(), qPrintable(Ids(next).first()));
    QVERIFY(Updated(EntryAt(next, 0)) >= publishing);

    // Brought back from the archive, the archived post has the id it had before the index too.
    RecorderShell shell;
    QVERIFY(PostFiles::removePost(blog.state, shell, 0));
    QJsonObject back;
    QVERIFY(WriteAndRead(blog, back));
    QCOMPARE(Ids(back).mid(0, 8), expected);
    QCOMPARE(Titles(back).last(), QStringLiteral("Archived"));
    QCOMPARE(Ids(back).last(), OldId("www.example.org", "/blog/", archived.date, "Archived"));
}

// UPLOAD POST tried again for the same post writes file0.htm once more without moving the posts:
// still the same post. The draft in preview.htm is no post of the feed and gets no identity.
void TestFeed::uploadTriedAgainKeepsItsId() {
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("https://example.org/");
    Publish(blog, Draft("Older", "o", QDate(2026, 8, 1)));
    PostDraft post = Draft("Newer", "n", QDate(2026, 8, 2));
    Publish(blog, post);
    QJsonObject before;
    QVERIFY(WriteAndRead(blog, before));

    post.date = QDate(2026, 8, 3);
    PostFiles::insertPost(blog.state, post, false);
    PostFiles::previewPost(blog.state, Draft("Draft", "d", QDate(2026, 8, 4)));
    QJsonObject after;
    QVERIFY(WriteAndRead(blog, after));
    QCOMPARE(Titles(after), QStringList({"Newer", "Older"}));
    QCOMPARE(Ids(after), Ids(before));
    QVERIFY(Updated(EntryAt(after, 0)) > Updated(EntryAt(before, 0)));
    QVERIFY(!blog.read(PostIndex::fileName())
                 .contains(PostIndex::digest(blog.read(QStringLiteral("preview.htm")))));
}

// Sync From Server on a second computer brings the post files with the index: the feed written
// there has the same ids and dates.
void TestFeed::idsTravelWithTheIndex() {
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("https://example.org/");
    Publish(blog, Draft("Older", "o", QDate(2026, 8, 1)));
    Publish(blog, Draft("Newer", "n", QDate(2026, 8, 2)));
    QJsonObject here;
    QVERIFY(WriteAndRead(blog, here));

    TempBlog elsewhere;
    BlogFolder::ensureDefaultFiles(elsewhere.state);
    elsewhere.state.config.publicUrl = blog.state.config.publicUrl;
    for (int n = 0; n <= 9; ++n) {
        const QString name = QStringLiteral("file%1.htm").arg(n);
        elsewhere.write(name, blog.read(name));
    }
    elsewhere.write(PostIndex::fileName(), blog.read(PostIndex::fileName()));
    QJsonObject there;
    QVERIFY(WriteAndRead(elsewhere, there));
    QCOMPARE(Ids(there), Ids(here));
    QCOMPARE(Updated(there), Updated(here));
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
