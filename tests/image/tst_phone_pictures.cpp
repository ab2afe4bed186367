// Pictures as phones hand them out: turned by their Exif orientation or by HEIF's own turns and
// flips, with wide-gamut colour profiles, as HEIC, WebP and AVIF, and with tags that must not
// leave with the published JPEG. Fixtures are made at test time with the tools that make such
// files elsewhere (see PhonePictures.h), in a real temporary folder.

#include "PhonePictures.h"

#include "core/CommandError.h"
#include "image/PictureFormats.h"
#include "image/PicturePipeline.h"
#include "image/PictureReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace PhonePictures;

class TestPhonePictures : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void turnedPicturesComeOutUpright_data();
    void turnedPicturesComeOutUpright();
    void profilesAreConvertedToSrgb_data();
    void profilesAreConvertedToSrgb();
    void phoneFormatsAreTaken_data();
    void phoneFormatsAreTaken();
    void damagedPhoneFormatsAreRefused_data();
    void damagedPhoneFormatsAreRefused();
    void publishedJpegCarriesNoMetadata();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The scene at this size saved as scene.png; its path.
    QString scene(int width, int height) const {
        const QString file = path(QStringLiteral("scene.png"));
        if (!Scene(width, height).save(file))
            qFatal("cannot save the scene");
        return file;
    }
    // Converts like SAVE LOCAL and reads the result back.
    QImage converted(const QString& source, int width) const {
        const QString target = path(QStringLiteral("Sep22-4615.jpg"));
        PicturePipeline::convertFile(source, target, width, 100);
        return QImage(target);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPhonePictures::turnedPicturesComeOutUpright_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("turn");
    QTest::addColumn<QStringList>("tag");
    // The stored pixels are the upright scene turned the other way round: each row's turn is the
    // one its tag undoes.
    const QStringList none;
    QTest::newRow("jpeg 1") << "jpg" << none << QStringList{QStringLiteral("-Orientation=1")};
    QTest::newRow("jpeg 2 mirrored") << "jpg" << QStringList{QStringLiteral("-flop")}
                                     << QStringList{QStringLiteral("-Orientation=2")};
    QTest::newRow("jpeg 3 upside down")
        << "jpg" << QStringList{QStringLiteral("-rotate"), QStringLiteral("180")}
        << QStringList{QStringLiteral("-Orientation=3")};
    QTest::newRow("jpeg 4 flipped") << "jpg" << QStringList{QStringLiteral("-flip")}
                                    << QStringList{QStringLiteral("-Orientation=4")};
    QTest::newRow("jpeg 5 transposed") << "jpg" << QStringList{QStringLiteral("-transpose")}
                                       << QStringList{QStringLiteral("-Orientation=5")};
    QTest::newRow("jpeg 6 on its left side")
        << "jpg" << QStringList{QStringLiteral("-rotate"), QStringLiteral("270")}
        << QStringList{QStringLiteral("-Orientation=6")};
    QTest::newRow("jpeg 7 transversed") << "jpg" << QStringList{QStringLiteral("-transverse")}
                                        << QStringList{QStringLiteral("-Orientation=7")};
    QTest::newRow("jpeg 8 on its right side")
        << "jpg" << QStringList{QStringLiteral("-rotate"), QStringLiteral("90")}
        << QStringList{QStringLiteral("-Orientation=8")};
    // TIFF carries the same tag in its own directory.
    QTest::newRow("tiff 6") << "tif"
                            << QStringList{QStringLiteral("-rotate"), QStringLiteral("270")}
                            << QStringList{QStringLiteral("-Orientation=6")};
    QTest::newRow("tiff 7") << "tif" << QStringList{QStringLiteral("-transverse")}
                            << QStringList{QStringLiteral("-Orientation=7")};
    // AVIF: irot turns anticlockwise by quarters, imir mirrors (0 top to bottom, 1 left to right).
    QTest::newRow("avif irot 3") << "avif"
                                 << QStringList{QStringLiteral("-rotate"), QStringLiteral("270")}
                                 << QStringList{QStringLiteral("--irot"), QStringLiteral("3")};
    QTest::newRow("avif irot 1") << "avif"
                                 << QStringList{QStringLiteral("-rotate"), QStringLiteral("90")}
                                 << QStringList{QStringLiteral("--irot"), QStringLiteral("1")};
    QTest::newRow("avif imir 1") << "avif" << QStringList{QStringLiteral("-flop")}
                                 << QStringList{QStringLiteral("--imir"), QStringLiteral("1")};
    QTest::newRow("avif imir 0") << "avif" << QStringList{QStringLiteral("-flip")}
                                 << QStringList{QStringLiteral("--imir"), QStringLiteral("0")};
    QTest::newRow("avif irot 1 imir 0")
        << "avif" << QStringList{QStringLiteral("-transpose")}
        << QStringList{QStringLiteral("--irot"), QStringLiteral("1"), QStringLiteral("--imir"),
                       QStringLiteral("0")};
}

