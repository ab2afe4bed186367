/*
 * Recognises HEIF, WebP and AVIF files by their leading bytes and reads their size, colour profile
 * and, on request, pixels. read passes the file to the reader of the given codec; each reader
 * takes the size from the header, checks it and collects the profile before it returns early or
 * decodes. Pixels that do not yet have the target size are stretched at the end of read, while
 * lossy still WebP pictures are sampled to it during colour conversion. Refusals are thrown as
 * CommandError, so library objects are held by owners that release them on the way out.
 */
#include "image/PictureDecoders.h"

#include "core/CommandError.h"
#include "image/ColourProfile.h"
#include "image/PictureFormats.h"
#include "image/PictureScaler.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <memory>
#include <vector>

#include <avif/avif.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/demux.h>

namespace PictureDecoders {

namespace {

// Being noreturn, it can end the Codec::None case of read without a break, and code after a failed
// check may rely on the check having passed.
[[noreturn]] void unsupported() {
    throw CommandError(PictureFormats::unsupportedText());
}

// Takes 64-bit sides so that AVIF's unsigned 32-bit ones arrive unchanged: 4294967295 is refused
// as too large instead of turning into -1.
void checkSize(qint64 width, qint64 height) {
    if (!PictureFormats::isAcceptableSize(width, height))
        unsupported();
}

// An RGBA8888 picture to decode into; refused when the memory for it cannot be had.
QImage canvas(QSize size) {
    QImage image(size, QImage::Format_RGBA8888);
    if (image.isNull())
        unsupported();
    return image;
}

// ---- HEIF ----

struct HeifContextFree {
    // These deleters let unique_ptr release libheif's C objects even when unsupported() throws
    // halfway through readHeif.
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifNclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// Returns the embedded ICC data as it is, or has a profile made from the primaries of an nclx
// description; the other nclx fields are not used. A profile that cannot be read gives an empty
// array, so the picture is still accepted, just without a profile.
QByteArray heifProfile(const heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
        if (icc.isEmpty() ||
            heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
            return QByteArray();
        return icc;
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* raw = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok)
            return QByteArray();
        // Ownership is taken only after the call has succeeded, and ends once the eight
        // coordinates have been passed on.
        const std::unique_ptr<heif_color_profile_nclx, HeifNclxFree> nclx(raw);
        const float primaries[8] = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                    nclx->color_primary_green_x, nclx->color_primary_green_y,
                                    nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                                    nclx->color_primary_white_x, nclx->color_primary_white_y};
        return ColourProfile::fromPrimaries(primaries);
    }
    default:
        return QByteArray();
    }
}

Picture readHeif(const QString& path, bool pixels) {
    // A function-local static runs heif_init on the first call only, and C++ makes other threads
    // that arrive meanwhile wait for it.
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    Q_UNUSED(initialised);
    // Context, handle and image are declared in the order they are obtained, so they are released
    // in reverse, the context last.
    const std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    if (!context)
        unsupported();
    // Has to be set before the file is read for the limit to apply to that read; checkSize below
    // still applies the full rule, including the pixel count.
    heif_context_set_maximum_image_size_limit(context.get(), PictureFormats::MaxSide);
    if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr)
            .code != heif_error_Ok)
        unsupported();
    // A HEIF file can hold several images; only the one it marks as primary is read.
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        unsupported();
    const std::unique_ptr<heif_image_handle, HeifHandleRelease> handle(rawHandle);
    Picture picture;
    // The handle's size is the one shown, with the file's turns applied.
    picture.size = QSize(heif_image_handle_get_width(handle.get()),
                         heif_image_handle_get_height(handle.get()));
    checkSize(picture.size.width(), picture.size.height());
    picture.icc = heifProfile(handle.get());
    if (!pixels)
        return picture;

    heif_image* rawImage = nullptr;
    // Null options mean libheif's defaults, which apply the file's turns, so the decoded size can
    // be compared with the handle's. Interleaved RGBA puts all four channels into one plane with
    // the byte order of Format_RGBA8888.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        unsupported();
    const std::unique_ptr<heif_image, HeifImageRelease> image(rawImage);
    const QSize decoded(heif_image_get_width(image.get(), heif_channel_interleaved),
                        heif_image_get_height(image.get(), heif_channel_interleaved));
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The copy below reads width * 4 bytes from each row, so a shorter stride would make it run
    // beyond the row. The size must match the header's, as callers may already have worked with
    // that one.
    if (!plane || decoded != picture.size || stride < decoded.width() * 4)
        unsupported();
    picture.pixels = canvas(decoded);
    // Copied row by row because the plane's stride may be larger than the pixels need: a width of
    // 1001 takes 4004 bytes per row, and whatever follows is padding.
    for (int y = 0; y < decoded.height(); ++y)
        std::memcpy(picture.pixels.scanLine(y), plane + std::size_t(y) * std::size_t(stride),
                    std::size_t(decoded.width()) * 4);
    return picture;
}

