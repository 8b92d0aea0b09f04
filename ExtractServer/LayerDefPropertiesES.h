#pragma once

#include "COruUString.h"
#include "OruObjectImpl.h"

class CVxlQuery;

enum { ORU_IID_LAYERDEFPROPERTIESES = 1007 };

// One LAYERDEF of an extract request's LAYERLIST: which service layer it
// names (by name or id), whether that layer is extracted, and a query of
// the request's own for it.
class LayerDefPropertiesES : public TOruObject<IOruObject, ORU_IID_LAYERDEFPROPERTIESES>,
                             public COruAllocated {
  public:
    LayerDefPropertiesES() = default;
    ~LayerDefPropertiesES() override;
    LayerDefPropertiesES(const LayerDefPropertiesES&) = delete;
    LayerDefPropertiesES& operator=(const LayerDefPropertiesES&) = delete;

    COruUString& getName() { return m_name; }
    COruUString& getId() { return m_id; }
    void setName(const COruUString& name) { m_name = name; }
    void setId(const COruUString& id) { m_id = id; }
    int getVisible() const { return m_visible; }
    void setVisible(int visible) { m_visible = visible ? 1 : 0; }
    // With a reference added, or null.
    CVxlQuery* getQuery();
    // Holds the query (a reference added; null allowed).
    void setQuery(CVxlQuery* query);

  private:
    COruUString m_name;
    COruUString m_id;
    int m_visible = 1;
    CVxlQuery* m_query = nullptr;
};
