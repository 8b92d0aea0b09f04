#include "COruSpatialFilterArrayImpl.h"

#include "IOruSpatialFilter.h"

COruSpatialFilterArrayImpl::COruSpatialFilterArrayImpl(int n)
    : COruObjectCollectionMixin(n > 0 ? static_cast<unsigned long>(n) : 0ul) {}

IOruObject* COruSpatialFilterArrayImpl::clone() const {
    COruSpatialFilterArrayImpl* copy = new COruSpatialFilterArrayImpl(*this);
    if (copy && copy->getObjectCount() != getObjectCount()) {
        copy->release(); // no memory for the entries: no partial copy
        return nullptr;
    }
    return copy;
}

IOruSpatialFilter* COruSpatialFilterArrayImpl::getFilter(int i) const {
    IOruObject* obj = getObject(i);
    if (!obj)
        return nullptr;
    IOruSpatialFilter* filter = dynamic_cast<IOruSpatialFilter*>(obj);
    if (!filter)
        obj->release();
    return filter;
}
