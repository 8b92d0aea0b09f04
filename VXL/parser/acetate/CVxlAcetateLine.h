#pragma once

#include "VxlForward.h"

#include "IVxlAcetateLine.h"
#include "TVxlObject.h"

class COruPolylineImpl;

// LINE of an acetate OBJECT: coords "x<cs>y<ts>x<cs>y..." (one path) and a
// symbol as its first child element.
class CVxlAcetateLine : public TVxlObject<IVxlAcetateLine, VXL_IID_ACETATELINE> {
  public:
    explicit CVxlAcetateLine(CContext* parent);
    ~CVxlAcetateLine() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruPolyline* getLine() override;
    IVxlSymbol* getSymbol() override;

  private:
    COruPolylineImpl* m_pLine = nullptr;
    IVxlSymbol* m_pSymbol = nullptr;
};
