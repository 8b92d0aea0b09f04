#include "CVxlLayerExtractExtension.h"

#include "CFormatter.h"
#include "CVxlOutputFile.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlLayerExtractExtension::CVxlLayerExtractExtension(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_clip, m_type, m_codePage);
}

CVxlLayerExtractExtension::CVxlLayerExtractExtension(COruUString& prefix, CContext* parent)
    : CVxlLayerExtractExtension(parent) {
    m_prefix = prefix;
}

CVxlLayerExtractExtension::~CVxlLayerExtractExtension() {
    oruRelease(m_pOutputFile);
}

int CVxlLayerExtractExtension::read(xercesc::DOMElement* element) {
    m_type.set(vxlAttribute(element, u"type"), CVxlAttr::STRING, false);
    vxlTagName(element, m_tagName);
    xercesc::DOMElement* params = nullptr;
    if (!findChild(element, "EXTRACTPARAMS", &params))
        return VXL_EXTRACTPARAMS_TAGNOTFOUND;
    m_clip.set(vxlAttribute(params, u"clip"), CVxlAttr::BOOL, false);
    m_codePage.set(vxlAttribute(params, u"codepage"), CVxlAttr::STRING, false);
    xercesc::DOMElement* file = nullptr;
    if (!findChild(params, "OUTPUTFILE", &file))
        return VXL_SUCCESS;
    // Kept even when it fails.
    return vxlCreateAndRead<CVxlOutputFile>(m_pOutputFile, VxlPlace::LAST, VxlFailed::KEEP, file,
                                            m_prefix, context());
}

IVxlOutputFile* CVxlLayerExtractExtension::getOutputFile() {
    return oruWithRef(m_pOutputFile);
}

void CVxlLayerExtractExtension::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<EXTENSION type=\"extract\">\r\n<EXTRACTPARAMS");
    if (m_clip.isSet())
        vxlAppendAttr(out, u"clip", m_clip, formatter, true);
    if (m_codePage.isSet())
        vxlAppendAttr(out, u"codepage", m_codePage, formatter, true);
    out.append(u">\r\n");
    if (m_pOutputFile)
        m_pOutputFile->toString(out, formatter);
    out.append(u"</EXTRACTPARAMS>\r\n</EXTENSION>\r\n");
}
