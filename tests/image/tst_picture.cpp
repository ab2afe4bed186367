// The post picture without a window: its size, its name, the nearest-neighbour stretch, the JPEG
// that is written, every format the picture panel shows, damaged files, and SAVE LOCAL's picture
// step in a real temporary blog folder.

#include "PictureSamples.h"
#include "RecorderShell.h"
#include "TempBlog.h"

#include "blog/PageMerge.h"
#include "blog/PostFiles.h"
#include "core/CommandError.h"
#include "core/Texts.h"
#include "image/FileChecks.h"
#include "image/JpegWriter.h"
#include "image/PictureDrop.h"
#include "image/PictureFormats.h"
#include "image/PicturePipeline.h"
#include "image/PictureReader.h"
#include "image/PictureScaler.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace PictureSamples;

namespace {

// Encodes in memory, so a sample never touches the disk until a test writes it. A format that
// cannot be encoded ends the whole run through qFatal; returning an empty array instead would let
// the damaged-file rows pass for the wrong reason.
QByteArray Encoded(const QImage& image, const char* format) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot encode %s: %s", format, qPrintable(writer.errorString()));
    return buffer.data();
}

// Gathers the distinct pixel values, alpha included, so that a test can ask whether one picture's
// colours are a subset of another's. Every pixel is read one by one, which is fine for the small
// samples used here.
QSet<QRgb> Colours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

// A GIF whose frame lies in the top-left corner of a larger canvas (its logical screen).
QByteArray GifOnCanvas(const QImage& frame, QSize canvas) {
    QByteArray gif = Gif(frame);
    gif[6] = char(canvas.width() & 0xFF);
    gif[7] = char(canvas.width() >> 8);
    gif[8] = char(canvas.height() & 0xFF);
    gif[9] = char(canvas.height() >> 8);
    return gif;
}

// The first bytes of a BMP file: its file header and a 40-byte information header announcing
// width x height pixels of the given bit depth and compression, cut to `size` bytes (zeros
// after the header).
QByteArray BmpHeader(int width, int height, int bits, quint32 compression, int size) {
    QByteArray bmp(std::max(size, 54), '\0');
    auto put = [&bmp](int at, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, quint32(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, quint32(bits), 2);
    put(30, compression, 4);
    return bmp.left(size);
}

// Runs SAVE LOCAL's picture step with this draft and returns the error text, empty on success.
QString SaveError(AppState& state, RecorderShell& shell, const PostDraft& draft) {
    // Only CommandError is turned into text. Another exception type passes through and fails the
    // test, so it cannot be mistaken for a refusal with a message.
    try {
        PicturePipeline::savePicture(state, shell, draft);
    } catch (const CommandError& error) {
        return error.message();
    }
    return QString();
}

// The defaults give a 200 pixel wide JPEG of quality 30. The fixed date is what makes the drawn
// names in the tests below begin with "Sep22-".
PostDraft DraftWithPicture(int widthStep = 3, int qualityStep = 3) {
    PostDraft draft;
    draft.date = QDate(2014, 9, 22);
    draft.headline = QStringLiteral("Hello");
    draft.article = QStringLiteral("Line one");
    draft.alignment = Alignment::Left;
    draft.widthStep = widthStep;
    draft.qualityStep = qualityStep;
    draft.hasPicture = true;
    return draft;
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    // The picture names below are English unless a row picks another locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void targetSize_data();
    void targetSize();
    void jpegWritten_data();
    void jpegWritten();
    void stretchTakesWholePixels_data();
    void stretchTakesWholePixels();
    void monthNamesInDateAndPictureName_data();
    void monthNamesInDateAndPictureName();
    void everyShownFormatConverts_data();
    void everyShownFormatConverts();
    void transparentPartsComeOutWhite();
    void damagedFilesFailCleanly_data();
    void damagedFilesFailCleanly();
    void bmpHeaderCheck_data();
    void bmpHeaderCheck();
    void gifIsSizedByItsCanvas_data();
    void gifIsSizedByItsCanvas();
    void tooTallTargetIsRefused();
    void noPictureDoesNothing();
    void nameKeptUntilANewOneIsNeeded();
    void newNameNeverTakesAnotherPostsPicture_data();
    void newNameNeverTakesAnotherPostsPicture();
    void refusedDisplayCopyStopsTheStep_data();
    void refusedDisplayCopyStopsTheStep();
    void saveLocalShowsThePictureWithItsAlignment_data();
    void saveLocalShowsThePictureWithItsAlignment();
};

// The rows use steps 1, 3, 6 and 8, which stand for widths of 100, 200, 400 and 600 pixels. The
// height follows as source height * width / source width, for example 768 * 200 / 1024 = 150.
void TestPicture::targetSize_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<int>("widthStep");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("1024x768 at step 3") << QSize(1024, 768) << 3 << QSize(200, 150);
    // 100 * 100 / 800 is 12.5, an exact tie. Rounding halves upwards would give 13, so this row
    // fails if the rounding rule is swapped for the more common one.
    QTest::newRow("800x100 at step 1: 12.5 rounds to even 12")
        << QSize(800, 100) << 1 << QSize(100, 12);
    QTest::newRow("300x1000 at step 8 is enlarged") << QSize(300, 1000) << 8 << QSize(600, 2000);
    // 4 * 100 / 1000 is 0.4, which rounds to 0. The height is raised to 1 because a picture
    // without rows cannot be written.
    QTest::newRow("1000x4 at step 1: height 0 becomes 1") << QSize(1000, 4) << 1 << QSize(100, 1);
    // 35 * 100 / 600 is 5.83. Cutting off the fraction would give 5, so this row tells rounding
    // from truncation.
    QTest::newRow("600x35 at step 1: 5.83 rounds up") << QSize(600, 35) << 1 << QSize(100, 6);
    QTest::newRow("400x300 at step 6 keeps its size") << QSize(400, 300) << 6 << QSize(400, 300);
}

