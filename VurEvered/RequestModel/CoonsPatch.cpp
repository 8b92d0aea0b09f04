/*
 * Warps an image from one projection to another by interpolating in coarse grids of nodes.
 * projectImageCoonsPatch fills grid T, from destination pixel to longitude and latitude, and grid
 * S, from there to source pixel, and then sends each destination pixel through T and S in turn.
 * Before that, grid F extends the valid part of T by one ring of nodes, so that cells on the rim
 * of the map have four usable corners. CoonsPatch::transform interpolates within a cell and deals
 * with longitudes that jump by 360 between corners.
 */
#include "CoonsPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "IImage.h"
#include "PolyAPI.h"
#include "kellutil.h"

namespace {

// Marks a node without a value. It is tested with ==, so it must be stored as it is and never be
// the result of arithmetic.
constexpr double kCoonsMissing = 1e30;
// Nodes per side, which makes 127 cells: on a destination 1270 pixels wide a cell spans 10 pixels.
constexpr int kCoonsGrid = 128;

// Shifts by one period at most. In -180..180 a value of -190 becomes 170, but 560 becomes 200 and
// stays outside.
double coonsWrapOnce(double v, double lo, double hi, double period) {
    if (v < lo)
        return v + period;
    if (v > hi)
        return v - period;
    return v;
}

// A round trip that stays within 40000 target units (NaN fails).
bool coonsRoundTrip(const COruPt& back, const COruPt& q, bool inclusive) {
    const double dx = std::fabs(back.x - q.x), dy = std::fabs(back.y - q.y);
    return inclusive ? (dx <= 40000 && dy <= 40000) : (dx < 40000 && dy < 40000);
}

int coonsClampIndex(double v, int size) {
    // Written as a negation so that NaN also gives 0. Both range tests come before the cast, which
    // is undefined for a double that does not fit an int. With size 100, 42.7 gives 42 and 99.3
    // gives 99.
    if (!(v >= 0))
        return 0;
    if (v >= size - 1)
        return size - 1;
    return static_cast<int>(v);
}

} // namespace

CoonsPatch::CoonsPatch(int rows, int cols, const xExtent& domain, double empty)
    : m_nodes(static_cast<size_t>(std::max(rows, 2)) * std::max(cols, 2)), m_min(domain.min),
      m_max(domain.max), m_rows(std::max(rows, 2)), m_cols(std::max(cols, 2)),
      m_lastRow(m_rows - 1), m_lastCol(m_cols - 1), m_empty(empty) {
    // The outer nodes lie on the edges of the domain, hence the division by one less than the node
    // count; the minimum of two rows and columns keeps that divisor above zero.
    m_dx = (m_max.x - m_min.x) / (m_cols - 1);
    m_dy = (m_max.y - m_min.y) / (m_rows - 1);
    m_invDx = 1 / m_dx;
    m_invDy = 1 / m_dy;
}

void CoonsPatch::getValue(int r, int c, COruPt& out) const {
    if (r < 0 || r >= m_rows || c < 0 || c >= m_cols) {
        // Reading beyond the grid gives the empty value, which lets callers look at neighbours of
        // edge nodes without a bounds check.
        out = COruPt(m_empty, m_empty);
        return;
    }
    out = m_nodes[static_cast<size_t>(c) + static_cast<size_t>(r) * m_cols];
}

void CoonsPatch::setValue(int r, int c, const COruPt& v) {
    if (r < 0 || r >= m_rows || c < 0 || c >= m_cols)
        return;
    m_nodes[static_cast<size_t>(c) + static_cast<size_t>(r) * m_cols] = v;
}

