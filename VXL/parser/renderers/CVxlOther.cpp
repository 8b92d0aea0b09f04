#include "CVxlOther.h"

#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlOther::CVxlOther(COruUString& prefix, CContext* parent) : TVxlValueMapEntry(prefix, parent) {}

int CVxlOther::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_label.set(vxlAttribute(element, u"label"), CVxlAttr::STRING, false);
    return readSymbol(element, VXL_OTHER_SYMBOLNOTFOUND);
}

void CVxlOther::toString(COruUString& out, CFormatter* formatter) {
    toString2(out, 1, formatter);
}

void CVxlOther::toString2(COruUString& out, int flag, CFormatter* formatter) {
    out.append(u"<OTHER");
    if (m_label.isSet())
        vxlAppendAttr(out, u"label", m_label.getString(), true);
    writeBody(out, flag, formatter, u"OTHER");
}
