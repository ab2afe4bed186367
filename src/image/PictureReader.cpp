#include "image/PictureReader.h"

#include "core/CommandError.h"
#include "core/SystemError.h"
#include "image/ColourProfile.h"
#include "image/FileChecks.h"
#include "image/PictureDecoders.h"
#include "image/PictureFormats.h"
#include "image/PictureOrientation.h"
#include "image/PictureScaler.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// The libraries report fatal errors by calling back into us; we leave them with longjmp to the
// function that started the decoding. Those functions keep every C++ object outside their own
// frame (in the job they are handed), so the jump skips no destructor.

[[noreturn]] void unsupported() {
    throw CommandError(PictureFormats::unsupportedText());
}

// Copies one stretched row into the target rows that take source row `sourceRow`, advancing
// `next` past them. Rows of the target repeat a source row when the picture is enlarged.
void emitRows(QImage& result, const std::vector<int>& rows, int& next, int sourceRow,
              const unsigned char* pixels, int bytesPerPixel, const std::vector<int>& columns) {
    const int first = next;
    while (next < result.height() && rows[std::size_t(next)] == sourceRow) {
        if (next == first)
            PictureScaler::stretchRow(pixels, bytesPerPixel, columns, result.scanLine(next));
        else
            std::memcpy(result.scanLine(next), result.constScanLine(first),
                        std::size_t(result.width()) * 3);
        ++next;
    }
}

// ---- JPEG ----

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings about missing or garbled entropy data mean the picture is damaged or truncated:
// libjpeg would go on and fill the rest with grey, we refuse the file instead. Harmless
// warnings (stray bytes between markers, which many cameras write) are let through.
void jpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
        jpegFail(cinfo);
    default:
        ++cinfo->err->num_warnings;
    }
}

struct JpegJob {
    std::FILE* file = nullptr;
    bool headerOnly = false;
    QSize size;
    QImage* result = nullptr;
    // From the Exif segment, and (when pixels are decoded) the ICC profile of the APP2 segments.
    int orientation = 1;
    QByteArray icc;
    std::vector<unsigned char> row;
    std::vector<unsigned char> rgb;
    std::vector<int> columns;
    std::vector<int> rows;
};

// CMYK pictures (as written by print software) come inverted when they carry an Adobe marker.
void cmykToRgb(const unsigned char* cmyk, int width, bool inverted, unsigned char* rgb) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<unsigned char>((v * k + 127u) / 255u);
        }
    }
}

bool runJpeg(JpegJob& job) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegFail;
    errors.pub.emit_message = jpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Progressive pictures need their coefficients in memory; a hostile header must not make
    // that unbounded.
    cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_stdio_src(&cinfo, job.file);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (!job.headerOnly)
        jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    job.size = QSize(int(cinfo.image_width), int(cinfo.image_height));
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
            std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
            job.orientation = PictureOrientation::fromExif(marker->data, marker->data_length);
            break;
        }
    }
    if (!job.headerOnly) {
        JOCTET* icc = nullptr;
        unsigned int iccLength = 0;
        if (jpeg_read_icc_profile(&cinfo, &icc, &iccLength) && icc) {
            job.icc = QByteArray(reinterpret_cast<const char*>(icc), qsizetype(iccLength));
            std::free(icc);
        }
    }
    if (job.headerOnly ||
        !PictureFormats::isAcceptableSize(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return job.headerOnly;
    }

    QImage& result = *job.result;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The smallest scale of eighths whose width still reaches the target: the decoder then does
    // most of the shrinking in the DCT, cheaply, and the stretch picks whole pixels from there.
    for (unsigned num = 1; num <= 8; ++num) {
        cinfo.scale_num = num;
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
        if (int(cinfo.output_width) >= result.width())
            break;
    }
    jpeg_start_decompress(&cinfo);

    const int width = int(cinfo.output_width);
    job.row.resize(std::size_t(width) * std::size_t(cinfo.output_components));
    if (cmyk)
        job.rgb.resize(std::size_t(width) * 3);
    job.columns = PictureScaler::sampleMap(width, result.width());
    job.rows = PictureScaler::sampleMap(int(cinfo.output_height), result.height());
    int next = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int sourceRow = int(cinfo.output_scanline);
        JSAMPROW line = job.row.data();
        jpeg_read_scanlines(&cinfo, &line, 1);
        if (next >= result.height() || job.rows[std::size_t(next)] != sourceRow)
            continue;
        const unsigned char* pixels = job.row.data();
        if (cmyk) {
            cmykToRgb(job.row.data(), width, cinfo.saw_Adobe_marker, job.rgb.data());
            pixels = job.rgb.data();
        }
        emitRows(result, job.rows, next, sourceRow, pixels, 3, job.columns);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return next == result.height();
}

