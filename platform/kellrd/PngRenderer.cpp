// The PNG writer: true colour (8 bits a channel, with an alpha channel when
// a colour is to be transparent) or a palette image with its transparency
// table.
//
// Unless a level is set, deflate runs at level 1: maps are mostly flat
// colour, and the fast levels cost a fraction of the default's time for a
// file a few per cent larger. The row filters of a true-colour image are
// chosen on measurement: a sample of its rows is compressed with no filter
// and with adaptive filters (each row the filter whose bytes sum smallest),
// and the smaller wins (flat-colour maps compress better unfiltered,
// photographs filtered).
//
// Images up to kWholeImageMax filtered bytes are filtered into one buffer
// and compressed at once by libdeflate (about twice zlib's speed at its
// fast levels, and smaller); the chunks are written here. Unless a level is
// set, a flat-colour one (its unfiltered sample, as rdFlatCount tells,
// compressing to a sixth or less) is compressed by rdFlatDeflate instead,
// which looks for its matches only at the pixel before and the pixel above,
// with the code made from the sample's symbols. Larger images go through
// libpng a row at a time, so their memory stays bounded.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libdeflate.h>
#include <png.h>

#include "OruImageWriters.h"
#include "RdFlatDeflate.h"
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

// --- whole images through libdeflate ---------------------------------------

// Filtered bytes (rows and their filter bytes) up to which an image is
// compressed at once.
const size_t kWholeImageMax = size_t(16) << 20;
// Scratch buffers larger than this are given back after each image.
const size_t kKeptScratchMax = size_t(8) << 20;

// A byte buffer that grows without clearing what it gets.
struct RdBytes {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    uint8_t* get(size_t n) {
        if (n > capacity) {
            bytes.reset(new uint8_t[n]);
            capacity = n;
        }
        return bytes.get();
    }
    void trim(size_t keep) {
        if (capacity > keep) {
            bytes.reset();
            capacity = 0;
        }
    }
};

// What each thread keeps from image to image: the filtered rows, the
// compressed stream, row buffers and one compressor a level.
struct RdPngScratch {
    RdBytes raw, packed;
    std::vector<uint8_t> cur, prev, trial;
    libdeflate_compressor* compressors[10] = {};
    RdPngScratch() = default;
    RdPngScratch(const RdPngScratch&) = delete;
    RdPngScratch& operator=(const RdPngScratch&) = delete;
    ~RdPngScratch() {
        for (libdeflate_compressor* c : compressors)
            if (c)
                libdeflate_free_compressor(c);
    }
    libdeflate_compressor* compressor(int level) {
        if (!compressors[level])
            compressors[level] = libdeflate_alloc_compressor(level);
        return compressors[level];
    }
    void trim() {
        raw.trim(kKeptScratchMax);
        packed.trim(kKeptScratchMax);
        if (trial.capacity() > kKeptScratchMax)
            std::vector<uint8_t>().swap(trial);
    }
};

