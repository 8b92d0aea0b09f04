#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlSimpleLineSymbol.h"
#include "TVxlSymbol.h"

// SIMPLELINESYMBOL: a line with a dash pattern, caps and joins.
class CVxlSimpleLineSymbol : public TVxlSymbol<IVxlSimpleLineSymbol, VXL_IID_SIMPLELINESYMBOL> {
  public:
    explicit CVxlSimpleLineSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getWidth() override { return &m_attrs[A_WIDTH]; }
    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getCapType() override { return &m_attrs[A_CAPTYPE]; }
    CVxlAttrImpl* getJoinType() override { return &m_attrs[A_JOINTYPE]; }

    // Attributes in reading order.
    enum Attr {
        A_TYPE,
        A_COLOR,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_WIDTH,
        A_OVERLAP,
        A_CAPTYPE,
        A_JOINTYPE,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
