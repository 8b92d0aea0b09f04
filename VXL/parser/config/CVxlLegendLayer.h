#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLegendLayer.h"
#include "TVxlObject.h"

// LAYER of a legend's LAYERS: the id of a map layer (required).
class CVxlLegendLayer : public TVxlObject<IVxlLegendLayer, VXL_IID_LEGENDLAYER> {
  public:
    // The attributes in reading order.
    enum Attr { A_ID, A_COUNT };

    explicit CVxlLegendLayer(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getID() override { return &m_attrs[A_ID]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
