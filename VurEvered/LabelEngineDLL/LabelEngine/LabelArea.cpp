// Area label support of the label engine: label points of polygon rings,
// window tests, the order of the label list and its groups, and the size
// measures of line pieces.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <unicode/ustring.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Between.h"
#include "LabelEngine.h"
#include "kellutil.h"

namespace {

// The centroid sums of a ring lying wholly in the window (nothing to clip:
// the same sums as clipping it), or false with the handle as it was.
bool accumulateInside(CentroidHandle& h, const LE_Point* ring, int n) {
    const double x0 = h.window[0], y0 = h.window[1], x1 = h.window[2], y1 = h.window[3];
    const LE_Point o = ring[0];
    double bx0 = o.x, by0 = o.y, bx1 = o.x, by1 = o.y;
    // All terms are relative to the first vertex, so the edge closing the ring adds nothing. The
    // area sum is twice the signed area: with y up, (0,0), (0,1), (1,0) gives k of 0 and then 1,
    // so area 1, sx 1 and sy 1, and sx / (3 * area) is the centroid's x of 1/3.
    double area = 0, sx = 0, sy = 0, px = 0, py = 0;
    bool repeatsIn = true;
#if defined(__SSE2__)
    // x and y side by side: each lane does the same operations as the
    // plain loop below, so the sums are the same to the last bit.
    const __m128d origin = _mm_loadu_pd(&o.x);
    __m128d lo = origin, hi = origin, sums = _mm_setzero_pd(), prev = _mm_setzero_pd();
    for (int i = 1; i < n; ++i) {
        const __m128d v = _mm_loadu_pd(&ring[i].x);
        const __m128d d = _mm_sub_pd(v, origin);
        if (_mm_movemask_pd(_mm_cmpeq_pd(d, prev)) == 3) {
            const LE_Point& w = ring[i];
            // Equal differences do not prove equal vertices, since the subtraction rounds: with an
            // origin x of -1e16, an x of 0.25 and one of 0.5 both give 1e16. The vertex misses the
            // box update below, so it is tested against the window here.
            repeatsIn = repeatsIn && w.x >= x0 && w.x <= x1 && w.y >= y0 && w.y <= y1;
            continue;
        }
        // The operand order matters: with a NaN these intrinsics return their second operand, so
        // the box keeps its old side just as the comparisons of the plain loop do, and the NaN
        // shows up in the area instead.
        lo = _mm_min_pd(v, lo);
        hi = _mm_max_pd(v, hi);
        // dx * py and dy * px
        const __m128d cross = _mm_mul_pd(d, _mm_shuffle_pd(prev, prev, 1));
        const double k = _mm_cvtsd_f64(cross) - _mm_cvtsd_f64(_mm_unpackhi_pd(cross, cross));
        area += k;
        sums = _mm_add_pd(sums, _mm_mul_pd(_mm_add_pd(d, prev), _mm_set1_pd(k)));
        prev = d;
    }
    bx0 = _mm_cvtsd_f64(lo);
    by0 = _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo));
    bx1 = _mm_cvtsd_f64(hi);
    by1 = _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi));
    sx = _mm_cvtsd_f64(sums);
    sy = _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
    px = _mm_cvtsd_f64(prev);
    py = _mm_cvtsd_f64(_mm_unpackhi_pd(prev, prev));
#else
    for (int i = 1; i < n; ++i) {
        const LE_Point& v = ring[i];
        const double dx = v.x - o.x, dy = v.y - o.y;
        if (dx == px && dy == py) {
            // Skipped as a repeated vertex, yet it must lie in the window too.
            repeatsIn = repeatsIn && v.x >= x0 && v.x <= x1 && v.y >= y0 && v.y <= y1;
            continue;
        }
        bx0 = v.x < bx0 ? v.x : bx0;
        bx1 = v.x > bx1 ? v.x : bx1;
        by0 = v.y < by0 ? v.y : by0;
        by1 = v.y > by1 ? v.y : by1;
        const double k = dx * py - dy * px;
        area += k;
        sx += (dx + px) * k;
        sy += (dy + py) * k;
        px = dx;
        py = dy;
    }
