#pragma once

// Pictures as phones and cameras make them, made at test time with the Debian tools that make
// them elsewhere too: ImageMagick's convert (turns, colour profiles, TIFF), exiftool (tags),
// heif-enc, cwebp and avifenc. The scene is small and asymmetric: four quadrants of different
// colours, so every turn and flip and every colour shift shows in its corners.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <lcms2.h>

namespace PhonePictures {

// Upright: red top left, green top right, blue bottom left, white bottom right.
inline const QRgb TopLeft = qRgb(255, 0, 0);
inline const QRgb TopRight = qRgb(0, 255, 0);
inline const QRgb BottomLeft = qRgb(0, 0, 255);
inline const QRgb BottomRight = qRgb(255, 255, 255);

inline QImage Scene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(
                x, y, bottom ? (right ? BottomRight : BottomLeft) : (right ? TopRight : TopLeft));
        }
    return image;
}

// Runs a tool; returns its standard output, or fails the test with its error output.
inline QByteArray Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s %s failed: %s %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 qPrintable(process.errorString()), process.readAllStandardError().constData());
        return QByteArray("FAILED");
    }
    return process.readAllStandardOutput();
}

// ImageMagick's own convert, not a wrapper of the same name earlier in PATH.
inline QString Convert() {
    return QFile::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                             : QStringLiteral("convert");
}

inline bool Ran(const QByteArray& output) {
    return output != "FAILED";
}

// ICC profiles made with LittleCMS: Adobe RGB (1998) with its gamma of 563/256, Display P3 with
// the sRGB curve, and sRGB itself.
inline QByteArray SavedProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray data(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, data.data(), &size);
    cmsCloseProfile(profile);
    return data;
}

inline QByteArray RgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray data = SavedProfile(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(curve);
    return data;
}

inline QByteArray AdobeRgb() {
    return RgbProfile({{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                      cmsBuildGamma(nullptr, 563.0 / 256.0));
}

inline QByteArray DisplayP3() {
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return RgbProfile({{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}},
                      cmsBuildParametricToneCurve(nullptr, 4, srgb));
}

inline QByteArray Srgb() {
    return SavedProfile(cmsCreate_sRGBProfile());
}

inline bool Write(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// True when every channel of `actual` is within `tolerance` of `expected`.
inline bool Near(QRgb actual, QRgb expected, int tolerance) {
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

inline QString Hex(QRgb colour) {
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// The pixels a little inside each corner, away from the edges that lossy coders soften.
inline QList<QRgb> Corners(const QImage& image) {
    const int dx = std::max(1, image.width() / 8), dy = std::max(1, image.height() / 8);
    return {image.pixel(dx, dy), image.pixel(image.width() - 1 - dx, dy),
            image.pixel(dx, image.height() - 1 - dy),
            image.pixel(image.width() - 1 - dx, image.height() - 1 - dy)};
}

} // namespace PhonePictures
