#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlGCField.h"
#include "TVxlObject.h"

// GCFIELD: id and name, both required.
class CVxlGCField : public TVxlObject<IVxlGCField, VXL_IID_GCFIELD> {
  public:
    explicit CVxlGCField(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getID() override { return &m_id; }
    CVxlAttrImpl* getName() override { return &m_name; }

  private:
    CVxlAttrImpl m_id;
    CVxlAttrImpl m_name;
};
