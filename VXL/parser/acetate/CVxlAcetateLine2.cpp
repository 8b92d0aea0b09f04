/*
 * Covers the acetate line whose shape is a POLYLINE element standing beside its symbol. read
 * leaves the work to vxlReadAcetateGeometryForm and steers it with a factory function, a list of
 * symbol names and a status code; the geometry and symbol it fills in are what toString and the
 * getters use.
 */
#include "CVxlAcetateLine2.h"

#include "CVxlPolyline.h"
#include "IOruGeometry.h"
#include "IOruPolyline.h"
#include "IVxlSymbol.h"
#include "OruGeometryIds.h"
#include "VxlAcetateIO.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// The closing nullptr marks the end, as the list is passed on without a length; new names go
// before it.
const char16_t* const kAcetateLine2Symbols[] = {u"HASHLINESYMBOL",       u"RASTERMARKERSYMBOL",
                                                u"SIMPLELINESYMBOL",     u"SIMPLEMARKERSYMBOL",
                                                u"TRUETYPEMARKERSYMBOL", nullptr};

IVxlGeometry* makeAcetateLine2Geometry(xercesc::DOMElement* element, CContext* context) {
    if (vxlIsNamed(element, u"POLYLINE"))
        return new CVxlPolyline(context);
    return nullptr;
}

} // namespace

CVxlAcetateLine2::CVxlAcetateLine2(CContext* parent) : TVxlObject(parent) {}

CVxlAcetateLine2::~CVxlAcetateLine2() {
    oruRelease(m_pSymbol);
    oruRelease(m_pGeometry);
}

int CVxlAcetateLine2::read(xercesc::DOMElement* object) {
    // The element given is the surrounding OBJECT, whose name would not fit this object, so a
    // fixed one is set.
    m_tagName.setTo(u"virtualAcetateLine");
    return vxlReadAcetateGeometryForm(object, context(), makeAcetateLine2Geometry,
                                      kAcetateLine2Symbols, VXL_ACETATE_LINE_SYMBOLNOTFOUND,
                                      m_pGeometry, m_pSymbol);
}

void CVxlAcetateLine2::toString(COruUString& out, CFormatter* formatter) {
    if (m_pSymbol)
        m_pSymbol->toString(out, formatter);
    if (m_pGeometry)
        m_pGeometry->toString(out, formatter);
}

IOruPolyline* CVxlAcetateLine2::getLine() {
    // The id and the cast must name the same interface, so change them together.
    return static_cast<IOruPolyline*>(vxlAcetateGeometryAs(m_pGeometry, ORU_IID_POLYLINE));
}

IVxlSymbol* CVxlAcetateLine2::getSymbol() {
    return oruWithRef(m_pSymbol);
}
