#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlZip.h"
#include "TVxlObject.h"

// ZIP: url and path of a service's archives, both required.
class CVxlZip : public TVxlObject<IVxlZip, VXL_IID_ZIP> {
  public:
    // The attributes in reading order.
    enum Attr { A_URL, A_PATH, A_COUNT };

    explicit CVxlZip(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getURL() override { return &m_attrs[A_URL]; }
    CVxlAttrImpl* getPath() override { return &m_attrs[A_PATH]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
