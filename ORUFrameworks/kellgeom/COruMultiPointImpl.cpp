/*
 * Implements a multipoint on top of a point collection on which it holds one reference. Counting
 * and point access go to that collection, while intersect and clip are passed to shared geometry
 * functions. Adding points recalculates the cached envelope.
 */
#include "COruMultiPointImpl.h"

#include "COruPointCollectionImpl.h"
#include "IOruEnvelope.h"
#include "IOruPolygon.h"
#include "kellgeomops.h"
#include "kellutil.h"
#include "shapegeom.h"

COruMultiPointImpl::COruMultiPointImpl() : m_pPoints(new COruPointCollectionImpl(0UL)) {}

// A collection passed in gets its own reference here, which the destructor releases; one created
// here already carries that reference.
COruMultiPointImpl::COruMultiPointImpl(COruPointCollectionImpl* points) : m_pPoints(points) {
    if (m_pPoints)
        m_pPoints->addRef();
    else
        m_pPoints = new COruPointCollectionImpl(0UL);
}

COruMultiPointImpl::COruMultiPointImpl(COruPt* points, unsigned long n, int takeOver)
    : m_pPoints(new COruPointCollectionImpl(points, n, takeOver)) {}

// The envelope base is default-constructed, so the copy starts without a cached envelope and
// calculates one when first asked.
COruMultiPointImpl::COruMultiPointImpl(const COruMultiPointImpl& other)
    : TOruObject(other), COruEnvelopeMixin(), COruAllocated() {
    m_pPoints = other.m_pPoints ? new COruPointCollectionImpl(*other.m_pPoints)
                                : new COruPointCollectionImpl(0UL);
}

COruMultiPointImpl::~COruMultiPointImpl() {
    oruRelease(m_pPoints);
}

int COruMultiPointImpl::isEmpty() {
    return getCount() == 0 ? 1 : 0;
}

long COruMultiPointImpl::getCount() {
    return m_pPoints ? m_pPoints->count() : 0;
}

IOruFeatureGeometry* COruMultiPointImpl::intersect(IOruPolygon* other) {
    return intersectFeatureGeometry(this, other, nullptr);
}

IOruFeatureGeometry* COruMultiPointImpl::clip(IOruEnvelope* rect) {
    return clipFeatureGeometry(this, rect, nullptr);
}

IOruPoint* COruMultiPointImpl::getPoint(long i) {
    return m_pPoints ? m_pPoints->getPoint(i) : nullptr;
}

IOruPointCollection* COruMultiPointImpl::getPoints() {
    if (!m_pPoints)
        return nullptr;
    // The caller receives a reference of its own and shares the live collection, not a copy.
    m_pPoints->addRef();
    return m_pPoints;
}

int COruMultiPointImpl::ConvertToSgShape(SG_SHAPE shape) {
    const long n = getCount();
    // The count is passed on as a 32-bit integer, so a larger one is refused before the cast could
    // cut it.
    if (n > INT32_MAX)
        return SG_TOO_MANY_POINTS;
    SG_POINT* pts = nullptr;
    // Without points no array is allocated, and the generator is called with a count of 0 and a
    // null pointer.
    if (n > 0) {
        pts = static_cast<SG_POINT*>(oruMalloc(static_cast<size_t>(n) * sizeof(SG_POINT)));
        if (!pts)
            return SG_OUT_OF_MEMORY;
        for (long i = 0; i < n; ++i)
            m_pPoints->getXY(i, &pts[i].x, &pts[i].y);
    }
    const int rc = SgShapeGeneratePoint(static_cast<int32_t>(n), pts, nullptr, nullptr, shape);
    // The array is only a temporary in the layout the call needs, and is freed whether or not the
    // call succeeded.
    oruDelete(pts);
    return rc;
}

IOruObject* COruMultiPointImpl::clone() const {
    return new COruMultiPointImpl(*this);
}

void COruMultiPointImpl::calcEnvelope() {
    COruPt lowerLeft, upperRight;
    if (m_pPoints)
        m_pPoints->getBounds(lowerLeft, upperRight);
    // Two opposite corners are enough to widen the envelope over all the points between them.
    addPoint(lowerLeft);
    addPoint(upperRight);
}

int COruMultiPointImpl::addPoints(IOruFeatureGeometry* other) {
    if (!other || !m_pPoints)
        return 0;
    // A geometry that does not offer the multipoint interface ends up with no collection and gives
    // 0.
    TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(other, ORU_IID_MULTIPOINT);
    TOruRef<IOruPointCollection> pts(mp ? mp->getPoints() : nullptr);
    if (!pts)
        return 0;
    // The other may be this multipoint itself: copy through a snapshot.
    COruPointCollectionImpl snapshot(pts.get());
    if (snapshot.count() == 0)
        return 0;
    if (!m_pPoints->appendPoints(&snapshot))
        return 0;
    // Reached only after a successful append, so a failed one leaves the cached envelope as it
    // was.
    updateEnvelope();
    return 1;
}
