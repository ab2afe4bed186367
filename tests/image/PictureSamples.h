#pragma once

// Pictures and picture files made on the spot for the picture tests: no large fixture files.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdio>
#include <png.h>

namespace PictureSamples {

// Sharp rectangular blocks of clearly different colours, `columns` x `rows` blocks.
inline QImage Blocks(int width, int height, int columns = 7, int rows = 5) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int block = (y * rows / height) * columns + x * columns / width;
            image.setPixelColor(x, y,
                                QColor::fromHsv((block * 47) % 360, 255, 80 + (block * 29) % 176));
        }
    return image;
}

// A small photo-like picture: smooth gradients with some texture.
inline QImage Photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int noise = ((x * 7919 + y * 104729) ^ (x * y)) % 23;
            line[3 * x] = uchar((x * 255 / width + noise) % 256);
            line[3 * x + 1] = uchar((y * 255 / height + 2 * noise) % 256);
            line[3 * x + 2] = uchar(((x + y) * 128 / (width + height) + 60 + noise) % 256);
        }
    }
    return image;
}

// A GIF with a 256-colour palette, its LZW data written with literal codes only (a clear code
// before the dictionary would need wider codes). Pixels are mapped to the palette entry of the
// nearest colour among the picture's first 256 distinct colours.
inline QByteArray Gif(const QImage& picture) {
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> table = indexed.colorTable();
    table.resize(256);
    QByteArray out("GIF89a");
    auto word = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    word(indexed.width());
    word(indexed.height());
    out.append(char(0xF7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (QRgb rgb : table) {
        out.append(char(qRed(rgb)));
        out.append(char(qGreen(rgb)));
        out.append(char(qBlue(rgb)));
    }
    out.append(char(0x2C));
    word(0);
    word(0);
    word(indexed.width());
    word(indexed.height());
    out.append(char(0));
    out.append(char(8)); // LZW minimum code size

    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    auto code = [&](int c) {
        bits |= quint32(c) << count;
        count += 9;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 0;
    code(256);
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear == 250) {
                code(256);
                sinceClear = 0;
            }
            code(indexed.pixelIndex(x, y));
            ++sinceClear;
        }
    code(257);
    if (count > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

// A PNG written by libpng, optionally Adam7-interlaced (Qt writes only non-interlaced ones).
inline bool WritePng(const QString& path, const QImage& picture, bool interlaced) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::FILE* file = std::fopen(QFile::encodeName(path), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8,
                 PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < rgb.height(); ++y)
            png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

inline quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file whose header claims width x height, with a correct checksum, followed by the data
// of a small picture.
inline QByteArray PngClaiming(const QByteArray& png, quint32 width, quint32 height) {
    QByteArray patched = png;
    // Signature (8), then the IHDR chunk: length (4), "IHDR" (4), width, height, ...
    auto put32 = [&patched](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            patched[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, width);
    put32(20, height);
    put32(29, Crc32(patched.mid(12, 17)));
    return patched;
}

// The markers of a JPEG file up to its scan.
struct JpegInfo {
    bool jfif = false;
    bool baseline = false;    // SOF0
    bool progressive = false; // SOF2
    int width = 0, height = 0, components = 0;
    QList<int> luminance; // table 0 in zigzag order
};

inline JpegInfo ParseJpeg(const QByteArray& data) {
    JpegInfo info;
    if (data.size() < 4 || quint8(data[0]) != 0xFF || quint8(data[1]) != 0xD8)
        return info;
    qsizetype at = 2;
    while (at + 4 <= data.size() && quint8(data[at]) == 0xFF) {
        const int marker = quint8(data[at + 1]);
        const int length = (quint8(data[at + 2]) << 8) | quint8(data[at + 3]);
        const QByteArray body = data.mid(at + 4, length - 2);
        if (marker == 0xE0 && body.startsWith(QByteArray("JFIF\0", 5)))
            info.jfif = true;
        if (marker == 0xDB) {
            for (qsizetype t = 0; t + 65 <= body.size(); t += 65)
                if ((quint8(body[t]) & 0x0F) == 0 && (quint8(body[t]) >> 4) == 0) {
                    info.luminance.clear();
                    for (int i = 0; i < 64; ++i)
                        info.luminance.append(quint8(body[t + 1 + i]));
                }
        }
        if (marker == 0xC0 || marker == 0xC2) {
            info.baseline = marker == 0xC0;
            info.progressive = marker == 0xC2;
            info.height = (quint8(body[1]) << 8) | quint8(body[2]);
            info.width = (quint8(body[3]) << 8) | quint8(body[4]);
            info.components = quint8(body[5]);
        }
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return info;
}

} // namespace PictureSamples
