/*
 * Reads an acetate point whose geometry and marker symbol are sibling children of an OBJECT, and
 * writes them back symbol first. vxlReadAcetateGeometryForm walks the children; this code supplies
 * the geometry maker, the accepted symbol tags and the status for a missing symbol. Both results
 * land in members that the destructor releases.
 */
#include "CVxlAcetatePoint2.h"

#include "CVxlMultipoint.h"
#include "IOruGeometry.h"
#include "IOruMultiPoint.h"
#include "IVxlSymbol.h"
#include "OruGeometryIds.h"
#include "VxlAcetateIO.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// The closing null ends the tag loop in vxlReadAcetateGeometryForm, which is given no count.
const char16_t* const kAcetatePoint2Symbols[] = {u"RASTERMARKERSYMBOL", u"SIMPLEMARKERSYMBOL",
                                                 u"TRUETYPEMARKERSYMBOL", nullptr};

// Null tells the walk that the child is no geometry, so it is then tried as a symbol.
IVxlGeometry* makeAcetatePoint2Geometry(xercesc::DOMElement* element, CContext* context) {
    if (vxlIsNamed(element, u"MULTIPOINT"))
        return new CVxlMultipoint(context);
    return nullptr;
}

} // namespace

CVxlAcetatePoint2::CVxlAcetatePoint2(CContext* parent) : TVxlObject(parent) {}

CVxlAcetatePoint2::~CVxlAcetatePoint2() {
    oruRelease(m_pSymbol);
    oruRelease(m_pGeometry);
}

int CVxlAcetatePoint2::read(xercesc::DOMElement* object) {
    m_tagName.setTo(u"virtualAcetatePoint");
    return vxlReadAcetateGeometryForm(object, context(), makeAcetatePoint2Geometry,
                                      kAcetatePoint2Symbols, VXL_ACETATE_POINT_SYMBOLNOTFOUND,
                                      m_pGeometry, m_pSymbol);
}

void CVxlAcetatePoint2::toString(COruUString& out, CFormatter* formatter) {
    if (m_pSymbol)
        m_pSymbol->toString(out, formatter);
    if (m_pGeometry)
        m_pGeometry->toString(out, formatter);
}

IOruMultiPoint* CVxlAcetatePoint2::getPoint() {
    return static_cast<IOruMultiPoint*>(vxlAcetateGeometryAs(m_pGeometry, ORU_IID_MULTIPOINT));
}

IVxlSymbol* CVxlAcetatePoint2::getSymbol() {
    return oruWithRef(m_pSymbol);
}
