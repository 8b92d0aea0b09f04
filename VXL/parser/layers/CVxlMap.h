#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlMap.h"
#include "TVxlObject.h"

class COruObjectList;
class CVxlPropertiesImpl;

// MAP of a service configuration: dynamic and dynamicfeature, PROPERTIES
// (required), WORKSPACES (required) and every LAYER, read in this order
// whatever the document order. Layer ids are unique within a map.
class CVxlMap : public TVxlObject<IVxlMap, VXL_IID_MAP> {
  public:
    // The attributes in reading order.
    enum Attr { A_DYNAMIC, A_DYNAMICFEATURE, A_COUNT };

    explicit CVxlMap(CContext* parent);
    ~CVxlMap() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlProperties* getProperties() override;
    COruObjectList* getWorkspaces() override;
    COruObjectList* getLayers() override;
    CVxlAttrImpl* getDynamic() override { return &m_attrs[A_DYNAMIC]; }
    CVxlAttrImpl* getDynamicFeature() override { return &m_attrs[A_DYNAMICFEATURE]; }

  private:
    int readWorkspaces(xercesc::DOMElement* workspaces, bool& mapDocument);
    bool hasLayerWithId(CVxlAttrImpl* id);

    CVxlAttrImpl m_attrs[A_COUNT];
    CVxlPropertiesImpl* m_pProperties = nullptr;
    COruObjectList* m_pWorkspaces;
    COruObjectList* m_pLayers;
};
