#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlDensify.h"
#include "TVxlObject.h"

// DENSIFY and FILTERDENSIFY: a tolerance (required).
class CVxlDensify : public TVxlObject<IVxlDensify, VXL_IID_DENSIFY> {
  public:
    // The attributes in reading order.
    enum Attr { A_TOLERANCE, A_COUNT };

    explicit CVxlDensify(CContext* parent);

    int read(xercesc::DOMElement* element);
    // Written under the tag name read.
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getTolerance() override { return &m_attrs[A_TOLERANCE]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
