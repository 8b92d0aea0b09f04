#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlFeatureSize.h"
#include "TVxlObject.h"

// FEATURESIZE: width, height and resolution of a feature request; all optional.
class CVxlFeatureSize : public TVxlObject<IVxlFeatureSize, VXL_IID_FEATURESIZE> {
  public:
    explicit CVxlFeatureSize(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getDPI() override { return &m_dpi; }
    CVxlAttrImpl* getHeight() override { return &m_height; }
    CVxlAttrImpl* getWidth() override { return &m_width; }

  private:
    CVxlAttrImpl m_height;
    CVxlAttrImpl m_width;
    CVxlAttrImpl m_dpi;
};
