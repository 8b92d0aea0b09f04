#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlAcetateText.h"
#include "TVxlObject.h"

class COruMultiPointImpl;
class CVxlAcetateTextMarkerSymbol;

// TEXT of an acetate OBJECT: a label at coords (else coord) "x<cs>y", drawn
// with its TEXTMARKERSYMBOL child.
class CVxlAcetateText : public TVxlObject<IVxlAcetateText, VXL_IID_ACETATETEXT> {
  public:
    // The attributes in reading order.
    enum Attr { A_LABEL, A_COUNT };

    explicit CVxlAcetateText(CContext* parent);
    ~CVxlAcetateText() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    IOruMultiPoint* getPoint() override;
    IVxlAcetateTextMarkerSymbol* getSymbol() override;
    CVxlAttrImpl* getLabel() override { return &m_attrs[A_LABEL]; }

  private:
    COruMultiPointImpl* m_pPoint = nullptr;
    CVxlAcetateTextMarkerSymbol* m_pSymbol = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
