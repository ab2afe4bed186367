// A 4000 x 3000 photo-like picture as HEIC, WebP or AVIF (the first argument: heif, webp or
// avif), converted at width step 8 (600 pixels) and quality step 3, against the format's own
// decoder tool on the same file:
//   heif: `heif-convert -q 30 FILE OUT.jpg` (libheif's tool writes the JPEG itself; it has no
//         way to hand its pixels to a pipe)
//   webp: `dwebp -scale 600 450 -ppm FILE -o - | cjpeg -quality 30`
//   avif: `avifdec -q 30 FILE OUT.jpg` (likewise writes the JPEG itself)
// The bar: a ratio of at most 1.0.

#include "BenchSupport.h"

#include <QImageWriter>

int main(int argc, char* argv[]) {
    if (argc == 6 && std::strcmp(argv[1], "--measure") == 0)
        return BenchSupport::MeasureChild(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    const QString kind = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (kind != QLatin1String("heif") && kind != QLatin1String("webp") &&
        kind != QLatin1String("avif")) {
        std::fprintf(stderr, "usage: %s heif|webp|avif\n", argv[0]);
        return 2;
    }

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    if (!QImageWriter(png, "png").write(BenchSupport::Photo(4000, 3000)))
        return 2;
    const QString extension = kind == QLatin1String("heif") ? QStringLiteral("heic") : kind;
    const QString source = dir.filePath(QStringLiteral("photo.") + extension);
    const QString target = dir.filePath(QStringLiteral("Sep22-4615.jpg"));
    const QString reference = dir.filePath(QStringLiteral("reference.jpg"));
    QString make, command;
    if (kind == QLatin1String("heif")) {
        make = QStringLiteral("heif-enc -q 80 '%1' -o '%2' > /dev/null").arg(png, source);
        command = QStringLiteral("heif-convert -q 30 '%1' '%2' > /dev/null").arg(source, reference);
    } else if (kind == QLatin1String("webp")) {
        make = QStringLiteral("cwebp -quiet -q 80 '%1' -o '%2'").arg(png, source);
        command = QStringLiteral("dwebp -quiet -scale 600 450 -ppm '%1' -o - | cjpeg -quality 30 "
                                 "> '%2'")
                      .arg(source, reference);
    } else {
        make = QStringLiteral("avifenc -s 8 '%1' '%2' > /dev/null").arg(png, source);
        command = QStringLiteral("avifdec -q 30 '%1' '%2' > /dev/null").arg(source, reference);
    }
    BenchSupport::TimeCommand(make);
    double processPeak = 0;
    const double memory =
        BenchSupport::MeasureMemoryMiB(argv[0], source, target, 600, 30, &processPeak);
    const QString title =
        QStringLiteral("4000 x 3000 %1 to 600 pixels wide at quality 30").arg(extension.toUpper());
    return BenchSupport::Compare(
        qPrintable(title), command,
        [&] { return BenchSupport::TimeConversion(source, target, 600, 30); }, memory, processPeak);
}
