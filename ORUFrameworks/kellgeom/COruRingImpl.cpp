/*
 * Wraps a path as a closed ring and derives from its points a hole mark, a signed area and a
 * centroid. New points pass through closeRingPoints, then into the path, and markByArea reads the
 * orientation back from there. The centroid and area are cached by getCentroid, so code that
 * changes the points must call clearCentroid before either is read again. Linking to an exterior
 * ring overrides the orientation, and that mark outlasts later point changes.
 */
#include "COruRingImpl.h"

#include <cstring>

#include "COruPathImpl.h"
#include "COruPointCollectionImpl.h"
#include "DoubleCompare.h"
#include "IOruEnvelope.h"
#include "kellgeomops.h"
#include "kellutil.h"

// Ownership follows outOwned: when it is true, out must be freed or handed on by whoever called.
// Four distinct corners give a new array of 5 points, while a ring whose ends agree within
// DoubleCompare's tolerance comes back as the same array, its last point not snapped to the first.
// Empty input succeeds with a null out and a count of 0.
bool closeRingPoints(COruPt* points, unsigned long n, int takeOver, COruPt*& out,
                     unsigned long& outCount, bool& outOwned) {
    out = nullptr;
    outCount = 0;
    outOwned = false;
    if (!points || n == 0) {
        if (takeOver)
            delete[] points;
        return true;
    }
    const COruPt& first = points[0];
    const COruPt& last = points[n - 1];
    if (DoubleCompare::equal(first.x, last.x) && DoubleCompare::equal(first.y, last.y)) {
        out = points;
        outCount = n;
        outOwned = takeOver != 0;
        return true;
    }
    COruPt* closed = new COruPt[n + 1];
    if (!closed) {
        if (takeOver)
            delete[] points;
        return false;
    }
    std::memcpy(static_cast<void*>(closed), points, n * sizeof(COruPt));
    closed[n] = points[0];
    if (takeOver)
        delete[] points;
    out = closed;
    outCount = n + 1;
    outOwned = true;
    return true;
}

COruRingImpl::COruRingImpl() : m_pPath(new COruPathImpl()) {}

COruRingImpl::COruRingImpl(COruPt* points, unsigned long n, int takeOver) {
    COruPt* closed = nullptr;
    unsigned long count = 0;
    bool owned = false;
    closeRingPoints(points, n, takeOver, closed, count, owned);
    // The path is told to take the array only if it is owned here; otherwise the array still
    // belongs to the caller. After a failed closing, closed is null and count 0, so the path gets
    // no points.
    m_pPath = new COruPathImpl(closed, count, owned ? 1 : 0);
    markByArea();
}

// The path is shared, not copied: if another holder changes its points, this ring's cached
// centroid and hole mark do not follow.
COruRingImpl::COruRingImpl(COruPathImpl* path) : m_pPath(path) {
    if (m_pPath)
        m_pPath->addRef();
    markByArea();
}

COruRingImpl::COruRingImpl(IOruRing& other) {
    // Copying the exterior runs this constructor again, so the whole chain of exteriors is
    // duplicated and nothing is shared with the source.
    if (TOruRef<IOruRing> exterior{other.getExteriorRing()})
        m_pExterior = new COruRingImpl(*exterior.get());
    m_nHole = other.isHole() ? 1 : 0;
    m_pPath = new COruPathImpl(static_cast<IOruCurve&>(other));
    if (COruRingImpl* own = dynamic_cast<COruRingImpl*>(&other)) {
        m_nLinkedHole = own->m_nLinkedHole;
    } else if (m_nHole) {
        // A foreign ring's mark is kept when its orientation does not give it.
        double x, y, area;
        // A foreign hole with area -1 gets 0, so later points may change its mark; one with area
        // 1, or with no usable area, gets 1 and stays a hole.
        m_nLinkedHole = (getCentroid(x, y, area) == 0 && area < 0.0) ? 0 : 1;
        clearCentroid();
    }
}

COruRingImpl::COruRingImpl(const COruRingImpl& other)
    : TOruObject(other), COruEnvelopeMixin(), COruAllocated() {
    if (other.m_pExterior)
        m_pExterior = new COruRingImpl(*other.m_pExterior);
    m_nHole = other.m_nHole;
    m_nLinkedHole = other.m_nLinkedHole;
    m_pPath = other.m_pPath ? new COruPathImpl(*other.m_pPath) : new COruPathImpl();
}

