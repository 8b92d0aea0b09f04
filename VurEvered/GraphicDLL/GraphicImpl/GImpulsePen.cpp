/*
 * Turns device-space shapes into pixels of a GImpulseBuffer. Solid outlines go to strokeInto,
 * which picks a route by width, antialiasing and curves: a pixel walk, the library's own raster,
 * or cairo. Dashed types are walked segment by segment by pattern, which only gathers dashes and
 * dots; flushPattern then strokes them. Strokes either blend themselves at once or collect in the
 * buffer's shared coverage mask, so a drawing method that has stroked or gathered something ends
 * with flushPattern, whose last step blends that mask.
 */
#include "GImpulsePen.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "GImpulseBuffer.h"
#include "GPath.h"
#include "GRaster.h"
#include "GStroke.h"
#include "GView.h"

// Starts as a solid black pen of width 0, which in the plain mode means the one-pixel line. The
// scratch path belongs to the pen and is freed in the destructor.
GImpulsePen::GImpulsePen(EThickLinesMode mode) : m_thickLinesMode(mode), m_scratch(new GPath()) {
    m_color.alpha = 0xFFFF; // opaque black
    m_style.SetFlags(hsGStyle::kStroke);
    m_style.SetWidth(0);
    m_style.SetCapType(hsGStyle::kButtCap);
    m_style.SetJoinType(hsGStyle::kRoundJoin);
}

GImpulsePen::~GImpulsePen() {
    delete m_scratch;
}

// Resets cap and join to butt and round, so setCapType and setJoinType have to come after this
// call to have an effect.
void GImpulsePen::setType(EPenType type, GColor& color, int width, bool antialias, int dashSize) {
    m_type = type;
    m_dashSize = dashSize;
    m_color = GColor16::from(color);
    if (antialias)
        m_attrFlags |= 1;
    m_style.SetCapType(hsGStyle::kButtCap);
    m_style.SetJoinType(hsGStyle::kRoundJoin);
    m_style.SetWidth(float(width));
    // strokeWidth reads these two flags and then never returns less than 1, which keeps such pens
    // off the one-pixel routes.
    if (m_thickLinesMode == TL_SWEEP)
        m_style.SetFlags(m_style.GetFlags() | hsGStyle::kSweepLines);
    else if (m_thickLinesMode == TL_FRAME)
        m_style.SetFlags(m_style.GetFlags() | hsGStyle::kFrameLines);
}

// Changes the pattern alone; colour, width and dash size stay as they were.
void GImpulsePen::setType(EPenType type) {
    m_type = type;
}

void GImpulsePen::setCapType(ECapType cap) {
    switch (cap) {
    case CT_BUTT:
        m_style.SetCapType(hsGStyle::kButtCap);
        break;
    case CT_ROUND:
        m_style.SetCapType(hsGStyle::kRoundCap);
        break;
    case CT_SQUARE:
        m_style.SetCapType(hsGStyle::kSquareCap);
        break;
    // An unknown value keeps the cap already set.
    default:
        break;
    }
}

void GImpulsePen::setJoinType(EJoinType join) {
    switch (join) {
    case JT_ROUND:
        m_style.SetJoinType(hsGStyle::kRoundJoin);
        break;
    case JT_MITER:
        m_style.SetJoinType(hsGStyle::kMiterJoin);
        break;
    case JT_BEVEL:
        m_style.SetJoinType(hsGStyle::kBevelJoin);
        break;
    default:
        break;
    }
}

GColor GImpulsePen::getColor() {
    return m_color.toColor();
}
void GImpulsePen::setColor(GColor& color) {
    m_color = GColor16::from(color);
}
int GImpulsePen::getWidth() {
    return int(m_style.GetWidth());
}
void GImpulsePen::setWidth(int width) {
    m_style.SetWidth(float(width));
}
void GImpulsePen::setAntialiasing(bool on) {
    // Replaces the whole flag word; bit 0 is the one the drawing code tests.
    m_attrFlags = on ? 1 : 0;
}
bool GImpulsePen::getAntialiasing() {
    return (m_attrFlags & 1) != 0;
}
int GImpulsePen::getDashSize() {
    return m_dashSize;
}
void GImpulsePen::setDashSize(int size) {
    m_dashSize = size;
}

