#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlSimpleMarkerSymbol.h"
#include "TVxlSymbol.h"

// SIMPLEMARKERSYMBOL: a point drawn as a geometric marker.
class CVxlSimpleMarkerSymbol
    : public TVxlSymbol<IVxlSimpleMarkerSymbol, VXL_IID_SIMPLEMARKERSYMBOL> {
  public:
    explicit CVxlSimpleMarkerSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getWidth() override { return &m_attrs[A_WIDTH]; }
    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }
    CVxlAttrImpl* getGlowing() override { return &m_attrs[A_GLOWING]; }
    CVxlAttrImpl* getOutline() override { return &m_attrs[A_OUTLINE]; }
    CVxlAttrImpl* getBlockout() override { return &m_attrs[A_BLOCKOUT]; }
    CVxlAttrImpl* getUseCentroid() override { return &m_attrs[A_USECENTROID]; }

    // Attributes in reading order.
    enum Attr {
        A_TYPE,
        A_COLOR,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_WIDTH,
        A_SHADOW,
        A_OVERLAP,
        A_GLOWING,
        A_OUTLINE,
        A_BLOCKOUT,
        A_USECENTROID,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
