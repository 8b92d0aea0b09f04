#include "CVxlExact.h"

#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlExact::CVxlExact(COruUString& prefix, CContext* parent) : TVxlValueMapEntry(prefix, parent) {
    initAttributes(m_value, m_method);
}

int CVxlExact::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // A missing value is no error: the entry writes it empty.
    m_value.set(vxlAttribute(element, u"value"), CVxlAttr::STRING, false);
    m_method.set(vxlAttribute(element, u"method"), CVxlAttr::STRING, false);
    m_label.set(vxlAttribute(element, u"label"), CVxlAttr::STRING, false);
    return readSymbol(element, VXL_EXACT_SYMBOLNOTFOUND);
}

void CVxlExact::toString(COruUString& out, CFormatter* formatter) {
    toString2(out, 1, formatter);
}

void CVxlExact::toString2(COruUString& out, int flag, CFormatter* formatter) {
    // Every value is escaped on the way out: request text never turns into markup.
    out.append(u"<EXACT");
    vxlAppendAttr(out, u"value", m_value.getString(), true);
    if (m_method.isSet())
        vxlAppendAttr(out, u"method", m_method.getString(), true);
    if (m_label.isSet())
        vxlAppendAttr(out, u"label", m_label.getString(), true);
    writeBody(out, flag, formatter, u"EXACT");
}
