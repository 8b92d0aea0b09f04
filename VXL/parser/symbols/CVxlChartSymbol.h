#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlChartSymbol.h"
#include "TVxlSymbol.h"

// CHARTSYMBOL: a small chart at each feature, its parts the CHARTVALUE
// elements below it.
class CVxlChartSymbol : public TVxlSymbol<IVxlChartSymbol, VXL_IID_CHARTSYMBOL> {
  public:
    CVxlChartSymbol(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    ~CVxlChartSymbol() override;
    void removePrefix() override;

    CVxlAttrImpl* getOutline() override { return &m_attrs[A_OUTLINE]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getMode() override { return &m_attrs[A_MODE]; }
    CVxlAttrImpl* getMinSize() override { return &m_attrs[A_MINSIZE]; }
    CVxlAttrImpl* getMinValue() override { return &m_attrs[A_MINVALUE]; }
    CVxlAttrImpl* getMaxSize() override { return &m_attrs[A_MAXSIZE]; }
    CVxlAttrImpl* getMaxValue() override { return &m_attrs[A_MAXVALUE]; }
    CVxlAttrImpl* getSize() override { return &m_attrs[A_SIZE]; }
    CVxlAttrImpl* getSizeField() override { return &m_attrs[A_SIZEFIELD]; }
    CVxlAttrImpl* getWidth() override { return &m_attrs[A_WIDTH]; }
    // The chart values with a reference added (the caller releases it).
    COruObjectList* getChartValues() override;

    // Attributes in reading order.
    enum Attr {
        A_OUTLINE,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_SHADOW,
        A_MODE,
        A_MINSIZE,
        A_MINVALUE,
        A_MAXSIZE,
        A_MAXVALUE,
        A_SIZE,
        A_SIZEFIELD,
        A_WIDTH,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
    COruObjectList* m_pValues;
};