// Sizes from the rule, and the JPEG written for a picture of that size really has them.
void TestPicture::targetSize() {
    QFETCH(QSize, source);
    QFETCH(int, widthStep);
    QFETCH(QSize, expected);

    const int width = Texts::widthOfStep(widthStep);
    QCOMPARE(PictureScaler::targetSize(source, width), expected);

    TempBlog blog;
    // The sample has exactly the source size, so the conversion has to arrive at the expected
    // height by itself from the file. The size is then read back from the JPEG's own header and
    // not from a value the pipeline reports.
    blog.write(QStringLiteral("in.png"), Encoded(Blocks(source.width(), source.height()), "png"));
    PicturePipeline::convertFile(blog.path(QStringLiteral("in.png")),
                                 blog.path(QStringLiteral("out.jpg")), width, 30);
    const JpegInfo info = ParseJpeg(blog.read(QStringLiteral("out.jpg")));
    QCOMPARE(QSize(info.width, info.height), expected);
}

// The three steps reach both sides of the scaling formula and both ends of its clamp: quality 10
// pushes large entries above 255, and quality 100 brings all of them down to 0 before they are
// lifted to 1.
void TestPicture::jpegWritten_data() {
    QTest::addColumn<int>("qualityStep");
    QTest::newRow("step 1: quality 10") << 1;
    QTest::newRow("step 3: quality 30") << 3;
    QTest::newRow("step 10: quality 100") << 10;
}

