// Post rows, the page merge, SAVE LOCAL and the blog folder set-up, on real files in a
// temporary folder. Expected bytes are written out literally so that a change of any byte shows.

#include "ReadOnlyPath.h"
#include "RecorderShell.h"
#include "SmallDisk.h"
#include "TempBlog.h"

#include "blog/BlogFolder.h"
#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "blog/TextFile.h"
#include "core/CommandError.h"
#include "core/Texts.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtTest>

namespace {

// The start of a post row, with the tab and attributes PostFiles writes. The picture element, when
// there is one, stands after the date block and headline and not directly after this start.
const QByteArray kRowStart = "\t<TR class=\"tr1\"><TD class=\"td1\">";
// A row closes with its line end plus one empty line, so two CR LF pairs belong to every expected
// row. An article that ends in a line break adds its own CR LF before these bytes.
const QByteArray kRowEnd = "</TD></TR>\r\n\r\n";

// Builds a draft without a picture description. The default date of 22 September 2014 is why most
// expected rows here carry "22.Sep.14", and the default alignment keeps a picture element out of
// rows that are not about pictures.
PostDraft MakeDraft(const QString& headline, const QString& article,
                    Alignment alignment = Alignment::NoImage, QDate date = QDate(2014, 9, 22)) {
    PostDraft draft;
    draft.date = date;
    draft.headline = headline;
    draft.article = article;
    draft.alignment = alignment;
    return draft;
}

// The text goes in as raw bytes, so a month name beyond ASCII has to be passed as UTF-8 already.
QByteArray Date(const char* text) {
    return QByteArray("<div class=\"time\">[") + text + "]&nbsp;</div>&nbsp;";
}

// Nothing is escaped here, because the row carries the headline's markup as typed. An empty text
// still gives the empty div and its line break element.
QByteArray Headline(const char* text) {
    return QByteArray("<div class=\"headline\">") + text + "</div><br>";
}

// The declaration the merge adds to a header that names no character set.
QByteArray CharsetLine() {
    // The name comes from the same function the merge relies on, so a comparison with this line
    // cannot notice that the name itself changed. mergeDeclaresTheCharset pins it to UTF-8 for
    // that reason.
    return "\t\t<meta charset=\"" + TextFile::charsetName() + "\">\r\n";
}

// The header.htm of a new blog as it looks on the page: the charset line, then the style sheet
// link and the generator line, all put in ahead of the closing head tag. With no style sheet
// chosen, css stays empty and the link ends in "css/".
QByteArray DefaultPageHead(const QByteArray& css = QByteArray()) {
    return "<HEAD>\r\n" + CharsetLine() + "\t\t<link href=\"css/" + css +
           "\" rel=\"stylesheet\" type=\"text/css\">\r\n"
           "\t\t<meta name=\"generator\" content=\"Morvane 1.a Sandrel\" />\r\n"
           "</HEAD>\r\n<BODY>\r\n<TABLE class=\"t1\">\r\n"
           "<TR><TD><div class=\"header\">Header Line</div></TD></TR>\r\n\r\n";
}

// The row the merge adds after the fifth post file. It comes from no file in the blog folder, so
// it stands on the page whatever the post files hold.
QByteArray creditRow() {
    return "\t<TR class=\"tr1\"><TD class=\"td1\">This Web Page was generated using <a href=\"" +
           Texts::creditUrl().toUtf8() + "\" target=\"neu\">Morvane Software</a></TD></TR>\r\n\r\n";
}

// The row the merge adds after the eighth post file, with both script addresses taken from Texts.
QByteArray scriptBlock() {
    return "\t<TR class=\"tr1\" valign=\"center\"><TD class=\"td1\">\r\n\r\n"
           "\t<script type=\"text/javascript\" src=\"" +
           Texts::scriptUrl().toUtf8() +
           "\"></script>\r\n\r\n"
           "\t<script type=\"text/javascript\" src=\"" +
           Texts::adScriptUrl().toUtf8() + "\"></script>\r\n\r\n\t</TD></TR>\r\n\r\n";
}

// The ten post files' part of the page, each file contributing the given lines.
QByteArray PostsPart(const QList<QByteArray>& files) {
    // Gives file0 to file4, the credit row, file5 to file7, the script block, then file8 and
    // file9. The list must hold at least ten entries, since at() may not be called past the end.
    // Each entry has to end in CR LF already, as the merge writes it.
    QByteArray part;
    for (int i = 0; i < 10; ++i) {
        part += files.at(i);
        if (i == 4)
            part += creditRow();
        if (i == 7)
            part += scriptBlock();
    }
    return part;
}

// Serves both as the expected footer.htm of a new blog and as the end of a merged page. The two
// are the same bytes because the file already uses CR LF and ends with it, so the merge has
// nothing to change.
QByteArray defaultFooter() {
    return "<TR><TD><div class=\"footer\">V.1a 2014 <img src=\"" +
           Texts::counterImageUrl().toUtf8() +
           "\" align=\"right\"></div></TD></TR>\r\n</TABLE>\r\n</BODY>\r\n";
}

// Creates only the files that are missing. A test may therefore write its own file before this
// call and keep it, or remove or overwrite one afterwards.
void PrepareDefaults(TempBlog& blog) {
    BlogFolder::ensureDefaultFiles(blog.state);
}

} // namespace

// Tests the path of a post from draft to page: previewPost or insertPost writes the row, mergeHtml
// joins header, posts and footer into index.htm, and saveLocal runs these steps and reports
// through the shell. Each test sets up its own state, so the tests share only the default locale,
// which initTestCase sets and postRowDateOfOtherLocales must put back. Failure cases use folders
// in place of files, a full disk or a locked folder, and check that the earlier content survives.
class TestBlog : public QObject {
    Q_OBJECT

private slots:
    // The expected rows carry English month names.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void postRow_data();
    void postRow();
    void postRowWithDescription_data();
    void postRowWithDescription();
    void postRowWithoutPictureName();
    void postRowDateOfOtherLocales_data();
    void postRowDateOfOtherLocales();
    void postRowIsWrittenToPreviewOrNewestFile();
    void renameShiftsFilesAndSkipsMissingOnes();
    void renameIsAllOrNothing_data();
    void renameIsAllOrNothing();

