/*
 * Decodes a JPEG from a file or from memory into an opaque four-byte-per-pixel GImage. The
 * constructors pass their bytes to decode, which allocates a row buffer and calls imgJpegDecode;
 * that reads the header, checks the size, and converts one scanline at a time. Library errors come
 * back through a long jump to a single cleanup point. The object owns one reference to the image,
 * and a null pointer means that nothing was decoded.
 */
#include "JPGImage.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "COruUString.h"
#include "GImage.h"
#include "ImgFileBytes.h"

namespace {

// mgr must stay the first member: imgJpegErrorExit casts the library's pointer to it back to the
// whole struct.
struct ImgJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// The library requires that this handler does not return; its default would end the process.
extern "C" void imgJpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ImgJpegError*>(cinfo->err)->jump, 1);
}

// Drops the messages that the library would otherwise print to stderr.
extern "C" void imgJpegMessage(j_common_ptr) {}

// Decodes into `image` (made here once the size is known). The decoder
// leaves by a long jump: only plain locals live across it.
GImage* imgJpegDecode(const uint8_t* bytes, size_t length, std::vector<JSAMPLE>& row) {
    jpeg_decompress_struct cinfo;
    ImgJpegError err;
    // Assigned after setjmp and read after the jump, so without volatile its value there would be
    // indeterminate.
    GImage* volatile image = nullptr;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = imgJpegErrorExit;
    err.mgr.output_message = imgJpegMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (image)
            image->release();
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(length));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        !imgSizeAllowed(long(cinfo.image_width), long(cinfo.image_height))) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // The output colour space has to be chosen between reading the header and starting
    // decompression. The library does not convert CMYK to RGB, so those files come out as four
    // components and are converted below.
    cinfo.out_color_space = JCS_RGB; // also from greyscale and YCbCr
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    const int comps = cinfo.output_components;
    // The caller's row holds 16384 x 4 samples, enough for the widest allowed image with four
    // components.
    if (!imgSizeAllowed(width, height) || (comps != 3 && comps != 4) ||
        row.size() < size_t(width) * size_t(comps)) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    image = new GImage(width, height);
    if (!image || !image->getImage()) {
        jpeg_destroy_decompress(&cinfo);
        if (image)
            image->release();
        return nullptr;
    }
    const bool inverted = cinfo.saw_Adobe_marker; // Adobe CMYK is stored inverted
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW r = row.data();
        if (jpeg_read_scanlines(&cinfo, &r, 1) != 1)
            break;
        unsigned char* out = image->getImage() + size_t(y) * size_t(image->getBytesPerRow());
        for (int x = 0; x < width; ++x, out += 4) {
            const JSAMPLE* s = r + size_t(x) * size_t(comps);
            if (comps == 3) {
                out[0] = s[0];
                out[1] = s[1];
                out[2] = s[2];
            } else {
                // Both branches bring the samples to 255 meaning no ink, then multiply colour by
                // black. Inverted samples 200 and 128 give 200 * 128 / 255 = 100; plain samples 55
                // and 127 give the same.
                const unsigned k = inverted ? s[3] : 255u - s[3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned v = inverted ? s[c] : 255u - s[c];
                    out[c] = uint8_t(v * k / 255);
                }
            }
            out[3] = 255;
        }
    }
    // A file cut short keeps the rows it had; the rest stays white.
    for (int y = int(cinfo.output_scanline); y < height; ++y)
        std::memset(image->getImage() + size_t(y) * size_t(image->getBytesPerRow()), 255,
                    size_t(image->getBytesPerRow()));
    // Abort rather than finish, because finishing raises an error when scanlines are left unread,
    // and that would jump to the cleanup and lose the image.
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

} // namespace

JPGImage::JPGImage(const COruUString& path) {
    std::vector<uint8_t> bytes;
    if (imgReadFile(path, bytes))
        decode(bytes.data(), bytes.size());
}

JPGImage::JPGImage(const char* utf8Path) {
    std::vector<uint8_t> bytes;
    COruUString path;
    if (utf8Path)
        path.setUTF8String(utf8Path);
    if (utf8Path && imgReadFile(path, bytes))
        decode(bytes.data(), bytes.size());
}

JPGImage::JPGImage(const uint8_t* bytes, size_t length) {
    decode(bytes, length);
}

JPGImage::~JPGImage() {
    if (m_image)
        m_image->release();
}

void JPGImage::decode(const uint8_t* bytes, size_t length) {
    if (!bytes || length < 4 || length > size_t(IMG_MAX_FILE_BYTES))
        return;
    try {
        // Allocated here, outside the function that calls setjmp, because a long jump does not run
        // destructors of the locals it skips.
        std::vector<JSAMPLE> row(size_t(IMG_MAX_SIDE) * 4);
        m_image = imgJpegDecode(bytes, length, row);
    } catch (...) {
        m_image = nullptr;
    }
}

GImage* JPGImage::GetImage() {
    // The added reference belongs to the caller, who must release it; the image can then outlive
    // this object.
    if (m_image)
        m_image->addRef();
    return m_image;
}

int JPGImage::getWidth() const {
    return m_image ? m_image->getWidth() : 0;
}

int JPGImage::getHeight() const {
    return m_image ? m_image->getHeight() : 0;
}