// Width used for stroking. The negated test turns a NaN into 0 as well as a negative width, and 0
// is what selects the thinnest line in strokeInto.
double GImpulsePen::strokeWidth() const {
    double w = m_style.GetWidth();
    if (!(w > 0))
        w = 0;
    if ((m_style.GetFlags() & (hsGStyle::kSweepLines | hsGStyle::kFrameLines)) && w < 1)
        w = 1;
    return w;
}

// Writes the clipped ends back over the arguments, so a caller that needs the original end must
// save it first, as hairline does.
bool GImpulsePen::clip(GImpulseBuffer* buffer, double& x1, double& y1, double& x2,
                       double& y2) const {
    return buffer->GetIntersection(x1, y1, x2, y2, &x1, &y1, &x2, &y2);
}

// One-pixel line from the pixel of (x1, y1) towards that of (x2, y2), the
// last pixel left to the next segment (unless the buffer's edge cut it off).
void GImpulsePen::hairline(GImpulseBuffer* buffer, uint8_t* cov, double x1, double y1, double x2,
                           double y2) {
    // Converting a non-finite value to long is undefined, so such a segment is dropped before any
    // arithmetic.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    const double ex = x2, ey = y2;
    if (!clip(buffer, x1, y1, x2, y2))
        return;
    // If clipping moved the end, no following segment will draw the pixel at the edge, so this one
    // has to.
    const bool endCut = ex != x2 || ey != y2;
    if (!cov)
        return;
    const int stride = buffer->coverageStride();
    const int W = buffer->getWidth(), H = buffer->getHeight();
    const long ix1 = long(std::floor(x1)), iy1 = long(std::floor(y1));
    const long dx = long(std::floor(x2)) - ix1, dy = long(std::floor(y2)) - iy1;
    const long n = std::max(std::labs(dx), std::labs(dy));
    // Both ends lie in one pixel: the next segment draws it, unless the end was cut off.
    if (n == 0 && !endCut)
        return;
    GBox box;
    box.x0 = int(std::min(ix1, ix1 + dx));
    box.y0 = int(std::min(iy1, iy1 + dy));
    box.x1 = int(std::max(ix1, ix1 + dx)) + 1;
    box.y1 = int(std::max(iy1, iy1 + dy)) + 1;
    // Half of n with the sign of the step, because integer division truncates towards zero; adding
    // it rounds to the nearest pixel in both directions. From (0,0) to (4,2), n is 4 and the
    // pixels are (0,0), (1,1), (2,1), (3,2); (4,2) is left to the next segment.
    const long hx = dx < 0 ? -n / 2 : n / 2, hy = dy < 0 ? -n / 2 : n / 2;
    const long last = endCut ? n : n - 1;
    for (long i = 0; i <= last; ++i) {
        // n is 0 here only for a cut segment within one pixel; the test avoids dividing by it.
        const long x = n ? ix1 + (i * dx + hx) / n : ix1, y = n ? iy1 + (i * dy + hy) / n : iy1;
        // A clipped end can still floor to a pixel just past the last column or row, so each write
        // is checked.
        if (x >= 0 && y >= 0 && x < W && y < H)
            cov[size_t(y) * stride + size_t(x)] = 255;
    }
    // The box also takes in the end pixel that was left out; it only has to contain what was
    // written.
    buffer->addCoverageBox(box);
}

