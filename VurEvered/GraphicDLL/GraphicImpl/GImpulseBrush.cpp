/*
 * Fills shapes, given as paths in buffer pixels, with a solid colour, a hatch, a tiled image or a
 * gradient, as m_kind says. The public fill calls all end in Fill. Solid fills go straight to the
 * buffer or through its coverage mask. The other kinds first draw the shape into the buffer's
 * region, find the box of its visible pixels, and paint a pattern over that box which is then
 * blended. The region, coverage and layer surfaces belong to the buffer and are shared between
 * fills, so each painter reports the box it touched before it blends.
 */
#include "GImpulseBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo.h>

#include "GImage.h"
#include "GImpulseBuffer.h"
#include "GPath.h"
#include "GRaster.h"
#include "GView.h"

namespace {

// The next position of a hatch walk: trunc(pos + step), always moving on.
inline long stepOn(long pos, double step) {
    // Fractions are dropped at each step, not carried along: from 10 with step 2.7 the walk goes
    // to 12, then 14. With step 0.4 the truncated value would stay at 10, so the walk is pushed on
    // to 11. The limits keep the value within what a long can hold. A step of 0 would walk
    // downwards, so callers rule it out first.
    double next = std::trunc(double(pos) + step);
    next = std::max(-1e9, std::min(1e9, next));
    if (step > 0)
        return long(next) > pos ? long(next) : pos + 1;
    return long(next) < pos ? long(next) : pos - 1;
}

} // namespace

GImpulseBrush::GImpulseBrush() {
    m_solid.alpha = 0xFFFF;
    m_solid.blue = 0xFFFF; // opaque blue
    m_solidStyle.SetFlags(hsGStyle::kClosed | hsGStyle::kWinding);
    m_hatchColor.alpha = 0xFFFF;
    m_gradientStyle.SetFlags(hsGStyle::kClosed | hsGStyle::kWinding);
}

GImpulseBrush::~GImpulseBrush() {
    oruRelease(m_image);
    if (m_imageSurface)
        cairo_surface_destroy(m_imageSurface);
}

void GImpulseBrush::setSolid(GColor& color, bool antialias) {
    m_kind = 0;
    m_solid = GColor16::from(color);
    if (antialias)
        m_solidFlags = 1;
    m_solidStyle.SetFlags(hsGStyle::kClosed | hsGStyle::kWinding);
}

void GImpulseBrush::setHatched(EBrushHType type, GColor& color, int interval) {
    m_kind = 1;
    m_hatchType = type;
    m_interval = interval;
    m_hatchColor = GColor16::from(color);
    // The line width returns to 1 here while m_scale keeps its value, so a scale that is to
    // thicken the lines must be set after this call.
    m_hatchStyle.SetFlags(hsGStyle::kStroke);
    m_hatchStyle.SetWidth(1.0f);
}

void GImpulseBrush::setImage(GImage* image, bool antialias, bool filter) {
    m_kind = 2;
    // The new reference is taken before the old one is dropped; otherwise setting the same image
    // again could destroy it in between.
    if (image)
        image->addRef();
    oruRelease(m_image);
    m_image = image;
    // Bit 1 is antialiasing, bit 2 makes the image's alpha count, bit 4 selects bilinear
    // filtering.
    m_imageFlags = 2 | (filter ? 4 : 0) | (antialias ? 1 : 0);
    flushCache();
}

void GImpulseBrush::setGradient(EGradientType type, GColor& c1, GColor& c2) {
    m_kind = 3;
    m_gradientType = type;
    m_color1 = GColor16::from(c1);
    m_color2 = GColor16::from(c2);
}

void GImpulseBrush::setColor(GColor& color) {
    // Both colours change whatever the current kind is, so the new one also holds after a switch
    // between solid and hatched. Gradient colours are kept apart.
    m_solid = GColor16::from(color);
    m_hatchColor = GColor16::from(color);
}

GColor GImpulseBrush::getColor() {
    if (m_kind == 0)
        return m_solid.toColor();
    if (m_kind == 1)
        return m_hatchColor.toColor();
    return GColor(255, 0, 0, 0);
}

void GImpulseBrush::setAntialiasing(bool on) {
    if (!on)
        m_solidFlags = m_imageFlags = m_gradientFlags = 0;
}

bool GImpulseBrush::getAntialiasing() {
    switch (m_kind) {
    case 0:
        return (m_solidFlags & 1) != 0;
    case 2:
        return (m_imageFlags & 1) != 0;
    case 3:
        return (m_gradientFlags & 1) != 0;
    default:
        return false;
    }
}

