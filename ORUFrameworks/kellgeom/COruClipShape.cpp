/*
 * Rebuilds the parts of a ring that lie inside a rectangular region from the crossings recorded
 * while the ring was walked. The crossings sit in four parallel arrays in ring order, and
 * buildRings sorts their indices into order along the boundary. It then alternates between the two
 * orders: from an entering crossing it follows the ring's own points to the next crossing, and
 * from a leaving one it follows the boundary, adding corners, to the next entering one. A ring
 * without crossings is settled by wholeOrNothing. A failed allocation clears m_bOk, after which
 * buildRings returns null.
 */
#include "COruClipShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "COruClipRegion.h"
#include "COruPtArray.h"
#include "COruRingCollectionImpl.h"
#include "kellutil.h"

namespace {

// Copies the first count elements into a new, larger block and leaves the old block alone, so the
// caller can still keep it if another allocation fails. The byte copy needs a T that can be copied
// with memcpy.
template <class T> T* growArray(T* old, int count, int capacity) {
    T* grown = static_cast<T*>(oruMalloc(static_cast<size_t>(capacity) * sizeof(T)));
    if (grown && old && count > 0)
        std::memcpy(static_cast<void*>(grown), old, static_cast<size_t>(count) * sizeof(T));
    return grown;
}

} // namespace

// The region and the points are borrowed, not copied, so both must outlive this record.
COruClipShape::COruClipShape(const COruClipRegion* region, const COruPt* points, int pointCount)
    : m_pRegion(region), m_nPoints(pointCount), m_pPoints(points) {
    // At least 8 slots, because growCrossings doubles the capacity and doubling 0 would never make
    // room.
    m_nCapacity = pointCount < 8 ? 8 : pointCount;
    m_pCrossPoints =
        static_cast<COruPt*>(oruMalloc(static_cast<size_t>(m_nCapacity) * sizeof(COruPt)));
    m_pEdges = static_cast<int*>(oruMalloc(static_cast<size_t>(m_nCapacity) * sizeof(int)));
    m_pEntering = static_cast<int*>(oruMalloc(static_cast<size_t>(m_nCapacity) * sizeof(int)));
    m_pLinks = static_cast<int*>(oruMalloc(static_cast<size_t>(m_nCapacity) * sizeof(int)));
    if (!m_pCrossPoints || !m_pEdges || !m_pEntering || !m_pLinks) {
        // With capacity 0 the next addCrossing must call growCrossings, which refuses while m_bOk
        // is false, so nothing is written through a null array.
        m_bOk = false;
        m_nCapacity = 0;
    }
}

COruClipShape::~COruClipShape() {
    oruDelete(m_pCrossPoints);
    oruDelete(m_pEdges);
    oruDelete(m_pEntering);
    oruDelete(m_pLinks);
}

bool COruClipShape::growCrossings() {
    // Doubling a capacity of up to 2^29 gives at most 2^30, which still fits an int.
    if (!m_bOk || m_nCapacity > (1 << 29)) {
        m_bOk = false;
        return false;
    }
    const int capacity = m_nCapacity * 2;
    COruPt* p = growArray(m_pCrossPoints, m_nCrossings, capacity);
    int* e = growArray(m_pEdges, m_nCrossings, capacity);
    int* n = growArray(m_pEntering, m_nCrossings, capacity);
    int* l = growArray(m_pLinks, m_nCrossings, capacity);
    // All four arrays grow or none does: on a failure the new blocks are freed and the old ones
    // stay in use, so they keep the same length.
    if (!p || !e || !n || !l) {
        oruDelete(p);
        oruDelete(e);
        oruDelete(n);
        oruDelete(l);
        m_bOk = false;
        return false;
    }
    oruDelete(m_pCrossPoints);
    oruDelete(m_pEdges);
    oruDelete(m_pEntering);
    oruDelete(m_pLinks);
    m_pCrossPoints = p;
    m_pEdges = e;
    m_pEntering = n;
    m_pLinks = l;
    m_nCapacity = capacity;
    return true;
}

