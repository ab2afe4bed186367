// Post rows read back into the post they were built from: every piece of the row, markup in the
// text, line ends (CR LF or LF alone), pictures left and right or none, month names of every
// locale, and files that hold no post row.

#include "TempBlog.h"

#include "blog/BlogFolder.h"
#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "blog/TextFile.h"

#include <QtTest>

class TestPostRow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // A test that reads under another locale leaves the next one the English it assumes.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void roundTrip_data();
    void roundTrip();
    void lineFeedsAlone_data();
    void lineFeedsAlone();
    void monthNamesOfOtherLocales_data();
    void monthNamesOfOtherLocales();
    void rowsOfEveryLocaleReadBack();
    void dateBlock_data();
    void dateBlock();
    void pictureOutsideTheBlogFolderIsNoPostPicture();
    void pictureDescriptionReadsBack_data();
    void pictureDescriptionReadsBack();
    void handWrittenDescriptions_data();
    void handWrittenDescriptions();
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

void TestPostRow::lineFeedsAlone_data() {
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("article");
    QTest::addColumn<bool>("picture");
    QTest::newRow("two lines") << "Hello"
                               << "Line one\nLine two" << false;
    QTest::newRow("empty lines, picture") << "H"
                                          << "\n\nmiddle\n\n\nend" << true;
    QTest::newRow("article ending with a line break") << "H"
                                                      << "ends\n"
                                                      << false;
    QTest::newRow("line breaks in the headline") << "Two\nlines\n"
                                                 << "A" << true;
    QTest::newRow("markup before a break") << "H"
                                           << "<br>\n<BR>\n</TD></TR>\n\nafter" << false;
}

// A post file that a server stored with LF line ends (and Sync brought back as it was) reads
// back as the same post as the file this program wrote: every "<BR>" line end is one break.
void TestPostRow::lineFeedsAlone() {
    QFETCH(QString, headline);
    QFETCH(QString, article);
    QFETCH(bool, picture);
    TempBlog blog;
    blog.state.pictureName = QStringLiteral("Jul05-1200");
    if (picture)
        blog.write(QStringLiteral("Jul05-1200.jpg"), "jpeg");
    PostDraft draft;
    draft.date = QDate(2026, 7, 5);
    draft.headline = headline;
    draft.article = article;
    draft.alignment = Alignment::Left;
    PostFiles::insertPost(blog.state, draft, false);
    const QByteArray crLf = blog.read(QStringLiteral("file0.htm"));
    QByteArray lf = crLf;
    lf.replace("\r\n", "\n");
    QVERIFY(!lf.contains('\r'));
    blog.write(QStringLiteral("file1.htm"), lf);

    for (const QString& name : {QStringLiteral("file0.htm"), QStringLiteral("file1.htm")}) {
        const std::optional<PublishedPost> post = PostRow::read(blog.path(name));
        QVERIFY2(post.has_value(), qPrintable(name));
        QCOMPARE(post->date, draft.date);
        QCOMPARE(post->headline, headline);
        QCOMPARE(post->article, article);
        QCOMPARE(post->pictureName, picture ? QStringLiteral("Jul05-1200") : QString());
        QCOMPARE(post->alignment, picture ? Alignment::Left : Alignment::NoImage);
    }
}

void TestPostRow::monthNamesOfOtherLocales_data() {
    QTest::addColumn<QLocale>("written");
    QTest::addColumn<QLocale>("read");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale thai(QLocale::Thai, QLocale::Thailand);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German, read in German") << german << german;
    QTest::newRow("French, read in French") << french << french;
    // A blog started under an English desktop and continued under a German one.
    QTest::newRow("English, read in German") << english << german;
    // And the other way round, or on a machine that runs under C.
    QTest::newRow("German, read in English") << german << english;
    QTest::newRow("German, read in C") << german << QLocale::c();
    QTest::newRow("French, read in English") << french << english;
    QTest::newRow("French, read in C") << french << QLocale::c();
    QTest::newRow("Thai, read in English") << thai << english;
    QTest::newRow("Thai, read in C") << thai << QLocale::c();
    QTest::newRow("Thai, read in German") << thai << german;
}

