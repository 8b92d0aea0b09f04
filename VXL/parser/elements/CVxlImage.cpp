#include "CVxlImage.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kImageAttrs[] = {
    {u"url", CVxlAttr::STRING, VXL_IMAGE_URLNOTFOUND},
    {u"path", CVxlAttr::STRING, VXL_IMAGE_PATHNOTFOUND},
    {u"type", CVxlAttr::STRING},
    {u"pixelcount", CVxlAttr::DOUBLE},
};
static_assert(std::size(kImageAttrs) == CVxlImage::A_COUNT, "one row per attribute");

const VxlAttrOut kImageWritten[] = {
    {CVxlImage::A_URL, VXL_WRITE_TEXT},
    {CVxlImage::A_PATH, VXL_WRITE_TEXT},
    {CVxlImage::A_TYPE, VXL_WRITE_TEXT},
    {CVxlImage::A_PIXELCOUNT, VXL_WRITE_TEXT},
};

} // namespace

CVxlImage::CVxlImage(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlImage::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kImageAttrs, m_attrs, 0, A_COUNT);
}

void CVxlImage::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<IMAGE ");
    vxlWriteAttrTable(out, kImageAttrs, kImageWritten, std::size(kImageWritten), m_attrs, formatter,
                      1, true);
    out.append(u"/>\r\n");
}
