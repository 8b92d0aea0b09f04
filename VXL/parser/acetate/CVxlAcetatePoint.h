#pragma once

#include "VxlForward.h"

#include "IVxlAcetatePoint.h"
#include "TVxlObject.h"

class COruMultiPointImpl;

// POINT of an acetate OBJECT: coords (else coord) "x<cs>y" and a symbol as
// its first child element.
class CVxlAcetatePoint : public TVxlObject<IVxlAcetatePoint, VXL_IID_ACETATEPOINT> {
  public:
    explicit CVxlAcetatePoint(CContext* parent);
    ~CVxlAcetatePoint() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruMultiPoint* getPoint() override;
    IVxlSymbol* getSymbol() override;

  private:
    COruMultiPointImpl* m_pPoint = nullptr;
    IVxlSymbol* m_pSymbol = nullptr;
};
