/*
 * Keeps a graphic's pixels at 4, 8 or 32 bits each and blends shapes into them. A shape is drawn
 * by cairo into a mask or colour layer as large as the buffer, the part it touched is recorded in
 * a box, and a blend call composes that part over the pixels and wipes it for the next shape.
 * Opaque hard-edged shapes may instead be drawn straight into 32-bit pixels, and swept cells may
 * be blended row by row as they are found. The helper surfaces are made on first use and kept, so
 * their contents and boxes are state shared between calls.
 */
#include "GImpulseBuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <cairo.h>

#include "GIColorTableImpl.h"
#include "GImage.h"
#include "GKitColorTable.h"
#include "GRaster.h"
#include "GRasterSweep.h"
#include "GStroke.h"
#include "kellutil.h"

namespace {

// 4-bit buffers hold 16 grey levels (index i is the grey 17 i).
inline unsigned greyIndex(unsigned r, unsigned g, unsigned b) {
    // Weighted luminance, rounded, then rounded to the nearest multiple of 17. Luminance 127 gives
    // 135 / 17 = 7 (grey 119), 128 gives 136 / 17 = 8 (grey 136), and 255 gives 15, so the index
    // stays within four bits.
    const unsigned lum = (r * 299 + g * 587 + b * 114 + 500) / 1000;
    return (lum + 8) / 17;
}

// Equals v / 255 rounded down for products of two values up to 255, without a division: 254 gives
// 0, 255 gives 1 and 255 * 255 gives 255. Multiplying a coverage by 255 and passing it through
// here returns it unchanged.
inline unsigned div255(unsigned v) {
    return (v + 1 + (v >> 8)) >> 8;
}

} // namespace

// Whole-pixel box around a shape, with exclusive far sides. Values are bounded to a thousand
// million either way first, because converting a double outside int's range is undefined. The test
// is written with negations so that a NaN, which fails every comparison, also leaves by the early
// return.
GBox GBox::around(double bx0, double by0, double bx1, double by1, double margin) {
    GBox b;
    const double lim = 1e9;
    auto clampd = [lim](double v) { return v < -lim ? -lim : (v > lim ? lim : v); };
    if (!(bx0 <= bx1) || !(by0 <= by1))
        return b; // NaN or reversed
    // Floors and ceilings of the bounded values through their truncation.
    auto floorInt = [](double v) {
        // Truncation goes toward zero, so negative fractions need the correction: -0.3 truncates
        // to 0 and becomes -1.
        const int t = int(v);
        return v < t ? t - 1 : t;
    };
    auto ceilInt = [](double v) {
        const int t = int(v);
        return v > t ? t + 1 : t;
    };
    b.x0 = floorInt(clampd(bx0 - margin));
    b.y0 = floorInt(clampd(by0 - margin));
    // One more than the ceiling, which leaves a spare pixel on the far sides. With no margin, a
    // shape from 2.2 to 5.0 gets x0 = 2 and x1 = 6, covering pixels 2 to 5.
    b.x1 = ceilInt(clampd(bx1 + margin)) + 1;
    b.y1 = ceilInt(clampd(by1 + margin)) + 1;
    return b;
}

GImpulseBuffer::GImpulseBuffer(int width, int height, int depth) {
    if (depth != 4 && depth != 8 && depth != 32) {
        printFmt(ORU_LEVEL_ERROR, "graphic buffer: colour depth %d is not supported", depth);
        return;
    }
    // cairo's surfaces stop at 32767 pixels a side.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || (depth == 4 && (width & 1)))
        return;
    // At 4 bits two pixels share a byte, which is why an odd width was refused above: the division
    // here must leave no remainder. The total is held within int because the row size is kept as
    // one.
    const long bpr = long(width) * depth / 8;
    if (bpr * height > INT_MAX)
        return;
    m_pixels = static_cast<unsigned char*>(oruMalloc(size_t(bpr) * height));
    if (!m_pixels)
        return;
    // The dimensions are set only once the pixel memory has been obtained, so the earlier returns
    // leave them at their initial values.
    m_width = width;
    m_height = height;
    m_depth = depth;
    m_bytesPerRow = int(bpr);
    if (depth == 8) {
        m_kitTable = new GKitColorTable();
        if (!m_kitTable) {
            oruDelete(m_pixels);
            m_pixels = nullptr;
        }
    }
}

GImpulseBuffer::~GImpulseBuffer() {
    if (m_coverCr)
        cairo_destroy(m_coverCr);
    if (m_coverSurface)
        cairo_surface_destroy(m_coverSurface);
    if (m_regionCr)
        cairo_destroy(m_regionCr);
    if (m_regionSurface)
        cairo_surface_destroy(m_regionSurface);
    if (m_scratchCr)
        cairo_destroy(m_scratchCr);
    if (m_scratchSurface)
        cairo_surface_destroy(m_scratchSurface);
    if (m_layerCr)
        cairo_destroy(m_layerCr);
    if (m_layerSurface)
        cairo_surface_destroy(m_layerSurface);
    // The direct surface draws into m_pixels itself, not into memory of its own, so it has to be
    // gone before the pixels are released at the end.
    if (m_directCr)
        cairo_destroy(m_directCr);
    if (m_directSurface)
        cairo_surface_destroy(m_directSurface);
    oruRelease(m_kitTable);
    oruDelete(m_pixels);
}

// Rebuilds m_table from the kit table at each call and returns its address. The caller gets a
// pointer into this buffer: it ends with the buffer, and the next call, including the one getImage
// makes, overwrites what it shows. Depths other than 8 give null.
GColorTable* GImpulseBuffer::getColorTable() {
    if (m_depth != 8 || !m_kitTable)
        return nullptr;
    GColorTable fresh;
    fresh.setCount(m_kitTable->getCount());
    for (int i = 0; i < m_kitTable->getCount(); ++i) {
        const uint8_t* c = m_kitTable->rgb(unsigned(i));
        fresh.setColorAt(i, c[0], c[1], c[2]);
    }
    m_table = fresh;
    return &m_table;
}

GIColorTable* GImpulseBuffer::getColorTable2() {
    if (m_depth != 8 || !m_kitTable)
        return nullptr;
    // Unlike getColorTable, this makes a new object at each call, built on the kit table itself
    // instead of a copied list of colours.
    return new GIColorTableImpl(m_kitTable);
}

