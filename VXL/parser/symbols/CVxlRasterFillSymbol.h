#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlRasterFillSymbol.h"
#include "TVxlSymbol.h"

// RASTERFILLSYMBOL: an area filled with a picture. `image` is a server file
// and is written only when the writer allows server paths.
class CVxlRasterFillSymbol : public TVxlSymbol<IVxlRasterFillSymbol, VXL_IID_RASTERFILLSYMBOL> {
  public:
    explicit CVxlRasterFillSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, int flag, CFormatter* formatter) override;

    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getURL() override { return &m_attrs[A_URL]; }
    CVxlAttrImpl* getImage() override { return &m_attrs[A_IMAGE]; }

    // Attributes in reading order.
    enum Attr { A_URL, A_IMAGE, A_ANTIALIASING, A_TRANSPARENCY, A_OVERLAP, A_COUNT };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
