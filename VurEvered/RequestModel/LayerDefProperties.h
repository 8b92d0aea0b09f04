#pragma once

// A layer definition of a request's LAYERLIST: which layer it names, its
// visibility, its feature type, an extra query and a replacement renderer;
// and the request's list of them.

#include <vector>

#include "COruUString.h"
#include "OruObjectImpl.h"

class CVxlQuery;
class IOruObject;
#include "IOruSymbolRenderer.h"

enum { ORU_IID_LAYERDEF = 2002, ORU_IID_LAYERDEFCOLLECTION = 2003 };

class LayerDefProperties : public TOruObject<IOruObject, ORU_IID_LAYERDEF>, public COruAllocated {
  public:
    LayerDefProperties() = default;
    ~LayerDefProperties() override;
    IOruObject* clone() const override;

    const COruUString& getId() const { return m_id; }
    const COruUString& getName() const { return m_name; }
    int getVisible() const { return m_visible; }
    int isVisible() const { return m_visible; }
    // The feature type: 1 point, 2 line, 3 polygon.
    int getFeatureClass() const { return m_featureType; }
    int isFeatureClass() const { return m_featureType; }
    // The replacement renderer with a reference added, or null.
    IOruSymbolRenderer* getRenderer();
    // The definition's query (not referenced), or null.
    CVxlQuery* getQuery() const { return m_query; }

    void setId(const COruUString& id) { m_id = id; }
    void setName(const COruUString& name) { m_name = name; }
    void setVisible(int visible) { m_visible = visible; }
    void setFeatureType(int type) { m_featureType = type; }
    void setRenderer(IOruSymbolRenderer* renderer);
    void setQuery(CVxlQuery* query);

  private:
    COruUString m_name;
    COruUString m_id;
    int m_visible = 1;
    IOruSymbolRenderer* m_renderer = nullptr;
    CVxlQuery* m_query = nullptr;
    int m_featureType = 1;
};

class LayerDefPropertiesCollection : public TOruObject<IOruObject, ORU_IID_LAYERDEFCOLLECTION>,
                                     public COruAllocated {
  public:
    LayerDefPropertiesCollection() = default;
    ~LayerDefPropertiesCollection() override;
    IOruObject* clone() const override;

    int getCount() const { return static_cast<int>(m_defs.size()); }
    // With a reference added; null out of range.
    LayerDefProperties* get(int index);
    // Keeps the definition (reference added).
    void add(LayerDefProperties* def);
    // The first definition whose (non-empty) name or id is the text, or
    // that matches either (id first); reference added, or null.
    LayerDefProperties* FindName(const COruUString& name);
    LayerDefProperties* FindId(const COruUString& id);
    LayerDefProperties* FindLayer(const COruUString& name, const COruUString& id);
    int isOrdered() const { return m_ordered; }
    int isNoDefault() const { return m_noDefault; }
    void setOrdered(int on) { m_ordered = on; }
    void setNoDefault(int on) { m_noDefault = on; }

  private:
    std::vector<LayerDefProperties*> m_defs;
    int m_ordered = 0;
    int m_noDefault = 0;
};