// Copies a rectangle out as a 32-bit image. Here y counts upward from the bottom edge while rows
// are stored from the top: in a buffer 100 high, y1 = 80 and y2 = 30 give 50 rows beginning at row
// 20. A rectangle reaching outside the buffer gives null instead of being cut.
GImage* GImpulseBuffer::getImage(int x1, int y1, int x2, int y2) {
    if (!m_pixels)
        return nullptr;
    const long w = std::labs(long(x2) - x1), h = std::labs(long(y1) - y2);
    const long r0 = long(m_height) - y1;
    if (x1 < 0 || r0 < 0 || x1 + w > m_width || r0 + h > m_height)
        return nullptr;
    TOruRef<GImage> img(new GImage(int(w), int(h)));
    // An image without area may have no pixel memory, so missing memory counts as a failure only
    // when both sides are above zero.
    if (!img || (w > 0 && h > 0 && !img->getImage()))
        return nullptr;
    unsigned char* out = img->getImage();
    GColorTable* table = m_depth == 8 ? getColorTable() : nullptr;
    for (long r = 0; r < h; ++r) {
        const unsigned char* src = m_pixels + size_t(r0 + r) * m_bytesPerRow;
        unsigned char* dst = out + size_t(r) * img->getBytesPerRow();
        if (m_depth == 32) {
            std::memcpy(dst, src + size_t(x1) * 4, size_t(w) * 4);
        } else if (m_depth == 8) {
            // Same channel order as a 32-bit buffer: red, green, blue, alpha.
            for (long c = 0; c < w; ++c) {
                // An index the table has no entry for comes out as opaque black.
                const GColor* col = table->getColorAt(src[x1 + c]);
                dst[4 * c] = col ? col->red : 0;
                dst[4 * c + 1] = col ? col->green : 0;
                dst[4 * c + 2] = col ? col->blue : 0;
                dst[4 * c + 3] = 255;
            }
        } else {
            for (long c = 0; c < w; ++c) {
                const long x = x1 + c;
                // Even x sits in the high half of the byte and odd x in the low half. Multiplying
                // by 17 then spreads 0-15 evenly over 0-255.
                const unsigned v = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
                dst[4 * c] = dst[4 * c + 1] = dst[4 * c + 2] = uint8_t(v * 17);
                dst[4 * c + 3] = 255;
            }
        }
    }
    return img.take();
}

// Runs the same clipping as GetIntersection and drops the resulting points.
bool GImpulseBuffer::isIntersect(double x1, double y1, double x2, double y2) const {
    double a, b, c, d;
    return GetIntersection(x1, y1, x2, y2, &a, &b, &c, &d);
}

// Clips a segment to the buffer's rectangle, edges included, and returns the part inside in the
// same direction. The four outputs are written only when the result is true.
bool GImpulseBuffer::GetIntersection(double x1, double y1, double x2, double y2, double* cx1,
                                     double* cy1, double* cx2, double* cy2) const {
    const double W = m_width, H = m_height;
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 > W && x2 > W) || (y1 > H && y2 > H))
        return false;
    auto inside = [W, H](double x, double y) { return x >= 0 && x <= W && y >= 0 && y <= H; };
    if (inside(x1, y1) && inside(x2, y2)) {
        *cx1 = x1;
        *cy1 = y1;
        *cx2 = x2;
        *cy2 = y2;
        return true;
    }
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) {
        if (!inside(x1, y1))
            return false;
        *cx1 = *cx2 = x1;
        *cy1 = *cy2 = y1;
        return true;
    }
    // The kept part runs from t0 to t1 along the segment, and each side of the rectangle demands p
    // * t >= q. A positive p raises t0, a negative one lowers t1. For (-10, 5) to (10, 5) in a 100
    // by 100 buffer the left side gives 10 / 20, so t0 = 0.5 and the part starts at (0, 5).
    double t0 = 0, t1 = 1;
    const double p[4] = {dx, -dx, dy, -dy};
    const double q[4] = {-x1, x1 - W, -y1, y1 - H};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // The segment runs parallel to this side, so it is either wholly beyond it or not
            // limited by it; dividing by p would fail here.
            if (q[i] > 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] > 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    *cx1 = x1;
    *cy1 = y1;
    *cx2 = x2;
    *cy2 = y2;
    // Ends that were not cut keep their exact input values, free of rounding from the
    // interpolation.
    if (t1 < 1) {
        *cx2 = x1 + t1 * dx;
        *cy2 = y1 + t1 * dy;
    }
    if (t0 > 0) {
        *cx1 = x1 + t0 * dx;
        *cy1 = y1 + t0 * dy;
    }
    return true;
}

// Fills the whole buffer with one colour, whose own alpha is ignored. In 32-bit buffers the alpha
// is set to 0, so the first colour composed over an erased pixel replaces it and brings its own
// alpha, with no tint from the erase colour.
void GImpulseBuffer::erase(const GColor& color) {
    if (!m_pixels)
        return;
    if (m_depth == 32) {
        const uint8_t px[4] = {color.red, color.green, color.blue, 0};
        uint32_t word;
        std::memcpy(&word, px, 4);
        // One row filled a word at a time, the others copied from it.
        uint32_t* first = reinterpret_cast<uint32_t*>(m_pixels);
        std::fill_n(first, size_t(m_width), word);
        for (int y = 1; y < m_height; ++y)
            std::memcpy(m_pixels + size_t(y) * m_bytesPerRow, m_pixels, size_t(m_width) * 4);
    } else if (m_depth == 8) {
        const unsigned idx = m_kitTable->colorToIndex(color.red, color.green, color.blue);
        std::memset(m_pixels, int(idx), size_t(getSize()));
    } else {
        const unsigned idx = greyIndex(color.red, color.green, color.blue);
        // Two pixels to a byte, so the index is written in both halves: index 8 fills with 0x88.
        std::memset(m_pixels, int((idx << 4) | idx), size_t(getSize()));
    }
}

GView GImpulseBuffer::fullView() const {
    GView v;
    v.x1 = m_width;
    v.y1 = m_height;
    return v;
}

// Makes a helper surface and its context on first use and hands back the same pair afterwards,
// passing them by reference so that the coverage, region and layer members can share this code.
// Null means no pixels or a failed surface. The surface's contents are not wiped here: that is the
// work of the box-based clearing.
cairo_t* GImpulseBuffer::contextFor(cairo_surface_t*& surface, cairo_t*& cr, int format) {
    if (!m_pixels)
        return nullptr;
    if (cr && cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        // A context in an error state stays in it: start afresh.
        cairo_destroy(cr);
        cr = nullptr;
    }
    if (!cr && !surface) {
        surface = cairo_image_surface_create(cairo_format_t(format), m_width, m_height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
            return nullptr;
        }
    }
    if (!cr)
        cr = cairo_create(surface);
    // The context is reused, so the last user's transform, path, clip, operator and source are
    // undone here. Other settings, such as line width, dashes and fill rule, carry over and must
    // be set by whoever depends on them.
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    return cr;
}

