#include "COruObjectCollectionImpl.h"

IOruObject* COruObjectCollectionImpl::clone() const {
    COruObjectCollectionImpl* copy = new COruObjectCollectionImpl(*this);
    if (copy && copy->getObjectCount() != getObjectCount()) {
        copy->release(); // no memory for the entries: no partial copy
        return nullptr;
    }
    return copy;
}
