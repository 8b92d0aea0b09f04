/*
 * Turns drawing calls in map or buffer coordinates, y upward, into device geometry, y downward,
 * and hands it with the current clip to the held pen, brush or font, which mark the buffer. A
 * filled shape is mapped, built as one path, filled by the brush and then stroked by the pen, so
 * the outline lies over the fill. Working paths, point arrays, arc angles and the clip mask are
 * members reused from call to call, so one object can't serve two threads at once. The scale needs
 * both an extent and a buffer, and whichever is set later computes it. Clips are mapped when they
 * are set and keep that device position if the extent or buffer changes afterwards. Images bypass
 * the tools and the clip and go through a layer of the buffer.
 */
#include "GImpulseGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <cairo.h>

#include "GImage.h"
#include "GImpulseBrush.h"
#include "GImpulseBuffer.h"
#include "GImpulseFont.h"
#include "GImpulsePen.h"
#include "GPoint.h"
#include "GPolygon.h"
#include "GRect.h"
#include "hsGFontList.h"
#include "kellutil.h"

namespace {
const double kPi = 3.141592653589793;
}

// Counts this object as a user of the shared font list for its whole life. The matching RemoveUser
// is the destructor's last step, after the held font has been released.
GImpulseGraphic::GImpulseGraphic() {
    hsGFontList::AddUser();
}

GImpulseGraphic::~GImpulseGraphic() {
    oruRelease(m_pen);
    oruRelease(m_brush);
    oruRelease(m_font);
    oruRelease(m_buffer);
    if (m_clipMask)
        cairo_surface_destroy(m_clipMask);
    // The font list goes when its last user goes.
    hsGFontList::RemoveUser();
}

// --- coordinates -----------------------------------------------------------

void GImpulseGraphic::setExtent(double e1, double e2, double e3, double e4) {
    // e1 and e2 are the map origin, e3 and e4 the width and height of the mapped area, not a far
    // corner. A buffer 800 pixels wide with e3 = 400 gives m_sx = 2. Without a buffer only the
    // extent is stored, and setBuffer works out the scale.
    m_extent.Set(e1, e2, e3, e4);
    if (m_buffer) {
        m_sx = m_buffer->getWidth() / e3;
        m_sy = m_buffer->getHeight() / e4;
    }
}

void GImpulseGraphic::getExtent(double* e1, double* e2, double* e3, double* e4) {
    m_extent.Get(e1, e2, e3, e4);
}

void GImpulseGraphic::setMappingMode(EMappingMode mode) {
    // Map mode is refused silently until an extent is set, and the previous mode stays, so
    // setExtent has to come first.
    if (m_extent.IsSet() || mode != MM_MAP)
        m_mappingMode = mode;
}

EMappingMode GImpulseGraphic::getMappingMode() {
    return m_mappingMode;
}

void GImpulseGraphic::Map2Buffer(GPoint* p, int n) {
    for (int i = 0; p && i < n; ++i)
        Map2Buffer(p[i].x, p[i].y);
}

// Scales and shifts but does not flip y: the result still counts upward from the bottom, unlike
// that of toDevice. With e2 = 100 and m_sy = 2, y = 150 becomes 100, which toDevice turns into row
// 500 of a 600 pixel buffer. The conversion is made whatever the mapping mode is.
void GImpulseGraphic::Map2Buffer(double& x, double& y) {
    x = (x - m_extent.e1) * m_sx;
    y = (y - m_extent.e2) * m_sy;
}

void GImpulseGraphic::Buffer2Map(GPoint* p, int n) {
    for (int i = 0; p && i < n; ++i)
        Buffer2Map(p[i].x, p[i].y);
}

// The exact inverse of Map2Buffer, so it also expects y counted from the bottom of the buffer.
void GImpulseGraphic::Buffer2Map(double& x, double& y) {
    x = x / m_sx + m_extent.e1;
    y = y / m_sy + m_extent.e2;
}

// Lengths take the scale alone, without the origin. Width and height have separate scales, so a
// length has to be converted along the axis it is measured on.
void GImpulseGraphic::Width_Buffer2Map(double& w) {
    w /= m_sx;
}
void GImpulseGraphic::Height_Buffer2Map(double& h) {
    h /= m_sy;
}
void GImpulseGraphic::Width_Map2Buffer(double& w) {
    w *= m_sx;
}
void GImpulseGraphic::Height_Map2Buffer(double& h) {
    h *= m_sy;
}
// Pens receive this mode when createPen makes them. A later change doesn't reach pens that exist
// already.
void GImpulseGraphic::setThickLinesMode(EThickLinesMode mode) {
    m_thickLinesMode = mode;
}

// The one definition of the mapping for single points; toDeviceAll and mapping() have to agree
// with it, or shapes built by different routes would not meet. With H = 600, e2 = 100 and m_sy =
// 2, y = 150 maps to 600 - 100 = 500. False means a coordinate came out infinite or NaN; dx and dy
// are written even then and must not be used.
bool GImpulseGraphic::toDevice(double x, double y, double& dx, double& dy) const {
    const double H = m_buffer ? m_buffer->getHeight() : 0;
    if (m_mappingMode == MM_MAP && m_extent.IsSet()) {
        dx = (x - m_extent.e1) * m_sx;
        dy = H - (y - m_extent.e2) * m_sy;
    } else {
        dx = x;
        dy = H - y;
    }
    return std::isfinite(dx) && std::isfinite(dy);
}

