#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlScale.h"
#include "TVxlObject.h"

// SCALE of a dataframe: rf, x and y, all required.
class CVxlScale : public TVxlObject<IVxlScale, VXL_IID_SCALE> {
  public:
    explicit CVxlScale(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getRF() override { return &m_rf; }
    CVxlAttrImpl* getX() override { return &m_x; }
    CVxlAttrImpl* getY() override { return &m_y; }

  private:
    CVxlAttrImpl m_rf;
    CVxlAttrImpl m_x;
    CVxlAttrImpl m_y;
};