// A baseline, three-component JFIF file whose luminance table is libjpeg's standard table
// scaled for the quality and held to the baseline range 1..255.
void TestPicture::jpegWritten() {
    QFETCH(int, qualityStep);
    static const int standard[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                     58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                     22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                     77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                     103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
    // The standard table is listed row by row, while a JPEG stores its table in zigzag order.
    // Entry i of the file is therefore standard[zigzag[i]]: the third entry has zigzag[2] = 8 and
    // takes standard[8] = 12, the first value of the second row.
    static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    const int quality = qualityStep * 10;
    // Integer arithmetic matters here, as libjpeg cuts off fractions too. Quality 30 gives 5000 /
    // 30 = 166, so the first entry becomes (16 * 166 + 50) / 100 = 27. Quality 10 gives 500, where
    // 121 grows to 605 and is held to 255. Quality 100 gives 0, and each entry becomes 50 / 100 =
    // 0, then 1.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    QList<int> expected;
    for (int i = 0; i < 64; ++i)
        expected.append(std::clamp((standard[zigzag[i]] * scale + 50) / 100, 1, 255));

    TempBlog blog;
    blog.write(QStringLiteral("Display.jpg"), Encoded(Photo(320, 240), "jpg"));
    blog.state.displayPicturePath = blog.path(QStringLiteral("Display.jpg"));
    RecorderShell shell;
    // The save has to come first: it puts the drawn name into the state, and the JPEG is looked up
    // under that name below. The 320 x 240 photo becomes 200 x 150 at width step 3.
    QCOMPARE(SaveError(blog.state, shell, DraftWithPicture(3, qualityStep)), QString());

    const JpegInfo info = ParseJpeg(blog.read(blog.state.pictureName + QStringLiteral(".jpg")));
    QVERIFY(info.jfif);
    QVERIFY(info.baseline);
    QVERIFY(!info.progressive);
    QCOMPARE(info.components, 3);
    QCOMPARE(QSize(info.width, info.height), QSize(200, 150));
    QCOMPARE(info.luminance, expected);
}

// None of the targets is a whole multiple or fraction of the 70 x 50 source, so the sampling steps
// are uneven: 157 / 70 is about 2.24. The single row checks that a height of 1 still picks a valid
// source row.
void TestPicture::stretchTakesWholePixels_data() {
    QTest::addColumn<QSize>("target");
    QTest::newRow("reduced to odd sizes") << QSize(33, 17);
    QTest::newRow("enlarged unevenly") << QSize(157, 101);
    QTest::newRow("squeezed to one row") << QSize(40, 1);
}

// Nearest-neighbour: the stretched picture holds only colours of the source, whichever decoder
// path it takes. PNG (plain and interlaced) and BMP all give the same pixels as the stretch of
// the picture in memory.
void TestPicture::stretchTakesWholePixels() {
    QFETCH(QSize, target);
    const QImage source = Blocks(70, 50);
    const QImage stretched = PictureScaler::stretch(source, target);
    QCOMPARE(stretched.size(), target);
    // The outer set must contain all of the inner one. A smoothing filter would blend neighbouring
    // blocks into colours the source does not have and fail here, even though the size would be
    // right.
    QVERIFY(Colours(source).contains(Colours(stretched)));
    // The corners take the source pixels their centres fall on.
    const std::vector<int> columns = PictureScaler::sampleMap(70, target.width());
    // The maps give, for each target column or row, the source index it is taken from. Their first
    // and last entries are enough to check the corners, where an index that is off by one or out
    // of range would show.
    const std::vector<int> rows = PictureScaler::sampleMap(50, target.height());
    QCOMPARE(stretched.pixel(0, 0), source.pixel(columns.front(), rows.front()));
    QCOMPARE(stretched.pixel(target.width() - 1, target.height() - 1),
             source.pixel(columns.back(), rows.back()));

    TempBlog blog;
    QVERIFY(WritePng(blog.path(QStringLiteral("plain.png")), source, false));
    QVERIFY(WritePng(blog.path(QStringLiteral("interlaced.png")), source, true));
    blog.write(QStringLiteral("blocks.bmp"), Encoded(source, "bmp"));
    for (const QString& name : {QStringLiteral("plain.png"), QStringLiteral("interlaced.png"),
                                QStringLiteral("blocks.bmp")}) {
        // The reader is free to decode in its own way per format, but must end with the same image
        // as the stretch in memory. QImage's comparison also takes size and format into account,
        // not only the colours.
        const QImage read = PictureReader(blog.path(name)).readStretched(target);
        QVERIFY2(read == stretched, qPrintable(name));
    }
}

// The post date is day, month and two-digit year. The picture name is month and day, a hyphen,
// then minutes and seconds: 14:46:15 on 22 September gives "Sep22-4615". The expected month names
// rest on the locale data that Qt brings along.
void TestPicture::monthNamesInDateAndPictureName_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("clock");
    QTest::addColumn<QString>("postDate");
    QTest::addColumn<QString>("pictureName");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    QTest::newRow("en September") << english << QDate(2014, 9, 22) << QTime(14, 46, 15)
                                  << "22.Sep.14"
                                  << "Sep22-4615";
    // 23:07:03 becomes "0703": each part keeps two digits, and the 23 appears nowhere. Two saves
    // exactly an hour apart can thus draw the same name, which
    // newNameNeverTakesAnotherPostsPicture covers.
    QTest::newRow("en leading zeros, hour left out")
        << english << QDate(2015, 1, 5) << QTime(23, 7, 3) << "05.Jan.15"
        << "Jan05-0703";
    // Qt's German and French names carry a dot; it is dropped, once.
    QTest::newRow("de December") << german << QDate(2026, 12, 15) << QTime(11, 11, 46)
                                 << "15.Dez.26"
                                 << "Dez15-1146";
    QTest::newRow("de September, four letters")
        << german << QDate(2014, 9, 22) << QTime(8, 0, 59) << "22.Sept.14"
        << "Sept22-0059";
    QTest::newRow("de May, no dot to drop")
        << german << QDate(2014, 5, 1) << QTime(0, 0, 0) << "01.Mai.14"
        << "Mai01-0000";
    // Beyond ASCII letters the picture takes the English name; the post keeps the locale's.
    QTest::newRow("de March") << german << QDate(2016, 3, 9) << QTime(0, 59, 0)
                              << QString::fromUtf8("09.März.16") << "Mar09-5900";
    // Once its dot is gone, "sept" is plain ASCII and stays French in both texts. The other French
    // rows have an accented letter, so their picture names fall back to "Feb", "Aug" and "Dec"
    // while the post dates keep the French month.
    QTest::newRow("fr September") << french << QDate(2014, 9, 22) << QTime(14, 46, 15)
                                  << "22.sept.14"
                                  << "sept22-4615";
    QTest::newRow("fr February") << french << QDate(2020, 2, 3) << QTime(9, 30, 1)
                                 << QString::fromUtf8("03.févr.20") << "Feb03-3001";
    QTest::newRow("fr August") << french << QDate(2021, 8, 31) << QTime(12, 0, 10)
                               << QString::fromUtf8("31.août.21") << "Aug31-0010";
    QTest::newRow("fr December") << french << QDate(2026, 12, 15) << QTime(11, 11, 46)
                                 << QString::fromUtf8("15.déc.26") << "Dec15-1146";
}

// The post's date and the picture's name in each locale, given outright and as the default
// locale that the program runs in.
void TestPicture::monthNamesInDateAndPictureName() {
    QFETCH(QLocale, locale);
    QFETCH(QDate, date);
    QFETCH(QTime, clock);
    QFETCH(QString, postDate);
    QFETCH(QString, pictureName);
    QCOMPARE(PostFiles::formatPostDate(date, locale), postDate);
    QCOMPARE(PicturePipeline::newPictureName(date, clock, locale), pictureName);

    // A default-constructed QLocale is a copy of the current default, kept here so that it can be
    // put back after the switch.
    const QLocale before;
    QLocale::setDefault(locale);
    const QString defaultDate = PostFiles::formatPostDate(date);
    const QString defaultName = PicturePipeline::newPictureName(date, clock);
    // Restored before the comparisons, because a failing QCOMPARE returns from the function at
    // once. With the order reversed, one failed row would leave its locale in force for the tests
    // that follow.
    QLocale::setDefault(before);
    QCOMPARE(defaultDate, postDate);
    QCOMPARE(defaultName, pictureName);
}

