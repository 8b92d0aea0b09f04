#include "COruClipRegion.h"

#include <algorithm>
#include <cmath>

#include "COruClipShapeRing.h"
#include "COruPolygonImpl.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

namespace {

// True when the closed points run counter-clockwise (y growing upwards): the
// orientation of a hole.
bool clipRunsCounterClockwise(const COruPt* p, long n) {
    double twiceArea = 0.0;
    for (long i = 0; i + 1 < n; ++i)
        twiceArea += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return twiceArea > 0.0;
}

// Turns every ring of the collection the other way round (each is closed and
// marked by its new orientation again).
bool clipReverseRings(COruRingCollectionImpl* rings) {
    for (long k = 0; k < rings->count(); ++k) {
        COruRingImpl* ring = rings->at(k);
        if (!ring)
            continue;
        const long n = ring->getPointCount();
        const COruPt* src = ring->getPointArray();
        if (!src || n < 2)
            continue;
        COruPt* turned = new COruPt[n];
        if (!turned)
            return false;
        std::reverse_copy(src, src + n, turned);
        const int rc = ring->set(turned, static_cast<unsigned long>(n));
        delete[] turned;
        if (!rc)
            return false;
    }
    return true;
}

// Where the segment from the outside point p to the inside point q meets the
// region's boundary. It always does; when rounding puts the computed point
// just past a corner, the point is held to the boundary. A q on that edge is
// the crossing itself, so that the ring touching the boundary there enters
// and leaves at one place.
bool clipCrossingOfInsideSegment(const COruClipRegion& r, const COruPt& p, const COruPt& q, int f,
                                 COruPt& out, int& edge) {
    if (r.findCrossing(p, q, f, out, edge)) {
        const bool onEdge = edge == COruClipRegion::EDGE_LEFT     ? q.x == r.xmin()
                            : edge == COruClipRegion::EDGE_RIGHT  ? q.x == r.xmax()
                            : edge == COruClipRegion::EDGE_BOTTOM ? q.y == r.ymin()
                                                                  : q.y == r.ymax();
        if (onEdge)
            out = q;
        return true;
    }
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    if (f & (COruClipRegion::OUT_ABOVE | COruClipRegion::OUT_BELOW)) {
        const bool above = (f & COruClipRegion::OUT_ABOVE) != 0;
        const double y = above ? r.ymax() : r.ymin();
        const double x = dy != 0.0 ? p.x + dx * (y - p.y) / dy : q.x;
        out = COruPt(std::min(std::max(x, r.xmin()), r.xmax()), y);
        edge = above ? COruClipRegion::EDGE_TOP : COruClipRegion::EDGE_BOTTOM;
    } else {
        const bool right = (f & COruClipRegion::OUT_RIGHT) != 0;
        const double x = right ? r.xmax() : r.xmin();
        const double y = dx != 0.0 ? p.y + dy * (x - p.x) / dx : q.y;
        out = COruPt(x, std::min(std::max(y, r.ymin()), r.ymax()));
        edge = right ? COruClipRegion::EDGE_RIGHT : COruClipRegion::EDGE_LEFT;
    }
    return true;
}

} // namespace

bool COruClipRegion::findCrossing(const COruPt& p, const COruPt& q, int f, COruPt& out,
                                  int& edge) const {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    if (std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10)
        return false;
    while (f) {
        if (f & OUT_ABOVE) {
            if (dy != 0.0) {
                const double x = p.x + dx * (m_dYMax - p.y) / dy;
                if (x >= m_dXMin && x <= m_dXMax) {
                    out = COruPt(x, m_dYMax);
                    edge = EDGE_TOP;
                    return true;
                }
            }
            f &= ~OUT_ABOVE;
        } else if (f & OUT_BELOW) {
            if (dy != 0.0) {
                const double x = p.x + dx * (m_dYMin - p.y) / dy;
                if (x >= m_dXMin && x <= m_dXMax) {
                    out = COruPt(x, m_dYMin);
                    edge = EDGE_BOTTOM;
                    return true;
                }
            }
            f &= ~OUT_BELOW;
        } else if (f & OUT_RIGHT) {
            if (dx != 0.0) {
                const double y = p.y + dy * (m_dXMax - p.x) / dx;
                if (y >= m_dYMin && y <= m_dYMax) {
                    out = COruPt(m_dXMax, y);
                    edge = EDGE_RIGHT;
                    return true;
                }
            }
            f &= ~OUT_RIGHT;
        } else {
            if (dx != 0.0) {
                const double y = p.y + dy * (m_dXMin - p.x) / dx;
                if (y >= m_dYMin && y <= m_dYMax) {
                    out = COruPt(m_dXMin, y);
                    edge = EDGE_LEFT;
                    return true;
                }
            }
            f &= ~OUT_LEFT;
        }
    }
    return false;
}

