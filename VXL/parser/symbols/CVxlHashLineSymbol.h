#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlHashLineSymbol.h"
#include "TVxlSymbol.h"

// HASHLINESYMBOL: a line drawn with cross ticks.
class CVxlHashLineSymbol : public TVxlSymbol<IVxlHashLineSymbol, VXL_IID_HASHLINESYMBOL> {
  public:
    explicit CVxlHashLineSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getInterval() override { return &m_attrs[A_INTERVAL]; }
    CVxlAttrImpl* getWidth() override { return &m_attrs[A_WIDTH]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }
    CVxlAttrImpl* getLineThickness() override { return &m_attrs[A_LINETHICKNESS]; }
    CVxlAttrImpl* getTickThickness() override { return &m_attrs[A_TICKTHICKNESS]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }

    // Attributes in reading order.
    enum Attr {
        A_TYPE,
        A_COLOR,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_WIDTH,
        A_OVERLAP,
        A_INTERVAL,
        A_LINETHICKNESS,
        A_TICKTHICKNESS,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
