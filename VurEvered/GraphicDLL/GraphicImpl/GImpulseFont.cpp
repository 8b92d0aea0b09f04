#include "GImpulseFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "GImpulseBuffer.h"
#include "GRaster.h"
#include "GView.h"
#include "GraphicGlobals.h"
#include "OruMutex.h"
#include "hsGFaceCache.h"
#include "hsGFontList.h"
#include "hsUStr.h"
#include "kellutil.h"

namespace {

const float kSyntheticBold = 1.333f; // 0x3FAA9FBE
const float kSyntheticSkew = -0.25f; // 0xBE800000

std::string toUtf8(const UChar* text) {
    return text ? COruUString(text).toUTF8() : std::string();
}

void reportName(const char* key, const UChar* name) {
    if (name) {
        Formattable arg{icu::UnicodeString(name)};
        printMsg(ORU_LEVEL_WARNING, "kellms", key, &arg);
    } else {
        printMsg(ORU_LEVEL_WARNING, "kellms", key);
    }
}

// The measuring context of the calling thread (nothing is drawn into it;
// only paths and extents are used), kept for the life of the thread.
struct MeasureContext {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~MeasureContext() {
        if (cr)
            cairo_destroy(cr);
        if (surface)
            cairo_surface_destroy(surface);
    }
};

cairo_t* measureContext() {
    thread_local MeasureContext m;
    if (m.cr && cairo_status(m.cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(m.cr);
        m.cr = nullptr;
    }
    // Unbounded: cairo leaves out glyphs far outside a bounded target, and
    // glyph paths are made here wherever the text lies.
    if (!m.surface)
        m.surface = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    if (!m.cr)
        m.cr = cairo_create(m.surface);
    cairo_identity_matrix(m.cr);
    cairo_new_path(m.cr);
    return m.cr;
}

// Text boxes measured on the calling thread, by everything the measure
// depends on: the face generation, the font, the size, the text face and
// the text. Label texts come back with every map (each candidate label is
// measured before it is placed), and a measure costs the glyph outlines of
// the whole text. Bounded: the boxes are dropped when there are too many
// or their keys hold too many bytes (a text of a feature's attribute may be
// of any length); a text too long for the bound is measured every time.
struct MeasuredBox {
    double x0, y0, x1, y1;
};
struct MeasureCache {
    unsigned generation = 0;
    size_t bytes = 0; // of the keys kept
    std::unordered_map<std::string, MeasuredBox> boxes;
};
const size_t kMaxMeasured = 8192;
const size_t kMaxMeasuredBytes = size_t(1) << 20;
const size_t kMaxMeasuredKey = kMaxMeasuredBytes / 16;

MeasureCache& measureCache() {
    thread_local MeasureCache cache;
    const unsigned generation = hsGFaceCache::Generation();
    if (cache.generation != generation) {
        cache.boxes.clear();
        cache.bytes = 0;
        cache.generation = generation;
    }
    return cache;
}

// User bounds of the current path, grown by half the line width when it is
// stroked (the joins of text are round); false (the bounds left ungrown)
// when the path covers nothing. The path's own extents: cheap, where
// cairo's fill and stroke extents rasterise the path to find them.
bool pathBox(cairo_t* cr, double halfWidth, double& x0, double& y0, double& x1, double& y1) {
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    if (x0 == x1 && y0 == y1)
        return false;
    x0 -= halfWidth;
    y0 -= halfWidth;
    x1 += halfWidth;
    y1 += halfWidth;
    return true;
}

// Device bounds of the current path (as pathBox), grown by `margin`.
GBox deviceBox(cairo_t* cr, double halfWidth, double margin) {
    double x0, y0, x1, y1;
    if (!pathBox(cr, halfWidth, x0, y0, x1, y1))
        return GBox();
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i)
        cairo_user_to_device(cr, &xs[i], &ys[i]);
    return GBox::around(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                        *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4), margin);
}

// Feeds a raster one contour after another, each closed back to its start.
struct ContourFeed {
    GRaster& raster;
    double sx = 0, sy = 0, cx = 0, cy = 0;
    bool open = false;

    void moveTo(double x, double y) {
        if (open)
            raster.addLine(cx, cy, sx, sy);
        sx = cx = x;
        sy = cy = y;
        open = true;
    }
    void lineTo(double x, double y) {
        raster.addLine(cx, cy, x, y);
        cx = x;
        cy = y;
        open = true;
    }
    void curveTo(const double c[6]) {
        raster.addCurve(cx, cy, c);
        cx = c[4];
        cy = c[5];
        open = true;
    }
    void close() {
        if (open)
            raster.addLine(cx, cy, sx, sy);
        cx = sx;
        cy = sy;
        open = false;
    }
    void finish() {
        if (open)
            raster.addLine(cx, cy, sx, sy);
    }
};

// Feeds one path operation to a contour feed, its points in device pixels
// from next(x, y), called once a point in order.
template <typename NextPoint> void feedOperation(ContourFeed& feed, int op, NextPoint&& next) {
    switch (op) {
    case CAIRO_PATH_MOVE_TO:
    case CAIRO_PATH_LINE_TO: {
        double x, y;
        next(x, y);
        if (op == CAIRO_PATH_MOVE_TO)
            feed.moveTo(x, y);
        else
            feed.lineTo(x, y);
        break;
    }
    case CAIRO_PATH_CURVE_TO: {
        double c[6];
        for (int k = 0; k < 3; ++k)
            next(c[2 * k], c[2 * k + 1]);
        feed.curveTo(c);
        break;
    }
    case CAIRO_PATH_CLOSE_PATH:
        feed.close();
        break;
    }
}

// Adds a cairo path (user space of m) to a raster, moved by (-ox, -oy)
// device pixels; each contour is closed.
void rasterPath(GRaster& raster, const cairo_path_t* path, const cairo_matrix_t& m, double ox,
                double oy) {
    ContourFeed feed{raster};
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        const cairo_path_data_t* point = d + 1;
        feedOperation(feed, d->header.type, [&](double& x, double& y) {
            x = point->point.x;
            y = point->point.y;
            ++point;
            cairo_matrix_transform_point(&m, &x, &y);
            x -= ox;
            y -= oy;
        });
    }
    feed.finish();
}

// Glyph outlines kept by the calling thread for text drawn without
// antialiasing under a device matrix that only moves (labels along the
// screen's axes). Cairo makes a glyph's path by moving the glyph's outline
// at the device origin, held in 1/256 pixel, by the glyph's device position
// rounded to 1/256 pixel: the outline kept here is that outline, read once
// with the glyph at the origin, and a glyph is drawn from it moved by its
// rounded position, as cairo would move it, without asking cairo for the
// path again. Kept by face generation, face, font matrix and glyph; bounded
// (all dropped when there are too many).
struct GlyphOutline {
    bool ink = false;             // the outline covers something
    double box[4] = {0, 0, 0, 0}; // its extents (1/256 pixel), x0, y0, x1, y1
    std::vector<uint8_t> ops;     // cairo's path operations
    std::vector<double> pts;      // their points (1/256 pixel), x, y pairs
};
// A kept glyph's key: the font matrix's four parts, the face and the glyph
// index, as bytes (looked up for every glyph drawn, so held in place rather
// than in a string, which was an allocation a glyph).
template <size_t N> struct BytesKey {
    unsigned char bytes[N];
    bool operator==(const BytesKey& o) const { return std::memcmp(bytes, o.bytes, N) == 0; }
};
struct BytesKeyHash {
    template <size_t N> size_t operator()(const BytesKey<N>& k) const {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(k.bytes), N));
    }
};
using GlyphKey = BytesKey<4 * sizeof(double) + sizeof(void*) + sizeof(unsigned long)>;
struct GlyphCache {
    unsigned generation = 0;
    std::unordered_map<GlyphKey, GlyphOutline, BytesKeyHash> glyphs;
};
const size_t kMaxGlyphs = 4096;
// Glyph positions farther out than this (pixels) are left to cairo.
const double kMaxGlyphPosition = 1 << 20;

GlyphCache& glyphCache() {
    thread_local GlyphCache cache;
    const unsigned generation = hsGFaceCache::Generation();
    if (cache.generation != generation) {
        cache.glyphs.clear();
        cache.generation = generation;
    }
    return cache;
}

// The key of the glyphs of the font of cr, its glyph index left to
// setGlyphIndex.
GlyphKey fontGlyphKey(cairo_t* cr) {
    cairo_font_face_t* face = cairo_get_font_face(cr);
    cairo_matrix_t fm;
    cairo_get_font_matrix(cr, &fm);
    const double parts[] = {fm.xx, fm.yx, fm.xy, fm.yy};
    GlyphKey key;
    std::memcpy(key.bytes, parts, sizeof parts);
    std::memcpy(key.bytes + sizeof parts, &face, sizeof face);
    std::memset(key.bytes + sizeof parts + sizeof face, 0, sizeof(unsigned long));
    return key;
}

void setGlyphIndex(GlyphKey& key, unsigned long index) {
    std::memcpy(key.bytes + sizeof key.bytes - sizeof index, &index, sizeof index);
}

