#include "conversion/JpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <QImage>

#include <jpeglib.h>

#include "db/access/Reason.h"

namespace {

// libjpeg reports errors through a callback that must not return; it jumps
// back to the one frame that holds no C++ object with a destructor.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

// Owns the compressor and the memory buffer that libjpeg writes into.
class Compressor {
public:
    Compressor() {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = OnJpegError;
        errors.pub.output_message = IgnoreJpegMessage;
        errors.message[0] = '\0';
        jpeg_create_compress(&cinfo);
    }
    ~Compressor() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// The libjpeg calls; on failure returns false with the message in the
// compressor. `rgb` is an RGB888 image of the given size.
bool Compress(Compressor& c, const QImage& rgb, int quality) {
    if (setjmp(c.errors.jump)) return false;
    jpeg_mem_dest(&c.cinfo, &c.buffer, &c.size);
    c.cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    c.cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, quality, TRUE);
    jpeg_start_compress(&c.cinfo, TRUE);
    while (c.cinfo.next_scanline < c.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            reinterpret_cast<const JSAMPLE*>(rgb.constScanLine(static_cast<int>(c.cinfo.next_scanline))));
        jpeg_write_scanlines(&c.cinfo, &row, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    return true;
}

}  // namespace

std::string EncodeJpeg(const QImage& image, int quality) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw std::runtime_error("JPEG encoding: empty picture");
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Compressor compressor;
    if (!Compress(compressor, rgb, quality))
        throw std::runtime_error(std::string("JPEG encoding: ") + compressor.errors.message);
    return std::string(reinterpret_cast<const char*>(compressor.buffer), compressor.size);
}

void SaveJpeg(const QImage& image, int quality, const std::string& path) {
    const std::string bytes = EncodeJpeg(image, quality);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw db::DbError(db::Reason(db::Fault::CannotWriteFile).File(path));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw db::DbError(db::Reason(db::Fault::CannotWriteFile).File(path));
}
