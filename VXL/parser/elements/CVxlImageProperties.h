#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlImageProperties.h"
#include "TVxlObject.h"

// IMAGEPROPERTIES of an image layer: transcolor and/or transparency.
class CVxlImageProperties : public TVxlObject<IVxlImageProperties, VXL_IID_IMAGEPROPERTIES> {
  public:
    explicit CVxlImageProperties(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getTransColor() override { return &m_transColor; }
    CVxlAttrImpl* getTransparency() override { return &m_transparency; }

  private:
    CVxlAttrImpl m_transColor;
    CVxlAttrImpl m_transparency;
};