// The outline of glyph `index` (`key` its key from fontGlyphKey) in the font
// of cr (whose device matrix only moves), read at the device origin when it
// is not kept yet; null when cairo cannot give it.
const GlyphOutline* glyphOutline(cairo_t* cr, const GlyphKey& key, unsigned long index) {
    cairo_matrix_t keep;
    cairo_get_matrix(cr, &keep);
    bool moved = false;
    cairo_path_t* path = nullptr;
    try {
        GlyphCache& cache = glyphCache();
        auto found = cache.glyphs.find(key);
        if (found != cache.glyphs.end())
            return &found->second;
        cairo_identity_matrix(cr);
        moved = true;
        cairo_new_path(cr);
        cairo_glyph_t glyph{index, 0, 0};
        cairo_glyph_path(cr, &glyph, 1);
        GlyphOutline g;
        bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        double x0, y0, x1, y1;
        g.ink = ok && pathBox(cr, 0, x0, y0, x1, y1);
        if (g.ink) {
            g.box[0] = x0 * 256;
            g.box[1] = y0 * 256;
            g.box[2] = x1 * 256;
            g.box[3] = y1 * 256;
            path = cairo_copy_path(cr);
            ok = path && path->status == CAIRO_STATUS_SUCCESS;
            for (int i = 0; ok && i < path->num_data; i += path->data[i].header.length) {
                const cairo_path_data_t* d = &path->data[i];
                // Each operation with as many points as rasterGlyph reads.
                const int points = d->header.type == CAIRO_PATH_CURVE_TO     ? 3
                                   : d->header.type == CAIRO_PATH_CLOSE_PATH ? 0
                                                                             : 1;
                if (d->header.length != points + 1 || i + d->header.length > path->num_data) {
                    ok = false;
                    break;
                }
                g.ops.push_back(uint8_t(d->header.type));
                for (int k = 1; k <= points; ++k) {
                    g.pts.push_back(d[k].point.x * 256);
                    g.pts.push_back(d[k].point.y * 256);
                }
            }
            if (path)
                cairo_path_destroy(path);
            path = nullptr;
        }
        cairo_new_path(cr);
        cairo_set_matrix(cr, &keep);
        moved = false;
        if (!ok)
            return nullptr;
        if (cache.glyphs.size() >= kMaxGlyphs)
            cache.glyphs.clear();
        return &cache.glyphs.emplace(key, std::move(g)).first->second;
    } catch (...) {
        // Memory ran out: the glyph is drawn from cairo's path.
        if (path)
            cairo_path_destroy(path);
        if (moved) {
            cairo_new_path(cr);
            cairo_set_matrix(cr, &keep);
        }
        return nullptr;
    }
}

// Glyphs drawn without antialiasing, kept by the calling thread as the
// pixels they turned on: a glyph at the same fraction of a pixel (its
// position rounded to 1/256 pixel, as its outline is moved) turns on the
// same pixels moved by whole pixels, since its outline is moved exactly and
// scan-converted over a box moved with it. Kept by the outline's key and
// that fraction, only for glyphs whose box lay wholly inside the buffer (a
// box cut by the edge is scan-converted over its cut); bounded (all dropped
// when there are too many or they hold too many bytes).
struct GlyphPixels {
    GBox box;                // the glyph's box, from the whole pixel of its position
    GBox ink;                // its pixels turned on, the same way (empty: none)
    std::vector<uint8_t> on; // 255 where on, over ink, row by row
};
using GlyphPixelsKey = BytesKey<sizeof(GlyphKey::bytes) + 2>;
struct GlyphPixelsCache {
    unsigned generation = 0;
    size_t bytes = 0; // of the entries kept
    std::unordered_map<GlyphPixelsKey, GlyphPixels, BytesKeyHash> glyphs;
};
const size_t kMaxGlyphPixels = 16384;
const size_t kMaxGlyphPixelBytes = size_t(2) << 20;

GlyphPixelsCache& glyphPixelsCache() {
    thread_local GlyphPixelsCache cache;
    const unsigned generation = hsGFaceCache::Generation();
    if (cache.generation != generation) {
        cache.glyphs.clear();
        cache.bytes = 0;
        cache.generation = generation;
    }
    return cache;
}

GlyphPixelsKey glyphPixelsKey(const GlyphKey& key, unsigned fx, unsigned fy) {
    GlyphPixelsKey k;
    std::memcpy(k.bytes, key.bytes, sizeof key.bytes);
    k.bytes[sizeof key.bytes] = static_cast<unsigned char>(fx);
    k.bytes[sizeof key.bytes + 1] = static_cast<unsigned char>(fy);
    return k;
}

GBox movedBox(const GBox& b, int dx, int dy) {
    GBox m = b;
    m.x0 += dx;
    m.x1 += dx;
    m.y0 += dy;
    m.y1 += dy;
    return m;
}

// Keeps the pixels a glyph turned on (`box` and `ink` in device pixels, the
// glyph's position's whole pixel (kx, ky); `on` the pixels mergeSharp turned
// on over ink, when there are any).
void keepGlyphPixels(GlyphPixelsCache& cache, const GlyphPixelsKey& key, const GBox& box,
                     const GBox& ink, const std::vector<uint8_t>* on, int kx, int ky) {
    GlyphPixels p;
    p.box = movedBox(box, -kx, -ky);
    if (!ink.empty()) {
        const size_t n = size_t(ink.x1 - ink.x0) * size_t(ink.y1 - ink.y0);
        if (!on || on->size() != n)
            return;
        p.ink = movedBox(ink, -kx, -ky);
        try {
            p.on.resize(n);
        } catch (...) {
            return;
        }
        for (size_t i = 0; i < n; ++i)
            p.on[i] = uint8_t(0u - ((*on)[i] != 0));
    }
    try {
        // The pixels and what an entry holds besides.
        const size_t n = p.on.size() + sizeof(GlyphPixelsKey) + sizeof(GlyphPixels);
        if (cache.glyphs.size() >= kMaxGlyphPixels || cache.bytes + n > kMaxGlyphPixelBytes) {
            cache.glyphs.clear();
            cache.bytes = 0;
        }
        if (cache.glyphs.emplace(key, std::move(p)).second)
            cache.bytes += n;
    } catch (...) {
        // Memory ran out: the glyph is scan-converted next time.
    }
}

// Texts drawn without antialiasing, kept by the calling thread as their
// two-level pixels around the whole pixel of their origin, by the key of a
// font's last text (the exact bits of every number the drawing depends on,
// the face and the text): labels come back with every map at the same
// places, and a text kept is copied as a font copies its last one instead of
// being laid out and drawn glyph by glyph. Only texts that lay wholly inside
// the buffer with nothing else in the coverage are kept. Bounded (all
// dropped when there are too many or they hold too many bytes).
struct KeptText {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<uint8_t> mask;
};
struct KeptTexts {
    unsigned generation = 0;
    size_t bytes = 0; // of the keys and masks kept
    std::unordered_map<std::string, KeptText> texts;
};
const size_t kMaxKeptTexts = 4096;
const size_t kMaxKeptTextBytes = size_t(2) << 20;

KeptTexts& keptTexts() {
    thread_local KeptTexts kept;
    const unsigned generation = hsGFaceCache::Generation();
    if (kept.generation != generation) {
        kept.texts.clear();
        kept.bytes = 0;
        kept.generation = generation;
    }
    return kept;
}

// Keeps a text's pixels, w by h, rows `stride` bytes apart.
void keepText(const std::string& key, int x0, int y0, int w, int h, const uint8_t* mask,
              size_t stride) {
    KeptTexts& kept = keptTexts();
    const size_t bytes = key.size() + size_t(w) * size_t(h) + sizeof(KeptText);
    if (bytes > kMaxKeptTextBytes / 16 || kept.texts.count(key))
        return;
    try {
        if (kept.texts.size() >= kMaxKeptTexts || kept.bytes + bytes > kMaxKeptTextBytes) {
            kept.texts.clear();
            kept.bytes = 0;
        }
        KeptText t;
        t.x0 = x0;
        t.y0 = y0;
        t.w = w;
        t.h = h;
        t.mask.resize(size_t(w) * size_t(h));
        for (int r = 0; r < h; ++r)
            std::memcpy(&t.mask[size_t(r) * size_t(w)], mask + size_t(r) * stride, size_t(w));
        kept.texts.emplace(key, std::move(t));
        kept.bytes += bytes;
    } catch (...) {
        // Memory ran out: the text is drawn glyph by glyph next time.
    }
}

