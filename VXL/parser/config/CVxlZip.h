#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlZip.h"
#include "TVxlObject.h"

// ZIP: url and path of a service's archives, both required.
class CVxlZip : public TVxlObject<IVxlZip, VXL_IID_ZIP> {
  public:
    explicit CVxlZip(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getURL() override { return &m_url; }
    CVxlAttrImpl* getPath() override { return &m_path; }

  private:
    CVxlAttrImpl m_url;
    CVxlAttrImpl m_path;
};