// Finds the cell of p, brings its corner longitudes onto one continuous run and interpolates
// bilinearly. On false, out holds the empty value in both coordinates.
bool CoonsPatch::transform(const COruPt& p, COruPt& out) const {
    out = COruPt(m_empty, m_empty);
    const double u = (p.x - m_min.x) * m_invDx, v = (p.y - m_min.y) * m_invDy;
    // Checked in doubles: a position far outside (or not a number) never
    // becomes an index.
    const double fc = std::floor(u), fr = std::floor(v);
    const int colLimit = m_wrapLongitude ? m_lastCol + 1 : m_lastCol;
    if (!(fr >= 0 && fr < m_lastRow) || !(fc >= 0 && fc < colLimit))
        return false;
    const int r = static_cast<int>(fr), c = static_cast<int>(fc);
    COruPt c00, c01, c10, c11;
    getValue(r, c, c00);
    getValue(r, c + 1, c01);
    getValue(r + 1, c, c10);
    getValue(r + 1, c + 1, c11);
    // An empty value of 0 turns this test off. S relies on that, because 0 is an ordinary pixel
    // position there.
    if (m_empty != 0 &&
        (c00.x == m_empty || c01.x == m_empty || c10.x == m_empty || c11.x == m_empty))
        return false;
    bool wrapResult = false;
    // Corners on both sides of the 180 degree line cannot be averaged as they are: 179 and -179
    // would meet at 0 instead of 180.
    if (m_wrapLongitude) {
        auto moveRight = [](COruPt& left, COruPt& right) {
            if (left.x < 0 && 0 < right.x)
                right.x -= 360;
            else if (left.x > 0 && 0 > right.x)
                right.x += 360;
        };
        if (m_poleMode == 0) {
            const bool top = std::fabs(c00.x - c01.x) > 180;
            const bool bottom = std::fabs(c10.x - c11.x) > 180;
            // A jump that involves a corner at or beyond 180 is not resolved in this mode; the
            // position gets no value.
            if (top && (std::fabs(c00.x) >= 180 || std::fabs(c01.x) >= 180))
                return false;
            if (bottom && (std::fabs(c10.x) >= 180 || std::fabs(c11.x) >= 180))
                return false;
            // Raises the negative corner by a turn: 179 and -179 become 179 and 181. Three
            // quarters of the way across gives 180.5, which the wrap at the end turns into -179.5.
            auto lift = [](COruPt& left, COruPt& right) {
                if (left.x < 0 && 0 < right.x)
                    left.x += 360;
                else if (left.x > 0 && 0 > right.x)
                    right.x += 360;
            };
            if (top)
                lift(c00, c01);
            if (bottom)
                lift(c10, c11);
            wrapResult = top || bottom;
        } else if (m_poleMode == 1 || m_poleMode == 2) {
            if (m_poleMode == 1) {
                if (std::fabs(c00.x - c01.x) > 180)
                    moveRight(c00, c01);
                if (std::fabs(c10.x - c11.x) > 180)
                    moveRight(c10, c11);
            }
            // Puts the right corner on the same side of zero as the left one, whatever the
            // distance. For -5 and 5 this goes too far and gives -355, which raiseSmaller below
            // turns back into 5.
            moveRight(c00, c01);
            moveRight(c10, c11);
            // The same between the two rows, moving a whole row so that its corners stay together.
            // A left edge running from -5 to 5 becomes 355 and 5; the last test of this branch
            // then lifts the lower row to 365, the middle is 360, and the final wrap makes it 0.
            if (c00.x < 0 && 0 < c10.x) {
                c00.x += 360;
                c01.x += 360;
            } else if (c00.x > 0 && 0 > c10.x) {
                c10.x += 360;
                c11.x += 360;
            }
            auto raiseSmaller = [](COruPt& a, COruPt& b) {
                if (std::fabs(a.x - b.x) > 300) {
                    if (a.x < b.x)
                        a.x += 360;
                    else
                        b.x += 360;
                }
            };
            raiseSmaller(c00, c01);
            raiseSmaller(c10, c11);
            if (std::fabs(c00.x - c10.x) > 300 || std::fabs(c01.x - c11.x) > 300) {
                if (c00.x < c10.x || c01.x < c11.x) {
                    c00.x += 360;
                    c01.x += 360;
                } else {
                    c10.x += 360;
                    c11.x += 360;
                }
            }
            wrapResult = true;
        } else {
            wrapResult = m_poleMode > 0;
        }
    }
    // Fractions of the cell, used as weights that add up to 1: u = 3.25 lies in column 3 with fu =
    // 0.25, so the left corners count 0.75.
    const double fu = u - c, fv = v - r;
    out.x = (1 - fu) * (1 - fv) * c00.x + fu * (1 - fv) * c01.x + (1 - fu) * fv * c10.x +
            fu * fv * c11.x;
    out.y = (1 - fu) * (1 - fv) * c00.y + fu * (1 - fv) * c01.y + (1 - fu) * fv * c10.y +
            fu * fv * c11.y;
    if (m_wrapLongitude && wrapResult)
        out.x = coonsWrapOnce(out.x, -180, 180, 360);
    return true;
}

