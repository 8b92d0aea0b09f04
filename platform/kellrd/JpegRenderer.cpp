// The JPEG (JFIF) writer: the buffer laid over its background, 8-bit
// colour, baseline.

#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "OruImageWriters.h"
#include "RdImageSource.h"

struct JpegRenderer::Impl {
    Impl(const unsigned char* pixels, int width, int height, int colorDepth, int hasTransparency,
         int transColor, IColorTable* colors)
        : source(pixels, width, height, colorDepth, hasTransparency, transColor, colors),
          error(!source.isValid()) {}
    RdImageSource source;
    int quality = 85;
    bool error;
};

namespace {

enum { RD_JPEG_CHUNK = 65536 };

// `mgr` comes first so that the pointer libjpeg keeps in cinfo->dest can be cast back to the whole
// sink. RdJpegError relies on the same layout.
struct RdJpegSink {
    jpeg_destination_mgr mgr;
    std::ostream* out;
    JOCTET* buffer;
};

struct RdJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that this does not return, and its standard handler would end the process. The
// jump lands in rdJpegEncode, which frees the encoder.
extern "C" void rdJpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<RdJpegError*>(cinfo->err)->jump, 1);
}

extern "C" void rdJpegMessage(j_common_ptr) {}

// Reports an exception from the stream as false, since it must not unwind through libjpeg's C
// frames.
bool rdJpegPut(RdJpegSink* sink, size_t length) {
    try {
        sink->out->write(reinterpret_cast<const char*>(sink->buffer), std::streamsize(length));
        return !sink->out->fail();
    } catch (...) {
        return false;
    }
}

extern "C" void rdJpegInitDest(j_compress_ptr cinfo) {
    RdJpegSink* sink = reinterpret_cast<RdJpegSink*>(cinfo->dest);
    sink->mgr.next_output_byte = sink->buffer;
    sink->mgr.free_in_buffer = RD_JPEG_CHUNK;
}

extern "C" boolean rdJpegEmpty(j_compress_ptr cinfo) {
    RdJpegSink* sink = reinterpret_cast<RdJpegSink*>(cinfo->dest);
    // The whole buffer goes out whatever free_in_buffer says, as libjpeg may call this before its
    // counters are brought up to date.
    if (!rdJpegPut(sink, RD_JPEG_CHUNK)) {
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
    sink->mgr.next_output_byte = sink->buffer;
    sink->mgr.free_in_buffer = RD_JPEG_CHUNK;
    // FALSE would ask libjpeg to suspend. As this either succeeds or jumps away, each
    // jpeg_write_scanlines call below takes its row.
    return TRUE;
}

extern "C" void rdJpegTerm(j_compress_ptr cinfo) {
    RdJpegSink* sink = reinterpret_cast<RdJpegSink*>(cinfo->dest);
    // What is not free is still unwritten: with 65036 bytes free, the last 500 go out.
    const size_t n = RD_JPEG_CHUNK - sink->mgr.free_in_buffer;
    if (n > 0 && !rdJpegPut(sink, n)) {
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    }
}

// Every buffer is made before the encoder starts: it leaves by a long jump.
bool rdJpegEncode(const JpegRenderer::Impl& w, std::vector<JOCTET>& chunk,
                  std::vector<JSAMPLE>& row, std::ostream& out) {
    const RdImageSource& src = w.source;
    jpeg_compress_struct cinfo;
    RdJpegError err;
    RdJpegSink sink;
    sink.out = &out;
    sink.buffer = chunk.data();
    sink.mgr.init_destination = rdJpegInitDest;
    sink.mgr.empty_output_buffer = rdJpegEmpty;
    sink.mgr.term_destination = rdJpegTerm;
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = rdJpegErrorExit;
    err.mgr.output_message = rdJpegMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Set after the create call, because that clears the struct except for `err`.
    cinfo.dest = &sink.mgr;
    cinfo.image_width = JDIMENSION(src.width());
    cinfo.image_height = JDIMENSION(src.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and set a quality of their own, so this stands between
    // the two.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, (w.quality >= 1 && w.quality <= 100) ? w.quality : 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < src.height(); ++y) {
        src.rowRGB(y, row.data());
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing writes the last partly filled buffer through rdJpegTerm, so `sink` and the chunk
    // must still be alive.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    try {
        out.flush();
    } catch (...) {
        return false;
    }
    return !out.fail();
}

} // namespace

JpegRenderer::JpegRenderer(const unsigned char* pixels, int width, int height, int colorDepth,
                           int hasTransparency, int transColor, IColorTable* colors)
    : m_impl(new (std::nothrow)
                 Impl(pixels, width, height, colorDepth, hasTransparency, transColor, colors)) {}

JpegRenderer::~JpegRenderer() {
    delete m_impl;
}

int JpegRenderer::hasError() const {
    return (!m_impl || m_impl->error) ? 1 : 0;
}

void JpegRenderer::setQuality(int quality) {
    // A value out of range is ignored and the earlier one stays: 0 on a new writer leaves 85.
    if (m_impl && quality >= 1 && quality <= 100)
        m_impl->quality = quality;
}

std::ostream& operator<<(std::ostream& out, JpegRenderer& writer) {
    JpegRenderer::Impl* w = writer.m_impl;
    if (!w || w->error)
        return out;
    try {
        // The size must match RD_JPEG_CHUNK, which the callbacks report as free space. Both
        // vectors live here, outside the frame the long jump returns to, so they are freed
        // normally after a failure.
        std::vector<JOCTET> chunk(RD_JPEG_CHUNK);
        std::vector<JSAMPLE> row(size_t(w->source.width()) * 3);
        w->error = !rdJpegEncode(*w, chunk, row, out);
    } catch (...) {
        w->error = true;
    }
    return out;
}
