#include "CVxlImageSize.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlImageSize::CVxlImageSize(CContext* parent) : CVxlImageSize(0, parent) {}

CVxlImageSize::CVxlImageSize(int flag, CContext* parent) : TVxlObject(parent), m_nFlag(flag) {
    initAttributes(m_height, m_width, m_printHeight, m_printWidth, m_dpi, m_scaleSymbols,
                   m_adjustAccuracy);
}

int CVxlImageSize::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_height.set(vxlAttribute(element, u"height"), CVxlAttr::INT, false);
    m_width.set(vxlAttribute(element, u"width"), CVxlAttr::INT, false);
    m_printWidth.set(vxlAttribute(element, u"printwidth"), CVxlAttr::INT, false);
    m_printHeight.set(vxlAttribute(element, u"printheight"), CVxlAttr::INT, false);
    m_dpi.set(vxlAttribute(element, u"dpi"), CVxlAttr::INT, false);
    m_scaleSymbols.set(vxlAttribute(element, u"scalesymbols"), CVxlAttr::BOOL, false);
    m_adjustAccuracy.set(vxlAttribute(element, u"adjustaccuracy"), CVxlAttr::BOOL, false);
    return VXL_SUCCESS;
}

void CVxlImageSize::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<IMAGESIZE");
    vxlAppendAttr(out, u"width", m_width, formatter, true);
    vxlAppendAttr(out, u"height", m_height, formatter, true);
    const struct {
        const char16_t* name;
        CVxlAttrImpl* attr;
    } optional[] = {{u"printwidth", &m_printWidth},
                    {u"printheight", &m_printHeight},
                    {u"dpi", &m_dpi},
                    {u"scalesymbols", &m_scaleSymbols},
                    {u"adjustaccuracy", &m_adjustAccuracy}};
    for (const auto& o : optional)
        if (o.attr->isSet())
            vxlAppendAttr(out, o.name, *o.attr, formatter, true);
    out.append(u"/>\r\n");
}
