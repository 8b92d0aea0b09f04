/*
 * Reads a point and its symbol from an element, writes them back as POINT markup and hands each
 * out with a reference for the caller. read() goes from the coordinates to the symbol and stops at
 * the first failure with that step's status. The object holds one reference to each part until a
 * new read or the destructor releases it.
 */
#include "CVxlAcetatePoint.h"

#include "COruMultiPointImpl.h"
#include "IVxlSymbol.h"
#include "VxlAcetateIO.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

CVxlAcetatePoint::CVxlAcetatePoint(CContext* parent) : TVxlObject(parent) {}

CVxlAcetatePoint::~CVxlAcetatePoint() {
    oruRelease(m_pSymbol);
    oruRelease(m_pPoint);
}

int CVxlAcetatePoint::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // Coordinate text, not an attribute value: only present or not here, the
    // shared coordinate reader parses it.
    const UChar* coords = vxlAttribute(element, u"coords");
    const UChar* coord = vxlAttribute(element, u"coord");
    // Tested here because vxlReadAcetatePoint gives null for absent and for incomplete text alike;
    // without this the two statuses could not be told apart.
    if ((!coords || !*coords) && (!coord || !*coord))
        return VXL_ACETATE_POINT_COORDNOTFOUND;
    oruRelease(m_pPoint);
    m_pPoint = vxlReadAcetatePoint(element, context());
    if (!m_pPoint)
        return VXL_ACETATE_POINT_COORDINCORRECT;
    xercesc::DOMElement* child = vxlFirstElement(element);
    if (!child)
        return VXL_ACETATE_POINT_SYMBOLNOTFOUND;
    oruRelease(m_pSymbol);
    return createSymbol(child, m_pSymbol, context());
}

void CVxlAcetatePoint::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<POINT");
    vxlAppendAcetatePoint(out, context(), m_pPoint);
    out.append(u">\r\n");
    if (m_pSymbol)
        m_pSymbol->toString(out, formatter);
    out.append(u"</POINT>\r\n");
}

IOruMultiPoint* CVxlAcetatePoint::getPoint() {
    return oruWithRef(m_pPoint);
}

IVxlSymbol* CVxlAcetatePoint::getSymbol() {
    return oruWithRef(m_pSymbol);
}
