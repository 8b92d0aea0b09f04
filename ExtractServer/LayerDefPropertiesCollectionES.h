#pragma once

#include "COruObjectCollectionMixin.h"
#include "OruObjectImpl.h"

class COruUString;
class LayerDefPropertiesES;

enum { ORU_IID_LAYERDEFPROPERTIESCOLLECTIONES = 1008 };

// The LAYERDEF entries of a request's LAYERLIST in order, with its nodefault
// switch: whether service layers it does not name are left out.
class LayerDefPropertiesCollectionES
    : public COruObjectCollectionMixin,
      public TOruObject<IOruObject, ORU_IID_LAYERDEFPROPERTIESCOLLECTIONES>,
      public COruAllocated {
  public:
    LayerDefPropertiesCollectionES() = default;
    ~LayerDefPropertiesCollectionES() override = default;
    LayerDefPropertiesCollectionES(const LayerDefPropertiesCollectionES&) = delete;
    LayerDefPropertiesCollectionES& operator=(const LayerDefPropertiesCollectionES&) = delete;

    // A collection sharing the same entries (references added) and the same
    // nodefault.
    IOruObject* clone() const override;

    // Entry `index` with a reference added, null out of range.
    LayerDefPropertiesES* get(int index) const;
    int getCount() const { return int(getObjectCount()); }
    void add(LayerDefPropertiesES& definition);

    int getNoDefault() const { return m_noDefault; }
    void setNoDefault(int noDefault) { m_noDefault = noDefault ? 1 : 0; }

    // The first entry whose non-empty name (or id) equals the text, letter
    // case ignored; with a reference added, or null.
    LayerDefPropertiesES* FindName(const COruUString& name) const;
    LayerDefPropertiesES* FindId(const COruUString& id) const;
    // The first entry matched by the id (when not empty) or by the name
    // (when not empty).
    LayerDefPropertiesES* FindLayer(const COruUString& name, const COruUString& id) const;

  private:
    int m_noDefault = 0;
};
