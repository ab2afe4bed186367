// Post rows read back into the post they were built from: every piece of the row, markup in the
// text, line ends, pictures left and right or none, month names of other locales, and files that
// hold no post row.

#include "TempBlog.h"

#include "blog/BlogFolder.h"
#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "blog/TextFile.h"

#include <QtTest>

// roundTrip goes through a real file, from insertPost to PostRow::read. The other tests hand bytes
// to PostRow::parse, so they can use rows that insertPost would not write.
class TestPostRow : public QObject {
    Q_OBJECT

private slots:
    // Some tests parse "22.Sep.14" without naming a locale, so the default has to be one that
    // knows "Sep".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void roundTrip_data();
    void roundTrip();
    void monthNamesOfOtherLocales_data();
    void monthNamesOfOtherLocales();
    void pictureOutsideTheBlogFolderIsNoPostPicture();
    void noPostRow_data();
    void noPostRow();
};

void TestPostRow::roundTrip_data() {
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("article");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("picture");

    // Kept as int, a type that QtTest columns take without registering the enum.
    const int left = int(Alignment::Left), right = int(Alignment::Right),
              none = int(Alignment::NoImage);
    QTest::newRow("plain, no picture")
        << "Hello"
        << "Line one\nLine two" << none << QDate(2014, 9, 22) << false;
    QTest::newRow("picture left") << "Hello"
                                  << "Text" << left << QDate(2026, 12, 1) << true;
    QTest::newRow("picture right") << "Hi"
                                   << "Text" << right << QDate(2026, 1, 31) << true;
    // The picture file exists but the post does not use it, so neither a name nor an alignment may
    // come back.
    QTest::newRow("no image chosen, picture there") << "Hi"
                                                    << "Text" << none << QDate(2026, 5, 5) << true;
    // The typed break tag before the line end must survive as text beside the break that the row
    // itself uses for a new line, and the entity must not be decoded. The date is a leap day.
    QTest::newRow("markup in the text")
        << "<b>Bold</b> &amp; more"
        << "<a href=\"x\">link</a><br>\n<i>it</i>" << left << QDate(2020, 2, 29) << true;
    // Empty texts still make a post: the row is recognised by its structure and date, not by its
    // content.
    QTest::newRow("empty headline and article") << ""
                                                << "" << none << QDate(2021, 3, 3) << false;
    // A line end at the very end must not be trimmed away. The next row checks the same for
    // several empty lines at the start and end.
    QTest::newRow("article ending with a line break") << "H"
                                                      << "ends\n"
                                                      << right << QDate(2022, 7, 14) << true;
    QTest::newRow("empty lines in the article") << "H"
                                                << "\n\nmiddle\n\n"
                                                << none << QDate(2023, 11, 11) << false;
    QTest::newRow("line break in the headline") << "Two\nlines"
                                                << "A" << none << QDate(2024, 6, 6) << false;
    // The no-break space has to come back as itself and not as an ordinary space.
    QTest::newRow("non-ASCII text") << "Grüße"
                                    << "Straße\u00a0über" << none << QDate(2025, 8, 9) << false;
}

// A row built from the editor's content reads back into that content.
void TestPostRow::roundTrip() {
    QFETCH(QString, headline);
    QFETCH(QString, article);
    QFETCH(int, alignment);
    QFETCH(QDate, date);
    QFETCH(bool, picture);

    TempBlog blog;
    // Set even when no picture file is written, so those rows also check that a name alone does
    // not give the post a picture.
    blog.state.pictureName = QStringLiteral("Sep22-4615");
    if (picture)
        blog.write(QStringLiteral("Sep22-4615.jpg"), "jpeg");
    PostDraft draft;
    draft.date = date;
    draft.headline = headline;
    draft.article = article;
    draft.alignment = Alignment(alignment);
    PostFiles::insertPost(blog.state, draft, false);

    const std::optional<PublishedPost> post = PostRow::read(blog.path(QStringLiteral("file0.htm")));
    // Leaves the test when there is no post, as the lines below read from the optional.
    QVERIFY(post.has_value());
    QCOMPARE(post->date, date);
    QCOMPARE(post->headline, headline);
    QCOMPARE(post->article, article);
    // A picture comes back only if its file exists and an alignment was chosen. For "no image
    // chosen, picture there" this is false, so the name must be empty.
    const bool shown = picture && Alignment(alignment) != Alignment::NoImage;
    QCOMPARE(post->pictureName, shown ? QStringLiteral("Sep22-4615") : QString());
    QCOMPARE(int(post->alignment), shown ? alignment : int(Alignment::NoImage));
}

