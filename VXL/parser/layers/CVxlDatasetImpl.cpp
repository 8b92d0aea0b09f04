#include "CVxlDatasetImpl.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlPartition.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// A dataset taken from another layer has no name, type or workspace of its own; otherwise the
// workspace is required.
const VxlAttrSpec kDatasetAttrs[] = {
    {u"fromlayer", CVxlAttr::STRING},
    {u"name", CVxlAttr::STRING, 0, false, CVxlDatasetImpl::A_FROMLAYER},
    {u"type", CVxlAttr::STRING, 0, false, CVxlDatasetImpl::A_FROMLAYER},
    {u"workspace", CVxlAttr::STRING, VXL_DATASET_WORKSPACENOTFOUND, false,
     CVxlDatasetImpl::A_FROMLAYER},
    {u"description", CVxlAttr::STRING},
    {u"showcolormaplegend", CVxlAttr::BOOL},
};
static_assert(std::size(kDatasetAttrs) == CVxlDatasetImpl::A_COUNT, "one row per attribute");

// After the source: description and showcolormaplegend, one blank between them.
const VxlAttrOut kDatasetWritten[] = {
    {CVxlDatasetImpl::A_DESCRIPTION, VXL_WRITE_NUMBER},
    {CVxlDatasetImpl::A_SHOWCOLORMAPLEGEND, VXL_WRITE_NUMBER},
};

// The source: the layer it is taken from, or name, type and workspace, each
// always written (an unset one with its empty text); each followed by a blank.
const VxlAttrOut kDatasetFromLayerWritten[] = {{CVxlDatasetImpl::A_FROMLAYER, VXL_WRITE_NUMBER}};
const VxlAttrOut kDatasetSourceWritten[] = {
    {CVxlDatasetImpl::A_NAME, VXL_WRITE_ALWAYS},
    {CVxlDatasetImpl::A_TYPE, VXL_WRITE_ALWAYS},
    {CVxlDatasetImpl::A_WORKSPACE, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlDatasetImpl::CVxlDatasetImpl(CContext* parent)
    : TVxlObject(parent), m_pPartitions(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlDatasetImpl::~CVxlDatasetImpl() {
    oruRelease(m_pPartitions);
}

int CVxlDatasetImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int attrStatus = vxlReadAttrTable(element, kDatasetAttrs, m_attrs, 0, A_COUNT);
    if (attrStatus != VXL_SUCCESS)
        return attrStatus;
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"PARTITION"))
            continue;
        int status = vxlCreateAndRead<CVxlPartition>(m_pPartitions, VxlPlace::APPEND,
                                                     VxlFailed::DROP, child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

COruObjectList* CVxlDatasetImpl::getPartitions() {
    return oruWithRef(m_pPartitions);
}

void CVxlDatasetImpl::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<DATASET ");
    if (m_attrs[A_FROMLAYER].isSet())
        vxlWriteAttrTable(out, kDatasetAttrs, kDatasetFromLayerWritten,
                          std::size(kDatasetFromLayerWritten), m_attrs, formatter, 1, true);
    else
        vxlWriteAttrTable(out, kDatasetAttrs, kDatasetSourceWritten,
                          std::size(kDatasetSourceWritten), m_attrs, formatter, 1, true);
    COruUString rest;
    vxlWriteAttrTable(rest, kDatasetAttrs, kDatasetWritten, std::size(kDatasetWritten), m_attrs,
                      formatter, 1);
    if (!rest.isEmpty())
        out.append(rest, 1, rest.length() - 1);
    out.append(u">\r\n");
    vxlWriteObjects(m_pPartitions, out, formatter);
    out.append(u"</DATASET>\r\n");
}