void TestPhonePictures::turnedPicturesComeOutUpright() {
    QFETCH(QString, format);
    QFETCH(QStringList, turn);
    QFETCH(QStringList, tag);
    const QString stored = path(QStringLiteral("stored.png"));
    QVERIFY(Ran(Run(Convert(), QStringList{scene(1200, 900)} + turn +
                                   QStringList{QStringLiteral("+repage"), stored})));
    const QString picture = path(QStringLiteral("Display.") + format);
    if (format == QLatin1String("jpg") || format == QLatin1String("tif")) {
        QVERIFY(Ran(
            Run(Convert(), {stored, QStringLiteral("-quality"), QStringLiteral("95"), picture})));
        QVERIFY(Ran(
            Run(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-n"),
                                                        QStringLiteral("-overwrite_original")} +
                                                tag + QStringList{picture})));
    } else {
        QVERIFY(
            Ran(Run(QStringLiteral("avifenc"),
                    QStringList{QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("-y"),
                                QStringLiteral("444"), QStringLiteral("--min"), QStringLiteral("0"),
                                QStringLiteral("--max"), QStringLiteral("10")} +
                        tag + QStringList{stored, picture})));
    }

    QCOMPARE(PictureReader(picture).size(), QSize(1200, 900));
    const QImage published = converted(picture, 200);
    QCOMPARE(published.size(), QSize(200, 150));
    // The panel's picture comes from the same reader, at the size it shows.
    const QImage shown = PictureReader(picture).readStretched(QSize(179, 134));
    QCOMPARE(shown.size(), QSize(179, 134));
    const QList<QRgb> expected{TopLeft, TopRight, BottomLeft, BottomRight};
    for (const QImage& image : {published, shown}) {
        const QList<QRgb> corners = Corners(image);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(Near(corners[i], expected[i], 24),
                     qPrintable(QStringLiteral("corner %1 is %2, not %3")
                                    .arg(i)
                                    .arg(Hex(corners[i]), Hex(expected[i]))));
    }
}

void TestPhonePictures::profilesAreConvertedToSrgb_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("tolerance");
    for (const char* profile : {"adobe", "p3"}) {
        // Lossy coders with subsampled colour move flat colours a little more.
        for (const auto& [format, tolerance] : std::initializer_list<std::pair<const char*, int>>{
                 {"jpg", 8}, {"png", 3}, {"tif", 3}, {"heic", 16}, {"webp", 16}, {"avif", 16}})
            QTest::addRow("%s %s", profile, format)
                << QString::fromLatin1(profile) << QString::fromLatin1(format) << tolerance;
    }
}