    void freshBlogFolder();
    void existingFilesAreLeftAlone();
    void unwritableBlogFolderNamesTheFolder();

    void mergeDefaultPage();
    void mergeFragments_data();
    void mergeFragments();
    void mergeDeclaresTheCharset_data();
    void mergeDeclaresTheCharset();
    void mergeWithPreviewAndPlaceholders();
    void mergeWithoutHeaderLeavesPageAlone();
    void mergeFailureKeepsPreviousPage();

    void saveLocalRunsItsSteps();
    void saveLocalWithoutHeaderGoesOn();
    void saveLocalErrorLeavesViewsDisabled();
    void saveLocalOnAFullDisk();
    void saveLocalInALockedFolder();
    void pageAddressOfAnyFolder_data();
    void pageAddressOfAnyFolder();
    void postChanged_data();
    void postChanged();
};

// The alignment travels as an int and is cast back in postRow. A picture element needs both an
// existing JPEG and an alignment other than NoImage, and the rows vary the two separately.
void TestBlog::postRow_data() {
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("article");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("pictureExists");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("expected");

    const QDate sep22(2014, 9, 22);
    const int noImage = int(Alignment::NoImage);
    // The line feed in the article becomes a BR element followed by CR LF, and the picture element
    // comes before the article's first character.
    QTest::newRow("two lines, picture left")
        << "Hello"
        << "Line one\nLine two" << int(Alignment::Left) << true << sep22
        << kRowStart + Date("22.Sep.14") + Headline("Hello") +
               "<img class=\"left\" src=\"Sep22-4615.jpg\">Line one<BR>\r\nLine two" + kRowEnd;
    QTest::newRow("picture right") << "H"
                                   << "A" << int(Alignment::Right) << true << sep22
                                   << kRowStart + Date("22.Sep.14") + Headline("H") +
                                          "<img class=\"right\" src=\"Sep22-4615.jpg\">A" + kRowEnd;
    // Alignment::None means that no choice was made and still shows the picture, with class
    // "right". Only NoImage leaves it out.
    QTest::newRow("no button selected means right")
        << "H"
        << "A" << int(Alignment::None) << true << sep22
        << kRowStart + Date("22.Sep.14") + Headline("H") +
               "<img class=\"right\" src=\"Sep22-4615.jpg\">A" + kRowEnd;
    QTest::newRow("no image while the picture exists")
        << "H"
        << "A" << noImage << true << sep22
        << kRowStart + Date("22.Sep.14") + Headline("H") + "A" + kRowEnd;
    // The picture name alone is not enough: without the JPEG in the blog folder the element is
    // dropped, so the page never points to a missing file.
    QTest::newRow("left but picture deleted")
        << "H"
        << "A" << int(Alignment::Left) << false << sep22
        << kRowStart + Date("22.Sep.14") + Headline("H") + "A" + kRowEnd;
    QTest::newRow("empty headline") << ""
                                    << "A" << noImage << false << sep22
                                    << kRowStart + Date("22.Sep.14") + Headline("") + "A" + kRowEnd;
    QTest::newRow("empty article") << "H"
                                   << "" << noImage << false << sep22
                                   << kRowStart + Date("22.Sep.14") + Headline("H") + kRowEnd;
    // A trailing break is kept: "A" with a line feed gives A, BR and CR LF, and the row end
    // follows on the next line.
    QTest::newRow("article ending in a line break")
        << "H"
        << "A\n"
        << noImage << false << sep22
        << kRowStart + Date("22.Sep.14") + Headline("H") + "A<BR>\r\n" + kRowEnd;
    // The CR LF pair has to be treated as a unit. Turning CR and LF into breaks one by one would
    // put two BR elements between a and b.
    QTest::newRow("CR LF counts as one break, also in the headline")
        << "Two\r\nlines"
        << "a\r\nb" << noImage << false << sep22
        << kRowStart + Date("22.Sep.14") + Headline("Two<BR>\r\nlines") + "a<BR>\r\nb" + kRowEnd;
    // Headline and article go out unescaped, ampersand included, in contrast to the picture
    // description, which is escaped because it stands inside an attribute.
    QTest::newRow("markup stays as typed")
        << "<b>bold</b>"
        << "<i>x</i> & y" << noImage << false << sep22
        << kRowStart + Date("22.Sep.14") + Headline("<b>bold</b>") + "<i>x</i> & y" + kRowEnd;
    // Day and year both take two digits with a leading zero: 5 January 2009 becomes "05.Jan.09".
    QTest::newRow("back-dated post")
        << "H"
        << "A" << noImage << false << QDate(2009, 1, 5)
        << kRowStart + Date("05.Jan.09") + Headline("H") + "A" + kRowEnd;
    // The emoji takes two UTF-16 units in the QString and must come out as a single four-byte
    // UTF-8 sequence, so a conversion unit by unit would show here.
    QTest::newRow("text beyond Latin-1 in the locale's character set")
        << QString::fromUtf8("Grüße 😀") << QString::fromUtf8("€") << noImage << false << sep22
        << kRowStart + Date("22.Sep.14") + Headline("Grüße 😀") + "€" + kRowEnd;
}

