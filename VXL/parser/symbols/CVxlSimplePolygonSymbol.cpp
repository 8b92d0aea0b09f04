#include "CVxlSimplePolygonSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kSimplePolygonSymbolAttrs[] = {
    {u"filltype", CVxlAttr::STRING},        {u"fillcolor", CVxlAttr::COLOR},
    {u"fillinterval", CVxlAttr::INT},       {u"filltransparency", CVxlAttr::DOUBLE},
    {u"boundarywidth", CVxlAttr::INT},      {u"boundarytype", CVxlAttr::STRING},
    {u"boundarycolor", CVxlAttr::COLOR},    {u"boundarytransparency", CVxlAttr::DOUBLE},
    {u"boundarycaptype", CVxlAttr::STRING}, {u"boundaryjointype", CVxlAttr::STRING},
    {u"boundary", CVxlAttr::BOOL},          {u"transparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL},      {u"overlap", CVxlAttr::BOOL},
};
static_assert(std::size(kSimplePolygonSymbolAttrs) == CVxlSimplePolygonSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kSimplePolygonSymbolWritten[] = {
    {CVxlSimplePolygonSymbol::A_FILLCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_FILLTRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlSimplePolygonSymbol::A_FILLTYPE, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_FILLINTERVAL, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_BOUNDARYCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_BOUNDARYTRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlSimplePolygonSymbol::A_BOUNDARYWIDTH, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_BOUNDARYTYPE, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_BOUNDARYCAPTYPE, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_BOUNDARYJOINTYPE, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_BOUNDARY, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlSimplePolygonSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlSimplePolygonSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlSimplePolygonSymbol::CVxlSimplePolygonSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlSimplePolygonSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kSimplePolygonSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlSimplePolygonSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SIMPLEPOLYGONSYMBOL");
    vxlWriteAttrTable(out, kSimplePolygonSymbolAttrs, kSimplePolygonSymbolWritten,
                      std::size(kSimplePolygonSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
