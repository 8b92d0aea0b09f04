/*
 * Keeps a polygon's rings in one array of references and fills it by sharing rings, copying them
 * or cutting a point array into runs. Raw points go from buildFromOffsets through setRingPoints
 * into a new ring, whose constructor closes them and sets the hole mark, and setRing then stores
 * that ring. Collections that share rings see each other's in-place changes to a ring, while clone
 * and appendCopies make new rings.
 */
#include "COruRingCollectionImpl.h"

#include "COruRingImpl.h"
#include "kellutil.h"
#include "partoffsets.h"

COruRingCollectionImpl::COruRingCollectionImpl(unsigned long n) {
    // The limit is tested while n is still unsigned, so a huge value cannot turn negative in the
    // cast; a refused n leaves the collection empty.
    if (n > static_cast<unsigned long>(ORU_MAX_PARTS) || !m_items.allocate(static_cast<long>(n)))
        return;
    for (long i = 0; i < m_items.count(); ++i)
        m_items.adopt(i, new COruRingImpl());
}

template <class Off>
void COruRingCollectionImpl::buildFromOffsets(const COruPt* points, long pointCount, long ringCount,
                                              const Off* offsets) {
    if (!partsValid(points, pointCount, ringCount, offsets) || !m_items.allocate(ringCount))
        return;
    for (long i = 0; i < ringCount; ++i) {
        const long from = partOffset(offsets, i);
        // With offsets 0 and 5 and 9 points, ring 0 gets points 0 to 4; ring 1 has no next offset,
        // so it runs to pointCount and gets points 5 to 8.
        const long to = (i + 1 < ringCount) ? partOffset(offsets, i + 1) : pointCount;
        setRingPoints(i, const_cast<COruPt*>(points + from), to - from);
    }
}

COruRingCollectionImpl::COruRingCollectionImpl(const COruPt* points, long pointCount,
                                               long ringCount, const long* ringOffsets) {
    buildFromOffsets(points, pointCount, ringCount, ringOffsets);
}

COruRingCollectionImpl::COruRingCollectionImpl(const COruPt* points, long pointCount,
                                               long ringCount, const unsigned long* ringOffsets) {
    buildFromOffsets(points, pointCount, ringCount, ringOffsets);
}

COruRingCollectionImpl::COruRingCollectionImpl(COruRingImpl** rings, long count) {
    if (rings && count > 0)
        m_items.share(rings, count);
}

COruRingCollectionImpl::COruRingCollectionImpl(const COruRingCollectionImpl& other)
    : TOruObject(other), COruAllocated() {
    m_items.share(other.m_items);
}

COruRingCollectionImpl::~COruRingCollectionImpl() = default;

IOruCurve* COruRingCollectionImpl::getObject(long i) {
    return getRing(i);
}

int COruRingCollectionImpl::setRing(long i, COruRingImpl* ring) {
    return m_items.set(i, ring);
}

int COruRingCollectionImpl::setRingPoints(long i, COruPt* points, long n) {
    if (!m_items.inRange(i))
        return 0;
    // Passing 0 for takeOver leaves the array with the caller. The local reference ends on return,
    // so the entry lives on by its own.
    TOruRef<COruRingImpl> ring(
        new COruRingImpl(points, n > 0 ? static_cast<unsigned long>(n) : 0UL, 0));
    if (!ring)
        return 0;
    return setRing(i, ring.get());
}

IOruRing* COruRingCollectionImpl::getRing(long i) {
    return m_items.get(i);
}

int COruRingCollectionImpl::set(long i, IOruRing* ring) {
    return m_items.setOwnOrCopy(i, ring, [](IOruRing& r) { return new COruRingImpl(r); });
}

IOruObject* COruRingCollectionImpl::clone() const {
    TOruRef<COruRingCollectionImpl> copy(new COruRingCollectionImpl(0UL));
    if (!copy || !m_items.cloneInto(copy->m_items))
        return nullptr;
    return copy.take();
}

int COruRingCollectionImpl::appendCopies(IOruRingCollection* other) {
    if (!other)
        return 0;
    const long add = other->getCount();
    // Comparing with the room left avoids a sum of the two counts that could overflow.
    if (add <= 0 || add > ORU_MAX_PARTS - m_items.count())
        return 0;
    return m_items.append(add,
                          [other](long k) -> COruRingImpl* {
                              TOruRef<IOruRing> ring(other->getRing(k));
                              return ring ? new COruRingImpl(*ring.get()) : nullptr;
                          })
               ? 1
               : 0;
}

void COruRingCollectionImpl::setExteriorRingOfAll(COruRingImpl* exterior) {
    // An exterior that is itself in this collection is refused by setExteriorRing's cycle check
    // and keeps its mark.
    for (long i = 0; i < m_items.count(); ++i)
        if (COruRingImpl* ring = m_items.at(i))
            ring->setExteriorRing(exterior);
}
