#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlChartValue.h"
#include "TVxlObject.h"

// CHARTVALUE: one part of a chart symbol: a field or a value, a colour and a
// label. The field name takes the prefix.
class CVxlChartValue : public TVxlObject<IVxlChartValue, VXL_IID_CHARTVALUE> {
  public:
    CVxlChartValue(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    // Takes the prefix off the field name (called by the chart symbol).
    void removePrefix();

    CVxlAttrImpl* getColor() override { return &m_attrs[A_COLOR]; }
    CVxlAttrImpl* getLookupField() override { return &m_attrs[A_LOOKUPFIELD]; }
    CVxlAttrImpl* getUpper() override { return &m_attrs[A_UPPER]; }
    CVxlAttrImpl* getLower() override { return &m_attrs[A_LOWER]; }
    CVxlAttrImpl* getLabel() override { return &m_attrs[A_LABEL]; }
    CVxlAttrImpl* getValue() override { return &m_attrs[A_VALUE]; }

    // Attributes in reading order.
    enum Attr { A_LOWER, A_UPPER, A_VALUE, A_LOOKUPFIELD, A_LABEL, A_COLOR, A_COUNT };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};