void TestBlog::postRow() {
    QFETCH(QString, headline);
    QFETCH(QString, article);
    QFETCH(int, alignment);
    QFETCH(bool, pictureExists);
    QFETCH(QDate, date);
    QFETCH(QByteArray, expected);

    TempBlog blog;
    blog.state.pictureName = QStringLiteral("Sep22-4615");
    // Only the file's existence matters to the row, so four bytes that are no real JPEG will do.
    // The file must be there before previewPost, which decides about the element while it writes.
    if (pictureExists)
        blog.write(QStringLiteral("Sep22-4615.jpg"), "jpeg");
    PostFiles::previewPost(blog.state, MakeDraft(headline, article, Alignment(alignment), date));
    QCOMPARE(blog.read(QStringLiteral("preview.htm")), expected);
}

// Each row gives the complete picture element expected between headline and article, or nothing
// where none belongs.
void TestBlog::postRowWithDescription_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QByteArray>("picture");

    QTest::newRow("without description, the row as ever")
        << QString() << int(Alignment::Left)
        << QByteArray("<img class=\"left\" src=\"Sep22-4615.jpg\">");
    QTest::newRow("plain description")
        << "Our cat" << int(Alignment::Left)
        << QByteArray("<img class=\"left\" src=\"Sep22-4615.jpg\" alt=\"Our cat\">");
    // Outer blanks go first, then quotes, ampersand and angle brackets become entities, so the
    // text can neither end the attribute nor open a tag. The ö stays a letter, as its two UTF-8
    // bytes C3 B6.
    QTest::newRow("escaped, blanks around it dropped")
        << QString::fromUtf8("  \"Tom\" & <Jerry> in Köln ") << int(Alignment::Right)
        << QByteArray("<img class=\"right\" src=\"Sep22-4615.jpg\" alt=\"&quot;Tom&quot; &amp; "
                      "&lt;Jerry&gt; in K\xC3\xB6ln\">");
    // After trimming nothing is left, so the alt attribute is omitted altogether and not written
    // empty.
    QTest::newRow("blanks only are no description")
        << "   " << int(Alignment::Left)
        << QByteArray("<img class=\"left\" src=\"Sep22-4615.jpg\">");
    // Each CR and each LF becomes one blank: a single blank after "one", but two after "two",
    // where a CR LF pair stood. This differs from the article, where the pair counts as one break.
    QTest::newRow("pasted line breaks become blanks")
        << "one\ntwo\r\nthree" << int(Alignment::Left)
        << QByteArray("<img class=\"left\" src=\"Sep22-4615.jpg\" alt=\"one two  three\">");
    QTest::newRow("no image: no element, no description")
        << "Our cat" << int(Alignment::NoImage) << QByteArray();
}

// The description goes into the picture element only; a post without one keeps the row's bytes.
void TestBlog::postRowWithDescription() {
    QFETCH(QString, description);
    QFETCH(int, alignment);
    QFETCH(QByteArray, picture);

    TempBlog blog;
    blog.state.pictureName = QStringLiteral("Sep22-4615");
    // Without this file the element would be left out whatever the description says, and the rows
    // that expect a picture would fail.
    blog.write(QStringLiteral("Sep22-4615.jpg"), "jpeg");
    PostDraft draft = MakeDraft("H", "A", Alignment(alignment));
    draft.pictureDescription = description;
    PostFiles::previewPost(blog.state, draft);
    QCOMPARE(blog.read(QStringLiteral("preview.htm")),
             kRowStart + Date("22.Sep.14") + Headline("H") + picture + "A" + kRowEnd);
}

// With no picture name (a new post after New Post) there is no picture element, even when a
// file ".jpg" lies in the blog folder.
void TestBlog::postRowWithoutPictureName() {
    TempBlog blog;
    // An empty picture name with the extension added gives exactly this file name, so a check for
    // the file alone would find it. The name itself has to be tested for being empty.
    blog.write(QStringLiteral(".jpg"), "jpeg");
    PostFiles::previewPost(blog.state, MakeDraft("H", "A", Alignment::Left));
    QCOMPARE(blog.read(QStringLiteral("preview.htm")),
             kRowStart + Date("22.Sep.14") + Headline("H") + "A" + kRowEnd);
}

void TestBlog::postRowDateOfOtherLocales_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("dateText");
    const QLocale german(QLocale::German, QLocale::Germany);
    // The locale's short name is "Sept." with its own dot. Kept, it would double the separator and
    // give "22.Sept..14".
    QTest::newRow("German, dot of the name left off")
        << german << QDate(2014, 9, 22) << QByteArray("22.Sept.14");
    QTest::newRow("German, beyond ASCII")
        << german << QDate(2026, 3, 3) << QByteArray("03.März.26");
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << QDate(2026, 2, 1)
                            << QByteArray("01.févr.26");
    // Only the final dot of the month name goes; the one between its letters stays. Removing every
    // dot would damage the name.
    QTest::newRow("Thai, dots inside the name") << QLocale(QLocale::Thai, QLocale::Thailand)
                                                << QDate(2026, 1, 15) << QByteArray("15.ม.ค.26");
    QTest::newRow("C") << QLocale::c() << QDate(2009, 1, 5) << QByteArray("05.Jan.09");
}

// The date block carries the short month name of the desktop's locale, without a trailing dot.
void TestBlog::postRowDateOfOtherLocales() {
    QFETCH(QLocale, locale);
    QFETCH(QDate, date);
    QFETCH(QByteArray, dateText);
    TempBlog blog;
    QLocale::setDefault(locale);
    PostFiles::previewPost(blog.state, MakeDraft("H", "A", Alignment::NoImage, date));
    // Put back before the comparison, because a failing QCOMPARE returns from the function at once
    // and would leave the foreign locale in force for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(blog.read(QStringLiteral("preview.htm")),
             kRowStart + Date(dateText.constData()) + Headline("H") + "A" + kRowEnd);
}

