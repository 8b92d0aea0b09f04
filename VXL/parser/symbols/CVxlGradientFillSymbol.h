#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlGradientFillSymbol.h"
#include "TVxlSymbol.h"

// GRADIENTFILLSYMBOL: an area filled with a colour gradient.
class CVxlGradientFillSymbol
    : public TVxlSymbol<IVxlGradientFillSymbol, VXL_IID_GRADIENTFILLSYMBOL> {
  public:
    explicit CVxlGradientFillSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getStartColor() override { return &m_attrs[A_STARTCOLOR]; }
    CVxlAttrImpl* getFinishColor() override { return &m_attrs[A_FINISHCOLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }

    // Attributes in reading order.
    enum Attr {
        A_TYPE,
        A_STARTCOLOR,
        A_FINISHCOLOR,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_OVERLAP,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