void GImpulsePen::strokeInto(GImpulseBuffer* buffer, const GPath& path, size_t ops,
                             const GView* view) {
    const double w = strokeWidth();
    const bool aa = (m_attrFlags & 1) != 0;
    // SIZE_MAX stands for the whole path; DrawArc passes a smaller count to leave out the wedge's
    // closing lines.
    const size_t nOps = std::min(ops, path.opCount());
    bool curved = false;
    // Curves matter only to the one-pixel routes, so other strokes skip this scan.
    if (w == 0 && !aa)
        for (size_t i = 0; i < nOps; ++i)
            curved |= path.ops()[i] == GPath::CURVE;
    if (w == 0 && !aa && !curved) {
        // Walk the straight path pixel by pixel.
        uint8_t* cov = buffer->coverageData();
        const double* p = path.points().data();
        double sx = 0, sy = 0, cx = 0, cy = 0;
        for (size_t i = 0; i < nOps; ++i) {
            // Moves and lines each use one x, y pair and a close uses none. The point pointer
            // stays in step only because paths with curves were ruled out above.
            const uint8_t op = path.ops()[i];
            if (op == GPath::MOVE) {
                sx = cx = p[0];
                sy = cy = p[1];
                p += 2;
            } else if (op == GPath::LINE) {
                hairline(buffer, cov, cx, cy, p[0], p[1]);
                cx = p[0];
                cy = p[1];
                p += 2;
            } else if (op == GPath::CLOSE) {
                // The closing side leaves out its last pixel, the contour's start, which the first
                // side has already drawn.
                hairline(buffer, cov, cx, cy, sx, sy);
                cx = sx;
                cy = sy;
            }
        }
        buffer->coverageWritten();
        return;
    }
    if (w == 0 && !aa) {
        // Here cairo only flattens the curves into short lines; the pixels are still set by
        // hairline, so curved and straight thin lines look alike.
        cairo_t* cr = buffer->coverage(false);
        if (!cr)
            return;
        path.replay(cr, nOps);
        cairo_path_t* flat = cairo_copy_path_flat(cr);
        // The path was replayed only to be flattened. Left in the context, it would become part of
        // whatever is drawn there next.
        cairo_new_path(cr);
        uint8_t* cov = buffer->coverageData();
        double sx = 0, sy = 0, cx = 0, cy = 0;
        // Each element's length counts its header and its points, so adding it lands on the next
        // header.
        for (int i = 0; flat && i < flat->num_data; i += flat->data[i].header.length) {
            const cairo_path_data_t* d = &flat->data[i];
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                sx = cx = d[1].point.x;
                sy = cy = d[1].point.y;
                break;
            case CAIRO_PATH_LINE_TO:
                hairline(buffer, cov, cx, cy, d[1].point.x, d[1].point.y);
                cx = d[1].point.x;
                cy = d[1].point.y;
                break;
            case CAIRO_PATH_CLOSE_PATH:
                hairline(buffer, cov, cx, cy, sx, sy);
                cx = sx;
                cy = sy;
                break;
            default:
                break;
            }
        }
        if (flat)
            cairo_path_destroy(flat);
        buffer->coverageWritten();
        return;
    }
    // Width 0 gets here only with antialiasing on, and is then drawn one pixel wide.
    const double lw = w == 0 ? 1.0 : w;
    double x0, y0, x1, y1;
    // The bounds know nothing of `ops`, so an arc's box may also take in the wedge's centre:
    // larger than needed, but still holding the stroke.
    if (!path.bounds(x0, y0, x1, y1))
        return;
    const int cap = m_style.GetCapType(), join = m_style.GetJoinType();
    // A miter is never shorter than the line is wide, so a limit below 1 has no meaning.
    const double miter = std::max(1.0, double(m_style.GetMiterLimit()));
    // Integer coordinates are pixel indexes: a line of odd width is centred
    // on its pixels.
    const double shift = std::fmod(std::round(lw), 2.0) == 1.0 ? 0.5 : 0.0;
    if (aa) {
        // The stroke's outline scan-converted straight into the coverage
        // mask over the part of its box inside the buffer.
        uint8_t* mask = buffer->coverageData();
        if (!mask)
            return;
        GStroke& stroke = buffer->stroke();
        stroke.setStyle(lw,
                        cap == hsGStyle::kRoundCap    ? GStroke::CAP_ROUND
                        : cap == hsGStyle::kSquareCap ? GStroke::CAP_SQUARE
                                                      : GStroke::CAP_BUTT,
                        join == hsGStyle::kRoundJoin   ? GStroke::JOIN_ROUND
                        : join == hsGStyle::kBevelJoin ? GStroke::JOIN_BEVEL
                                                       : GStroke::JOIN_MITER,
                        miter);
        // The box moves with the outline. A horizontal line of width 1 at y = 5 is centred on 5.5
        // and fills row 5, where unshifted it would half cover rows 4 and 5.
        GBox box = GBox::around(x0 + shift, y0 + shift, x1 + shift, y1 + shift, stroke.reach() + 1);
        // Kept to tell below whether the buffer's edges cut anything off.
        const GBox whole = box;
        box.intersect(0, 0, buffer->getWidth(), buffer->getHeight());
        if (box.empty())
            return;
        // Blending at once is possible only if nothing else waits in the coverage, no clip mask
        // has to be applied and no part of the box was cut away.
        if (view && !view->mask && buffer->coverageBox().empty() && box.x0 == whole.x0 &&
            box.y0 == whole.y0 && box.x1 == whole.x1 && box.y1 == whole.y1) {
            // The whole outline inside the buffer, blended as it is summed:
            // the stroke's own cells.
            GStrokeCells& cells = stroke.cells();
            cells.begin(box);
            // The cells count from the box's corner, hence the subtraction; the raster further
            // down takes device coordinates.
            stroke.add(cells, path, nOps, shift - box.x0, shift - box.y0);
            // Spoiled cells are not blended. They are cleared and the same outline is
            // scan-converted again by the raster.
            if (!cells.spoiled()) {
                if (!buffer->blendStroke(cells, color8(), *view))
                    cells.blend(*buffer, color8(), *view);
                return;
            }
            cells.clear();
        }
        GRaster& raster = buffer->raster();
        raster.begin(box);
        stroke.add(raster, path, nOps, shift, shift);
        // On success the stroke is already in the buffer and the mask stays untouched; otherwise
        // it is written to the mask for flushPattern to blend.
        if (view && buffer->blendRaster(color8(), *view))
            return;
        const GBox touched = raster.finish(mask, buffer->coverageStride(), false);
        buffer->coverageWritten();
        buffer->addCoverageBox(touched);
        return;
    }
    // The box holds the whole stroke: half the width, times the miter limit
    // at joins, and square caps (half the width along the diagonal).
    const GBox box = GBox::around(x0, y0, x1, y1, lw * miter + 2);
    // An opaque pen draws its pixels straight into the buffer; others
    // through the coverage mask.
    cairo_t* cr = view ? buffer->direct(color8(), *view, box) : nullptr;
    const bool direct = cr != nullptr;
    // No direct drawing, either because no view was given or because the buffer declined: the
    // stroke goes through the mask, and its box must then be recorded.
    if (!cr)
        cr = buffer->coverage(false);
    if (!cr)
        return;
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, cap == hsGStyle::kRoundCap    ? CAIRO_LINE_CAP_ROUND
                           : cap == hsGStyle::kSquareCap ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, join == hsGStyle::kRoundJoin   ? CAIRO_LINE_JOIN_ROUND
                            : join == hsGStyle::kBevelJoin ? CAIRO_LINE_JOIN_BEVEL
                                                           : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, miter);
    if (!direct)
        buffer->addCoverageBox(box);
    // The path goes to cairo once, already shifted.
    if (shift != 0)
        cairo_translate(cr, shift, shift);
    path.replay(cr, nOps);
    cairo_stroke(cr);
    if (direct)
        buffer->directDone();
}