// ---- PNG ----

[[noreturn]] void pngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

struct PngJob {
    std::FILE* file = nullptr;
    bool headerOnly = false;
    QSize size;
    QImage* result = nullptr;
    QByteArray icc;
    std::vector<unsigned char> row;
    std::vector<unsigned char> kept;
    std::vector<int> keptIndex;
    std::vector<int> columns;
    std::vector<int> rows;
};

bool runPng(PngJob& job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, job.file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    job.size = QSize(int(std::min<png_uint_32>(width, INT_MAX)),
                     int(std::min<png_uint_32>(height, INT_MAX)));
    if (job.headerOnly || !PictureFormats::isAcceptableSize(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return job.headerOnly;
    }

    // Everything becomes 8-bit RGB or RGBA: palettes and low bit depths expanded, transparency
    // chunks turned into alpha, 16-bit samples scaled down, grey spread over three channels.
    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &profileName, &compression, &profile, &profileLength) && profile)
        job.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength));

    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (channels != 3 && channels != 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    QImage& result = *job.result;
    job.columns = PictureScaler::sampleMap(int(width), result.width());
    job.rows = PictureScaler::sampleMap(int(height), result.height());
    job.row.resize(rowBytes);
    int next = 0;
    if (passes == 1) {
        // Row by row: only one source row is ever held.
        for (int r = 0; r < int(height); ++r) {
            png_read_row(png, job.row.data(), nullptr);
            emitRows(result, job.rows, next, r, job.row.data(), channels, job.columns);
        }
    } else {
        // An interlaced picture fills each row over seven passes, so the rows the target takes
        // are kept whole until the last pass; the others go through a scratch row.
        job.keptIndex.assign(height, -1);
        int kept = 0;
        for (int r : job.rows)
            if (job.keptIndex[std::size_t(r)] < 0)
                job.keptIndex[std::size_t(r)] = kept++;
        job.kept.assign(std::size_t(kept) * rowBytes, 0);
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 r = 0; r < height; ++r) {
                const int index = job.keptIndex[r];
                png_read_row(png,
                             index < 0 ? job.row.data()
                                       : job.kept.data() + std::size_t(index) * rowBytes,
                             nullptr);
            }
        }
        for (png_uint_32 r = 0; r < height; ++r) {
            const int index = job.keptIndex[r];
            if (index >= 0)
                emitRows(result, job.rows, next, int(r),
                         job.kept.data() + std::size_t(index) * rowBytes, channels, job.columns);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return next == result.height();
}

// Opens the file for the C libraries; closes it however the decoding ends.
class CFile {
public:
    explicit CFile(const QString& path) : m_file(std::fopen(QFile::encodeName(path), "rb")) {
        if (!m_file)
            throw CommandError(QCoreApplication::translate("PictureReader", "Cannot open %1: %2")
                                   .arg(path, systemErrorText(errno)));
    }
    ~CFile() { std::fclose(m_file); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    std::FILE* get() const { return m_file; }

private:
    std::FILE* m_file;
};

} // namespace