COruRingCollectionImpl* COruClipRegion::clipRing(const COruPt* points, long count) const {
    if (!points || count < 2 || count > (1L << 30))
        return nullptr;
    const int n = static_cast<int>(count);
    COruClipShapeRing shape(this, points, n);
    if (!shape.ok())
        return nullptr;
    // Each crossing carries the inside run of points next to it: an entering
    // one the first point after it, a leaving one the last point before it,
    // -1 when the segment passes through and has none. The closing point is
    // the first one again.
    const int closing = n - 1;
    int c = outcode(points[0]);
    COruPt in, out;
    int inEdge = 0, outEdge = 0;
    for (int i = 0; i < closing && shape.ok(); ++i) {
        const int c0 = c;
        c = outcode(points[i + 1]);
        if (c0 & c)
            continue;
        const COruPt& p = points[i];
        const COruPt& q = points[i + 1];
        if (p == q)
            continue;
        if (c0 == 0) {
            shape.addVertex(i);
            if (c != 0 && clipCrossingOfInsideSegment(*this, q, p, c, out, outEdge))
                shape.addCrossing(out, 0, i, outEdge);
        } else if (c == 0) {
            if (clipCrossingOfInsideSegment(*this, p, q, c0, in, inEdge))
                shape.addCrossing(in, 1, i + 1 == closing ? 0 : i + 1, inEdge);
        } else if (findCrossing(p, q, c0, in, inEdge) && findCrossing(q, p, c, out, outEdge)) {
            // Through the region: both crossings or neither.
            shape.addCrossing(in, 1, -1, inEdge);
            shape.addCrossing(out, 0, -1, outEdge);
        }
    }
    if (!shape.ok())
        return nullptr;
    bool allInside = true;
    for (int i = 0; i < n && allInside; ++i)
        allInside = outcode(points[i]) == 0;
    shape.setAllInside(allInside);
    return shape.buildRings();
}

IOruPolygon* COruClipRegion::clip(IOruPolygon* polygon) const {
    if (!polygon)
        return nullptr;
    TOruRef<IOruRingCollection> rings(polygon->getRings());
    if (!rings)
        return nullptr;
    const long ringCount = rings->getCount();
    // The pieces of every ring, in order; the list grows as needed.
    long capacity = 8, used = 0;
    COruRingImpl** pieces = static_cast<COruRingImpl**>(
        oruMalloc(static_cast<size_t>(capacity) * sizeof(COruRingImpl*)));
    bool ok = pieces != nullptr;
    for (long i = 0; ok && i < ringCount; ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        if (!ring)
            continue;
        TOruRef<IOruPointCollection> pc(ring->getPoints());
        const long n = pc ? pc->getCount() : 0;
        TOruRef<COruRingCollectionImpl> result;
        if (n >= 2 && n < (1L << 30)) {
            COruPt* pts = new COruPt[n + 1];
            if (pts) {
                for (long k = 0; k < n; ++k)
                    pc->getXY(k, &pts[k].x, &pts[k].y);
                long m = n;
                if (pts[0] != pts[n - 1])
                    pts[m++] = pts[0];
                // The walk around the region's boundary between crossings
                // assumes a clockwise ring: a counter-clockwise one (a hole)
                // is clipped turned round and its pieces turned back, so
                // that they stay the hole's own area, not the region less it.
                const bool counterClockwise = clipRunsCounterClockwise(pts, m);
                if (counterClockwise)
                    std::reverse(pts, pts + m);
                result.reset(clipRing(pts, m));
                delete[] pts;
                if (result && counterClockwise && !clipReverseRings(result.get()))
                    ok = false;
            } else {
                ok = false;
            }
        }
        pc.reset();
        if (result) {
            if (ring->isHole())
                result->setExteriorRingOfAll(nullptr);
            for (long k = 0; ok && k < result->count(); ++k) {
                if (used == capacity) {
                    COruRingImpl** grown = static_cast<COruRingImpl**>(
                        oruMalloc(static_cast<size_t>(capacity * 2) * sizeof(COruRingImpl*)));
                    if (!grown) {
                        ok = false;
                        break;
                    }
                    for (long j = 0; j < used; ++j)
                        grown[j] = pieces[j];
                    oruDelete(pieces);
                    pieces = grown;
                    capacity *= 2;
                }
                COruRingImpl* piece = result->at(k);
                if (piece)
                    piece->addRef();
                pieces[used++] = piece;
            }
        }
    }
    rings.reset();
    IOruPolygon* out = nullptr;
    if (ok && used > 0) {
        if (TOruRef<COruRingCollectionImpl> all{new COruRingCollectionImpl(pieces, used)})
            out = new COruPolygonImpl(all.get());
    }
    for (long j = 0; j < used; ++j)
        oruRelease(pieces[j]);
    oruDelete(pieces);
    return out;
}