void TestPicture::everyShownFormatConverts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // 64 x 48 has the proportions 4:3, so every row ends at the same 200 x 150 and one expected
    // size serves them all.
    const QImage picture = Blocks(64, 48);
    QTest::newRow("jpg") << "Display.jpg" << Encoded(picture, "jpg");
    // The same bytes under three spellings of the extension: upper and lower case must not decide
    // whether a picture is accepted.
    QTest::newRow("JPG") << "Display.JPG" << Encoded(picture, "jpg");
    QTest::newRow("Jpg") << "Display.Jpg" << Encoded(picture, "jpg");
    QTest::newRow("jpeg") << "Display.jpeg" << Encoded(picture, "jpg");
    QTest::newRow("png") << "Display.png" << Encoded(picture, "png");
    // The source has one channel, yet the test still asks for three components in the JPEG, so
    // grey pictures have to be widened on the way.
    QTest::newRow("grey png") << "Display.png"
                              << Encoded(picture.convertToFormat(QImage::Format_Grayscale8), "png");
    QTest::newRow("16-bit png") << "Display.png"
                                << Encoded(picture.convertToFormat(QImage::Format_RGBX64), "png");
    // Reducing the picture to a palette may shift its colours. The test therefore compares with
    // what these bytes decode to, not with the picture they were made from.
    QTest::newRow("palette png") << "Display.PNG"
                                 << Encoded(picture.convertToFormat(QImage::Format_Indexed8),
                                            "png");
    // Qt reads GIF but has no writer for it, so this sample comes from a helper of its own instead
    // of Encoded.
    QTest::newRow("gif") << "Display.gif" << Gif(picture);
    QTest::newRow("bmp") << "Display.bmp" << Encoded(picture, "bmp");
    QTest::newRow("tif") << "Display.tif" << Encoded(picture, "tiff");
    QTest::newRow("TIFF") << "Display.TIFF" << Encoded(picture, "tiff");
    QTest::newRow("ico") << "Display.ico" << Encoded(picture, "ico");
    QTest::newRow("grey jpeg") << "Display.jpg"
                               << Encoded(picture.convertToFormat(QImage::Format_Grayscale8),
                                          "jpg");
}

// Each format the panel shows converts into a 200 x 150 JPEG whose pixels still show the blocks.
void TestPicture::everyShownFormatConverts() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    TempBlog blog;
    blog.write(name, bytes);
    blog.state.displayPicturePath = blog.path(name);
    RecorderShell shell;
    // Quality step 10 means quality 100, which keeps the JPEG's own losses small enough for the
    // colour tolerance below.
    QCOMPARE(SaveError(blog.state, shell, DraftWithPicture(3, 10)), QString());

    const QByteArray jpeg = blog.read(blog.state.pictureName + QStringLiteral(".jpg"));
    const JpegInfo info = ParseJpeg(jpeg);
    QVERIFY(info.baseline);
    QCOMPARE(info.components, 3);
    const QImage result = QImage::fromData(jpeg, "jpg");
    QCOMPARE(result.size(), QSize(200, 150));
    // The top-left and bottom-right blocks differ; the conversion kept them apart.
    const QImage reference = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB888);
    for (const QPoint& at : {QPoint(10, 10), QPoint(190, 140)}) {
        // Maps the point back to the 64 x 48 source with integer division: (10, 10) comes from (3,
        // 3), and (190, 140) from (60, 44). Both lie well inside the picture, away from its edges.
        const QColor want = reference.pixelColor(at.x() * 64 / 200, at.y() * 48 / 150);
        const QColor got = result.pixelColor(at);
        // JPEG does not keep colours exactly, so each channel may be off by up to 23. Swapped
        // channels or a wrong block would normally miss by far more.
        QVERIFY2(qAbs(want.red() - got.red()) < 24 && qAbs(want.green() - got.green()) < 24 &&
                     qAbs(want.blue() - got.blue()) < 24,
                 qPrintable(QStringLiteral("%1: %2 vs %3").arg(name, want.name(), got.name())));
    }
}

// The colour of transparent parts is ours to choose: white, as on a plain page.
void TestPicture::transparentPartsComeOutWhite() {
    QImage picture(40, 40, QImage::Format_ARGB32);
    // Qt::transparent is black with alpha 0. A conversion that merely dropped the alpha channel
    // would give black here, so white proves that the picture was really laid on a background.
    picture.fill(Qt::transparent);
    // The left half becomes opaque blue, the right half stays transparent. Enlarged from 40 to 100
    // pixels, the border lies at x = 50.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 200, 255));
    for (const char* format : {"png", "ico"}) {
        TempBlog blog;
        const QString name = QStringLiteral("Display.") + QLatin1String(format);
        blog.write(name, Encoded(picture, format));
        PicturePipeline::convertFile(blog.path(name), blog.path(QStringLiteral("out.jpg")), 100,
                                     100);
        const QImage result = QImage::fromData(blog.read(QStringLiteral("out.jpg")), "jpg");
        // Column 90 lies deep in the transparent half and column 10 deep in the blue one, both far
        // enough from the border that JPEG's bleeding across it does not reach them. The limits
        // leave room for small coding losses.
        QVERIFY2(qGray(result.pixel(90, 50)) > 245, format);
        QVERIFY2(qBlue(result.pixel(10, 50)) > 180 && qRed(result.pixel(10, 50)) < 40, format);
    }
}