// Every month of a year, written in one locale's names and read in another's.
void TestPostRow::monthNamesOfOtherLocales() {
    QFETCH(QLocale, written);
    QFETCH(QLocale, read);
    QLocale::setDefault(read);
    for (int month = 1; month <= 12; ++month) {
        const QDate date(2026, month, 15);
        const QByteArray row = "\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[" +
                               TextFile::encode(PostFiles::formatPostDate(date, written)) +
                               "]&nbsp;</div>&nbsp;<div class=\"headline\">H</div><br>A"
                               "</TD></TR>\r\n\r\n";
        const std::optional<PublishedPost> post = PostRow::parse(row);
        QVERIFY2(post.has_value(), row.constData());
        QCOMPARE(post->date, date);
        // The locale given outright reads as the default one.
        QCOMPARE(PostRow::parse(row, read)->date, date);
    }
}

// Whatever locale the desktop runs under, every row the program writes there reads back there:
// all months of every locale Qt knows, Thai and Lao with dots inside their short names among
// them.
void TestPostRow::rowsOfEveryLocaleReadBack() {
    TempBlog blog;
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    QVERIFY(locales.size() > 100);
    for (const QLocale& locale : locales) {
        QLocale::setDefault(locale);
        for (int month = 1; month <= 12; ++month) {
            PostDraft draft;
            draft.date = QDate(2026, month, month == 2 ? 28 : 30);
            draft.headline = QStringLiteral("H");
            draft.article = QStringLiteral("A\nB");
            draft.alignment = Alignment::NoImage;
            const QByteArray row = PostFiles::postRow(blog.state, draft);
            const QString dateText = PostFiles::formatPostDate(draft.date, locale);
            QVERIFY(row.contains("[" + TextFile::encode(dateText) + "]"));
            const std::optional<PublishedPost> post = PostRow::parse(row);
            const QByteArray where = locale.name().toUtf8() + " " + dateText.toUtf8();
            QVERIFY2(post.has_value(), where.constData());
            QVERIFY2(post->date == draft.date, where.constData());
            QCOMPARE(post->article, draft.article);
        }
    }
}

void TestPostRow::dateBlock_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QDate none;
    QTest::newRow("English short") << english << "22.Sep.14" << QDate(2014, 9, 22);
    QTest::newRow("German full name") << english << "05.Juli.26" << QDate(2026, 7, 5);
    QTest::newRow("German short name beyond ASCII") << english << "03.März.26" << QDate(2026, 3, 3);
    QTest::newRow("German short name with its dot kept")
        << english << "24.Dez..26" << QDate(2026, 12, 24);
    QTest::newRow("French short, dot left off")
        << QLocale::c() << "01.févr.26" << QDate(2026, 2, 1);
    QTest::newRow("French full name") << QLocale::c() << "14.juillet.26" << QDate(2026, 7, 14);
    QTest::newRow("Russian month in a date") << english << "15.января.26" << QDate(2026, 1, 15);
    QTest::newRow("Russian month standing alone")
        << english << "15.январь.26" << QDate(2026, 1, 15);
    QTest::newRow("Thai short, dots inside") << english << "15.ม.ค.26" << QDate(2026, 1, 15);
    QTest::newRow("Thai short with its dot kept") << german << "15.ธ.ค..26" << QDate(2026, 12, 15);
    QTest::newRow("Lao short, dots inside") << QLocale::c() << "09.ກ.ພ.26" << QDate(2026, 2, 9);
    // "lis" is October in Croatian and November in Czech: the desktop's own locale decides.
    QTest::newRow("lis under Croatian")
        << QLocale(QLocale::Croatian, QLocale::Croatia) << "15.lis.26" << QDate(2026, 10, 15);
    QTest::newRow("lis under Czech")
        << QLocale(QLocale::Czech, QLocale::Czechia) << "15.lis.26" << QDate(2026, 11, 15);
    // English of C comes before the other locales.
    QTest::newRow("C's name under German") << german << "15.Mar.26" << QDate(2026, 3, 15);
    QTest::newRow("one-digit day") << english << "5.Jul.26" << none;
    QTest::newRow("four-digit year") << english << "05.Jul.2026" << none;
    QTest::newRow("no month") << english << "05..26" << none;
    QTest::newRow("no dots") << english << "05Jul26" << none;
    QTest::newRow("no such day") << english << "30.Feb.26" << none;
    QTest::newRow("no such month") << english << "05.Xyzzy.26" << none;
    QTest::newRow("digits that are none") << english << "0x.Jul.26" << none;
    QTest::newRow("empty") << english << "" << none;
}

