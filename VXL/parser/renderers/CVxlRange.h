#pragma once

#include "IVxlRange.h"
#include "TVxlValueMapEntry.h"

// RANGE: the class of a band of values of the lookup field, with its symbol.
class CVxlRange : public TVxlValueMapEntry<IVxlRange, VXL_IID_RANGE> {
  public:
    CVxlRange(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    // Writes toString2 with flag 0 (no server paths).
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, int flag, CFormatter* formatter) override;
    CVxlAttrImpl* getUpper() override { return &m_upper; }
    CVxlAttrImpl* getLower() override { return &m_lower; }
    CVxlAttrImpl* getEquality() override { return &m_equality; }

  private:
    CVxlAttrImpl m_lower;
    CVxlAttrImpl m_upper;
    CVxlAttrImpl m_equality;
};