void TestPicture::damagedFilesFailCleanly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage photo = Photo(300, 200);
    const QByteArray jpeg = Encoded(photo, "jpg");
    const QByteArray png = Encoded(photo, "png");
    const QByteArray gif = Gif(Blocks(300, 200));
    const QByteArray bmp = Encoded(photo, "bmp");

    QTest::newRow("jpeg cut in half") << "Display.jpg" << jpeg.left(jpeg.size() / 2);
    QTest::newRow("jpeg cut in its header") << "Display.jpg" << jpeg.left(120);
    QByteArray badSof = jpeg;
    const qsizetype sof = badSof.indexOf("\xFF\xC0");
    badSof[sof + 9] = char(7); // seven components
    QTest::newRow("jpeg with a broken frame header") << "Display.jpg" << badSof;
    QByteArray scrambled = jpeg;
    const qsizetype scan = scrambled.indexOf("\xFF\xDA");
    for (qsizetype i = scan + 20; i < scrambled.size() - 2; i += 97)
        scrambled[i] = char(0xFF);
    QTest::newRow("jpeg with markers in its data") << "Display.jpg" << scrambled;
    QByteArray huge = jpeg;
    huge[sof + 5] = char(0xFD); // 65000 x 65000
    huge[sof + 6] = char(0xE8);
    huge[sof + 7] = char(0xFD);
    huge[sof + 8] = char(0xE8);
    QTest::newRow("jpeg claiming 65000 x 65000") << "Display.jpg" << huge;
    QByteArray large = jpeg;
    large[sof + 5] = char(0x17); // 6000 x 6000 with the data of 300 x 200
    large[sof + 6] = char(0x70);
    large[sof + 7] = char(0x17);
    large[sof + 8] = char(0x70);
    QTest::newRow("jpeg claiming 6000 x 6000, data missing") << "Display.jpg" << large;

    QTest::newRow("png cut in half") << "Display.png" << png.left(png.size() / 2);
    QTest::newRow("png without its end") << "Display.png" << png.left(png.size() - 12);
    QByteArray badCrc = png;
    badCrc[badCrc.indexOf("IDAT") + 100] ^= 0x55;
    QTest::newRow("png with a damaged data chunk") << "Display.png" << badCrc;
    QTest::newRow("png claiming 100000 x 100000")
        << "Display.png" << PngClaiming(png, 100000, 100000);
    QTest::newRow("png claiming 12000 x 12000, data missing")
        << "Display.png" << PngClaiming(png, 12000, 12000);

    QTest::newRow("gif cut in half") << "Display.gif" << gif.left(gif.size() / 2);
    QTest::newRow("gif cut after its palette") << "Display.gif" << gif.left(800);
    QByteArray hugeGif = gif;
    for (int at : {6, 7, 8, 9})
        hugeGif[at] = char(0xFF);
    const qsizetype descriptor = 13 + 768;
    for (qsizetype at = descriptor + 5; at < descriptor + 9; ++at)
        hugeGif[at] = char(0xFF);
    QTest::newRow("gif claiming 65535 x 65535") << "Display.gif" << hugeGif;

    QByteArray hugeBmp = bmp;
    for (int at = 18; at < 26; ++at)
        hugeBmp[at] = 0;
    hugeBmp[18] = char(0xA0); // 100000 = 0x000186A0
    hugeBmp[19] = char(0x86);
    hugeBmp[20] = char(0x01);
    hugeBmp[22] = char(0xA0);
    hugeBmp[23] = char(0x86);
    hugeBmp[24] = char(0x01);
    QTest::newRow("bmp claiming 100000 x 100000") << "Display.bmp" << hugeBmp;
    QTest::newRow("bmp cut in half") << "Display.bmp" << bmp.left(bmp.size() / 2);
    // 46 bytes announcing 7000 x 7000 pixels in a compression no reader knows: Qt's plugin would
    // paint them all in one colour.
    QTest::newRow("bmp of 46 bytes, unknown compression")
        << "Display.bmp" << BmpHeader(7000, 7000, 24, 7, 46);
    QByteArray unknown = BmpHeader(7000, 7000, 24, 7, 54);
    unknown += QByteArray(7000 * 3, '\x40'); // one row of pixels
    QTest::newRow("bmp with a whole header, unknown compression") << "Display.bmp" << unknown;
    QTest::newRow("bmp run-length compression that does not fit its bit depth")
        << "Display.bmp" << BmpHeader(100, 100, 24, 1, 54) + QByteArray("\x00\x01", 2);
    QTest::newRow("bmp run-length data of 12000 x 12000, beyond the budget")
        << "Display.bmp"
        << BmpHeader(12000, 12000, 8, 1, 54) + QByteArray(1024, '\0') + QByteArray("\x00\x01", 2);
    // A few hundred bytes that announce a canvas of 12000 x 12000: over 500 MB decoded whole.
    const QByteArray hugeCanvas = GifOnCanvas(Blocks(4, 4), QSize(12000, 12000));
    QVERIFY(hugeCanvas.size() < 1100);
    QTest::newRow("gif canvas of 12000 x 12000 beyond the budget") << "Display.gif" << hugeCanvas;
    const QByteArray tiff = Encoded(photo, "tiff");
    QTest::newRow("tiff cut in half") << "Display.tif" << tiff.left(tiff.size() / 2);
    const QByteArray ico = Encoded(Blocks(64, 48), "ico");
    QTest::newRow("ico cut in half") << "Display.ico" << ico.left(ico.size() / 2);

    QTest::newRow("text named jpg") << "Display.jpg" << QByteArray("not a picture at all\r\n");
    QTest::newRow("empty png") << "Display.png" << QByteArray();
    QTest::newRow("png data named tif") << "Display.tif" << png.left(40);
}

