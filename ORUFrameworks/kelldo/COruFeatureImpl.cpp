#include "COruFeatureImpl.h"

#include "IOruFeatureGeometry.h"

namespace {

// A clone of `source` as a T, or `source` itself with a reference added when
// the class cannot copy itself. Null for a null source.
template <class T> T* cloneOrShare(T* source) {
    if (!source)
        return nullptr;
    IOruObject* copy = source->clone();
    T* typed = copy ? dynamic_cast<T*>(copy) : nullptr;
    if (typed)
        return typed;
    if (copy)
        copy->release();
    source->addRef();
    return source;
}

} // namespace

COruFeatureImpl::COruFeatureImpl(IOruRow* row, IOruFeatureGeometry* geometry)
    : m_pRow(row), m_pGeometry(geometry) {
    if (m_pRow)
        m_pRow->addRef();
    if (m_pGeometry)
        m_pGeometry->addRef();
}

COruFeatureImpl::COruFeatureImpl(const IOruRow& row, const IOruFeatureGeometry& geometry)
    : COruFeatureImpl(const_cast<IOruRow*>(&row), const_cast<IOruFeatureGeometry*>(&geometry)) {}

COruFeatureImpl::~COruFeatureImpl() {
    oruRelease(m_pGeometry);
    oruRelease(m_pRow);
}

void COruFeatureImpl::set(IOruFeatureGeometry* geometry) {
    if (!geometry)
        return;
    geometry->addRef();
    IOruFeatureGeometry* old = m_pGeometry;
    m_pGeometry = geometry;
    if (old)
        old->release();
}

IOruField* COruFeatureImpl::getField(int i) const {
    return m_pRow ? m_pRow->getField(i) : nullptr;
}

int COruFeatureImpl::getFieldCount() const {
    return m_pRow ? m_pRow->getFieldCount() : 0;
}

COruVariant* COruFeatureImpl::getValue(int i) const {
    return m_pRow ? m_pRow->getValue(i) : nullptr;
}

int COruFeatureImpl::find(const COruUString& name) const {
    return m_pRow ? m_pRow->find(name) : -1;
}

const COruUString& COruFeatureImpl::getValueDescription(int i) const {
    return m_pRow ? m_pRow->getValueDescription(i) : m_empty;
}

IOruFeatureGeometry* COruFeatureImpl::getGeometry() const {
    if (m_pGeometry)
        m_pGeometry->addRef();
    return m_pGeometry;
}

IOruObject* COruFeatureImpl::clone() const {
    IOruRow* row = cloneOrShare(m_pRow);
    IOruFeatureGeometry* geometry = cloneOrShare(m_pGeometry);
    // A row that exists but could not be had at all (no memory) fails the copy.
    COruFeatureImpl* copy = new COruFeatureImpl(row, geometry);
    oruRelease(row);
    oruRelease(geometry);
    return static_cast<IOruFeature*>(copy);
}