// Leaves the result as x, y pairs in m_xy, which the next call overwrites, so callers use it up
// before mapping other points. A negative count is treated as zero.
bool GImpulseGraphic::devicePoints(const GPoint* points, int n) {
    m_xy.resize(size_t(std::max(n, 0)) * 2);
    if (!points)
        return false;
    return toDeviceAll(points, n, m_xy.data());
}

bool GImpulseGraphic::toDeviceAll(const GPoint* points, int n, double* xy) const {
    // As toDevice point by point (the same arithmetic), without asking the
    // buffer its height and the mode again for every point.
    const double H = m_buffer ? m_buffer->getHeight() : 0;
    // The loop runs on after a bad point, so the whole array is written, but a single point that
    // isn't finite makes the result false and the callers then draw nothing.
    bool finite = true;
    if (m_mappingMode == MM_MAP && m_extent.IsSet()) {
        const double e1 = m_extent.e1, e2 = m_extent.e2, sx = m_sx, sy = m_sy;
        for (int i = 0; i < n; ++i) {
            const double dx = (points[i].x - e1) * sx;
            const double dy = H - (points[i].y - e2) * sy;
            xy[2 * i] = dx;
            xy[2 * i + 1] = dy;
            finite = finite && std::isfinite(dx) && std::isfinite(dy);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const double dx = points[i].x, dy = H - points[i].y;
            xy[2 * i] = dx;
            xy[2 * i + 1] = dy;
            finite = finite && std::isfinite(dx) && std::isfinite(dy);
        }
    }
    return finite;
}

// --- objects -----------------------------------------------------------------

GIBuffer* GImpulseGraphic::createBuffer(int width, int height, int depth) {
    TOruRef<GImpulseBuffer> b(new GImpulseBuffer(width, height, depth));
    if (!b || !b->isValid())
        return nullptr;
    return b.take();
}

GIPen* GImpulseGraphic::createPen() {
    return new GImpulsePen(m_thickLinesMode);
}
GIBrush* GImpulseGraphic::createBrush() {
    return new GImpulseBrush();
}
GIFont* GImpulseGraphic::createFont() {
    return new GImpulseFont();
}

GIBuffer* GImpulseGraphic::getBuffer() {
    return oruWithRef(m_buffer);
}
GIPen* GImpulseGraphic::getPen() {
    return oruWithRef(m_pen);
}
GIBrush* GImpulseGraphic::getBrush() {
    return oruWithRef(m_brush);
}
GIFont* GImpulseGraphic::getFont() {
    return oruWithRef(m_font);
}

// A refused buffer leaves the current one in place, whereas hold() empties its slot when it
// refuses an object.
bool GImpulseGraphic::setBuffer(GIBuffer* buffer) {
    GImpulseBuffer* b = dynamic_cast<GImpulseBuffer*>(buffer);
    if (!b) {
        printFmt(ORU_LEVEL_ERROR, "graphic: %s buffer refused", buffer ? "a foreign" : "a null");
        return false;
    }
    // The new reference is taken before the old one is dropped. If the same buffer is set again,
    // the other order could destroy it in between.
    b->addRef();
    oruRelease(m_buffer);
    m_buffer = b;
    // The scale is pixels per map unit, so a buffer of another size needs it worked out anew even
    // though the extent is unchanged.
    if (m_extent.IsSet()) {
        m_sx = m_buffer->getWidth() / m_extent.e3;
        m_sy = m_buffer->getHeight() / m_extent.e4;
    }
    if (m_pen)
        m_pen->flushCache();
    if (m_brush)
        m_brush->flushCache();
    if (m_font)
        m_font->flushCache();
    // Forces view() to redraw the mask for the new buffer. The clip itself isn't mapped again.
    m_clipDirty = true;
    return true;
}

// Shared by the pen, brush and font setters. A null object empties the slot, and so does one of a
// foreign class, after the error is logged. A new object gains its reference before the old one
// loses its own, and its cache is flushed so that nothing kept from use elsewhere is carried over.
template <class T, class I> static void hold(T*& slot, I* obj) {
    if (obj && slot && static_cast<I*>(slot) == obj) {
        // The one held (symbols keep theirs from feature to feature).
        slot->flushCache();
        return;
    }
    T* t = obj ? dynamic_cast<T*>(obj) : nullptr;
    if (obj && !t)
        printFmt(ORU_LEVEL_ERROR, "graphic: a foreign drawing object refused");
    if (t) {
        t->addRef();
        t->flushCache();
    }
    oruRelease(slot);
    slot = t;
}

void GImpulseGraphic::setPen(GIPen* pen) {
    hold(m_pen, pen);
}
void GImpulseGraphic::setBrush(GIBrush* brush) {
    hold(m_brush, brush);
}
void GImpulseGraphic::setFont(GIFont* font) {
    hold(m_font, font);
}

// --- clipping ----------------------------------------------------------------

void GImpulseGraphic::clipChanged() {
    // Only marks the mask as stale. It is drawn when view() next needs it, so several clip changes
    // in a row cost one redraw.
    m_clipDirty = true;
}

