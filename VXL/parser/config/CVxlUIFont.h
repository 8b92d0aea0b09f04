#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlUIFont.h"
#include "TVxlObject.h"

// UIFONT: name (required), color, size and style of a service's
// user-interface font.
class CVxlUIFont : public TVxlObject<IVxlUIFont, VXL_IID_UIFONT> {
  public:
    // The attributes in reading order.
    enum Attr { A_NAME, A_ESCAPEDNAME, A_COLOR, A_SIZE, A_STYLE, A_COUNT };

    explicit CVxlUIFont(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    // As read, not escaped.
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getSize() override { return &m_attrs[A_SIZE]; }
    CVxlAttrImpl* getStyle() override { return &m_attrs[A_STYLE]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
