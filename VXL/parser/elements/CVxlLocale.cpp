#include "CVxlLocale.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kLocaleAttrs[] = {
    {u"language", CVxlAttr::STRING, VXL_LOCALE_LANGUAGENOTFOUND},
    {u"country", CVxlAttr::STRING},
    {u"variant", CVxlAttr::STRING},
};
static_assert(std::size(kLocaleAttrs) == CVxlLocale::A_COUNT, "one row per attribute");

const VxlAttrOut kLocaleWritten[] = {
    {CVxlLocale::A_LANGUAGE, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlLocale::A_COUNTRY, VXL_WRITE_NUMBER},
    {CVxlLocale::A_VARIANT, VXL_WRITE_NUMBER},
};

} // namespace

CVxlLocale::CVxlLocale(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlLocale::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kLocaleAttrs, m_attrs, 0, A_COUNT);
}

void CVxlLocale::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<LOCALE");
    vxlWriteAttrTable(out, kLocaleAttrs, kLocaleWritten, std::size(kLocaleWritten), m_attrs,
                      formatter, 1);
    out.append(u" />\r\n");
}
