// The PNG writer: true colour (8 bits a channel, with an alpha channel when
// a colour is to be transparent) or a palette image with its transparency
// table.
//
// Unless a level is set, deflate runs at level 1: maps are mostly flat
// colour, and the fast levels cost a fraction of the default's time for a
// file a few per cent larger. The row filters of a true-colour image are
// chosen on measurement: a sample of its rows is written with no filter and
// with libpng's adaptive filters, and the smaller wins (flat-colour maps
// compress better unfiltered, photographs filtered).

#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

#include <png.h>

#include "OruImageWriters.h"
#include "RdImageSource.h"
#include "RdPaletteImage.h"

struct PngRenderer::Impl {
    Impl(const unsigned char* pixels, int width, int height, int colorDepth, int hasTransparency,
         int transColor, IColorTable* colors, int bits)
        : source(pixels, width, height, colorDepth, hasTransparency, transColor, colors),
          bitsPerPixel(bits), error(!source.isValid() || (bits != 8 && bits != 24)) {}
    RdImageSource source;
    int bitsPerPixel;
    int compression = -1;
    bool error;
};

namespace {

struct RdPngSink {
    std::ostream* out;
};

extern "C" void rdPngWriteData(png_structp png, png_bytep data, png_size_t length) {
    RdPngSink* sink = static_cast<RdPngSink*>(png_get_io_ptr(png));
    bool ok = false;
    try {
        sink->out->write(reinterpret_cast<const char*>(data), std::streamsize(length));
        ok = !sink->out->fail();
    } catch (...) {
        ok = false;
    }
    if (!ok)
        png_error(png, "the stream refused the image");
}

extern "C" void rdPngFlush(png_structp) {}

extern "C" void rdPngCount(png_structp png, png_bytep, png_size_t length) {
    *static_cast<size_t*>(png_get_io_ptr(png)) += length;
}

// The level deflate runs at when none is set.
const int kDefaultLevel = 1;

extern "C" void rdPngWarning(png_structp, png_const_charp) {}

extern "C" void rdPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Everything the encoder reads, made before it starts (the encoder leaves by
// a long jump on failure).
struct RdPngPlan {
    int colorType = PNG_COLOR_TYPE_RGB;
    int rowBytes = 0;
    RdPaletteImage palette;
    std::vector<png_color> colors;
    std::vector<png_byte> alphas;
    std::vector<png_byte> row;
};

bool rdPngPrepare(const PngRenderer::Impl& w, RdPngPlan& plan) {
    const RdImageSource& src = w.source;
    if (w.bitsPerPixel == 8) {
        if (!plan.palette.build(src, RdPaletteImage::FOR_PNG))
            return false;
        plan.colorType = PNG_COLOR_TYPE_PALETTE;
        plan.rowBytes = src.width();
        const int n = plan.palette.count();
        plan.colors.resize(size_t(n));
        int lastAlpha = -1;
        for (int i = 0; i < n; ++i) {
            const uint8_t* e = plan.palette.entry(i);
            plan.colors[size_t(i)] = png_color{e[0], e[1], e[2]};
            if (e[3] != 255)
                lastAlpha = i;
        }
        for (int i = 0; i <= lastAlpha; ++i)
            plan.alphas.push_back(plan.palette.entry(i)[3]);
        return true;
    }
    plan.colorType = src.hasTransparency() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    plan.rowBytes = src.width() * (src.hasTransparency() ? 4 : 3);
    plan.row.resize(size_t(src.width()) * 4);
    return true;
}

// Writes the image (or, with `step`, blocks of `block` rows every `step`
// rows) through `write`, at `level` with the row filters `filters`.
bool rdPngWrite(const PngRenderer::Impl& w, RdPngPlan& plan, int level, int filters,
                png_rw_ptr write, void* io, int block = 0, int step = 0) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, rdPngError, rdPngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const RdImageSource& src = w.source;
    int height = src.height();
    if (step > 0)
        height = ((src.height() + step - 1) / step) * block;
    png_set_write_fn(png, io, write, rdPngFlush);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR(png, info, png_uint_32(src.width()), png_uint_32(height), 8, plan.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (plan.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, plan.colors.data(), int(plan.colors.size()));
        if (!plan.alphas.empty())
            png_set_tRNS(png, info, plan.alphas.data(), int(plan.alphas.size()), nullptr);
    }
    png_write_info(png, info);
    for (int i = 0; i < height; ++i) {
        const int y = step > 0 ? std::min(src.height() - 1, (i / block) * step + i % block) : i;
        if (plan.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_write_row(png, const_cast<png_bytep>(plan.palette.row(y)));
            continue;
        }
        if (plan.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
            src.rowRGBA(y, plan.row.data());
        else
            src.rowRGB(y, plan.row.data());
        png_write_row(png, plan.row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The row filters for the image: none for a palette; for true colour the
// smaller of no filter and the adaptive filters on a sample of 4-row blocks
// (about a sixteenth of the image).
int rdPngFilters(const PngRenderer::Impl& w, RdPngPlan& plan, int level) {
    if (plan.colorType == PNG_COLOR_TYPE_PALETTE)
        return PNG_FILTER_NONE;
    const int block = 4, step = 64;
    if (w.source.height() < 2 * step)
        return PNG_ALL_FILTERS;
    size_t plain = 0, filtered = 0;
    if (!rdPngWrite(w, plan, level, PNG_FILTER_NONE, rdPngCount, &plain, block, step) ||
        !rdPngWrite(w, plan, level, PNG_ALL_FILTERS, rdPngCount, &filtered, block, step))
        return PNG_ALL_FILTERS;
    return plain <= filtered ? PNG_FILTER_NONE : PNG_ALL_FILTERS;
}

bool rdPngEncode(const PngRenderer::Impl& w, RdPngPlan& plan, std::ostream& out) {
    RdPngSink sink{&out};
    const int level = w.compression >= 0 && w.compression <= 9 ? w.compression : kDefaultLevel;
    const int filters = rdPngFilters(w, plan, level);
    if (!rdPngWrite(w, plan, level, filters, rdPngWriteData, &sink))
        return false;
    try {
        out.flush();
    } catch (...) {
        return false;
    }
    return !out.fail();
}

} // namespace

PngRenderer::PngRenderer(const unsigned char* pixels, int width, int height, int colorDepth,
                         int hasTransparency, int transColor, IColorTable* colors, int bitsPerPixel)
    : m_impl(new (std::nothrow) Impl(pixels, width, height, colorDepth, hasTransparency, transColor,
                                     colors, bitsPerPixel)) {}

PngRenderer::~PngRenderer() {
    delete m_impl;
}

int PngRenderer::hasError() const {
    return (!m_impl || m_impl->error) ? 1 : 0;
}

void PngRenderer::setCompression(int level) {
    if (m_impl)
        m_impl->compression = level;
}

std::ostream& operator<<(std::ostream& out, PngRenderer& writer) {
    PngRenderer::Impl* w = writer.m_impl;
    if (!w || w->error)
        return out;
    try {
        RdPngPlan plan;
        w->error = !rdPngPrepare(*w, plan) || !rdPngEncode(*w, plan, out);
    } catch (...) {
        w->error = true;
    }
    return out;
}
