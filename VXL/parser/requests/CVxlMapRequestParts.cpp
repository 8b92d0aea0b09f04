#include "CVxlMapRequestParts.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlPropertiesImpl.h"
#include "VxlDom.h"
#include "VxlObjectListIO.h"
#include "VxlRequestCreators.h"
#include "VxlStatus.h"

CVxlMapRequestParts::CVxlMapRequestParts()
    : m_pWorkspaces(new COruObjectList()), m_pLayers(new COruObjectList()) {}

CVxlMapRequestParts::~CVxlMapRequestParts() {
    m_pLayers->release();
    oruRelease(m_pProperties);
    m_pWorkspaces->release();
}

int CVxlMapRequestParts::read(xercesc::DOMElement* element, CContext* context, int allowOutput,
                              int missingProperties) {
    DOMElement* found = nullptr;
    if (findChild(element, "PROPERTIES", &found)) {
        int status = vxlCreateAndRead(m_pProperties, VxlPlace::LAST, VxlFailed::KEEP, found, 1,
                                      context, allowOutput);
        if (status != VXL_SUCCESS)
            return status;
    } else if (missingProperties != VXL_SUCCESS) {
        return missingProperties;
    }
    if (findChild(element, "WORKSPACES", &found)) {
        int status = vxlReadRequestWorkspaces(found, context, m_pWorkspaces);
        if (status != VXL_SUCCESS)
            return status;
    }
    return vxlReadRequestLayers(element, context, m_pLayers);
}

void CVxlMapRequestParts::toString(COruUString& out, CFormatter* formatter) {
    if (m_pProperties)
        m_pProperties->toString(out, formatter);
    if (!m_pWorkspaces->isEmpty()) {
        out.append(u"<WORKSPACES>\r\n");
        vxlWriteObjects(m_pWorkspaces, out, formatter);
        out.append(u"</WORKSPACES>\r\n");
    }
    vxlWriteObjects(m_pLayers, out, formatter);
}

IVxlProperties* CVxlMapRequestParts::getProperties() {
    return oruWithRef<IVxlProperties>(m_pProperties);
}

COruObjectList* CVxlMapRequestParts::getLayers() {
    return oruWithRef(m_pLayers);
}

COruObjectList* CVxlMapRequestParts::getWorkspaces() {
    return oruWithRef(m_pWorkspaces);
}
