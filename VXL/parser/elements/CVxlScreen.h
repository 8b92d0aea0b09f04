#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlScreen.h"
#include "TVxlObject.h"

// SCREEN: the client's resolution (dpi, required).
class CVxlScreen : public TVxlObject<IVxlScreen, VXL_IID_SCREEN> {
  public:
    // The attributes in reading order.
    enum Attr { A_DPI, A_COUNT };

    explicit CVxlScreen(CContext* parent);

    int read(xercesc::DOMElement* element);
    // Tag name "SCREEN", dpi as a double printed by the context's formatter.
    void create(double dpi);
    void toString(COruUString& out, CFormatter* formatter) override;

    // An integer when read, a double when made by create.
    CVxlAttrImpl* getDPI() override { return &m_attrs[A_DPI]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
