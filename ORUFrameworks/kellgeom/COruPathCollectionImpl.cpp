#include "COruPathCollectionImpl.h"

#include "COruPathImpl.h"
#include "kellutil.h"
#include "partoffsets.h"

bool COruPathCollectionImpl::allocate(long n) {
    if (n <= 0)
        return true;
    m_ppPaths = static_cast<COruPathImpl**>(oruCalloc(static_cast<size_t>(n), sizeof(COruPathImpl*)));
    if (!m_ppPaths)
        return false;
    m_nCount = n;
    return true;
}

COruPathCollectionImpl::COruPathCollectionImpl(unsigned long n) {
    if (n > static_cast<unsigned long>(ORU_MAX_PARTS) || !allocate(static_cast<long>(n)))
        return;
    for (long i = 0; i < m_nCount; ++i)
        m_ppPaths[i] = new COruPathImpl();
}

template <class Off>
void COruPathCollectionImpl::buildFromParts(const COruPt* points, long pointCount, long partCount,
                                            const Off* offsets) {
    if (!partsValid(points, pointCount, partCount, offsets) || !allocate(partCount))
        return;
    for (long i = 0; i < partCount; ++i) {
        const long from = partOffset(offsets, i);
        const long to = (i + 1 < partCount) ? partOffset(offsets, i + 1) : pointCount;
        m_ppPaths[i] = new COruPathImpl(const_cast<COruPt*>(points + from),
                                        static_cast<unsigned long>(to - from), 0);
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
    if (!allocate(other.m_nCount))
        return;
    for (long i = 0; i < m_nCount; ++i) {
        m_ppPaths[i] = other.m_ppPaths[i];
        if (m_ppPaths[i])
            m_ppPaths[i]->addRef();
    }
}

COruPathCollectionImpl::~COruPathCollectionImpl() {
    for (long i = 0; i < m_nCount; ++i)
        oruRelease(m_ppPaths[i]);
    oruDelete(m_ppPaths);
}

IOruCurve* COruPathCollectionImpl::getObject(long i) { return getPath(i); }

int COruPathCollectionImpl::setPath(long i, COruPathImpl* path) {
    if (i < 0 || i >= m_nCount)
        return 0;
    if (path)
        path->addRef();
    oruRelease(m_ppPaths[i]);
    m_ppPaths[i] = path;
    return 1;
}

IOruPath* COruPathCollectionImpl::getPath(long i) {
    COruPathImpl* path = at(i);
    if (!path)
        return nullptr;
    path->addRef();
    return path;
}

int COruPathCollectionImpl::set(long i, IOruPath* path) {
    if (i < 0 || i >= m_nCount)
        return 0;
    if (!path)
        return setPath(i, nullptr);
    if (COruPathImpl* own = dynamic_cast<COruPathImpl*>(path))
        return setPath(i, own);
    COruPathImpl* copy = new COruPathImpl(*static_cast<IOruCurve*>(path));
    if (!copy)
        return 0;
    const int rc = setPath(i, copy);
    copy->release();
    return rc;
}

IOruObject* COruPathCollectionImpl::clone() const { return deepCopy(); }

COruPathCollectionImpl* COruPathCollectionImpl::deepCopy() const {
    COruPathCollectionImpl* copy = new COruPathCollectionImpl(0UL);
    if (!copy)
        return nullptr;
    if (!copy->allocate(m_nCount)) {
        copy->release();
        return nullptr;
    }
    for (long i = 0; i < m_nCount; ++i)
        if (m_ppPaths[i])
            copy->m_ppPaths[i] = static_cast<COruPathImpl*>(m_ppPaths[i]->clone());
    return copy;
}

int COruPathCollectionImpl::appendCopies(IOruPathCollection* other) {
    if (!other)
        return 0;
    const long add = other->getCount();
    if (add <= 0 || add > ORU_MAX_PARTS - m_nCount)
        return 0;
    COruPathImpl** grown = static_cast<COruPathImpl**>(
        oruCalloc(static_cast<size_t>(m_nCount + add), sizeof(COruPathImpl*)));
    if (!grown)
        return 0;
    for (long i = 0; i < m_nCount; ++i)
        grown[i] = m_ppPaths[i];
    for (long i = 0; i < add; ++i) {
        IOruCurve* curve = other->getObject(i);
        grown[m_nCount + i] = curve ? new COruPathImpl(*curve) : new COruPathImpl();
        oruRelease(curve);
    }
    oruDelete(m_ppPaths);
    m_ppPaths = grown;
    m_nCount += add;
    return 1;
}
