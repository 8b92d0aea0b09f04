#pragma once

#include "VxlForward.h"

#include "IVxlRemoveService.h"
#include "TVxlDocument.h"

// REMOVESERVICE: the name of the service to drop (required). A name that
// could name a path (a separator or "..") is refused.
class CVxlRemoveService : public TVxlDocument<IVxlRemoveService, VXL_IID_REMOVESERVICE> {
  public:
    // The attributes in reading order.
    enum Attr { A_NAME, A_COUNT };

    explicit CVxlRemoveService(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }

    // True when `name` is usable as a service name: not empty, no '/', '\',
    // control character or "..".
    static bool isSafeServiceName(const COruUString& name);
    // The name attribute of every service command (REMOVESERVICE,
    // ADDSERVICE, CHANGESERVICE): true when `element` gives a safe service
    // name, which is then stored in *name; a refused name leaves it as it was.
    static bool readServiceName(xercesc::DOMElement* element, CContext* context,
                                CVxlAttrImpl* name);
    // Appends ` name="..."`, the name escaped, also when it is unset.
    static void writeServiceName(COruUString& out, CVxlAttrImpl* name);

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