// The mask shapes are drawn into before blendCoverage. Without antialiasing its bytes are 0 or
// 255. Whatever is drawn has to be reported through addCoverageBox, or it is neither blended nor
// cleared.
cairo_t* GImpulseBuffer::coverage(bool antialias) {
    cairo_t* cr = contextFor(m_coverSurface, m_coverCr, CAIRO_FORMAT_A8);
    if (cr)
        cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    return cr;
}

// Shortcut for opaque colours: a cairo context that draws straight into the buffer's 32-bit
// pixels. Null means the shortcut does not apply. It is refused while coverage is waiting, since
// that older coverage would then be blended on top of this shape. A caller that gets a context
// must finish with directDone.
cairo_t* GImpulseBuffer::direct(const GColor& color, const GView& view, const GBox& shape) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (m_depth != 32 || !m_pixels || color.alpha != 255 || view.mask || !m_coverBox.empty())
        return nullptr;
    // The shape's part in the buffer lies within the view: cairo's own
    // bounds are the buffer's, as the coverage mask's are (a clip of
    // cairo's may change the pixels at its edge).
    GBox in = shape;
    in.intersect(0, 0, m_width, m_height);
    if (in.empty() || in.x0 < view.x0 || in.y0 < view.y0 || in.x1 > view.x1 || in.y1 > view.y1)
        return nullptr;
    if (!m_directSurface) {
        // The pixels are bytes red, green, blue, alpha: cairo's 32-bit
        // words in this machine's order, with red and blue trading places.
        if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, m_width) != m_bytesPerRow)
            return nullptr;
        m_directSurface = cairo_image_surface_create_for_data(m_pixels, CAIRO_FORMAT_ARGB32,
                                                              m_width, m_height, m_bytesPerRow);
        if (cairo_surface_status(m_directSurface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m_directSurface);
            m_directSurface = nullptr;
            return nullptr;
        }
    }
    // The pixels may have been written since cairo last saw them.
    cairo_surface_mark_dirty(m_directSurface);
    if (m_directCr && cairo_status(m_directCr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(m_directCr);
        m_directCr = nullptr;
    }
    if (!m_directCr) {
        m_directCr = cairo_create(m_directSurface);
        // With hard edges and an opaque colour a covered pixel is replaced outright. Nothing is
        // mixed, so it does not matter that cairo expects premultiplied colours while the buffer
        // stores plain ones.
        cairo_set_antialias(m_directCr, CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(m_directCr, CAIRO_OPERATOR_OVER);
        // A new context starts with cairo's own source, so the remembered colour is voided. Real
        // values run from 0 to 0xFFFFFF and cannot equal -1.
        m_directColor = -1;
    }
    cairo_t* cr = m_directCr;
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    // The source is set again only when the colour changes.
    const int32_t rgb = (int32_t(color.red) << 16) | (int32_t(color.green) << 8) | color.blue;
    if (rgb != m_directColor) {
        // Blue is passed as red and red as blue. Pure red becomes cairo's word 0xFF0000FF, stored
        // on a little-endian machine as the bytes FF 00 00 FF, which the buffer reads as red,
        // green, blue, alpha.
        cairo_set_source_rgb(cr, color.blue / 255.0, color.green / 255.0, color.red / 255.0);
        m_directColor = rgb;
    }
    return cr;
#else
    (void)color;
    (void)view;
    (void)shape;
    return nullptr;
#endif
}

// Ends a drawing begun with direct: the path is dropped, and the flush makes cairo complete its
// work before the pixels are read or written as plain memory.
void GImpulseBuffer::directDone() {
    if (m_directCr)
        cairo_new_path(m_directCr);
    if (m_directSurface)
        cairo_surface_flush(m_directSurface);
}

// Raw bytes of the coverage mask, for code that writes it without cairo; the mask is made if there
// is none yet. After writing, coverageWritten tells cairo that the bytes changed and
// addCoverageBox records where.
uint8_t* GImpulseBuffer::coverageData() {
    if (!m_coverCr && !coverage(false))
        return nullptr;
    cairo_surface_flush(m_coverSurface);
    return cairo_image_surface_get_data(m_coverSurface);
}

void GImpulseBuffer::coverageWritten() {
    if (m_coverSurface)
        cairo_surface_mark_dirty(m_coverSurface);
}

// Worked out from the width alone, so it needs no surface. It can exceed the width, because cairo
// pads its rows: step between rows with this value, not with m_width.
int GImpulseBuffer::coverageStride() const {
    return cairo_format_stride_for_width(CAIRO_FORMAT_A8, m_width);
}

// Widens the area waiting to be blended. Cutting it to the buffer first matters because
// blurCoverage and the clearing use the box directly as an index into the mask.
void GImpulseBuffer::addCoverageBox(const GBox& box) {
    GBox b = box;
    b.intersect(0, 0, m_width, m_height);
    m_coverBox.add(b);
}

// One rasterizer, made on first use and kept. It is the same object blendRaster empties, so a
// shape put into it stays there until that call or another finish.
GRaster& GImpulseBuffer::raster() {
    if (!m_raster)
        m_raster = std::make_unique<GRaster>();
    return *m_raster;
}

GStroke& GImpulseBuffer::stroke() {
    if (!m_stroke)
        m_stroke = std::make_unique<GStroke>();
    return *m_stroke;
}

// A second mask, which limits where blendCoverage and blendLayer may write when they are asked to
// use it. Its fills are hard-edged and follow the non-zero winding rule, so a pixel is either in
// or out.
cairo_t* GImpulseBuffer::region() {
    cairo_t* cr = contextFor(m_regionSurface, m_regionCr, CAIRO_FORMAT_A8);
    if (cr) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
    return cr;
}

// Unlike coverageData this does not make the surface: null means that no region has been drawn
// yet, and blendBox then draws nothing.
uint8_t* GImpulseBuffer::regionData() {
    if (!m_regionSurface)
        return nullptr;
    cairo_surface_flush(m_regionSurface);
    return cairo_image_surface_get_data(m_regionSurface);
}

// Full-colour counterpart of the coverage mask, for drawings in which the colour varies from pixel
// to pixel. Cairo stores it premultiplied; blendBox turns that back into plain colours.
cairo_t* GImpulseBuffer::layer(bool antialias) {
    cairo_t* cr = contextFor(m_layerSurface, m_layerCr, CAIRO_FORMAT_ARGB32);
    if (cr)
        cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    return cr;
}

void GImpulseBuffer::addLayerBox(const GBox& box) {
    GBox b = box;
    b.intersect(0, 0, m_width, m_height);
    m_layerBox.add(b);
}

// Zeroes only the recorded box, so the cost follows the shape's size and not the buffer's, then
// resets the box. This relies on the box containing everything drawn since the last clearing. The
// flush and the dirty mark surround the write because it goes behind cairo's back.
static void clearBox(cairo_surface_t* s, GBox& box, int bytesPerPixel) {
    if (!s || box.empty()) {
        box = GBox();
        return;
    }
    cairo_surface_flush(s);
    uint8_t* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = box.y0; y < box.y1; ++y)
        std::memset(d + size_t(y) * stride + size_t(box.x0) * bytesPerPixel, 0,
                    size_t(box.x1 - box.x0) * bytesPerPixel);
    cairo_surface_mark_dirty(s);
    box = GBox();
}

