// Candidate paths of curved line labels and the text length a path offers.

#include "Between.h"
#include "LabelTypes.h"
#include "SkipList.h"

#include <cmath>

namespace {

inline double pathKey(const CurvedPathRec* r) {
    // The key tells how far the run stays from the middle of the line: middle 50, start 30 and
    // chord 40 give -20, that is 20 to spare; chord 10 gives 10, and a start at 70 gives 20.
    return r->middleOffset > 0 ? r->middleOffset - r->chordLength : -r->middleOffset;
}

} // namespace

int Between::SkpCurvedPathsCmpFun(CurvedPathRec* a, CurvedPathRec* b,
                                  SkipListIterator<CurvedPathRec>*) {
    double ka = pathKey(a), kb = pathKey(b);
    if (ka < kb)
        return -1;
    if (ka > kb)
        return 1;
    return 0;
}

long Between::CurvedLabelPaths(long n, LE_Point* pts, double* size, SkipList<CurvedPathRec>& list,
                               long maxCount, double* cumulative) {
    if (n < 2 || !pts || !size || !cumulative || maxCount <= 0)
        return 0;
    const double h = size[0], L = size[1];
    const double back2 = (1.4 * h) * (1.4 * h);
    const double chord2 = (0.7 * L) * (0.7 * L);
    const double middle = 0.5 * CumulativeDistances(n, pts, cumulative);
    bool increasing = pts[1].x > pts[0].x;
    long s = 0;
    for (;;) {
        // q is the farthest point of the run so far. Steps back are measured from it, so several
        // small ones cannot add up to a long one.
        long q = s;
        long p = s + 1;
        for (; p < n; ++p) {
            if ((pts[p].x > pts[q].x) == increasing)
                q = p;
            else if (pointDist2(pts[p], pts[q]) <= back2)
                continue; // a small step back does not end the run
            else
                break;
        }
        // The flip comes before the record is filled, so reversed ends up true for runs towards
        // smaller x and their text still reads left to right.
        increasing = !increasing;
        if (pointDist2(pts[q], pts[s]) >= chord2) {
            CurvedPathRec rec;
            rec.first = pts + s;
            rec.last = pts + q;
            rec.firstIndex = static_cast<int32_t>(s);
            rec.chordLength = pointDist(pts[q], pts[s]);
            rec.middleOffset = middle - cumulative[s];
            rec.pointsAfter = static_cast<int32_t>(n - 1 - q);
            rec.reversed = increasing;
            bool insert = true;
            if (list.NodeCount() >= maxCount) {
                list.PastLast();
                CurvedPathRec* worst = list.Prev();
                // A full list gives up its last record only for a longer chord; the sort key plays
                // no part in that.
                insert = worst && rec.chordLength > worst->chordLength;
                if (insert)
                    list.Delete();
            }
            if (insert) {
                SkipNode node = list.StagedNode() ? list.StagedNode() : list.GetStagedNode();
                if (!node)
                    return -1;
                *SkipList<CurvedPathRec>::Data(node) = rec;
                list.SearchNode(SkipList<CurvedPathRec>::Data(node), nullptr);
                list.InsertStagedNode();
            }
        }
        if (p >= n - 1)
            break;
        // The next run starts at the turning point. Should q equal s, the flipped direction
        // accepts point s + 1, so the loop still advances.
        s = q;
    }
    return list.NodeCount();
}

double Between::CornerTextGap(LE_Point& a, LE_Point& p, LE_Point& c, bool reversed) {
    double ux = a.x - p.x, uy = a.y - p.y;
    double vx = c.x - p.x, vy = c.y - p.y;
    double x = ux * vy - uy * vx;
    double y = ux * vx + uy * vy;
    if (std::fabs(x) <= (std::fabs(ux * vy) + std::fabs(uy * vx)) * c_Fudge)
        return 0;
    if ((x < 0) == reversed)
        return 0;
    if (std::fabs(y) <= (std::fabs(ux * vx) + std::fabs(uy * vy)) * c_Fudge)
        return 2;
    double t = x / y;
    double s = std::sqrt(t * t + 1);
    if (y < 0)
        s = -s;
    // s is the signed secant, which makes this twice the cotangent of half the corner angle: 3.46
    // at 60 degrees and 1.15 at 120, in line with the 2 returned for a right angle.
    return 2 * std::fabs((s + 1) / t);
}

double Between::PathTextLength(long n, LE_Point* path, double height, bool reversed) {
    double length = 0, gaps = 0;
    for (long i = 1; i < n; ++i)
        length += pointDist(path[i], path[i - 1]);
    for (long i = 1; i < n - 1; ++i)
        gaps += CornerTextGap(path[i - 1], path[i], path[i + 1], reversed);
    // With height 10, two legs of 100 and one inner right angle leave 200 - 20 = 180. Many corners
    // on a short path can make the result negative.
    return length - height * gaps;
}
