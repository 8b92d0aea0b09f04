/*
 * Sizes, clones and reads the filter collection through COruObjectCollectionMixin.
 */
#include "COruSpatialFilterArrayImpl.h"

#include "IOruSpatialFilter.h"

// Cast unsigned, a negative n would become a huge count.
COruSpatialFilterArrayImpl::COruSpatialFilterArrayImpl(int n)
    : COruObjectCollectionMixin(n > 0 ? static_cast<unsigned long>(n) : 0ul) {}

IOruObject* COruSpatialFilterArrayImpl::clone() const {
    return completeCopy(*this);
}

IOruSpatialFilter* COruSpatialFilterArrayImpl::getFilter(int i) const {
    return getObjectAs<IOruSpatialFilter>(i);
}
