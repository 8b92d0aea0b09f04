#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerUnknownExtension.h"
#include "TVxlObject.h"

// EXTENSION of a type the protocol does not interpret: its type (required)
// and the whole element kept as text for writing it back.
class CVxlLayerUnknownExtension
    : public TVxlObject<IVxlLayerUnknownExtension, VXL_IID_LAYEREXTENSION,
                        VXL_IID_LAYERUNKNOWNEXTENSION> {
  public:
    // The attributes in reading order.
    enum Attr { A_TYPE, A_COUNT };

    explicit CVxlLayerUnknownExtension(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getExtString() override { return &m_extString; }

  private:
    CVxlAttrImpl m_extString;
    CVxlAttrImpl m_attrs[A_COUNT];
};
