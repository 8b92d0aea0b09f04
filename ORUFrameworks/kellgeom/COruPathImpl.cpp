/*
 * Holds one run of points in a reference-counted collection and forwards counting, thinning and
 * densifying to it. Several paths can hold the same collection, so a change made through one path
 * shows in the others. Constructors either create a collection or add a reference to a given one,
 * and the destructor gives back that one reference. A path may also have no collection, which the
 * methods treat as zero points.
 */
#include "COruPathImpl.h"

#include "COruPointCollectionImpl.h"

COruPathImpl::COruPathImpl() : m_pPoints(new COruPointCollectionImpl(0UL)) {}

COruPathImpl::COruPathImpl(COruPt* points, unsigned long n, int takeOver)
    : m_pPoints(new COruPointCollectionImpl(points, n, takeOver)) {}

COruPathImpl::COruPathImpl(COruPointCollectionImpl* points) : m_pPoints(points) {
    if (m_pPoints)
        m_pPoints->addRef();
}

COruPathImpl::COruPathImpl(IOruCurve& curve) {
    // getPoints hands over a reference, which src gives back on leaving the constructor; the path
    // keeps only its own copy of the points.
    TOruRef<IOruPointCollection> src(curve.getPoints());
    m_pPoints = new COruPointCollectionImpl(src.get());
}

COruPathImpl::COruPathImpl(const COruPathImpl& other)
    : TOruObject(other), COruEnvelopeMixin(other), COruAllocated() {
    if (other.m_pPoints)
        m_pPoints = new COruPointCollectionImpl(*other.m_pPoints);
}

COruPathImpl& COruPathImpl::operator=(const COruPathImpl& other) {
    if (this != &other) {
        // The new reference is taken before the old one is dropped, so the count of a collection
        // that both paths already share never dips.
        COruPointCollectionImpl* keep = other.m_pPoints;
        if (keep)
            keep->addRef();
        oruRelease(m_pPoints);
        m_pPoints = keep;
    }
    return *this;
}

COruPathImpl::~COruPathImpl() {
    oruRelease(m_pPoints);
}

int COruPathImpl::isEmpty() {
    return getPointCount() == 0 ? 1 : 0;
}

long COruPathImpl::getPointCount() const {
    return m_pPoints ? m_pPoints->count() : 0;
}

IOruPointCollection* COruPathImpl::getPoints() {
    if (!m_pPoints)
        return nullptr;
    m_pPoints->addRef();
    return m_pPoints;
}

IOruObject* COruPathImpl::clone() const {
    // The local reference owns the fresh clone until the new path has added its own; when it goes,
    // the path is the only holder left.
    TOruRef<COruPointCollectionImpl> points(
        m_pPoints ? static_cast<COruPointCollectionImpl*>(m_pPoints->clone()) : nullptr);
    return new COruPathImpl(points.get());
}

void COruPathImpl::calcEnvelope() {
    COruPt lowerLeft, upperRight;
    if (m_pPoints)
        m_pPoints->getBounds(lowerLeft, upperRight);
    addPoint(lowerLeft);
    addPoint(upperRight);
}

int COruPathImpl::set(const COruPt* points, long n) {
    if (!m_pPoints) {
        m_pPoints = new COruPointCollectionImpl(0UL);
        if (!m_pPoints)
            return 0;
    }
    // On failure the old points are still in place, so the envelope is left alone and keeps
    // matching them.
    if (!m_pPoints->setPoints(points, n))
        return 0;
    updateEnvelope();
    return 1;
}

// Works on the points only. The cached envelope is not refreshed here;
// COruPolylineImpl::generalize calls updateEnvelope once all its paths are done.
long COruPathImpl::generalize(double tolerance) {
    return m_pPoints ? m_pPoints->generalize(tolerance) : 0;
}

int COruPathImpl::densify(double step) {
    return m_pPoints ? m_pPoints->densify(step) : 0;
}
