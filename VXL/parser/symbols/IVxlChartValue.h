#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// CHARTVALUE: one part of a chart symbol: a field or a value, a colour and a
// label. The field name takes the prefix.
class IVxlChartValue : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getLookupField() = 0;
    virtual CVxlAttrImpl* getUpper() = 0;
    virtual CVxlAttrImpl* getLower() = 0;
    virtual CVxlAttrImpl* getLabel() = 0;
    virtual CVxlAttrImpl* getValue() = 0;
};
