#include "CVxlImageGeneralization.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kImageGeneralizationAttrs[] = {{u"mode", CVxlAttr::STRING}};
static_assert(std::size(kImageGeneralizationAttrs) == CVxlImageGeneralization::A_COUNT,
              "one row per attribute");

// Without a mode the generalization is on.
const VxlAttrOut kImageGeneralizationWritten[] = {
    {CVxlImageGeneralization::A_MODE, VXL_WRITE_TEXT, nullptr, u"true"}};

} // namespace

CVxlImageGeneralization::CVxlImageGeneralization(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlImageGeneralization::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kImageGeneralizationAttrs, m_attrs, 0, A_COUNT);
}

void CVxlImageGeneralization::toString(COruUString& out, CFormatter*) {
    out.append(u'<').append(m_tagName.isEmpty() ? icu::UnicodeString(u"IMAGEGENERALIZATION")
                                                : icu::UnicodeString(m_tagName));
    vxlWriteAttrTable(out, kImageGeneralizationAttrs, kImageGeneralizationWritten,
                      std::size(kImageGeneralizationWritten), m_attrs, nullptr, 1);
    out.append(u" />\r\n");
}
