#include "CVxlFeatureSize.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kFeatureSizeAttrs[] = {
    {u"height", CVxlAttr::INT},
    {u"width", CVxlAttr::INT},
    {u"dpi", CVxlAttr::INT},
};
static_assert(std::size(kFeatureSizeAttrs) == CVxlFeatureSize::A_COUNT, "one row per attribute");

const VxlAttrOut kFeatureSizeWritten[] = {
    {CVxlFeatureSize::A_WIDTH, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlFeatureSize::A_HEIGHT, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlFeatureSize::A_DPI, VXL_WRITE_NUMBER},
};

} // namespace

CVxlFeatureSize::CVxlFeatureSize(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlFeatureSize::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kFeatureSizeAttrs, m_attrs, 0, A_COUNT);
}

void CVxlFeatureSize::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<FEATURESIZE");
    vxlWriteAttrTable(out, kFeatureSizeAttrs, kFeatureSizeWritten, std::size(kFeatureSizeWritten),
                      m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