void GImpulseGraphic::setClipFull() {
    m_clipKind = CLIP_FULL;
    m_clipPath.clear();
    clipChanged();
}

// A rectangle is kept as a box of whole pixels and needs no mask. If a corner can't be mapped, the
// clip still becomes a rectangle, with a default box, and doesn't fall back to the full buffer.
void GImpulseGraphic::setClipRect(GRect& r) {
    double x1, y1, x2, y2;
    m_clipPath.clear();
    if (!toDevice(r.x1, r.y1, x1, y1) || !toDevice(r.x2, r.y2, x2, y2)) {
        m_clipKind = CLIP_RECT;
        m_clipBox = GBox();
        clipChanged();
        return;
    }
    // Pixels whose centres lie inside.
    auto edge = [](double v) {
        // The clamp keeps the conversion to int defined for huge values. Pixel i has its centre at
        // i + 0.5, so ceil(v - 0.5) is the first pixel whose centre is at or past v, and the upper
        // edge is exclusive. Edges 10.2 and 12.7 give 10 and 13, that is pixels 10, 11 and 12.
        v = std::max(-1e9, std::min(1e9, v));
        return int(std::ceil(v - 0.5));
    };
    m_clipKind = CLIP_RECT;
    // The corners may come in either order, and the flip of y swaps top and bottom anyway, hence
    // the min and max.
    m_clipBox.x0 = edge(std::min(x1, x2));
    m_clipBox.x1 = edge(std::max(x1, x2));
    m_clipBox.y0 = edge(std::min(y1, y2));
    m_clipBox.y1 = edge(std::max(y1, y2));
    clipChanged();
}

// The kind is set and the old path cleared before mapping, so an ellipse that can't be mapped
// leaves an empty path. view() treats that as an empty region, which shuts out drawing through the
// clip instead of opening it.
void GImpulseGraphic::setClipEllipse(GRect& r) {
    double x1, y1, x2, y2;
    m_clipKind = CLIP_PATH;
    m_clipPath.clear();
    if (toDevice(r.x1, r.y1, x1, y1) && toDevice(r.x2, r.y2, x2, y2))
        arcPath(m_clipPath, x1, y1, x2, y2, 0, 360, true);
    clipChanged();
}

void GImpulseGraphic::setClipPolygon(GPoint* points, int n) {
    m_clipKind = CLIP_PATH;
    m_clipPath.clear();
    // Fewer than three points, or one that can't be mapped, give the same empty region.
    if (n >= 3 && devicePoints(points, n)) {
        m_clipPath.moveTo(m_xy[0], m_xy[1]);
        for (int i = 1; i < n; ++i)
            m_clipPath.lineTo(m_xy[2 * i], m_xy[2 * i + 1]);
        m_clipPath.close();
    }
    clipChanged();
}

void GImpulseGraphic::setClipSpline(GPoint* points, int n) {
    m_clipKind = CLIP_PATH;
    m_clipPath.clear();
    // Four points are the least that make one cubic curve: a start, two controls and an end.
    if (n >= 4 && devicePoints(points, n)) {
        bezierChain(m_clipPath, m_xy.data(), n);
        m_clipPath.close();
    }
    clipChanged();
}

// Gives the pixels drawing may touch: a box with exclusive far edges, plus a mask for clips that
// aren't rectangles. A rectangle lying wholly off the buffer comes out with its near edge at or
// past its far one, which means empty.
GView GImpulseGraphic::view() {
    GView v;
    if (!m_buffer)
        return v;
    const int W = m_buffer->getWidth(), H = m_buffer->getHeight();
    v.x1 = W;
    v.y1 = H;
    if (m_clipKind == CLIP_RECT) {
        v.x0 = std::max(0, m_clipBox.x0);
        v.y0 = std::max(0, m_clipBox.y0);
        v.x1 = std::min(W, m_clipBox.x1);
        v.y1 = std::min(H, m_clipBox.y1);
        return v;
    }
    if (m_clipKind != CLIP_PATH)
        return v;
    // The mask is kept between calls and has to match the buffer pixel for pixel, so a change of
    // size discards it.
    if (m_clipMask && (cairo_image_surface_get_width(m_clipMask) != W ||
                       cairo_image_surface_get_height(m_clipMask) != H)) {
        cairo_surface_destroy(m_clipMask);
        m_clipMask = nullptr;
        m_clipDirty = true;
    }
    if (!m_clipMask) {
        m_clipMask = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
        m_clipDirty = true;
    }
    if (m_clipDirty) {
        cairo_t* cr = cairo_create(m_clipMask);
        // SOURCE writes the zero alpha over whatever the mask held; under OVER, painting a
        // transparent colour would leave the old clip in place. The path is then filled opaque
        // without antialiasing, so each mask pixel is either fully in or fully out.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        m_clipPath.replay(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        // Cairo requires a flush before the pixels of a surface are read directly, as they are
        // through the pointer taken below.
        cairo_surface_flush(m_clipMask);
        m_clipDirty = false;
    }
    // The view borrows the mask's memory. It must not be kept past the next change of clip or
    // buffer size, or the life of this object.
    v.mask = cairo_image_surface_get_data(m_clipMask);
    v.stride = cairo_image_surface_get_stride(m_clipMask);
    double x0, y0, x1, y1;
    // The path's bounds narrow the box, so pixels far from the clip shape needn't be tested
    // against the mask.
    if (m_clipPath.bounds(x0, y0, x1, y1)) {
        GBox b = GBox::around(x0, y0, x1, y1, 1);
        b.intersect(0, 0, W, H);
        v.x0 = b.x0;
        v.y0 = b.y0;
        v.x1 = b.x1;
        v.y1 = b.y1;
    } else {
        v.x1 = v.y1 = 0; // an empty region
    }
    return v;
}