void GImpulseBuffer::clearCoverage() {
    clearBox(m_coverSurface, m_coverBox, 1);
}
void GImpulseBuffer::clearRegion() {
    clearBox(m_regionSurface, m_regionBox, 1);
}

namespace {
// One colour composed over one 32-bit pixel with alpha a (1-255): the blend
// of every 32-bit loop (no buffer state is read, so none is read again after
// each pixel written).
[[gnu::always_inline]] inline void compose32(uint8_t* p, unsigned r, unsigned g, unsigned b,
                                             unsigned a) {
    // Stored colours are not premultiplied. A pixel with alpha 0 therefore has no meaningful
    // colour to mix with, and the new colour is taken whole together with its alpha.
    const unsigned da = p[3];
    if (a >= 255 || da == 0) {
        const uint8_t q[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a >= 255 ? 255 : a)};
        std::memcpy(p, q, 4);
        return;
    }
    if (da == 255) {
        // Over an opaque pixel the weights below sum to 255 * 255 and
        // the division is by a constant: the same rounding. Red and blue
        // are blended side by side in the 16-bit halves of one word
        // (each sum stays below 65,153, where (v + 1 + (v >> 8)) >> 8 is
        // v / 255), green alone; the alpha stays opaque.
        const unsigned na = 255 - a;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Example: black at alpha 128 over opaque white gives, per channel, 0 * 128 + 255 * 127 +
        // 127 = 32512, and a 255th of that is 127. The added 127 rounds to nearest.
        uint32_t px;
        std::memcpy(&px, p, 4);
        uint32_t rb = (r | (b << 16)) * a + (px & 0x00FF00FFu) * na + 0x007F007Fu;
        // Each half adds its own high byte, as in div255. The mask keeps the upper half's bits out
        // of the lower one, and no half reaches 65536, so nothing carries from red into blue.
        rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t gv = g * a + ((px >> 8) & 0xFFu) * na + 127;
        gv = (gv + 1 + (gv >> 8)) >> 8;
        px = rb | (gv << 8) | 0xFF000000u;
        std::memcpy(p, &px, 4);
#else
        p[0] = uint8_t((r * a + p[0] * na + 127) / 255);
        p[1] = uint8_t((g * a + p[1] * na + 127) / 255);
        p[2] = uint8_t((b * a + p[2] * na + 127) / 255);
#endif
        return;
    }
    // Both weights are scaled by 255 to stay whole. With a = 128 over da = 64, fs is 32640 and fd
    // is 8128: the new alpha is 40768 / 255, rounded to 160, and a channel of 255 over 0 becomes
    // 204. Since da is above 0 here, sum cannot be zero.
    const unsigned fs = a * 255, fd = da * (255 - a), sum = fs + fd;
    // One reciprocal for the three channels. The numerators n stay below
    // 255.5 * sum < 2^24 and sum below 2^16: with k = ceil(2^40 / sum),
    // n * k / 2^40 exceeds n / sum by n * (k * sum - 2^40) / (sum * 2^40),
    // less than 1 / sum, while n / sum lies at least 1 / sum below the
    // next whole number: the floors are the same.
    const uint64_t k = ((uint64_t(1) << 40) + sum - 1) / sum;
    const auto over = [k](unsigned n) { return uint8_t((uint64_t(n) * k) >> 40); };
    p[0] = over(r * fs + p[0] * fd + sum / 2);
    p[1] = over(g * fs + p[1] * fd + sum / 2);
    p[2] = over(b * fs + p[2] * fd + sum / 2);
    p[3] = uint8_t((sum + 127) / 255);
}
} // namespace

// Blends one colour into pixel x of a row at whichever depth the buffer has. Nothing is checked
// here: x must lie inside the row, and callers skip a zero alpha beforehand.
inline void GImpulseBuffer::compose(uint8_t* row, int x, unsigned r, unsigned g, unsigned b,
                                    unsigned a) {
    if (m_depth == 32) {
        compose32(row + 4 * x, r, g, b, a);
        return;
    }
    unsigned dr, dg, db;
    if (m_depth == 8) {
        const uint8_t* c = m_kitTable->rgb(row[x]);
        dr = c[0];
        dg = c[1];
        db = c[2];
    } else {
        const unsigned v = ((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)) * 17;
        dr = dg = db = v;
    }
    // Indexed pixels are treated as opaque. The result goes back to an index afterwards, so a
    // faint colour can leave no trace: in a 4-bit buffer, black at alpha 8 over white gives 247,
    // which is index 15 again.
    if (a < 255) {
        r = div255(r * a + dr * (255 - a));
        g = div255(g * a + dg * (255 - a));
        b = div255(b * a + db * (255 - a));
    }
    if (m_depth == 8) {
        row[x] = uint8_t(m_kitTable->colorToIndex(uint8_t(r), uint8_t(g), uint8_t(b)));
    } else {
        const unsigned idx = greyIndex(r, g, b);
        uint8_t& cell = row[x >> 1];
        // The other half of the byte belongs to the neighbouring pixel and must be kept.
        cell = (x & 1) ? uint8_t((cell & 0xF0) | idx) : uint8_t((cell & 0x0F) | (idx << 4));
    }
}

