#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerList.h"
#include "TVxlObject.h"

class COruObjectList;

// LAYERLIST: order, nodefault and dynamicfirst, and every LAYERDEF child.
class CVxlLayerList : public TVxlObject<IVxlLayerList, VXL_IID_LAYERLIST> {
  public:
    // The attributes in reading order.
    enum Attr { A_ORDER, A_NODEFAULT, A_DYNAMICFIRST, A_COUNT };

    explicit CVxlLayerList(CContext* parent);
    ~CVxlLayerList() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    COruObjectList* getLayerDefs() override;
    CVxlAttrImpl* getOrder() override { return &m_attrs[A_ORDER]; }
    CVxlAttrImpl* getNoDefault() override { return &m_attrs[A_NODEFAULT]; }
    CVxlAttrImpl* getDynamicFirst() override { return &m_attrs[A_DYNAMICFIRST]; }

  private:
    COruObjectList* m_pLayerDefs;
    CVxlAttrImpl m_attrs[A_COUNT];
};
