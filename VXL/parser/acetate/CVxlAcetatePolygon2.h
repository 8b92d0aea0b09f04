#pragma once

#include "VxlForward.h"

#include "IVxlAcetatePolygon.h"
#include "TVxlObject.h"

class IVxlGeometry;

// The geometry-element form of an acetate polygon inside an OBJECT: the OBJECT's first
// POLYGON or ENVELOPE element and its first accepted symbol element, side by side.
// Written as the symbol followed by the geometry element; no wrapper.
class CVxlAcetatePolygon2 : public TVxlObject<IVxlAcetatePolygon, VXL_IID_ACETATEPOLYGON> {
  public:
    explicit CVxlAcetatePolygon2(CContext* parent);
    ~CVxlAcetatePolygon2() override;

    // Given the OBJECT element.
    int read(xercesc::DOMElement* object);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruPolygon* getPolygon() override;
    IVxlSymbol* getSymbol() override;

  private:
    IVxlGeometry* m_pGeometry = nullptr;
    IVxlSymbol* m_pSymbol = nullptr;
};
