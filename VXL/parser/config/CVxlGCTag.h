#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlGCTag.h"
#include "TVxlObject.h"

// GCTAG: id (required) and value of one address component.
class CVxlGCTag : public TVxlObject<IVxlGCTag, VXL_IID_GCTAG> {
  public:
    // The attributes in reading order.
    enum Attr { A_ID, A_VALUE, A_COUNT };

    explicit CVxlGCTag(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getID() override { return &m_attrs[A_ID]; }
    CVxlAttrImpl* getValue() override { return &m_attrs[A_VALUE]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
