/*
 * Holds the paths of a polyline as counted references in m_items, and builds them from a flat
 * point array cut up by part offsets. Copies come in different depths: the copy constructor shares
 * the path objects, deepCopy clones them, and appendCopies makes new paths from another
 * collection's points.
 */
#include "COruPathCollectionImpl.h"

#include "COruPathImpl.h"
#include "OruObjectImpl.h"
#include "kellutil.h"
#include "partoffsets.h"

COruPathCollectionImpl::COruPathCollectionImpl(unsigned long n) {
    // The limit is tested while n is still unsigned, so a huge value cannot turn negative in the
    // cast. On failure the collection stays empty.
    if (n > static_cast<unsigned long>(ORU_MAX_PARTS) || !m_items.allocate(static_cast<long>(n)))
        return;
    for (long i = 0; i < m_items.count(); ++i)
        m_items.adopt(i, new COruPathImpl());
}

// One body for both offset types. The offsets are checked before any is used, because they go
// straight into pointer arithmetic below.
template <class Off>
void COruPathCollectionImpl::buildFromParts(const COruPt* points, long pointCount, long partCount,
                                            const Off* offsets) {
    if (!partsValid(points, pointCount, partCount, offsets) || !m_items.allocate(partCount))
        return;
    for (long i = 0; i < partCount; ++i) {
        const long from = partOffset(offsets, i);
        // The last part has no following offset and runs to the end: 10 points with offsets 0 and
        // 4 give paths of 4 and 6 points.
        const long to = (i + 1 < partCount) ? partOffset(offsets, i + 1) : pointCount;
        // The const_cast only suits the constructor's parameter type; the final 0 asks it to copy
        // the points rather than take them over.
        m_items.adopt(i, new COruPathImpl(const_cast<COruPt*>(points + from),
                                          static_cast<unsigned long>(to - from), 0));
    }
}

COruPathCollectionImpl::COruPathCollectionImpl(const COruPt* points, long pointCount,
                                               long partCount, const long* partOffsets) {
    buildFromParts(points, pointCount, partCount, partOffsets);
}

COruPathCollectionImpl::COruPathCollectionImpl(const COruPt* points, long pointCount,
                                               long partCount, const unsigned long* partOffsets) {
    buildFromParts(points, pointCount, partCount, partOffsets);
}

COruPathCollectionImpl::COruPathCollectionImpl(const COruPathCollectionImpl& other)
    : TOruObject(other), COruAllocated() {
    // After this a change made inside a path shows in both collections; use deepCopy where that
    // must not happen.
    m_items.share(other.m_items);
}

COruPathCollectionImpl::~COruPathCollectionImpl() = default;

IOruCurve* COruPathCollectionImpl::getObject(long i) {
    return getPath(i);
}

int COruPathCollectionImpl::setPath(long i, COruPathImpl* path) {
    return m_items.set(i, path);
}

IOruPath* COruPathCollectionImpl::getPath(long i) {
    return m_items.get(i);
}

int COruPathCollectionImpl::set(long i, IOruPath* path) {
    return m_items.setOwnOrCopy(
        i, path, [](IOruPath& p) { return new COruPathImpl(static_cast<IOruCurve&>(p)); });
}

IOruObject* COruPathCollectionImpl::clone() const {
    return deepCopy();
}

COruPathCollectionImpl* COruPathCollectionImpl::deepCopy() const {
    // The reference holder frees the partly filled copy when cloning fails; take hands the
    // finished one to the caller.
    TOruRef<COruPathCollectionImpl> copy(new COruPathCollectionImpl(0UL));
    if (!copy || !m_items.cloneInto(copy->m_items))
        return nullptr;
    return copy.take();
}

int COruPathCollectionImpl::appendCopies(IOruPathCollection* other) {
    if (!other)
        return 0;
    const long add = other->getCount();
    // Subtracting from the limit, instead of adding the two counts, keeps the test free of
    // overflow.
    if (add <= 0 || add > ORU_MAX_PARTS - m_items.count())
        return 0;
    return m_items.append(add,
                          [other](long k) {
                              // A null entry becomes a new empty path, so the number appended
                              // still equals the other's count.
                              TOruRef<IOruCurve> curve(other->getObject(k));
                              COruPathImpl* path =
                                  curve ? new COruPathImpl(*curve.get()) : new COruPathImpl();
                              return path;
                          })
               ? 1
               : 0;
}
