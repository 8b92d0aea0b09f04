#pragma once

#include <vector>

#include "COruUString.h"
#include "OruObjectImpl.h"

class IOruObject;

enum { ORU_IID_LAYERDEF = 2002, ORU_IID_LAYERDEFCOLLECTION = 2003 };

// A layer definition of a request's LAYERLIST: which layer it names, its
// visibility and the renderer it draws with. The default definition is
// visible, for feature classes, and names no layer.
class LayerDefProperties : public TOruObject<IOruObject, ORU_IID_LAYERDEF>, public COruAllocated {
  public:
    LayerDefProperties() = default;
    ~LayerDefProperties() override;
    const COruUString& getId() const { return m_id; }
    const COruUString& getName() const { return m_name; }
    int isVisible() const { return m_visible; }
    int isFeatureClass() const { return m_featureClass; }
    // The symbol renderer (interface 1003) with a reference added, or null.
    IOruObject* getRenderer();

  private:
    COruUString m_id;
    COruUString m_name;
    int m_visible = 1;
    int m_featureClass = 1;
    IOruObject* m_renderer = nullptr;
};

// The layer definitions of one request, in document order.
class LayerDefPropertiesCollection : public TOruObject<IOruObject, ORU_IID_LAYERDEFCOLLECTION>,
                                     public COruAllocated {
  public:
    LayerDefPropertiesCollection() = default;
    ~LayerDefPropertiesCollection() override;
    int getCount() const { return static_cast<int>(m_defs.size()); }
    // With a reference added; null out of range.
    LayerDefProperties* get(int index);
    // Keeps the definition (reference added).
    void add(LayerDefProperties* def);

  private:
    std::vector<LayerDefProperties*> m_defs;
};