// The date block: two-digit day, a dot, the month as some locale names it (dots inside
// included), a dot, two-digit year; anything else is no post row.
void TestPostRow::dateBlock() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QLocale::setDefault(locale);
    const QByteArray row = "\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[" +
                           text.toUtf8() +
                           "]&nbsp;</div>&nbsp;<div class=\"headline\">H</div><br>A"
                           "</TD></TR>\r\n\r\n";
    const std::optional<PublishedPost> post = PostRow::parse(row);
    QCOMPARE(post.has_value(), date.isValid());
    if (post)
        QCOMPARE(post->date, date);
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

void TestPostRow::pictureDescriptionReadsBack_data() {
    QTest::addColumn<QString>("description");
    QTest::newRow("none") << QString();
    QTest::newRow("plain") << "Our cat on the sofa";
    QTest::newRow("every escaped character") << "\"Tom\" & <Jerry>";
    QTest::newRow("an escape typed as text") << "&amp; &lt;b&gt; &quot;";
    QTest::newRow("beyond ASCII") << QString::fromUtf8("Grüße aus Köln, 😀");
}

// The description written into the picture element is read back as it was typed, and the
// picture with it.
void TestPostRow::pictureDescriptionReadsBack() {
    QFETCH(QString, description);
    TempBlog blog;
    blog.state.pictureName = QStringLiteral("Sep22-4615");
    blog.write(QStringLiteral("Sep22-4615.jpg"), "jpeg");
    PostDraft draft;
    draft.date = QDate(2026, 3, 4);
    draft.headline = QStringLiteral("H");
    draft.article = QStringLiteral("A");
    draft.alignment = Alignment::Right;
    draft.pictureDescription = description;
    const std::optional<PublishedPost> post = PostRow::parse(PostFiles::postRow(blog.state, draft));
    QVERIFY(post.has_value());
    QCOMPARE(post->pictureName, QStringLiteral("Sep22-4615"));
    QCOMPARE(post->alignment, Alignment::Right);
    QCOMPARE(post->pictureDescription, description);
    QCOMPARE(post->article, QStringLiteral("A"));
}

// Descriptions written by hand: other references are read too, markup in the attribute is no
// picture element of this program, and what follows the element stays the article.
void TestPostRow::handWrittenDescriptions_data() {
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("numeric and apostrophe references")
        << QByteArray("<img class=\"left\" src=\"p.jpg\" alt=\"it&#39;s &#x263A; &apos;\">") << "p"
        << QString::fromUtf8("it's \u263A '");
    QTest::newRow("unknown reference stays")
        << QByteArray("<img class=\"left\" src=\"p.jpg\" alt=\"&nbsp;x\">") << "p"
        << "&nbsp;x";
    QTest::newRow("empty alt") << QByteArray("<img class=\"left\" src=\"p.jpg\" alt=\"\">") << "p"
                               << QString();
    QTest::newRow("raw markup in the alt is no picture element")
        << QByteArray("<img class=\"left\" src=\"p.jpg\" alt=\"<b>\">") << QString() << QString();
}

void TestPostRow::handWrittenDescriptions() {
    QFETCH(QByteArray, element);
    QFETCH(QString, name);
    QFETCH(QString, description);
    const QByteArray row = "\t<TR class=\"tr1\"><TD class=\"td1\"><div class=\"time\">[22.Sep.14]"
                           "&nbsp;</div>&nbsp;<div class=\"headline\">H</div><br>" +
                           element + "A</TD></TR>\r\n\r\n";
    const std::optional<PublishedPost> post = PostRow::parse(row);
    QVERIFY(post.has_value());
    QCOMPARE(post->pictureName, name);
    QCOMPARE(post->pictureDescription, description);
    QCOMPARE(post->article,
             name.isEmpty() ? QString::fromUtf8(element) + QLatin1Char('A') : QStringLiteral("A"));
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