// Blends an opaque colour through the coverage of text drawn without
// antialiasing, as blendCoverage does, and clears the coverage: a fully
// covered pixel becomes the colour, opaque, and an uncovered one stays,
// eight coverage bytes a step. Coverage between (none is expected of such
// text) is left to blendCoverage, as are views with a mask, colours not
// opaque and buffers not of 32 bits.
void blendSharp(GImpulseBuffer* buffer, const GColor& colour, const GView& view) {
    GBox box = buffer->coverageBox();
    uint8_t* pixels = buffer->getPixels();
    uint8_t* cov = nullptr;
    if (colour.alpha != 255 || view.mask || buffer->getColorDepth() != 32 || !pixels ||
        box.empty() || !(cov = buffer->coverageData())) {
        buffer->blendCoverage(colour, view);
        return;
    }
    box.intersect(view.x0, view.y0, view.x1, view.y1);
    box.intersect(0, 0, buffer->getWidth(), buffer->getHeight());
    const int stride = buffer->coverageStride();
    const size_t bytesPerRow = size_t(buffer->getBytesPerRow());
    const uint8_t px[4] = {colour.red, colour.green, colour.blue, 255};
    bool rest = false;
    for (int y = box.y0; y < box.y1; ++y) {
        uint8_t* c = cov + size_t(y) * size_t(stride);
        uint8_t* row = pixels + size_t(y) * bytesPerRow;
        auto one = [&](int x) {
            const unsigned v = c[x];
            if (v == 255) {
                std::memcpy(row + 4 * size_t(x), px, 4);
                c[x] = 0;
            } else if (v) {
                rest = true;
            }
        };
        int x = box.x0;
#if defined(__SSE2__)
        // Sixteen at a time: the covered pixels take the colour, the
        // coverage of them is cleared, any other coverage is left.
        const __m128i colour4 = _mm_set1_epi32(
            int(uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | 0xFF000000u));
        const __m128i full = _mm_set1_epi8(char(0xFF)), none = _mm_setzero_si128();
        auto sixteen = [&](int at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + at));
            const __m128i on = _mm_cmpeq_epi8(v, full);
            if (_mm_movemask_epi8(_mm_or_si128(on, _mm_cmpeq_epi8(v, none))) != 0xFFFF)
                rest = true;
            if (_mm_movemask_epi8(on) == 0)
                return;
            const __m128i lo = _mm_unpacklo_epi8(on, on), hi = _mm_unpackhi_epi8(on, on);
            const __m128i m[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo),
                                  _mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi)};
            for (int k = 0; k < 4; ++k) {
                __m128i* q = reinterpret_cast<__m128i*>(row + 4 * (size_t(at) + 4 * size_t(k)));
                const __m128i was = _mm_loadu_si128(q);
                _mm_storeu_si128(
                    q, _mm_or_si128(_mm_and_si128(m[k], colour4), _mm_andnot_si128(m[k], was)));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + at), _mm_andnot_si128(on, v));
        };
        for (; x + 16 <= box.x1; x += 16)
            sixteen(x);
        // The last pixels as sixteen ending at the row's end: the pixels
        // done twice are done already (their coverage is cleared or left).
        if (x < box.x1 && box.x1 - box.x0 >= 16) {
            sixteen(box.x1 - 16);
            x = box.x1;
        }
#endif
        for (; x + 8 <= box.x1; x += 8) {
            uint64_t word;
            std::memcpy(&word, c + x, 8);
            if (word)
                for (int k = 0; k < 8; ++k)
                    one(x + k);
        }
        for (; x < box.x1; ++x)
            one(x);
    }
    buffer->coverageWritten();
    if (rest)
        buffer->blendCoverage(colour, view);
    else
        buffer->clearCoverage();
}

// Texts are copied from kept pixels only near the buffer: the whole pixel
// of their origin in an int with room to spare.
const double kTextCopyReach = double(1 << 28);

// The box of kept pixels (w by h, from (x0, y0) off the whole pixel (ix,
// iy) of the text's origin).
GBox keptBox(int ix, int iy, int x0, int y0, int w, int h) {
    GBox box;
    box.x0 = ix + x0;
    box.y0 = iy + y0;
    box.x1 = box.x0 + w;
    box.y1 = box.y0 + h;
    return box;
}

// Whether the box lies inside the buffer, off its edges.
bool insideBuffer(GImpulseBuffer* buffer, const GBox& box) {
    return box.x0 > 0 && box.y0 > 0 && box.x1 < buffer->getWidth() && box.y1 < buffer->getHeight();
}

// Lays kept two-level pixels over the coverage at `box` (the part inside
// the buffer) and adds the box to the coverage's. False when the coverage
// cannot be had.
bool copyIntoCoverage(GImpulseBuffer* buffer, const GBox& box, const uint8_t* mask) {
    uint8_t* cov = buffer->coverageData();
    if (!cov)
        return false;
    const int stride = buffer->coverageStride();
    const int W = buffer->getWidth(), H = buffer->getHeight();
    const int tw = box.x1 - box.x0, th = box.y1 - box.y0;
    const int r0 = std::max(0, -box.y0), r1 = std::min(th, H - box.y0);
    const int c0 = std::max(0, -box.x0), c1 = std::min(tw, W - box.x0);
    const int n = c1 - c0;
    for (int r = r0; r < r1; ++r) {
        uint8_t* row = cov + size_t(box.y0 + r) * size_t(stride) + size_t(box.x0 + c0);
        const uint8_t* src = mask + size_t(r) * size_t(tw) + size_t(c0);
        int c = 0;
#if defined(__SSE2__)
        // Sixteen at a time, the last sixteen ending at the row's end (the
        // bytes laid twice take the same value).
        if (n >= 16) {
            auto sixteen = [&](int at) {
                __m128i* q = reinterpret_cast<__m128i*>(row + at);
                _mm_storeu_si128(
                    q, _mm_max_epu8(_mm_loadu_si128(q),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at))));
            };
            for (; c + 16 <= n; c += 16)
                sixteen(c);
            if (c < n)
                sixteen(n - 16);
            continue;
        }
#endif
        for (; c < n; ++c)
            row[c] = std::max(row[c], src[c]);
    }
    buffer->coverageWritten();
    buffer->addCoverageBox(box);
    return true;
}

// Copies of a text drawn together that are kept as one text at most (a
// halo is eight).
const int kMaxKeptCopies = 32;

// The numbers a text's pixels depend on besides its place, as a key holds
// them: the angle, the size and the face (nine values from `out`).
void textKeyFace(double* out, double angle, double size, const hsGTextFace& f) {
    out[0] = angle;
    out[1] = size;
    out[2] = double(f.boldness);
    out[3] = double(f.skew);
    out[4] = double(f.xScale);
    out[5] = double(f.xOffset);
    out[6] = double(f.outlineWidth);
    out[7] = double(f.underlineThickness);
    out[8] = double(f.underlineOffset);
}

// The key of n copies of a text drawn together: every number each copy's
// pixels depend on (its fraction of a pixel, the angle, the size and the
// face), the whole pixels between the copies, the face and the text. It
// begins with a NaN, which no key of a single text does (their first part
// is a fraction). False when a copy lies too far out to be copied.
bool haloKey(std::string& key, const double* xy, int n, double angle, double size,
             const hsGTextFace& f, unsigned long fontId, const UChar* text, size_t units) {
    const double ix = std::floor(xy[0]), iy = std::floor(xy[1]);
    double head[11];
    head[0] = std::numeric_limits<double>::quiet_NaN();
    textKeyFace(head + 1, angle, size, f);
    head[10] = double(n);
    const size_t perCopy = 4 * sizeof(double);
    key.resize(sizeof head + size_t(n) * perCopy + sizeof fontId + units * sizeof(UChar));
    char* at = &key[0];
    std::memcpy(at, head, sizeof head);
    at += sizeof head;
    for (int i = 0; i < n; ++i, at += perCopy) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        const double cx = std::floor(x), cy = std::floor(y);
        if (!(std::fabs(cx) < kTextCopyReach) || !(std::fabs(cy) < kTextCopyReach))
            return false;
        const double parts[] = {x - cx, y - cy, cx - ix, cy - iy};
        std::memcpy(at, parts, perCopy);
    }
    std::memcpy(at, &fontId, sizeof fontId);
    std::memcpy(at + sizeof fontId, text, units * sizeof(UChar));
    return true;
}

// Keeps the coverage over `box` as a text's pixels around the whole pixel
// (ix, iy).
void keepCoverage(GImpulseBuffer* buffer, const std::string& key, const GBox& box, int ix, int iy) {
    const uint8_t* cov = buffer->coverageData();
    if (!cov)
        return;
    const size_t stride = size_t(buffer->coverageStride());
    keepText(key, box.x0 - ix, box.y0 - iy, box.x1 - box.x0, box.y1 - box.y0,
             cov + size_t(box.y0) * stride + size_t(box.x0), stride);
}

// Adds a kept glyph outline, moved by (qx, qy) (1/256 pixel) and then by
// (-ox, -oy) device pixels, to a raster as rasterPath adds cairo's path.
void rasterGlyph(GRaster& raster, const GlyphOutline& g, double qx, double qy, double ox,
                 double oy) {
    ContourFeed feed{raster};
    const double* p = g.pts.data();
    auto device = [&](double& x, double& y) {
        x = (p[0] + qx) / 256 - ox;
        y = (p[1] + qy) / 256 - oy;
        p += 2;
    };
    for (uint8_t op : g.ops)
        feedOperation(feed, op, device);
    feed.finish();
}

// Antialiased glyphs kept by the calling thread as coverage masks: each
// glyph of a face, font matrix and fraction of a pixel (its device position
// rounded to 1/kMaskPhases pixel) is scan-converted once from its kept
// outline by the buffer's own exact-area converter, and a text is the masks
// of its glyphs composed over one another (as their areas add in a fill of
// the whole text, save where two glyphs overlap inside a pixel). The copies
// of a halo (the same text at whole pixels from the first copy) are kept
// the same way, each glyph's mask composed over itself at every copy's
// offset: a dilation of the glyph, which composes over the other glyphs'
// as the copies' texts would over one another. Kept by outline key,
// fraction and set of offsets; bounded (all dropped when there are too many
// or they hold too many bytes).
const int kMaskPhases = 16;
struct GlyphMask {
    GBox ink;                 // the covered pixels, from the whole pixel of the position
    std::vector<uint8_t> cov; // their coverage (0-255), row by row
};
using GlyphMaskKey = BytesKey<sizeof(GlyphKey::bytes) + 3>;
struct GlyphMaskCache {
    unsigned generation = 0;
    size_t bytes = 0; // of the entries kept
    std::unordered_map<GlyphMaskKey, GlyphMask, BytesKeyHash> glyphs;
    // The sets of copy offsets seen (index + 1 names one in a key; 0 is a
    // single copy), at most 255.
    std::vector<std::vector<int>> offsetSets;
};
const size_t kMaxGlyphMasks = 16384;
const size_t kMaxGlyphMaskBytes = size_t(4) << 20;
// Offsets between copies farther than this (pixels) are drawn copy by copy.
const int kMaxCopyOffset = 16;

