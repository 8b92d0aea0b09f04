#pragma once

#include "VxlForward.h"

#include "IVxlRemoveService.h"
#include "TVxlDocument.h"

// REMOVESERVICE: the name of the service to drop (required). A name that
// could name a path (a separator or "..") is refused.
class CVxlRemoveService : public TVxlDocument<IVxlRemoveService, VXL_IID_REMOVESERVICE> {
  public:
    explicit CVxlRemoveService(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    CVxlAttrImpl* getName() override { return &m_name; }

    // True when `name` is usable as a service name: not empty, no '/', '\',
    // control character or "..".
    static bool isSafeServiceName(const COruUString& name);

  private:
    CVxlAttrImpl m_name;
};