// Counts the ring's edges that pass below the point; an odd count means inside. The ring must
// repeat its first point at the end, since the loop does not wrap. For the square (0,0) (0,4)
// (4,4) (4,0) and the point (1,1), the top edge gives y = 4 and is not counted, the bottom edge
// gives y = 0 and is, so the count is 1.
bool COruClipShape::pointInRing(double x0, double y0) const {
    int count = 0;
    for (int i = 0; i + 1 < m_nPoints; ++i) {
        const COruPt& a = m_pPoints[i];
        const COruPt& b = m_pPoints[i + 1];
        // An end exactly at x0 belongs to the right side, so a vertex where the ring passes x0 is
        // counted for one of its two edges, not both.
        if ((a.x >= x0) == (b.x >= x0))
            continue;
        const double dx = b.x - a.x;
        if (!(std::fabs(dx) > 1e-16))
            continue;
        const double y = a.y + (x0 - a.x) * (b.y - a.y) / dx;
        if (y0 > y)
            ++count;
    }
    return (count & 1) != 0;
}

namespace {

// Position along the boundary, for sorting crossings: true when crossing a
// lies after crossing b.
bool crossingAfter(int edgeA, const COruPt& a, int edgeB, const COruPt& b) {
    if (edgeA != edgeB)
        return edgeA > edgeB;
    // The order runs up the left edge, right along the top, down the right and left along the
    // bottom, hence the reversed comparisons for the last two.
    switch (edgeA) {
    case COruClipRegion::EDGE_LEFT:
        return a.y > b.y;
    case COruClipRegion::EDGE_TOP:
        return a.x > b.x;
    case COruClipRegion::EDGE_RIGHT:
        return a.y < b.y;
    default:
        return a.x < b.x;
    }
}

} // namespace

COruRingCollectionImpl* COruClipShape::wholeOrNothing() const {
    const COruClipRegion& r = *m_pRegion;
    // A ring wholly inside comes back whole.
    if (m_bAllInside) {
        // The closing point repeats the first and is left out of the count, as it is for the box
        // below.
        const long offset = 0;
        return new COruRingCollectionImpl(m_pPoints, m_nPoints - 1, 1, &offset);
    }
    // With no crossings the ring's line does not cut the region, so one corner answers for the
    // whole of it.
    if (pointInRing(r.xmin(), r.ymin())) {
        const COruPt box[4] = {COruPt(r.xmin(), r.ymin()), COruPt(r.xmin(), r.ymax()),
                               COruPt(r.xmax(), r.ymax()), COruPt(r.xmax(), r.ymin())};
        const long offset = 0;
        return new COruRingCollectionImpl(box, 4, 1, &offset);
    }
    return nullptr;
}

// Sums cross products of neighbouring points taken relative to the entering crossing. The leaving
// crossing is at the same place, so the closing side adds nothing. With the crossing at (0,0) and
// points (2,0), (2,2) the terms are 0 and 4, twice the triangle's area of 2. The sign depends on
// the direction of the ring.
double COruClipShape::loopTwiceArea(int entering, int leaving) const {
    const int from = m_pLinks[entering];
    const int to = m_pLinks[leaving];
    if (from < 0 || from >= m_nPoints)
        return 0.0;
    const COruPt& at = m_pCrossPoints[entering];
    double twice = 0.0;
    COruPt prev = at;
    int v = from;
    // The guard ends the walk after m_nPoints + 1 points if `to` is never met.
    for (int guard = 0; guard <= m_nPoints; ++guard) {
        const COruPt& p = m_pPoints[v];
        twice += (prev.x - at.x) * (p.y - at.y) - (p.x - at.x) * (prev.y - at.y);
        prev = p;
        if (v == to)
            break;
        v = (v + 1 >= m_nPoints - 1) ? 0 : v + 1;
    }
    return twice;
}

