#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlBackground.h"
#include "TVxlObject.h"

// BACKGROUND: map colour (required) and transparent colour.
class CVxlBackground : public TVxlObject<IVxlBackground, VXL_IID_BACKGROUND> {
  public:
    explicit CVxlBackground(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getColor() override { return &m_color; }
    CVxlAttrImpl* getTransColor() override { return &m_transColor; }

  private:
    CVxlAttrImpl m_color;
    CVxlAttrImpl m_transColor;
};
