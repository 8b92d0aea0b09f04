#include "CVxlLayerDef.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlQueryImpl.h"
#include "IVxlRenderer.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlRendererFactory.h"
#include "VxlStatus.h"

namespace {

// A name or an id (or both) is required.
const VxlAttrSpec kLayerDefAttrs[] = {
    {u"name", CVxlAttr::STRING},
    {u"id", CVxlAttr::STRING},
    {u"type", CVxlAttr::STRING},
    {u"visible", CVxlAttr::BOOL},
};
static_assert(std::size(kLayerDefAttrs) == CVxlLayerDef::A_COUNT, "one row per attribute");

const VxlAttrOut kLayerDefWritten[] = {
    {CVxlLayerDef::A_NAME, VXL_WRITE_NUMBER},
    {CVxlLayerDef::A_TYPE, VXL_WRITE_NUMBER},
    {CVxlLayerDef::A_ID, VXL_WRITE_NUMBER},
    {CVxlLayerDef::A_VISIBLE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlLayerDef::CVxlLayerDef(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlLayerDef::~CVxlLayerDef() {
    oruRelease(m_pQuery);
    oruRelease(m_pRenderer);
}

int CVxlLayerDef::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kLayerDefAttrs, m_attrs, A_NAME, A_TYPE);
    if (!m_attrs[A_NAME].isSet() && !m_attrs[A_ID].isSet())
        return VXL_LAYERDEF_NAMEIDNOTFOUND;
    vxlReadAttrTable(element, kLayerDefAttrs, m_attrs, A_TYPE, A_COUNT);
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
    vxlWriteAttrTable(out, kLayerDefAttrs, kLayerDefWritten, std::size(kLayerDefWritten), m_attrs,
                      formatter, 1);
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