// Every damaged, truncated or oversized file ends the conversion with the message the user
// knows, writes no JPEG, and leaves an existing post picture as it was.
void TestPicture::damagedFilesFailCleanly() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    TempBlog blog;
    blog.write(name, bytes);
    blog.write(QStringLiteral("Sep22-4615.jpg"), "earlier picture");
    blog.state.displayPicturePath = blog.path(name);
    blog.state.pictureName = QStringLiteral("Sep22-4615");
    blog.state.newPictureNeeded = false;
    RecorderShell shell;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(SaveError(blog.state, shell, DraftWithPicture(8, 3)),
             PictureFormats::unsupportedText());
    QVERIFY2(timer.elapsed() < 20000, "a damaged file must not keep the program busy");
    QCOMPARE(blog.read(QStringLiteral("Sep22-4615.jpg")), QByteArray("earlier picture"));
    QCOMPARE(QDir(blog.state.blogDir).entryList(QDir::Files).size(), 2);
}

void TestPicture::bmpHeaderCheck_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    const QByteArray rows(4 * 4 * 3, '\x20'); // 4 x 4 pixels of 24 bits
    QTest::newRow("uncompressed, whole") << BmpHeader(4, 4, 24, 0, 54) + rows << true;
    QTest::newRow("uncompressed, a row missing")
        << BmpHeader(4, 4, 24, 0, 54) + rows.left(36) << false;
    QTest::newRow("bit fields, whole") << BmpHeader(4, 4, 32, 3, 54) + QByteArray(64, '\0') << true;
    QTest::newRow("run-length of 8 bits")
        << BmpHeader(4, 4, 8, 1, 54) + QByteArray(8, '\0') << true;
    QTest::newRow("run-length of 4 bits")
        << BmpHeader(4, 4, 4, 2, 54) + QByteArray(8, '\0') << true;
    QTest::newRow("46 bytes, header cut, unknown compression")
        << BmpHeader(7000, 7000, 24, 7, 46) << false;
    QTest::newRow("46 bytes, header cut, uncompressed")
        << BmpHeader(7000, 7000, 24, 0, 46) << false;
    for (quint32 compression : {4u, 5u, 6u, 7u, 0x1000000u})
        QTest::addRow("unknown compression %u", compression)
            << BmpHeader(4, 4, 24, compression, 54) + rows << false;
    QTest::newRow("run-length of 8 bits on 24-bit pixels")
        << BmpHeader(4, 4, 24, 1, 54) + rows << false;
    QTest::newRow("pixel data beyond the end")
        << BmpHeader(4, 4, 8, 1, 54).replace(10, 1, "\xF0") << false;
}

// Only bitmaps that Qt reads whole pass: a compression it does not know would come out as one
// colour over the whole announced size.
void TestPicture::bmpHeaderCheck() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    TempBlog blog;
    blog.write(QStringLiteral("Display.bmp"), bytes);
    QCOMPARE(FileChecks::bmpIsComplete(blog.path(QStringLiteral("Display.bmp"))), complete);
}

void TestPicture::gifIsSizedByItsCanvas_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("converted");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("narrow frame on a wide canvas")
        << QSize(16, 100) << QSize(12000, 100) << 600 << QSize(600, 5) << QSize(720, 6);
    QTest::newRow("frame on a tall canvas")
        << QSize(30, 20) << QSize(60, 200) << 150 << QSize(150, 500) << QSize(60, 200);
    QTest::newRow("frame as large as its canvas")
        << QSize(64, 48) << QSize(64, 48) << 200 << QSize(200, 150) << QSize(64, 48);
}

// A GIF's frames are painted onto its canvas, and the decoder hands back the canvas: the post
// picture and the panel take its proportions, not the first frame's.
void TestPicture::gifIsSizedByItsCanvas() {
    QFETCH(QSize, frame);
    QFETCH(QSize, canvas);
    QFETCH(int, width);
    QFETCH(QSize, converted);
    QFETCH(QSize, shown);
    TempBlog blog;
    QImage picture(frame, QImage::Format_RGB32);
    picture.fill(QColor(200, 20, 20));
    blog.write(QStringLiteral("Display.gif"), GifOnCanvas(picture, canvas));
    const QString source = blog.path(QStringLiteral("Display.gif"));
    QCOMPARE(PictureReader(source).size(), canvas);
    PicturePipeline::convertFile(source, blog.path(QStringLiteral("out.jpg")), width, 90);
    const QImage result = QImage::fromData(blog.read(QStringLiteral("out.jpg")), "jpg");
    QCOMPARE(result.size(), converted);
    // The frame's red stands in the top-left corner.
    QVERIFY2(qRed(result.pixel(0, 0)) > 150 && qGreen(result.pixel(0, 0)) < 80,
             qPrintable(result.pixelColor(0, 0).name()));

    AppState state;
    state.blogDir = blog.state.blogDir;
    const QImage display = PictureDrop::takeDroppedFile(state, source);
    QCOMPARE(display.size(), shown);
}

// A picture so narrow that the JPEG would be taller than the format allows.
void TestPicture::tooTallTargetIsRefused() {
    // A 2 x 400 picture made 600 wide would be 400 * 600 / 2 = 120000 rows high. JPEG stores its
    // height in 16 bits, so 65535 is the most it can express.
    TempBlog blog;
    blog.write(QStringLiteral("Display.png"), Encoded(Blocks(2, 400), "png"));
    blog.state.displayPicturePath = blog.path(QStringLiteral("Display.png"));
    RecorderShell shell;
    const QString error = SaveError(blog.state, shell, DraftWithPicture(8, 3));
    QCOMPARE(error, QStringLiteral("The picture is too tall to be made 600 pixels wide."));
    QVERIFY(!blog.exists(blog.state.pictureName + QStringLiteral(".jpg")));
}

