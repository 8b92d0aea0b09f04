#pragma once

#include "IVxlExact.h"
#include "TVxlValueMapEntry.h"

// EXACT: the class of one value of the lookup field, with its symbol.
class CVxlExact : public TVxlValueMapEntry<IVxlExact, VXL_IID_EXACT> {
  public:
    // The attributes in reading order.
    enum Attr { A_VALUE, A_METHOD, A_LABEL, A_COUNT };

    CVxlExact(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, int flag, CFormatter* formatter) override;
    CVxlAttrImpl* getValue() override { return &m_attrs[A_VALUE]; }
    CVxlAttrImpl* getMethod() override { return &m_attrs[A_METHOD]; }
    CVxlAttrImpl* getLabel() override { return &m_attrs[A_LABEL]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
