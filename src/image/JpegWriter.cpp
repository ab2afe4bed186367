/*
 * Turns a QImage into JPEG bytes in memory. encode refuses an empty picture, brings the pixels to
 * packed RGB and hands them with the quality to runEncode in an EncodeJob; runEncode drives
 * libjpeg and leaves the compressed buffer or an error text in that job. A libjpeg error calls
 * fail, which jumps back into runEncode, and encode then throws the text as a CommandError.
 */
#include "image/JpegWriter.h"

#include "core/CommandError.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <jpeglib.h>

namespace {

struct ErrorManager {
    // Must stay the first member: fail casts libjpeg's pointer to pub back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void fail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void quiet(j_common_ptr, int) {}

struct EncodeJob {
    const QImage* picture = nullptr;
    int quality = 75;
    // Starting at null makes jpeg_mem_dest allocate the output with malloc, hence std::free in
    // encode.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
};

// Keeps every C++ object outside its frame, so leaving it by longjmp skips no destructor.
bool runEncode(EncodeJob& job) {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = fail;
    errors.pub.emit_message = quiet;
    // setjmp returns 0 at first and 1 when fail jumps here. It precedes jpeg_create_compress
    // because that call can fail too; the zeroed cinfo then gives jpeg_destroy_compress nothing to
    // release.
    if (setjmp(errors.jump)) {
        std::memcpy(job.message, errors.message, sizeof job.message);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job.buffer, &job.size);
    const QImage& picture = *job.picture;
    cinfo.image_width = JDIMENSION(picture.width());
    cinfo.image_height = JDIMENSION(picture.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are fetched one at a time because QImage pads them to 4 bytes: 5 pixels fill 15
        // bytes of a 16-byte row.
        JSAMPROW row = const_cast<JSAMPROW>(picture.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

namespace JpegWriter {

QByteArray encode(const QImage& picture, int quality) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        throw CommandError(
            QCoreApplication::translate("JpegWriter", "There is no picture to compress."));
    const QImage rgb = picture.format() == QImage::Format_RGB888
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB888);
    EncodeJob job;
    job.picture = &rgb;
    job.quality = quality;
    const bool ok = runEncode(job);
    QByteArray data;
    if (ok)
        data = QByteArray(reinterpret_cast<const char*>(job.buffer), qsizetype(job.size));
    std::free(job.buffer);
    if (!ok)
        throw CommandError(
            QCoreApplication::translate("JpegWriter", "Cannot compress the picture: %1")
                .arg(QString::fromLocal8Bit(job.message)));
    return data;
}

} // namespace JpegWriter
