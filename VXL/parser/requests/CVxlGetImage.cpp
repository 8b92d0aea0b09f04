#include "CVxlGetImage.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlGetImage::CVxlGetImage(CContext* parent, int allowOutput)
    : TVxlDocument(parent), m_allowOutput(allowOutput) {
    initAttributes(m_show, m_autoResize, m_dataframe, m_useServiceDatum, m_returnScale);
}

CVxlGetImage::~CVxlGetImage() = default;

int CVxlGetImage::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_show.set(vxlAttribute(element, u"show"), CVxlAttr::STRING, false);
    m_autoResize.set(vxlAttribute(element, u"autoresize"), CVxlAttr::BOOL, false);
    m_dataframe.set(vxlAttribute(element, u"dataframe"), CVxlAttr::STRING, false);
    m_useServiceDatum.set(vxlAttribute(element, u"useservicedatum"), CVxlAttr::BOOL, false);
    m_returnScale.set(vxlAttribute(element, u"returnscale"), CVxlAttr::BOOL, false);

    // ENVIRONMENT first, wherever it stands: its separators govern how every
    // coordinate below is read.
    int status = readEnvironment(element);
    if (status != VXL_SUCCESS)
        return status;
    return m_parts.read(element, context(), m_allowOutput, VXL_GETIMAGE_PROPERTIESNOTFOUND);
}

void CVxlGetImage::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_IMAGE");
    if (m_show.isSet())
        vxlAppendAttr(out, u"show", m_show, formatter, true);
    if (m_autoResize.isSet())
        vxlAppendAttr(out, u"autoresize", m_autoResize, formatter, true);
    if (m_dataframe.isSet())
        vxlAppendAttr(out, u"dataframe", m_dataframe, formatter, true);
    if (m_useServiceDatum.isSet())
        vxlAppendAttr(out, u"useservicedatum", m_useServiceDatum, formatter, true);
    if (m_returnScale.isSet())
        vxlAppendAttr(out, u"returnscale", m_returnScale, formatter, true);
    out.append(u">\r\n");
    m_parts.toString(out, formatter);
    out.append(u"</GET_IMAGE>\r\n");
}