// Checked entry for single pixels: points outside the buffer are ignored, and the coverage (0-255)
// scales the colour's alpha. No view is taken into account.
void GImpulseBuffer::blendPixel(int x, int y, const GColor& c, unsigned coverage) {
    if (!m_pixels || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const unsigned a = div255(c.alpha * coverage);
    if (a)
        compose(m_pixels + size_t(y) * m_bytesPerRow, x, c.red, c.green, c.blue, a);
}

// Composes a box from one of two sources: a coverage mask tinted with one colour, or a layer
// carrying its own colours. Exactly one must be given, since without coverage the layer is read
// unconditionally. Sources and masks are addressed in buffer coordinates; covStride counts bytes,
// layerStride counts 32-bit pixels.
void GImpulseBuffer::blendBox(const GBox& boxIn, const uint8_t* cov, int covStride,
                              const uint32_t* layerData, int layerStride, const GColor& color,
                              const GView& view, bool withRegion) {
    GBox box = boxIn;
    box.intersect(view.x0, view.y0, view.x1, view.y1);
    box.intersect(0, 0, m_width, m_height);
    if (box.empty())
        return;
    // The box is already cut to the view and the buffer, which blendMask relies on. The test comes
    // after the cutting for that reason.
    if (cov && !view.mask && !withRegion && m_depth == 32) {
        blendMask(box, cov, covStride, color);
        return;
    }
    const uint8_t* reg = nullptr;
    int regStride = 0;
    if (withRegion) {
        reg = regionData();
        if (!reg)
            return;
        regStride = cairo_image_surface_get_stride(m_regionSurface);
    }
    for (int y = box.y0; y < box.y1; ++y) {
        uint8_t* row = m_pixels + size_t(y) * m_bytesPerRow;
        const uint8_t* crow = cov ? cov + size_t(y) * covStride : nullptr;
        const uint32_t* lrow = layerData ? layerData + size_t(y) * layerStride : nullptr;
        const uint8_t* mrow = view.mask ? view.mask + size_t(y) * view.stride : nullptr;
        const uint8_t* rrow = reg ? reg + size_t(y) * regStride : nullptr;
        for (int x = box.x0; x < box.x1; ++x) {
            if (crow && !mrow && !rrow) {
                // Strokes leave most of their box empty: skip it a word at
                // a time.
                while (x + 8 <= box.x1) {
                    // Reads eight coverage bytes at once, and only while all eight lie inside the
                    // box. A word that is not zero may still begin with empty pixels, so the
                    // single-pixel test below remains necessary.
                    uint64_t word;
                    std::memcpy(&word, crow + x, 8);
                    if (word)
                        break;
                    x += 8;
                }
                if (x >= box.x1)
                    break;
            }
            // Starts fully open and is narrowed by each mask present, so a mask that is absent has
            // no effect. The coverage or the layer's alpha is multiplied in last.
            unsigned m = 255;
            if (mrow && (m = mrow[x]) == 0)
                continue;
            if (rrow) {
                const unsigned rv = rrow[x];
                if (!rv)
                    continue;
                m = div255(m * rv);
            }
            if (crow) {
                const unsigned cv = crow[x];
                if (!cv)
                    continue;
                // With m = 255, half coverage of 128 and a colour alpha of 128, the inner step
                // gives 128 and the outer one 16384 / 255 = 64.
                const unsigned a = div255(div255(m * cv) * color.alpha);
                if (a)
                    compose(row, x, color.red, color.green, color.blue, a);
            } else {
                const uint32_t px = lrow[x];
                const unsigned sa = px >> 24;
                if (!sa)
                    continue;
                // Unpremultiply the layer's colour.
                const unsigned r = ((px >> 16) & 0xFF) * 255 / sa;
                const unsigned g = ((px >> 8) & 0xFF) * 255 / sa;
                const unsigned b = (px & 0xFF) * 255 / sa;
                const unsigned a = div255(sa * m);
                if (a)
                    compose(row, x, std::min(r, 255u), std::min(g, 255u), std::min(b, 255u), a);
            }
        }
    }
}

// The common case of blendBox in a loop of its own: 32-bit pixels, no view mask, no region. It
// expects a box already cut to the buffer and checks nothing itself.
void GImpulseBuffer::blendMask(const GBox& box, const uint8_t* cov, int covStride,
                               const GColor& color) {
    const unsigned r = color.red, g = color.green, b = color.blue, alpha = color.alpha;
    const uint8_t px[4] = {color.red, color.green, color.blue, 255};
    uint32_t word;
    std::memcpy(&word, px, 4);
    for (int y = box.y0; y < box.y1; ++y) {
        uint8_t* row = m_pixels + size_t(y) * m_bytesPerRow;
        const uint8_t* crow = cov + size_t(y) * covStride;
        for (int x = box.x0; x < box.x1; ++x) {
            // Most of a mask's box is empty: passed a word at a time.
            while (x + 8 <= box.x1) {
                uint64_t eight;
                std::memcpy(&eight, crow + x, 8);
                if (eight)
                    break;
                x += 8;
            }
            if (x >= box.x1)
                break;
            const unsigned cv = crow[x];
            if (!cv)
                continue;
            if (alpha == 255) {
                // An opaque colour takes the coverage as its alpha; fully
                // covered pixels simply take it.
                if (cv == 255)
                    std::memcpy(row + 4 * size_t(x), &word, 4);
                else
                    compose32(row + 4 * size_t(x), r, g, b, cv);
                continue;
            }
            // The same arithmetic as blendBox with its mask value at 255, so both routes give
            // equal pixels.
            const unsigned a = div255(div255(255 * cv) * alpha);
            if (a)
                compose32(row + 4 * size_t(x), r, g, b, a);
        }
    }
}

// Blends one row of coverage for the pixels x0 up to but not including x1. It cuts to the view's
// rectangle but does not look at view.mask, so blendRaster turns masked views away before rows
// arrive here.
void GImpulseBuffer::blendSpan(int y, int x0, int x1, const uint8_t* cov, const GColor& color,
                               const GView& view) {
    if (!m_pixels || y < std::max(0, view.y0) || y >= std::min(m_height, view.y1) ||
        color.alpha == 0)
        return;
    // The start may move right when cut, but cov[0] still belongs to x0. That is why the coverage
    // is indexed with x - x0 throughout.
    const int lo = std::max(x0, std::max(0, view.x0)),
              hi = std::min(x1, std::min(m_width, view.x1));
    uint8_t* row = m_pixels + size_t(y) * m_bytesPerRow;
    // Shapes come row after row, the next row's runs mostly beside this
    // one's: its pixels are asked for now, so that they are in the cache
    // when blended (strokes touch a few pixels a row, each row new).
    if (m_depth == 32 && lo < hi && y + 1 < m_height) {
        const uint8_t* next = row + m_bytesPerRow;
        __builtin_prefetch(next + 4 * size_t(lo), 1);
        __builtin_prefetch(next + 4 * size_t(hi - 1), 1);
    }
    if (m_depth == 32 && color.alpha == 255) {
        // Opaque colour: fully covered pixels simply take it.
        const uint8_t px[4] = {color.red, color.green, color.blue, 255};
        for (int x = lo; x < hi;) {
            // The loop header does not advance x: partly covered pixels step by one here, while
            // full runs jump straight to their end.
            const unsigned cv = cov[x - x0];
            if (cv != 255) {
                if (cv)
                    compose32(row + 4 * size_t(x), color.red, color.green, color.blue, cv);
                ++x;
                continue;
            }
            // A run of fully covered pixels (the inside of a fill): found
            // eight coverage bytes a step, then filled in one loop.
            int end = x + 1;
            for (; end + 8 <= hi; end += 8) {
                uint64_t eight;
                std::memcpy(&eight, cov + (end - x0), 8);
                // A word with all bits set means eight fully covered pixels. The loop after this
                // one finishes the run byte by byte.
                if (eight != ~uint64_t(0))
                    break;
            }
            while (end < hi && cov[end - x0] == 255)
                ++end;
            uint8_t* p = row + 4 * size_t(x);
            for (int k = x; k < end; ++k, p += 4)
                std::memcpy(p, px, 4);
            x = end;
        }
        return;
    }
    for (int x = lo; x < hi; ++x) {
        const unsigned cv = cov[x - x0];
        if (!cv)
            continue;
        const unsigned a = div255(div255(255 * cv) * color.alpha);
        if (a)
            compose(row, x, color.red, color.green, color.blue, a);
    }
}

namespace {
// A sweep's pixels beside an edge are read to be blended, each row of them
// new: the pixel this many rows below one blended (where the edge will
// most likely be) is asked for as it is blended.
constexpr uintptr_t kPixelFetchRows = 2;
[[gnu::always_inline]] inline void fetchBelow(const uint8_t* p, uintptr_t down) {
    // As an address (the row below may lie past the buffer: a prefetch
    // does not fault).
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + down), 1);
}
} // namespace

