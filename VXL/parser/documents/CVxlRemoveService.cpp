#include "CVxlRemoveService.h"

#include "CFormatter.h"

#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlRemoveService::CVxlRemoveService(CContext* parent) : TVxlDocument(parent) {
    initAttributes(m_name);
}

bool CVxlRemoveService::isSafeServiceName(const COruUString& name) {
    if (name.isEmpty())
        return false;
    if (name.indexOf(icu::UnicodeString(u"..")) >= 0)
        return false;
    for (int32_t i = 0; i < name.length(); ++i) {
        UChar c = name.charAt(i);
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

int CVxlRemoveService::read(xercesc::DOMElement* element) {
    CFormatter* formatter = borrowFormatter();
    CVxlAttrImpl candidate(formatter);
    candidate.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    // A refused name is not kept: the command names no service.
    if (!candidate.isSet() || !isSafeServiceName(candidate.getString()))
        return VXL_REMOVESERVICE_NAMENOTFOUND;
    m_name = &candidate;
    vxlTagName(element, m_tagName);
    return VXL_SUCCESS;
}

void CVxlRemoveService::toString(COruUString& out, CFormatter*) {
    out.append(u"<REMOVESERVICE name=\"");
    appendEscaped(out, m_name.getString());
    out.append(u"\" />\r\n");
}
