#pragma once

#include "VxlForward.h"

#include "IVxlAcetatePoint.h"
#include "TVxlObject.h"

class IVxlGeometry;

// The geometry-element form of an acetate point inside an OBJECT: the OBJECT's first
// MULTIPOINT element and its first accepted symbol element, side by side.
// Written as the symbol followed by the geometry element; no wrapper.
class CVxlAcetatePoint2 : public TVxlObject<IVxlAcetatePoint, VXL_IID_ACETATEPOINT> {
  public:
    explicit CVxlAcetatePoint2(CContext* parent);
    ~CVxlAcetatePoint2() override;

    // Given the OBJECT element.
    int read(xercesc::DOMElement* object);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruMultiPoint* getPoint() override;
    IVxlSymbol* getSymbol() override;

  private:
    IVxlGeometry* m_pGeometry = nullptr;
    IVxlSymbol* m_pSymbol = nullptr;
};
