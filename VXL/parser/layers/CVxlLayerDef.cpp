#include "CVxlLayerDef.h"

#include "CFormatter.h"
#include "CVxlQueryImpl.h"
#include "IVxlRenderer.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlRendererFactory.h"
#include "VxlStatus.h"

CVxlLayerDef::CVxlLayerDef(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_name, m_type, m_id, m_visible);
}

CVxlLayerDef::~CVxlLayerDef() {
    oruRelease(m_pQuery);
    oruRelease(m_pRenderer);
}

int CVxlLayerDef::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    m_id.set(vxlAttribute(element, u"id"), CVxlAttr::STRING, false);
    if (!m_name.isSet() && !m_id.isSet())
        return VXL_LAYERDEF_NAMEIDNOTFOUND;
    m_type.set(vxlAttribute(element, u"type"), CVxlAttr::STRING, false);
    m_visible.set(vxlAttribute(element, u"visible"), CVxlAttr::BOOL, false);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"QUERY") || vxlIsNamed(child, u"SPATIALQUERY")) {
            status = vxlCreateAndRead(m_pQuery, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        } else if (vxlIsFeatureRenderer(child)) {
            if (!m_pRenderer) {
                COruUString noPrefix;
                status = createRenderer(child, m_pRenderer, noPrefix, context());
            }
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

IVxlQuery* CVxlLayerDef::getQuery() {
    return oruWithRef(m_pQuery);
}

IVxlRenderer* CVxlLayerDef::getRenderer() {
    return oruWithRef(m_pRenderer);
}

void CVxlLayerDef::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<LAYERDEF");
    if (m_name.isSet())
        vxlAppendAttr(out, u"name", m_name, formatter, true);
    if (m_type.isSet())
        vxlAppendAttr(out, u"type", m_type, formatter, true);
    if (m_id.isSet())
        vxlAppendAttr(out, u"id", m_id, formatter, true);
    if (m_visible.isSet())
        vxlAppendAttr(out, u"visible", m_visible, formatter, true);
    if (!m_pQuery && !m_pRenderer) {
        out.append(u"/>\r\n");
        return;
    }
    out.append(u">\r\n");
    if (m_pQuery)
        m_pQuery->toString(out, formatter);
    if (m_pRenderer)
        m_pRenderer->toString(out, formatter);
    out.append(u"</LAYERDEF>\r\n");
}