void TestPhonePictures::profilesAreConvertedToSrgb() {
    QFETCH(QString, profile);
    QFETCH(QString, format);
    QFETCH(int, tolerance);
    const QString srgb = path(QStringLiteral("srgb.icc"));
    const QString wide = path(QStringLiteral("wide.icc"));
    QVERIFY(Write(srgb, Srgb()));
    QVERIFY(Write(wide, profile == QLatin1String("adobe") ? AdobeRgb() : DisplayP3()));
    // The sRGB scene's pixels turned into the wide space, its profile embedded: shown without
    // the profile, the red would read about #DA0100 (Adobe RGB) or #EA3323 (Display P3). Written
    // as true colour: heif-enc 1.15 mixes up the channels of a PNG with a palette.
    const QString widePng = path(QStringLiteral("wide.png"));
    QVERIFY(Ran(Run(Convert(), {scene(400, 300), QStringLiteral("-profile"), srgb,
                                QStringLiteral("-profile"), wide, QStringLiteral("-depth"),
                                QStringLiteral("8"), QStringLiteral("PNG24:") + widePng})));
    const QString picture = path(QStringLiteral("Display.") + format);
    if (format == QLatin1String("png"))
        QVERIFY(QFile::copy(widePng, picture));
    else if (format == QLatin1String("jpg") || format == QLatin1String("tif"))
        QVERIFY(Ran(
            Run(Convert(), {widePng, QStringLiteral("-quality"), QStringLiteral("100"),
                            QStringLiteral("-sampling-factor"), QStringLiteral("1x1"), picture})));
    else if (format == QLatin1String("heic"))
        QVERIFY(Ran(Run(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("95"),
                                                     QStringLiteral("--enable-two-colr-boxes"),
                                                     widePng, QStringLiteral("-o"), picture})));
    else if (format == QLatin1String("webp"))
        QVERIFY(
            Ran(Run(QStringLiteral("cwebp"), {QStringLiteral("-quiet"), QStringLiteral("-lossless"),
                                              QStringLiteral("-metadata"), QStringLiteral("icc"),
                                              widePng, QStringLiteral("-o"), picture})));
    else
        QVERIFY(Ran(Run(QStringLiteral("avifenc"),
                        {QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("-y"),
                         QStringLiteral("444"), QStringLiteral("--min"), QStringLiteral("0"),
                         QStringLiteral("--max"), QStringLiteral("4"), widePng, picture})));

    const QImage published = converted(picture, 200);
    QCOMPARE(published.size(), QSize(200, 150));
    const QList<QRgb> corners = Corners(published);
    // Relative colorimetric conversion gives back the sRGB primaries up to rounding (the red
    // about #FE0000).
    const QList<QRgb> expected{TopLeft, TopRight, BottomLeft, BottomRight};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(Near(corners[i], expected[i], tolerance),
                 qPrintable(QStringLiteral("corner %1 is %2, not about %3")
                                .arg(i)
                                .arg(Hex(corners[i]), Hex(expected[i]))));
}

void TestPhonePictures::phoneFormatsAreTaken_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("HEIC") << "Display.HEIC";
    QTest::newRow("heif") << "Display.heif";
    QTest::newRow("WebP") << "Display.WebP";
    QTest::newRow("avif") << "Display.avif";
    QTest::newRow("AVIF") << "Display.AVIF";
}

void TestPhonePictures::phoneFormatsAreTaken() {
    QFETCH(QString, name);
    QVERIFY(PictureFormats::isPictureExtension(name));
    const QString source = scene(400, 300);
    const QString picture = path(name);
    const QString kind = name.section(u'.', -1).toLower();
    if (kind == QLatin1String("webp"))
        QVERIFY(Ran(Run(QStringLiteral("cwebp"),
                        {QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("90"),
                         source, QStringLiteral("-o"), picture})));
    else if (kind == QLatin1String("avif"))
        QVERIFY(Ran(Run(QStringLiteral("avifenc"),
                        {QStringLiteral("-s"), QStringLiteral("10"), source, picture})));
    else
        QVERIFY(Ran(Run(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("90"),
                                                     source, QStringLiteral("-o"), picture})));
    const PictureReader reader(picture);
    QCOMPARE(reader.size(), QSize(400, 300));
    QCOMPARE(reader.format(), kind == QLatin1String("heic") ? QByteArray("heif") : kind.toLatin1());
    const QImage published = converted(picture, 200);
    QCOMPARE(published.size(), QSize(200, 150));
    const QList<QRgb> corners = Corners(published);
    const QList<QRgb> expected{TopLeft, TopRight, BottomLeft, BottomRight};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(Near(corners[i], expected[i], 24), qPrintable(Hex(corners[i])));
}

void TestPhonePictures::damagedPhoneFormatsAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("keep");
    for (const char* name : {"Display.heic", "Display.webp", "Display.avif"}) {
        QTest::addRow("%s, header only", name) << QString::fromLatin1(name) << 40;
        QTest::addRow("%s, cut in half", name) << QString::fromLatin1(name) << -2;
    }
}

