#include "CVxlGetExtract.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlGetExtract::CVxlGetExtract(CContext* parent, int allowOutput)
    : TVxlDocument(parent), m_allowOutput(allowOutput) {
    initAttributes(m_clip);
}

CVxlGetExtract::~CVxlGetExtract() = default;

int CVxlGetExtract::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_clip.set(vxlAttribute(element, u"clip"), CVxlAttr::BOOL, false);
    int status = readEnvironment(element);
    if (status != VXL_SUCCESS)
        return status;
    // PROPERTIES is optional here.
    return m_parts.read(element, context(), m_allowOutput, VXL_SUCCESS);
}

void CVxlGetExtract::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_EXTRACT");
    if (m_clip.isSet())
        vxlAppendAttr(out, u"clip", m_clip, formatter, true);
    out.append(u">\r\n");
    m_parts.toString(out, formatter);
    out.append(u"</GET_EXTRACT>\r\n");
}