// The last argument of insertPost picks the target: 1 writes the draft to preview.htm, 0 writes
// the post to file0.htm.
void TestBlog::postRowIsWrittenToPreviewOrNewestFile() {
    TempBlog blog;
    PostFiles::insertPost(blog.state, MakeDraft("first", "a"), 1);
    PostFiles::insertPost(blog.state, MakeDraft("second", "b"), 1);
    // A second write replaces the first: one row only.
    QCOMPARE(blog.read(QStringLiteral("preview.htm")),
             kRowStart + Date("22.Sep.14") + Headline("second") + "b" + kRowEnd);
    // Preview writes must leave the newest post alone, so file0.htm does not exist until the call
    // with 0.
    QVERIFY(!blog.exists(QStringLiteral("file0.htm")));
    PostFiles::insertPost(blog.state, MakeDraft("third", "c"), 0);
    QCOMPARE(blog.read(QStringLiteral("file0.htm")),
             kRowStart + Date("22.Sep.14") + Headline("third") + "c" + kRowEnd);
}

// Each file's content moves on to the next higher number, and what file9.htm held is dropped from
// the ten. Every file holds its old number, so the result shows where each content came from.
void TestBlog::renameShiftsFilesAndSkipsMissingOnes() {
    TempBlog blog;
    for (int i = 0; i < 10; ++i)
        blog.write(QStringLiteral("file%1.htm").arg(i),
                   QByteArray("post ") + QByteArray::number(i));
    QFile::remove(blog.path(QStringLiteral("file3.htm")));
    RecorderShell shell;
    PostFiles::renamePostFiles(blog.state, shell);

    // The shift copies, so file0.htm still holds the old newest post. It stands twice until
    // insertPost writes the new post over file0.htm.
    QCOMPARE(blog.read("file0.htm"), QByteArray("post 0"));
    QCOMPARE(blog.read("file1.htm"), QByteArray("post 0"));
    // A gap is filled from below like any other place: file2.htm moves into the missing file3.htm.
    QCOMPARE(blog.read("file3.htm"), QByteArray("post 2"));
    // file3 was missing: file4 keeps its content, which also moved on to file5.
    QCOMPARE(blog.read("file4.htm"), QByteArray("post 4"));
    QCOMPARE(blog.read("file5.htm"), QByteArray("post 4"));
    QCOMPARE(blog.read("file9.htm"), QByteArray("post 8"));
    // Nine statuses name the sources from file8.htm down to file0.htm; the tenth is empty and
    // clears the line. The descending order matters in a plain shift, since going upward would
    // copy post 0 over every later file.
    QCOMPARE(shell.statuses.size(), 10);
    QCOMPARE(shell.statuses.first(), QStringLiteral("processing file: ") + blog.path("file8.htm"));
    QCOMPARE(shell.statuses.at(8), QStringLiteral("processing file: ") + blog.path("file0.htm"));
    QCOMPARE(shell.statuses.last(), QString());
}

// On the full disk the first write to fail is the one for file9.htm. With a folder at file5.htm it
// is the place where the content of file4.htm should go, in the middle of the ten.
void TestBlog::renameIsAllOrNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failing");
    QTest::newRow("full disk") << "full disk"
                               << "file9.htm";
    QTest::newRow("a folder in place of file5.htm") << "folder"
                                                    << "file5.htm";
}

// When one post cannot be moved, none is: never a post dropped and the next one shown twice.
void TestBlog::renameIsAllOrNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, failing);
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    TempBlog blog;
    blog.state.blogDir = disk.path();
    QList<QByteArray> before;
    // Every post carries its number and over 2000 bytes, so one that was moved or cut short
    // differs from its entry in this list, which is compared after the failure.
    for (int i = 0; i < 10; ++i) {
        before.append("<TR><TD>post " + QByteArray::number(i) + QByteArray(2000, '.') +
                      "</TD></TR>");
        // In the folder case file5.htm must not be written, or mkdir could not take its name.
        if (i != 5 || fault != QLatin1String("folder"))
            blog.write(QStringLiteral("file%1.htm").arg(i), before.last());
    }
    if (fault == QLatin1String("folder")) {
        QVERIFY(QDir(disk.path()).mkdir("file5.htm"));
        // Stands for the folder in the comparison below, which reads all ten names alike.
        before[5] = "<missing>";
    } else {
        // Filled only now, since the ten posts themselves need space on the same disk.
        disk.fill();
    }
    RecorderShell shell;

    // Stays empty when nothing is thrown, so the check of the message below also fails if the
    // rename wrongly succeeds.
    QString error;
    try {
        PostFiles::renamePostFiles(blog.state, shell);
    } catch (const CommandError& failure) {
        error = failure.message();
    }

    QVERIFY2(error.startsWith("Cannot write " + blog.path(failing)), qPrintable(error));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(blog.read(QStringLiteral("file%1.htm").arg(i)), before.at(i));
    // Looks for temporary files left behind, hidden ones included. The disk's own filler is not
    // counted, and neither is the folder file5.htm, which leaves nine files in that case and ten
    // in the other.
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left.size(), fault == QLatin1String("folder") ? 9 : 10);
}

void TestBlog::freshBlogFolder() {
    TempBlog blog;
    RecorderShell shell;
    BlogFolder::ensureDefaultFiles(blog.state);

    for (int i = 0; i < 10; ++i)
        QCOMPARE(blog.read(QStringLiteral("file%1.htm").arg(i)),
                 QByteArray("<TR><TD> </TD></TR>\r\n\r\n"));
    QCOMPARE(blog.read("header.htm"),
             QByteArray("<HEAD>\r\n</HEAD>\r\n<BODY>\r\n<TABLE class=\"t1\">\r\n"
                        "<TR><TD><div class=\"header\">Header Line</div></TD></TR>\r\n\r\n"));
    QCOMPARE(blog.read("footer.htm"), defaultFooter());
    // The expected footer takes its address from Texts, just as the program does, so comparing the
    // two would not notice a change of scheme. This literal check does.
    QVERIFY(defaultFooter().contains("src=\"https://"));
    QCOMPARE(blog.read("css/morvane.css"),
             QByteArray("/* edit this file ! See CSS examples! */\r\nhtml, body{\r\n"
                        "background-color:#0000AA;\r\ncolor:#FFFF00;\r\n"
                        "font: 9px Verdana, Arial, Helvetica, sans-serif;\r\nmargin: 3px;\r\n"
                        "padding: 0px;\r\n}\r\n"));
    // Ten post files, header.htm and footer.htm make twelve; the style sheet lies in the css
    // subfolder and is not listed here.
    QCOMPARE(QDir(blog.state.blogDir).entryList(QDir::Files).size(), 12);
    QVERIFY(shell.questions.isEmpty());
    QVERIFY(shell.messages.isEmpty());
}