void TestPostRow::monthNamesOfOtherLocales_data() {
    QTest::addColumn<QLocale>("written");
    QTest::addColumn<QLocale>("read");
    QTest::newRow("German, read in German")
        << QLocale(QLocale::German, QLocale::Germany) << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("French, read in French")
        << QLocale(QLocale::French, QLocale::France) << QLocale(QLocale::French, QLocale::France);
    // A blog started under an English desktop and continued under a German one.
    QTest::newRow("English, read in German") << QLocale(QLocale::English, QLocale::UnitedStates)
                                             << QLocale(QLocale::German, QLocale::Germany);
}

// Every month of a year, written in one locale's names and read in another's.
void TestPostRow::monthNamesOfOtherLocales() {
    QFETCH(QLocale, written);
    QFETCH(QLocale, read);
    // All twelve are tried because only some names differ between two locales: English "Sep" is
    // easily read in German, "May" and "Dec" are not. Day 15 exists in every month.
    for (int month = 1; month <= 12; ++month) {
        const QDate date(2026, month, 15);
        // The row is put together by hand so that the date can be written in a chosen locale. It
        // is encoded like a post file, since French names such as "août" are not ASCII.
        const QByteArray row = "\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[" +
                               TextFile::encode(PostFiles::formatPostDate(date, written)) +
                               "]&nbsp;</div>&nbsp;<div class=\"headline\">H</div><br>A"
                               "</TD></TR>\r\n\r\n";
        const std::optional<PublishedPost> post = PostRow::parse(row, read);
        QVERIFY2(post.has_value(), row.constData());
        QCOMPARE(post->date, date);
    }
}

// A post file from a server may name a picture by a path; only a plain name in the blog folder
// is taken as the post's picture, anything else stays part of the article as written.
void TestPostRow::pictureOutsideTheBlogFolderIsNoPostPicture() {
    // One path that climbs out of the folder, one absolute path and one with backslashes, so both
    // kinds of separator are covered.
    for (const char* src : {"../../home/anna/secret", "/etc/passwd", "sub\\\\dir"}) {
        // Apart from the path, this is an ordinary picture element. With a plain name it would
        // give the post a picture on the left.
        const QByteArray element = QByteArray("<img class=\"left\" src=\"") + src + ".jpg\">";
        const QByteArray row =
            "\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[22.Sep.14]"
            "&nbsp;</div>&nbsp;<div class=\"headline\">H</div><br>" +
            element + "A</TD></TR>\r\n\r\n";
        const std::optional<PublishedPost> post = PostRow::parse(row);
        QVERIFY2(post.has_value(), src);
        QCOMPARE(post->pictureName, QString());
        // The class "left" must be ignored along with the name, or the post would have an
        // alignment without a picture.
        QCOMPARE(post->alignment, Alignment::NoImage);
        // The element goes back into the article unchanged, so nothing of the post is lost when
        // the row is read.
        QCOMPARE(post->article, QString::fromLatin1(element) + QLatin1Char('A'));
    }
}

void TestPostRow::noPostRow_data() {
    // Bytes and not text, because parse takes the content of a file before it is decoded.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("placeholder of the page merge") << QByteArray("Posting # 3\r\n");
    // Taken from BlogFolder itself, so the test follows when the default text changes.
    QTest::newRow("default post file of a new blog")
        << TextFile::encode(BlogFolder::defaultPostFile());
    QTest::newRow("row without a date")
        << QByteArray("\t<TR class=\"tr1\"><TD class=\"td1\">Just text</TD></TR>\r\n\r\n");
    // The rest of this row is well formed, so the date alone must make parse refuse it. Neither
    // the day 32 nor the month "Foo" exists.
    QTest::newRow("date that is no date")
        << QByteArray("\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[32.Foo.14]"
                      "&nbsp;</div>&nbsp;<div class=\"headline\">H</div><br>A</TD></TR>\r\n");
    // Date, headline and text are all there, but the closing cell and row tags are missing. Such a
    // row must be refused, not read as a shorter post.
    QTest::newRow("row cut short")
        << QByteArray("\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[22.Sep.14]"
                      "&nbsp;</div>&nbsp;<div class=\"headline\">H</div><br>A");
    QTest::newRow("a whole page") << QByteArray("<HTML><BODY><TABLE></TABLE></BODY></HTML>\r\n");
}

// Files that hold no post row are no post: the default placeholder, a file written by hand.
void TestPostRow::noPostRow() {
    QFETCH(QByteArray, content);
    // The answer has to be an empty optional, not a post with empty fields, since a post may have
    // an empty headline and article.
    QVERIFY(!PostRow::parse(content).has_value());
}

QTEST_GUILESS_MAIN(TestPostRow)
#include "tst_postrow.moc"
