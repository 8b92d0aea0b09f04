#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlSimpleFillSymbol.h"
#include "TVxlSymbol.h"

// SIMPLEFILLSYMBOL: an area fill without boundary.
class CVxlSimpleFillSymbol : public TVxlSymbol<IVxlSimpleFillSymbol, VXL_IID_SIMPLEFILLSYMBOL> {
  public:
    explicit CVxlSimpleFillSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getInterval() override { return &m_attrs[A_INTERVAL]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }

    // Attributes in reading order.
    enum Attr { A_TYPE, A_COLOR, A_TRANSPARENCY, A_ANTIALIASING, A_OVERLAP, A_INTERVAL, A_COUNT };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