// Draws a round dot whatever the pen's type; leftover dashes are dropped so that the dot is drawn
// alone.
void GImpulsePen::DrawPoint(GImpulseBuffer* buffer, const GView& view, int x, int y) {
    m_dots.assign({x, y});
    m_dashes.clear();
    flushPattern(buffer, view);
}

// Dashes and dots are both put into the coverage and blended once at the end, so a translucent pen
// does not darken where they overlap.
void GImpulsePen::flushPattern(GImpulseBuffer* buffer, const GView& view) {
    if (!m_dashes.empty()) {
        GPath& path = *m_scratch;
        path.clear();
        // Each dash is four numbers and becomes a contour of its own, so the cap style applies to
        // both of its ends.
        for (size_t i = 0; i + 3 < m_dashes.size(); i += 4) {
            path.moveTo(m_dashes[i], m_dashes[i + 1]);
            path.lineTo(m_dashes[i + 2], m_dashes[i + 3]);
        }
        // No view is passed: the dashes must stay in the mask until the dots have joined them.
        strokeInto(buffer, path);
        m_dashes.clear();
    }
    if (!m_dots.empty()) {
        // The dot's radius in whole pixels, at least 1: widths 0 and 1 give 1, widths 2 and 3 give
        // 2, width 4 gives 3.
        const double c = std::trunc(m_style.GetWidth() * 0.5 + 1);
        cairo_t* cr = buffer->coverage((m_attrFlags & 1) != 0);
        if (cr) {
            // Control point distance with which four cubic curves approximate a circle of radius
            // c.
            const double k = 0.5522847498 * c;
            for (size_t i = 0; i + 1 < m_dots.size(); i += 2) {
                const double x = m_dots[i], y = m_dots[i + 1];
                cairo_move_to(cr, x + c, y);
                cairo_curve_to(cr, x + c, y + k, x + k, y + c, x, y + c);
                cairo_curve_to(cr, x - k, y + c, x - c, y + k, x - c, y);
                cairo_curve_to(cr, x - c, y - k, x - k, y - c, x, y - c);
                cairo_curve_to(cr, x + k, y - c, x + c, y - k, x + c, y);
                cairo_close_path(cr);
                buffer->addCoverageBox(GBox::around(x, y, x, y, c + 1));
            }
            cairo_fill(cr);
        }
        m_dots.clear();
    }
    // Runs even with no dashes or dots, since this is what brings a solid stroke left in the mask
    // to the buffer.
    buffer->blendCoverage(color8(), view);
}

