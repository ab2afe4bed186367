// A 4000 x 3000 photo-like PNG converted at width step 8 (600 pixels, quality step 3), against
// `vipsthumbnail FILE -s 600x` on the same file. The bar: a ratio of at most 1.0.

#include "BenchSupport.h"

#include <QImageWriter>

int main(int argc, char* argv[]) {
    if (argc == 6 && std::strcmp(argv[1], "--measure") == 0)
        return BenchSupport::MeasureChild(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("photo.png"));
    const QString target = dir.filePath(QStringLiteral("Sep22-4615.jpg"));
    QImageWriter writer(source, "png");
    if (!writer.write(BenchSupport::Photo(4000, 3000)))
        return 2;
    double processPeak = 0;
    const double memory =
        BenchSupport::MeasureMemoryMiB(argv[0], source, target, 600, 30, &processPeak);
    const QString reference = QStringLiteral("vipsthumbnail '%1' -s 600x -o '%2'")
                                  .arg(source, dir.filePath(QStringLiteral("reference.jpg")));
    return BenchSupport::Compare(
        "4000 x 3000 PNG to 600 pixels wide at quality 30", reference,
        [&] { return BenchSupport::TimeConversion(source, target, 600, 30); }, memory, processPeak);
}
