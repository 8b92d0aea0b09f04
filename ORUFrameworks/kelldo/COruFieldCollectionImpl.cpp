#include "COruFieldCollectionImpl.h"

#include "COruUString.h"
#include "IOruField.h"

COruFieldCollectionImpl::COruFieldCollectionImpl(int n)
    : COruObjectCollectionMixin(n > 0 ? static_cast<unsigned long>(n) : 0ul) {}

COruFieldCollectionImpl::COruFieldCollectionImpl(IOruObject** fields, unsigned long n)
    : COruObjectCollectionMixin(fields, n) {}

IOruField* COruFieldCollectionImpl::getField(int i) const {
    return getObjectAs<IOruField>(i);
}

int COruFieldCollectionImpl::find(const COruUString& name) const {
    const int n = getFieldCount();
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruField> field(getField(i));
        if (field && field->getName().isEqualTo(name))
            return i;
    }
    return -1;
}

IOruField* COruFieldCollectionImpl::get(const COruUString& name) const {
    const int i = find(name);
    return i < 0 ? nullptr : getField(i);
}

IOruObject* COruFieldCollectionImpl::clone() const {
    return static_cast<IOruFieldCollection*>(completeCopy(*this));
}