inline int rdPaeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Row `cur` (n bytes, bpp bytes a pixel) under filter t (0 none, 1 sub, 2
// up, 3 average, 4 Paeth) against the row above, `prev` (zeros for the
// first row), into out (n bytes).
void rdFilterRow(int t, const uint8_t* cur, const uint8_t* prev, int bpp, size_t n, uint8_t* out) {
    const size_t b = size_t(bpp);
    switch (t) {
    case 1:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(cur[i] - (i >= b ? cur[i - b] : 0));
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(cur[i] - prev[i]);
        break;
    case 3:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(cur[i] - ((i >= b ? cur[i - b] : 0) + prev[i]) / 2);
        break;
    case 4:
        for (size_t i = 0; i < n; ++i)
            out[i] = uint8_t(cur[i] -
                             rdPaeth(i >= b ? cur[i - b] : 0, prev[i], i >= b ? prev[i - b] : 0));
        break;
    default:
        std::memcpy(out, cur, n);
        break;
    }
}

// The filter byte and filtered row at out (1 + n bytes): none, or with
// `adaptive` the filter whose bytes, taken as signed, sum smallest.
void rdPutRow(bool adaptive, const uint8_t* cur, const uint8_t* prev, int bpp, size_t n,
              uint8_t* out, std::vector<uint8_t>& trial) {
    if (!adaptive) {
        out[0] = 0;
        std::memcpy(out + 1, cur, n);
        return;
    }
    trial.resize(n);
    uint64_t best = UINT64_MAX;
    for (int t = 0; t < 5; ++t) {
        uint8_t* dst = t == 0 ? out + 1 : trial.data();
        rdFilterRow(t, cur, prev, bpp, n, dst);
        uint64_t sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += uint64_t(dst[i] < 128 ? dst[i] : 256 - dst[i]);
        if (sum < best) {
            best = sum;
            out[0] = uint8_t(t);
            if (t != 0)
                std::memcpy(out + 1, dst, n);
        }
        if (t == 0 && sum == 0)
            break;
    }
}

// The bytes of one image row as the PNG holds them (before filtering).
const uint8_t* rdPngRow(const PngRenderer::Impl& w, RdPngPlan& plan, int y, uint8_t* buffer) {
    if (plan.colorType == PNG_COLOR_TYPE_PALETTE)
        return plan.palette.row(y);
    if (plan.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        w.source.rowRGBA(y, buffer);
    else
        w.source.rowRGB(y, buffer);
    return buffer;
}

// Bytes a pixel of the rows as the PNG holds them.
int rdPngPixelBytes(const RdPngPlan& plan) {
    return plan.colorType == PNG_COLOR_TYPE_PALETTE     ? 1
           : plan.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                        : 3;
}

// Filters rows [y0, y1) (each against the row above it) into out, which
// holds (y1 - y0) * (1 + rowBytes) bytes.
void rdPngFilterRows(const PngRenderer::Impl& w, RdPngPlan& plan, RdPngScratch& s, int y0, int y1,
                     bool adaptive, uint8_t* out) {
    const size_t n = size_t(plan.rowBytes);
    const int bpp = rdPngPixelBytes(plan);
    s.cur.resize(n);
    s.prev.assign(n, 0);
    const uint8_t* prev = s.prev.data();
    if (adaptive && y0 > 0)
        prev = rdPngRow(w, plan, y0 - 1, s.prev.data());
    for (int y = y0; y < y1; ++y) {
        if (!adaptive && plan.colorType != PNG_COLOR_TYPE_PALETTE) {
            out[0] = 0; // unfiltered: the row is made in place
            rdPngRow(w, plan, y, out + 1);
            out += 1 + n;
            continue;
        }
        const uint8_t* cur = rdPngRow(w, plan, y, s.cur.data());
        rdPutRow(adaptive, cur, prev, bpp, n, out, s.trial);
        out += 1 + n;
        if (adaptive && cur == s.cur.data()) {
            s.cur.swap(s.prev);
            prev = s.prev.data();
        } else {
            prev = cur;
        }
    }
}

// A sample whose unfiltered bytes compress to at most this fraction of
// themselves is flat colour: filters are not tried on it (on such images
// unfiltered rows win, since each colour repeats as it stands).
const size_t kFlatShare = 6;

// Whether a true-colour image compresses better with adaptive filters, from
// a sample of 4-row blocks (about a sixteenth of the image). The unfiltered
// sample is compressed first; a flat-colour one settles it. With `flatFirst`
// the unfiltered sample's symbols are first counted by rdFlatCount, and
// `flat` tells whether they would compress it as flat colour (the image is
// then compressed so too, its code made from `counts`).
bool rdPngAdaptive(const PngRenderer::Impl& w, RdPngPlan& plan, RdPngScratch& s,
                   libdeflate_compressor* c, bool flatFirst, bool& flat, RdFlatCounts& counts,
                   bool& counted) {
    const int block = 4, step = 64, h = w.source.height();
    flat = counted = false;
    if (plan.colorType == PNG_COLOR_TYPE_PALETTE) {
        flat = flatFirst;
        return false;
    }
    if (h < 2 * step)
        return true;
    const size_t line = 1 + size_t(plan.rowBytes);
    const size_t blocks = size_t((h + step - 1) / step);
    size_t sizes[2] = {0, 0};
    for (int adaptive = 0; adaptive < 2; ++adaptive) {
        uint8_t* const raw = s.raw.get(blocks * block * line);
        uint8_t* out = raw;
        for (int y = 0; y < h; y += step) {
            const int end = std::min(h, y + block);
            rdPngFilterRows(w, plan, s, y, end, adaptive != 0, out);
            out += size_t(end - y) * line;
        }
        const size_t used = size_t(out - raw);
        const size_t bound = libdeflate_zlib_compress_bound(c, used);
        if (adaptive == 0 && flatFirst) {
            const size_t size = rdFlatCount(raw, used, size_t(rdPngPixelBytes(plan)), line, counts);
            if (size * kFlatShare <= used) {
                flat = counted = true;
                return false;
            }
        }
        sizes[adaptive] = libdeflate_zlib_compress(c, raw, used, s.packed.get(bound), bound);
        if (adaptive == 0 && sizes[0] != 0 && sizes[0] * kFlatShare <= used)
            return false;
    }
    return sizes[1] != 0 && sizes[1] < sizes[0];
}

void rdPut32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// One chunk: its length, type, data and check.
void rdPngChunk(std::ostream& out, const char* type, const uint8_t* data, size_t n) {
    uint8_t head[8], tail[4];
    rdPut32(head, uint32_t(n));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (n)
        crc = libdeflate_crc32(crc, data, n);
    rdPut32(tail, crc);
    out.write(reinterpret_cast<const char*>(head), 8);
    if (n)
        out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
    out.write(reinterpret_cast<const char*>(tail), 4);
}

// The image compressed at once. -1 when it is too large for that (or its
// scratch cannot be had), else whether it was written.
// With `fast`, flat-colour images are compressed by rdFlatDeflate.
int rdPngEncodeWhole(const PngRenderer::Impl& w, RdPngPlan& plan, int level, bool fast,
                     std::ostream& out) {
    const int h = w.source.height();
    const size_t line = 1 + size_t(plan.rowBytes);
    if (line > kWholeImageMax / size_t(h))
        return -1;
    static thread_local RdPngScratch scratch;
    RdPngScratch& s = scratch;
    libdeflate_compressor* c = s.compressor(level);
    if (!c)
        return -1;
    struct Trim {
        RdPngScratch& s;
        ~Trim() { s.trim(); }
    } trim{s};
    bool flat = false, counted = false;
    RdFlatCounts counts;
    const bool adaptive = rdPngAdaptive(w, plan, s, c, fast, flat, counts, counted);
    const size_t rawSize = size_t(h) * line;
    uint8_t* const raw = s.raw.get(rawSize);
    rdPngFilterRows(w, plan, s, 0, h, adaptive, raw);
    const size_t bound = libdeflate_zlib_compress_bound(c, rawSize);
    uint8_t* const stream = s.packed.get(bound);
    size_t packed = 0;
    if (flat)
        packed = rdFlatDeflate(raw, rawSize, size_t(rdPngPixelBytes(plan)), line, stream, bound,
                               counted ? &counts : nullptr);
    if (packed == 0)
        packed = libdeflate_zlib_compress(c, raw, rawSize, stream, bound);
    if (packed == 0)
        return 0;
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    uint8_t ihdr[13];
    rdPut32(ihdr, uint32_t(w.source.width()));
    rdPut32(ihdr + 4, uint32_t(h));
    ihdr[8] = 8;
    ihdr[9] = uint8_t(plan.colorType);
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    out.write(reinterpret_cast<const char*>(signature), 8);
    rdPngChunk(out, "IHDR", ihdr, sizeof ihdr);
    if (plan.colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<uint8_t> colors;
        for (const png_color& e : plan.colors)
            colors.insert(colors.end(), {e.red, e.green, e.blue});
        rdPngChunk(out, "PLTE", colors.data(), colors.size());
        if (!plan.alphas.empty())
            rdPngChunk(out, "tRNS", plan.alphas.data(), plan.alphas.size());
    }
    rdPngChunk(out, "IDAT", stream, packed);
    rdPngChunk(out, "IEND", nullptr, 0);
    return out.fail() ? 0 : 1;
}

bool rdPngEncode(const PngRenderer::Impl& w, RdPngPlan& plan, std::ostream& out) {
    RdPngSink sink{&out};
    const int level = w.compression >= 0 && w.compression <= 9 ? w.compression : kDefaultLevel;
    const int whole = rdPngEncodeWhole(w, plan, level, w.compression < 0, out);
    if (whole == 0)
        return false;
    if (whole < 0) {
        const int filters = rdPngFilters(w, plan, level);
        if (!rdPngWrite(w, plan, level, filters, rdPngWriteData, &sink))
            return false;
    }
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
