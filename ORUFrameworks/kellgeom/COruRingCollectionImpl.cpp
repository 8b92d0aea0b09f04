#include "COruRingCollectionImpl.h"

#include "COruRingImpl.h"
#include "kellutil.h"
#include "partoffsets.h"

bool COruRingCollectionImpl::allocate(long n) {
    if (n <= 0)
        return true;
    m_ppRings = static_cast<COruRingImpl**>(oruCalloc(static_cast<size_t>(n), sizeof(COruRingImpl*)));
    if (!m_ppRings)
        return false;
    m_nCount = n;
    return true;
}

COruRingCollectionImpl::COruRingCollectionImpl(unsigned long n) {
    if (n > static_cast<unsigned long>(ORU_MAX_PARTS) || !allocate(static_cast<long>(n)))
        return;
    for (long i = 0; i < m_nCount; ++i)
        m_ppRings[i] = new COruRingImpl();
}

template <class Off>
void COruRingCollectionImpl::buildFromOffsets(const COruPt* points, long pointCount,
                                              long ringCount, const Off* offsets) {
    if (!partsValid(points, pointCount, ringCount, offsets) || !allocate(ringCount))
        return;
    for (long i = 0; i < ringCount; ++i) {
        const long from = partOffset(offsets, i);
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
    if (!rings || count <= 0 || !allocate(count))
        return;
    for (long i = 0; i < m_nCount; ++i) {
        m_ppRings[i] = rings[i];
        if (m_ppRings[i])
            m_ppRings[i]->addRef();
    }
}

COruRingCollectionImpl::COruRingCollectionImpl(const COruRingCollectionImpl& other)
    : TOruObject(other), COruAllocated() {
    if (!allocate(other.m_nCount))
        return;
    for (long i = 0; i < m_nCount; ++i) {
        m_ppRings[i] = other.m_ppRings[i];
        if (m_ppRings[i])
            m_ppRings[i]->addRef();
    }
}

COruRingCollectionImpl::~COruRingCollectionImpl() {
    for (long i = 0; i < m_nCount; ++i)
        oruRelease(m_ppRings[i]);
    oruDelete(m_ppRings);
}

IOruCurve* COruRingCollectionImpl::getObject(long i) { return getRing(i); }

int COruRingCollectionImpl::setRing(long i, COruRingImpl* ring) {
    if (i < 0 || i >= m_nCount)
        return 0;
    if (ring)
        ring->addRef();
    oruRelease(m_ppRings[i]);
    m_ppRings[i] = ring;
    return 1;
}

int COruRingCollectionImpl::setRingPoints(long i, COruPt* points, long n) {
    if (i < 0 || i >= m_nCount)
        return 0;
    COruRingImpl* ring = new COruRingImpl(points, n > 0 ? static_cast<unsigned long>(n) : 0UL, 0);
    if (!ring)
        return 0;
    const int rc = setRing(i, ring);
    ring->release();
    return rc;
}

IOruRing* COruRingCollectionImpl::getRing(long i) {
    COruRingImpl* ring = at(i);
    if (!ring)
        return nullptr;
    ring->addRef();
    return ring;
}

int COruRingCollectionImpl::set(long i, IOruRing* ring) {
    if (i < 0 || i >= m_nCount)
        return 0;
    if (!ring)
        return setRing(i, nullptr);
    if (COruRingImpl* own = dynamic_cast<COruRingImpl*>(ring))
        return setRing(i, own);
    COruRingImpl* copy = new COruRingImpl(*ring);
    if (!copy)
        return 0;
    const int rc = setRing(i, copy);
    copy->release();
    return rc;
}

IOruObject* COruRingCollectionImpl::clone() const {
    COruRingCollectionImpl* copy = new COruRingCollectionImpl(0UL);
    if (!copy)
        return nullptr;
    if (!copy->allocate(m_nCount)) {
        copy->release();
        return nullptr;
    }
    for (long i = 0; i < m_nCount; ++i)
        if (m_ppRings[i])
            copy->m_ppRings[i] = static_cast<COruRingImpl*>(m_ppRings[i]->clone());
    return copy;
}

int COruRingCollectionImpl::appendCopies(IOruRingCollection* other) {
    if (!other)
        return 0;
    const long add = other->getCount();
    if (add <= 0 || add > ORU_MAX_PARTS - m_nCount)
        return 0;
    COruRingImpl** grown = static_cast<COruRingImpl**>(
        oruCalloc(static_cast<size_t>(m_nCount + add), sizeof(COruRingImpl*)));
    if (!grown)
        return 0;
    for (long i = 0; i < m_nCount; ++i)
        grown[i] = m_ppRings[i];
    for (long i = 0; i < add; ++i) {
        IOruRing* ring = other->getRing(i);
        grown[m_nCount + i] = ring ? new COruRingImpl(*ring) : nullptr;
        oruRelease(ring);
    }
    oruDelete(m_ppRings);
    m_ppRings = grown;
    m_nCount += add;
    return 1;
}

void COruRingCollectionImpl::setExteriorRingOfAll(COruRingImpl* exterior) {
    for (long i = 0; i < m_nCount; ++i)
        if (m_ppRings[i])
            m_ppRings[i]->setExteriorRing(exterior);
}