PictureReader::PictureReader(const QString& path) : m_path(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QCoreApplication::translate("PictureReader", "Cannot open %1: %2")
                               .arg(path, file.errorString()));
    const QByteArray magic = file.read(64);
    file.close();
    const PictureDecoders::Codec codec = PictureDecoders::codecOf(magic);

    if (magic.startsWith("\xFF\xD8\xFF")) {
        m_kind = Kind::Jpeg;
        m_format = "jpeg";
        CFile input(path);
        JpegJob job;
        job.file = input.get();
        job.headerOnly = true;
        if (!runJpeg(job))
            unsupported();
        m_storedSize = job.size;
        m_orientation = job.orientation;
    } else if (magic.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8))) {
        m_kind = Kind::Png;
        m_format = "png";
        CFile input(path);
        PngJob job;
        job.file = input.get();
        job.headerOnly = true;
        if (!runPng(job))
            unsupported();
        m_storedSize = job.size;
    } else if (codec != PictureDecoders::Codec::None) {
        static const struct {
            PictureDecoders::Codec codec;
            Kind kind;
            const char* name;
        } kinds[] = {{PictureDecoders::Codec::Heif, Kind::Heif, "heif"},
                     {PictureDecoders::Codec::Webp, Kind::Webp, "webp"},
                     {PictureDecoders::Codec::Avif, Kind::Avif, "avif"}};
        for (const auto& entry : kinds)
            if (entry.codec == codec) {
                m_kind = entry.kind;
                m_format = entry.name;
            }
        const PictureDecoders::Picture header = PictureDecoders::read(path, codec, false);
        m_storedSize = header.size;
        m_orientation = header.orientation;
    } else {
        PictureFormats::limitQtDecoding();
        QImageReader reader(path);
        if (!reader.canRead())
            unsupported();
        m_format = reader.format();
        if ((m_format == "gif" && !FileChecks::gifIsComplete(path)) ||
            (m_format == "bmp" && !FileChecks::bmpIsComplete(path)))
            unsupported();
        // Qt turns TIFF pictures upright itself (autoTransform); the size it gives is the
        // stored one.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        // Qt's GIF plugin tells the first frame's size but paints every frame onto the canvas
        // and returns that: the canvas is the picture's size.
        m_size = m_format == "gif" ? FileChecks::gifCanvas(path) : reader.size();
        if (m_size.isValid() &&
            qint64(m_size.width()) * m_size.height() * 4 > PictureFormats::WholeDecodeBudget)
            unsupported();
        if (!m_size.isValid()) {
            // This plugin tells the size only by decoding.
            reader.setAutoTransform(false);
            const QImage picture = reader.read();
            if (picture.isNull())
                unsupported();
            m_size = picture.size();
            if (qint64(m_size.width()) * m_size.height() * 4 > PictureFormats::WholeDecodeBudget)
                unsupported();
        }
        m_storedSize = m_size;
        if (turned)
            m_size.transpose();
        checkSize();
        return;
    }
    m_size = PictureOrientation::shownSize(m_storedSize, m_orientation);
    checkSize();
}

void PictureReader::checkSize() const {
    if (!PictureFormats::isAcceptableSize(m_size.width(), m_size.height()))
        unsupported();
}

QImage PictureReader::readStretched(QSize target) const {
    if (target.isEmpty())
        unsupported();
    QByteArray icc;
    QImage result =
        readStretchedAsStored(PictureOrientation::shownSize(target, m_orientation), icc);
    if (m_orientation != 1) {
        result = PictureOrientation::upright(result, m_orientation);
        if (result.format() != QImage::Format_RGB888)
            result = result.convertToFormat(QImage::Format_RGB888);
        if (result.isNull() || result.size() != target)
            unsupported();
    }
    ColourProfile::toSrgb(result, icc);
    return result;
}

QImage PictureReader::readStretchedAsStored(QSize target, QByteArray& icc) const {
    if (m_kind == Kind::Other) {
        PictureFormats::limitQtDecoding();
        QImageReader reader(m_path);
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        if (picture.isNull() ||
            !PictureFormats::isAcceptableSize(picture.width(), picture.height()))
            unsupported();
        icc = picture.colorSpace().iccProfile();
        QImage stretched = PictureScaler::stretch(picture, target);
        if (stretched.isNull())
            unsupported();
        return stretched;
    }
    if (m_kind == Kind::Heif || m_kind == Kind::Webp || m_kind == Kind::Avif) {
        const PictureDecoders::Codec codec = m_kind == Kind::Heif   ? PictureDecoders::Codec::Heif
                                             : m_kind == Kind::Webp ? PictureDecoders::Codec::Webp
                                                                    : PictureDecoders::Codec::Avif;
        const PictureDecoders::Picture picture = PictureDecoders::read(m_path, codec, true, target);
        if (picture.size != m_storedSize || picture.pixels.size() != target)
            unsupported();
        icc = picture.icc;
        return picture.pixels;
    }

    QImage result(target, QImage::Format_RGB888);
    if (result.isNull())
        unsupported();
    CFile input(m_path);
    bool ok = false;
    if (m_kind == Kind::Jpeg) {
        JpegJob job;
        job.file = input.get();
        job.result = &result;
        ok = runJpeg(job) && job.size == m_storedSize;
        icc = job.icc;
    } else {
        PngJob job;
        job.file = input.get();
        job.result = &result;
        ok = runPng(job) && job.size == m_storedSize;
        icc = job.icc;
    }
    if (!ok)
        unsupported();
    return result;
}
