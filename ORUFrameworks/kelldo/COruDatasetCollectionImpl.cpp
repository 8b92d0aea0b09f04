/*
 * Gives typed access to a shared object collection: lookup by index, search by name and a full
 * copy.
 */
#include "COruDatasetCollectionImpl.h"

#include "COruUString.h"
#include "IOruDataset.h"

COruDatasetCollectionImpl::COruDatasetCollectionImpl(int n)
    : COruObjectCollectionMixin(n > 0 ? static_cast<unsigned long>(n) : 0ul) {}

IOruDataset* COruDatasetCollectionImpl::getDataset(int i) const {
    return getObjectAs<IOruDataset>(i);
}

IOruObject* COruDatasetCollectionImpl::clone() const {
    return static_cast<IOruDatasetCollection*>(completeCopy(*this));
}

IOruDataset* COruDatasetCollectionImpl::get(const COruUString& name) const {
    const int n = getDatasetCount();
    for (int i = 0; i < n; ++i) {
        // Holds a reference for one pass: a mismatch is released, a match goes to the caller.
        // Empty entries are skipped.
        TOruRef<IOruDataset> dataset(getDataset(i));
        if (dataset && dataset->getName() == name)
            return dataset.take();
    }
    return nullptr;
}