COruRingImpl::~COruRingImpl() {
    oruRelease(m_pExterior);
    oruRelease(m_pPath);
}

void COruRingImpl::markByArea() {
    if (m_nCentroidValid) {
        double x, y, area;
        m_nHole = (getCentroid(x, y, area) == 0 && area < 0.0) ? 1 : 0;
        return;
    }
    // A ring is a hole when its signed area is negative: the area's sum
    // alone, added up as getCentroid adds it (the ring's centroid is not
    // made for this; most rings are generalized right after, which drops it).
    COruPointCollectionImpl* pc = m_pPath ? m_pPath->getPointCollection() : nullptr;
    const long n = pc ? pc->count() : 0;
    if (n < 3) {
        m_nHole = 0;
        return;
    }
    const COruPt* p = pc->getPointArray();
    // Coordinates are taken relative to the first point, which keeps the products small and limits
    // rounding loss when a small ring lies far from the origin.
    const double x0 = p[0].x, y0 = p[0].y;
    double a = 0.0;
    // The point before holds over in registers (the last point before the
    // first).
    double px = p[n - 1].x - x0, py = p[n - 1].y - y0;
    for (long i = 0; i < n; ++i) {
        const double cx = p[i].x - x0, cy = p[i].y - y0;
        // The square (0,0), (1,0), (1,1), (0,1), closed, sums to a = 2, so its area is -1 and it
        // is a hole; run the other way, a is -2 and it is not.
        a += px * cy - py * cx;
        px = cx;
        py = cy;
    }
    // getCentroid's area is -a / 2, and a sum of 0 is no centroid.
    m_nHole = (a != 0.0 && -a / 2.0 < 0.0) ? 1 : 0;
}

void COruRingImpl::updateEnvelope() {
    // The path goes first, because calcEnvelope builds this ring's envelope from the path's.
    if (m_pPath)
        m_pPath->updateEnvelope();
    COruEnvelopeMixin::updateEnvelope();
}

int COruRingImpl::isEmpty() {
    return m_pPath ? m_pPath->isEmpty() : 1;
}

IOruPointCollection* COruRingImpl::getPoints() {
    return m_pPath ? m_pPath->getPoints() : nullptr;
}

IOruRing* COruRingImpl::getExteriorRing() {
    if (!m_pExterior)
        return nullptr;
    m_pExterior->addRef();
    return m_pExterior;
}

long COruRingImpl::getPointCount() const {
    return m_pPath ? m_pPath->getPointCount() : 0;
}

const COruPt* COruRingImpl::getPointArray() const {
    COruPointCollectionImpl* pc = m_pPath ? m_pPath->getPointCollection() : nullptr;
    return pc ? pc->getPointArray() : nullptr;
}

// Returns 0 on success, 1 for fewer than 3 points, 2 for a zero area and 3 without a point
// collection. Codes 1 and 3 leave all outputs untouched and code 2 sets only area, so callers must
// test the result before reading them.
int COruRingImpl::getCentroid(double& x, double& y, double& area) {
    COruPointCollectionImpl* pc = m_pPath ? m_pPath->getPointCollection() : nullptr;
    if (!pc)
        return 3;
    const long n = pc->count();
    if (n < 3)
        return 1;
    if (!m_nCentroidValid) {
        const COruPt* p = pc->getPointArray();
        const double x0 = p[0].x, y0 = p[0].y;
        double a = 0.0, sx = 0.0, sy = 0.0;
        for (long i = 0; i < n; ++i) {
            const COruPt& prev = p[i == 0 ? n - 1 : i - 1];
            const double px = prev.x - x0, py = prev.y - y0;
            const double cx = p[i].x - x0, cy = p[i].y - y0;
            const double s = px * cy - py * cx;
            a += s;
            sx += s * (px + cx);
            sy += s * (py + cy);
        }
        if (a == 0.0) {
            m_dArea = 0.0;
            m_nCentroidResult = 2;
        } else {
            m_dArea = -a / 2.0;
            // For the closed unit square at the origin, run counter-clockwise, a = 2 and sx = 3,
            // giving 3 / 6 = 0.5; adding x0 moves the result back from the first point.
            m_dCentroidX = sx / (3.0 * a) + x0;
            m_dCentroidY = sy / (3.0 * a) + y0;
            m_nCentroidResult = 0;
        }
        // A zero area is cached as well, so a degenerate ring is not summed again on each call.
        m_nCentroidValid = 1;
    }
    area = m_dArea;
    if (m_nCentroidResult == 0) {
        x = m_dCentroidX;
        y = m_dCentroidY;
    }
    return m_nCentroidResult;
}