// Hands the sweep an object whose methods write pixels as the sweep reports them. There is no
// cutting and no check of depth, so the callers first make sure that the pixels are 32-bit and the
// whole box lies inside buffer and view. Two separate types keep the test for an opaque colour out
// of the per-pixel work.
template <class Cells> void GImpulseBuffer::blendSwept(Cells& cells, const GColor& color) {
    const unsigned cr = color.red, cg = color.green, cb = color.blue;
    uint32_t word;
    const uint8_t px[4] = {color.red, color.green, color.blue, 255};
    std::memcpy(&word, px, 4);
    if (color.alpha == 255) {
        // Opaque colour: fully covered pixels simply take it.
        struct Opaque {
            // Being local to a member function, the type may use the buffer's private m_pixels and
            // rowAhead through this pointer.
            GImpulseBuffer* b;
            unsigned r, g, bl;
            uint32_t word;
            uintptr_t down;
            uint8_t* row(int y, int, int) { return b->m_pixels + size_t(y) * b->m_bytesPerRow; }
            void ahead(int y, int x0, int x1) { b->rowAhead(y, x0, x1); }
            void pixel(uint8_t* p, int x, unsigned c) {
                fetchBelow(p + 4 * size_t(x), down);
                if (c == 255)
                    std::memcpy(p + 4 * size_t(x), &word, 4);
                else
                    compose32(p + 4 * size_t(x), r, g, bl, c);
            }
            // A stretch from x0 up to but not including x1 that shares one coverage. The inside of
            // a shape arrives this way and is filled a whole pixel at a time.
            void run(uint8_t* p, int x0, int x1, unsigned c) {
                if (c == 255) {
                    uint32_t* q = reinterpret_cast<uint32_t*>(p) + x0;
                    std::fill(q, q + (x1 - x0), word);
                    return;
                }
                for (int x = x0; x < x1; ++x)
                    compose32(p + 4 * size_t(x), r, g, bl, c);
            }
        } out{this, cr, cg, cb, word, kPixelFetchRows * uintptr_t(m_bytesPerRow)};
        cells.sweep(out);
        return;
    }
    struct Blended {
        GImpulseBuffer* b;
        unsigned r, g, bl, alpha;
        uintptr_t down;
        uint8_t* row(int y, int, int) { return b->m_pixels + size_t(y) * b->m_bytesPerRow; }
        void ahead(int y, int x0, int x1) { b->rowAhead(y, x0, x1); }
        void pixel(uint8_t* p, int x, unsigned c) {
            fetchBelow(p + 4 * size_t(x), down);
            const unsigned a = div255(div255(255 * c) * alpha);
            if (a)
                compose32(p + 4 * size_t(x), r, g, bl, a);
        }
        void run(uint8_t* p, int x0, int x1, unsigned c) {
            // The coverage is the same for the whole run, so its alpha is worked out once and a
            // run that would leave no trace is skipped.
            const unsigned a = div255(div255(255 * c) * alpha);
            if (!a)
                return;
            for (int x = x0; x < x1; ++x)
                compose32(p + 4 * size_t(x), r, g, bl, a);
        }
    } out{this, cr, cg, cb, color.alpha, kPixelFetchRows * uintptr_t(m_bytesPerRow)};
    cells.sweep(out);
}

// The pixels of row y at the ends of [x0, x1) (where a shape's edges lie)
// asked for a few rows before they are blended: a sweep reads the pixels
// beside its edges, each row of them new.
void GImpulseBuffer::rowAhead(int y, int x0, int x1) {
    const uint8_t* p = m_pixels + size_t(y) * m_bytesPerRow;
    __builtin_prefetch(p + 4 * size_t(x0), 1);
    __builtin_prefetch(p + 4 * size_t(x1 - 1), 1);
}

// Blends a stroke directly if its whole box lies inside the view of a 32-bit buffer without a
// mask. False means that nothing was drawn and the cells are untouched, so the caller still has
// the stroke to draw another way; true means it has been dealt with.
bool GImpulseBuffer::blendStroke(GStrokeCells& cells, const GColor& color, const GView& view) {
    const GBox& box = cells.box();
    if (m_depth != 32 || !m_pixels || view.mask || box.x0 < std::max(0, view.x0) ||
        box.y0 < std::max(0, view.y0) || box.x1 > std::min(m_width, view.x1) ||
        box.y1 > std::min(m_height, view.y1))
        return false;
    // An invisible colour still has to empty the cells, or this stroke would remain in them.
    if (color.alpha == 0)
        cells.clear();
    else
        blendSwept(cells, color);
    return true;
}

