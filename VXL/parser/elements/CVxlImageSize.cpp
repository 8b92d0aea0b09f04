#include "CVxlImageSize.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kImageSizeAttrs[] = {
    {u"height", CVxlAttr::INT},
    {u"width", CVxlAttr::INT},
    {u"printwidth", CVxlAttr::INT},
    {u"printheight", CVxlAttr::INT},
    {u"dpi", CVxlAttr::INT},
    {u"scalesymbols", CVxlAttr::BOOL},
    {u"adjustaccuracy", CVxlAttr::BOOL},
};
static_assert(std::size(kImageSizeAttrs) == CVxlImageSize::A_COUNT, "one row per attribute");

const VxlAttrOut kImageSizeWritten[] = {
    {CVxlImageSize::A_WIDTH, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlImageSize::A_HEIGHT, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlImageSize::A_PRINTWIDTH, VXL_WRITE_NUMBER},
    {CVxlImageSize::A_PRINTHEIGHT, VXL_WRITE_NUMBER},
    {CVxlImageSize::A_DPI, VXL_WRITE_NUMBER},
    {CVxlImageSize::A_SCALESYMBOLS, VXL_WRITE_NUMBER},
    {CVxlImageSize::A_ADJUSTACCURACY, VXL_WRITE_NUMBER},
};

} // namespace

CVxlImageSize::CVxlImageSize(CContext* parent) : CVxlImageSize(0, parent) {}

CVxlImageSize::CVxlImageSize(int flag, CContext* parent) : TVxlObject(parent), m_nFlag(flag) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlImageSize::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kImageSizeAttrs, m_attrs, 0, A_COUNT);
}

void CVxlImageSize::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<IMAGESIZE");
    vxlWriteAttrTable(out, kImageSizeAttrs, kImageSizeWritten, std::size(kImageSizeWritten),
                      m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