// Prints a map of the grid, X for a node with a value and a dot for a missing one. Missing is
// judged by kCoonsMissing and not by the grid's own empty value, so a grid built with 0 shows its
// unset nodes as X.
void dumpCoonsGrids(CoonsPatch& grid) {
    const int cols = grid.getCols();
    if (cols > 32)
        return;
    const std::string rule(66, '=');
    std::string tens = "   ", units = "   ";
    for (int c = 0; c < cols; ++c) {
        // The column number is written downwards over two lines: column 12 has 1 above 2.
        tens += char('0' + c / 10);
        tens += ' ';
        units += char('0' + c % 10);
        units += ' ';
    }
    auto line = [](const std::string& text) { printMsg(32, COruUString(text.c_str())); };
    line(rule);
    line(tens);
    line(units);
    for (int r = 0; r < grid.getRows(); ++r) {
        char head[8];
        // The remainder keeps the row number to two digits, so the head stays three characters
        // wide and the columns line up.
        std::snprintf(head, sizeof head, "%2d ", r % 100);
        std::string text = head;
        for (int c = 0; c < cols; ++c) {
            COruPt v;
            grid.getValue(r, c, v);
            text += v.x == kCoonsMissing ? ". " : "X ";
        }
        line(text);
    }
    line(tens);
    line(units);
    line(rule);
}