// --- drawing -----------------------------------------------------------------

void GImpulseGraphic::Erase(GColor& color) {
    // Takes no view, so the current clip isn't passed on to the erase.
    if (m_buffer)
        m_buffer->erase(color);
}

// An empty ring counts as success and adds an empty contour; missing points or a failed mapping
// return false, and the callers then give up the whole shape.
bool GImpulseGraphic::ringToPath(GPath& path, const GPoint* points, int n) {
    if (n <= 0) {
        path.addContour(nullptr, 0, true);
        return true;
    }
    if (!points)
        return false;
    // Into the path as toDeviceAll maps them, in one step.
    return path.addMappedContour(points, size_t(n), mapping(), true);
}

// Describes the mapping as plain values so that a path can convert many points itself. In the
// unscaled case the scale fields stay zero, so the path must look at m.scaled before using them.
GPath::Mapping GImpulseGraphic::mapping() const {
    GPath::Mapping m{};
    m.h = m_buffer ? m_buffer->getHeight() : 0;
    m.scaled = m_mappingMode == MM_MAP && m_extent.IsSet();
    if (m.scaled) {
        m.e1 = m_extent.e1;
        m.e2 = m_extent.e2;
        m.sx = m_sx;
        m.sy = m_sy;
    }
    return m;
}

void GImpulseGraphic::drawPoint(GPoint& p) {
    drawPoint(p.x, p.y);
}

void GImpulseGraphic::drawPoint(double x, double y) {
    double dx, dy;
    if (!m_buffer || !m_pen || !toDevice(x, y, dx, dy))
        return;
    // Clamping comes before the conversion to int, which is undefined for values out of range. The
    // conversion drops the fraction, so 12.9 marks pixel 12.
    dx = std::max(-1e9, std::min(1e9, dx));
    dy = std::max(-1e9, std::min(1e9, dy));
    m_pen->DrawPoint(m_buffer, view(), int(dx), int(dy));
}

void GImpulseGraphic::drawLineSeg(GPoint& p1, GPoint& p2) {
    drawLineSeg(p1.x, p1.y, p2.x, p2.y);
}

void GImpulseGraphic::drawLineSeg(double x1, double y1, double x2, double y2) {
    double a, b, c, d;
    if (!m_buffer || !m_pen || !toDevice(x1, y1, a, b) || !toDevice(x2, y2, c, d))
        return;
    m_pen->DrawLineSeg(m_buffer, view(), a, b, c, d);
}

void GImpulseGraphic::drawLine(GPoint* points, int n) {
    if (!m_buffer || !m_pen || n < 2 || !points)
        return;
    if (m_pen->type() == PT_SOLID) {
        // A solid line's points are held back to the range a path holds
        // (the pen makes its path of them): mapped into a path here in one
        // step, they are what the pen's path holds.
        m_path.clear();
        if (m_path.addMappedContour(points, size_t(n), mapping(), false))
            m_pen->DrawLine(m_buffer, view(), m_path.points().data(), n);
        return;
    }
    // The dashes walk the points as they map.
    if (devicePoints(points, n))
        m_pen->DrawLine(m_buffer, view(), m_xy.data(), n);
}

void GImpulseGraphic::drawRect(GRect& r) {
    drawRect(r.x1, r.y1, r.x2, r.y2);
}
void GImpulseGraphic::drawRect(GPoint& p1, GPoint& p2) {
    drawRect(p1.x, p1.y, p2.x, p2.y);
}

void GImpulseGraphic::drawRect(double x1, double y1, double x2, double y2) {
    double l, t, r, b;
    if (!m_buffer || (!m_brush && !m_pen) || !toDevice(x1, y1, l, t) || !toDevice(x2, y2, r, b))
        return;
    // One path for the fill and the outline.
    m_path.clear();
    m_path.moveTo(l, t);
    m_path.lineTo(r, t);
    m_path.lineTo(r, b);
    m_path.lineTo(l, b);
    m_path.close();
    // The clip is worked out once and shared by the fill and the outline, so both are cut alike.
    const GView v = view();
    if (m_brush)
        m_brush->FillRectangle(m_buffer, v, m_path);
    if (m_pen)
        m_pen->DrawRect(m_buffer, v, m_path);
}

void GImpulseGraphic::drawPolygon(GPoint* points, int n) {
    if (!m_buffer || !points || n <= 0 || (!m_brush && !m_pen))
        return;
    // The contour is closed when it is added, so a repeated first point would only make an edge of
    // no length. Four points with the last equal to the first count as three and still draw; three
    // such points count as two and are dropped.
    if (n > 1 && points[n - 1] == points[0])
        --n;
    if (n < 3)
        return;
    m_path.clear();
    if (!ringToPath(m_path, points, n))
        return;
    const GView v = view();
    if (m_brush)
        m_brush->FillPolygon(m_buffer, v, m_path);
    if (m_pen)
        m_pen->DrawPolygon(m_buffer, v, m_path);
}

