// Candidate strips of line labels: straight stretches along the line, and
// horizontal labels set on the line.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>

#include "Between.h"
#include "LabelEngine.h"

namespace {

const int kMaxHeldStrips = 19; // the table has one more entry for the newcomer
// Limit of ranges waiting their turn; once 20 wait, a range is still tried for strips but not
// split further.
const int kMaxRanges = 20;

double dist(const LE_Point& a, const LE_Point& b) {
    return Between::pointDist(a, b);
}

// Work arrays grow to the needed count plus this margin.
const long kWorkMargin = 100;

} // namespace

bool LabelEngine::UpdateVertices0Memory(int count) {
    return m_vertices0.reserve(count, kWorkMargin);
}
bool LabelEngine::UpdateVertices1Memory(int count) {
    return m_vertices1.reserve(count, kWorkMargin);
}
bool LabelEngine::UpdateFlagsMemory(int count) {
    return m_flags.reserve(count, kWorkMargin);
}
bool LabelEngine::UpdateDoublesMemory(int count) {
    // The two arrays grow together.
    return m_doubles0.reserve(count, kWorkMargin) && m_doubles1.reserve(count, kWorkMargin);
}
bool LabelEngine::UpdateCumulativeDistancesMemory(int count) {
    return m_cumulative.reserve(count, kWorkMargin);
}

// Dearest first, the reverse of QSstripCmpFun. Costs are compared, not subtracted, because a
// difference cut to int would make 0.2 and 0.7 equal.
int LabelEngine::SkpStripCmpFun(StripRec** a, StripRec** b, SkipListIterator<StripRec*>*) {
    double ca = (*a)->cost, cb = (*b)->cost;
    return ca > cb ? -1 : (ca < cb ? 1 : 0);
}