bool COruClipShape::appendInsideRun(COruPtArray& out, int from, int to) const {
    // A negative link marks a segment that passes straight through the region: there are no points
    // to add, and that counts as success.
    if (from < 0 || from >= m_nPoints)
        return true;
    // The last point closes the ring: past it comes the first.
    int v = from;
    for (int guard = 0; guard <= m_nPoints; ++guard) {
        if (!out.append(m_pPoints[v]))
            return false;
        if (v == to)
            break;
        // In a ring of 5 stored points, index 4 repeats index 0, so the walk goes from 3 to 0 and
        // the shared point is not added twice.
        v = (v + 1 >= m_nPoints - 1) ? 0 : v + 1;
    }
    return true;
}

COruRingCollectionImpl* COruClipShape::buildRings() {
    if (!m_bOk || !m_pRegion || m_nPoints < 2)
        return nullptr;
    const COruClipRegion& r = *m_pRegion;
    if (m_nCrossings == 0)
        return wholeOrNothing();

    const int n = m_nCrossings;
    int* sorted = static_cast<int*>(oruMalloc(static_cast<size_t>(n) * sizeof(int)));
    int* position = static_cast<int*>(oruMalloc(static_cast<size_t>(n) * sizeof(int)));
    // 0 is a crossing still to be walked, 1 one already walked, 2 one that belongs to a loop of
    // its own.
    char* visited = static_cast<char*>(oruCalloc(static_cast<size_t>(n), 1));
    COruPtArray out(static_cast<long>(n) + m_nVertices + 5, 0);
    COruPtArray starts(8, 0); // part starts, x holds the index
    long* offsets = nullptr;
    COruRingCollectionImpl* result = nullptr;
    bool ok = sorted && position && visited && out.getPoints() && starts.getPoints();

    // Where the ring comes to the boundary from outside and goes back at the
    // same place, the stretch between closes a loop of its own: a piece by
    // itself, its two crossings kept out of the walk (marked 2).
    int loopCrossings = 0;
    for (int c = 0; ok && c < n; ++c) {
        const int d = (c + 1) % n;
        // A pair is one entering and one leaving crossing, so two pairs cannot share a crossing
        // and loopCrossings counts each once.
        if (m_pEntering[c] && !m_pEntering[d] && m_pCrossPoints[c] == m_pCrossPoints[d]) {
            visited[c] = visited[d] = 2;
            loopCrossings += 2;
        }
    }
    // The ring only touches the boundary and surrounds the region: the whole
    // region, less the loops of the ring's outside that reach into it.
    const bool surrounds = ok && loopCrossings == n && pointInRing(r.xmin(), r.ymin());
    if (surrounds) {
        ok = starts.append(COruPt(0, 0)) && out.append(COruPt(r.xmin(), r.ymin())) &&
             out.append(COruPt(r.xmin(), r.ymax())) && out.append(COruPt(r.xmax(), r.ymax())) &&
             out.append(COruPt(r.xmax(), r.ymin()));
    }

    if (ok && !surrounds) {
        // Along the boundary; equal crossings keep their order.
        for (int c = 0; c < n; ++c)
            sorted[c] = c;
        // The arguments are swapped on purpose: a sorts before b when b lies after a. Equal
        // crossings give false both ways, as the sort requires.
        std::stable_sort(sorted, sorted + n, [this](int a, int b) {
            return crossingAfter(m_pEdges[b], m_pCrossPoints[b], m_pEdges[a], m_pCrossPoints[a]);
        });
        // The inverse of sorted, used to get from a crossing's place in the ring to its place on
        // the boundary. If crossing 0 is on the top edge and crossing 1 on the left, sorted is {1,
        // 0} and position[0] is 1.
        for (int k = 0; k < n; ++k)
            position[sorted[k]] = k;

        // corners[e] is the corner at which edge e ends in boundary order, so leaving edge e for
        // the next one means adding corners[e].
        const COruPt corners[4] = {COruPt(r.xmin(), r.ymax()), COruPt(r.xmax(), r.ymax()),
                                   COruPt(r.xmax(), r.ymin()), COruPt(r.xmin(), r.ymin())};
        int pos = 0;
        ok = starts.append(COruPt(0, 0)) != 0;
        long steps = 0;
        // Each counted step marks one crossing as walked, so a walk takes at most n steps and
        // stays under this limit.
        const long maxSteps = 4L * n + 4;
        while (ok) {
            const int c = sorted[pos];
            if (visited[c]) {
                // Back at the start of the piece: the next piece starts at the
                // first unvisited crossing after it.
                int next = -1;
                for (int k = 1; k <= n; ++k)
                    if (!visited[sorted[(pos + k) % n]]) {
                        next = (pos + k) % n;
                        break;
                    }
                if (next < 0)
                    break;
                pos = next;
                // If nothing was added since the last start, for example when sorted[0] belongs to
                // a loop, the same index is stored twice; the pass that fills offsets drops the
                // repeat.
                ok = starts.append(COruPt(static_cast<double>(out.getCount()), 0)) != 0;
                continue;
            }
            if (++steps > maxSteps) {
                ok = false;
                break;
            }
            ok = out.append(m_pCrossPoints[c]) != 0;
            visited[c] = 1;
            if (m_pEntering[c]) {
                // The crossing after an entering one in ring order is where the ring leaves again,
                // so the links of the two bound the run of points between them.
                const int nextCrossing = (c + 1) % n;
                const int from = m_pLinks[c];
                const int to = m_pLinks[nextCrossing];
                ok = appendInsideRun(out, from, to);
                pos = position[nextCrossing];
            } else {
                // On along the boundary to the next entering crossing. Where
                // crossings meet at one place (the ring touching the
                // boundary there) their sorted order says nothing; a leaving
                // one met on the way is passed by.
                int nextPos = (pos + 1) % n;
                for (int k = 1;
                     k < n && (!m_pEntering[sorted[nextPos]] || visited[sorted[nextPos]] == 2); ++k)
                    nextPos = (nextPos + 1) % n;
                int e = m_pEdges[c];
                const int target = m_pEdges[sorted[nextPos]];
                // The search wrapped round the end of the order. Leaving on the right edge with
                // the next entry on the left adds corners 2 and 3, the two bottom ones, and then
                // restarts at edge 0. Without a wrap, going from left to right adds corners 0 and
                // 1, and staying on one edge adds none.
                if (nextPos <= pos) {
                    // Past the end of the bottom edge: around the corner.
                    for (; ok && e <= COruClipRegion::EDGE_BOTTOM; ++e)
                        ok = out.append(corners[e]) != 0;
                    e = 0;
                }
                for (; ok && e < target; ++e)
                    ok = out.append(corners[e]) != 0;
                pos = nextPos;
            }
        }
    }
    if (ok) {
        for (int c = 0; loopCrossings > 0 && ok && c < n; ++c) {
            // A loop without area is dropped, including one whose link is negative, for which
            // loopTwiceArea gives 0. The others become parts of their own after the walked pieces.
            if (visited[c] != 2 || !m_pEntering[c] || loopTwiceArea(c, (c + 1) % n) == 0.0)
                continue;
            ok = starts.append(COruPt(static_cast<double>(out.getCount()), 0)) &&
                 out.append(m_pCrossPoints[c]) &&
                 appendInsideRun(out, m_pLinks[c], m_pLinks[(c + 1) % n]);
        }
    }

    if (ok && out.getCount() > 0) {
        const long parts = starts.getCount();
        offsets = static_cast<long*>(oruMalloc(static_cast<size_t>(parts) * sizeof(long)));
        if (offsets) {
            long kept = 0;
            for (long k = 0; k < parts; ++k) {
                const long s = static_cast<long>(starts.getPoints()[k].x);
                // A start after the last point, or where the next one is,
                // has no piece.
                if (s < out.getCount() && (kept == 0 || offsets[kept - 1] != s))
                    offsets[kept++] = s;
            }
            if (kept > 0)
                result = new COruRingCollectionImpl(out.getPoints(), out.getCount(), kept, offsets);
        }
    }
    // Success and failure both end here; after a failure result is still null.
    oruDelete(offsets);
    oruDelete(visited);
    oruDelete(position);
    oruDelete(sorted);
    return result;
}