void GImpulseGraphic::drawPolygon(GPolygon* polygon) {
    if (!polygon) {
        printFmt(ORU_LEVEL_ERROR, "graphic: drawPolygon without a polygon");
        return;
    }
    // The rings go into one path and are filled together. Unlike the single ring overload, this
    // one neither removes a repeated end point nor asks for at least three points.
    if (!m_buffer || polygon->count <= 0 || !polygon->rings || (!m_brush && !m_pen))
        return;
    m_path.clear();
    for (int r = 0; r < polygon->count; ++r) {
        const GRing& ring = polygon->rings[r];
        if (ring.count <= 0 || !ring.points)
            continue;
        // Skipping just the bad ring would change the area the others enclose, so the polygon is
        // given up before anything is drawn.
        if (!ringToPath(m_path, ring.points, ring.count))
            return;
    }
    if (m_path.empty())
        return;
    const GView v = view();
    if (m_brush)
        m_brush->FillPolygon(m_buffer, v, m_path);
    if (m_pen)
        m_pen->DrawPolygon(m_buffer, v, m_path);
}

void GImpulseGraphic::drawTriangle(GPoint& p1, GPoint& p2, GPoint& p3) {
    drawTriangle(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
}

void GImpulseGraphic::drawTriangle(double x1, double y1, double x2, double y2, double x3,
                                   double y3) {
    const GPoint pts[3] = {GPoint(x1, y1), GPoint(x2, y2), GPoint(x3, y3)};
    if (!m_buffer || (!m_brush && !m_pen))
        return;
    m_path.clear();
    if (!ringToPath(m_path, pts, 3))
        return;
    const GView v = view();
    if (m_brush)
        m_brush->FillTriangle(m_buffer, v, m_path);
    if (m_pen)
        m_pen->DrawTriangle(m_buffer, v, m_path);
}

// Appends an arc of the ellipse that fits the device box with opposite corners (x1, y1) and (x2,
// y2), as cubic curves. Angles are in degrees, start 0 at the top and the sweep clockwise. The
// contour is left open for the caller to finish. When it returns false, the path is untouched.
bool GImpulseGraphic::arcPath(GPath& path, double x1, double y1, double x2, double y2, double start,
                              double sweep, bool moveFirst) {
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return false;
    // Cuts the arc into pieces of at most about 45 degrees, where one cubic follows an ellipse
    // closely. A sweep of 360 gives 404.9999 / 45, so 8 pieces; 90 gives 2 and 100 gives 3.
    // Negative sweeps, and those below about 0.0001 degrees, give none and are refused.
    const int n = int(std::trunc((sweep + 44.9999) / 45));
    if (n < 1)
        return false;
    // The radii keep the sign of the corner order, so swapped corners mirror the arc instead of
    // failing.
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    // The unit point at kit angle t is (sin t, -cos t): 0 points up,
    // clockwise. Each angle's sine and cosine once: a segment ends where the
    // next begins, at the same angle. Those of the last arc's angles are
    // kept (markers come as circles by the hundred).
    using At = ArcAngles::At;
    uint64_t startBits, sweepBits;
    // The angles are compared bit by bit, so kept values are reused only for exactly the same
    // input. 0.0 and -0.0 count as different, which costs a fresh calculation and nothing more.
    std::memcpy(&startBits, &start, sizeof startBits);
    std::memcpy(&sweepBits, &sweep, sizeof sweepBits);
    std::vector<At> more; // for an arc of more pieces than are kept
    // An arc of n pieces needs n + 2 entries: the start point, then the n + 1 ends of the pieces.
    // The first two entries are the same angle.
    const bool keep = n + 2 <= ArcAngles::kMax;
    At* a = keep ? m_arc.at : nullptr;
    double k = m_arc.k;
    if (!keep || m_arc.n != n || m_arc.start != startBits || m_arc.sweep != sweepBits) {
        if (!keep) {
            more.resize(size_t(n) + 2);
            a = more.data();
        } else {
            // Marks the kept set as invalid while it is being overwritten. A real arc has n of at
            // least 1, so 0 can't match, and n is stored last, once the rest is complete.
            m_arc.n = 0;
        }
        const double s = start * kPi / 180, w = sweep * kPi / 180, d = w / n;
        auto at = [](double t) { return At{std::sin(t), std::cos(t)}; };
        // At the start, then where each piece starts and, last, ends.
        a[0] = at(s);
        for (int i = 0; i <= n; ++i)
            a[i + 1] = at(s + i * d);
        // The standard length of the control arms for a cubic that stands in for a circular arc of
        // angle d, relative to the derivative at its ends. For 45 degrees it is 4/3 * tan(11.25
        // degrees), about 0.265.
        k = 4.0 / 3.0 * std::tan(d / 4);
        if (keep) {
            m_arc.k = k;
            m_arc.start = startBits;
            m_arc.sweep = sweepBits;
            m_arc.n = n;
        }
    }
    auto pt = [&](const At& t, double& x, double& y) {
        x = cx + rx * t.sin;
        y = cy - ry * t.cos;
    };
    // The derivative of pt by the angle, which gives the direction and size of the tangent at that
    // point.
    auto der = [&](const At& t, double& x, double& y) {
        x = rx * t.cos;
        y = ry * t.sin;
    };
    double px, py;
    pt(a[0], px, py);
    if (moveFirst)
        path.moveTo(px, py);
    else
        path.lineTo(px, py);
    // The pieces into the path in one step (a few at a time when many).
    double c[6 * (ArcAngles::kMax - 2)];
    // Counts the pieces waiting in c, which holds as many as the largest arc whose angles are
    // kept. Longer arcs are passed on in several batches.
    int held = 0;
    for (int i = 0; i < n; ++i) {
        const At &a0 = a[i + 1], &a1 = a[i + 2];
        double ax, ay, bx, by, qx, qy, ex, ey;
        pt(a0, ax, ay);
        der(a0, bx, by);
        pt(a1, qx, qy);
        der(a1, ex, ey);
        double* o = c + 6 * held;
        // The first control lies ahead of the start along its tangent, the second behind the end
        // along its own. On a unit circle about 0, 0, the piece from the top begins at (0, -1)
        // with tangent (1, 0), so its first control is about (0.265, -1).
        o[0] = ax + k * bx;
        o[1] = ay + k * by;
        o[2] = qx - k * ex;
        o[3] = qy - k * ey;
        o[4] = qx;
        o[5] = qy;
        if (++held == ArcAngles::kMax - 2) {
            path.curvesTo(c, size_t(held));
            held = 0;
        }
    }
    // Passes on the rest. When the last piece has just filled the batch, held is 0 here and
    // curvesTo is called with no curves, so it has to accept that.
    path.curvesTo(c, size_t(held));
    return true;
}

void GImpulseGraphic::drawEllipse(GRect& r) {
    drawEllipse(r.x1, r.y1, r.x2, r.y2);
}
void GImpulseGraphic::drawEllipse(GPoint& p1, GPoint& p2) {
    drawEllipse(p1.x, p1.y, p2.x, p2.y);
}

void GImpulseGraphic::drawEllipse(double x1, double y1, double x2, double y2) {
    double a, b, c, d;
    if (!m_buffer || (!m_brush && !m_pen) || !toDevice(x1, y1, a, b) || !toDevice(x2, y2, c, d))
        return;
    m_path.clear();
    arcPath(m_path, a, b, c, d, 0, 360, true);
    m_path.close();
    const GView v = view();
    if (m_brush)
        m_brush->FillEllipse(m_buffer, v, m_path);
    if (m_pen)
        m_pen->DrawEllipse(m_buffer, v, m_path);
}

void GImpulseGraphic::drawCircle(GPoint& c, double r) {
    drawCircle(c.x, c.y, r);
}

// The radius is in the caller's units and passes through the mapping with the corners. In map mode
// with scales 2 and 1, a radius of 10 becomes 20 pixels across and 10 down, so the circle is drawn
// as an ellipse.
void GImpulseGraphic::drawCircle(double x, double y, double r) {
    drawEllipse(x - r, y - r, x + r, y + r);
}

void GImpulseGraphic::arcOrPie(double x1, double y1, double x2, double y2, double a1, double a2,
                               bool pie) {
    double a, b, c, d;
    if (!m_buffer || !toDevice(x1, y1, a, b) || !toDevice(x2, y2, c, d))
        return;
    // A pie can do with either tool, but an arc has no fill and uses the pen below without another
    // check.
    if (pie ? (!m_brush && !m_pen) : !m_pen)
        return;
    // Turns angles counted counter-clockwise from the x axis into arcPath's clockwise angles from
    // the top. From 90 to 0 gives s = 0 and w = 90, the quarter from top to right. From 0 to 90
    // gives s = 90 and w = -90, which the swap turns into the same quarter, so the order of the
    // angles doesn't matter. Equal angles leave no sweep and draw nothing.
    double s = 90 - a1, w = a1 - a2;
    if (w < 0) {
        s += w;
        w = -w;
    }
    if (w > 360)
        w = 360;
    // The arc is always built as its wedge: the arc strokes all but the way
    // to the centre, the pie fills and strokes the whole.
    m_path.clear();
    if (!arcPath(m_path, a, b, c, d, s, w, true))
        return;
    m_path.lineTo((a + c) / 2, (b + d) / 2);
    m_path.close();
    const GView v = view();
    if (!pie) {
        m_pen->DrawArc(m_buffer, v, m_path);
        return;
    }
    if (m_brush)
        m_brush->FillPie(m_buffer, v, m_path);
    if (m_pen)
        m_pen->DrawPie(m_buffer, v, m_path);
}

void GImpulseGraphic::drawArc(GRect& r, double a1, double a2) {
    arcOrPie(r.x1, r.y1, r.x2, r.y2, a1, a2, false);
}
void GImpulseGraphic::drawArc(GPoint& p1, GPoint& p2, double a1, double a2) {
    arcOrPie(p1.x, p1.y, p2.x, p2.y, a1, a2, false);
}
void GImpulseGraphic::drawArc(double x1, double y1, double x2, double y2, double a1, double a2) {
    arcOrPie(x1, y1, x2, y2, a1, a2, false);
}
void GImpulseGraphic::drawPie(GRect& r, double a1, double a2) {
    arcOrPie(r.x1, r.y1, r.x2, r.y2, a1, a2, true);
}
void GImpulseGraphic::drawPie(GPoint& p1, GPoint& p2, double a1, double a2) {
    arcOrPie(p1.x, p1.y, p2.x, p2.y, a1, a2, true);
}
void GImpulseGraphic::drawPie(double x1, double y1, double x2, double y2, double a1, double a2) {
    arcOrPie(x1, y1, x2, y2, a1, a2, true);
}

void GImpulseGraphic::drawText(GPoint& p, const UChar* text, double angle) {
    drawText(p.x, p.y, text, angle);
}

void GImpulseGraphic::drawText(double x, double y, const UChar* text, double angle) {
    const double xy[2] = {x, y};
    drawTextCopies(xy, 1, text, angle);
}

// Copies whose point can't be mapped are skipped and the others are still drawn, in one call to
// the font. The angle is in degrees, counter-clockwise.
void GImpulseGraphic::drawTextCopies(const double* xy, int n, const UChar* text, double angle) {
    if (!m_buffer || !m_font || !text || !xy || n <= 0)
        return;
    // The device points of the copies that have one, and the device angle
    // found at the first (the same everywhere: the mapping is affine).
    m_textPoints.clear();
    // The sign changes because device y runs downward. Outside map mode this is already the final
    // angle.
    double theta = -angle;
    for (int i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        double dx, dy;
        if (!toDevice(x, y, dx, dy))
            continue;
        if (m_textPoints.empty() && m_mappingMode == MM_MAP && m_extent.IsSet()) {
            // The text runs along the device image of its map direction, so
            // the same angle turns text the same way in both modes.
            const double a = angle * kPi / 180;
            double ex, ey;
            if (!toDevice(x + std::cos(a), y + std::sin(a), ex, ey))
                return;
            // Unequal scales change the slope. With scales 2 and 1, a 45 degree direction maps to
            // about (1.41, -0.71) on the device, so the text is turned by -26.6 degrees and not by
            // -45.
            theta = std::atan2(ey - dy, ex - dx) * 180 / kPi;
        }
        m_textPoints.push_back(dx);
        m_textPoints.push_back(dy);
    }
    if (m_textPoints.empty())
        return;
    m_font->DrawTextCopies(m_buffer, view(), m_textPoints.data(), int(m_textPoints.size() / 2),
                           text, theta);
}

// The first point starts the chain and each further group of three adds two controls and an end.
// Four points make one curve and seven make two; with six, the last two are left unused. Needs at
// least one point, since xy[0] is read unchecked.
void GImpulseGraphic::bezierChain(GPath& path, const double* xy, int n) const {
    path.moveTo(xy[0], xy[1]);
    for (int i = 1; i + 2 < n; i += 3)
        path.curveTo(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], xy[2 * i + 4],
                     xy[2 * i + 5]);
}

