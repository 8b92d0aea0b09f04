#pragma once

#include "VxlForward.h"

#include "IVxlAcetateLine.h"
#include "TVxlObject.h"

class IVxlGeometry;

// The geometry-element form of an acetate line inside an OBJECT: the OBJECT's first
// POLYLINE element and its first accepted symbol element, side by side.
// Written as the symbol followed by the geometry element; no wrapper.
class CVxlAcetateLine2 : public TVxlObject<IVxlAcetateLine, VXL_IID_ACETATELINE> {
  public:
    explicit CVxlAcetateLine2(CContext* parent);
    ~CVxlAcetateLine2() override;

    // Given the OBJECT element.
    int read(xercesc::DOMElement* object);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruPolyline* getLine() override;
    IVxlSymbol* getSymbol() override;

  private:
    IVxlGeometry* m_pGeometry = nullptr;
    IVxlSymbol* m_pSymbol = nullptr;
};
