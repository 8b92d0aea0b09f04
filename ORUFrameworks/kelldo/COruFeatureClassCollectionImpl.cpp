#include "COruFeatureClassCollectionImpl.h"

#include "IOruFeatureClass.h"

COruFeatureClassCollectionImpl::COruFeatureClassCollectionImpl(int n)
    : COruObjectCollectionMixin(n > 0 ? static_cast<unsigned long>(n) : 0ul) {}

IOruFeatureClass* COruFeatureClassCollectionImpl::get(int i) const {
    IOruObject* obj = getObject(i);
    if (!obj)
        return nullptr;
    IOruFeatureClass* fc = dynamic_cast<IOruFeatureClass*>(obj);
    if (!fc)
        obj->release();
    return fc;
}

IOruObject* COruFeatureClassCollectionImpl::clone() const {
    COruFeatureClassCollectionImpl* copy = new COruFeatureClassCollectionImpl(*this);
    if (copy && copy->getObjectCount() != getObjectCount()) {
        copy->release(); // no memory for the entries: no partial copy
        return nullptr;
    }
    return static_cast<IOruFeatureClassCollection*>(copy);
}
