/*
 * Clones the collection whole, or answers null when its entry array cannot be allocated.
 */
#include "COruObjectCollectionImpl.h"

IOruObject* COruObjectCollectionImpl::clone() const {
    return completeCopy(*this);
}