void TestPicture::noPictureDoesNothing() {
    TempBlog blog;
    blog.write(QStringLiteral("Display.png"), Encoded(Blocks(64, 48), "png"));
    blog.state.displayPicturePath = blog.path(QStringLiteral("Display.png"));
    RecorderShell shell;
    PostDraft draft = DraftWithPicture();
    // The display picture exists and could be converted; the flag in the draft alone must keep the
    // step from running. No name may be drawn either, so that one is still due when a picture is
    // added later.
    draft.hasPicture = false;
    QCOMPARE(SaveError(blog.state, shell, draft), QString());
    QCOMPARE(blog.state.pictureName, QString());
    QVERIFY(blog.state.newPictureNeeded);
    QVERIFY(shell.detailStatuses.isEmpty());
    QCOMPARE(QDir(blog.state.blogDir).entryList(QDir::Files),
             QStringList{QStringLiteral("Display.png")});
}

// One name per post: a second SAVE LOCAL overwrites the same file with the new width; once a
// new name is needed (after an upload), the next save draws one from the date and the clock.
void TestPicture::nameKeptUntilANewOneIsNeeded() {
    TempBlog blog;
    blog.write(QStringLiteral("Display.png"), Encoded(Blocks(640, 480), "png"));
    blog.state.displayPicturePath = blog.path(QStringLiteral("Display.png"));
    RecorderShell shell;

    QCOMPARE(SaveError(blog.state, shell, DraftWithPicture(3, 3)), QString());
    const QString first = blog.state.pictureName;
    // The date part comes from the draft and is fixed, but this save reads the real clock. Only
    // the shape of the minutes and seconds can be checked, each from 00 to 59.
    QVERIFY2(QRegularExpression(QStringLiteral("^Sep22-[0-5]\\d[0-5]\\d$")).match(first).hasMatch(),
             qPrintable(first));
    QVERIFY(!blog.state.newPictureNeeded);
    QCOMPARE(shell.detailStatuses, QStringList{QStringLiteral("b. ") + first});
    QVERIFY(shell.eventsLetThrough >= 3);
    QCOMPARE(ParseJpeg(blog.read(first + QStringLiteral(".jpg"))).width, 200);

    // The flag was cleared by the first save, so the name is kept although the clock has moved on.
    // The width of 600 shows that the file was really rewritten, and the count of one that no
    // second file appeared.
    QCOMPARE(SaveError(blog.state, shell, DraftWithPicture(8, 3)), QString());
    QCOMPARE(blog.state.pictureName, first);
    QCOMPARE(ParseJpeg(blog.read(first + QStringLiteral(".jpg"))).width, 600);
    QCOMPARE(QDir(blog.state.blogDir).entryList({QStringLiteral("*.jpg")}).size(), 1);

    // A name is still present here, so the flag and not an empty name must bring about the new
    // one. The draft's date is 2 January, which makes a freshly drawn name differ from the old
    // "Jan01-0000" whatever the clock says.
    blog.state.pictureName = QStringLiteral("Jan01-0000");
    blog.state.newPictureNeeded = true;
    PostDraft draft = DraftWithPicture(1, 3);
    draft.date = QDate(2015, 1, 2);
    QCOMPARE(SaveError(blog.state, shell, draft), QString());
    QVERIFY(blog.state.pictureName.startsWith(QStringLiteral("Jan02-")));
    QCOMPARE(ParseJpeg(blog.read(blog.state.pictureName + QStringLiteral(".jpg"))).width, 100);
}

void TestPicture::newNameNeverTakesAnotherPostsPicture_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a free name") << QStringList() << "Sep22-4615";
    QTest::newRow("an earlier post's picture, saved an hour before")
        << QStringList{"Sep22-4615"} << "Sep22-4615-2";
    QTest::newRow("-2 taken as well")
        << QStringList{"Sep22-4615", "Sep22-4615-2"} << "Sep22-4615-3";
    // The plain name is tried first and numbers come into play only when it is taken, so a lone
    // "-2" does not block it.
    QTest::newRow("only a numbered one taken") << QStringList{"Sep22-4615-2"} << "Sep22-4615";
}

// A new name whose .jpg exists belongs to another post: the new picture gets the next free
// number and the earlier one is left as it was.
void TestPicture::newNameNeverTakesAnotherPostsPicture() {
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    TempBlog blog;
    blog.write(QStringLiteral("Display.png"), Encoded(Blocks(640, 480), "png"));
    blog.state.displayPicturePath = blog.path(QStringLiteral("Display.png"));
    // Each earlier file contains its own name as text, so the check after the save notices a file
    // that was overwritten as well as two that were mixed up.
    for (const QString& name : present)
        blog.write(name + QStringLiteral(".jpg"), name.toUtf8());
    RecorderShell shell;

    // The clock is passed in, which makes the name predictable: 15:46:15 gives "4615", the same as
    // a save at 14:46:15. Called without SaveError, a refusal surfaces as an uncaught exception
    // and not as a compared text.
    PicturePipeline::savePicture(blog.state, shell, DraftWithPicture(), QTime(15, 46, 15));
    QCOMPARE(blog.state.pictureName, expected);
    QCOMPARE(shell.detailStatuses, QStringList{QStringLiteral("b. ") + expected});
    QCOMPARE(ParseJpeg(blog.read(expected + QStringLiteral(".jpg"))).width, 200);
    for (const QString& name : present)
        QCOMPARE(blog.read(name + QStringLiteral(".jpg")), name.toUtf8());

    // Saved again before an upload, the post keeps its name and replaces its own picture.
    QCOMPARE(SaveError(blog.state, shell, DraftWithPicture(8, 3)), QString());
    // The post's own JPEG now exists under this name, but it must not count as taken. The search
    // for a free number applies only when a new name is due, otherwise each save would add another
    // file.
    QCOMPARE(blog.state.pictureName, expected);
    QCOMPARE(ParseJpeg(blog.read(expected + QStringLiteral(".jpg"))).width, 600);
}

