/*
 * Turns a GET_EXTRACT request element into an object and writes it back as text. read takes the
 * clip attribute, the environment, the optional properties and workspaces and finally the layers,
 * and stops at the first status other than VXL_SUCCESS. Both lists exist from construction on, so
 * the getters and toString use them without a null test, while the properties stay null until
 * their element is found.
 */
#include "CVxlGetExtract.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlLayerImpl.h"
#include "CVxlPropertiesImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlRequestCreators.h"
#include "VxlStatus.h"

CVxlGetExtract::CVxlGetExtract(CContext* parent, int allowOutput)
    : TVxlDocument(parent), m_pWorkspaces(new COruObjectList()),
      m_pLayers(new COruObjectList()), m_allowOutput(allowOutput) {
    initAttributes(m_clip);
}

CVxlGetExtract::~CVxlGetExtract() {
    m_pLayers->release();
    oruRelease(m_pProperties);
    m_pWorkspaces->release();
}

int CVxlGetExtract::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_clip.set(vxlAttribute(element, u"clip"), CVxlAttr::BOOL, false);
    // Must precede the properties, workspaces and layers, since the environment's separators
    // govern how coordinates in them are read.
    int status = readEnvironment(element);
    if (status != VXL_SUCCESS)
        return status;
    DOMElement* found = nullptr;
    if (findChild(element, "PROPERTIES", &found)) {
        m_pProperties = new CVxlPropertiesImpl(1, context(), m_allowOutput);
        // The member is set before this read, so properties that fail halfway are still released
        // by the destructor.
        status = m_pProperties->read(found);
        if (status != VXL_SUCCESS)
            return status;
    }
    if (findChild(element, "WORKSPACES", &found)) {
        status = vxlReadRequestWorkspaces(found, context(), m_pWorkspaces);
        if (status != VXL_SUCCESS)
            return status;
    }
    return vxlReadRequestLayers(element, context(), m_pLayers);
}

IVxlProperties* CVxlGetExtract::getProperties() {
    return vxlWithRef<IVxlProperties>(m_pProperties);
}

COruObjectList* CVxlGetExtract::getLayers() {
    m_pLayers->addRef();
    return m_pLayers;
}

COruObjectList* CVxlGetExtract::getWorkspaces() {
    m_pWorkspaces->addRef();
    return m_pWorkspaces;
}

void CVxlGetExtract::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_EXTRACT");
    if (m_clip.isSet())
        vxlAppendAttr(out, u"clip", m_clip, formatter, true);
    out.append(u">\r\n");
    if (m_pProperties)
        m_pProperties->toString(out, formatter);
    // A WORKSPACES element that had no element children is therefore not written back at all.
    if (!m_pWorkspaces->isEmpty()) {
        out.append(u"<WORKSPACES>\r\n");
        vxlWriteObjects(m_pWorkspaces, out, formatter);
        out.append(u"</WORKSPACES>\r\n");
    }
    vxlWriteObjects(m_pLayers, out, formatter);
    out.append(u"</GET_EXTRACT>\r\n");
}