void TestPhonePictures::damagedPhoneFormatsAreRefused() {
    QFETCH(QString, name);
    QFETCH(int, keep);
    const QString source = scene(400, 300);
    const QString whole = path(QStringLiteral("whole.") + name.section(u'.', -1));
    if (name.endsWith(QLatin1String("webp")))
        QVERIFY(Ran(Run(QStringLiteral("cwebp"),
                        {QStringLiteral("-quiet"), source, QStringLiteral("-o"), whole})));
    else if (name.endsWith(QLatin1String("avif")))
        QVERIFY(Ran(Run(QStringLiteral("avifenc"),
                        {QStringLiteral("-s"), QStringLiteral("10"), source, whole})));
    else
        QVERIFY(Ran(Run(QStringLiteral("heif-enc"), {source, QStringLiteral("-o"), whole})));
    QFile file(whole);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(Write(path(name), bytes.left(keep > 0 ? keep : bytes.size() / -keep)));
    const QString target = path(QStringLiteral("Sep22-4615.jpg"));
    try {
        PicturePipeline::convertFile(path(name), target, 200, 30);
        QFAIL("a damaged picture was converted");
    } catch (const CommandError& error) {
        QCOMPARE(error.message(), PictureFormats::unsupportedText());
    }
    QVERIFY(!QFile::exists(target));
}

void TestPhonePictures::publishedJpegCarriesNoMetadata() {
    const QString picture = path(QStringLiteral("Display.jpg"));
    QVERIFY(Ran(Run(Convert(),
                    {scene(400, 300), QStringLiteral("-quality"), QStringLiteral("95"), picture})));
    const QString icc = path(QStringLiteral("wide.icc"));
    QVERIFY(Write(icc, AdobeRgb()));
    QVERIFY(
        Ran(Run(QStringLiteral("exiftool"),
                {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                 QStringLiteral("-GPSLatitude=50.9413"), QStringLiteral("-GPSLatitudeRef=N"),
                 QStringLiteral("-GPSLongitude=6.9583"), QStringLiteral("-GPSLongitudeRef=E"),
                 QStringLiteral("-SerialNumber=CAM-0042-7781"),
                 QStringLiteral("-BodySerialNumber=CAM-0042-7781"),
                 QStringLiteral("-LensSerialNumber=LENS-99"), QStringLiteral("-Make=Phonemaker"),
                 QStringLiteral("-Model=Pocket 9"), QStringLiteral("-Artist=Jo Blogger"),
                 QStringLiteral("-DateTimeOriginal=2014:09:22 14:46:15"),
                 QStringLiteral("-XMP:Creator=Jo Blogger"), QStringLiteral("-IPTC:City=Cologne"),
                 QStringLiteral("-Comment=holiday"), QStringLiteral("-Orientation#=1"),
                 QStringLiteral("-ICC_Profile<=") + icc, picture})));

    auto tags = [](const QString& file) {
        const QByteArray json =
            Run(QStringLiteral("exiftool"),
                {QStringLiteral("-j"), QStringLiteral("-a"), QStringLiteral("-G1"), file});
        return QJsonDocument::fromJson(json).array().first().toObject();
    };
    // The fixture holds what it should.
    const QJsonObject original = tags(picture);
    QCOMPARE(original.value(QStringLiteral("GPS:GPSLatitudeRef")).toString(),
             QStringLiteral("North"));
    QCOMPARE(original.value(QStringLiteral("ExifIFD:SerialNumber")).toString(),
             QStringLiteral("CAM-0042-7781"));

    const QString target = path(QStringLiteral("Sep22-4615.jpg"));
    PicturePipeline::convertFile(picture, target, 200, 30);
    const QJsonObject published = tags(target);
    QVERIFY(!published.isEmpty());
    // Only what exiftool says about the file itself and the JFIF header the JPEG needs.
    const QStringList allowed{QStringLiteral("SourceFile"), QStringLiteral("ExifTool"),
                              QStringLiteral("System"),     QStringLiteral("File"),
                              QStringLiteral("JFIF"),       QStringLiteral("Composite")};
    for (auto it = published.constBegin(); it != published.constEnd(); ++it) {
        const QString group = it.key().section(u':', 0, 0);
        QVERIFY2(allowed.contains(group),
                 qPrintable(QStringLiteral("the published JPEG carries %1 = %2")
                                .arg(it.key(), it.value().toVariant().toString())));
    }
    QCOMPARE(published.value(QStringLiteral("File:ImageWidth")).toInt(), 200);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const char* text : {"Phonemaker", "CAM-0042", "Blogger", "Cologne", "holiday", "Exif"})
        QVERIFY2(!bytes.contains(text), text);
}

QTEST_GUILESS_MAIN(TestPhonePictures)
#include "tst_phone_pictures.moc"
