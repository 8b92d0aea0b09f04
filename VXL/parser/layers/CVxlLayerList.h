#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerList.h"
#include "TVxlObject.h"

class COruObjectList;

// LAYERLIST: order, nodefault and dynamicfirst, and every LAYERDEF child.
class CVxlLayerList : public TVxlObject<IVxlLayerList, VXL_IID_LAYERLIST> {
  public:
    explicit CVxlLayerList(CContext* parent);
    ~CVxlLayerList() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    COruObjectList* getLayerDefs() override;
    CVxlAttrImpl* getOrder() override { return &m_order; }
    CVxlAttrImpl* getNoDefault() override { return &m_noDefault; }
    CVxlAttrImpl* getDynamicFirst() override { return &m_dynamicFirst; }

  private:
    COruObjectList* m_pLayerDefs;
    CVxlAttrImpl m_order;
    CVxlAttrImpl m_noDefault;
    CVxlAttrImpl m_dynamicFirst;
};