#endif
    // A NaN vertex leaves a NaN area; an infinite one a box past the window.
    if (!repeatsIn || !std::isfinite(area) || !(bx0 >= x0 && bx1 <= x1 && by0 >= y0 && by1 <= y1))
        return false;
    // The handle is written only once all tests have passed, so after a false the caller can sum
    // the same handle by clipping. The point holds raw sums here and is a position only after
    // finalCentroid.
    h.origin = o;
    h.box[0] = bx0;
    h.box[1] = by0;
    h.box[2] = bx1;
    h.box[3] = by1;
    h.area = area;
    h.point = LE_Point{sx, sy};
    h.previous = LE_Point{px, py};
    h.lastInput = ring[n - 1];
    h.empty = false;
    h.touched = true;
    return true;
}

// The clipped centroid sums of a ring, as Between::addCentroid vertex by
// vertex: an edge with both ends in the window needs neither crossings nor
// clamping, so it is summed here without the calls.
void accumulateClipped(CentroidHandle& h, const LE_Point* ring, int n) {
    if (h.hasWindow && n >= 2 && accumulateInside(h, ring, n))
        return;
    if (!h.hasWindow) {
        for (int i = 0; i < n; ++i)
            Between::addCentroidWithoutWindow(&h, ring[i]);
        return;
    }
    const double x0 = h.window[0], y0 = h.window[1], x1 = h.window[2], y1 = h.window[3];
    // Starting with false sends the first vertex through addCentroid, so the handle's origin and
    // previous vertex come from there before the short path below reads them.
    bool lastIn = false;
    for (int i = 0; i < n; ++i) {
        const LE_Point& v = ring[i];
        const bool in = v.x >= x0 && v.x <= x1 && v.y >= y0 && v.y <= y1;
        if (!(in && lastIn)) {
            Between::addCentroid(&h, v);
            lastIn = in;
            continue;
        }
        // These two are set before the test for a repeated vertex, so the handle's record of the
        // last vertex stays current for the next addCentroid call.
        h.touched = true;
        h.lastInput = v;
        const double dx = v.x - h.origin.x, dy = v.y - h.origin.y;
        if (dx == h.previous.x && dy == h.previous.y)
            continue; // a repeated vertex
        if (v.x < h.box[0])
            h.box[0] = v.x;
        if (v.x > h.box[2])
            h.box[2] = v.x;
        if (v.y < h.box[1])
            h.box[1] = v.y;
        if (v.y > h.box[3])
            h.box[3] = v.y;
        // The same terms as in both loops of accumulateInside; a change to one has to be made in
        // all three, or rings inside the window and clipped ones get different centroids.
        const double k = dx * h.previous.y - dy * h.previous.x;
        h.area += k;
        h.point.x += (dx + h.previous.x) * k;
        h.point.y += (dy + h.previous.y) * k;
        h.previous = LE_Point{dx, dy};
    }
}

} // namespace

