// The post index on real files: a row's digest is the same for the line ends a server may give
// it, the index keeps one entry per post that still exists, and a damaged index is started
// again from the posts' old ids.

#include "RecorderShell.h"
#include "TempBlog.h"

#include "blog/BlogFolder.h"
#include "blog/Feed.h"
#include "blog/PostFiles.h"
#include "blog/PostIndex.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

const QByteArray kRow =
    "\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[02.Mar.26]&nbsp;"
    "</div>&nbsp;<div class=\"headline\">Two</div><br>Line one<BR>\r\n"
    "Line two</TD></TR>\r\n\r\n";

PostDraft Draft(int k) {
    PostDraft draft;
    draft.date = QDate(2026, 1, k);
    draft.headline = QStringLiteral("Post %1").arg(k);
    draft.article = QStringLiteral("Text %1").arg(k);
    return draft;
}

void Publish(TempBlog& blog, int count) {
    RecorderShell shell;
    for (int k = 1; k <= count; ++k) {
        PostFiles::renamePostFiles(blog.state, shell);
        PostFiles::insertPost(blog.state, Draft(k), false);
    }
}

QJsonArray IndexEntries(const TempBlog& blog) {
    return QJsonDocument::fromJson(blog.read(PostIndex::fileName()))
        .object()
        .value(QStringLiteral("posts"))
        .toArray();
}

} // namespace

class TestPostIndex : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void digest_data();
    void digest();
    void onlyExistingPostsAreKept_data();
    void onlyExistingPostsAreKept();
    void damagedIndexStartsAgain_data();
    void damagedIndexStartsAgain();
    void postIsFoundByItsKey();
};

void TestPostIndex::digest_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("same");
    QTest::newRow("as written") << kRow << true;
    QTest::newRow("LF line ends") << QByteArray(kRow).replace("\r\n", "\n") << true;
    QTest::newRow("no empty last line") << kRow.chopped(2) << true;
    QTest::newRow("LF and no line end at all")
        << QByteArray(kRow).replace("\r\n", "\n").chopped(2) << true;
    QTest::newRow("archived with CR LF and an empty line") << kRow.chopped(4) + "\r\n\r\n" << true;
    QTest::newRow("another line break") << QByteArray(kRow).replace("<BR>\r\n", "<BR>") << false;
    QTest::newRow("another headline") << QByteArray(kRow).replace("Two", "Too") << false;
}

void TestPostIndex::digest() {
    QFETCH(QByteArray, row);
    QFETCH(bool, same);
    const QByteArray written = PostIndex::digest(kRow);
    QCOMPARE(written.size(), 64);
    QCOMPARE(PostIndex::digest(row) == written, same);
}

void TestPostIndex::onlyExistingPostsAreKept_data() {
    QTest::addColumn<bool>("keepArchive");
    QTest::addColumn<int>("entries");
    QTest::newRow("archive off") << false << 10;
    QTest::newRow("archive on") << true << 12;
}

// A post that left the ten without an archive is gone, and so is its entry; archived posts keep
// theirs. The entries follow the posts' order, newest first; the post files hold their rows only.
void TestPostIndex::onlyExistingPostsAreKept() {
    QFETCH(bool, keepArchive);
    QFETCH(int, entries);
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.keepArchive = keepArchive;
    Publish(blog, 12);

    const QJsonArray index = IndexEntries(blog);
    QCOMPARE(index.size(), entries);
    for (int i = 0; i < entries; ++i) {
        const QJsonObject entry = index.at(i).toObject();
        QCOMPARE(entry.value(QStringLiteral("digest")).toString().toLatin1(),
                 PostIndex::digest(PostFiles::postRow(blog.state, Draft(12 - i))));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{24}$"))
                    .match(entry.value(QStringLiteral("key")).toString())
                    .hasMatch());
    }
    for (int n = 0; n <= 9; ++n)
        QCOMPARE(blog.read(QStringLiteral("file%1.htm").arg(n)),
                 PostFiles::postRow(blog.state, Draft(12 - n)));

    // A post taken out leaves the index with its entry.
    RecorderShell shell;
    PostFiles::removePost(blog.state, shell, 3);
    QCOMPARE(IndexEntries(blog).size(), entries - 1);
    QVERIFY(
        !blog.read(PostIndex::fileName())
             .contains(index.at(3).toObject().value(QStringLiteral("key")).toString().toLatin1()));
}

void TestPostIndex::damagedIndexStartsAgain_data() {
    QTest::addColumn<bool>("foreignKeys");
    QTest::newRow("no JSON any more") << false;
    // An index brought by Sync From Server names keys that no program made: they would stand in
    // the feed's ids.
    QTest::newRow("keys of another kind") << true;
}

// An index that is no JSON any more, or whose keys are none the program makes: the posts get the
// ids that their date and headline gave them before the index, and the index is written anew.
void TestPostIndex::damagedIndexStartsAgain() {
    QFETCH(bool, foreignKeys);
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    blog.state.config.publicUrl = QStringLiteral("https://example.org/");
    Publish(blog, 2);
    if (foreignKeys) {
        QJsonObject index = QJsonDocument::fromJson(blog.read(PostIndex::fileName())).object();
        QJsonArray posts = index.value(QStringLiteral("posts")).toArray();
        QCOMPARE(posts.size(), 2);
        for (qsizetype i = 0; i < posts.size(); ++i) {
            QJsonObject post = posts.at(i).toObject();
            post.insert(QStringLiteral("key"), QStringLiteral("evil key <b>"));
            posts.replace(i, post);
        }
        index.insert(QStringLiteral("posts"), posts);
        blog.write(PostIndex::fileName(), QJsonDocument(index).toJson());
    } else {
        blog.write(PostIndex::fileName(), "{\"posts\": [{\"key\": ");
    }

    QVERIFY(Feed::writeFeed(blog.state));
    const QByteArray feed = blog.read(QStringLiteral("feed.xml"));
    for (int k : {1, 2}) {
        const QByteArray id =
            "tag:example.org,2026-01-0" + QByteArray::number(k) + ":post-" +
            QCryptographicHash::hash("/\nPost " + QByteArray::number(k), QCryptographicHash::Sha256)
                .toHex()
                .left(24);
        QVERIFY2(feed.contains("<id>" + id + "</id>"), feed.constData());
    }
    QVERIFY(!feed.contains("evil"));
    QCOMPARE(IndexEntries(blog).size(), 2);
}

// A post is found by its key wherever it stands: one place down after the next post, gone with
// its entry when it is taken out.
void TestPostIndex::postIsFoundByItsKey() {
    TempBlog blog;
    BlogFolder::ensureDefaultFiles(blog.state);
    Publish(blog, 3);
    const std::optional<PostIndex::Entry> newest = PostIndex(blog.state).entry(0);
    QVERIFY(newest);
    QCOMPARE(PostIndex(blog.state).postFileOf(newest->key), 0);

    RecorderShell shell;
    PostFiles::renamePostFiles(blog.state, shell);
    PostFiles::insertPost(blog.state, Draft(4), false);
    QCOMPARE(PostIndex(blog.state).postFileOf(newest->key), 1);
    PostFiles::removePost(blog.state, shell, 0);
    QCOMPARE(PostIndex(blog.state).postFileOf(newest->key), 0);
    PostFiles::removePost(blog.state, shell, 0);
    QCOMPARE(PostIndex(blog.state).postFileOf(newest->key), -1);
    QCOMPARE(PostIndex(blog.state).postFileOf(QString()), -1);
}

QTEST_GUILESS_MAIN(TestPostIndex)
#include "tst_postindex.moc"
