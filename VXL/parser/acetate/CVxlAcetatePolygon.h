#pragma once

#include "VxlForward.h"

#include "IVxlAcetatePolygon.h"
#include "TVxlObject.h"

class COruPolygonImpl;

// POLYGON of an acetate OBJECT: coords "x<cs>y<ts>x<cs>y..." (one ring, closed
// when its last point differs from its first) and a symbol as its first child
// element.
class CVxlAcetatePolygon : public TVxlObject<IVxlAcetatePolygon, VXL_IID_ACETATEPOLYGON> {
  public:
    explicit CVxlAcetatePolygon(CContext* parent);
    ~CVxlAcetatePolygon() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruPolygon* getPolygon() override;
    IVxlSymbol* getSymbol() override;

  private:
    COruPolygonImpl* m_pPolygon = nullptr;
    IVxlSymbol* m_pSymbol = nullptr;
};
