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
    int inside = 0;
    int c = outcode(points[0]);
    COruPt at;
    int edge = 0;
    for (int i = 0; i + 1 < n && shape.ok(); ++i) {
        const int c0 = c;
        c = outcode(points[i + 1]);
        if (c0 & c)
            continue;
        if (std::fabs(points[i + 1].x - points[i].x) < 1e-10 &&
            std::fabs(points[i + 1].y - points[i].y) < 1e-10)
            continue;
        if (c0 != 0) {
            if (findCrossing(points[i], points[i + 1], c0, at, edge)) {
                inside = !inside;
                shape.addCrossing(at, inside, i, edge);
            } else {
                shape.missedCrossing(i);
            }
        } else {
            inside = 1;
            shape.addVertex(i);
        }
        if (c != 0) {
            if (findCrossing(points[i + 1], points[i], c, at, edge)) {
                inside = !inside;
                shape.addCrossing(at, inside, i + 1, edge);
            } else {
                shape.missedCrossing(i + 1);
            }
        } else if (i == n - 2) {
            shape.addVertex(i);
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
