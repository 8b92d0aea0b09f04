/*
 * Stores vertices in one owned array with a 32-bit count and does the bounds checks for access by
 * index. Operations that replace the array build the new one first and free the old one last, so a
 * failure leaves the points as they were. An empty collection has a null array and count 0, a pair
 * that freePoints restores. Snapping, weeding, bounds and densifying are done by the pointalgo
 * functions on the raw array.
 */
#include "COruPointCollectionImpl.h"

#include <cstring>
#include <limits>

#include "COruPointImpl.h"
#include "IOruPointApplicator.h"
#include "pointalgo.h"

namespace {

// The count is kept in a uint32_t, so 4294967295 points still fit; one more would wrap to 0 when
// cast.
bool countFits(unsigned long n) {
    return n <= std::numeric_limits<uint32_t>::max();
}

COruPt* copyPoints(const COruPt* points, unsigned long n) {
    COruPt* copy = new COruPt[n];
    // Copies raw bytes, so COruPt must stay a plain value type that owns nothing.
    if (copy)
        std::memcpy(static_cast<void*>(copy), points, n * sizeof(COruPt));
    return copy;
}

} // namespace

COruPointCollectionImpl::COruPointCollectionImpl(unsigned long n) {
    if (n > 0 && countFits(n)) {
        m_pPoints = new COruPt[n];
        if (m_pPoints)
            m_nCount = static_cast<uint32_t>(n);
    }
}

COruPointCollectionImpl::COruPointCollectionImpl(COruPt* points, unsigned long n, int takeOver) {
    if (takeOver) {
        // With takeOver the caller has given the array away in every case, so an array that cannot
        // be kept is freed here instead of being left to the caller.
        if (points && n > 0 && countFits(n)) {
            m_pPoints = points;
            m_nCount = static_cast<uint32_t>(n);
        } else {
            delete[] points;
        }
        return;
    }
    if (points && n > 0 && countFits(n)) {
        m_pPoints = copyPoints(points, n);
        if (m_pPoints)
            m_nCount = static_cast<uint32_t>(n);
    }
}

COruPointCollectionImpl::COruPointCollectionImpl(IOruPointCollection* other) {
    if (!other)
        return;
    const long n = other->getCount();
    // The sign is tested before the cast, because a negative long would turn into a huge unsigned
    // value.
    if (n <= 0 || !countFits(static_cast<unsigned long>(n)))
        return;
    m_pPoints = new COruPt[n];
    if (!m_pPoints)
        return;
    for (long i = 0; i < n; ++i)
        other->getXY(i, &m_pPoints[i].x, &m_pPoints[i].y);
    // The count is set only after the array exists and is filled, so a failed allocation leaves an
    // empty collection.
    m_nCount = static_cast<uint32_t>(n);
}

COruPointCollectionImpl::COruPointCollectionImpl(const COruPointCollectionImpl& other)
    : TOruObject(other), COruAllocated() {
    if (other.m_nCount > 0) {
        m_pPoints = copyPoints(other.m_pPoints, other.m_nCount);
        if (m_pPoints)
            m_nCount = other.m_nCount;
    }
}

COruPointCollectionImpl::~COruPointCollectionImpl() {
    freePoints();
}

void COruPointCollectionImpl::freePoints() {
    delete[] m_pPoints;
    m_pPoints = nullptr;
    m_nCount = 0;
}

IOruPoint* COruPointCollectionImpl::getPoint(long i) {
    if (i < 0 || i >= static_cast<long>(m_nCount))
        return nullptr;
    // The point object holds its own x and y; changing it does not change the collection.
    return new COruPointImpl(m_pPoints[i]);
}

int COruPointCollectionImpl::getXY(long i, double* x, double* y) {
    if (i < 0 || i >= static_cast<long>(m_nCount))
        return 0;
    // Either pointer may be null when the caller wants just one coordinate.
    if (x)
        *x = m_pPoints[i].x;
    if (y)
        *y = m_pPoints[i].y;
    return 1;
}

