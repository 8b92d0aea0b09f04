/*
 * Pairs a shared, reference-counted geometry with a relation and two flags.
 */
#include "COruSpatialFilterImpl.h"

#include "IOruGeometry.h"

COruSpatialFilterImpl::COruSpatialFilterImpl(const IOruGeometry& geometry, int relation)
    : m_nRelation(relation), m_pGeometry(const_cast<IOruGeometry*>(&geometry)) {
    m_pGeometry->addRef();
}

COruSpatialFilterImpl::~COruSpatialFilterImpl() {
    oruRelease(m_pGeometry);
}

IOruGeometry* COruSpatialFilterImpl::getGeometry() const {
    m_pGeometry->addRef();
    return m_pGeometry;
}

// Null is ignored, so the geometry set by the constructor is never lost; getGeometry() and clone()
// use it unchecked.
void COruSpatialFilterImpl::setGeometry(IOruGeometry* geometry) {
    if (geometry)
        oruReplace(m_pGeometry, geometry);
}

IOruObject* COruSpatialFilterImpl::clone() const {
    // The geometry is shared, so changing it in place shows in both filters.
    COruSpatialFilterImpl* copy = new COruSpatialFilterImpl(*m_pGeometry, m_nRelation);
    if (copy) {
        copy->m_nExtentFlag = m_nExtentFlag;
        copy->m_nClip = m_nClip;
    }
    return static_cast<IOruSpatialFilter*>(copy);
}
