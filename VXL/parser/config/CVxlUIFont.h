#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlUIFont.h"
#include "TVxlObject.h"

// UIFONT: name (required), color, size and style of a service's
// user-interface font.
class CVxlUIFont : public TVxlObject<IVxlUIFont, VXL_IID_UIFONT> {
  public:
    explicit CVxlUIFont(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    // As read, not escaped.
    CVxlAttrImpl* getName() override { return &m_name; }
    CVxlAttrImpl* getColor() override { return &m_color; }
    CVxlAttrImpl* getSize() override { return &m_size; }
    CVxlAttrImpl* getStyle() override { return &m_style; }

  private:
    CVxlAttrImpl m_name;
    CVxlAttrImpl m_escapedName; // for writing
    CVxlAttrImpl m_color;
    CVxlAttrImpl m_size;
    CVxlAttrImpl m_style;
};
