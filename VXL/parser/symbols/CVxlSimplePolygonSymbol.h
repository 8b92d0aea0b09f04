#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlSimplePolygonSymbol.h"
#include "TVxlSymbol.h"

// SIMPLEPOLYGONSYMBOL: an area with a fill and a boundary line.
class CVxlSimplePolygonSymbol
    : public TVxlSymbol<IVxlSimplePolygonSymbol, VXL_IID_SIMPLEPOLYGONSYMBOL> {
  public:
    explicit CVxlSimplePolygonSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getFillColor() override { return &m_attrs[A_FILLCOLOR]; }
    CVxlAttrImpl* getFillType() override { return &m_attrs[A_FILLTYPE]; }
    CVxlAttrImpl* getFillInterval() override { return &m_attrs[A_FILLINTERVAL]; }
    CVxlAttrImpl* getFillTransparency() override { return &m_attrs[A_FILLTRANSPARENCY]; }
    CVxlAttrImpl* getBoundaryWidth() override { return &m_attrs[A_BOUNDARYWIDTH]; }
    CVxlAttrImpl* getBoundaryColor() override { return &m_attrs[A_BOUNDARYCOLOR]; }
    CVxlAttrImpl* getBoundaryType() override { return &m_attrs[A_BOUNDARYTYPE]; }
    CVxlAttrImpl* getBoundaryCapType() override { return &m_attrs[A_BOUNDARYCAPTYPE]; }
    CVxlAttrImpl* getBoundaryJoinType() override { return &m_attrs[A_BOUNDARYJOINTYPE]; }
    CVxlAttrImpl* getBoundaryTransparency() override { return &m_attrs[A_BOUNDARYTRANSPARENCY]; }
    CVxlAttrImpl* getBoundary() override { return &m_attrs[A_BOUNDARY]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }

    // Attributes in reading order.
    enum Attr {
        A_FILLTYPE,
        A_FILLCOLOR,
        A_FILLINTERVAL,
        A_FILLTRANSPARENCY,
        A_BOUNDARYWIDTH,
        A_BOUNDARYTYPE,
        A_BOUNDARYCOLOR,
        A_BOUNDARYTRANSPARENCY,
        A_BOUNDARYCAPTYPE,
        A_BOUNDARYJOINTYPE,
        A_BOUNDARY,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_OVERLAP,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
