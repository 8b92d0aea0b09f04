#include "COruObjectCollectionImpl.h"

IOruObject* COruObjectCollectionImpl::clone() const {
    return new COruObjectCollectionImpl(*this);
}
