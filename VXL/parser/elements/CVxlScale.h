#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlScale.h"
#include "TVxlObject.h"

// SCALE of a dataframe: rf, x and y, all required.
class CVxlScale : public TVxlObject<IVxlScale, VXL_IID_SCALE> {
  public:
    // The attributes in reading order.
    enum Attr { A_RF, A_X, A_Y, A_COUNT };

    explicit CVxlScale(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getRF() override { return &m_attrs[A_RF]; }
    CVxlAttrImpl* getX() override { return &m_attrs[A_X]; }
    CVxlAttrImpl* getY() override { return &m_attrs[A_Y]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
