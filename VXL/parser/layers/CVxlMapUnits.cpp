#include "CVxlMapUnits.h"

#include "CFormatter.h"
#include "CMapUnits.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlMapUnits::CVxlMapUnits(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_units);
}

int CVxlMapUnits::read(xercesc::DOMElement* element) {
    m_units.set(vxlAttribute(element, u"units"), CVxlAttr::STRING, false);
    if (!m_units.isSet())
        return VXL_MAPUNITS_UNITSNOTFOUND;
    // An unknown name sets code 0 and is no error.
    if (TOruRef<CMapUnits> units{CContext::getMapUnits()})
        units->setMapUnits(m_units.getString());
    vxlTagName(element, m_tagName);
    return VXL_SUCCESS;
}

void CVxlMapUnits::toString(COruUString& out, CFormatter*) {
    out.append(u"<MAPUNITS");
    // Always written, also when unset.
    vxlAppendAttr(out, u"units", m_units.getString(), true);
    out.append(u" />\r\n");
}