// Blends the shape held by raster(). False comes back before the rasterizer is touched, either for
// a masked view or while coverage is waiting; in those cases the shape has to go by way of the
// coverage mask.
bool GImpulseBuffer::blendRaster(const GColor& color, const GView& view) {
    if (view.mask || !m_coverBox.empty())
        return false;
    GRaster& r = raster();
    const GBox& box = r.box();
    if (m_depth == 32 && m_pixels && box.x0 >= std::max(0, view.x0) &&
        box.y0 >= std::max(0, view.y0) && box.x1 <= std::min(m_width, view.x1) &&
        box.y1 <= std::min(m_height, view.y1)) {
        // The shape's box lies inside the view: its pixels are blended as the
        // sweep finds them, a stretch inside the shape in one loop.
        if (color.alpha == 0) {
            // Nothing is to be drawn, but the rasterizer is still finished, with a callback that
            // ignores its rows.
            r.finish([](void*, int, int, int, const uint8_t*) {}, nullptr, false);
            return true;
        }
        blendSwept(r, color);
        return true;
    }
    // Carries what blendSpan needs through finish's untyped pointer, since the callback captures
    // nothing. It lives on this function's stack.
    struct Blend {
        GImpulseBuffer* buffer;
        GColor color;
        const GView* view;
    } blend{this, color, &view};
    // The route for boxes that stick out of the view and for 4- and 8-bit buffers: blendSpan cuts
    // each row and composes at any depth.
    raster().finish(
        [](void* ctx, int y, int x0, int x1, const uint8_t* cov) {
            const Blend& b = *static_cast<Blend*>(ctx);
            b.buffer->blendSpan(y, x0, x1, cov, b.color, *b.view);
        },
        &blend, false);
    return true;
}

// Second half of drawing through the coverage mask: composes the recorded box in one colour and
// then empties it. The clearing also happens for a fully transparent colour, otherwise that shape
// would show up with the next one. A region that was used is left in place; clearRegion removes
// it.
void GImpulseBuffer::blendCoverage(const GColor& color, const GView& view, bool withRegion) {
    if (m_coverBox.empty() || !m_coverSurface)
        return;
    if (color.alpha != 0) {
        cairo_surface_flush(m_coverSurface);
        blendBox(m_coverBox, cairo_image_surface_get_data(m_coverSurface), coverageStride(),
                 nullptr, 0, color, view, withRegion);
    }
    clearCoverage();
}

// Counterpart of blendCoverage for the colour layer. The colour passed on is a filler, because
// blendBox does not read it when it is given a layer.
void GImpulseBuffer::blendLayer(const GView& view, bool withRegion) {
    if (m_layerBox.empty() || !m_layerSurface)
        return;
    cairo_surface_flush(m_layerSurface);
    // Cairo counts the stride in bytes, while blendBox steps through the layer in 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(m_layerSurface) / 4;
    blendBox(m_layerBox, nullptr, 0,
             reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_layerSurface)),
             stride, GColor(), view, withRegion);
    clearBox(m_layerSurface, m_layerBox, 4);
}

// Returns a zeroed mask whose first byte is the corner of the box, not of the buffer. The cut box
// is kept in m_scratchBox for scratch and mergeSharp. Only when the result is not null is stride
// set.
uint8_t* GImpulseBuffer::scratchMask(const GBox& boxIn, int& stride) {
    GBox box = boxIn;
    box.intersect(0, 0, m_width, m_height);
    m_scratchBox = box;
    if (!m_pixels || box.empty())
        return nullptr;
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (m_scratchSurface && (w > m_scratchW || h > m_scratchH)) {
        if (m_scratchCr)
            cairo_destroy(m_scratchCr);
        m_scratchCr = nullptr;
        cairo_surface_destroy(m_scratchSurface);
        m_scratchSurface = nullptr;
    }
    if (!m_scratchSurface) {
        // Kept for the buffer's life, grown to the largest shape seen.
        m_scratchW = std::max(w, std::max(m_scratchW, 64));
        // Neither side shrinks, so alternating shapes do not force a new surface each time. After
        // 64 by 64, a box of 200 by 10 gives 200 by 64, and one of 10 by 300 then gives 200 by
        // 300.
        m_scratchH = std::max(h, std::max(m_scratchH, 64));
        m_scratchSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, m_scratchW, m_scratchH);
        if (cairo_surface_status(m_scratchSurface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m_scratchSurface);
            m_scratchSurface = nullptr;
            m_scratchW = m_scratchH = 0;
            return nullptr;
        }
    }
    cairo_surface_flush(m_scratchSurface);
    uint8_t* d = cairo_image_surface_get_data(m_scratchSurface);
    stride = cairo_image_surface_get_stride(m_scratchSurface);
    // Only the box's own size is wiped. The rest of a larger surface may hold old ink, so readers
    // must stay within m_scratchBox.
    for (int y = 0; y < h; ++y)
        std::memset(d + size_t(y) * stride, 0, size_t(w));
    cairo_surface_mark_dirty(m_scratchSurface);
    return d;
}

// Context for drawing a shape into the scratch mask in ordinary buffer coordinates. Usual order:
// scratch, draw, mergeSharp. Null means that the box is empty once cut, or that the surface could
// not be made.
cairo_t* GImpulseBuffer::scratch(const GBox& boxIn) {
    // The whole shape fits its box: no clip is needed unless the buffer's
    // edge or the size limit cuts the box.
    const bool whole = !boxIn.empty() && boxIn.x0 >= 0 && boxIn.y0 >= 0 && boxIn.x1 <= m_width &&
                       boxIn.y1 <= m_height;
    int stride = 0;
    if (!scratchMask(boxIn, stride))
        return nullptr;
    const GBox box = m_scratchBox;
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    // A context takes the surface's device offset when it is made.
    if (m_scratchCr)
        cairo_destroy(m_scratchCr);
    // Shifts drawing so that the box's corner lands on the mask's first byte: with x0 = 100, a
    // point at x = 103 falls in column 3.
    cairo_surface_set_device_offset(m_scratchSurface, -box.x0, -box.y0);
    m_scratchCr = cairo_create(m_scratchSurface);
    // The surface can be larger than the box, so its own edges would not hold back ink that falls
    // outside the box.
    if (!whole) {
        cairo_rectangle(m_scratchCr, box.x0, box.y0, w, h);
        cairo_clip(m_scratchCr);
    }
    cairo_set_source_rgba(m_scratchCr, 0, 0, 0, 1);
    return m_scratchCr;
}