// ---- WebP ----

// A WebP file is read whole; one larger than the biggest accepted picture in 32-bit pixels can
// only be damaged.
QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QCoreApplication::translate("PictureReader", "Cannot open %1: %2")
                               .arg(path, file.errorString()));
    // The bound is 150,000,000 * 4 = 600,000,000 bytes, checked before readAll allocates anything.
    if (file.size() > PictureFormats::MaxPixels * 4)
        unsupported();
    QByteArray data = file.readAll();
    // readAll returns what it got without reporting an error, so a read that broke off shows only
    // in the length.
    if (data.size() != file.size())
        unsupported();
    return data;
}

struct WebpDemuxDelete {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// The demuxer refers to the bytes of data without copying them, so data has to outlive it. A file
// that cannot be demuxed or does not flag an ICC profile gives an empty array.
QByteArray webpProfile(const QByteArray& data) {
    WebPData input{reinterpret_cast<const uint8_t*>(data.constData()), std::size_t(data.size())};
    const std::unique_ptr<WebPDemuxer, WebpDemuxDelete> demux(WebPDemux(&input));
    if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG))
        return QByteArray();
    WebPChunkIterator chunk;
    QByteArray icc;
    // Chunk numbers start at 1. The bytes are copied into icc here because the iterator only
    // points into the file's data.
    if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk))
        icc = QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes),
                         qsizetype(chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return icc;
}

// libwebp's own conversion of its YUV (BT.601, limited range) to RGB, in 14-bit fixed point.
int clip8(int v) {
    // The input has 6 fractional bits, so 0 to 16383 stands for 0 to 255. The mask finds values
    // outside that range in one test: -1 becomes 0 and 16384 becomes 255.
    return (v & ~((256 << 6) - 1)) == 0 ? v >> 6 : (v < 0 ? 0 : 255);
}
// The largest product here, 255 * 33050 = 8,427,750, fits an int.
int multHi(int v, int coefficient) {
    return (v * coefficient) >> 8;
}

// A lossy WebP decoded to its YUV planes, and only the pixels the target takes turned into RGB:
// the colour conversion of a 12-megapixel picture costs more than its whole stretch. Chroma is
// sampled at the same place as luma (nearest neighbour, like the stretch itself).
QImage stretchedFromYuv(const uint8_t* bytes, std::size_t size, bool alpha, QSize target) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        unsupported();
    // The alpha plane is requested only when the file has one; without it the pixels count as
    // opaque.
    config.output.colorspace = alpha ? MODE_YUVA : MODE_YUV;
    if (WebPDecode(bytes, size, &config) != VP8_STATUS_OK) {
        // config.output is a plain C structure that frees nothing by itself, so its buffer is
        // released before unsupported() throws.
        WebPFreeDecBuffer(&config.output);
        unsupported();
    }
    // Only a view: the planes belong to config.output and must not be freed before the last row is
    // converted.
    const WebPYUVABuffer& yuv = config.output.u.YUVA;
    QImage result(target, QImage::Format_RGB888);
    if (result.isNull()) {
        WebPFreeDecBuffer(&config.output);
        unsupported();
    }
    // Each entry is the source column or row to take for the target position of the same index.
    // Both maps are made once, so the inner loop does no scaling arithmetic.
    const std::vector<int> columns = PictureScaler::sampleMap(config.output.width, target.width());
    const std::vector<int> rows = PictureScaler::sampleMap(config.output.height, target.height());
    for (int r = 0; r < target.height(); ++r) {
        const int sy = rows[std::size_t(r)];
        const uint8_t* y = yuv.y + std::size_t(sy) * std::size_t(yuv.y_stride);
        // The chroma planes have half the resolution both ways, so source rows 6 and 7 share
        // chroma row 3; columns are halved likewise below. Luma and alpha have full resolution.
        const uint8_t* u = yuv.u + std::size_t(sy / 2) * std::size_t(yuv.u_stride);
        const uint8_t* v = yuv.v + std::size_t(sy / 2) * std::size_t(yuv.v_stride);
        const uint8_t* a =
            alpha && yuv.a ? yuv.a + std::size_t(sy) * std::size_t(yuv.a_stride) : nullptr;
        uchar* out = result.scanLine(r);
        for (int sx : columns) {
            // Luma 235 with both chroma values at 128 gives 17512 + 13074 - 14234 = 16352 for red,
            // which clip8 turns into 255; luma 16 gives 1192 + 13074 - 14234 = 32, which becomes
            // 0. The constants must therefore be changed together or not at all.
            const int luma = multHi(y[sx], 19077);
            const int cu = u[sx / 2], cv = v[sx / 2];
            int rgb[3] = {clip8(luma + multHi(cv, 26149) - 14234),
                          clip8(luma - multHi(cu, 6419) - multHi(cv, 13320) + 8708),
                          clip8(luma + multHi(cu, 33050) - 17685)};
            // Blends the pixel onto white, as RGB888 has no alpha; adding 127 rounds to nearest. A
            // component of 100 at opacity 51 gives (5100 + 52020 + 127) / 255 = 224, and opacity 0
            // gives 255. Opaque pixels skip the divisions.
            if (a && a[sx] != 255) {
                const unsigned opacity = a[sx];
                for (int& c : rgb)
                    c = int((unsigned(c) * opacity + 255u * (255u - opacity) + 127u) / 255u);
            }
            out[0] = uchar(rgb[0]);
            out[1] = uchar(rgb[1]);
            out[2] = uchar(rgb[2]);
            out += 3;
        }
    }
    WebPFreeDecBuffer(&config.output);
    return result;
}

