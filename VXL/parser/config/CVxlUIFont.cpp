#include "CVxlUIFont.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlUIFont::CVxlUIFont(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_name, m_escapedName, m_color, m_size, m_style);
}

int CVxlUIFont::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const UChar* name = vxlAttribute(element, u"name");
    m_name.set(name, CVxlAttr::STRING, false);
    m_escapedName.set(name, CVxlAttr::STRING, true);
    if (!m_name.isSet())
        return VXL_UIFONT_NAMENOTFOUND;
    m_color.set(vxlAttribute(element, u"color"), CVxlAttr::COLOR, false);
    m_size.set(vxlAttribute(element, u"size"), CVxlAttr::INT, false);
    m_style.set(vxlAttribute(element, u"style"), CVxlAttr::STRING, false);
    return VXL_SUCCESS;
}

void CVxlUIFont::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<UIFONT ");
    vxlAppendAttrThenBlank(out, u"name", m_escapedName.getString(), false);
    const struct {
        const char16_t* name;
        CVxlAttrImpl* attr;
    } attrs[] = {{u"color", &m_color}, {u"size", &m_size}, {u"style", &m_style}};
    for (const auto& a : attrs)
        if (a.attr->isSet())
            vxlAppendAttrThenBlank(out, a.name, a.attr->toString(formatter), true);
    out.append(u"/>\r\n");
}
