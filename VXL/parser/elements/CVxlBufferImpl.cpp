/*
 * Reads a BUFFER element into its attributes, a target layer and a query, and writes them back as
 * text. Attributes are read before children, so a missing distance is reported before a layer or
 * query is made. The layer is made by a replaceable reader function, held in one variable that all
 * buffers share.
 */
#include "CVxlBufferImpl.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlLayerImpl.h"
#include "CVxlQueryImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kBufferAttrs[] = {
    {u"distance", CVxlAttr::DOUBLE, VXL_BUFFER_DISTANCENOTFOUND},
    {u"smoothedges", CVxlAttr::DOUBLE},
    {u"bufferunits", CVxlAttr::STRING},
    {u"project", CVxlAttr::BOOL},
};
static_assert(std::size(kBufferAttrs) == CVxlBufferImpl::A_COUNT, "one row per attribute");

// The order here is the order of the output, which differs from reading: smoothedges is written
// before distance.
const VxlAttrOut kBufferWritten[] = {
    {CVxlBufferImpl::A_SMOOTHEDGES, VXL_WRITE_NUMBER},
    {CVxlBufferImpl::A_DISTANCE, VXL_WRITE_NUMBER},
    {CVxlBufferImpl::A_BUFFERUNITS, VXL_WRITE_NUMBER},
    {CVxlBufferImpl::A_PROJECT, VXL_WRITE_NUMBER},
};

// Tests put a stand-in here; a BUFFER's TARGETLAYER is otherwise always read
// as a layer, whatever was created before.
VxlTargetLayerReader g_targetLayerReader = nullptr;
} // namespace

// Takes effect for buffers read afterwards, including those that already exist, because the reader
// is looked up at each TARGETLAYER.
void CVxlBufferImpl::setTargetLayerReader(VxlTargetLayerReader reader) {
    g_targetLayerReader = reader;
}

CVxlBufferImpl::CVxlBufferImpl(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlBufferImpl::~CVxlBufferImpl() {
    oruRelease(m_pTargetLayer);
    oruRelease(m_pQuery);
}

int CVxlBufferImpl::readTargetLayer(xercesc::DOMElement* element) {
    // Set before reading, so the first TARGETLAYER counts as taken even when the reader leaves no
    // object. Testing the pointer instead would let a second one in.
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
    const int attrStatus = vxlReadAttrTable(element, kBufferAttrs, m_attrs, 0, A_COUNT);
    if (attrStatus != VXL_SUCCESS)
        return attrStatus;
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        // A child with another name keeps this status and is passed over without an error.
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"TARGETLAYER")) {
            if (m_hasTargetLayer)
                continue;
            status = readTargetLayer(child);
        } else if (vxlIsNamed(child, u"QUERY") || vxlIsNamed(child, u"SPATIALQUERY")) {
            // QUERY and SPATIALQUERY share one slot, so whichever comes first in the element is
            // the buffer's query.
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
    vxlWriteAttrTable(out, kBufferAttrs, kBufferWritten, std::size(kBufferWritten), m_attrs,
                      formatter, 1);
    out.append(u">\r\n");
    // The layer is written before the query, whatever their order was in the element read.
    if (m_pTargetLayer)
        m_pTargetLayer->toString(out, formatter);
    if (m_pQuery)
        m_pQuery->toString(out, formatter);
    out.append(u"</BUFFER>\r\n");
}
