#include "CVxlSpatialFilterImpl.h"

#include "CFormatter.h"
#include "CVxlBufferImpl.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlMultipoint.h"
#include "CVxlPolygon.h"
#include "CVxlPolyline.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlGeometryElements.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlSpatialFilterImpl::CVxlSpatialFilterImpl(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_relation);
}

CVxlSpatialFilterImpl::~CVxlSpatialFilterImpl() {
    oruRelease(m_pBuffer);
    oruRelease(m_pFilterCoordSys);
    oruRelease(m_pGeometry);
}

int CVxlSpatialFilterImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_relation.set(vxlAttribute(element, u"relation"), CVxlAttr::STRING, false);
    if (!m_relation.isSet())
        return VXL_SPATIALFILTER_RELATIONNOTFOUND;
    if (vxlNestedTooDeep(element))
        return VXL_FAILURE;
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"BUFFER")) {
            status =
                vxlCreateAndRead(m_pBuffer, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        } else if (vxlIsNamed(child, u"FILTERCOORDSYS")) {
            status = vxlCreateAndRead(m_pFilterCoordSys, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                      context());
        } else {
            vxlCreateAndReadGeometry(m_pGeometry, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                     context(), status);
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    return m_pGeometry ? VXL_SUCCESS : VXL_SPATIALFILTER_GEOMETRYNOTFOUND;
}

IVxlBuffer* CVxlSpatialFilterImpl::getBuffer() {
    return oruWithRef(m_pBuffer);
}

IOruGeometry* CVxlSpatialFilterImpl::getGeometry() {
    return m_pGeometry ? m_pGeometry->getGeometry() : nullptr;
}

IVxlCoordSys* CVxlSpatialFilterImpl::getFilterCoordSys() {
    return oruWithRef(m_pFilterCoordSys);
}

void CVxlSpatialFilterImpl::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SPATIALFILTER");
    vxlAppendAttr(out, u"relation", m_relation.getString(), true);
    out.append(u" >\r\n");
    if (m_pFilterCoordSys)
        m_pFilterCoordSys->toString(out, formatter);
    if (m_pBuffer)
        m_pBuffer->toString(out, formatter);
    if (m_pGeometry)
        m_pGeometry->toString(out, formatter);
    out.append(u"</SPATIALFILTER>\r\n");
}