Picture readWebp(const QString& path, bool pixels, QSize target) {
    const QByteArray data = readWhole(path);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes, std::size_t(data.size()), &features) != VP8_STATUS_OK)
        unsupported();
    Picture picture;
    picture.size = QSize(features.width, features.height);
    checkSize(features.width, features.height);
    picture.icc = webpProfile(data);
    if (!pixels)
        return picture;
    // Lossy, still pictures (format 1); lossless ones are stored as RGB and decoded so.
    if (target.isValid() && features.format == 1 && !features.has_animation) {
        // The result already has the target size, so read does not stretch it again.
        picture.pixels =
            stretchedFromYuv(bytes, std::size_t(data.size()), features.has_alpha, target);
        return picture;
    }
    picture.pixels = canvas(picture.size);
    // Decoded straight into the picture's own rows.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        unsupported();
    config.output.colorspace = MODE_RGBA;
    // libwebp then writes into the QImage's memory, and WebPFreeDecBuffer leaves that memory
    // alone. The stride and size below tell it how far it may write.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.pixels.bits();
    config.output.u.RGBA.stride = int(picture.pixels.bytesPerLine());
    config.output.u.RGBA.size = std::size_t(picture.pixels.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes, std::size_t(data.size()), &config);
    // Called before the status is looked at, so that success and failure both pass through it.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        unsupported();
    return picture;
}

// ---- AVIF ----