// Existence decides, not content: even an empty header.htm counts as the user's own and is not
// filled with the default.
void TestBlog::existingFilesAreLeftAlone() {
    TempBlog blog;
    blog.write("header.htm", "");
    blog.write("file5.htm", "mine");
    PrepareDefaults(blog);
    QCOMPARE(blog.read("header.htm"), QByteArray());
    QCOMPARE(blog.read("file5.htm"), QByteArray("mine"));
}

void TestBlog::unwritableBlogFolderNamesTheFolder() {
    // A blog folder below a plain file can never be created, also not by root.
    TempBlog blog;
    blog.write("plain", "x");
    // Here "plain" is a file, so no folder can be made beneath it. The message has to name both
    // the folder and the post file that could not be written.
    const QString folder = blog.path("plain/blog/");
    blog.state.blogDir = folder;
    RecorderShell shell;
    try {
        BlogFolder::ensureDefaultFiles(blog.state);
        QFAIL("the set-up should have failed");
    } catch (const CommandError& error) {
        QVERIFY2(error.message().contains(folder), qPrintable(error.message()));
        QVERIFY(error.message().contains("file0.htm"));
    }
}

// The page is the header with its added lines, the ten posts with the two extra rows, and the
// footer. mergeHtml itself sends no status; the "merge html" text comes from saveLocal.
void TestBlog::mergeDefaultPage() {
    TempBlog blog;
    PrepareDefaults(blog);
    RecorderShell shell;
    PageMerge::mergeHtml(blog.state, shell, 0);

    QList<QByteArray> posts(10, "<TR><TD> </TD></TR>\r\n\r\n");
    QCOMPARE(blog.read("index.htm"), DefaultPageHead() + PostsPart(posts) + defaultFooter());
    QVERIFY(shell.messages.isEmpty());
    QVERIFY(shell.statuses.isEmpty());
}

// The rows give a header, one post and a footer with what each must become on the page. The parts
// are treated line by line, and every line goes out with CR LF.
void TestBlog::mergeFragments_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("post0");
    QTest::addColumn<QByteArray>("footer");
    QTest::addColumn<QByteArray>("expectedHead");
    QTest::addColumn<QByteArray>("expectedPost0");
    QTest::addColumn<QByteArray>("expectedFooter");

    const QByteArray link =
        "\t\t<link href=\"css/my.css\" rel=\"stylesheet\" type=\"text/css\">\r\n"
        "\t\t<meta name=\"generator\" content=\"Morvane 1.a Sandrel\" />\r\n";
    // Lines one and three hold a closing head tag in different letter case. The style sheet link
    // and generator line go in before each of them, the charset line only before the first, and
    // "mid" passes through unchanged.
    QTest::newRow("</head> twice, in capitals, amid other text")
        << QByteArray("<html><head>x</HEAD>\r\nmid\r\n<p></Head></p>\r\n") << QByteArray("p\r\n")
        << QByteArray("f\r\n")
        << CharsetLine() + link + "<html><head>x</HEAD>\r\nmid\r\n" + link + "<p></Head></p>\r\n"
        << QByteArray("p\r\n") << QByteArray("f\r\n");
    // With no place to insert them, neither the charset line nor the style sheet link is added.
    QTest::newRow("no </head> line")
        << QByteArray("<body>\r\n") << QByteArray("p\r\n") << QByteArray("f\r\n")
        << QByteArray("<body>\r\n") << QByteArray("p\r\n") << QByteArray("f\r\n");
    // An empty file counts as one empty line, not as nothing, so it still adds a CR LF to the
    // page.
    QTest::newRow("empty fragment contributes one empty line")
        << QByteArray("h\r\n") << QByteArray("") << QByteArray("") << QByteArray("h\r\n")
        << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("fragment without final line end gets one")
        << QByteArray("h") << QByteArray("p") << QByteArray("f") << QByteArray("h\r\n")
        << QByteArray("p\r\n") << QByteArray("f\r\n");
    // LF and CR LF both end a line, so "f" with two line feeds gives a line and an empty line. The
    // lone CR between x and y is ordinary content and stays, with only the final LF turned into CR
    // LF.
    QTest::newRow("lone LF ends a line, lone CR does not")
        << QByteArray("a\nb\n") << QByteArray("x\ry\n") << QByteArray("f\n\n")
        << QByteArray("a\r\nb\r\n") << QByteArray("x\ry\r\n") << QByteArray("f\r\n\r\n");
    // The bytes are not valid UTF-8 and would change if they passed through a QString. The
    // explicit length of 6 is needed because the text holds a zero byte, at which the constructor
    // would otherwise stop.
    QTest::newRow("bytes are copied, never re-encoded")
        << QByteArray("\xE4\xF6\r\n") << QByteArray("\xFF\xFE\x00z\r\n", 6) << QByteArray("f")
        << QByteArray("\xE4\xF6\r\n") << QByteArray("\xFF\xFE\x00z\r\n", 6) << QByteArray("f\r\n");
}