void GImpulseBrush::setInterval(int interval) {
    m_interval = interval;
}
int GImpulseBrush::getInterval() {
    return m_interval;
}

GImage* GImpulseBrush::getImage() {
    // The caller receives a reference of its own and must release it, unless the result is null.
    if (m_image)
        m_image->addRef();
    return m_image;
}

void GImpulseBrush::setScale(double scale) {
    m_scale = scale;
    m_hatchStyle.SetWidth(float(scale));
}

double GImpulseBrush::getScale() {
    return m_scale;
}

// The cached surface is a converted copy, so later changes to the pixels of the same GImage show
// only once it has been dropped and built again.
void GImpulseBrush::flushCache() {
    if (m_imageSurface) {
        cairo_surface_destroy(m_imageSurface);
        m_imageSurface = nullptr;
    }
}

void GImpulseBrush::FillRectangle(GImpulseBuffer* buffer, const GView& view, const GPath& rect) {
    Fill(buffer, view, rect);
}
void GImpulseBrush::FillTriangle(GImpulseBuffer* buffer, const GView& view, const GPath& triangle) {
    Fill(buffer, view, triangle);
}
void GImpulseBrush::FillPolygon(GImpulseBuffer* buffer, const GView& view, const GPath& rings) {
    Fill(buffer, view, rings);
}
void GImpulseBrush::FillSpline(GImpulseBuffer* buffer, const GView& view, const GPath& cubic) {
    Fill(buffer, view, cubic);
}
void GImpulseBrush::FillEllipse(GImpulseBuffer* buffer, const GView& view, const GPath& ellipse) {
    Fill(buffer, view, ellipse);
}
void GImpulseBrush::FillPie(GImpulseBuffer* buffer, const GView& view, const GPath& wedge) {
    Fill(buffer, view, wedge);
}

void GImpulseBrush::Fill(GImpulseBuffer* buffer, const GView& view, const GPath& path) {
    if (!buffer || path.empty() || view.empty())
        return;
    if (m_kind == 0) {
        fillSolid(buffer, view, path);
        return;
    }
    // The shape as a region, cut by the clip; its bounding box.
    cairo_t* cr = buffer->region();
    double x0, y0, x1, y1;
    if (!cr || !path.bounds(x0, y0, x1, y1))
        return;
    path.replay(cr);
    cairo_fill(cr);
    GBox rb = GBox::around(x0, y0, x1, y1, 1);
    rb.intersect(0, 0, buffer->getWidth(), buffer->getHeight());
    rb.intersect(view.x0, view.y0, view.x1, view.y1);
    buffer->setRegionBox(GBox::around(x0, y0, x1, y1, 1));
    const uint8_t* reg = buffer->regionData();
    const int stride = cairo_image_surface_get_stride(cairo_get_target(cr));
    GBox vis;
    // The box starts inside out, so the first visible pixel sets all four edges, and it stays
    // empty if no pixel is found.
    vis.x0 = vis.y0 = 1 << 30;
    vis.x1 = vis.y1 = -(1 << 30);
    // A pixel counts when the shape covers it and the clip mask, if there is one, lets it through.
    // Hits from x = 12 to 19 give x0 = 12 and x1 = 20, the right edge being exclusive. Patterns
    // start at the corner of this box, so a clip that hides part of a shape also shifts its
    // pattern.
    for (int y = rb.y0; y < rb.y1; ++y)
        for (int x = rb.x0; x < rb.x1; ++x)
            if (reg[size_t(y) * stride + x] &&
                (!view.mask || view.mask[size_t(y) * view.stride + x])) {
                vis.x0 = std::min(vis.x0, x);
                vis.x1 = std::max(vis.x1, x + 1);
                vis.y0 = std::min(vis.y0, y);
                vis.y1 = std::max(vis.y1, y + 1);
            }
    if (!vis.empty()) {
        if (m_kind == 1)
            hatch(buffer, view, vis);
        else if (m_kind == 2)
            tile(buffer, view, vis);
        else if (m_kind == 3)
            gradient(buffer, view, vis);
    }
    // The region is cleared even when nothing was visible, since the shape has been drawn into it
    // and would otherwise leak into the next fill.
    GBox all = GBox::around(x0, y0, x1, y1, 1);
    buffer->setRegionBox(all);
    buffer->clearRegion();
}

