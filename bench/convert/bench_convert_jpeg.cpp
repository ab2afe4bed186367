// A 6000 x 4000 photo-like JPEG (quality 90) converted at width step 8 (600 pixels) and quality
// step 3, against `djpeg -scale 1/8 FILE | cjpeg -quality 30` on the same file. The bar: a ratio
// of at most 1.0, and the conversion's peak memory below 32 MiB.

#include "BenchSupport.h"

#include "image/JpegWriter.h"

int main(int argc, char* argv[]) {
    if (argc == 6 && std::strcmp(argv[1], "--measure") == 0)
        return BenchSupport::MeasureChild(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("photo.jpg"));
    const QString target = dir.filePath(QStringLiteral("Sep22-4615.jpg"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(JpegWriter::encode(BenchSupport::Photo(6000, 4000), 90)) <= 0)
            return 2;
    }
    double processPeak = 0;
    const double memory =
        BenchSupport::MeasureMemoryMiB(argv[0], source, target, 600, 30, &processPeak);
    const QString reference = QStringLiteral("djpeg -scale 1/8 '%1' | cjpeg -quality 30 > '%2'")
                                  .arg(source, dir.filePath(QStringLiteral("reference.jpg")));
    return BenchSupport::Compare(
        "6000 x 4000 JPEG (quality 90) to 600 pixels wide at quality 30", reference,
        [&] { return BenchSupport::TimeConversion(source, target, 600, 30); }, memory, processPeak);
}
