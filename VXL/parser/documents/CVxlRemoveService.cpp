/*
 * Reads and writes REMOVESERVICE, whose one attribute names a service. The static helpers hold the
 * name check, the reading and the writing, so that other service commands can use the same rules.
 * A name reaches the caller's attribute only after it has passed the check.
 */
#include "CVxlRemoveService.h"

#include <iterator>

#include "CFormatter.h"

#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kRemoveServiceAttrs[] = {
    {u"name", CVxlAttr::STRING},
};
static_assert(std::size(kRemoveServiceAttrs) == CVxlRemoveService::A_COUNT,
              "one row per attribute");

const VxlAttrOut kRemoveServiceWritten[] = {
    {CVxlRemoveService::A_NAME, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlRemoveService::CVxlRemoveService(CContext* parent) : TVxlDocument(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

bool CVxlRemoveService::isSafeServiceName(const COruUString& name) {
    if (name.isEmpty())
        return false;
    // Two dots in a row are refused anywhere: "a..b" fails, while "a.b" passes.
    if (name.indexOf(icu::UnicodeString(u"..")) >= 0)
        return false;
    for (int32_t i = 0; i < name.length(); ++i) {
        UChar c = name.charAt(i);
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

bool CVxlRemoveService::readServiceName(xercesc::DOMElement* element, CContext* context,
                                        CVxlAttrImpl* name) {
    // The element is read into a scratch table first, so a missing or refused name leaves *name
    // untouched.
    CVxlAttrImpl candidate[A_COUNT];
    vxlInitAttrTable(context, candidate, A_COUNT);
    vxlReadAttrTable(element, kRemoveServiceAttrs, candidate, 0, A_COUNT);
    // A refused name is not kept: the command names no service.
    if (!candidate[A_NAME].isSet() || !isSafeServiceName(candidate[A_NAME].getString()))
        return false;
    *name = &candidate[A_NAME];
    return true;
}

void CVxlRemoveService::writeServiceName(COruUString& out, CVxlAttrImpl* name) {
    // A_NAME is 0 and the table has one row, so a pointer to a single attribute serves as the
    // whole array.
    vxlWriteAttrTable(out, kRemoveServiceAttrs, kRemoveServiceWritten,
                      std::size(kRemoveServiceWritten), name, nullptr, 1);
}

int CVxlRemoveService::read(xercesc::DOMElement* element) {
    // The name comes first: on failure the tag name is not taken from the element.
    if (!readServiceName(element, context(), &m_attrs[A_NAME]))
        return VXL_REMOVESERVICE_NAMENOTFOUND;
    vxlTagName(element, m_tagName);
    return VXL_SUCCESS;
}

void CVxlRemoveService::toString(COruUString& out, CFormatter*) {
    out.append(u"<REMOVESERVICE");
    writeServiceName(out, m_attrs);
    out.append(u" />\r\n");
}
