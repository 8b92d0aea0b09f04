/*
 * Joins a row and a geometry into one feature by holding a counted reference to each and
 * forwarding the field calls to the row. Either pointer may be null, so the forwarding methods
 * test the row first and answer a neutral value without it. Cloning passes each part through
 * cloneOrShare and hands the results to the ordinary constructor.
 */
#include "COruFeatureImpl.h"

#include "IOruFeatureGeometry.h"

namespace {

// A clone of `source` as a T, or `source` itself with a reference added when
// the class cannot copy itself. Null for a null source.
template <class T> TOruRef<T> cloneOrShare(T* source) {
    if (!source)
        return TOruRef<T>();
    TOruRef<IOruObject> copy(source->clone());
    // A null clone and a clone of another kind both fail this cast and lead to sharing; `copy`
    // still owns the unfitting clone and releases it.
    if (T* typed = dynamic_cast<T*>(copy.get())) {
        copy.take();
        return TOruRef<T>(typed);
    }
    return TOruRef<T>(oruWithRef(source));
}

} // namespace

COruFeatureImpl::COruFeatureImpl(IOruRow* row, IOruFeatureGeometry* geometry)
    : m_pRow(row), m_pGeometry(geometry) {
    if (m_pRow)
        m_pRow->addRef();
    if (m_pGeometry)
        m_pGeometry->addRef();
}

// The arguments are shared, not copied, so a later change to either object shows through this
// feature.
COruFeatureImpl::COruFeatureImpl(const IOruRow& row, const IOruFeatureGeometry& geometry)
    : COruFeatureImpl(const_cast<IOruRow*>(&row), const_cast<IOruFeatureGeometry*>(&geometry)) {}

COruFeatureImpl::~COruFeatureImpl() {
    oruRelease(m_pGeometry);
    oruRelease(m_pRow);
}

void COruFeatureImpl::set(IOruFeatureGeometry* geometry) {
    if (geometry)
        oruReplace(m_pGeometry, geometry);
}

void COruFeatureImpl::setGeometry(IOruFeatureGeometry* geometry) {
    oruReplace(m_pGeometry, geometry);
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

// The caller owns the added reference and must release it, unlike the pointer from row().
IOruFeatureGeometry* COruFeatureImpl::getGeometry() const {
    if (m_pGeometry)
        m_pGeometry->addRef();
    return m_pGeometry;
}

IOruObject* COruFeatureImpl::clone() const {
    TOruRef<IOruRow> row = cloneOrShare(m_pRow);
    TOruRef<IOruFeatureGeometry> geometry = cloneOrShare(m_pGeometry);
    // The constructor adds its own references, so the ones held by `row` and `geometry` can lapse
    // on return.
    return static_cast<IOruFeature*>(new COruFeatureImpl(row.get(), geometry.get()));
}
