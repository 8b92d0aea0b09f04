#pragma once

#include "COruObjectCollectionMixin.h"
#include "OruObjectImpl.h"

// A general collection of objects; data sources derive their own
// collections from it and add their operations after the IOruObject ones.
class COruObjectCollectionImpl : public COruObjectCollectionMixin,
                                 public TOruObject<IOruObject>,
                                 public COruAllocated {
  public:
    COruObjectCollectionImpl() = default;
    COruObjectCollectionImpl(const COruObjectCollectionImpl& other) = default;

    // A copy whose objects are clones of these.
    IOruObject* clone() const override;
};
