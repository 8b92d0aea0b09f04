/*
 * Reads an acetate polygon whose geometry and symbol are sibling children of an OBJECT, and writes
 * them back symbol first. The walk over the children is left to vxlReadAcetateGeometryForm, which
 * calls back into the maker here and fills the two members.
 */
#include "CVxlAcetatePolygon2.h"

#include "CVxlEnvelopeImpl.h"
#include "CVxlPolygon.h"
#include "IOruGeometry.h"
#include "IOruPolygon.h"
#include "IVxlSymbol.h"
#include "OruGeometryIds.h"
#include "VxlAcetateIO.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const char16_t* const kAcetatePolygon2Symbols[] = {
    u"GRADIENTFILLSYMBOL",  u"HASHLINESYMBOL",       u"RASTERFILLSYMBOL",
    u"RASTERMARKERSYMBOL",  u"SIMPLELINESYMBOL",     u"SIMPLEMARKERSYMBOL",
    u"SIMPLEPOLYGONSYMBOL", u"TRUETYPEMARKERSYMBOL", nullptr};

// Either element can fill the single geometry slot; whichever comes first in the OBJECT wins, as
// the maker is not called again once the slot is filled.
IVxlGeometry* makeAcetatePolygon2Geometry(xercesc::DOMElement* element, CContext* context) {
    if (vxlIsNamed(element, u"POLYGON"))
        return new CVxlPolygon(context);
    if (vxlIsNamed(element, u"ENVELOPE"))
        return new CVxlEnvelopeImpl(context);
    return nullptr;
}

} // namespace

CVxlAcetatePolygon2::CVxlAcetatePolygon2(CContext* parent) : TVxlObject(parent) {}

CVxlAcetatePolygon2::~CVxlAcetatePolygon2() {
    oruRelease(m_pSymbol);
    oruRelease(m_pGeometry);
}

int CVxlAcetatePolygon2::read(xercesc::DOMElement* object) {
    // No single element stands for this form, so the tag name is a fixed one and not taken from
    // the OBJECT.
    m_tagName.setTo(u"virtualAcetatePolygon");
    return vxlReadAcetateGeometryForm(object, context(), makeAcetatePolygon2Geometry,
                                      kAcetatePolygon2Symbols, VXL_ACETATE_POLYGON_SYMBOLNOTFOUND,
                                      m_pGeometry, m_pSymbol);
}

void CVxlAcetatePolygon2::toString(COruUString& out, CFormatter* formatter) {
    if (m_pSymbol)
        m_pSymbol->toString(out, formatter);
    if (m_pGeometry)
        m_pGeometry->toString(out, formatter);
}

IOruPolygon* CVxlAcetatePolygon2::getPolygon() {
    // The cast relies on the id naming the same interface; change the two together.
    return static_cast<IOruPolygon*>(vxlAcetateGeometryAs(m_pGeometry, ORU_IID_POLYGON));
}

IVxlSymbol* CVxlAcetatePolygon2::getSymbol() {
    return oruWithRef(m_pSymbol);
}
