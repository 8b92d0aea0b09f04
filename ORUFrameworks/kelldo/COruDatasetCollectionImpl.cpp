#include "COruDatasetCollectionImpl.h"

#include "COruUString.h"
#include "IOruDataset.h"

COruDatasetCollectionImpl::COruDatasetCollectionImpl(int n)
    : COruObjectCollectionMixin(n > 0 ? static_cast<unsigned long>(n) : 0ul) {}

IOruDataset* COruDatasetCollectionImpl::getDataset(int i) const {
    IOruObject* obj = getObject(i);
    if (!obj)
        return nullptr;
    IOruDataset* dataset = dynamic_cast<IOruDataset*>(obj);
    if (!dataset)
        obj->release();
    return dataset;
}

IOruObject* COruDatasetCollectionImpl::clone() const {
    COruDatasetCollectionImpl* copy = new COruDatasetCollectionImpl(*this);
    if (copy && copy->getObjectCount() != getObjectCount()) {
        copy->release(); // no memory for the entries: no partial copy
        return nullptr;
    }
    return static_cast<IOruDatasetCollection*>(copy);
}

IOruDataset* COruDatasetCollectionImpl::get(const COruUString& name) const {
    const int n = getDatasetCount();
    for (int i = 0; i < n; ++i) {
        IOruDataset* dataset = getDataset(i);
        if (!dataset)
            continue;
        if (dataset->getName() == name)
            return dataset;
        dataset->release();
    }
    return nullptr;
}