namespace {
// Along each of `lines` lines of `len` pixels (coverage `in`, marks `on`,
// each addressed by its line's step and its pixel's step): every run of
// covered pixels with no pixel on by the plain threshold (bit 0), in the run
// or beside it on the lines before and after, keeps its most covered pixel
// (bit 1), so that a stroke thinner than a pixel does not vanish.
void markDropouts(const uint8_t* in, size_t inLine, size_t inStep, uint8_t* on, size_t onLine,
                  size_t onStep, int lines, int len) {
    // Looks for the plain threshold's bit among pixels from up to but not including to, cut to the
    // line's ends.
    auto anyOn = [&](int from, int to, int l) {
        const uint8_t* o = on + size_t(l) * onLine;
        for (int i = std::max(from, 0); i < std::min(to, len); ++i)
            if (o[size_t(i) * onStep] & 1)
                return true;
        return false;
    };
    for (int l = 0; l < lines; ++l) {
        const uint8_t* c = in + size_t(l) * inLine;
        uint8_t* o = on + size_t(l) * onLine;
        for (int i = 0; i < len;) {
            if (!c[size_t(i) * inStep]) {
                ++i;
                continue;
            }
            int a = i, best = i;
            bool lit = false;
            unsigned most = 0;
            for (; i < len; ++i) {
                const unsigned v = c[size_t(i) * inStep];
                if (!v)
                    break;
                // Only bit 0 counts, so marks set by an earlier pass (bit 1) do not influence this
                // one.
                lit = lit || (o[size_t(i) * onStep] & 1);
                // Strictly greater, so the first of equally covered pixels wins. Coverages 40, 90,
                // 60 keep the 90; 64, 64 keep the left one.
                if (v > most) {
                    most = v;
                    best = i;
                }
            }
            // The range reaches one pixel past each end of the run, so diagonal neighbours count
            // too: for a run over pixels 3 to 5 it looks at 2 to 6. The faint fringe of a thicker
            // stroke has lit pixels beside it and is passed over here.
            if (lit || (l > 0 && anyOn(a - 1, i + 1, l - 1)) ||
                (l + 1 < lines && anyOn(a - 1, i + 1, l + 1)))
                continue;
            o[size_t(best) * onStep] |= 2;
        }
    }
}
} // namespace

// Turns the scratch mask's soft coverage into on and off pixels and adds them to the coverage
// mask. A pixel is on from half coverage (128) upward, or when it is kept as a dropout. The
// optional ink box narrows the work to the part that can hold anything.
void GImpulseBuffer::mergeSharp(const GBox* ink) {
    GBox box = m_scratchBox;
    if (ink)
        box.intersect(ink->x0, ink->y0, ink->x1, ink->y1);
    if (!m_scratchSurface || box.empty() || !coverageData())
        return;
    cairo_surface_flush(m_scratchSurface);
    const int inStride = cairo_image_surface_get_stride(m_scratchSurface);
    // The mask's first byte is the scratch box's corner.
    const uint8_t* in = cairo_image_surface_get_data(m_scratchSurface) +
                        size_t(box.y0 - m_scratchBox.y0) * inStride +
                        size_t(box.x0 - m_scratchBox.x0);
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    auto cov = [&](int x, int y) { return unsigned(in[size_t(y) * inStride + size_t(x)]); };
    std::vector<uint8_t>& on = m_sharp;
    // The vector is a member so that its memory is reused; assign also resets every mark left by
    // the previous shape.
    on.assign(size_t(w) * h, 0);
    auto at = [&](int x, int y) -> uint8_t& { return on[size_t(y) * w + size_t(x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x, y) = cov(x, y) >= 128 ? 1 : 0;
    // Dropouts, found on the plain threshold (bit 0), marked in bit 1:
    // runs along rows, then along columns.
    markDropouts(in, size_t(inStride), 1, on.data(), size_t(w), 1, h, w);
    // The same routine turned on its side: lines step by one byte and pixels by a whole row, so
    // each column is treated as a line. There are w lines of h pixels.
    markDropouts(in, 1, size_t(inStride), on.data(), 1, size_t(w), w, h);
    uint8_t* out = coverageData();
    const int outStride = coverageStride();
    // Marks are merged with OR, so coverage already waiting from earlier shapes is kept, and a
    // pixel with either bit set becomes 255.
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out + size_t(box.y0 + y) * outStride + box.x0;
        const uint8_t* lit = on.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            row[x] |= uint8_t(0u - (lit[x] != 0)); // 255 where on, as it was elsewhere
    }
    coverageWritten();
    // Without this the merged pixels would lie outside the recorded area and would be neither
    // blended nor cleared.
    addCoverageBox(box);
}

// Softens the waiting coverage with three running averages in each direction, which together come
// close to a Gaussian blur. It has to run after the shape is drawn and before blendCoverage.
void GImpulseBuffer::blurCoverage(int radius) {
    if (radius <= 0 || m_coverBox.empty() || !m_coverSurface)
        return;
    radius = std::min(radius, 256);
    GBox box = m_coverBox;
    // Each pass spreads ink by at most the radius, so three passes need three times that on every
    // side. The cut to the buffer follows, and ink that would spread past its edge is lost.
    box.x0 -= 3 * radius;
    box.y0 -= 3 * radius;
    box.x1 += 3 * radius;
    box.y1 += 3 * radius;
    box.intersect(0, 0, m_width, m_height);
    cairo_surface_flush(m_coverSurface);
    uint8_t* d = cairo_image_surface_get_data(m_coverSurface);
    const int stride = coverageStride();
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    // Holds the original values of the row or column in hand. The averages overwrite the mask in
    // place, while the running sum still has to subtract old values behind it.
    std::vector<unsigned> line(size_t(std::max(w, h)));
    const int win = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = box.y0; y < box.y1; ++y) { // horizontal
            uint8_t* row = d + size_t(y) * stride + box.x0;
            for (int i = 0; i < w; ++i)
                line[size_t(i)] = row[i];
            // The first window is summed in full; after that each step drops one value and adds
            // one, so the cost does not grow with the radius. Positions outside the box count as
            // zero.
            unsigned sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < w) ? line[size_t(i)] : 0;
            for (int i = 0; i < w; ++i) {
                // With radius 1 a lone 255 in a row becomes 85, 85, 85 after one pass and 28, 56,
                // 85, 56, 28 after two. The division rounds down, so very faint edges fade to
                // nothing.
                row[i] = uint8_t(sum / unsigned(win));
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0)
                    sum -= line[size_t(out)];
                if (in < w)
                    sum += line[size_t(in)];
            }
        }
        for (int x = box.x0; x < box.x1; ++x) { // vertical
            for (int i = 0; i < h; ++i)
                line[size_t(i)] = d[size_t(box.y0 + i) * stride + x];
            unsigned sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < h) ? line[size_t(i)] : 0;
            for (int i = 0; i < h; ++i) {
                d[size_t(box.y0 + i) * stride + x] = uint8_t(sum / unsigned(win));
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0)
                    sum -= line[size_t(out)];
                if (in < h)
                    sum += line[size_t(in)];
            }
        }
    }
    cairo_surface_mark_dirty(m_coverSurface);
    // The recorded area grows to take in the spread, so that blending shows the soft edge and the
    // later clearing removes it.
    m_coverBox = box;
}
