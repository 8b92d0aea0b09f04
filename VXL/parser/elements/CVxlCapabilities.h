#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlCapabilities.h"
#include "TVxlObject.h"

// CAPABILITIES: forbidden and disabled types, and the return-geometry
// setting a service puts there before writing its service information.
class CVxlCapabilities : public TVxlObject<IVxlCapabilities, VXL_IID_CAPABILITIES> {
  public:
    explicit CVxlCapabilities(CContext* parent);

    int read(xercesc::DOMElement* element);
    // Tag name "CAPABILITIES"; both texts set, also when empty.
    void create(COruUString& forbidden, COruUString& disabledtypes);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getForbidden() override { return &m_forbidden; }
    CVxlAttrImpl* getDisableGeometry() override { return &m_returnGeometry; }
    void setDisableGeometry(COruUString& value) override { m_returnGeometry.set(value); }

  private:
    CVxlAttrImpl m_disabledTypes;
    CVxlAttrImpl m_forbidden;
    CVxlAttrImpl m_returnGeometry;
};