// Keeps the high byte of each 16-bit channel: 0xFFFF becomes 255.
GColor GImpulsePen::color8() const {
    return GColor(uint8_t(m_color.alpha >> 8), uint8_t(m_color.red >> 8),
                  uint8_t(m_color.green >> 8), uint8_t(m_color.blue >> 8));
}

// Walks one segment with t running from 0 to 1 along it, while the state carries leftovers in
// pixels because the next segment has another length. With dash size 4 and length 10, dashes cover
// 0 to 4 and 8 to 10, and the 2 pixels still owed open the next segment. With length 6, one dash
// is drawn and 2 pixels of gap carry over.
void GImpulsePen::pattern(GImpulseBuffer* buffer, double x1, double y1, double x2, double y2,
                          DashState& st) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // A segment without length leaves the state alone, so repeated points do not disturb the
    // pattern.
    if (len == 0 || !std::isfinite(len))
        return;
    if (m_dashSize <= 0) {
        // No pattern length: the walk could not advance. Draw the segment whole.
        m_dashes.insert(m_dashes.end(), {x1, y1, x2, y2});
        return;
    }
    const double s = m_dashSize / len;
    double t = st.gapLeft / len;
    const int dots = m_type == PT_DASHDOT         ? 1
                     : m_type == PT_DASHDOTDOT    ? 2
                     : m_type == PT_DASHDOTDOTDOT ? 3
                                                  : 0;
    // The carried gap may outlast the segment; then nothing is drawn and only the gap shrinks. A
    // dot may fall exactly on the end, while a dash there would have no length.
    const bool skip = m_type == PT_DOT ? t > 1 : t >= 1;
    if (!skip) {
        if (m_type == PT_DOT) {
            while (t <= 1) {
                m_dots.push_back(int(x1 + t * dx));
                m_dots.push_back(int(y1 + t * dy));
                t += s;
            }
        } else {
            do {
                const double sx = x1 + t * dx, sy = y1 + t * dy;
                // Phase 0 is the dash and phases 1 to `dots` are the dots, each followed by a gap.
                // For PT_DASHDOTDOT the phase runs 0, 1, 2 and back to 0.
                if (m_type == PT_DASH || st.phase < 1 || st.phase > dots) {
                    if (st.dashLeft != 0) {
                        t += st.dashLeft / len;
                        st.dashLeft = 0;
                    } else {
                        t += s;
                    }
                    // The dash runs past the end: draw it up to there and remember the rest in
                    // pixels.
                    if (t > 1) {
                        st.dashLeft = (t - 1) * len;
                        t = 1;
                    }
                    m_dashes.insert(m_dashes.end(), {sx, sy, x1 + t * dx, y1 + t * dy});
                    if (m_type != PT_DASH)
                        st.phase = 1;
                } else {
                    m_dots.push_back(int(sx));
                    m_dots.push_back(int(sy));
                    st.phase = st.phase >= dots ? 0 : st.phase + 1;
                }
                t += s;
            } while (t < 1);
        }
    }
    // A cut dash continues at once in the next segment, so there is no gap and the phase returns
    // to the dash, although the loop has already moved it on.
    if (m_type != PT_DOT && st.dashLeft != 0) {
        st.gapLeft = 0;
        if (m_type != PT_DASH)
            st.phase = 0;
    } else {
        st.gapLeft = (t - 1) * len;
    }
}

