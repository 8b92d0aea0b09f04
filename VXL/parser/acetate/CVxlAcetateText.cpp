#include "CVxlAcetateText.h"

#include "CFormatter.h"
#include "COruMultiPointImpl.h"
#include "CVxlAcetateTextMarkerSymbol.h"
#include "VxlAcetateIO.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlAcetateText::CVxlAcetateText(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_label);
}

CVxlAcetateText::~CVxlAcetateText() {
    oruRelease(m_pSymbol);
    oruRelease(m_pPoint);
}

int CVxlAcetateText::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_label.set(vxlAttribute(element, u"label"), CVxlAttr::STRING, false);
    if (!m_label.isSet())
        return VXL_ACETATE_TEXT_LABELNOTFOUND;
    oruRelease(m_pPoint);
    m_pPoint = vxlReadAcetatePoint(element, context());
    if (!m_pPoint)
        return VXL_ACETATE_TEXT_COORDNOTFOUND;
    xercesc::DOMElement* child = nullptr;
    if (!findChild(element, "TEXTMARKERSYMBOL", &child))
        return VXL_ACETATE_TEXT_TEXTMARKERSYMBOLNOTFOUND;
    return vxlCreateAndRead<CVxlAcetateTextMarkerSymbol>(m_pSymbol, VxlPlace::LAST, VxlFailed::KEEP,
                                                         child, context());
}

void CVxlAcetateText::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<TEXT");
    vxlAppendAcetatePoint(out, context(), m_pPoint);
    // Escaped: a label is request text and must not turn into markup.
    vxlAppendAttr(out, u"label", m_label.getString(), true);
    out.append(u">\r\n");
    if (m_pSymbol)
        m_pSymbol->toString(out, formatter);
    out.append(u"</TEXT>\r\n");
}

IOruMultiPoint* CVxlAcetateText::getPoint() {
    return oruWithRef(m_pPoint);
}

IVxlAcetateTextMarkerSymbol* CVxlAcetateText::getSymbol() {
    return oruWithRef(m_pSymbol);
}