int COruPointCollectionImpl::apply(IOruPointApplicator* applicator) {
    if (!applicator)
        return 0;
    // Hands over the internal array itself, not a copy; for an empty collection that is a null
    // pointer with count 0.
    return applicator->apply(m_pPoints, static_cast<int>(m_nCount));
}

IOruObject* COruPointCollectionImpl::clone() const {
    return new COruPointCollectionImpl(*this);
}

int COruPointCollectionImpl::set(long i, const COruPt& p) {
    if (i < 0 || i >= static_cast<long>(m_nCount))
        return 0;
    m_pPoints[i] = p;
    return 1;
}

int COruPointCollectionImpl::setPoints(const COruPt* points, long n) {
    if (n <= 0 || !points) {
        freePoints();
        return 1;
    }
    if (!countFits(static_cast<unsigned long>(n)))
        return 0;
    // Copying before freeing keeps the old points when the copy fails, and lets points refer to
    // this collection's own array.
    COruPt* copy = copyPoints(points, static_cast<unsigned long>(n));
    if (!copy)
        return 0;
    freePoints();
    m_pPoints = copy;
    m_nCount = static_cast<uint32_t>(n);
    return 1;
}

// Owns the given array from the call on, even when it rejects it. The array may be the one already
// held, for instance to set a new count after an edit in place; the comparisons with m_pPoints
// keep it from being freed twice or freed while still in use.
int COruPointCollectionImpl::adoptPoints(COruPt* points, long n) {
    if (n <= 0 || !points || !countFits(static_cast<unsigned long>(n))) {
        if (points != m_pPoints)
            delete[] points;
        freePoints();
        return 1;
    }
    if (points != m_pPoints)
        delete[] m_pPoints;
    m_pPoints = points;
    m_nCount = static_cast<uint32_t>(n);
    return 1;
}

int COruPointCollectionImpl::appendPoints(IOruPointCollection* other) {
    if (!other)
        return 0;
    const long add = other->getCount();
    if (add <= 0)
        return 0;
    const unsigned long total =
        static_cast<unsigned long>(m_nCount) + static_cast<unsigned long>(add);
    if (!countFits(total))
        return 0;
    // With 3 points held and 2 to add, total is 5: the old points fill slots 0 to 2 and the new
    // ones slots 3 and 4.
    COruPt* grown = new COruPt[total];
    if (!grown)
        return 0;
    if (m_nCount > 0)
        std::memcpy(static_cast<void*>(grown), m_pPoints, m_nCount * sizeof(COruPt));
    for (long i = 0; i < add; ++i)
        other->getXY(i, &grown[m_nCount + i].x, &grown[m_nCount + i].y);
    // The old array is freed only after the loop, so other may be this same collection: getXY
    // still reads the old array and the old count.
    delete[] m_pPoints;
    m_pPoints = grown;
    m_nCount = static_cast<uint32_t>(total);
    return 1;
}

void COruPointCollectionImpl::getBounds(COruPt& lowerLeft, COruPt& upperRight) const {
    getPointBounds(m_pPoints, static_cast<long>(m_nCount), lowerLeft, upperRight);
}

long COruPointCollectionImpl::generalize(double tolerance) {
    // snapAndWeed works inside the existing array and returns how many points remain. The array is
    // not reallocated; only the count shrinks.
    m_nCount =
        static_cast<uint32_t>(snapAndWeed(m_pPoints, static_cast<long>(m_nCount), tolerance));
    return static_cast<long>(m_nCount);
}

int COruPointCollectionImpl::densify(double step) {
    long n = static_cast<long>(m_nCount);
    COruPt* out = nullptr;
    // n goes in as the old count and comes back as the new one. Any result but ORU_DENSIFY_DONE
    // returns before the array is touched.
    const int rc = densifyPoints(m_pPoints, n, step, out);
    if (rc != ORU_DENSIFY_DONE)
        return rc;
    delete[] m_pPoints;
    m_pPoints = out;
    m_nCount = static_cast<uint32_t>(n);
    return 1;
}