int LabelEngine::QSstripCmpFun(const void* a, const void* b) {
    double ca = static_cast<const StripRec*>(a)->cost, cb = static_cast<const StripRec*>(b)->cost;
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

// Fills the strip's corners: the segment a-b shifted sideways by from and by to, positive being
// left of a-to-b where y grows upwards. It moves a and b themselves when it lengthens the strip.
// The strip's mode and labelLength must be set beforehand.
void LabelEngine::parallelOffset(LE_Point& a, LE_Point& b, double from, double to,
                                 LE_Point* enclosure, StripRec* strip) {
    double d = dist(a, b);
    LE_Point u{1, 0};
    if (d > 0)
        u = LE_Point{(b.x - a.x) / d, (b.y - a.y) / d};
    const LE_Point n{-u.y, u.x};
    // A strip shorter than its label grows equally at both ends: length 30 and label 50 add 10 to
    // each. Mode 4 records this and prevents a second lengthening.
    if (strip->mode != 4 && strip->labelLength > d) {
        double e = (strip->labelLength - d) / 2;
        a = LE_Point{a.x - e * u.x, a.y - e * u.y};
        b = LE_Point{b.x + e * u.x, b.y + e * u.y};
        strip->mode = 4;
    }
    if (to < from)
        std::swap(from, to);
    strip->corners[0] = LE_Point{a.x + from * n.x, a.y + from * n.y};
    strip->corners[1] = LE_Point{b.x + from * n.x, b.y + from * n.y};
    strip->corners[2] = LE_Point{b.x + to * n.x, b.y + to * n.y};
    strip->corners[3] = LE_Point{a.x + to * n.x, a.y + to * n.y};
    if (enclosure)
        UpdateEnclosure(enclosure, strip->corners);
}

// Makes the strip for a horizontal label box on a sloping segment, sized by the box's projections
// along and across the segment. With offset 0 it is centred on the segment, otherwise it lies on
// the side given by the sign.
void LabelEngine::horizontalOffset(const LE_Point& a, const LE_Point& b, double* labelSize,
                                   double offset, LE_Point* enclosure, StripRec* strip) {
    double d = dist(a, b);
    LE_Point u{1, 0};
    if (d > 0)
        u = LE_Point{(b.x - a.x) / d, (b.y - a.y) / d};
    const double lh = labelSize[s_Height], lw = labelSize[s_Width];
    const double ax = std::fabs(u.x), ay = std::fabs(u.y);
    // For direction (0.6, 0.8), height 10 and width 40, labelLength is 8 + 24 = 32 and across is 6
    // + 32 = 38; offset 0 then adds (8 + 16) / 2 = 12 at each end.
    strip->labelLength = lh * ay + lw * ax;
    const double across = lh * ax + lw * ay;
    double back = ay * lh, fwd = (1 - ax) * lw;
    if (offset == 0)
        back = fwd = (back + fwd) / 2;
    LE_Point s{a.x - back * u.x, a.y - back * u.y};
    LE_Point e{b.x + fwd * u.x, b.y + fwd * u.y};
    double from, to;
    if (offset == 0) {
        from = -across / 2;
        to = across / 2;
    } else {
        from = offset;
        to = offset > 0 ? offset + across : offset - across;
    }
    parallelOffset(s, e, from, to, enclosure, strip);
}

// Measures the mean empty space between the polyline a..b and the two limits that enclose it,
// deviations[0] to the left and deviations[1] to the right of the chord. gaps uses the same order
// and stays 0 when the ends coincide.
void LabelEngine::avgAreas(LE_Point* a, LE_Point* b, double* labelSize, double* deviations,
                           double* gaps) {
    const double d = dist(*a, *b);
    gaps[0] = gaps[1] = 0;
    if (d <= 0)
        return;
    const LE_Point u{(b->x - a->x) / d, (b->y - a->y) / d};
    const LE_Point right{u.y, -u.x};
    const double d0 = deviations[0], d1 = deviations[1];
    // The polygon is closed along the right-hand limit, so its area is the space on the right, and
    // the left gets the rest of the band. With chord 100, deviations 10 and 0 and one triangular
    // peak, the area is 500 of 1000 and both gaps are 5.
    _AreaHandle h;
    Between::iniArea(&h);
    Between::addArea(&h, LE_Point{a->x + d1 * right.x, a->y + d1 * right.y});
    Between::addArea(&h, *a);
    for (LE_Point* v = a + 1; v < b; ++v) {
        PointLine pl;
        Between::PointLineFun(*v, *a, *b, &pl);
        LE_Point q = *v;
        // A vertex that projects beyond an end is slid along the chord back to that end, so the
        // area covers the chord's own length only.
        if (pl.t < 0) {
            double back = -pl.t * d;
            q = LE_Point{q.x + back * u.x, q.y + back * u.y};
        } else if (pl.t > 1) {
            double back = (pl.t - 1) * d;
            q = LE_Point{q.x - back * u.x, q.y - back * u.y};
        }
        Between::addArea(&h, q);
    }
    Between::addArea(&h, *b);
    Between::addArea(&h, LE_Point{b->x + d1 * right.x, b->y + d1 * right.y});
    const double area = std::fabs(Between::finalArea(&h));
    double g1 = area, g0 = (d0 + d1) * d - area;
    double length = d;
    const double W = labelSize[s_Width];
    // A label wider than the chord sticks out by e at both ends; each gap grows for this, and the
    // mean is taken over the label width instead.
    if (W > d) {
        double e = (W - d) / 2;
        g0 += (d0 * d0 + e * e) / 2;
        g1 += (d1 * d1 + e * e) / 2;
        length = W;
    }
    gaps[0] = g0 / length;
    gaps[1] = g1 / length;
}

// Widens a chord shorter than the label by whole vertices while they keep moving outwards and stay
// within the deviations. Returns the length, along the chord's line, that the accepted vertices
// span. When the ends coincide it returns 0 and leaves the range as it was.
double LabelEngine::extendLine(LE_Point* a, LE_Point* b, LE_Point* first, LE_Point* last,
                               double* labelSize, double* deviations, LE_Point** newA,
                               LE_Point** newB) {
    *newA = a;
    *newB = b;
    const double d = dist(*a, *b);
    if (d <= 0)
        return 0;
    // A vertex at parameter r lies one label width from b, one at 1 - r the same from a. With d 60
    // and width 90, r is -0.5, which is 30 before a.
    const double r = (d - labelSize[s_Width]) / d;
    auto fails = [&](const PointLine& pl, double prev, bool backward) {
        if (backward ? pl.t > prev : pl.t < prev)
            return true;
        // The sign of dist2 picks the side and its size is a squared distance, hence dev * dev.
        double dev = deviations[pl.dist2 > 0 ? 1 : 0];
        return std::fabs(pl.dist2) > dev * dev;
    };
    // Backward from the vertex before a.
    double prevB = 0;
    if (a != first) {
        LE_Point* q = a - 1;
        for (;;) {
            PointLine pl;
            Between::PointLineFun(*q, *a, *b, &pl);
            if (fails(pl, prevB, true)) {
                *newA = pl.t <= r ? q : q + 1;
                break;
            }
            prevB = pl.t;
            if (q == first) {
                *newA = first;
                break;
            }
            --q;
            if (pl.t <= r) {
                *newA = q;
                break;
            }
        }
    }
    // Forward from the vertex after b.
    double prevF = 1;
    if (b != last) {
        LE_Point* q = b + 1;
        for (;;) {
            PointLine pl;
            Between::PointLineFun(*q, *a, *b, &pl);
            if (fails(pl, prevF, false)) {
                *newB = pl.t >= 1 - r ? q : q - 1;
                break;
            }
            prevF = pl.t;
            if (q == last) {
                *newB = last;
                break;
            }
            ++q;
            if (pl.t >= 1 - r) {
                *newB = q;
                break;
            }
        }
    }
    return (prevF - prevB) * d;
}

namespace {

// Keeps the strips held at most kMaxHeldStrips: the newcomer sits at entry
// held; when the table is full the worst strip (the newcomer on a tie) goes.
int keepBest(StripRec* strips, int held) {
    if (held < kMaxHeldStrips)
        return held + 1;
    int worst = -1;
    double worstCost = strips[held].cost;
    for (int i = 0; i < held; ++i) {
        if (strips[i].cost > worstCost) {
            worstCost = strips[i].cost;
            worst = i;
        }
    }
    if (worst >= 0)
        std::swap(strips[worst], strips[held]);
    // The rejected strip stays at entry held, where the next newcomer overwrites it.
    return held;
}

void rankStrips(StripRec* strips, int n, int kind) {
    // The cheapest strip gets the highest priority: three strips get 3, 2, 1. The stable sort
    // leaves equal costs in the order they were found.
    std::stable_sort(strips, strips + n,
                     [](const StripRec& a, const StripRec& b) { return a.cost < b.cost; });
    for (int i = 0; i < n; ++i) {
        strips[i].priority = n - i;
        strips[i].kind = kind;
    }
}

} // namespace

// Collects candidate strips and hands them to placeInStrips: first those along the line, then, if
// there were none, those at its ends. The record starts with the pairs (gS, gE) and (H, W), and
// the vertices follow the header. A result of 2 means that no position was found.
int LabelEngine::CreateLineLabelStrips(LE_Point* record, int pointCount, bool force,
                                       LabelInfoRec* label, WeightEnum weight) {
    ThemeRec* theme = label ? label->theme : nullptr;
    if (!theme || !record || pointCount < 1)
        return 2;
    m_stripTheme = theme;
    const double gS = record[0].x, gE = record[0].y;
    const double H = record[1].x, W = record[1].y;
    double size[2] = {H, W};
    LE_Point* pts = record + lineHeaderUnits(theme, label->text);
    const int32_t flags = theme->position;
    if (m_place)
        m_place->segmentCount = 0;
    // A curved theme's record carries (descent, -) after the size pair and
    // then (width, ascent), (descent, -) for each character. A label of one
    // character is never curved.
    bool curved = false;
    // Clears the count left by an earlier label, so that its characters are not taken for this
    // one's.
    setCharacterCount(0);
    if (theme->curved && label->text) {
        const int32_t chars = u_strlen(label->text);
        if (chars > 1 && UpdateCurvePlacementMemory(chars)) {
            setCharacterCount(chars);
            const LE_Point* ch = record + 3;
            for (int32_t i = 0; i < chars; ++i) {
                m_charSizes[3 * i] = ch[2 * i].x;
                m_charSizes[3 * i + 1] = ch[2 * i].y;
                m_charSizes[3 * i + 2] = ch[2 * i + 1].x;
            }
            curved = characterCount() == chars;
        }
    }
    if (!ensureStripTable(kMaxHeldStrips + 1))
        return 2;
    LE_Point enc[4];
    StartEnclosure(enc);
    int n = 0;

    if ((flags & PlaceAlong) && pointCount >= 2 && W > 0) {
        struct Range {
            LE_Point* a;
            LE_Point* b;
        };
        Range stack[kMaxRanges];
        int pending = 0;
        LE_Point* const first = pts;
        LE_Point* const last = pts + pointCount - 1;
        double total = dist(*first, *last);
        Range cur{first, last};
        bool firstRange = true;
        // Starts with the whole line. Each examined range may yield strips and is then split at
        // the vertex maxLineDist returns; the half with the longer chord is next, the other waits
        // on the stack.
        for (;;) {
            LE_Point* a = cur.a;
            LE_Point* b = cur.b;
            double len = dist(*a, *b);
            // The first range always counts, so a closed line, whose chord is 0, can still be
            // split. Later ones need 0.4 of the label width or a chord longer than those seen so
            // far.
            const bool examined = len >= 0.4 * W || len > total || firstRange;
            firstRange = false;
            LE_Point* split = nullptr;
            if (examined) {
                double dev[2];
                split = Between::maxLineDist(a, b, 0.0, dev);
                if (len > 0 && (len > 0.3 * W || n < 2)) {
                    bool tryWiden = len < W;
                    // A chord shorter than the label is tried widened first and then as it is; if
                    // nothing was widened, one pass is enough.
                    for (int pass = 0; pass < 2; ++pass) {
                        LE_Point* ea = a;
                        LE_Point* eb = b;
                        double elen = len;
                        double d[2] = {dev[0], dev[1]};
                        bool widened = false;
                        if (pass == 0 && tryWiden) {
                            LE_Point *na, *nb;
                            double wl = extendLine(a, b, first, last, size, dev, &na, &nb);
                            if (na != a || nb != b) {
                                widened = true;
                                ea = na;
                                eb = nb;
                                Between::maxLineDist(ea, eb, 0.0, d);
                                elen = wl;
                            }
                        }
                        if (pass == 1 && !tryWiden)
                            break;
                        if (elen <= 0)
                            break;
                        double g[2] = {0, 0};
                        if (d[0] + d[1] > 0 || widened)
                            avgAreas(ea, eb, size, d, g);
                        // On a line running towards smaller x, above is on its right, so the two
                        // sides change places.
                        const bool reversed = eb->x < ea->x;
                        // Half of gS is added beyond the furthest vertex on each side. With d0 6,
                        // d1 2 and H 10, the bands below are -3 to 7 on the line, 6 to 16 on the
                        // left and -12 to -2 on the right.
                        const double d0 = d[0] + gS / 2, d1 = d[1] + gS / 2;
                        const bool on = flags & PlaceOnTop;
                        const bool left = (flags & PlaceLeft) ||
                                          ((flags & PlaceAbove) && !reversed) ||
                                          ((flags & PlaceBelow) && reversed);
                        const bool right = (flags & PlaceRight) ||
                                           ((flags & PlaceAbove) && reversed) ||
                                           ((flags & PlaceBelow) && !reversed);
                        struct Band {
                            bool use;
                            double from, to, offset;
                        } bands[3] = {
                            {on, (d0 - d1 - H) / 2, (d0 - d1 + H) / 2,
                             H > 0 ? (g[0] + g[1]) / H : 0},
                            {left, d0, d0 + H, H > 0 ? g[0] / H : 0},
                            {right, -d1 - H, -d1, H > 0 ? g[1] / H : 0},
                        };
                        for (const Band& bd : bands) {
                            if (!bd.use)
                                continue;
                            const double lengthMeasure = W / elen;
                            // Empty space weighs ten times as much as relative length: a mean gap
                            // of 0.2 label heights and a label half as long as its chord cost 2 +
                            // 0.5 = 2.5.
                            const double cost = 10 * bd.offset + lengthMeasure;
                            // A curved theme thus takes a straight strip only where the chord is
                            // longer than the label and the mean gap is below a tenth of H.
                            if (theme->curved && cost >= 1.0)
                                continue;
                            StripRec& s = m_strips[n];
                            s.mode = 3;
                            s.horizontalAxis = true;
                            s.labelLength = W;
                            s.prefStart = s.prefEnd = 0;
                            s.offsetMeasure = bd.offset;
                            s.lengthMeasure = lengthMeasure;
                            s.cost = cost;
                            s.kind = 0;
                            s.priority = 1;
                            // Copies are needed because ea and eb point into the line itself and
                            // parallelOffset may move the points it is given.
                            LE_Point pa = *ea, pb = *eb;
                            parallelOffset(pa, pb, bd.from, bd.to, enc, &s);
                            n = keepBest(m_strips, n);
                        }
                        if (!widened)
                            break;
                    }
                }
            }
            total = std::max(total, len);
            if (examined && split && pending < kMaxRanges) {
                Range lo{a, split}, hi{split, b};
                double l0 = dist(*a, *split), l1 = dist(*split, *b);
                if (l0 <= l1) {
                    stack[pending++] = lo;
                    cur = hi;
                } else {
                    stack[pending++] = hi;
                    cur = lo;
                }
                continue;
            }
            if (pending == 0)
                break;
            cur = stack[--pending];
        }
        rankStrips(m_strips, n, 0);
    }

    // No strip along the line: the strips at its ends.
    if (n == 0 && (flags & PlaceAtEitherEnd) && theme->strips && pointCount >= 2) {
        int specs = 0;
        while (theme->strips[specs].priority != 0)
            ++specs;
        // Each spec can give one strip per end, hence twice the count. These strips keep the
        // priorities of their specs and are not ranked by cost.
        if (!ensureStripTable(2 * specs + 1))
            return 2;
        double gaps[2] = {gS, gE};
        LE_Point p, u;
        StripRec* next = m_strips;
        if ((flags & PlaceAtStart) && FindLineSegmentAtEnd(pts, pointCount, true, size, p, u))
            next = FindLineStripsAtEnd(next, gaps, size, true, p, u, enc);
        if ((flags & PlaceAtEnd) &&
            FindLineSegmentAtEnd(pts + pointCount - 1, pointCount, false, size, p, u))
            next = FindLineStripsAtEnd(next, gaps, size, false, p, u, enc);
        n = static_cast<int>(next - m_strips);
    }
    int result = n > 0 ? placeInStrips(n, force, label, size, weight) : 2;
    // Where no straight position is found, a curved theme bends the label
    // along the line.
    if (result == 2 && curved && (flags & PlaceAlong) && !m_errorCode)
        result = CurvedLineLabel(pts, pointCount, force, label, weight, gS, size, record[2].x);
    return result;
}

// Makes one centred strip for a horizontal label on each segment that has a length, and ranks the
// strips by how near the segment's middle lies to M / 2, measured along the line.
int LabelEngine::CreateLineSymbolStrips(const LE_Point* record, int pointCount, bool force,
                                        LabelInfoRec* label, WeightEnum weight) {
    ThemeRec* theme = label ? label->theme : nullptr;
    if (!theme || !record || pointCount < 2)
        return 2;
    m_stripTheme = theme;
    double size[2] = {record[1].x, record[1].y};
    const double W = size[s_Width];
    const LE_Point* pts = record + lineHeaderUnits(theme, label->text);
    if (!ensureStripTable(kMaxHeldStrips + 1))
        return 2;
    const double M = label->key * W;
    LE_Point enc[4];
    StartEnclosure(enc);
    int n = 0;
    double c = 0;
    for (int i = 1; i < pointCount; ++i) {
        const double s = dist(pts[i - 1], pts[i]);
        if (!(s > 0))
            continue;
        StripRec& st = m_strips[n];
        // c is the length before this segment. With M 60 and segments of 30 and 50, the middles
        // lie at 15 and 55 and cost 15 and 25, so the first ranks higher.
        st.offsetMeasure = st.cost = std::fabs(c + s / 2 - M / 2);
        st.lengthMeasure = 0;
        st.mode = 3;
        st.horizontalAxis = true;
        st.prefStart = st.prefEnd = 0;
        st.kind = 1;
        st.priority = 1;
        horizontalOffset(pts[i - 1], pts[i], size, 0, enc, &st);
        n = keepBest(m_strips, n);
        c += s;
    }
    if (n == 0)
        return 2;
    rankStrips(m_strips, n, 1);
    return placeInStrips(n, force, label, size, weight);
}

// Trims both ends of the line to the window in place and returns the new first vertex, or null
// with a count of 0 if nothing is left. Stretches that leave the window in between stay. The
// overwritten vertices go to savedFirst and savedLast, and changed points at their places, so the
// caller can restore them.
LE_Point* LabelEngine::quickClip(LE_Point* points, int* count, LE_Point** changed,
                                 LE_Point& savedFirst, LE_Point& savedLast) {
    if (changed)
        changed[0] = changed[1] = nullptr;
    int n = *count;
    if (n <= 0 || !points) {
        *count = 0;
        return nullptr;
    }
    LE_Point* first = points;
    LE_Point* last = points + n - 1;
    // Of two crossings the one nearer the outside point is taken, which keeps the part within: a
    // segment from x -10 to 110 over a window 0 to 100 is cut to 0 and then to 100.
    auto nearestTo = [](const LE_Point& p, const LE_Point* c, int k) {
        if (k < 2 || Between::pointDist2(p, c[0]) <= Between::pointDist2(p, c[1]))
            return c[0];
        return c[1];
    };
    if (!isPointInWindow(first, true)) {
        LE_Point* hit = nullptr;
        for (LE_Point* p = points; p < last; ++p) {
            LE_Point out[2];
            int k = Between::intersectWindow(m_localWindow, p[0], p[1], out, false, nullptr);
            if (k > 0) {
                savedFirst = *p;
                *p = nearestTo(savedFirst, out, k);
                hit = p;
                break;
            }
        }
        if (!hit) {
            *count = 0;
            return nullptr;
        }
        first = hit;
        if (changed)
            changed[0] = hit;
    }
    if (!isPointInWindow(last, true)) {
        LE_Point* hit = nullptr;
        // Stopping above first means that the two cuts never overwrite the same vertex, so both
        // can be undone.
        for (LE_Point* p = last; p > first; --p) {
            LE_Point out[2];
            int k = Between::intersectWindow(m_localWindow, p[-1], p[0], out, false, nullptr);
            if (k > 0) {
                savedLast = *p;
                *p = nearestTo(savedLast, out, k);
                hit = p;
                break;
            }
        }
        if (!hit) {
            // Put back what the first walk changed.
            if (changed && changed[0]) {
                *changed[0] = savedFirst;
                changed[0] = nullptr;
            }
            *count = 0;
            return nullptr;
        }
        last = hit;
        if (changed)
            changed[1] = hit;
    }
    *count = static_cast<int>(last - first) + 1;
    return first;
}

// Adds up the character widths from triples of (width, ascent, descent), correcting the array in
// place: a descent is zeroed if it is negative or the ascent is 0. Returns 0 when no width is
// positive.
double LabelEngine::LabelSizeFromCharSize(int count, double* ch) {
    if (count <= 0 || !ch)
        return 0;
    double minPositive = 0, total = 0;
    for (int i = 0; i < count; ++i) {
        double* c = ch + 3 * i;
        if (c[1] == 0)
            c[2] = 0;
        else if (c[2] < 0)
            c[2] = 0;
        if (c[0] > 0) {
            total += c[0];
            if (minPositive == 0 || c[0] < minPositive)
                minPositive = c[0];
        }
    }
    if (minPositive == 0)
        return 0;
    // A second pass, since the smallest positive width must be known first. Widths 8, 0, 4 become
    // 8, 3, 4 and total 15.
    for (int i = 0; i < count; ++i) {
        double* c = ch + 3 * i;
        if (!(c[0] > 0)) {
            c[0] = 0.75 * minPositive;
            total += c[0];
        }
    }
    return total;
}
