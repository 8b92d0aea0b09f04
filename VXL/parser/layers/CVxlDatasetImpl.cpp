#include "CVxlDatasetImpl.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlPartition.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlDatasetImpl::CVxlDatasetImpl(CContext* parent)
    : TVxlObject(parent), m_pPartitions(new COruObjectList()) {
    initAttributes(m_name, m_type, m_workspace, m_fromLayer, m_description, m_showColorMapLegend);
}

CVxlDatasetImpl::~CVxlDatasetImpl() {
    oruRelease(m_pPartitions);
}

int CVxlDatasetImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_fromLayer.set(vxlAttribute(element, u"fromlayer"), CVxlAttr::STRING, false);
    if (!m_fromLayer.isSet()) {
        m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
        m_type.set(vxlAttribute(element, u"type"), CVxlAttr::STRING, false);
        m_workspace.set(vxlAttribute(element, u"workspace"), CVxlAttr::STRING, false);
        if (!m_workspace.isSet())
            return VXL_DATASET_WORKSPACENOTFOUND;
    }
    m_description.set(vxlAttribute(element, u"description"), CVxlAttr::STRING, false);
    m_showColorMapLegend.set(vxlAttribute(element, u"showcolormaplegend"), CVxlAttr::BOOL, false);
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
    if (m_fromLayer.isSet()) {
        vxlAppendAttrThenBlank(out, u"fromlayer", m_fromLayer.toString(formatter), true);
    } else {
        // Always written, an unset one with its empty text.
        vxlAppendAttrThenBlank(out, u"name", m_name.getString(), true);
        vxlAppendAttrThenBlank(out, u"type", m_type.getString(), true);
        vxlAppendAttrThenBlank(out, u"workspace", m_workspace.getString(), true);
    }
    if (m_description.isSet()) {
        COruUString one;
        vxlAppendAttr(one, u"description", m_description, formatter, true);
        out.append(one, 1, one.length() - 1);
        if (m_showColorMapLegend.isSet())
            out.append(u' ');
    }
    if (m_showColorMapLegend.isSet()) {
        COruUString one;
        vxlAppendAttr(one, u"showcolormaplegend", m_showColorMapLegend, formatter, true);
        out.append(one, 1, one.length() - 1);
    }
    out.append(u">\r\n");
    vxlWriteObjects(m_pPartitions, out, formatter);
    out.append(u"</DATASET>\r\n");
}
