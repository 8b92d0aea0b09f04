/*
 * Keeps a geocoding extension as its type and a parsed style and builds the EXTENSION element anew
 * from them, where the base class repeats the received text.
 */
#include "CVxlLayerExtensionGC.h"

#include "CVxlAttrImpl.h"
#include "CVxlGeoStyle.h"
#include "IVxlLayerGCExtension.h"
#include "VxlEscape.h"
#include "VxlIds.h"

CVxlLayerExtensionGC::~CVxlLayerExtensionGC() {
    oruRelease(m_style);
}

bool CVxlLayerExtensionGC::read(IVxlObject* element) {
    auto gc = oruQuery<IVxlLayerGCExtension>(element, VXL_IID_LAYERGCEXTENSION);
    if (!gc)
        return false;
    CVxlAttrImpl* type = gc->getType();
    m_type = type ? type->getString() : COruUString();
    CVxlGeoStyle* style = new CVxlGeoStyle();
    if (style) {
        style->read(element);
        // A repeated read replaces the earlier style, which has to be released first.
        oruRelease(m_style);
        m_style = style;
    }
    return true;
}

void CVxlLayerExtensionGC::toString(COruUString& out) {
    // Escaping works on a copy, so getType still gives the unescaped type.
    COruUString type(m_type);
    vxlEscape(type);
    out.append(u"<EXTENSION type=\"").append(type).append(u"\" >\r\n");
    if (m_style) {
        m_style->toString(out);
        out.append(u"\r\n");
    }
    out.append(u"</EXTENSION>");
}

CVxlGeoStyle* CVxlLayerExtensionGC::getGeoStyle() {
    return oruWithRef(m_style);
}