void TestPicture::refusedDisplayCopyStopsTheStep_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray png = Encoded(Blocks(64, 48), "png");
    QTest::newRow("a refused text drop")
        << "Display.txt" << QByteArray("hello") << PictureFormats::unsupportedText();
    QTest::newRow("a picture under an unknown extension")
        << "Display.txt" << png << PictureFormats::unsupportedText();
    QTest::newRow("a metafile") << "Display.wmf" << QByteArray("\xD7\xCD\xC6\x9A", 4)
                                << PictureFormats::unsupportedText();
    QTest::newRow("no extension") << "Display" << png << PictureFormats::unsupportedText();
    QTest::newRow("display copy gone") << "" << QByteArray() << QString();
}

// The display copy cannot be converted: SAVE LOCAL stops at its picture step with a message,
// writes no JPEG, and the name drawn stays for the next attempt.
void TestPicture::refusedDisplayCopyStopsTheStep() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    TempBlog blog;
    blog.write(QStringLiteral("header.htm"), "<HEAD>\r\n</HEAD>\r\n");
    if (name.isEmpty()) {
        blog.state.displayPicturePath = blog.path(QStringLiteral("Display.png"));
        error = QStringLiteral("Cannot open %1: No such file or directory")
                    .arg(blog.state.displayPicturePath);
    } else {
        blog.write(name, bytes);
        blog.state.displayPicturePath = blog.path(name);
    }
    RecorderShell shell;
    QString message;
    try {
        // Runs the whole of SAVE LOCAL instead of the picture step alone, to show that the
        // exception also keeps the later steps from running.
        PageMerge::saveLocal(blog.state, shell, DraftWithPicture());
    } catch (const CommandError& thrown) {
        message = thrown.message();
    }
    QCOMPARE(message, error);
    // The name is drawn, reported and marked as settled before the conversion is tried. A failed
    // attempt therefore leaves the state ready for the next save, which uses the same name again.
    QVERIFY(!blog.state.pictureName.isEmpty());
    QVERIFY(!blog.state.newPictureNeeded);
    QCOMPARE(shell.detailStatuses, QStringList{QStringLiteral("b. ") + blog.state.pictureName});
    // "save picture" must be the only status: a second entry would mean that SAVE LOCAL went on
    // after the error. The missing index.htm confirms it on the disk.
    QCOMPARE(shell.statuses, QStringList{QStringLiteral("save picture")});
    QVERIFY(QDir(blog.state.blogDir).entryList({QStringLiteral("*.jpg")}).isEmpty());
    QVERIFY(!blog.exists(QStringLiteral("index.htm")));
}

void TestPicture::saveLocalShowsThePictureWithItsAlignment_data() {
    // The alignment travels through the row as an int and is cast back in the test. In the
    // element, %1 is replaced by the picture name once the save has drawn it; an empty element
    // means that the page must hold no image at all.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QString>("element");
    QTest::newRow("left") << int(Alignment::Left) << "<img class=\"left\" src=\"%1.jpg\">";
    QTest::newRow("right") << int(Alignment::Right) << "<img class=\"right\" src=\"%1.jpg\">";
    QTest::newRow("no image") << int(Alignment::NoImage) << "";
}

// The whole of SAVE LOCAL: the picture is written in every case, the page carries it with the
// chosen alignment unless "no image" was chosen.
void TestPicture::saveLocalShowsThePictureWithItsAlignment() {
    QFETCH(int, alignment);
    QFETCH(QString, element);
    TempBlog blog;
    blog.write(QStringLiteral("header.htm"), "<HEAD>\r\n</HEAD>\r\n<BODY>\r\n");
    blog.write(QStringLiteral("Display.jpeg"), Encoded(Photo(1024, 768), "jpg"));
    blog.state.displayPicturePath = blog.path(QStringLiteral("Display.jpeg"));
    RecorderShell shell;
    PostDraft draft = DraftWithPicture(3, 3);
    draft.alignment = Alignment(alignment);
    PageMerge::saveLocal(blog.state, shell, draft);

    const QString name = blog.state.pictureName;
    // Checked before the page and for every alignment: "no image" only keeps the picture out of
    // the page, its JPEG is still written.
    QCOMPARE(ParseJpeg(blog.read(name + QStringLiteral(".jpg"))).width, 200);
    const QByteArray page = blog.read(QStringLiteral("index.htm"));
    QVERIFY(page.contains("<div class=\"headline\">Hello</div><br>"));
    if (element.isEmpty())
        QVERIFY(!page.contains("<img"));
    else
        QVERIFY(page.contains("<div class=\"headline\">Hello</div><br>" +
                              element.arg(name).toUtf8() + "Line one"));
}

// Starts the tests with a QCoreApplication, so no window system is needed. The tested code has to
// get by with QImage, since QPixmap requires a QGuiApplication.
QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