// Finds label points by divide and conquer: it takes the centroid of the ring clipped to the
// window, and where a chord through it misses the ring, it splits the window there and searches
// both halves. The outermost call passes count as -1; found centroids are appended to out, which
// needs room for five. The window is changed during the search and restored before returning.
void LabelEngine::CentroidOfRingInWindow(const LE_Point* ring, int n, double* window,
                                         int orientation, int& count, Centroid* out, int depth) {
    if (count > 4)
        return;
    // A depth of d allows d - 1 levels of windows: with 3, the whole window and its halves are
    // searched, but not the quarters.
    if (--depth <= 0)
        return;
    if (!ring || n < 2)
        return;
    CentroidHandle h;
    Between::iniCentroid(&h, window);
    accumulateClipped(h, ring, n);
    double area = Between::finalCentroid(&h);
    const double cx = h.point.x, cy = h.point.y;

    // Only the outermost call gets here, as count is 0 or more from then on. Orientation 1 refuses
    // a negative area and 2 a positive one; other values take both. A refused ring leaves count at
    // 0.
    if (count == -1) {
        count = 0;
        if (area == 0 || !std::isfinite(area) || (orientation == 1 && area < 0) ||
            (orientation == 2 && area > 0))
            return;
        // With an untouched window the centre decides for all of it: a window of 0..10 by 0..20
        // tests (5, 10). If that lies in the ring, the handle is the single result, otherwise
        // there is none.
        if (!h.touched) {
            LE_Point centre{(window[0] + window[2]) / 2, (window[1] + window[3]) / 2};
            if (Between::PointInPolygon(centre, n, ring)) {
                out[0] = static_cast<const Centroid&>(h);
                count = 1;
            }
            return;
        }
    }
    // A NaN or infinite centre must stop here: no edge would straddle it, the chord would count as
    // outside the ring, and the value would be written into the window as a split line.
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return;

    // Horizontal chord through the centroid.
    bool hit = false;
    int left = 0;
    // The edges straddling cy half-open (one end past it, the other at or
    // before it, as PointInPolygon), each vertex compared once.
    bool over1 = cy < ring[0].y;
    // Only edges between neighbours in the array are visited, so the ring has to end with its
    // first vertex for the parity below to be right.
    for (int i = 1; i < n && !hit; ++i) {
        const LE_Point& a = ring[i - 1];
        const LE_Point& b = ring[i];
        const bool bOver = cy < b.y;
        const bool across = over1 != bOver;
        over1 = bOver;
        // The second test looks redundant but drops NaN vertices, which compare as not past cy. It
        // also leaves a.y and b.y different, so the division below cannot be by zero.
        if (!across || !(bOver ? a.y <= cy : b.y <= cy))
            continue;
        double x = a.x + (b.x - a.x) * (cy - a.y) / (b.y - a.y);
        if (window[0] < x && x < window[2])
            hit = true;
        else if (x <= window[0])
            ++left;
    }
    // Without a crossing inside the window, the chord is wholly in or wholly out of the ring, and
    // the parity of the crossings to its left tells which. For a window from x 0 to 10, crossings
    // at -5 and -2 mean out, so the window is split at cy; crossings at -5 and 15 mean in.
    if (!hit && (left & 1) == 0) {
        double keep = window[3];
        window[3] = cy;
        CentroidOfRingInWindow(ring, n, window, orientation, count, out, depth);
        window[3] = keep;
        keep = window[1];
        window[1] = cy;
        CentroidOfRingInWindow(ring, n, window, orientation, count, out, depth);
        window[1] = keep;
        return;
    }
    // Vertical chord through the centroid.
    hit = false;
    int below = 0;
    // The edges straddling cx half-open (one end past it, the other at or
    // before it, as PointInPolygon), each vertex compared once.
    bool over2 = cx < ring[0].x;
    for (int i = 1; i < n && !hit; ++i) {
        const LE_Point& a = ring[i - 1];
        const LE_Point& b = ring[i];
        const bool bOver = cx < b.x;
        const bool across = over2 != bOver;
        over2 = bOver;
        if (!across || !(bOver ? a.x <= cx : b.x <= cx))
            continue;
        double y = a.y + (b.y - a.y) * (cx - a.x) / (b.x - a.x);
        if (window[1] < y && y < window[3])
            hit = true;
        else if (y <= window[1])
            ++below;
    }
    // The same parity test for the vertical chord, counting the crossings below the window. The
    // split at cx searches the left half first, then the right.
    if (!hit && (below & 1) == 0) {
        double keep = window[2];
        window[2] = cx;
        CentroidOfRingInWindow(ring, n, window, orientation, count, out, depth);
        window[2] = keep;
        keep = window[0];
        window[0] = cx;
        CentroidOfRingInWindow(ring, n, window, orientation, count, out, depth);
        window[0] = keep;
        return;
    }
    // Reached when both chords meet the ring or run inside it, which does not yet put the centroid
    // itself in the ring. The check on entry keeps the index at 4 or less.
    out[count++] = static_cast<const Centroid&>(h);
}

