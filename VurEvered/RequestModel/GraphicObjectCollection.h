#pragma once

// The graphic objects of an acetate layer, each held with a reference.

#include "COruObjectCollectionMixin.h"
#include "OruObjectImpl.h"

class IOruGraphicObject;

enum { ORU_IID_GRAPHICOBJECTCOLLECTION = 1020 };

class GraphicObjectCollection : public TOruObject<IOruObject, ORU_IID_GRAPHICOBJECTCOLLECTION>,
                                public COruObjectCollectionMixin,
                                public COruAllocated {
  public:
    GraphicObjectCollection() = default;
    // Shares the objects.
    IOruObject* clone() const override;
    // With a reference added; null out of range.
    IOruGraphicObject* get(int i) const;
    int getCount() const { return int(getObjectCount()); }
    void add(const IOruGraphicObject& object);
};