GlyphMaskCache& glyphMaskCache() {
    thread_local GlyphMaskCache cache;
    const unsigned generation = hsGFaceCache::Generation();
    if (cache.generation != generation) {
        cache.glyphs.clear();
        cache.bytes = 0;
        cache.generation = generation;
    }
    return cache;
}

// The number naming a set of copy offsets (x, y pairs) in keys; 0 for the
// single copy at no offset, -1 when no more sets can be named.
int offsetSetId(GlyphMaskCache& cache, const std::vector<int>& offsets) {
    if (offsets.size() == 2 && offsets[0] == 0 && offsets[1] == 0)
        return 0;
    for (size_t i = 0; i < cache.offsetSets.size(); ++i)
        if (cache.offsetSets[i] == offsets)
            return int(i) + 1;
    if (cache.offsetSets.size() >= 255)
        return -1;
    try {
        cache.offsetSets.push_back(offsets);
    } catch (...) {
        return -1;
    }
    return int(cache.offsetSets.size());
}

// Composes a coverage over another (the second's areas added to the first,
// as GRaster composes a shape over its mask).
inline uint8_t over(unsigned m, unsigned c) {
    return uint8_t(m + (c * (255 - m) + 127) / 255);
}

// Makes the mask of a glyph at fraction (px, py) of a pixel (1/kMaskPhases
// pixel) with its copies at `offsets`; false when memory runs out.
bool makeGlyphMask(GRaster& raster, const GlyphOutline& g, int px, int py,
                   const std::vector<int>& offsets, GlyphMask& out) {
    out = GlyphMask();
    if (!g.ink)
        return true;
    const double qx = double(px) * (256.0 / kMaskPhases), qy = double(py) * (256.0 / kMaskPhases);
    const GBox box = GBox::around((g.box[0] + qx) / 256, (g.box[1] + qy) / 256,
                                  (g.box[2] + qx) / 256, (g.box[3] + qy) / 256, 1);
    if (box.empty())
        return true;
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    std::vector<uint8_t> one;
    try {
        one.assign(size_t(w) * size_t(h), 0);
    } catch (...) {
        return false;
    }
    GBox local;
    local.x1 = w;
    local.y1 = h;
    raster.begin(local);
    rasterGlyph(raster, g, qx, qy, box.x0, box.y0);
    const GBox touched = raster.finish(one.data(), w, false);
    if (touched.empty())
        return true;
    // The glyph's covered pixels, grown by the copies' offsets.
    int ox0 = 0, oy0 = 0, ox1 = 0, oy1 = 0;
    for (size_t i = 0; i + 1 < offsets.size(); i += 2) {
        ox0 = std::min(ox0, offsets[i]);
        ox1 = std::max(ox1, offsets[i]);
        oy0 = std::min(oy0, offsets[i + 1]);
        oy1 = std::max(oy1, offsets[i + 1]);
    }
    GBox ink = touched;
    ink.x0 += box.x0 + ox0;
    ink.x1 += box.x0 + ox1;
    ink.y0 += box.y0 + oy0;
    ink.y1 += box.y0 + oy1;
    const int iw = ink.x1 - ink.x0, ih = ink.y1 - ink.y0;
    try {
        out.cov.assign(size_t(iw) * size_t(ih), 0);
    } catch (...) {
        return false;
    }
    out.ink = ink;
    const int tw = touched.x1 - touched.x0;
    for (size_t i = 0; i + 1 < offsets.size(); i += 2) {
        // The touched pixels moved by the offset, inside the grown box.
        const int cx = box.x0 + touched.x0 + offsets[i] - ink.x0;
        const int cy = box.y0 + touched.y0 + offsets[i + 1] - ink.y0;
        for (int r = touched.y0; r < touched.y1; ++r) {
            const uint8_t* src = &one[size_t(r) * size_t(w) + size_t(touched.x0)];
            uint8_t* dst = &out.cov[size_t(cy + r - touched.y0) * size_t(iw) + size_t(cx)];
            for (int c = 0; c < tw; ++c)
                if (src[c])
                    dst[c] = over(dst[c], src[c]);
        }
    }
    return true;
}

// Composes a kept mask over the buffer's coverage with its box moved by
// (kx, ky) and cut to the buffer; adds the cut box to the coverage's.
void composeMask(GImpulseBuffer* buffer, uint8_t* cov, int stride, const GlyphMask& m, int kx,
                 int ky) {
    GBox b = movedBox(m.ink, kx, ky);
    const int w = m.ink.x1 - m.ink.x0;
    const int W = buffer->getWidth(), H = buffer->getHeight();
    const int c0 = std::max(0, -b.x0), c1 = std::min(w, W - b.x0);
    const int r0 = std::max(0, -b.y0), r1 = std::min(m.ink.y1 - m.ink.y0, H - b.y0);
    if (c0 >= c1 || r0 >= r1)
        return;
    for (int r = r0; r < r1; ++r) {
        const uint8_t* src = &m.cov[size_t(r) * size_t(w)];
        uint8_t* dst = cov + size_t(b.y0 + r) * size_t(stride) + size_t(b.x0);
        for (int c = c0; c < c1; ++c) {
            const unsigned v = src[c];
            if (v)
                dst[c] = dst[c] ? over(dst[c], v) : uint8_t(v);
        }
    }
    b.intersect(0, 0, W, H);
    buffer->addCoverageBox(b);
}

// Glyphs drawn without antialiasing along the screen's axes, hinted for a
// one-bit target by FreeType (its monochrome hinting and rendering) and kept
// by the calling thread as the pixels they turn on, from the whole pixel
// nearest the glyph's position: stems come out even and letters whole at
// small sizes, and a glyph moved by whole pixels turns on the same pixels
// moved. Kept by outline key; bounded (all dropped when there are too many
// or they hold too many bytes).
struct HintedGlyph {
    bool ok = false;         // FreeType gave the glyph
    GBox box;                // its pixels, from the whole pixel of its origin
    std::vector<uint8_t> on; // 255 where on, over box, row by row
};
struct HintedGlyphCache {
    unsigned generation = 0;
    size_t bytes = 0; // of the entries kept
    std::unordered_map<GlyphKey, HintedGlyph, BytesKeyHash> glyphs;
};
const size_t kMaxHintedGlyphs = 8192;
const size_t kMaxHintedGlyphBytes = size_t(2) << 20;

HintedGlyphCache& hintedGlyphCache() {
    thread_local HintedGlyphCache cache;
    const unsigned generation = hsGFaceCache::Generation();
    if (cache.generation != generation) {
        cache.glyphs.clear();
        cache.bytes = 0;
        cache.generation = generation;
    }
    return cache;
}