// Moves the point along its horizontal line to the middle of a stretch inside the ring and sets
// the box to the room around it. Returns 0, with the centroid unchanged, when no such stretch is
// found.
int LabelEngine::InnerPoint(Centroid* c, const LE_Point* ring, int n) {
    const double px = c->point.x, py = c->point.y;
    // Distances from the point to the nearest and second nearest distinct crossing, index 0 to the
    // left and 1 to the right. DBL_MAX means there is none.
    double nearD[2] = {DBL_MAX, DBL_MAX}, farD[2] = {DBL_MAX, DBL_MAX};
    bool onEdge = false;
    int right = 0;
    // The edges straddling py half-open (one end past it, the other at or
    // before it, as PointInPolygon), each vertex compared once.
    bool over3 = py < ring[0].y;
    for (int i = 1; i < n; ++i) {
        const LE_Point& a = ring[i - 1];
        const LE_Point& b = ring[i];
        const bool bOver = py < b.y;
        const bool across = over3 != bOver;
        over3 = bOver;
        if (!across || !(bOver ? a.y <= py : b.y <= py))
            continue;
        double x = a.x + (b.x - a.x) * (py - a.y) / (b.y - a.y);
        // Clamping makes the window's sides act as edges of the ring, so a stretch never reaches
        // beyond the window.
        x = std::min(std::max(x, c->window[0]), c->window[2]);
        double d = x - px;
        if (d == 0) {
            onEdge = true;
            continue;
        }
        int s = d > 0 ? 1 : 0;
        if (s)
            ++right;
        double ad = std::fabs(d);
        if (ad < nearD[s]) {
            farD[s] = nearD[s];
            nearD[s] = ad;
        } else if (ad > nearD[s] && ad < farD[s]) {
            farD[s] = ad;
        }
    }
    auto whole = [&](int s) { return nearD[s] < DBL_MAX && farD[s] < DBL_MAX; };
    double shift, width;
    if (onEdge) {
        // The point lies on an edge, so the ring's inside adjoins it on one side: the right if an
        // odd number of crossings lie there, otherwise the left. That stretch is taken only if
        // wider than the whole one opposite.
        int s = (right & 1) ? 1 : 0;
        int o = 1 - s;
        bool sideOk = nearD[s] < DBL_MAX;
        // A side without a whole stretch cannot take the point.
        if (sideOk && (!whole(o) || nearD[s] > farD[o] - nearD[o])) {
            shift = s ? nearD[s] / 2 : -nearD[s] / 2;
            width = nearD[s];
        } else if (whole(o)) {
            double m = (nearD[o] + farD[o]) / 2;
            shift = o ? m : -m;
            width = farD[o] - nearD[o];
        } else {
            return 0;
        }
    } else if (right & 1) {
        if (nearD[0] >= DBL_MAX || nearD[1] >= DBL_MAX)
            return 0;
        // The point is inside: at x 10 with crossings at 4 and 20 it moves by (10 - 6) / 2 to 12,
        // with width 16.
        shift = (nearD[1] - nearD[0]) / 2;
        width = nearD[0] + nearD[1];
    } else {
        bool l = whole(0), r = whole(1);
        if (!l && !r)
            return 0;
        int s;
        // The point is outside and the wider neighbouring stretch wins, the left one on a tie. At
        // x 10 with crossings at 12 and 18, it moves by (2 + 8) / 2 to 15, with width 6.
        if (l && r)
            s = (farD[1] - nearD[1] > farD[0] - nearD[0]) ? 1 : 0;
        else
            s = r ? 1 : 0;
        double m = (nearD[s] + farD[s]) / 2;
        shift = s ? m : -m;
        width = farD[s] - nearD[s];
    }
    c->point.x += shift;
    c->box[0] = c->point.x - width / 2;
    c->box[2] = c->point.x + width / 2;
    // Vertical narrowing of the free box.
    const double x = c->point.x, y = c->point.y;
    // The edges straddling x half-open (one end past it, the other at or
    // before it, as PointInPolygon), each vertex compared once.
    bool over4 = x < ring[0].x;
    for (int i = 1; i < n; ++i) {
        const LE_Point& a = ring[i - 1];
        const LE_Point& b = ring[i];
        const bool bOver = x < b.x;
        const bool across = over4 != bOver;
        over4 = bOver;
        if (!across || !(bOver ? a.x <= x : b.x <= x))
            continue;
        double yc = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        // Only crossings of the vertical line through the new x narrow the box, so a slanting edge
        // may still cut its corners.
        if (yc >= y) {
            if (yc < c->box[3])
                c->box[3] = yc;
        } else if (yc > c->box[1]) {
            c->box[1] = yc;
        }
    }
    return 1;
}