void TestBlog::mergeFragments() {
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, post0);
    QFETCH(QByteArray, footer);
    QFETCH(QByteArray, expectedHead);
    QFETCH(QByteArray, expectedPost0);
    QFETCH(QByteArray, expectedFooter);

    TempBlog blog;
    blog.state.config.styleSheet = QStringLiteral("my.css");
    blog.write("header.htm", header);
    blog.write("footer.htm", footer);
    blog.write("file0.htm", post0);
    // One entry for the post under test and nine plain ones from the loop make the ten that
    // PostsPart needs.
    QList<QByteArray> posts{expectedPost0};
    for (int i = 1; i < 10; ++i) {
        blog.write(QStringLiteral("file%1.htm").arg(i), "p\r\n");
        posts.append("p\r\n");
    }
    RecorderShell shell;
    PageMerge::mergeHtml(blog.state, shell, 0);
    QCOMPARE(blog.read("index.htm"), expectedHead + PostsPart(posts) + expectedFooter);
}

void TestBlog::mergeDeclaresTheCharset_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("added");
    QTest::newRow("no declaration")
        << QByteArray("<head>\r\n<title>t</title>\r\n</head>\r\n") << true;
    // An http-equiv line counts as a declaration only if it names a charset; this one gives just
    // the content type.
    QTest::newRow("http-equiv without charset")
        << QByteArray("<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html\">\r\n"
                      "</head>\r\n")
        << true;
    QTest::newRow("meta charset") << QByteArray("<head>\r\n<meta charset=\"utf-8\">\r\n</head>\r\n")
                                  << false;
    QTest::newRow("META CHARSET, unquoted")
        << QByteArray("<HEAD><META CHARSET=ISO-8859-1></HEAD>\r\n") << false;
    // The word charset stands on a later line than the meta tag it belongs to, so a search that
    // looks at single lines for a complete tag would miss it and declare a second one.
    QTest::newRow("http-equiv with charset, over two lines")
        << QByteArray("<head>\r\n<meta http-equiv=\"content-type\"\r\n  content=\"text/html; "
                      "Charset=windows-1252\">\r\n</head>\r\n")
        << false;
}

// A header that names no character set gets one declaration, before its first </head> line;
// one that names one is left as it is, on the page and on the archive page alike.
void TestBlog::mergeDeclaresTheCharset() {
    QFETCH(QByteArray, header);
    QFETCH(bool, added);
    TempBlog blog;
    PrepareDefaults(blog);
    // Adds a second line with a closing head tag to every header, so a declaration repeated before
    // each such line would be counted twice below.
    blog.write("header.htm", header + "</head>\r\n");
    RecorderShell shell;
    PageMerge::mergeHtml(blog.state, shell, false);
    const std::optional<QByteArray> archive = PageMerge::buildArchivePage(blog.state, shell, "");
    QVERIFY(archive);
    for (const QByteArray& page : {blog.read("index.htm"), *archive}) {
        QCOMPARE(page.count(CharsetLine()), added ? 1 : 0);
        // The bool adds 0 or 1: the page names a character set exactly as often as the header did,
        // plus once if the merge had to declare it.
        QCOMPARE(page.toLower().count("charset"), header.toLower().count("charset") + added);
        if (!added)
            continue;
        const qsizetype declaration = page.indexOf(CharsetLine());
        QVERIFY(declaration > 0);
        // These 13 bytes are two tabs and the start of the link tag, which shows that the
        // declaration comes directly before the style sheet link.
        QCOMPARE(page.mid(declaration + CharsetLine().size(), 13), QByteArray("\t\t<link href="));
        QVERIFY(declaration < page.toLower().indexOf("</head>"));
    }
    // Checked as a literal, because every expected charset line above is built from this same
    // function.
    QCOMPARE(TextFile::charsetName(), QByteArray("UTF-8"));
}

void TestBlog::mergeWithPreviewAndPlaceholders() {
    TempBlog blog;
    PrepareDefaults(blog);
    // A missing post file, footer and, later, preview are each handled differently from a missing
    // header: the merge goes on without a message.
    QFile::remove(blog.path("file6.htm"));
    QFile::remove(blog.path("footer.htm"));
    blog.write("preview.htm", "draft\r\n");
    RecorderShell shell;

    PageMerge::mergeHtml(blog.state, shell, 0);
    QList<QByteArray> posts(10, "<TR><TD> </TD></TR>\r\n\r\n");
    posts[6] = "Posting # 6\r\n";
    // Without the preview an existing draft is ignored; no footer means the page ends there.
    QCOMPARE(blog.read("index.htm"), DefaultPageHead() + PostsPart(posts));
    // The placeholder is not only shown on the page but also saved as the missing file, so the
    // next merge finds it there.
    QCOMPARE(blog.read("file6.htm"), QByteArray("Posting # 6\r\n"));

    // With 1 the draft stands between the header and file0.htm, and the ten posts follow
    // unchanged.
    PageMerge::mergeHtml(blog.state, shell, 1);
    QCOMPARE(blog.read("index.htm"), DefaultPageHead() + "draft\r\n" + PostsPart(posts));

    QFile::remove(blog.path("preview.htm"));
    PageMerge::mergeHtml(blog.state, shell, 1);
    // A missing preview gets a placeholder file of its own, but only when the preview is asked
    // for.
    QCOMPARE(blog.read("preview.htm"), QByteArray("Preview Draft Posting\r\n"));
    QVERIFY(blog.read("index.htm")
                .contains("</HEAD>\r\n<BODY>\r\n<TABLE class=\"t1\">\r\n"
                          "<TR><TD><div class=\"header\">Header Line</div></TD>"
                          "</TR>\r\n\r\nPreview Draft Posting\r\n"));
    QVERIFY(shell.messages.isEmpty());
}