struct AvifDecoderDestroy {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

// irot turns anticlockwise by quarters, imir then mirrors (mode 0 top to bottom, 1 left to
// right); as Exif orientations these are:
int avifOrientation(const avifImage* image) {
    // A missing irot counts as angle 0 and a missing imir as -1, which the + 1 below maps to the
    // first column. Angle 1 with mirror mode 1 reads row 1, column 2: orientation 7. The & 3 keeps
    // the row inside the table.
    const bool rotated = image->transformFlags & AVIF_TRANSFORM_IROT;
    const bool mirrored = image->transformFlags & AVIF_TRANSFORM_IMIR;
    const int angle = rotated ? image->irot.angle & 3 : 0;
    const int mirror = mirrored ? (image->imir.mode ? 1 : 0) : -1;
    static const int table[4][3] = {
        // no mirror, top-bottom, left-right
        {1, 4, 2},
        {8, 5, 7},
        {3, 2, 4},
        {6, 7, 5},
    };
    return table[angle][mirror + 1];
}

Picture readAvif(const QString& path, bool pixels) {
    const std::unique_ptr<avifDecoder, AvifDecoderDestroy> decoder(avifDecoderCreate());
    if (!decoder)
        unsupported();
    // Both limits have to be in place before avifDecoderParse, so that libavif itself can refuse
    // an oversized header.
    decoder->imageSizeLimit = uint32_t(PictureFormats::MaxPixels);
    decoder->imageDimensionLimit = uint32_t(PictureFormats::MaxSide);
    // Exif and XMP are skipped because nothing here uses them; the orientation comes from irot and
    // imir.
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    if (avifDecoderSetIOFile(decoder.get(), QFile::encodeName(path).constData()) !=
            AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        unsupported();
    // The decoder owns this image, so it is used only while decoder lives and is not freed here.
    const avifImage* header = decoder->image;
    Picture picture;
    // Clamped so that the conversion to int cannot turn negative; checkSize gets the unclamped
    // values and does the refusing.
    picture.size = QSize(int(std::min<uint32_t>(header->width, INT_MAX)),
                         int(std::min<uint32_t>(header->height, INT_MAX)));
    checkSize(header->width, header->height);
    picture.orientation = avifOrientation(header);
    // An embedded ICC profile wins over the named primaries. With neither, icc stays empty.
    if (header->icc.size > 0) {
        picture.icc = QByteArray(reinterpret_cast<const char*>(header->icc.data),
                                 qsizetype(header->icc.size));
    } else if (header->colorPrimaries != AVIF_COLOR_PRIMARIES_UNSPECIFIED) {
        float primaries[8];
        avifColorPrimariesGetValues(header->colorPrimaries, primaries);
        picture.icc = ColourProfile::fromPrimaries(primaries);
    }
    if (!pixels)
        return picture;

    // The first call decodes the first frame, the only one taken from an image sequence.
    if (avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK)
        unsupported();
    const avifImage* image = decoder->image;
    // The canvas is sized from the header while the conversion writes as many pixels as the
    // decoded image has, so a larger frame would overrun it.
    if (QSize(int(image->width), int(image->height)) != picture.size)
        unsupported();
    picture.pixels = canvas(picture.size);
    avifRGBImage rgb;
    // The defaults take width, height and depth from the image; the depth is then set to 8 because
    // the canvas has one byte per channel, even when the file stores 10 or 12 bits.
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    rgb.pixels = picture.pixels.bits();
    rgb.rowBytes = uint32_t(picture.pixels.bytesPerLine());
    if (avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK)
        unsupported();
    return picture;
}

bool hasBrand(const QByteArray& head, const char* brand) {
    // The ftyp box: its size, "ftyp", the major brand, a minor version, then compatible brands.
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return false;
    // The size is big-endian. The first byte is widened before its shift, since a value from 128
    // up would not fit a 32-bit int.
    const qsizetype boxSize = qsizetype(uchar(head[0])) << 24 | uchar(head[1]) << 16 |
                              uchar(head[2]) << 8 | uchar(head[3]);
    // A box that claims more than head holds is searched only as far as head goes. A size of 28
    // gives compatible brands at 16, 20 and 24; below 20 only the major brand counts.
    const qsizetype end = std::min(boxSize, head.size());
    if (head.mid(8, 4) == brand)
        return true;
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        if (head.mid(at, 4) == brand)
            return true;
    return false;
}

} // namespace

Codec codecOf(const QByteArray& head) {
    // Bytes 4 to 7 hold the RIFF length, which is not compared.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return Codec::Webp;
    // Asked before HEIF because AVIF files commonly list the general brand mif1 as well, which
    // would otherwise send them to libheif.
    if (hasBrand(head, "avif") || hasBrand(head, "avis"))
        return Codec::Avif;
    for (const char* brand : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"})
        if (hasBrand(head, brand))
            return Codec::Heif;
    return Codec::None;
}

Picture read(const QString& path, Codec codec, bool pixels, QSize target) {
    Picture picture;
    switch (codec) {
    case Codec::Heif:
        picture = readHeif(path, pixels);
        break;
    case Codec::Webp:
        picture = readWebp(path, pixels, target);
        break;
    case Codec::Avif:
        picture = readAvif(path, pixels);
        break;
    case Codec::None:
        unsupported();
    }
    // Catches the readers that return full-size pixels; a header-only read or an invalid target
    // leaves the picture as it came.
    if (pixels && target.isValid() && picture.pixels.size() != target) {
        picture.pixels = PictureScaler::stretch(picture.pixels, target);
        if (picture.pixels.isNull())
            unsupported();
    }
    return picture;
}

} // namespace PictureDecoders