void GImpulseGraphic::drawSpline(GPoint* points, int n) {
    if (!m_buffer || !m_pen || n < 4 || !devicePoints(points, n))
        return;
    m_path.clear();
    bezierChain(m_path, m_xy.data(), n);
    m_pen->DrawSpline(m_buffer, view(), m_path);
}

void GImpulseGraphic::drawSplineArea(GPoint* points, int n) {
    if (!m_buffer || !points || n < 4 || (!m_brush && !m_pen))
        return;
    std::vector<GPoint> pts(points, points + n);
    const GPoint first = pts.front(), last = pts.back();
    // An open outline is closed with one more curve whose controls lie on the straight line
    // between its ends, so it runs straight. From last = 10 to first = 0 the added values are 6, 4
    // and 0. The three points form a curve of their own when n is one more than a multiple of
    // three, such as 4 or 7. They go into a copy, so the caller's array isn't changed.
    if (last.x != first.x || last.y != first.y) {
        pts.emplace_back(0.6 * last.x + 0.4 * first.x, 0.6 * last.y + 0.4 * first.y);
        pts.emplace_back(0.4 * last.x + 0.6 * first.x, 0.4 * last.y + 0.6 * first.y);
        pts.push_back(first);
    }
    if (!devicePoints(pts.data(), int(pts.size())))
        return;
    m_path.clear();
    bezierChain(m_path, m_xy.data(), int(pts.size()));
    m_path.close();
    const GView v = view();
    if (m_brush)
        m_brush->FillSpline(m_buffer, v, m_path);
    if (m_pen)
        m_pen->DrawSpline(m_buffer, v, m_path);
}