// The header is the one part the merge cannot do without. It reports the missing file and stops
// before anything is written: the old page stays and no placeholder post files appear.
void TestBlog::mergeWithoutHeaderLeavesPageAlone() {
    TempBlog blog;
    blog.write("index.htm", "old page");
    RecorderShell shell;
    PageMerge::mergeHtml(blog.state, shell, 0);
    QCOMPARE(shell.messages, QStringList{QStringLiteral("218 - header.htm missing")});
    QCOMPARE(blog.read("index.htm"), QByteArray("old page"));
    QVERIFY(!blog.exists("file0.htm"));
}

void TestBlog::mergeFailureKeepsPreviousPage() {
    TempBlog blog;
    PrepareDefaults(blog);
    blog.write("index.htm", "old page");
    RecorderShell shell;

    // A post file that cannot be read (a folder stands in its place).
    QFile::remove(blog.path("file3.htm"));
    // A folder cannot be opened as a file by any user, root included, so the read fails wherever
    // the test runs.
    QVERIFY(QDir(blog.state.blogDir).mkdir("file3.htm"));
    QVERIFY_THROWS_EXCEPTION(CommandError, PageMerge::mergeHtml(blog.state, shell, 0));
    QCOMPARE(blog.read("index.htm"), QByteArray("old page"));

    // The page itself cannot be written: a folder stands where index.htm should be.
    QVERIFY(QDir(blog.state.blogDir).rmdir("file3.htm"));
    // With its folder gone, file3.htm is merely missing, which the merge answers with a
    // placeholder. The page is then the only thing left that can fail.
    QFile::remove(blog.path("index.htm"));
    QVERIFY(QDir(blog.state.blogDir).mkdir("index.htm"));
    try {
        PageMerge::mergeHtml(blog.state, shell, 0);
        QFAIL("writing over a folder should fail");
    } catch (const CommandError& error) {
        QVERIFY(error.message().contains(blog.path("index.htm")));
    }
    QVERIFY(QFileInfo(blog.path("index.htm")).isDir());
}

void TestBlog::saveLocalRunsItsSteps() {
    TempBlog blog;
    PrepareDefaults(blog);
    RecorderShell shell;
    const PostDraft draft = MakeDraft("Hello", "World");
    PageMerge::saveLocal(blog.state, shell, draft);

    // The order is fixed by what each step needs: the row looks for the saved picture, and the
    // merge reads the preview.htm that the preview step has just written.
    QCOMPARE(shell.statuses,
             (QStringList{"save picture", "preview post", "merge html", "locally saved html"}));
    // Plain joining works because blogDir ends in a slash and the temporary path needs no
    // escaping. pageAddressOfAnyFolder covers names that do.
    const QString address = "file://" + blog.state.blogDir + "index.htm";
    QCOMPARE(shell.detailStatuses, QStringList{address});
    QCOMPARE(shell.navigations, QStringList{address});
    QVERIFY(blog.read("index.htm")
                .contains(kRowStart + Date("22.Sep.14") + Headline("Hello") + "World" + kRowEnd +
                          "<TR><TD> </TD></TR>"));
    QCOMPARE(blog.state.lastSaved.headline, QStringLiteral("Hello"));
    QCOMPARE(blog.state.lastSaved.article, QStringLiteral("World"));
    for (MenuCommand item : {MenuCommand::UploadComplete, MenuCommand::UploadPost,
                             MenuCommand::OnlineFrame, MenuCommand::BrowserView})
        QVERIFY(shell.enabled.value(item));
    // onlineFrameAction and browserViewAction are switched off before the work and on again at its
    // end.
    QVERIFY(shell.events.indexOf("enable: 5 0") < shell.events.indexOf("status: save picture"));
    // The last switch-on is what counts: it has to follow the final status, so the views cannot be
    // opened on a page that is still being made.
    QVERIFY(shell.events.lastIndexOf("enable: 5 1") >
            shell.events.indexOf("status: locally saved html"));
    // No picture was dropped: no name, no JPEG.
    QVERIFY(blog.state.pictureName.isEmpty());
    QVERIFY(blog.state.newPictureNeeded);

    // A second run with nothing edited gives the same page.
    const QByteArray first = blog.read("index.htm");
    // Saving again replaces the draft row in preview.htm and builds the page anew, so the draft
    // does not appear a second time.
    PageMerge::saveLocal(blog.state, shell, draft);
    QCOMPARE(blog.read("index.htm"), first);
}

// The missing header is a message and not an exception, so saveLocal carries on to its last
// status, enables the upload and remembers the post, although no index.htm was made.
void TestBlog::saveLocalWithoutHeaderGoesOn() {
    TempBlog blog;
    PrepareDefaults(blog);
    QFile::remove(blog.path("header.htm"));
    RecorderShell shell;
    PageMerge::saveLocal(blog.state, shell, MakeDraft("H", "A"));
    QCOMPARE(shell.messages, QStringList{"218 - header.htm missing"});
    QVERIFY(!blog.exists("index.htm"));
    QCOMPARE(shell.statuses.last(), QStringLiteral("locally saved html"));
    QVERIFY(shell.enabled.value(MenuCommand::UploadPost));
    QCOMPARE(blog.state.lastSaved.headline, QStringLiteral("H"));
}

void TestBlog::saveLocalErrorLeavesViewsDisabled() {
    TempBlog blog;
    PrepareDefaults(blog);
    // A folder at preview.htm makes the draft's write throw a CommandError, which ends saveLocal
    // before the merge.
    QVERIFY(QDir(blog.state.blogDir).mkdir("preview.htm"));
    RecorderShell shell;
    QVERIFY_THROWS_EXCEPTION(CommandError,
                             PageMerge::saveLocal(blog.state, shell, MakeDraft("H", "A")));
    QVERIFY(!shell.enabled.value(MenuCommand::OnlineFrame));
    QVERIFY(!shell.enabled.value(MenuCommand::BrowserView));
    QVERIFY(!shell.enabled.value(MenuCommand::UploadPost));
    // The post is not remembered after a failure, so the text in the window is not taken for
    // saved.
    QCOMPARE(blog.state.lastSaved.headline, QString());
}

