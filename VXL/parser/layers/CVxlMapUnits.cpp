#include "CVxlMapUnits.h"

#include <iterator>

#include "CFormatter.h"
#include "CMapUnits.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kMapUnitsAttrs[] = {
    {u"units", CVxlAttr::STRING, VXL_MAPUNITS_UNITSNOTFOUND},
};
static_assert(std::size(kMapUnitsAttrs) == CVxlMapUnits::A_COUNT, "one row per attribute");

// Always written, also when unset.
const VxlAttrOut kMapUnitsWritten[] = {
    {CVxlMapUnits::A_UNITS, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlMapUnits::CVxlMapUnits(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlMapUnits::read(xercesc::DOMElement* element) {
    const int status = vxlReadAttrTable(element, kMapUnitsAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    // An unknown name sets code 0 and is no error.
    if (TOruRef<CMapUnits> units{CContext::getMapUnits()})
        units->setMapUnits(m_attrs[A_UNITS].getString());
    vxlTagName(element, m_tagName);
    return VXL_SUCCESS;
}

void CVxlMapUnits::toString(COruUString& out, CFormatter*) {
    out.append(u"<MAPUNITS");
    vxlWriteAttrTable(out, kMapUnitsAttrs, kMapUnitsWritten, std::size(kMapUnitsWritten), m_attrs,
                      nullptr, 1);
    out.append(u" />\r\n");
}