IOruObject* COruRingImpl::clone() const {
    TOruRef<COruPathImpl> path(m_pPath ? static_cast<COruPathImpl*>(m_pPath->clone())
                                       : new COruPathImpl());
    if (!path)
        return nullptr;
    COruRingImpl* ring = new COruRingImpl(path.get());
    if (!ring)
        return nullptr;
    if (m_pExterior) {
        TOruRef<COruRingImpl> exterior(static_cast<COruRingImpl*>(m_pExterior->clone()));
        ring->setExteriorRing(exterior.get());
    }
    // The marks are copied last because setExteriorRing has just set both to 1.
    ring->m_nHole = m_nHole;
    ring->m_nLinkedHole = m_nLinkedHole;
    return ring;
}

void COruRingImpl::calcEnvelope() {
    if (!m_pPath)
        return;
    if (TOruRef<IOruEnvelope> e{m_pPath->getEnvelope()})
        addEnvelope(*e.get());
}

int COruRingImpl::set(const COruPt* points, unsigned long n) {
    if (!m_pPath) {
        m_pPath = new COruPathImpl();
        if (!m_pPath)
            return 0;
    }
    COruPt* closed = nullptr;
    unsigned long count = 0;
    bool owned = false;
    // The caller keeps its array: closeRingPoints only reads it without takeOver.
    if (!closeRingPoints(const_cast<COruPt*>(points), n, 0, closed, count, owned))
        return 0;
    const int rc = m_pPath->set(closed, static_cast<long>(count));
    // The path was not given the array to keep, so a closed copy made here is freed whether or not
    // the path accepted it.
    if (owned)
        delete[] closed;
    if (!rc)
        return 0;
    // This must come before markByArea, which trusts a valid cache and would otherwise mark the
    // ring by its old area.
    clearCentroid();
    if (m_nLinkedHole)
        m_nHole = 1;
    else
        markByArea();
    return 1;
}

int COruRingImpl::setExteriorRing(COruRingImpl* exterior) {
    // The walk up from exterior finds this ring if it is already an ancestor, or is exterior
    // itself; a cycle of references would never be released.
    for (COruRingImpl* r = exterior; r; r = r->m_pExterior)
        if (r == this)
            return 0;
    m_nHole = 1;
    m_nLinkedHole = 1;
    // The new reference is added before the old one is dropped, so passing the current exterior
    // again cannot destroy it in between.
    if (exterior)
        exterior->addRef();
    oruRelease(m_pExterior);
    m_pExterior = exterior;
    return 1;
}

long COruRingImpl::generalize(double tolerance) {
    const long n = m_pPath ? m_pPath->generalize(tolerance) : 0;
    // Only the cached centroid is dropped; the hole mark stays as it was before the points were
    // thinned.
    clearCentroid();
    return n;
}

int COruRingImpl::densify(double step) {
    const int rc = m_pPath ? m_pPath->densify(step) : 0;
    clearCentroid();
    return rc;
}

int COruRingImpl::toShape(SG_SHAPE shape, double t) {
    const long n = getPointCount();
    // The limit keeps n + 1 within the 32-bit count the shape call takes; the extra slot leaves
    // room for a closing point.
    if (n > INT32_MAX - 1)
        return SG_TOO_MANY_POINTS;
    SG_POINT* pts =
        static_cast<SG_POINT*>(oruMalloc(static_cast<size_t>(n + 1) * sizeof(SG_POINT)));
    if (!pts)
        return SG_OUT_OF_MEMORY;
    const long w = weedRingPoints(getPointArray(), n, t, pts);
    const int rc =
        SgShapeGeneratePolygon(static_cast<int32_t>(w), 1, nullptr, pts, nullptr, nullptr, shape);
    oruDelete(pts);
    return rc;
}
