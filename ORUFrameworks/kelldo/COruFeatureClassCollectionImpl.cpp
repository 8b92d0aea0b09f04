/*
 * Reads entries of the shared object array as feature classes, answering null for an object of
 * another kind, and clones the whole collection or nothing.
 */
#include "COruFeatureClassCollectionImpl.h"

#include "IOruFeatureClass.h"

COruFeatureClassCollectionImpl::COruFeatureClassCollectionImpl(int n)
    : COruObjectCollectionMixin(n > 0 ? static_cast<unsigned long>(n) : 0ul) {}

IOruFeatureClass* COruFeatureClassCollectionImpl::get(int i) const {
    return getObjectAs<IOruFeatureClass>(i);
}

IOruObject* COruFeatureClassCollectionImpl::clone() const {
    return static_cast<IOruFeatureClassCollection*>(completeCopy(*this));
}
