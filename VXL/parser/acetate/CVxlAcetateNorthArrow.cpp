#include "CVxlAcetateNorthArrow.h"

#include <iterator>

#include "CFormatter.h"
#include "COruMultiPointImpl.h"
#include "TVxlSymbol.h"
#include "VxlAcetateIO.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlSymbolAttr kAcetateNorthArrowAttrs[] = {
    {u"type", CVxlAttr::INT},
    {u"shadow", CVxlAttr::COLOR},
    {u"size", CVxlAttr::INT},
    {u"angle", CVxlAttr::DOUBLE},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL},
    {u"outline", CVxlAttr::COLOR},
    {u"overlap", CVxlAttr::BOOL},
};
static_assert(std::size(kAcetateNorthArrowAttrs) == CVxlAcetateNorthArrow::A_COUNT,
              "one row per attribute");

// After type and coords.
const VxlSymbolOut kAcetateNorthArrowWritten[] = {
    {CVxlAcetateNorthArrow::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateNorthArrow::A_SIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateNorthArrow::A_ANGLE, VXL_WRITE_NUMBER, nullptr},
    {CVxlAcetateNorthArrow::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlAcetateNorthArrow::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateNorthArrow::A_OUTLINE, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateNorthArrow::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
};
const VxlSymbolOut kType[] = {{CVxlAcetateNorthArrow::A_TYPE, VXL_WRITE_TEXT, nullptr}};

} // namespace

CVxlAcetateNorthArrow::CVxlAcetateNorthArrow(CContext* parent) : TVxlObject(parent) {
    vxlInitSymbolAttrs(context(), m_attrs, A_COUNT);
}

CVxlAcetateNorthArrow::~CVxlAcetateNorthArrow() {
    oruRelease(m_pPoint);
}

int CVxlAcetateNorthArrow::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadSymbolAttrs(element, kAcetateNorthArrowAttrs, m_attrs, A_TYPE, A_TYPE + 1);
    if (!m_attrs[A_TYPE].isSet())
        return VXL_ACETATE_NORTHARROW_TYPENOTFOUND;
    vxlReadSymbolAttrs(element, kAcetateNorthArrowAttrs, m_attrs, A_SHADOW, A_COUNT);
    oruRelease(m_pPoint);
    m_pPoint = vxlReadAcetatePoint(element, context());
    return m_pPoint ? VXL_SUCCESS : VXL_ACETATE_NORTHARROW_COORDNOTFOUND;
}

void CVxlAcetateNorthArrow::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<NORTHARROW");
    vxlWriteSymbolAttrs(out, kAcetateNorthArrowAttrs, kType, 1, m_attrs, formatter, 1);
    vxlAppendAcetatePoint(out, context(), m_pPoint);
    vxlWriteSymbolAttrs(out, kAcetateNorthArrowAttrs, kAcetateNorthArrowWritten,
                        static_cast<int>(std::size(kAcetateNorthArrowWritten)), m_attrs, formatter,
                        1);
    out.append(u" />\r\n");
}

IOruMultiPoint* CVxlAcetateNorthArrow::getPoint() {
    return oruWithRef(m_pPoint);
}
