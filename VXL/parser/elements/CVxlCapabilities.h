#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlCapabilities.h"
#include "TVxlObject.h"

// CAPABILITIES: forbidden and disabled types, and the return-geometry
// setting a service puts there before writing its service information.
class CVxlCapabilities : public TVxlObject<IVxlCapabilities, VXL_IID_CAPABILITIES> {
  public:
    // The attributes in reading order.
    enum Attr { A_FORBIDDEN, A_DISABLEDTYPES, A_RETURNGEOMETRY, A_COUNT };

    explicit CVxlCapabilities(CContext* parent);

    int read(xercesc::DOMElement* element);
    // Tag name "CAPABILITIES"; both texts set, also when empty.
    void create(COruUString& forbidden, COruUString& disabledtypes);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getForbidden() override { return &m_attrs[A_FORBIDDEN]; }
    CVxlAttrImpl* getDisableGeometry() override { return &m_attrs[A_RETURNGEOMETRY]; }
    void setDisableGeometry(COruUString& value) override { m_attrs[A_RETURNGEOMETRY].set(value); }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
