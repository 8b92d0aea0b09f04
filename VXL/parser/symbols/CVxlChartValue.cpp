#include "CVxlChartValue.h"

#include <iterator>

#include "TVxlSymbol.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kChartValueAttrs[] = {
    {u"lower", CVxlAttr::INT},          {u"upper", CVxlAttr::INT},    {u"value", CVxlAttr::INT},
    {u"lookupfield", CVxlAttr::STRING}, {u"label", CVxlAttr::STRING}, {u"color", CVxlAttr::COLOR},
};
static_assert(std::size(kChartValueAttrs) == CVxlChartValue::A_COUNT, "one row per attribute");

const VxlAttrOut kChartValueWritten[] = {
    {CVxlChartValue::A_VALUE, VXL_WRITE_TEXT, nullptr},
    {CVxlChartValue::A_UPPER, VXL_WRITE_TEXT, nullptr},
    {CVxlChartValue::A_LOWER, VXL_WRITE_TEXT, nullptr},
    {CVxlChartValue::A_LOOKUPFIELD, VXL_WRITE_TEXT, nullptr},
    {CVxlChartValue::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlChartValue::A_LABEL, VXL_WRITE_TEXT, nullptr},
};

} // namespace
CVxlChartValue::CVxlChartValue(COruUString& prefix, CContext* parent)
    : TVxlObject(parent), m_prefix(prefix) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlChartValue::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kChartValueAttrs, m_attrs, A_LOWER, A_LABEL);
    if (!m_attrs[A_VALUE].isSet() && !m_attrs[A_LOOKUPFIELD].isSet())
        return VXL_CHARTVALUE_LOOKUPFIELDNOTFOUND;
    if (!m_prefix.isEmpty())
        m_attrs[A_LOOKUPFIELD].addPrefix(m_prefix);
    vxlReadAttrTable(element, kChartValueAttrs, m_attrs, A_LABEL, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlChartValue::removePrefix() {
    m_attrs[A_LOOKUPFIELD].removePrefix();
}

void CVxlChartValue::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<CHARTVALUE");
    vxlWriteAttrTable(out, kChartValueAttrs, kChartValueWritten, std::size(kChartValueWritten),
                      m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
