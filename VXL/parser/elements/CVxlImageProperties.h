#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlImageProperties.h"
#include "TVxlObject.h"

// IMAGEPROPERTIES of an image layer: transcolor and/or transparency.
class CVxlImageProperties : public TVxlObject<IVxlImageProperties, VXL_IID_IMAGEPROPERTIES> {
  public:
    // The attributes in reading order.
    enum Attr { A_TRANSCOLOR, A_TRANSPARENCY, A_COUNT };

    explicit CVxlImageProperties(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getTransColor() override { return &m_attrs[A_TRANSCOLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