// The hinted one-bit pixels of glyph `index` of the scaled font of cr (its
// face set to the font's size and shape by cairo), kept under `key`; null
// when memory runs out.
const HintedGlyph* hintedGlyph(cairo_t* cr, const GlyphKey& key, unsigned long index) {
    HintedGlyphCache& cache = hintedGlyphCache();
    auto found = cache.glyphs.find(key);
    if (found != cache.glyphs.end())
        return &found->second;
    HintedGlyph g;
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    FT_Face face = font ? cairo_ft_scaled_font_lock_face(font) : nullptr;
    if (face) {
        if (FT_Load_Glyph(face, FT_UInt(index), FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            const int w = int(bm.width), h = int(bm.rows);
            g.ok = bm.pixel_mode == FT_PIXEL_MODE_MONO || w == 0 || h == 0;
            if (g.ok && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
                g.box.x0 = face->glyph->bitmap_left;
                g.box.y0 = -face->glyph->bitmap_top;
                g.box.x1 = g.box.x0 + w;
                g.box.y1 = g.box.y0 + h;
                try {
                    g.on.assign(size_t(w) * size_t(h), 0);
                } catch (...) {
                    g.ok = false;
                }
                for (int r = 0; g.ok && r < h; ++r) {
                    const unsigned char* row =
                        bm.buffer +
                        (bm.pitch >= 0 ? ptrdiff_t(r) : ptrdiff_t(r - h + 1)) * bm.pitch;
                    for (int c = 0; c < w; ++c)
                        if (row[c >> 3] & (0x80 >> (c & 7)))
                            g.on[size_t(r) * size_t(w) + size_t(c)] = 255;
                }
            } else if (w > 4096 || h > 4096) {
                g.ok = false;
            }
        }
        cairo_ft_scaled_font_unlock_face(font);
    }
    if (!g.ok)
        return nullptr;
    try {
        const size_t bytes = g.on.size() + sizeof(GlyphKey) + sizeof(HintedGlyph);
        if (cache.glyphs.size() >= kMaxHintedGlyphs || cache.bytes + bytes > kMaxHintedGlyphBytes) {
            cache.glyphs.clear();
            cache.bytes = 0;
        }
        cache.bytes += bytes;
        return &cache.glyphs.emplace(key, std::move(g)).first->second;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

bool GImpulseFont::drawMasked(GImpulseBuffer* buffer, const GView& view, const double* xy, int n,
                              const std::string& utf8, double angle) {
    const hsGTextFace f = face();
    const double size = m_style.GetTextSize();
    if (f.outlineWidth > 0 || boldStroke() > 0 || f.underlineThickness > 0 || utf8.empty())
        return false;
    const GColor colour = m_color.to8();
    // The copies' offsets from the first, when they are whole pixels and
    // the colour is opaque (their union blended once gives the pixels of
    // blending each); else each copy is drawn on its own.
    std::vector<int> offsets{0, 0};
    bool together = colour.alpha == 255;
    for (int i = 1; together && i < n; ++i) {
        const double dx = xy[2 * i] - xy[0], dy = xy[2 * i + 1] - xy[1];
        const double rx = std::nearbyint(dx), ry = std::nearbyint(dy);
        if (!(std::fabs(dx - rx) < 1e-9) || !(std::fabs(dy - ry) < 1e-9) ||
            std::fabs(rx) > kMaxCopyOffset || std::fabs(ry) > kMaxCopyOffset) {
            together = false;
            break;
        }
        offsets.push_back(int(rx));
        offsets.push_back(int(ry));
    }
    if (n > 1 && !together) {
        if (!drawMasked(buffer, view, xy, 1, utf8, angle))
            return false;
        for (int i = 1; i < n; ++i)
            if (std::isfinite(xy[2 * i]) && std::isfinite(xy[2 * i + 1]))
                drawMasked(buffer, view, xy + 2 * i, 1, utf8, angle);
        return true;
    }
    const double x = xy[0], y = xy[1];
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    // The whole text (or set of copies) as the thread keeps it: its
    // coverage around the whole pixel of its origin, by the exact bits of
    // every number the drawing depends on (the origin's fraction of a pixel,
    // the angle, the size, the face, the copies' offsets), the face and the
    // text. Labels come back with every map at the same places. The key
    // begins with -1, which no key of text drawn without antialiasing does.
    const double ix = std::floor(x), iy = std::floor(y);
    thread_local std::string key; // its storage kept from text to text
    key.clear();
    if (std::fabs(ix) < kTextCopyReach && std::fabs(iy) < kTextCopyReach) {
        double head[12];
        head[0] = -1;
        head[1] = x - ix;
        head[2] = y - iy;
        textKeyFace(head + 3, angle, size, f);
        const unsigned long id = m_fontId;
        key.assign(reinterpret_cast<const char*>(head), sizeof head);
        key.append(reinterpret_cast<const char*>(offsets.data()), offsets.size() * sizeof(int));
        key.append(reinterpret_cast<const char*>(&id), sizeof id);
        key.append(utf8);
        KeptTexts& kept = keptTexts();
        const auto found = kept.texts.find(key);
        if (found != kept.texts.end() && found->second.w > 0) {
            const KeptText& t = found->second;
            if (!copyIntoCoverage(buffer, keptBox(int(ix), int(iy), t.x0, t.y0, t.w, t.h),
                                  t.mask.data()))
                return false;
            buffer->blendCoverage(colour, view);
            return true;
        }
    }
    cairo_t* mc = measureContext();
    cairo_translate(mc, x, y);
    cairo_rotate(mc, angle * 3.141592653589793 / 180.0);
    hsGAttribute a = attribute();
    a.flags = hsGAttribute::kAntialias;
    a.effect = hsGAttribute::kNoEffect;
    if (!m_style.GetTextContext(nullptr, &a, mc))
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(mc, &m);
    if (!(m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1))
        return false;
    GlyphMaskCache& cache = glyphMaskCache();
    const int set = offsetSetId(cache, offsets);
    if (set < 0)
        return false;
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(mc), f.xOffset * size * f.xScale, 0,
                                         utf8.c_str(), int(utf8.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return false;
    // Every glyph is placed before anything is drawn: a glyph that cannot be
    // leaves the whole text to cairo.
    struct Placed {
        const GlyphMask* mask;
        int kx, ky;
    };
    thread_local std::vector<Placed> placed;
    placed.clear();
    GlyphKey glyphKey = fontGlyphKey(mc);
    bool ok = true, restarted = false;
    for (int i = 0; ok && i < count; ++i) {
        const double gx = glyphs[i].x + m.x0, gy = glyphs[i].y + m.y0;
        if (!(std::fabs(gx) < kMaxGlyphPosition) || !(std::fabs(gy) < kMaxGlyphPosition)) {
            ok = false;
            break;
        }
        const double qx = std::nearbyint(gx * kMaskPhases), qy = std::nearbyint(gy * kMaskPhases);
        const double kx = std::floor(qx / kMaskPhases), ky = std::floor(qy / kMaskPhases);
        const int px = int(qx - kx * kMaskPhases), py = int(qy - ky * kMaskPhases);
        setGlyphIndex(glyphKey, glyphs[i].index);
        GlyphMaskKey key;
        std::memcpy(key.bytes, glyphKey.bytes, sizeof glyphKey.bytes);
        key.bytes[sizeof glyphKey.bytes] = uint8_t(px);
        key.bytes[sizeof glyphKey.bytes + 1] = uint8_t(py);
        key.bytes[sizeof glyphKey.bytes + 2] = uint8_t(set);
        auto found = cache.glyphs.find(key);
        if (found == cache.glyphs.end()) {
            const GlyphOutline* g = glyphOutline(mc, glyphKey, glyphs[i].index);
            GlyphMask mask;
            if (!g || !makeGlyphMask(buffer->raster(), *g, px, py, offsets, mask)) {
                ok = false;
                break;
            }
            try {
                const size_t bytes = mask.cov.size() + sizeof(GlyphMaskKey) + sizeof(GlyphMask);
                if (cache.glyphs.size() >= kMaxGlyphMasks ||
                    cache.bytes + bytes > kMaxGlyphMaskBytes) {
                    // The glyphs placed so far point into the masks dropped:
                    // placed again, once (a text that does not fit in the
                    // bound on its own is left to cairo).
                    if (restarted || bytes > kMaxGlyphMaskBytes / 16) {
                        ok = false;
                        break;
                    }
                    restarted = true;
                    placed.clear();
                    cache.glyphs.clear();
                    cache.bytes = 0;
                    i = -1;
                    continue;
                }
                found = cache.glyphs.emplace(key, std::move(mask)).first;
                cache.bytes += bytes;
            } catch (...) {
                ok = false;
                break;
            }
        }
        if (!found->second.ink.empty())
            placed.push_back(Placed{&found->second, int(kx), int(ky)});
    }
    cairo_glyph_free(glyphs);
    cairo_new_path(mc);
    if (!ok)
        return false;
    uint8_t* cov = placed.empty() ? nullptr : buffer->coverageData();
    if (!placed.empty() && !cov)
        return false;
    const int stride = buffer->coverageStride();
    GBox whole; // the glyphs' boxes, uncut
    for (const Placed& p : placed) {
        composeMask(buffer, cov, stride, *p.mask, p.kx, p.ky);
        whole.add(movedBox(p.mask->ink, p.kx, p.ky));
    }
    if (cov)
        buffer->coverageWritten();
    // Kept when the whole text lies inside the buffer, nothing cut off.
    if (cov && !key.empty() && !whole.empty() && insideBuffer(buffer, whole))
        keepCoverage(buffer, key, buffer->coverageBox(), int(ix), int(iy));
    buffer->blendCoverage(colour, view);
    return true;
}

GImpulseFont::GImpulseFont() {
    hsGFontList::AddUser();
    m_glowColor.alpha = 0xFFFF;
    m_glowColor.red = 0xF000;
    m_glowColor.green = 0xD000;
    m_glowFrameColor.alpha = 0xFFFF;
    m_glowFrameColor.blue = 0xFFFF;
    m_shadowColor.alpha = 0x4000;
    if (setFontName(u"Lucida Sans Regular") || m_fontId) {
        m_color = GColor16();
        m_color.alpha = 0xFFFF;
        m_attrFlags = 0;
        m_style.SetTextSize(12.0f);
        hsGTextFace f;
        setFace(f);
        m_style.SetFlags(hsGStyle::kFontStyle);
        m_fontStyle = 0;
        m_fontEffect = ES_NONE;
    }
}

GImpulseFont::~GImpulseFont() {
    hsGFontList::RemoveUser();
}

hsGAttribute GImpulseFont::attribute() const {
    hsGAttribute a;
    a.alpha = m_color.alpha;
    a.red = m_color.red;
    a.green = m_color.green;
    a.blue = m_color.blue;
    a.flags = m_attrFlags;
    a.effect = m_effect;
    return a;
}

hsGTextFace GImpulseFont::face() const {
    hsGTextFace f;
    m_style.GetTextFace(&f);
    return f;
}

bool GImpulseFont::setFont(const UChar* name, int size, int style, EEffectStyle effect) {
    // A name no face has is reported once, by setFontName.
    if (!setFontName(name))
        return false;
    setFontSize(size);
    setFontStyle(style);
    setFontEffect(effect);
    return true;
}

bool GImpulseFont::setFontName(const UChar* name) {
    OruMutexLock lock(g_Mutex);
    bool found = true;
    unsigned long id =
        name ? hsGFontList::Find(hsGFontList::kFullName, name, hsGFontList::kAnyStyle, 1) : 0;
    if (!id) {
        reportName("msgMS_E_INVALIDFONT", name);
        found = false;
        id = hsGFontList::DefaultFont();
        if (!id) {
            reportName("msgMS_E_INVALIDDEFFONT", nullptr);
            return false;
        }
    }
    UChar buf[hsGFontList::kNameUnits];
    hsGFontList::GetName(id, hsGFontList::kFamilyName, buf);
    m_familyName = buf;
    hsGFontList::GetName(id, hsGFontList::kFullName, buf);
    m_fullName = buf;
    m_requestedName = m_fullName;
    m_fontId = id;
    m_style.SetFontID(id);
    // A face that stood in for a missing one is not what was asked for.
    return found;
}

void GImpulseFont::setFontSize(double size) {
    if (m_fontId)
        m_style.SetTextSize(float(size));
}

void GImpulseFont::setFontStyle(int s) {
    if (!m_fontId)
        return;
    hsGTextFace f; // reset
    const bool bold = (s & FS_BOLD) != 0, italic = (s & FS_ITALIC) != 0;
    if (hs_stricmp(m_requestedName.c_str(), m_familyName.c_str()) == 0) {
        OruMutexLock lock(g_Mutex);
        const UChar* fam = m_familyName.c_str();
        auto find = [fam](int style, int retry) {
            return hsGFontList::Find(hsGFontList::kFamilyName, fam, style, retry);
        };
        unsigned long id = 0;
        if (bold && italic) {
            if (!(id = find(3, 1))) {
                if ((id = find(2, 0)))
                    f.boldness = kSyntheticBold;
                else if ((id = find(1, 0)))
                    f.skew = kSyntheticSkew;
                else if ((id = find(0, 0))) {
                    f.boldness = kSyntheticBold;
                    f.skew = kSyntheticSkew;
                }
            }
        } else if (bold) {
            if (!(id = find(1, 1)) && (id = find(0, 0)))
                f.boldness = kSyntheticBold;
        } else if (italic) {
            if (!(id = find(2, 1)) && (id = find(0, 0)))
                f.skew = kSyntheticSkew;
        } else {
            id = find(0, 1);
        }
        if (id) {
            m_fontId = id;
            m_style.SetFontID(id);
        } else {
            // No face of the family carries a style code: synthesise.
            if (bold)
                f.boldness = kSyntheticBold;
            if (italic)
                f.skew = kSyntheticSkew;
        }
    } else {
        if (bold)
            f.boldness = kSyntheticBold;
        if (italic)
            f.skew = kSyntheticSkew;
    }
    if (s & FS_UNDERLINE) {
        f.underlineThickness = 0.0625f;
        f.underlineOffset = 0.04f;
    }
    if (s & FS_OUTLINE)
        f.outlineWidth = 0.0625f;
    f.xOffset = f.outlineWidth;
    f.xScale = 1.0f;
    setFace(f);
    m_attrFlags = (s & FS_ANTIALIAS) ? 1 : 0;
    unsigned long flags = m_style.GetFlags();
    flags = (s & FS_LINEARWIDTHS) ? (flags | hsGStyle::kLinearWidths)
                                  : (flags & ~static_cast<unsigned long>(hsGStyle::kLinearWidths));
    m_style.SetFlags(flags);
    m_fontStyle = s;
}

void GImpulseFont::setFontEffect(EEffectStyle effect) {
    if (!m_fontId)
        return;
    if (effect == ES_GLOW)
        m_effect = 1;
    else if (effect == ES_SHADOW) {
        m_shadowSizeRelative = true;
        m_effect = 2;
    } else
        m_effect = 0;
    m_fontEffect = effect;
}

double GImpulseFont::getFontSize() {
    return m_fontId ? m_style.GetTextSize() : 0;
}
int GImpulseFont::getFontStyle() {
    return m_fontStyle;
}
EEffectStyle GImpulseFont::getFontEffect() {
    return m_fontEffect;
}

void GImpulseFont::setBoldness(float v) {
    if (m_fontId && (m_fontStyle & FS_BOLD)) {
        hsGTextFace f = face();
        f.boldness = v;
        setFace(f);
    }
}

void GImpulseFont::setSkew(float v) {
    if (m_fontId && (m_fontStyle & FS_ITALIC)) {
        hsGTextFace f = face();
        f.skew = v;
        setFace(f);
    }
}

void GImpulseFont::setXScale(float v) {
    if (m_fontId) {
        hsGTextFace f = face();
        f.xScale = v;
        setFace(f);
    }
}

void GImpulseFont::setXOffset(float v) {
    if (m_fontId && (m_fontStyle & FS_OUTLINE)) {
        hsGTextFace f = face();
        f.xOffset = v;
        setFace(f);
    }
}

void GImpulseFont::setOutlineWidth(float v) {
    if (m_fontId && (m_fontStyle & FS_OUTLINE)) {
        hsGTextFace f = face();
        f.outlineWidth = v;
        f.xOffset = v;
        setFace(f);
    }
}

void GImpulseFont::setUnderlineThickness(float v) {
    if (m_fontId && (m_fontStyle & FS_UNDERLINE)) {
        hsGTextFace f = face();
        f.underlineThickness = v;
        f.underlineOffset = v;
        setFace(f);
    }
}

void GImpulseFont::setUnderlineOffset(float v) {
    if (m_fontId && (m_fontStyle & FS_UNDERLINE)) {
        hsGTextFace f = face();
        f.underlineOffset = v;
        setFace(f);
    }
}

void GImpulseFont::setFontColor(GColor& c) {
    if (m_fontId)
        m_color = GColor16::from(c);
}
GColor GImpulseFont::getFontColor() {
    return m_fontId ? m_color.toColor() : GColor(255, 0, 0, 0);
}
void GImpulseFont::setGlowColor(GColor& c) {
    if (m_fontId)
        m_glowColor = GColor16::from(c);
}
void GImpulseFont::setGlowFrameColor(GColor& c) {
    if (m_fontId)
        m_glowFrameColor = GColor16::from(c);
}
void GImpulseFont::setGlowFrameWidth(float w) {
    if (m_fontId)
        m_glowFrameWidth = w;
}
void GImpulseFont::setGlowRadius(float radius, float width) {
    if (!m_fontId)
        return;
    m_glowRadius = std::max(radius, 0.0f);
    m_glowWidth = std::max(width, m_glowRadius);
}
float GImpulseFont::getGlowWidth() {
    return m_fontId ? m_glowWidth : 0;
}
void GImpulseFont::setShadowColor(GColor& c) {
    if (m_fontId)
        m_shadowColor = GColor16::from(c);
}

int GImpulseFont::getFontCount() {
    return hsGFontList::Count();
}

bool GImpulseFont::getFontName(int index, UChar* name) {
    if (!name)
        return false;
    name[0] = 0;
    OruMutexLock lock(g_Mutex);
    const unsigned long id = hsGFontList::Get(index);
    if (!id)
        return false;
    hsGFontList::GetName(id, hsGFontList::kFullName, name);
    return true;
}

double GImpulseFont::boldStroke() const {
    const hsGTextFace f = face();
    return f.boldness > 1 ? (f.boldness - 1) * m_style.GetTextSize() * 0.1 : 0;
}

bool GImpulseFont::textPath(cairo_t* cr, const std::string& utf8, bool antialias) {
    hsGAttribute a = attribute();
    a.flags = antialias ? hsGAttribute::kAntialias : 0;
    a.effect = hsGAttribute::kNoEffect;
    if (!m_style.GetTextContext(nullptr, &a, cr))
        return false;
    const hsGTextFace f = face();
    const double size = m_style.GetTextSize();
    if (utf8.empty())
        return true;
    cairo_move_to(cr, f.xOffset * size * f.xScale, 0);
    cairo_text_path(cr, utf8.c_str());
    if (f.underlineThickness > 0) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, utf8.c_str(), &ext);
        cairo_rectangle(cr, 0, f.underlineOffset * size, ext.x_advance,
                        f.underlineThickness * size);
    }
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

void GImpulseFont::getTextSize(const UChar* text, double* width, double* height, double* x,
                               double* y) {
    if (!m_fontId)
        return;
    // No lock: the context, the faces and the boxes are the calling
    // thread's own.
    const hsGTextFace f = face();
    const float size = m_style.GetTextSize();
    thread_local std::string key; // its storage kept from text to text
    key.clear();
    key.append(reinterpret_cast<const char*>(&m_fontId), sizeof m_fontId);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    const float faceParts[] = {f.boldness,       f.skew,         f.xScale,
                               f.xOffset,        f.outlineWidth, f.underlineThickness,
                               f.underlineOffset};
    key.append(reinterpret_cast<const char*>(faceParts), sizeof faceParts);
    size_t units = 0;
    while (text && text[units])
        ++units;
    if (units)
        key.append(reinterpret_cast<const char*>(text), units * sizeof(UChar));
    MeasureCache& cache = measureCache();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto found = cache.boxes.find(key);
    if (found != cache.boxes.end()) {
        x0 = found->second.x0;
        y0 = found->second.y0;
        x1 = found->second.x1;
        y1 = found->second.y1;
    } else {
        cairo_t* cr = measureContext();
        const std::string utf8 = toUtf8(text);
        bool measured = utf8.empty();
        if (!utf8.empty() && textPath(cr, utf8, false)) {
            const double outline = f.outlineWidth * size;
            const double bold = boldStroke();
            pathBox(cr, std::max(outline, bold) / 2, x0, y0, x1, y1);
            measured = true;
        }
        cairo_new_path(cr);
        // A text the face could not lay out is measured again next time.
        if (measured && key.size() <= kMaxMeasuredKey) {
            if (cache.boxes.size() >= kMaxMeasured ||
                cache.bytes + key.size() > kMaxMeasuredBytes) {
                cache.boxes.clear();
                cache.bytes = 0;
            }
            cache.bytes += key.size();
            cache.boxes.emplace(key, MeasuredBox{x0, y0, x1, y1});
        }
    }
    if (key.capacity() > kMaxMeasuredKey)
        std::string().swap(key); // a long text's key is not kept
    const double left = std::floor(x0), top = std::floor(y0), right = std::ceil(x1),
                 bottom = std::ceil(y1);
    if (width)
        *width = std::fabs(left - right);
    if (height)
        *height = std::fabs(top - bottom);
    if (x)
        *x = left;
    if (y)
        *y = top;
}

void GImpulseFont::DrawText(GImpulseBuffer* buffer, const GView& view, double x, double y,
                            const UChar* text, double angle) {
    const double xy[2] = {x, y};
    DrawTextCopies(buffer, view, xy, 1, text, angle);
}

void GImpulseFont::DrawTextCopies(GImpulseBuffer* buffer, const GView& view, const double* xy,
                                  int n, const UChar* text, double angle) {
    if (!m_fontId || !buffer || !xy || n <= 0 || !text || !*text || view.empty() ||
        !std::isfinite(angle))
        return;
    double x = 0, y = 0; // the copy being drawn
    // The text as UTF-8, made when a copy is laid out (a kept text is found
    // by its UTF-16 units).
    std::string utf8;
    bool haveUtf8 = false;
    auto text8 = [&]() -> const std::string& {
        if (!haveUtf8) {
            utf8 = toUtf8(text);
            haveUtf8 = true;
        }
        return utf8;
    };
    size_t units = 0;
    while (text[units])
        ++units;
    // No lock: the buffer is the caller's, the faces are the thread's own.
    const hsGTextFace f = face();
    const double size = m_style.GetTextSize();
    const bool aa = (m_attrFlags & 1) != 0;
    const double outline = f.outlineWidth * size;
    const double bold = boldStroke();

    // Appends the text's path at (x, y) with an offset along the text's axes.
    auto place = [&](cairo_t* cr, double dx, double dy, bool antialias) {
        cairo_translate(cr, x, y);
        cairo_rotate(cr, angle * 3.141592653589793 / 180.0);
        cairo_translate(cr, dx, dy);
        return textPath(cr, text8(), antialias);
    };
    // Paints the glyphs of the current path: outlined, emboldened or filled.
    auto paint = [&](cairo_t* cr, double extra) {
        GBox box;
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (outline > 0) {
            cairo_set_line_width(cr, outline + extra);
            box = deviceBox(cr, (outline + extra) / 2, 2);
            cairo_stroke(cr);
        } else if (bold > 0 || extra > 0) {
            cairo_set_line_width(cr, bold + extra);
            box = deviceBox(cr, (bold + extra) / 2, 2);
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
        } else {
            box = deviceBox(cr, 0, 2);
            cairo_fill(cr);
        }
        buffer->addCoverageBox(box);
    };

    // Without antialiasing each glyph is drawn on its own, antialiased, and
    // made two-level with dropout control: a stroke thinner than a pixel
    // keeps a pixel instead of falling between pixel centres, and a glyph's
    // pixels do not depend on its neighbours (halos drawn as offset copies
    // stay even).
    // Whether every copy drawn so far lay wholly inside the buffer.
    bool clean = true;
    auto sharp = [&](double dx, double dy) {
        // The main pass (no offset) may copy the last text drawn, or one the
        // thread keeps.
        const double ix = std::floor(x), iy = std::floor(y);
        thread_local std::string key; // its storage kept from text to text
        key.clear();
        // Copies a kept text's pixels (w by h, from (x0, y0) off the whole
        // pixel of the origin) into the coverage.
        auto copyKept = [&](int tx0, int ty0, int tw, int th, const uint8_t* mask) {
            const GBox box = keptBox(int(ix), int(iy), tx0, ty0, tw, th);
            if (!insideBuffer(buffer, box))
                clean = false;
            return copyIntoCoverage(buffer, box, mask);
        };
        // Copies only near the buffer: a text far away is left to the
        // glyphs' own way, which leaves out what lies out of reach.
        if (dx == 0 && dy == 0 && std::fabs(ix) < kTextCopyReach &&
            std::fabs(iy) < kTextCopyReach) {
            // The exact bits of every number the drawing depends on.
            double parts[11];
            parts[0] = x - ix;
            parts[1] = y - iy;
            textKeyFace(parts + 2, angle, size, f);
            const unsigned long id = m_fontId;
            key.assign(reinterpret_cast<const char*>(parts), sizeof parts);
            key.append(reinterpret_cast<const char*>(&id), sizeof id);
            key.append(reinterpret_cast<const char*>(text), units * sizeof(UChar));
            if (key == m_sharpText.key && m_sharpText.w > 0) {
                const SharpText& t = m_sharpText;
                return copyKept(t.x0, t.y0, t.w, t.h, t.mask.data());
            }
            KeptTexts& kept = keptTexts();
            const auto found = kept.texts.find(key);
            if (found != kept.texts.end() && found->second.w > 0) {
                const KeptText& t = found->second;
                return copyKept(t.x0, t.y0, t.w, t.h, t.mask.data());
            }
        }
        const bool alone = buffer->coverageBox().empty();
        // The boxes of the glyphs drawn, cut to the buffer, as the coverage
        // box held them when every glyph added its whole box.
        GBox drawnBox;
        cairo_t* mc = measureContext();
        cairo_translate(mc, x, y);
        cairo_rotate(mc, angle * 3.141592653589793 / 180.0);
        cairo_translate(mc, dx, dy);
        hsGAttribute a = attribute();
        a.flags = 0;
        a.effect = hsGAttribute::kNoEffect;
        if (!m_style.GetTextContext(nullptr, &a, mc))
            return false;
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        const std::string& u8 = text8();
        if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(mc), f.xOffset * size * f.xScale,
                                             0, u8.c_str(), int(u8.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
            return false;
        cairo_matrix_t m;
        cairo_get_matrix(mc, &m);
        const double half = std::max(outline, bold) / 2;
        // A glyph filled into the scratch mask over `cut`, `touched` its
        // covered pixels there: only those are made two-level and added to
        // the coverage (the rest of its box holds nothing); the whole box
        // still counts for keeping the text below.
        auto sharpGlyph = [&](const GBox& touched, const GBox& cut) {
            if (!touched.empty()) {
                GBox ink = touched;
                ink.x0 += cut.x0;
                ink.x1 += cut.x0;
                ink.y0 += cut.y0;
                ink.y1 += cut.y0;
                buffer->mergeSharp(&ink);
            }
            drawnBox.add(cut);
        };
        const bool underline = f.underlineThickness > 0;
        // Glyphs filled under a matrix that only moves are drawn from their
        // kept outlines.
        const bool moveOnly = m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1;
        GlyphKey glyphKey{};
        GlyphPixelsCache* kept = nullptr;
        if (half == 0 && moveOnly) {
            glyphKey = fontGlyphKey(mc);
            kept = &glyphPixelsCache();
        }
        const int W = buffer->getWidth(), H = buffer->getHeight();
        uint8_t* cov = nullptr; // the coverage, once a kept glyph is merged
        const int covStride = buffer->coverageStride();
        for (int i = 0; i < count + (underline ? 1 : 0); ++i) {
            if (i < count && kept) {
                double gx = glyphs[i].x, gy = glyphs[i].y;
                cairo_matrix_transform_point(&m, &gx, &gy);
                // Hinted for one bit: the glyph's pixels from FreeType, at
                // the whole pixel nearest its position.
                if (std::fabs(gx) < kMaxGlyphPosition && std::fabs(gy) < kMaxGlyphPosition) {
                    setGlyphIndex(glyphKey, glyphs[i].index);
                    if (const HintedGlyph* h = hintedGlyph(mc, glyphKey, glyphs[i].index)) {
                        if (h->box.empty())
                            continue;
                        GBox box =
                            movedBox(h->box, int(std::floor(gx + 0.5)), int(std::floor(gy + 0.5)));
                        // The whole box counts for keeping the text: a text
                        // with a glyph off the buffer is not kept.
                        drawnBox.add(box);
                        GBox cut = box;
                        cut.intersect(0, 0, W, H);
                        if (cut.empty())
                            continue;
                        if (!cov && !(cov = buffer->coverageData()))
                            continue;
                        const int w = box.x1 - box.x0;
                        for (int r = cut.y0; r < cut.y1; ++r) {
                            uint8_t* row = cov + size_t(r) * covStride;
                            const uint8_t* on = h->on.data() + size_t(r - box.y0) * size_t(w);
                            for (int c = cut.x0; c < cut.x1; ++c)
                                row[c] |= on[c - box.x0];
                        }
                        buffer->addCoverageBox(cut);
                        continue;
                    }
                }
                const GlyphOutline* g = nullptr;
                // The glyph's position rounded to 1/256 pixel, as cairo
                // rounds it, and its whole pixel.
                double qx = 0, qy = 0, kx = 0, ky = 0;
                GlyphPixelsKey pixelsKey{};
                if (std::fabs(gx) < kMaxGlyphPosition && std::fabs(gy) < kMaxGlyphPosition) {
                    qx = std::nearbyint(gx * 256);
                    qy = std::nearbyint(gy * 256);
                    kx = std::floor(qx / 256);
                    ky = std::floor(qy / 256);
                    setGlyphIndex(glyphKey, glyphs[i].index);
                    pixelsKey =
                        glyphPixelsKey(glyphKey, unsigned(qx - kx * 256), unsigned(qy - ky * 256));
                    auto found = kept->glyphs.find(pixelsKey);
                    if (found != kept->glyphs.end()) {
                        const GlyphPixels& p = found->second;
                        const GBox box = movedBox(p.box, int(kx), int(ky));
                        if (box.x0 >= 0 && box.y0 >= 0 && box.x1 <= W && box.y1 <= H &&
                            (p.ink.empty() || cov || (cov = buffer->coverageData()))) {
                            if (!p.ink.empty()) {
                                const GBox ink = movedBox(p.ink, int(kx), int(ky));
                                const int w = ink.x1 - ink.x0;
                                for (int r = 0; r < ink.y1 - ink.y0; ++r) {
                                    uint8_t* row =
                                        cov + size_t(ink.y0 + r) * covStride + size_t(ink.x0);
                                    const uint8_t* on = &p.on[size_t(r) * size_t(w)];
                                    for (int c = 0; c < w; ++c)
                                        row[c] |= on[c];
                                }
                                buffer->addCoverageBox(ink);
                            }
                            drawnBox.add(box);
                            continue;
                        }
                    }
                    g = glyphOutline(mc, glyphKey, glyphs[i].index);
                }
                if (g) {
                    if (!g->ink)
                        continue;
                    const GBox box =
                        GBox::around((g->box[0] + qx) / 256, (g->box[1] + qy) / 256,
                                     (g->box[2] + qx) / 256, (g->box[3] + qy) / 256, 2);
                    if (box.empty())
                        continue;
                    int stride = 0;
                    uint8_t* mask = buffer->scratchMask(box, stride);
                    if (mask) {
                        const GBox cut = buffer->scratchBox();
                        GBox local;
                        local.x1 = cut.x1 - cut.x0;
                        local.y1 = cut.y1 - cut.y0;
                        GRaster& raster = buffer->raster();
                        raster.begin(local);
                        rasterGlyph(raster, *g, qx, qy, cut.x0, cut.y0);
                        const GBox touched = raster.finish(mask, stride, false);
                        sharpGlyph(touched, cut);
                        if (cut.x0 == box.x0 && cut.y0 == box.y0 && cut.x1 == box.x1 &&
                            cut.y1 == box.y1 && buffer->coverageData())
                            keepGlyphPixels(*kept, pixelsKey, box,
                                            touched.empty() ? GBox()
                                                            : movedBox(touched, cut.x0, cut.y0),
                                            touched.empty() ? nullptr : &buffer->sharpPixels(),
                                            int(kx), int(ky));
                    }
                    continue;
                }
            }
            cairo_new_path(mc);
            if (i < count) {
                cairo_glyph_path(mc, &glyphs[i], 1);
            } else {
                cairo_text_extents_t ext;
                cairo_text_extents(mc, u8.c_str(), &ext);
                cairo_rectangle(mc, 0, f.underlineOffset * size, ext.x_advance,
                                f.underlineThickness * size);
            }
            const GBox box = deviceBox(mc, half, 2);
            if (box.empty())
                continue;
            cairo_path_t* path = cairo_copy_path(mc);
            if (half == 0) {
                // A plain fill: the glyph's exact area in each pixel from the
                // buffer's own scan converter, then made two-level.
                int stride = 0;
                uint8_t* mask = buffer->scratchMask(box, stride);
                if (mask && path && path->status == CAIRO_STATUS_SUCCESS) {
                    const GBox cut = buffer->scratchBox();
                    GBox local;
                    local.x1 = cut.x1 - cut.x0;
                    local.y1 = cut.y1 - cut.y0;
                    GRaster& raster = buffer->raster();
                    raster.begin(local);
                    rasterPath(raster, path, m, cut.x0, cut.y0);
                    sharpGlyph(raster.finish(mask, stride, false), cut);
                }
                cairo_path_destroy(path);
                continue;
            }
            cairo_t* sc = buffer->scratch(box);
            if (sc && path) {
                cairo_set_matrix(sc, &m);
                cairo_append_path(sc, path);
                paint(sc, 0);
                buffer->mergeSharp();
            }
            drawnBox.add(buffer->coverageBox());
            cairo_path_destroy(path);
        }
        if (cov)
            buffer->coverageWritten();
        cairo_new_path(mc);
        cairo_glyph_free(glyphs);
        // Kept when the whole text lies inside the buffer (nothing cut off)
        // and the coverage held nothing else (no other copy of a halo).
        m_sharpText.key.clear();
        GBox whole = drawnBox;
        whole.add(buffer->coverageBox());
        const GBox all = buffer->coverageBox();
        const bool inside = !whole.empty() && insideBuffer(buffer, whole);
        if (!inside)
            clean = false;
        if (!key.empty() && alone && inside) {
            SharpText& t = m_sharpText;
            t.x0 = all.x0 - int(ix);
            t.y0 = all.y0 - int(iy);
            t.w = all.empty() ? 0 : all.x1 - all.x0; // no ink: nothing to copy
            t.h = all.empty() ? 0 : all.y1 - all.y0;
            t.mask.resize(size_t(t.w) * t.h);
            const uint8_t* cov = buffer->coverageData();
            const int stride = buffer->coverageStride();
            for (int r = 0; r < t.h; ++r)
                std::memcpy(&t.mask[size_t(r) * t.w], cov + size_t(all.y0 + r) * stride + all.x0,
                            size_t(t.w));
            t.key = key;
            if (t.w > 0)
                keepText(key, t.x0, t.y0, t.w, t.h, t.mask.data(), size_t(t.w));
        }
        return true;
    };

    // Copies of opaque text drawn without antialiasing or effects are
    // two-level masks of one colour: blending their union once gives the
    // pixels blending each gives (a halo costs one blend, not eight).
    // Antialiased text without effects along the screen's axes is laid from
    // the glyph masks the thread keeps.
    if (aa && m_effect == 0 && buffer->coverageBox().empty() &&
        drawMasked(buffer, view, xy, n, text8(), angle))
        return;
    const GColor colour = m_color.to8();
    if (n > 1 && !aa && m_effect == 0 && colour.alpha == 255) {
        // The union of the copies is kept as one text, by the key of the
        // first copy and every copy's fraction of a pixel and whole pixels
        // off the first: a halo that comes again is one copy, not n.
        thread_local std::string setKey;
        setKey.clear();
        const bool alone = buffer->coverageBox().empty();
        const double ix = std::floor(xy[0]), iy = std::floor(xy[1]);
        if (alone && n <= kMaxKeptCopies &&
            haloKey(setKey, xy, n, angle, size, f, m_fontId, text, units)) {
            KeptTexts& kept = keptTexts();
            const auto found = kept.texts.find(setKey);
            if (found != kept.texts.end() && found->second.w > 0) {
                const KeptText& t = found->second;
                const GBox box = keptBox(int(ix), int(iy), t.x0, t.y0, t.w, t.h);
                if (insideBuffer(buffer, box) && copyIntoCoverage(buffer, box, t.mask.data())) {
                    blendSharp(buffer, colour, view);
                    return;
                }
            }
        } else {
            setKey.clear();
        }
        bool drawn = false;
        clean = true;
        for (int i = 0; i < n; ++i) {
            x = xy[2 * i];
            y = xy[2 * i + 1];
            if (std::isfinite(x) && std::isfinite(y) && sharp(0, 0))
                drawn = true;
            else
                clean = false;
        }
        const GBox all = buffer->coverageBox();
        if (drawn && clean && !setKey.empty() && !all.empty() && insideBuffer(buffer, all))
            keepCoverage(buffer, setKey, all, int(ix), int(iy));
        if (drawn)
            blendSharp(buffer, colour, view);
        else
            buffer->clearCoverage();
        return;
    }
    for (int i = 0; i < n; ++i) {
        x = xy[2 * i];
        y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (m_effect == 2 && m_shadowColor.alpha >= 256) {
            const double off = m_shadowSizeRelative ? m_shadowOffset * size : m_shadowOffset;
            cairo_t* cr = buffer->coverage(aa);
            if (!aa ? sharp(off, off) : (cr && place(cr, off, off, aa))) {
                if (aa)
                    paint(cr, 0);
                const double blur = m_shadowSizeRelative ? m_shadowBlur * size : m_shadowBlur;
                buffer->blurCoverage(int(std::lround(blur)));
                buffer->blendCoverage(m_shadowColor.to8(), view);
            } else {
                buffer->clearCoverage();
            }
        }
        if (m_effect == 1 && m_glowWidth > 0 && m_glowColor.alpha > 255) {
            const double solid = m_glowFrameWidth / 2 + m_glowRadius;
            const double soft = m_glowFrameWidth / 2 + m_glowWidth;
            cairo_t* cr = buffer->coverage(true);
            if (cr && place(cr, 0, 0, true)) {
                paint(cr, std::min(2 * (solid + soft / 2), 1e4));
                buffer->blurCoverage(int(std::lround(std::min(soft / 6, 64.0))));
                buffer->blendCoverage(m_glowColor.to8(), view);
            } else {
                buffer->clearCoverage();
            }
        }
        cairo_t* cr = buffer->coverage(aa);
        if (!aa ? sharp(0, 0) : (cr && place(cr, 0, 0, aa))) {
            if (aa) {
                paint(cr, 0);
                buffer->blendCoverage(m_color.to8(), view);
            } else {
                blendSharp(buffer, m_color.to8(), view);
            }
        } else {
            buffer->clearCoverage();
        }
        if (m_effect == 1 && m_glowFrameWidth > 0) {
            cr = buffer->coverage(true);
            if (cr && place(cr, 0, 0, true)) {
                cairo_set_line_width(cr, m_glowFrameWidth);
                buffer->addCoverageBox(deviceBox(cr, m_glowFrameWidth / 2, 2));
                cairo_stroke(cr);
                buffer->blendCoverage(m_glowFrameColor.to8(), view);
            }
        }
    }
}
