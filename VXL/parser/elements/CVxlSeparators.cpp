#include "CVxlSeparators.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlSeparators::CVxlSeparators(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_cs, m_ts);
}

int CVxlSeparators::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_cs.set(vxlAttribute(element, u"cs"), CVxlAttr::UCHAR, false);
    m_ts.set(vxlAttribute(element, u"ts"), CVxlAttr::UCHAR, false);
    return VXL_SUCCESS;
}

void CVxlSeparators::create() {
    m_tagName = u"SEPARATORS";
    UChar cs = getCSeparator();
    UChar ts = getTSeparator();
    m_cs.set(cs);
    m_ts.set(ts);
}

void CVxlSeparators::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SEPARATORS");
    if (m_cs.isSet())
        vxlAppendAttr(out, u"cs", m_cs, formatter, true);
    if (m_ts.isSet())
        vxlAppendAttr(out, u"ts", m_ts, formatter, true);
    out.append(u"/>\r\n");
}
