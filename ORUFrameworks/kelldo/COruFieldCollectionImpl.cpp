#include "COruFieldCollectionImpl.h"

#include "COruUString.h"
#include "IOruField.h"
#include "OruDataIds.h"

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
        // Looked up per feature: a field answers its interface id, which is
        // cheaper than a cast; an entry that does not is cast all the same.
        TOruRef<IOruObject> entry(getObject(i));
        TOruRef<IOruField> field = oruQuery<IOruField>(entry.get(), ORU_IID_FIELD);
        if (!field && entry)
            field.reset(oruWithRef(dynamic_cast<IOruField*>(entry.get())));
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
