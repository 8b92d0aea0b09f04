#include "CVxlMap.h"

#include <iterator>

#include <unicode/uchar.h>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlLayerImpl.h"
#include "CVxlPropertiesImpl.h"
#include "CVxlWorkspaceImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kMapAttrs[] = {
    {u"dynamic", CVxlAttr::BOOL},
    {u"dynamicfeature", CVxlAttr::BOOL},
};
static_assert(std::size(kMapAttrs) == CVxlMap::A_COUNT, "one row per attribute");

const VxlAttrOut kMapWritten[] = {
    {CVxlMap::A_DYNAMIC, VXL_WRITE_NUMBER},
    {CVxlMap::A_DYNAMICFEATURE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlMap::CVxlMap(CContext* parent)
    : TVxlObject(parent), m_pWorkspaces(new COruObjectList()), m_pLayers(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlMap::~CVxlMap() {
    oruRelease(m_pProperties);
    oruRelease(m_pLayers);
    oruRelease(m_pWorkspaces);
}

int CVxlMap::readWorkspaces(xercesc::DOMElement* workspaces, bool& mapDocument) {
    for (xercesc::DOMElement* child = vxlFirstElement(workspaces); child;
         child = vxlNextElement(child)) {
        if (vxlIsNamed(child, u"VELMAPWORKSPACE"))
            mapDocument = true;
        int status = vxlCreateAndRead<CVxlWorkspaceImpl>(m_pWorkspaces, VxlPlace::APPEND,
                                                         VxlFailed::DROP, child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

bool CVxlMap::hasLayerWithId(CVxlAttrImpl* id) {
    // Layers without an id (named only) are never duplicates of each other.
    if (!id->isSet())
        return false;
    bool found = false;
    for (COruPosition* pos = m_pLayers->getHeadPosition(); pos && !found;) {
        TOruRef<IOruObject> o(m_pLayers->getNext(pos));
        found =
            static_cast<CVxlLayerImpl*>(static_cast<IVxlLayer*>(o.get()))->getID()->isEqualTo(id);
    }
    return found;
}

int CVxlMap::read(xercesc::DOMElement* element) {
    // Lists that could not be made hold nothing.
    if (!m_pWorkspaces || !m_pLayers)
        return VXL_FAILURE;
    vxlReadAttrTable(element, kMapAttrs, m_attrs, 0, A_COUNT);
    vxlTagName(element, m_tagName);

    xercesc::DOMElement* child = nullptr;
    if (!findChild(element, "PROPERTIES", &child))
        return VXL_MAP_PROPERTIESNOTFOUND;
    int status = vxlCreateAndRead(m_pProperties, VxlPlace::LAST, VxlFailed::KEEP, child, context());
    if (status != VXL_SUCCESS)
        return status;

    if (!findChild(element, "WORKSPACES", &child))
        return VXL_MAP_WORKSPACESNOTFOUND;
    bool mapDocument = false;
    status = readWorkspaces(child, mapDocument);
    if (status != VXL_SUCCESS)
        return status;

    bool layerMet = false;
    for (child = vxlFirstElement(element); child; child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"LAYER"))
            continue;
        layerMet = true;
        TOruRef<CVxlLayerImpl> layer(new CVxlLayerImpl(context()));
        layer->setWorkspaces(m_pWorkspaces);
        status = layer->read(child);
        if (status == VXL_SUCCESS && hasLayerWithId(layer->getID()))
            status = VXL_MAP_LAYERNONUNIQUEID;
        if (status != VXL_SUCCESS)
            return status;
        m_pLayers->add(static_cast<IVxlLayer*>(layer.get()));
    }
    return layerMet || mapDocument ? VXL_SUCCESS : VXL_MAP_LAYERNOTFOUND;
}

IVxlProperties* CVxlMap::getProperties() {
    return oruWithRef(m_pProperties);
}

COruObjectList* CVxlMap::getWorkspaces() {
    return oruWithRef(m_pWorkspaces);
}

COruObjectList* CVxlMap::getLayers() {
    return oruWithRef(m_pLayers);
}

void CVxlMap::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<MAP");
    vxlWriteAttrTable(out, kMapAttrs, kMapWritten, std::size(kMapWritten), m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pProperties)
        m_pProperties->toString(out, formatter);
    out.append(u"<WORKSPACES>\r\n");
    vxlWriteObjects(m_pWorkspaces, out, formatter);
    out.append(u"</WORKSPACES>\r\n");
    vxlWriteObjects(m_pLayers, out, formatter);
    out.append(u"</MAP>\r\n");
}