void GImpulsePen::DrawLineSeg(GImpulseBuffer* buffer, const GView& view, double x1, double y1,
                              double x2, double y2) {
    if (m_type == PT_SOLID) {
        GPath& path = *m_scratch;
        path.clear();
        path.moveTo(x1, y1);
        path.lineTo(x2, y2);
        strokeInto(buffer, path, SIZE_MAX, &view);
        flushPattern(buffer, view);
        return;
    }
    // Clipping first bounds the number of dashes by the buffer's size, however long the segment
    // is.
    if (!dashed() || !clip(buffer, x1, y1, x2, y2))
        return;
    DashState st;
    pattern(buffer, x1, y1, x2, y2, st);
    flushPattern(buffer, view);
}

void GImpulsePen::DrawLine(GImpulseBuffer* buffer, const GView& view, const double* xy, int n) {
    if (n < 2 || !xy)
        return;
    if (m_type == PT_SOLID) {
        GPath& path = *m_scratch;
        path.clear();
        // One open contour, so that inner points get joins rather than caps.
        path.addContour(xy, size_t(n), false);
        strokeInto(buffer, path, SIZE_MAX, &view);
        flushPattern(buffer, view);
        return;
    }
    if (!dashed())
        return;
    DashState st;
    for (int i = 1; i < n; ++i) {
        double x1 = xy[2 * i - 2], y1 = xy[2 * i - 1], x2 = xy[2 * i], y2 = xy[2 * i + 1];
        // A segment wholly outside is skipped with the state unchanged; the pattern resumes where
        // the last visible one stopped.
        if (clip(buffer, x1, y1, x2, y2))
            pattern(buffer, x1, y1, x2, y2, st);
    }
    flushPattern(buffer, view);
}