void GImpulseBrush::fillSolid(GImpulseBuffer* buffer, const GView& view, const GPath& path) {
    double x0, y0, x1, y1;
    if (!path.bounds(x0, y0, x1, y1))
        return;
    if ((m_solidFlags & 1) != 0) {
        // Antialiased: the exact area of the shape in each pixel, written
        // straight into the coverage mask over the visible part of its box.
        uint8_t* mask = buffer->coverageData();
        if (!mask)
            return;
        GBox box = GBox::around(x0, y0, x1, y1, 1);
        box.intersect(0, 0, buffer->getWidth(), buffer->getHeight());
        box.intersect(view.x0, view.y0, view.x1, view.y1);
        if (box.empty())
            return;
        GRaster& raster = buffer->raster();
        raster.begin(box);
        raster.addPath(path);
        // True means the fill is complete. Otherwise the same raster is finished into the mask and
        // blended from there.
        if (buffer->blendRaster(m_solid.to8(), view))
            return;
        const GBox touched = raster.finish(mask, buffer->coverageStride(), false);
        buffer->coverageWritten();
        buffer->addCoverageBox(touched);
        buffer->blendCoverage(m_solid.to8(), view);
        return;
    }
    // An opaque colour's pixels go straight into the buffer; others
    // through the coverage mask.
    const GBox box = GBox::around(x0, y0, x1, y1, 2);
    // A null context means that this colour, view or box cannot be drawn directly, and the mask is
    // used. With the winding rule, rings running the same way merge where they overlap, and an
    // inner ring running the other way cuts a hole.
    if (cairo_t* cr = buffer->direct(m_solid.to8(), view, box)) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        path.replay(cr);
        cairo_fill(cr);
        buffer->directDone();
        return;
    }
    cairo_t* cr = buffer->coverage(false);
    if (!cr)
        return;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    path.replay(cr);
    cairo_fill(cr);
    buffer->addCoverageBox(box);
    buffer->blendCoverage(m_solid.to8(), view);
}

