#include "CVxlRasterOther.h"

#include <iterator>

#include "TVxlSymbol.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlSymbolAttr kAttrs[] = {
    {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"label", CVxlAttr::STRING},
};
static_assert(std::size(kAttrs) == CVxlRasterOther::A_COUNT, "one row per attribute");

const VxlSymbolOut kWritten[] = {
    {CVxlRasterOther::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterOther::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterOther::A_LABEL, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlRasterOther::CVxlRasterOther(CContext* parent) : TVxlObject(parent) {
    vxlInitSymbolAttrs(context(), m_attrs, A_COUNT);
}

int CVxlRasterOther::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadSymbolAttrs(element, kAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlRasterOther::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<RASTER_OTHER");
    vxlWriteSymbolAttrs(out, kAttrs, kWritten, std::size(kWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