// SAVE LOCAL on a full disk ends with the file named; the draft and the page stay as they were
// and the window never reads "locally saved html".
void TestBlog::saveLocalOnAFullDisk() {
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small file system needs root");
    TempBlog blog;
    blog.state.blogDir = disk.path();
    // The defaults and both old files must be in place before fill(), which leaves no room for
    // them afterwards.
    PrepareDefaults(blog);
    blog.write("preview.htm", "old draft\r\n");
    blog.write("index.htm", "old page\r\n");
    disk.fill();
    RecorderShell shell;

    QString error;
    try {
        PageMerge::saveLocal(blog.state, shell, MakeDraft("H", "A"));
    } catch (const CommandError& failure) {
        error = failure.message();
    }

    // The draft is the first file saveLocal has to write here, so the message names preview.htm
    // and not the page.
    QVERIFY2(error.startsWith("Cannot write " + blog.path("preview.htm")), qPrintable(error));
    QCOMPARE(blog.read("preview.htm"), QByteArray("old draft\r\n"));
    QCOMPARE(blog.read("index.htm"), QByteArray("old page\r\n"));
    QVERIFY(!shell.statuses.contains(QStringLiteral("locally saved html")));
}

// A blog folder that refuses new files while its files may be changed: SAVE LOCAL writes the
// draft and the page in place, as no temporary file can be made beside them.
void TestBlog::saveLocalInALockedFolder() {
    TempBlog blog;
    PrepareDefaults(blog);
    blog.write("preview.htm", "old draft\r\n");
    blog.write("index.htm", "old page\r\n");
    // Listed before the lock, so the comparison at the end shows any file that the save added or
    // left behind.
    const QStringList files =
        QDir(blog.state.blogDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Declared after blog and so destroyed before it, while the temporary folder still exists.
    const ReadOnlyPath locked(blog.state.blogDir);
    if (!locked.active())
        QSKIP("this file system cannot refuse new files to this user");
    // Makes sure that the folder really refuses new files; otherwise the save could take its usual
    // way and the test would prove nothing about writing in place.
    QFile probe(blog.path("probe"));
    QVERIFY(!probe.open(QIODevice::WriteOnly));
    RecorderShell shell;

    PageMerge::saveLocal(blog.state, shell, MakeDraft("Locked", "in"));

    QCOMPARE(blog.read("preview.htm"),
             kRowStart + Date("22.Sep.14") + Headline("Locked") + "in" + kRowEnd);
    QVERIFY(blog.read("index.htm").startsWith(DefaultPageHead() + kRowStart));
    QCOMPARE(shell.statuses.last(), QStringLiteral("locally saved html"));
    QCOMPARE(
        QDir(blog.state.blogDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        files);
}

// In a URL # starts the fragment, ? the query and % an escape, so these must appear as %23, %3F
// and %25. Blanks and letters beyond ASCII stay readable in the shown address.
void TestBlog::pageAddressOfAnyFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "blog"
                           << "blog/index.htm";
    QTest::newRow("blank") << "my blog"
                           << "my blog/index.htm";
    QTest::newRow("#") << "blog#1"
                       << "blog%231/index.htm";
    QTest::newRow("?") << "why?"
                       << "why%3F/index.htm";
    QTest::newRow("%") << "100%"
                       << "100%25/index.htm";
    QTest::newRow("beyond ASCII") << QString::fromUtf8("Grüße")
                                  << QString::fromUtf8("Grüße/index.htm");
}

// The page's address names the page whatever the folder is called: the view is sent to the file
// itself, and the status panel shows a "file://" address that reads as the path.
void TestBlog::pageAddressOfAnyFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    TempBlog blog;
    QVERIFY(QDir(blog.state.blogDir).mkdir(folder));
    // blogDir must end in a slash, since file names are appended to it directly.
    blog.state.blogDir += folder + QLatin1Char('/');
    RecorderShell shell;

    PageMerge::showLocalIndex(blog.state, shell);

    QCOMPARE(shell.navigations.size(), 1);
    // Strict mode rejects an address with badly encoded characters, where the tolerant mode would
    // repair it and hide the mistake.
    const QUrl address(shell.navigations.first(), QUrl::StrictMode);
    QVERIFY(address.isValid());
    // Decoding must lead back to the exact path; an unescaped # would cut the path off after
    // "blog".
    QCOMPARE(address.toLocalFile(), blog.path("index.htm"));
    QCOMPARE(shell.detailStatuses,
             QStringList{"file://" + blog.dir.path() + QLatin1Char('/') + shown});
}

// Only a post whose headline and article both differ from the remembered ones counts as changed;
// one of them alone does not. The comparison heeds letter case, so the last row counts as changed
// in both.
void TestBlog::postChanged_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("changed");
    QTest::newRow("both as remembered") << "Put HEADER here"
                                        << "Put ARTICLE here" << false;
    QTest::newRow("headline alone") << "News"
                                    << "Put ARTICLE here" << false;
    QTest::newRow("article alone") << "Put HEADER here"
                                   << "Text" << false;
    QTest::newRow("both") << "News"
                          << "Text" << true;
    QTest::newRow("letter case only") << "put header here"
                                      << "PUT ARTICLE HERE" << true;
}

void TestBlog::postChanged() {
    QFETCH(QString, header);
    QFETCH(QString, body);
    QFETCH(bool, changed);
    AppState state;
    // The comparison works on the remembered text in the state alone, so no blog folder is needed.
    PageMerge::rememberPost(state, "Put HEADER here", "Put ARTICLE here");
    QCOMPARE(PageMerge::postChanged(state, header, body), changed);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestBlog)
#include "tst_blog.moc"
