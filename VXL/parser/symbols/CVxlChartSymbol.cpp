#include "CVxlChartSymbol.h"

#include <xercesc/dom/DOMNodeList.hpp>

#include <iterator>

#include "COruObjectList.h"
#include "CVxlChartValue.h"
#include "VxlDom.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kChartSymbolAttrs[] = {
    {u"outline", CVxlAttr::COLOR},     {u"transparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL}, {u"shadow", CVxlAttr::COLOR},
    {u"mode", CVxlAttr::STRING},       {u"minsize", CVxlAttr::DOUBLE},
    {u"minvalue", CVxlAttr::DOUBLE},   {u"maxsize", CVxlAttr::DOUBLE},
    {u"maxvalue", CVxlAttr::DOUBLE},   {u"size", CVxlAttr::DOUBLE},
    {u"sizefield", CVxlAttr::STRING},  {u"width", CVxlAttr::DOUBLE},
};
static_assert(std::size(kChartSymbolAttrs) == CVxlChartSymbol::A_COUNT, "one row per attribute");

const VxlAttrOut kChartSymbolWritten[] = {
    {CVxlChartSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlChartSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlChartSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlChartSymbol::A_OUTLINE, VXL_WRITE_TEXT, nullptr},
    {CVxlChartSymbol::A_MODE, VXL_WRITE_TEXT, nullptr},
    {CVxlChartSymbol::A_MAXSIZE, VXL_WRITE_NUMBER, nullptr},
    {CVxlChartSymbol::A_MAXVALUE, VXL_WRITE_NUMBER, nullptr},
    {CVxlChartSymbol::A_MINSIZE, VXL_WRITE_NUMBER, nullptr},
    {CVxlChartSymbol::A_MINVALUE, VXL_WRITE_NUMBER, nullptr},
    {CVxlChartSymbol::A_SIZE, VXL_WRITE_NUMBER, nullptr},
    {CVxlChartSymbol::A_SIZEFIELD, VXL_WRITE_TEXT, nullptr},
    {CVxlChartSymbol::A_WIDTH, VXL_WRITE_TEXT, nullptr},
};

} // namespace
CVxlChartSymbol::CVxlChartSymbol(COruUString& prefix, CContext* parent)
    : TVxlSymbol(parent), m_prefix(prefix), m_pValues(new COruObjectList()) {
    initAttributeArray(m_attrs, A_COUNT);
}

CVxlChartSymbol::~CVxlChartSymbol() {
    oruRelease(m_pValues);
}

int CVxlChartSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kChartSymbolAttrs, m_attrs, 0, A_COUNT);
    if (!element)
        return VXL_CHARTSYMBOL_CHARTVALUENOTFOUND;
    // Every CHARTVALUE below the symbol, at any depth, in document order
    // (the name compared exactly).
    xercesc::DOMNodeList* found =
        element->getElementsByTagName(reinterpret_cast<const XMLCh*>(u"CHARTVALUE"));
    XMLSize_t count = found ? found->getLength() : 0;
    if (count == 0)
        return VXL_CHARTSYMBOL_CHARTVALUENOTFOUND;
    for (XMLSize_t i = 0; i < count; ++i) {
        int status = vxlCreateAndRead<CVxlChartValue>(
            m_pValues, VxlPlace::APPEND, VxlFailed::DROP,
            static_cast<xercesc::DOMElement*>(found->item(i)), m_prefix, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

void CVxlChartSymbol::removePrefix() {
    vxlForEach<CVxlChartValue>(m_pValues, [&](CVxlChartValue* o) { o->removePrefix(); });
}

COruObjectList* CVxlChartSymbol::getChartValues() {
    return oruWithRef(m_pValues);
}

void CVxlChartSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<CHARTSYMBOL");
    vxlWriteAttrTable(out, kChartSymbolAttrs, kChartSymbolWritten, std::size(kChartSymbolWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    vxlWriteObjects(m_pValues, out, formatter);
    out.append(u"</CHARTSYMBOL>\r\n");
}