void GImpulseGraphic::drawImage(GRect& rect, GImage* image, EImgAlignment alignment, bool antialias,
                                bool filter, bool opaque) {
    if (!m_buffer || !image || !image->getImage() || image->getWidth() <= 0 ||
        image->getHeight() <= 0)
        return;
    double fx1, fy1, fx2, fy2;
    if (!toDevice(rect.x1, rect.y1, fx1, fy1) || !toDevice(rect.x2, rect.y2, fx2, fy2))
        return;
    // Nearest whole pixel, also left of and above the buffer (an image that
    // starts off the buffer is not moved by a pixel toward it).
    auto rnd = [](double v) {
        // The limit of 1e9 also keeps x2 - x1, at most 2e9, within a long of 32 bits.
        v = std::max(-1e9, std::min(1e9, v));
        return long(std::floor(v + 0.5));
    };
    const long x1 = rnd(fx1), y1 = rnd(fy1), x2 = rnd(fx2), y2 = rnd(fy2);
    const long width = std::labs(x2 - x1), height = std::labs(y1 - y2);
    const long w = image->getWidth(), h = image->getHeight();
    const long W = m_buffer->getWidth(), H = m_buffer->getHeight();

    // The image is clipped by its rectangle only.
    GView v;
    GBox box;
    // The part of the rectangle that lies on the buffer. Corners may come in either order here,
    // and an empty part ends the call before any surface is made.
    box.x0 = int(std::max(0L, std::min(x1, x2)));
    box.x1 = int(std::min(W, std::max(x1, x2)));
    box.y0 = int(std::max(0L, std::min(y1, y2)));
    box.y1 = int(std::min(H, std::max(y1, y2)));
    if (box.empty())
        return;
    v.x0 = box.x0;
    v.y0 = box.y0;
    v.x1 = box.x1;
    v.y1 = box.y1;

    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(src);
        return;
    }
    uint8_t* d = cairo_image_surface_get_data(src);
    const int stride = cairo_image_surface_get_stride(src);
    for (long y = 0; y < h; ++y) {
        const uint8_t* s = image->getImage() + size_t(y) * image->getBytesPerRow();
        uint32_t* o = reinterpret_cast<uint32_t*>(d + size_t(y) * stride);
        for (long x = 0; x < w; ++x) {
            // The source has four bytes a pixel with alpha last, while cairo's ARGB32 wants native
            // 32-bit words with the colours already multiplied by alpha. Adding 127 before the
            // division rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. An opaque
            // image ignores its alpha bytes and keeps its colours whole.
            const unsigned a = opaque ? 255 : s[4 * x + 3];
            o[x] = (a << 24) | (((s[4 * x] * a + 127) / 255) << 16) |
                   (((s[4 * x + 1] * a + 127) / 255) << 8) | ((s[4 * x + 2] * a + 127) / 255);
        }
    }
    // Cairo has to be told that the pixels were written behind its back before it uses the surface
    // as a source.
    cairo_surface_mark_dirty(src);

    cairo_t* cr = m_buffer->layer(antialias);
    if (!cr) {
        cairo_surface_destroy(src);
        return;
    }
    // Limits the painting to the visible box, so an image larger than its rectangle, or a tile
    // crossing its edge, is cut off there.
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    cairo_clip(cr);
    // Paints the image once with its top left corner at (px, py). Save and restore keep the shift
    // and scale of one tile from adding to the next.
    auto put = [&](double px, double py, double scx, double scy) {
        cairo_save(cr);
        cairo_translate(cr, px, py);
        if (scx != 1 || scy != 1)
            cairo_scale(cr, scx, scy);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr),
                                 filter ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    bool drawn = true;
    switch (alignment) {
    case IA_CENTER:
        // Halves are whole-number divisions, so the image lands on whole pixels and isn't blurred:
        // a width of 101 and an image 40 wide give an offset of 50 - 20 = 30. The placements here
        // take (x1, y1) as the left top corner on the device.
        put(double(x1 + width / 2 - w / 2), double(y1 + height / 2 - h / 2), 1, 1);
        break;
    case IA_TILE: {
        // Only the tiles that reach the buffer are visited.
        long ys = y1, xs = x1;
        // Moves the start by whole tiles only, so the pattern keeps its phase. From -250 with
        // tiles 100 high, 200 is skipped and the first row starts at -50. The image size was
        // checked to be positive above, so the division is defined and the loops advance.
        if (ys < 0 && y2 > 0)
            ys += (-ys) / h * h;
        if (xs < 0 && x2 > 0)
            xs += (-xs) / w * w;
        for (long y = ys; y < y2 && y < H; y += h)
            for (long x = xs; x < x2 && x < W; x += w)
                put(double(x), double(y), 1, 1);
        break;
    }
    case IA_STRETCH:
        if (width > 0 && height > 0)
            put(double(x1), double(y1), double(width) / w, double(height) / h);
        else
            drawn = false;
        break;
    case IA_TOPLEFT:
        put(double(x1), double(y1), 1, 1);
        break;
    case IA_TOPRIGHT:
        put(double(x2 - w), double(y1), 1, 1);
        break;
    case IA_BOTTOMLEFT:
        put(double(x1), double(y2 - h), 1, 1);
        break;
    case IA_BOTTOMRIGHT:
        put(double(x2 - w), double(y2 - h), 1, 1);
        break;
    default:
        drawn = false;
        break;
    }
    // The context comes from the buffer and isn't destroyed here, so the clip must be lifted or it
    // would narrow whatever is drawn through it next.
    cairo_reset_clip(cr);
    cairo_surface_destroy(src);
    // The box is reported only when something was painted, and before the blend. blendLayer runs
    // in both cases, so a layer once obtained is always followed by its blend.
    if (drawn)
        m_buffer->addLayerBox(box);
    m_buffer->blendLayer(v, false);
}
