#pragma once

#include "IVxlRange.h"
#include "TVxlValueMapEntry.h"

// RANGE: the class of a band of values of the lookup field, with its symbol.
class CVxlRange : public TVxlValueMapEntry<IVxlRange, VXL_IID_RANGE> {
  public:
    // The attributes in reading order.
    enum Attr { A_LOWER, A_UPPER, A_EQUALITY, A_LABEL, A_COUNT };

    CVxlRange(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    // Writes toString2 with flag 0 (no server paths).
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, int flag, CFormatter* formatter) override;
    CVxlAttrImpl* getUpper() override { return &m_attrs[A_UPPER]; }
    CVxlAttrImpl* getLower() override { return &m_attrs[A_LOWER]; }
    CVxlAttrImpl* getEquality() override { return &m_attrs[A_EQUALITY]; }
    CVxlAttrImpl* getLabel() override { return &m_attrs[A_LABEL]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
