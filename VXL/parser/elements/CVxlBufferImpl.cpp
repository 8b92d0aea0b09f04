#include "CVxlBufferImpl.h"

#include "CFormatter.h"
#include "CVxlLayerImpl.h"
#include "CVxlQueryImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {
// Tests put a stand-in here; a BUFFER's TARGETLAYER is otherwise always read
// as a layer, whatever was created before.
VxlTargetLayerReader g_targetLayerReader = nullptr;
} // namespace

void CVxlBufferImpl::setTargetLayerReader(VxlTargetLayerReader reader) {
    g_targetLayerReader = reader;
}

CVxlBufferImpl::CVxlBufferImpl(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_distance, m_smoothEdges, m_bufferUnits, m_project);
}

CVxlBufferImpl::~CVxlBufferImpl() {
    oruRelease(m_pTargetLayer);
    oruRelease(m_pQuery);
}

int CVxlBufferImpl::readTargetLayer(xercesc::DOMElement* element) {
    m_hasTargetLayer = true;
    VxlTargetLayerReader reader =
        g_targetLayerReader ? g_targetLayerReader : &CVxlLayerImpl::readTargetLayer;
    return reader(context(), element, &m_pTargetLayer);
}

int CVxlBufferImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // Buffers and queries hold each other: refuse nesting deeper than any
    // real request before it can exhaust the stack.
    if (vxlNestedTooDeep(element))
        return VXL_FAILURE;
    m_distance.set(vxlAttribute(element, u"distance"), CVxlAttr::DOUBLE, false);
    if (!m_distance.isSet())
        return VXL_BUFFER_DISTANCENOTFOUND;
    m_smoothEdges.set(vxlAttribute(element, u"smoothedges"), CVxlAttr::DOUBLE, false);
    m_bufferUnits.set(vxlAttribute(element, u"bufferunits"), CVxlAttr::STRING, false);
    m_project.set(vxlAttribute(element, u"project"), CVxlAttr::BOOL, false);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"TARGETLAYER")) {
            if (m_hasTargetLayer)
                continue;
            status = readTargetLayer(child);
        } else if (vxlIsNamed(child, u"QUERY") || vxlIsNamed(child, u"SPATIALQUERY")) {
            status = vxlCreateAndRead(m_pQuery, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

IVxlObject* CVxlBufferImpl::getTargetLayer() {
    return oruWithRef(m_pTargetLayer);
}

IVxlQuery* CVxlBufferImpl::getQuery() {
    return oruWithRef(m_pQuery);
}

void CVxlBufferImpl::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<BUFFER");
    if (m_smoothEdges.isSet())
        vxlAppendAttr(out, u"smoothedges", m_smoothEdges, formatter, true);
    if (m_distance.isSet())
        vxlAppendAttr(out, u"distance", m_distance, formatter, true);
    if (m_bufferUnits.isSet())
        vxlAppendAttr(out, u"bufferunits", m_bufferUnits, formatter, true);
    if (m_project.isSet())
        vxlAppendAttr(out, u"project", m_project, formatter, true);
    out.append(u">\r\n");
    if (m_pTargetLayer)
        m_pTargetLayer->toString(out, formatter);
    if (m_pQuery)
        m_pQuery->toString(out, formatter);
    out.append(u"</BUFFER>\r\n");
}
