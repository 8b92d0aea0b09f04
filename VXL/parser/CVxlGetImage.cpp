/*
 * Reads a GET_IMAGE request and writes it back as text. Unlike GET_EXTRACT it cannot do without
 * PROPERTIES: read fails with its own status when they are missing. The order is attributes,
 * environment, properties, workspaces, layers, and a failure at one step leaves the later ones
 * unread, with the lists empty or partly filled.
 */
#include "CVxlGetImage.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlPropertiesImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlRequestCreators.h"
#include "VxlStatus.h"

CVxlGetImage::CVxlGetImage(CContext* parent, int allowOutput)
    : TVxlDocument(parent), m_pWorkspaces(new COruObjectList()),
      m_pLayers(new COruObjectList()), m_allowOutput(allowOutput) {
    initAttributes(m_show, m_autoResize, m_dataframe, m_useServiceDatum, m_returnScale);
}

CVxlGetImage::~CVxlGetImage() {
    m_pLayers->release();
    oruRelease(m_pProperties);
    m_pWorkspaces->release();
}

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

    DOMElement* found = nullptr;
    // `found` is written only on a hit, so the return value decides here and not the pointer.
    if (!findChild(element, "PROPERTIES", &found))
        return VXL_GETIMAGE_PROPERTIESNOTFOUND;
    m_pProperties = new CVxlPropertiesImpl(1, context(), m_allowOutput);
    status = m_pProperties->read(found);
    if (status != VXL_SUCCESS)
        return status;

    if (findChild(element, "WORKSPACES", &found)) {
        status = vxlReadRequestWorkspaces(found, context(), m_pWorkspaces);
        if (status != VXL_SUCCESS)
            return status;
    }

    // Layers are looked for in the request element itself, as they have no wrapper of their own,
    // and their status becomes the result of the whole read.
    return vxlReadRequestLayers(element, context(), m_pLayers);
}

IVxlProperties* CVxlGetImage::getProperties() {
    return vxlWithRef<IVxlProperties>(m_pProperties);
}

// The caller gets the document's own list, not a copy, with one reference to release; changes made
// to it show up in a later toString.
COruObjectList* CVxlGetImage::getLayers() {
    m_pLayers->addRef();
    return m_pLayers;
}

COruObjectList* CVxlGetImage::getWorkspaces() {
    m_pWorkspaces->addRef();
    return m_pWorkspaces;
}

void CVxlGetImage::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_IMAGE");
    // Attributes come out in this fixed order, whatever the order in the request, and unset ones
    // are left out: `returnscale` followed by `show` in the input is written with `show` first.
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
    // Null if read stopped before reaching the properties; the text then simply lacks them.
    if (m_pProperties)
        m_pProperties->toString(out, formatter);
    if (!m_pWorkspaces->isEmpty()) {
        out.append(u"<WORKSPACES>\r\n");
        vxlWriteObjects(m_pWorkspaces, out, formatter);
        out.append(u"</WORKSPACES>\r\n");
    }
    vxlWriteObjects(m_pLayers, out, formatter);
    out.append(u"</GET_IMAGE>\r\n");
}
