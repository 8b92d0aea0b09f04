#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlImageSize.h"
#include "TVxlObject.h"

// IMAGESIZE: image and print size, resolution and two switches; all optional.
class CVxlImageSize : public TVxlObject<IVxlImageSize, VXL_IID_IMAGESIZE> {
  public:
    explicit CVxlImageSize(CContext* parent);
    // The map properties of a layout pass 1, all others 0; kept only.
    CVxlImageSize(int flag, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getDPI() override { return &m_dpi; }
    CVxlAttrImpl* getScaleSymbols() override { return &m_scaleSymbols; }
    CVxlAttrImpl* getHeight() override { return &m_height; }
    CVxlAttrImpl* getWidth() override { return &m_width; }
    CVxlAttrImpl* getPrintHeight() override { return &m_printHeight; }
    CVxlAttrImpl* getPrintWidth() override { return &m_printWidth; }
    CVxlAttrImpl* getAdjustAccuracy() override { return &m_adjustAccuracy; }

  private:
    CVxlAttrImpl m_height;
    CVxlAttrImpl m_width;
    CVxlAttrImpl m_printHeight;
    CVxlAttrImpl m_printWidth;
    CVxlAttrImpl m_dpi;
    CVxlAttrImpl m_scaleSymbols;
    CVxlAttrImpl m_adjustAccuracy;
    int m_nFlag = 0;
};
