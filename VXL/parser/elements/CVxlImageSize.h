#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlImageSize.h"
#include "TVxlObject.h"

// IMAGESIZE: image and print size, resolution and two switches; all optional.
class CVxlImageSize : public TVxlObject<IVxlImageSize, VXL_IID_IMAGESIZE> {
  public:
    // The attributes in reading order.
    enum Attr {
        A_HEIGHT,
        A_WIDTH,
        A_PRINTWIDTH,
        A_PRINTHEIGHT,
        A_DPI,
        A_SCALESYMBOLS,
        A_ADJUSTACCURACY,
        A_COUNT
    };

    explicit CVxlImageSize(CContext* parent);
    // The map properties of a layout pass 1, all others 0; kept only.
    CVxlImageSize(int flag, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getDPI() override { return &m_attrs[A_DPI]; }
    CVxlAttrImpl* getScaleSymbols() override { return &m_attrs[A_SCALESYMBOLS]; }
    CVxlAttrImpl* getHeight() override { return &m_attrs[A_HEIGHT]; }
    CVxlAttrImpl* getWidth() override { return &m_attrs[A_WIDTH]; }
    CVxlAttrImpl* getPrintHeight() override { return &m_attrs[A_PRINTHEIGHT]; }
    CVxlAttrImpl* getPrintWidth() override { return &m_attrs[A_PRINTWIDTH]; }
    CVxlAttrImpl* getAdjustAccuracy() override { return &m_attrs[A_ADJUSTACCURACY]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    [[maybe_unused]] int m_nFlag = 0; // kept as given; no attribute reads it
};
