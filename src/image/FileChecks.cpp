#include "image/FileChecks.h"

#include <QFile>
#include <QtEndian>

namespace FileChecks {

namespace {

// Skips a chain of data sub-blocks (length byte, data) up to its empty terminator.
bool skipSubBlocks(QFile& file) {
    for (;;) {
        char length = 0;
        // Running out of bytes before the empty block means the chain was cut off.
        if (!file.getChar(&length))
            return false;
        if (length == 0)
            return true;
        // Without the cast a length of 200 could be read as a negative char and move the position
        // backwards.
        const qint64 next = file.pos() + quint8(length);
        // The size is compared first because QFile can seek past the end without failing.
        if (next > file.size() || !file.seek(next))
            return false;
    }
}

} // namespace

bool gifIsComplete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(13);
    if (header.size() != 13 || !(header.startsWith("GIF87a") || header.startsWith("GIF89a")))
        return false;
    const quint8 flags = quint8(header[10]);
    if (flags & 0x80) {
        // Three bytes for each of 2^(n+1) colours, n being the low three bits: n = 0 gives 6
        // bytes, n = 7 gives 768.
        const qint64 table = 3LL << ((flags & 0x07) + 1);
        if (file.pos() + table > file.size() || !file.seek(file.pos() + table))
            return false;
    }
    int images = 0;
    for (;;) {
        char kind = 0;
        if (!file.getChar(&kind))
            return false;
        switch (quint8(kind)) {
        case 0x3B: // trailer
            // A trailer with no image before it does not count as a complete picture; bytes after
            // the trailer are not looked at.
            return images > 0;
        case 0x21: { // extension: label, then sub-blocks
            char label = 0;
            // The label's value does not matter, as every kind of extension is passed over in the
            // same way.
            if (!file.getChar(&label) || !skipSubBlocks(file))
                return false;
            break;
        }
        case 0x2C: { // image: descriptor, optional colour table, LZW code size, sub-blocks
            const QByteArray descriptor = file.read(9);
            if (descriptor.size() != 9)
                return false;
            const quint8 imageFlags = quint8(descriptor[8]);
            if (imageFlags & 0x80) {
                const qint64 table = 3LL << ((imageFlags & 0x07) + 1);
                if (file.pos() + table > file.size() || !file.seek(file.pos() + table))
                    return false;
            }
            char codeSize = 0;
            if (!file.getChar(&codeSize) || !skipSubBlocks(file))
                return false;
            ++images;
            break;
        }
        default:
            return false;
        }
    }
}

QSize gifCanvas(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    const QByteArray header = file.read(10);
    if (header.size() != 10 || !(header.startsWith("GIF87a") || header.startsWith("GIF89a")))
        return QSize();
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    return QSize(qFromLittleEndian<quint16>(bytes + 6), qFromLittleEndian<quint16>(bytes + 8));
}

bool bmpIsComplete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(54);
    if (header.size() < 30 || !header.startsWith("BM"))
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    const quint32 offset = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(bytes + 14);
    // The information header must be there as far as it is read: the core header whole, any
    // later one up to its compression and colour fields.
    if (header.size() < 14 + qint64(infoSize == 12 ? 12 : 40) || (infoSize != 12 && infoSize < 40))
        return false;
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = 0;
    if (infoSize == 12) { // OS/2 core header
        width = qFromLittleEndian<quint16>(bytes + 18);
        height = qFromLittleEndian<quint16>(bytes + 20);
        bits = qFromLittleEndian<quint16>(bytes + 24);
    } else {
        if (header.size() < 34)
            return false;
        width = qFromLittleEndian<qint32>(bytes + 18);
        height = qFromLittleEndian<qint32>(bytes + 22);
        bits = qFromLittleEndian<quint16>(bytes + 28);
        compression = qFromLittleEndian<quint32>(bytes + 30);
    }
    if (width <= 0 || height == 0 || bits == 0 || bits > 32 || offset > file.size())
        return false;
    // Run-length data (RLE8 for 8 bits, RLE4 for 4 bits) cannot be measured by its header: it
    // counts as complete. Any other compression is none that Qt reads: its plugin would paint
    // the whole announced picture in one colour, so the file counts as damaged.
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4))
        return true;
    // BI_RGB and BI_BITFIELDS store every row uncompressed.
    if (compression != 0 && compression != 3)
        return false;
    const qint64 rowBytes = ((width * bits + 31) / 32) * 4;
    return qint64(offset) + rowBytes * qAbs(height) <= file.size();
}

} // namespace FileChecks
