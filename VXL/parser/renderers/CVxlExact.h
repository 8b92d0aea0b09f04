#pragma once

#include "IVxlExact.h"
#include "TVxlValueMapEntry.h"

// EXACT: the class of one value of the lookup field, with its symbol.
class CVxlExact : public TVxlValueMapEntry<IVxlExact, VXL_IID_EXACT> {
  public:
    CVxlExact(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, int flag, CFormatter* formatter) override;
    CVxlAttrImpl* getValue() override { return &m_value; }
    CVxlAttrImpl* getMethod() override { return &m_method; }

  private:
    CVxlAttrImpl m_value;
    CVxlAttrImpl m_method;
};
