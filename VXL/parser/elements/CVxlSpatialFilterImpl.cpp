/*
 * Reads one SPATIALFILTER and writes it back. read takes the attributes first, then walks the
 * child elements once and hands each to the reader for its name, stopping at the first status
 * other than success. The children are kept in three pointers that this object owns until its
 * destructor releases them; the getters and toString work from the same pointers.
 */
#include "CVxlSpatialFilterImpl.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlBufferImpl.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlMultipoint.h"
#include "CVxlPolygon.h"
#include "CVxlPolyline.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlGeometryElements.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kSpatialFilterAttrs[] = {
    {u"relation", CVxlAttr::STRING, VXL_SPATIALFILTER_RELATIONNOTFOUND}};
static_assert(std::size(kSpatialFilterAttrs) == CVxlSpatialFilterImpl::A_COUNT,
              "one row per attribute");

const VxlAttrOut kSpatialFilterWritten[] = {{CVxlSpatialFilterImpl::A_RELATION, VXL_WRITE_ALWAYS}};

} // namespace

CVxlSpatialFilterImpl::CVxlSpatialFilterImpl(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlSpatialFilterImpl::~CVxlSpatialFilterImpl() {
    oruRelease(m_pBuffer);
    oruRelease(m_pFilterCoordSys);
    oruRelease(m_pGeometry);
}

int CVxlSpatialFilterImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int attrStatus = vxlReadAttrTable(element, kSpatialFilterAttrs, m_attrs, 0, A_COUNT);
    if (attrStatus != VXL_SUCCESS)
        return attrStatus;
    // Checked before any child is read, so that nested filters, buffers and queries cannot recurse
    // without bound.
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
            // The returned flag is not used: for a child of an unknown name status stays
            // VXL_SUCCESS and the child is skipped.
            vxlCreateAndReadGeometry(m_pGeometry, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                     context(), status);
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    // Tested only after the loop, so a failing child is reported before a missing geometry.
    return m_pGeometry ? VXL_SUCCESS : VXL_SPATIALFILTER_GEOMETRYNOTFOUND;
}

IVxlBuffer* CVxlSpatialFilterImpl::getBuffer() {
    return oruWithRef(m_pBuffer);
}

IOruGeometry* CVxlSpatialFilterImpl::getGeometry() {
    // The child's getGeometry already supplies the caller's reference, so none is added here as
    // oruWithRef does in the other getters.
    return m_pGeometry ? m_pGeometry->getGeometry() : nullptr;
}

IVxlCoordSys* CVxlSpatialFilterImpl::getFilterCoordSys() {
    return oruWithRef(m_pFilterCoordSys);
}

void CVxlSpatialFilterImpl::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SPATIALFILTER");
    vxlWriteAttrTable(out, kSpatialFilterAttrs, kSpatialFilterWritten,
                      std::size(kSpatialFilterWritten), m_attrs, formatter, 1);
    out.append(u" >\r\n");
    // The order written is fixed, whatever order the document had: coordinate system, buffer,
    // geometry.
    if (m_pFilterCoordSys)
        m_pFilterCoordSys->toString(out, formatter);
    if (m_pBuffer)
        m_pBuffer->toString(out, formatter);
    if (m_pGeometry)
        m_pGeometry->toString(out, formatter);
    out.append(u"</SPATIALFILTER>\r\n");
}
