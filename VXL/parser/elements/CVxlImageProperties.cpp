#include "CVxlImageProperties.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// Neither attribute given; the status has no name of its own.
const int kImagePropertiesEmpty = 135;

const VxlAttrSpec kImagePropertiesAttrs[] = {
    {u"transcolor", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
};
static_assert(std::size(kImagePropertiesAttrs) == CVxlImageProperties::A_COUNT,
              "one row per attribute");

const VxlAttrOut kImagePropertiesWritten[] = {
    {CVxlImageProperties::A_TRANSCOLOR, VXL_WRITE_NUMBER},
    {CVxlImageProperties::A_TRANSPARENCY, VXL_WRITE_NUMBER},
};

} // namespace

CVxlImageProperties::CVxlImageProperties(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlImageProperties::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kImagePropertiesAttrs, m_attrs, 0, A_COUNT);
    if (!m_attrs[A_TRANSCOLOR].isSet() && !m_attrs[A_TRANSPARENCY].isSet())
        return kImagePropertiesEmpty;
    return VXL_SUCCESS;
}

void CVxlImageProperties::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<IMAGEPROPERTIES ");
    vxlWriteAttrTable(out, kImagePropertiesAttrs, kImagePropertiesWritten,
                      std::size(kImagePropertiesWritten), m_attrs, formatter, 1, true);
    out.append(u"/>\r\n");
}