// Points on the border count as inside, unlike in isShapeOutsideWindow, where a box that only
// touches the window is outside. A NaN coordinate gives 0.
int LabelEngine::isPointInWindow(const LE_Point* p, bool relative) const {
    const double* w = relative ? m_localWindow : m_window;
    return (w[0] <= p->x && p->x <= w[2] && w[1] <= p->y && p->y <= w[3]) ? 1 : 0;
}

int LabelEngine::isShapeOutsideWindow(const ShapeBox& b) const {
    // Only a box without extent in both directions is dropped; a level or upright line has one
    // flat side and goes on.
    if (b.xmax <= b.xmin && b.ymax <= b.ymin)
        return 1;
    if (b.xmax <= m_window[0] || m_window[2] <= b.xmin || b.ymax <= m_window[1] ||
        m_window[3] <= b.ymin)
        return 1;
    // A box with a NaN side is no box.
    if (!(b.xmin == b.xmin && b.ymin == b.ymin && b.xmax == b.xmax && b.ymax == b.ymax))
        return 1;
    return 0;
}

// Sorts so that the groups findLabelRatios collects by walking neighbours stand together; the two
// must be changed in step. Themes are ordered by address, which merely keeps each theme's records
// together.
int LabelEngine::labelStringLengthCmp(LabelInfoRec* a, LabelInfoRec* b,
                                      SkipListIterator<LabelInfoRec>*) {
    if (a->theme != b->theme)
        return a->theme < b->theme ? -1 : 1;
    const int32_t la = a->textLength, lb = b->textLength;
    if (la != lb)
        return la < lb ? -1 : 1;
    const ThemeRec* t = a->theme;
    if (t->type == ThemeLine || t->howMany == LabelsPerName) {
        int c = a->text == b->text ? 0 : u_strcmp(a->text, b->text);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (t->howMany == LabelsPerShape && a->sequence != b->sequence)
        return a->sequence < b->sequence ? -1 : 1;
    // Larger keys come first. This matters because findLabelRatios takes a group's ratio from the
    // first record it meets.
    if (a->key > b->key)
        return -1;
    if (a->key < b->key)
        return 1;
    return 0;
}

int LabelEngine::nameCmp(UChar* a, UChar* b, SkipListIterator<UChar>*) {
    int c = u_strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int LabelEngine::QSlabRatioCmp(const void* a, const void* b) {
    float ra = static_cast<const LabelRatio*>(a)->ratio;
    float rb = static_cast<const LabelRatio*>(b)->ratio;
    // Compared rather than subtracted, as a difference such as 0.3 turned into an int would become
    // 0.
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// Reads from the iterator's current record to the end of the theme's run and leaves the iterator
// on the record after it. Returns one entry per group, sorted by ascending ratio, or null with a
// count of 0 when memory runs out.
LabelEngine::LabelRatio* LabelEngine::findLabelRatios(SkipListIterator<LabelInfoRec>& it, int room,
                                                      ThemeRec* theme, int* count) {
    *count = 0;
    int cap = room > 0 ? room : 1;
    // One entry more than cap, here and when growing, keeps room for the closing entry with a null
    // node, which count leaves out.
    LabelRatio* out = static_cast<LabelRatio*>(oruMalloc(sizeof(LabelRatio) * (cap + 1)));
    if (!out)
        return nullptr;
    // Line themes are grouped by name whatever howMany says, matching the text comparison in
    // labelStringLengthCmp.
    const int mode = theme->type == ThemeLine ? LabelsPerName : theme->howMany;
    int n = 0;
    for (LabelInfoRec* cur = it.Element(); cur && cur->theme == theme; cur = it.Element()) {
        if (n == cap) {
            // The room is an estimate; more groups than announced still get in.
            int grown = cap * 2;
            LabelRatio* more =
                static_cast<LabelRatio*>(oruRealloc(out, sizeof(LabelRatio) * (grown + 1)));
            if (!more) {
                oruDelete(out);
                return nullptr;
            }
            out = more;
            cap = grown;
        }
        // The node is stored before Next moves the iterator, so the entry leads back to the
        // group's first record.
        out[n++] = LabelRatio{static_cast<float>(cur->key), it.current};
        const int32_t seq = cur->sequence;
        const UChar* text = cur->text;
        LabelInfoRec* next = it.Next();
        switch (mode) {
        case LabelsPerShape:
            while (next && next->theme == theme && next->sequence == seq)
                next = it.Next();
            break;
        case LabelsPerName:
            while (next && next->theme == theme && next->text == text)
                next = it.Next();
            break;
        case LabelsPerPart:
            break;
        default:
            while (next && next->theme == theme)
                next = it.Next();
            break;
        }
    }
    std::stable_sort(out, out + n, [](const LabelRatio& a, const LabelRatio& b) {
        return QSlabRatioCmp(&a, &b) < 0;
    });
    out[n] = LabelRatio{0, nullptr};
    *count = n;
    return out;
}

// Returns a squared distance: the larger of the squared chord between the ends and the farthest
// inner point's squared distance from that chord. For (0,0), (5,20), (10,0) that is 400 rather
// than 100. On a tie the earlier candidate stays, beginning with the last point.
double LabelEngine::arcLen2Fun(const LE_Point* pts, int n, const LE_Point** farthest) {
    if (n <= 0) {
        if (farthest)
            *farthest = nullptr;
        return 0;
    }
    const LE_Point& first = pts[0];
    const LE_Point& last = pts[n - 1];
    double best = Between::pointDist2(first, last);
    if (farthest)
        *farthest = &pts[n - 1];
    for (int i = 1; i < n - 1; ++i) {
        PointLine pl;
        Between::PointLineFun(pts[i], first, last, &pl);
        double v;
        // A point beyond either end of the chord is measured to that end, since its distance from
        // the endless line would be too small.
        if (pl.t < 0)
            v = Between::pointDist2(pts[i], first);
        else if (pl.t > 1)
            v = Between::pointDist2(pts[i], last);
        else
            v = std::fabs(pl.dist2);
        if (v > best) {
            best = v;
            if (farthest)
                *farthest = &pts[i];
        }
    }
    return best;
}

double LabelEngine::arcLengthFun(const LE_Point* pts, int n) {
    double sum = 0;
    for (int i = 1; i < n; ++i)
        sum += Between::pointDist(pts[i - 1], pts[i]);
    return sum;
}

// The two results differ in scale: the first is a length in label widths, the second a squared
// one. A straight piece of length 30 with a label width of 10 gives 3 or 9.
double LabelEngine::lineObjectSize(const LE_Point* pts, int count, const double* labelSize,
                                   int32_t flags) {
    double w = labelSize[s_Width];
    if ((flags & PlaceOnTopHorizontal) == PlaceOnTopHorizontal)
        return arcLengthFun(pts, count) / w;
    return arcLen2Fun(pts, count, nullptr) / (w * w);
}