void GImpulsePen::DrawRect(GImpulseBuffer* buffer, const GView& view, const GPath& rect) {
    if (m_type == PT_SOLID) {
        strokeInto(buffer, rect, SIZE_MAX, &view);
        flushPattern(buffer, view);
        return;
    }
    if (!dashed())
        return;
    rect.firstContour(m_contour);
    if (m_contour.size() != 8)
        return;
    DashState st;
    // The sides are walked unclipped so the pattern keeps its phase; a side
    // far longer than the buffer is clipped first so the walk stays bounded.
    const double limit = 4.0 * (buffer->getWidth() + buffer->getHeight()) + 1024;
    for (int k = 0; k < 4; ++k) {
        const int j = (k + 1) % 4;
        double x1 = m_contour[size_t(2 * k)], y1 = m_contour[size_t(2 * k + 1)];
        double x2 = m_contour[size_t(2 * j)], y2 = m_contour[size_t(2 * j + 1)];
        // For a buffer of 800 by 600 the limit is 6624 pixels. Shorter sides never reach clip,
        // since the first test fails.
        if (std::hypot(x2 - x1, y2 - y1) > limit && !clip(buffer, x1, y1, x2, y2))
            continue;
        pattern(buffer, x1, y1, x2, y2, st);
    }
    flushPattern(buffer, view);
}

void GImpulsePen::DrawPolygon(GImpulseBuffer* buffer, const GView& view, const GPath& rings) {
    if (rings.empty())
        return;
    // Set for this call only; there must be no return between here and the line that clears it.
    m_style.SetFlags(m_style.GetFlags() | hsGStyle::kClosed);
    if (m_type == PT_SOLID) {
        strokeInto(buffer, rings, SIZE_MAX, &view);
        flushPattern(buffer, view);
    } else if (dashed()) {
        rings.firstContour(m_contour);
        DashState st;
        const size_t n = m_contour.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            double x1 = m_contour[2 * i], y1 = m_contour[2 * i + 1];
            double x2 = m_contour[2 * j], y2 = m_contour[2 * j + 1];
            if (clip(buffer, x1, y1, x2, y2))
                pattern(buffer, x1, y1, x2, y2, st);
            else
                st = DashState();
        }
        flushPattern(buffer, view);
    }
    m_style.SetFlags(m_style.GetFlags() & ~static_cast<unsigned long>(hsGStyle::kClosed));
}

void GImpulsePen::DrawTriangle(GImpulseBuffer* buffer, const GView& view, const GPath& triangle) {
    DrawPolygon(buffer, view, triangle);
}

void GImpulsePen::strokeClosed(GImpulseBuffer* buffer, const GView& view, const GPath& path,
                               size_t ops) {
    // Solid whatever the pen's type: only straight outlines are patterned
    // (or left out, for a type that has no pattern).
    const unsigned long flags = m_style.GetFlags();
    m_style.SetFlags(flags | hsGStyle::kClosed);
    strokeInto(buffer, path, ops, &view);
    flushPattern(buffer, view);
    m_style.SetFlags(flags);
}

void GImpulsePen::DrawSpline(GImpulseBuffer* buffer, const GView& view, const GPath& cubic) {
    strokeClosed(buffer, view, cubic, SIZE_MAX);
}

void GImpulsePen::DrawEllipse(GImpulseBuffer* buffer, const GView& view, const GPath& ellipse) {
    strokeClosed(buffer, view, ellipse, SIZE_MAX);
}

void GImpulsePen::DrawArc(GImpulseBuffer* buffer, const GView& view, const GPath& wedge) {
    // The wedge ends with the line to the centre and the close: the arc is
    // everything before them.
    const size_t n = wedge.opCount();
    // A wedge has at least a move, a line and a close. The test also keeps n - 2 from wrapping
    // round; a move, two curves, a line and a close give 5, of which 3 are stroked.
    if (n < 3)
        return;
    strokeInto(buffer, wedge, n - 2, &view);
    flushPattern(buffer, view);
}

void GImpulsePen::DrawPie(GImpulseBuffer* buffer, const GView& view, const GPath& wedge) {
    strokeClosed(buffer, view, wedge, SIZE_MAX);
}