void GImpulseBrush::hatch(GImpulseBuffer* buffer, const GView& view, const GBox& box) {
    // Both range tests lean on the order of the EBrushHType values; a type added within a range
    // would be taken for a member of it.
    if (m_hatchType >= BH_DOTS25 && m_hatchType <= BH_DOTS75) {
        dither(buffer, view, box);
        return;
    }
    if (m_hatchType < BH_FDIAGONAL || m_hatchType > BH_VERTICAL)
        return;
    double step = double(m_interval) * m_scale;
    // Written as a negation so that a NaN spacing is refused too.
    if (!(step > 0) || !std::isfinite(step))
        return; // no spacing: there is no line pattern to draw
    if (step < 1)
        step = 1; // at most one line a pixel
    const long left = box.x0, top = box.y0, right = box.x1, bottom = box.y1;
    const long w = right - left, h = bottom - top;
    cairo_t* cr = buffer->coverage(false);
    if (!cr)
        return;
    // The lines are cut to the box (grown by a margin) here, so that the
    // coverage stays inside the box it is cleared by.
    double lw = m_hatchStyle.GetWidth();
    if (!(lw > 0) || !std::isfinite(lw))
        lw = 1;
    lw = std::min(lw, 1e4);
    const double margin = lw + 2;
    const double bx0 = box.x0 - margin, by0 = box.y0 - margin, bx1 = box.x1 + margin,
                 by1 = box.y1 + margin;
    const double o = 0.5; // integer positions are pixel indexes
    auto line = [&](double ax, double ay, double bx, double by) {
        ax += o;
        ay += o;
        bx += o;
        by += o;
        // Liang-Barsky against the grown box.
        const double dx = bx - ax, dy = by - ay;
        double t0 = -1, t1 = 2; // lines may run a little past their ends
        // One entry for each edge in the order left, right, top, bottom; q / p is the position
        // along the line where it meets that edge. Take a box from 0 to 10 both ways with lw = 1,
        // so grown to -3 and 13, and a vertical line at x = 4. It starts at y = 0.5 with dy = 10,
        // which gives t0 = -3.5 / 10 = -0.35 and t1 = 12.5 / 10 = 1.25, and the line is drawn from
        // y = -3 to 13.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {ax - bx0, bx1 - ax, ay - by0, by1 - ay};
        for (int i = 0; i < 4; ++i) {
            // The line runs parallel to this edge: it lies wholly outside, or the edge does not
            // limit it.
            if (p[i] == 0) {
                if (q[i] < 0)
                    return;
                continue;
            }
            const double r = q[i] / p[i];
            // A negative p means the line enters across this edge, a positive one that it leaves.
            // The latest entry and the earliest exit bound the visible part.
            if (p[i] < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
        if (t0 >= t1)
            return;
        cairo_move_to(cr, ax + t0 * dx, ay + t0 * dy);
        cairo_line_to(cr, ax + t1 * dx, ay + t1 * dy);
    };
    const bool diag0 = m_hatchType == BH_FDIAGONAL || m_hatchType == BH_DIAGCROSS;
    const bool diag3 = m_hatchType == BH_BDIAGONAL || m_hatchType == BH_DIAGCROSS;
    const bool vert = m_hatchType == BH_VERTICAL || m_hatchType == BH_CROSS;
    const bool horz = m_hatchType == BH_HORIZONTAL || m_hatchType == BH_CROSS;
    // k is where the 45 degree line crosses the top edge. From k = w it touches the upper right
    // corner, at k = -h the lower left one, so the whole box is covered. With w = 20, h = 10 and
    // step 8 the lines are at 20, 12, 4 and -4. The spacing is measured along the edge, so the
    // lines themselves lie closer together.
    if (diag0)
        for (long k = w; k >= -h; k = stepOn(k, -step))
            line(left + k, top, left + k + h, bottom);
    if (diag3)
        for (long k = w; k >= -h; k = stepOn(k, -step))
            line(left + k, bottom, left + k + h, top);
    // The first line lies one step inside the box, not on its edge: step 8 in a width of 20 gives
    // 8 and 16.
    if (vert)
        for (long m = long(std::trunc(step)); m <= w; m = stepOn(m, step))
            line(left + m, top, left + m, bottom);
    if (horz)
        for (long m = long(std::trunc(step)); m <= h; m = stepOn(m, step))
            line(left, top + m, right, top + m);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
    buffer->addCoverageBox(GBox::around(bx0, by0, bx1, by1, lw + 1));
    buffer->blendCoverage(m_hatchColor.to8(), view, true);
}

void GImpulseBrush::dither(GImpulseBuffer* buffer, const GView& view, const GBox& box) {
    cairo_t* cr = buffer->layer(false);
    if (!cr)
        return;
    cairo_surface_t* s = cairo_get_target(cr);
    cairo_surface_flush(s);
    uint32_t* d = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    const GColor c = m_hatchColor.to8();
    const unsigned a = c.alpha;
    // Cairo's ARGB32 pixels hold colours already multiplied by alpha, here with rounding: red 200
    // at alpha 128 becomes (25600 + 127) / 255 = 100.
    const uint32_t px = (a << 24) | (((c.red * a + 127) / 255) << 16) |
                        (((c.green * a + 127) / 255) << 8) | ((c.blue * a + 127) / 255);
    for (int y = box.y0; y < box.y1; ++y) {
        const int ry = y - box.y0;
        for (int x = box.x0; x < box.x1; ++x) {
            const int rx = x - box.x0;
            bool on;
            // Even columns of odd rows are set, one pixel in four, counted from the corner of the
            // box. The last branch is the exact inverse, three in four.
            if (m_hatchType == BH_DOTS25)
                on = (rx % 2 == 0) && (ry % 2 == 1);
            else if (m_hatchType == BH_DOTS50) {
                // Rows go in pairs: odd columns are set in rows 0 and 1, even columns in rows 2
                // and 3, so half of the pixels are on.
                const int start = (ry % 4 == 2 || ry % 4 == 3) ? 1 : 0;
                on = !(rx >= start && (rx - start) % 2 == 0);
            } else
                on = !((rx % 2 == 0) && (ry % 2 == 1));
            d[size_t(y) * stride + x] = on ? px : 0;
        }
    }
    // Pixels were written behind cairo's back, so it must be told before it uses the surface
    // again; the flush above is the other half of that rule.
    cairo_surface_mark_dirty(s);
    buffer->addLayerBox(box);
    buffer->blendLayer(view, true);
}

cairo_surface_t* GImpulseBrush::imageSurface() {
    if (m_imageSurface && m_surfaceFlags == m_imageFlags)
        return m_imageSurface;
    flushCache();
    if (!m_image || !m_image->getImage() || m_image->getWidth() <= 0 || m_image->getHeight() <= 0)
        return nullptr;
    const int w = m_image->getWidth(), h = m_image->getHeight();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports failure through the status and never returns null, and the failed surface must
    // be destroyed as well.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    const bool honourAlpha = (m_imageFlags & 2) != 0;
    uint8_t* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = m_image->getImage() + size_t(y) * m_image->getBytesPerRow();
        uint32_t* dst = reinterpret_cast<uint32_t*>(d + size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            // Without bit 2 the alpha byte is ignored and the image is painted opaque.
            const unsigned a = honourAlpha ? src[4 * x + 3] : 255;
            dst[x] = (a << 24) | (((src[4 * x] * a + 127) / 255) << 16) |
                     (((src[4 * x + 1] * a + 127) / 255) << 8) | ((src[4 * x + 2] * a + 127) / 255);
        }
    }
    cairo_surface_mark_dirty(s);
    m_imageSurface = s;
    m_surfaceFlags = m_imageFlags;
    return s;
}

void GImpulseBrush::tile(GImpulseBuffer* buffer, const GView& view, const GBox& box) {
    cairo_surface_t* img = imageSurface();
    const double sw = m_image ? m_image->getWidth() * m_scale : 0;
    const double sh = m_image ? m_image->getHeight() * m_scale : 0;
    // A tile of no size (or a scale of none) would never move the walk on.
    if (!img || !(sw > 0) || !(sh > 0) || !std::isfinite(sw) || !std::isfinite(sh))
        return;
    cairo_t* cr = buffer->layer((m_imageFlags & 1) != 0);
    if (!cr)
        return;
    // Tiles in the last column and row may reach past the box, and this clip cuts them off. It is
    // lifted again below because the layer's context is shared.
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    cairo_clip(cr);
    // Tiles start at whole pixels. An image 10 wide at scale 1.25 covers 12.5, so from 0 the next
    // ones start at 12 and 24, each overlapping the one before by a fraction of a pixel.
    for (long x = box.x0; x < box.x1; x = stepOn(x, sw))
        for (long y = box.y0; y < box.y1; y = stepOn(y, sh)) {
            cairo_save(cr);
            cairo_translate(cr, double(x), double(y));
            cairo_scale(cr, m_scale, m_scale);
            cairo_set_source_surface(cr, img, 0, 0);
            // The filter belongs to the source pattern that was just set, so it has to be chosen
            // anew for each tile.
            cairo_pattern_set_filter(cairo_get_source(cr), (m_imageFlags & 4)
                                                               ? CAIRO_FILTER_BILINEAR
                                                               : CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    cairo_reset_clip(cr);
    buffer->addLayerBox(box);
    buffer->blendLayer(view, true);
}

void GImpulseBrush::gradient(GImpulseBuffer* buffer, const GView& view, const GBox& box) {
    const double l = box.x0, t = box.y0, r = box.x1, b = box.y1;
    double x1 = l, y1 = t, x2 = r, y2 = b;
    // Sets the axis from the first colour to the second; by default it runs from the upper left to
    // the lower right corner. Colours are constant across the axis: on that diagonal in a box of
    // 100 x 50, the upper right corner lies at 10000 / 12500 = 0.8, mostly the second colour.
    switch (m_gradientType) {
    case GR_DIAGONAL_DOWN:
        break;
    case GR_DIAGONAL_UP:
        y1 = b;
        y2 = t;
        break;
    case GR_HORIZONTAL:
        y2 = t;
        break;
    case GR_VERTICAL:
        x2 = l;
        break;
    default:
        return;
    }
    cairo_t* cr = buffer->layer((m_gradientFlags & 1) != 0);
    if (!cr)
        return;
    cairo_pattern_t* p = cairo_pattern_create_linear(x1, y1, x2, y2);
    const GColor c1 = m_color1.to8(), c2 = m_color2.to8();
    // Colour stops take colours not multiplied by alpha, unlike the pixels written in dither and
    // imageSurface; cairo does that itself.
    cairo_pattern_add_color_stop_rgba(p, 0, c1.red / 255.0, c1.green / 255.0, c1.blue / 255.0,
                                      c1.alpha / 255.0);
    cairo_pattern_add_color_stop_rgba(p, 1, c2.red / 255.0, c2.green / 255.0, c2.blue / 255.0,
                                      c2.alpha / 255.0);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, l, t, r - l, b - t);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this gives up only the one from its
    // creation.
    cairo_pattern_destroy(p);
    buffer->addLayerBox(box);
    buffer->blendLayer(view, true);
}