void projectImageCoonsPatch(IImage& src, const xExtent& srcExt, IImage& dst, const xExtent& dstExt,
                            ICoordinateConversion& conv) {
    IProjection* srcProj = conv.getSourceProjection();
    IProjection* dstProj = conv.getTargetProjection();
    if (!srcProj || !dstProj)
        return;
    const int srcW = src.getWidth(), srcH = src.getHeight();
    const int dstW = dst.getWidth(), dstH = dst.getHeight();
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1)
        return;
    // Grids are used only for a source of nearly the full 360 in width; a narrower one is
    // projected directly.
    if (srcProj->width() < 359.9) {
        projectImageOnly(src, srcExt, dst, dstExt, conv);
        return;
    }
    if (!srcProj->isLatLon()) {
        xExtent ne;
        srcProj->extentNE(ne);
        // The margin is half a source pixel: 1000 units over 500 pixels give 1000 / (2 * 500) = 1.
        // If the projection reaches further than that to the left of and below the image, the
        // image does not hold the whole of it and is projected directly.
        if (ne.min.x < srcExt.min.x - srcExt.width() / (2.0 * srcW) &&
            ne.min.y < srcExt.min.y - srcExt.height() / (2.0 * srcH)) {
            projectImageOnly(src, srcExt, dst, dstExt, conv);
            return;
        }
    }
    COruPt dstCM, dstNE;
    dstProj->centerCM(dstCM);
    dstProj->centerNE(dstNE);
    const xExtent dstPix(0, 0, dstW, dstH);

    xExtent srcLL;
    if (srcProj->isStereo())
        srcProj->extentLatLon(srcLL);
    else
        projectExtentToLatLon(srcExt, *srcProj, srcLL);
    srcLL.snap();
    xExtent dstFull;
    dstProj->extentLatLon(dstFull);
    xExtent dstLL(-180, -90, 180, 90);
    if (!dstProj->isStereo())
        projectExtentToLatLon(dstExt, *dstProj, dstLL);
    // Spans the source range together with the part of the destination range that its projection
    // can show. A source of 0..360 and a destination of -180..180 give -180..360 before snapping.
    xExtent output(std::min(srcLL.min.x, std::max(dstLL.min.x, dstFull.min.x)),
                   std::min(srcLL.min.y, std::max(dstLL.min.y, dstFull.min.y)),
                   std::max(srcLL.max.x, std::min(dstLL.max.x, dstFull.max.x)),
                   std::max(srcLL.max.y, std::min(dstLL.max.y, dstFull.max.y)));
    output.snap();
    const double pmd = dstProj->getPrimem1() - dstProj->getPrimem2();
    const int poles = dstProj->numPoles();

    // Longitude and latitude to source pixel positions.
    CoonsPatch S(kCoonsGrid, kCoonsGrid, srcLL, 0);
    for (int i = 0; i < kCoonsGrid; ++i)
        for (int j = 0; j < kCoonsGrid; ++j) {
            // Same spacing as the constructor's, with row 0 at the lowest latitude, so that
            // transform finds a node at the place it was computed for.
            const COruPt ll(srcLL.min.x + j * srcLL.width() / (kCoonsGrid - 1),
                            srcLL.min.y + i * srcLL.height() / (kCoonsGrid - 1));
            COruPt s, pixel;
            srcProj->fromLatLon(ll, s);
            convertToPixel(s, srcExt, srcW, srcH, pixel);
            S.setValue(i, j, pixel);
        }

    // Destination pixel positions to longitude and latitude.
    CoonsPatch T(kCoonsGrid, kCoonsGrid, dstPix, kCoonsMissing);
    T.setWrapLongitude(true);
    T.setPoleMode(poles);
    const double stepX = dstExt.width() / (kCoonsGrid - 1);
    const double stepY = dstExt.height() / (kCoonsGrid - 1);
    auto nodePosition = [&](int i, int j) {
        // Rows count down from the top of the extent because pixel row 0 is the upper edge of the
        // image while map y grows upwards.
        return COruPt(dstExt.min.x + j * stepX, dstExt.max.y - i * stepY);
    };
    for (int i = 0; i < kCoonsGrid; ++i)
        for (int j = 0; j < kCoonsGrid; ++j) {
            const COruPt q = nodePosition(i, j);
            COruPt value(kCoonsMissing, kCoonsMissing);
            if (dstExt.intersects(q) && dstProj->insidePCSHorizonEnvelope(q)) {
                COruPt ll;
                dstProj->toLatLon(q, ll);
                COruPt wrapped(coonsWrapOnce(ll.x, srcLL.min.x, srcLL.max.x, 360), ll.y);
                // The wrapped longitude serves only this test; the value stored below starts again
                // from the unwrapped one.
                if (srcLL.intersects(wrapped)) {
                    COruPt back;
                    dstProj->fromLatLon(ll, back);
                    // Projecting back must lead near the starting point. Otherwise the inverse has
                    // answered for another place, and the node stays missing.
                    if (coonsRoundTrip(back, q, true)) {
                        value = ll;
                        // Keeps longitudes running on from the central meridian instead of jumping
                        // at 180. With a central meridian of 150 and pmd 0, a node right of the
                        // centre at -170 becomes 190.
                        if (q.x < dstNE.x && ll.x - pmd > dstCM.x)
                            value.x -= 360;
                        else if (q.x > dstNE.x && ll.x + pmd < dstCM.x)
                            value.x += 360;
                        if (poles == 0 && pmd != 0)
                            value.x = coonsWrapOnce(value.x, -180, 180, 360);
                        // A shift that leaves the output range is taken back: 190 stays if the
                        // range reaches that far and becomes -170 again if it ends at 180.
                        value.x = coonsWrapOnce(value.x, output.min.x, output.max.x, 360);
                    }
                }
            }
            T.setValue(i, j, value);
        }

    // One ring of extrapolated nodes next to the valid ones.
    CoonsPatch F(kCoonsGrid, kCoonsGrid, dstPix, kCoonsMissing);
    static const int kEdgeOrder[8][2] = {{0, 1}, {0, -1}, {1, 0},  {-1, 0},
                                         {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    static const int kInnerOrder[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                          {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < kCoonsGrid; ++i)
        for (int j = 0; j < kCoonsGrid; ++j) {
            COruPt own;
            T.getValue(i, j, own);
            COruPt result(kCoonsMissing, kCoonsMissing);
            if (own.x == kCoonsMissing) {
                // The order is subtracted from the node's index, so the first and last row try the
                // left and right neighbours first and the other rows the ones above and below.
                // Diagonals come last.
                const int(*order)[2] = (i == 0 || i == kCoonsGrid - 1) ? kEdgeOrder : kInnerOrder;
                COruPt nb(kCoonsMissing, kCoonsMissing), offset;
                bool have = false;
                for (int k = 0; k < 8 && !have; ++k) {
                    const int ni = i - order[k][0], nj = j - order[k][1];
                    T.getValue(ni, nj, nb);
                    if (nb.x == kCoonsMissing)
                        continue;
                    const COruPt a = nodePosition(i, j), b = nodePosition(ni, nj);
                    offset = COruPt(b.x - a.x, b.y - a.y);
                    have = true;
                }
                if (have) {
                    const COruPt node = nodePosition(i, j);
                    // t runs from the missing node at 0 to its valid neighbour at 1. The search
                    // looks for projectable points as near to 0 as it can and extends the line
                    // through the last two of them to t = 0. With the neighbour at 1 and a point
                    // at 0.5 the factor is 2; if 0.5 fails and 0.75 works, it is 1 / (1 - 0.75) =
                    // 4.
                    double t = 0.5, step = 0.25, tPrev = 1, factor = 2;
                    bool found = false;
                    for (int pass = 0; pass < 64; ++pass) {
                        const COruPt q(node.x + t * offset.x, node.y + t * offset.y);
                        COruPt ll, back;
                        dstProj->toLatLon(q, ll);
                        dstProj->fromLatLon(ll, back);
                        if (coonsRoundTrip(back, q, false)) {
                            COruPt cand = ll;
                            if (q.x < dstNE.x && ll.x > dstCM.x - pmd)
                                cand.x -= 360;
                            else if (q.x > dstNE.x && ll.x < dstCM.x + pmd)
                                cand.x += 360;
                            result = COruPt(nb.x + (cand.x - nb.x) * factor,
                                            nb.y + (cand.y - nb.y) * factor);
                            found = true;
                            // The point just found becomes the base of the next extrapolation, so
                            // nb, tPrev and factor have to change together. After 0.5 comes 0.25,
                            // with a factor of 0.5 / 0.25 = 2.
                            tPrev = t;
                            t = t - step;
                            factor = tPrev / step;
                            nb = cand;
                            if (step < 0.05)
                                break;
                        } else {
                            // Once a point was found, a failure nearer to the node ends the search
                            // and the last result stands.
                            if (found)
                                break;
                            t = t + step;
                            if (step < 0.05) {
                                if (t > 1.0005)
                                    break;
                                // When 0.5, 0.75, 0.875 and 0.9375 have failed, one last try goes
                                // past the neighbour. There the factor is 1 / (1 - 1.1) = -10,
                                // which extrapolates back across it.
                                t = 1.1;
                            }
                            factor = tPrev / (tPrev - t);
                        }
                        step *= 0.5;
                    }
                    if (!found || !std::isfinite(result.x) || !std::isfinite(result.y))
                        result = COruPt(kCoonsMissing, kCoonsMissing);
                }
            }
            F.setValue(i, j, result);
        }
    // Merged only after the whole of F is done, so extrapolated nodes do not serve as neighbours
    // for others and the ring stays one node wide. Nodes valid in T are missing in F and keep
    // their value.
    for (int i = 0; i < kCoonsGrid; ++i)
        for (int j = 0; j < kCoonsGrid; ++j) {
            COruPt v;
            F.getValue(i, j, v);
            if (v.x != kCoonsMissing)
                T.setValue(i, j, v);
        }

    // The margin applies to longitude alone.
    auto outside = [](const COruPt& ll, const xExtent& e, double margin) {
        return ll.x + margin < e.min.x || ll.x - margin > e.max.x || ll.y < e.min.y ||
               ll.y > e.max.y;
    };
    const bool gcsPoly = dstProj->isGCSPoly();
    for (int r = 0; r < dstH; ++r)
        for (int c = 0; c < dstW; ++c) {
            // The pixel's centre (its corner would draw the map half a
            // pixel up and to the left).
            COruPt ll;
            if (!T.transform(c + 0.5, r + 0.5, ll)) {
                dst.setPixel(r, c, 0);
                continue;
            }
            // An interpolated position can lie where this projection shows nothing, so it is
            // projected back once per pixel and left blank if it has no place inside the horizon.
            if (gcsPoly) {
                COruPt back;
                dstProj->fromLatLon(ll, back);
                if (std::isnan(back.x) || !dstProj->insidePCSHorizonEnvelope(back)) {
                    dst.setPixel(r, c, 0);
                    continue;
                }
            }
            // A positive pmd widens the range and a negative one narrows it; asking for both tests
            // to fail drops a pixel only when it is outside the wider of the two. With poles in
            // view, a pixel still inside the output range is kept.
            if (poles != 2 && outside(ll, dstFull, pmd) && outside(ll, dstFull, 0)) {
                const bool insideOutput = !outside(ll, output, pmd) || !outside(ll, output, 0);
                if (!(poles != 0 && insideOutput)) {
                    dst.setPixel(r, c, 0);
                    continue;
                }
            }
            if (poles != 2) {
                // Interpolation can run past a pole; such a position continues down the opposite
                // meridian. Longitude 100, latitude 92 becomes 280, 88, and in a source range of
                // -180..180 the wrap below makes that -80.
                if (ll.y < -90) {
                    ll.x += 180;
                    ll.y = -180 - ll.y;
                } else if (ll.y > 90) {
                    ll.x += 180;
                    ll.y = 180 - ll.y;
                }
                ll.x = coonsWrapOnce(ll.x, srcLL.min.x, srcLL.max.x, 360);
            }
            COruPt pix;
            if (!S.transform(ll, pix)) {
                dst.setPixel(r, c, 0);
                continue;
            }
            int col = coonsClampIndex(pix.x, srcW), row = coonsClampIndex(pix.y, srcH);
            int value = src.getPixel(row, col);
            // The last two columns or rows may hold pixels whose top byte is not full. There the
            // pixel one step further in is taken instead, column 99 of 100 giving way to 98. The
            // cast to unsigned keeps the shift from spreading the sign bit.
            if ((static_cast<unsigned>(value) >> 24) != 0xFFu) {
                if (col >= srcW - 2 && col > 0)
                    --col;
                if (row >= srcH - 2 && row > 0)
                    --row;
                value = src.getPixel(row, col);
            }
            dst.setPixel(r, c, value);
        }
}
