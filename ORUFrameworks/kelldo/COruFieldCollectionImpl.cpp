#include "COruFieldCollectionImpl.h"

#include "COruUString.h"
#include "IOruField.h"

COruFieldCollectionImpl::COruFieldCollectionImpl(int n)
    : COruObjectCollectionMixin(n > 0 ? static_cast<unsigned long>(n) : 0ul) {}

COruFieldCollectionImpl::COruFieldCollectionImpl(IOruObject** fields, unsigned long n)
    : COruObjectCollectionMixin(fields, n) {}

IOruField* COruFieldCollectionImpl::getField(int i) const {
    IOruObject* obj = getObject(i);
    if (!obj)
        return nullptr;
    IOruField* field = dynamic_cast<IOruField*>(obj);
    if (!field)
        obj->release();
    return field;
}

int COruFieldCollectionImpl::find(const COruUString& name) const {
    const int n = getFieldCount();
    for (int i = 0; i < n; ++i) {
        IOruField* field = getField(i);
        if (!field)
            continue;
        const bool match = field->getName().isEqualTo(name);
        field->release();
        if (match)
            return i;
    }
    return -1;
}

IOruField* COruFieldCollectionImpl::get(const COruUString& name) const {
    const int i = find(name);
    return i < 0 ? nullptr : getField(i);
}

IOruObject* COruFieldCollectionImpl::clone() const {
    COruFieldCollectionImpl* copy = new COruFieldCollectionImpl(*this);
    if (copy && copy->getObjectCount() != getObjectCount()) {
        copy->release(); // no memory for the entries: no partial copy
        return nullptr;
    }
    return static_cast<IOruFieldCollection*>(copy);
}
