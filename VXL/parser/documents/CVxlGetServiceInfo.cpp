#include "CVxlGetServiceInfo.h"

#include "CFormatter.h"

#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlGetServiceInfo::CVxlGetServiceInfo(CContext* parent) : TVxlDocument(parent) {
    initAttributes(m_renderer, m_extensions, m_fields, m_acetateinfo, m_envelope, m_dpi, m_toc,
                   m_toctype, m_dataframe, m_relativescale);
}

int CVxlGetServiceInfo::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_renderer.set(vxlAttribute(element, u"renderer"), CVxlAttr::BOOL, false);
    m_extensions.set(vxlAttribute(element, u"extensions"), CVxlAttr::BOOL, false);
    m_fields.set(vxlAttribute(element, u"fields"), CVxlAttr::BOOL, false);
    m_acetateinfo.set(vxlAttribute(element, u"acetateinfo"), CVxlAttr::BOOL, false);
    m_envelope.set(vxlAttribute(element, u"envelope"), CVxlAttr::BOOL, false);
    m_dpi.set(vxlAttribute(element, u"dpi"), CVxlAttr::INT, false);
    m_toc.set(vxlAttribute(element, u"toc"), CVxlAttr::BOOL, false);
    m_toctype.set(vxlAttribute(element, u"toctype"), CVxlAttr::STRING, false);
    m_dataframe.set(vxlAttribute(element, u"dataframe"), CVxlAttr::STRING, false);
    m_relativescale.set(vxlAttribute(element, u"relativescale"), CVxlAttr::BOOL, false);
    return readEnvironment(element, true);
}

void CVxlGetServiceInfo::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_SERVICE_INFO");
    struct Item {
        const char16_t* name;
        CVxlAttrImpl* attr;
    };
    const Item items[] = {{u"renderer", &m_renderer},
                          {u"extensions", &m_extensions},
                          {u"fields", &m_fields},
                          {u"envelope", &m_envelope},
                          {u"acetateinfo", &m_acetateinfo},
                          {u"dpi", &m_dpi},
                          {u"toc", &m_toc},
                          {u"toctype", &m_toctype},
                          {u"dataframe", &m_dataframe},
                          {u"relativescale", &m_relativescale}};
    for (const Item& item : items)
        if (item.attr->isSet())
            vxlAppendAttr(out, item.name, *item.attr, formatter, true);
    out.append(u"/>\r\n");
}
