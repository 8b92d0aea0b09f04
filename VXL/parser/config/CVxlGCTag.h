#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlGCTag.h"
#include "TVxlObject.h"

// GCTAG: id (required) and value of one address component.
class CVxlGCTag : public TVxlObject<IVxlGCTag, VXL_IID_GCTAG> {
  public:
    explicit CVxlGCTag(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getID() override { return &m_id; }
    CVxlAttrImpl* getValue() override { return &m_value; }

  private:
    CVxlAttrImpl m_id;
    CVxlAttrImpl m_value;
};
