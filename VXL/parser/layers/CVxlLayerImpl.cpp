#include "CVxlLayerImpl.h"

#include <iterator>

#include <unicode/uchar.h>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlAcetateObject.h"
#include "CVxlBufferImpl.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlDatasetImpl.h"
#include "CVxlDensify.h"
#include "CVxlImageProperties.h"
#include "CVxlLayerExtractExtension.h"
#include "CVxlLayerGCExtension.h"
#include "CVxlLayerSQExtension.h"
#include "CVxlLayerUnknownExtension.h"
#include "CVxlQueryImpl.h"
#include "CVxlWorkspaceImpl.h"
#include "IVxlRenderer.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlRendererFactory.h"
#include "VxlStatus.h"

namespace {

// A name or an id (or both) is required, and a type except in a query
// request; a query layer reads no ignore_scale_for_query. Name and id are
// kept escaped.
const VxlAttrSpec kLayerAttrs[] = {
    {u"name", CVxlAttr::STRING, 0, true},
    {u"id", CVxlAttr::STRING, 0, true},
    {u"type", CVxlAttr::STRING},
    {u"visible", CVxlAttr::BOOL},
    {u"minscale", CVxlAttr::STRING},
    {u"maxscale", CVxlAttr::STRING},
    {u"ignore_scale_for_query", CVxlAttr::BOOL},
};
static_assert(std::size(kLayerAttrs) == CVxlLayerImpl::A_COUNT, "one row per attribute");

const VxlAttrOut kLayerWritten[] = {
    {CVxlLayerImpl::A_TYPE, VXL_WRITE_NUMBER},     {CVxlLayerImpl::A_NAME, VXL_WRITE_ESCAPED},
    {CVxlLayerImpl::A_ID, VXL_WRITE_ESCAPED},      {CVxlLayerImpl::A_VISIBLE, VXL_WRITE_NUMBER},
    {CVxlLayerImpl::A_MINSCALE, VXL_WRITE_NUMBER}, {CVxlLayerImpl::A_MAXSCALE, VXL_WRITE_NUMBER},
};

bool textIs(const UChar* text, const char16_t* word) {
    return text &&
           icu::UnicodeString(text).caseCompare(icu::UnicodeString(word), U_FOLD_CASE_DEFAULT) == 0;
}

} // namespace

CVxlLayerImpl::CVxlLayerImpl(CContext* parent) : CVxlLayerImpl(0, parent, 0) {}

CVxlLayerImpl::CVxlLayerImpl(int queryLayer, CContext* parent, int targetLayer)
    : TVxlObject(parent), m_pExtensions(new COruObjectList()), m_pObjects(new COruObjectList()),
      m_queryLayer(queryLayer), m_targetLayer(targetLayer) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlLayerImpl::~CVxlLayerImpl() {
    oruRelease(m_pDataset);
    oruRelease(m_pCoordSys);
    oruRelease(m_pDensify);
    oruRelease(m_pQuery);
    oruRelease(m_pRenderer);
    oruRelease(m_pImageProperties);
    oruRelease(m_pExtensions);
    oruRelease(m_pObjects);
    oruRelease(m_pWorkspaces);
}

void CVxlLayerImpl::setWorkspaces(COruObjectList* workspaces) {
    oruReplace(m_pWorkspaces, workspaces);
}

int CVxlLayerImpl::readTargetLayer(CContext* parent, xercesc::DOMElement* element,
                                   IVxlObject** out) {
    return vxlCreateAndRead<CVxlLayerImpl>(*out, VxlPlace::LAST, VxlFailed::KEEP, element, 1,
                                           parent, 1);
}

int CVxlLayerImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kLayerAttrs, m_attrs, A_NAME, A_TYPE);
    if (!m_attrs[A_NAME].isSet() && !m_attrs[A_ID].isSet())
        return VXL_LAYER_NAMEIDNOTFOUND;
    vxlReadAttrTable(element, kLayerAttrs, m_attrs, A_TYPE, A_VISIBLE);
    if (!m_attrs[A_TYPE].isSet())
        return m_queryLayer ? VXL_SUCCESS : VXL_LAYER_TYPENOTFOUND;
    vxlReadAttrTable(element, kLayerAttrs, m_attrs, A_VISIBLE, A_IGNORESCALEFORQUERY);
    if (!m_queryLayer)
        vxlReadAttrTable(element, kLayerAttrs, m_attrs, A_IGNORESCALEFORQUERY, A_COUNT);
    const UChar* type = m_attrs[A_TYPE].getString().getTerminatedBuffer();
    if (textIs(type, u"featureclass"))
        return readFeatureClass(element);
    if (m_queryLayer)
        return VXL_LAYER_TYPEUNKNOWN;
    if (textIs(type, u"acetate"))
        return readAcetate(element);
    if (textIs(type, u"image"))
        return readImage(element);
    return VXL_LAYER_TYPEUNKNOWN;
}

bool CVxlLayerImpl::isDatasetZEL(CVxlDatasetImpl* dataset) {
    if (!dataset || !m_pWorkspaces || !dataset->getWorkspace()->isSet())
        return false;
    const COruUString& wanted = dataset->getWorkspace()->getString();
    bool found = false;
    vxlForEach<IOruObject>(m_pWorkspaces, [&](IOruObject* o) {
        // Every object answering the workspace interface is a workspace element.
        if (auto workspace = oruQuery<CVxlWorkspaceImpl>(o, VXL_IID_WORKSPACE))
            found = found || (workspace->getName()->getString() == wanted && workspace->isZEL());
    });
    return found;
}

bool CVxlLayerImpl::isDatasetPartitioned(CVxlDatasetImpl* dataset) {
    if (!dataset)
        return false;
    TOruRef<COruObjectList> partitions(dataset->getPartitions());
    return partitions && !partitions->isEmpty();
}

int CVxlLayerImpl::readExtension(xercesc::DOMElement* element, COruUString& prefix) {
    // The child's type picks the class that reads the child.
    const UChar* type = vxlAttribute(element, u"type");
    if (textIs(type, u"geocode"))
        return vxlCreateAndRead<CVxlLayerGCExtension>(m_pExtensions, VxlPlace::APPEND,
                                                      VxlFailed::DROP, element, context());
    if (textIs(type, u"extract"))
        return vxlCreateAndRead<CVxlLayerExtractExtension>(
            m_pExtensions, VxlPlace::APPEND, VxlFailed::DROP, element, prefix, context());
    if (textIs(type, u"storedquery"))
        return vxlCreateAndRead<CVxlLayerSQExtension>(m_pExtensions, VxlPlace::APPEND,
                                                      VxlFailed::DROP, element, prefix, context());
    return vxlCreateAndRead<CVxlLayerUnknownExtension>(m_pExtensions, VxlPlace::APPEND,
                                                       VxlFailed::DROP, element, context());
}

int CVxlLayerImpl::readFeatureClass(xercesc::DOMElement* element) {
    xercesc::DOMElement* datasetElement = nullptr;
    if (!findChild(element, "DATASET", &datasetElement))
        return m_queryLayer ? VXL_SUCCESS : VXL_LAYER_DATASETSNOTFOUND;
    int status =
        vxlCreateAndRead(m_pDataset, VxlPlace::LAST, VxlFailed::KEEP, datasetElement, context());
    if (status != VXL_SUCCESS)
        return status;
    COruUString prefix;
    if (isDatasetZEL(m_pDataset) && !isDatasetPartitioned(m_pDataset))
        prefix = m_pDataset->getName()->getString();
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"QUERY") || vxlIsNamed(child, u"SPATIALQUERY")) {
            status = vxlCreateAndRead(m_pQuery, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        } else if (vxlIsNamed(child, u"DENSIFY")) {
            status =
                vxlCreateAndRead(m_pDensify, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        } else if (vxlIsNamed(child, u"COORDSYS")) {
            status =
                vxlCreateAndRead(m_pCoordSys, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        } else if (vxlIsFeatureRenderer(child)) {
            if (!m_pRenderer)
                status = createRenderer(child, m_pRenderer, prefix, context());
        } else if (vxlIsNamed(child, u"EXTENSION")) {
            status = readExtension(child, prefix);
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

int CVxlLayerImpl::readAcetate(xercesc::DOMElement* element) {
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"OBJECT"))
            continue;
        int status = vxlCreateAndRead<CVxlAcetateObject>(m_pObjects, VxlPlace::APPEND,
                                                         VxlFailed::DROP, child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return m_pObjects->isEmpty() ? VXL_LAYER_OBJECTNOTFOUND : VXL_SUCCESS;
}

int CVxlLayerImpl::readImage(xercesc::DOMElement* element) {
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"DATASET")) {
            status =
                vxlCreateAndRead(m_pDataset, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        } else if (vxlIsNamed(child, u"QUERY") || vxlIsNamed(child, u"SPATIALQUERY")) {
            status = vxlCreateAndRead(m_pQuery, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        } else if (vxlIsNamed(child, u"IMAGEPROPERTIES")) {
            status = vxlCreateAndRead(m_pImageProperties, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                      context());
        } else if (vxlIsNamed(child, u"COORDSYS")) {
            status =
                vxlCreateAndRead(m_pCoordSys, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        } else if (vxlIsNamed(child, u"RASTER_RENDERER")) {
            if (!m_pRenderer) {
                COruUString noPrefix;
                status = createRenderer(child, m_pRenderer, noPrefix, context());
            }
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    return m_pDataset ? VXL_SUCCESS : VXL_LAYER_DATASETSNOTFOUND;
}

IVxlDataset* CVxlLayerImpl::getDataset() {
    return oruWithRef(m_pDataset);
}
IVxlQuery* CVxlLayerImpl::getQuery() {
    return oruWithRef(m_pQuery);
}
IVxlCoordSys* CVxlLayerImpl::getCoordSys() {
    return oruWithRef(m_pCoordSys);
}
IVxlDensify* CVxlLayerImpl::getDensify() {
    return oruWithRef(m_pDensify);
}
IVxlRenderer* CVxlLayerImpl::getRenderer() {
    return oruWithRef(m_pRenderer);
}
IVxlImageProperties* CVxlLayerImpl::getImageProperties() {
    return oruWithRef(m_pImageProperties);
}
COruObjectList* CVxlLayerImpl::getExtensions() {
    return oruWithRef(m_pExtensions);
}
COruObjectList* CVxlLayerImpl::getObjects() {
    return oruWithRef(m_pObjects);
}

void CVxlLayerImpl::toString(COruUString& out, CFormatter* formatter) {
    const char16_t* tag = m_targetLayer ? u"TARGETLAYER" : u"LAYER";
    out.append(u'<').append(tag);
    vxlWriteAttrTable(out, kLayerAttrs, kLayerWritten, std::size(kLayerWritten), m_attrs, formatter,
                      1);
    out.append(u">\r\n");
    if (m_pImageProperties)
        m_pImageProperties->toString(out, formatter);
    if (m_pDataset)
        m_pDataset->toString(out, formatter);
    if (m_pCoordSys)
        m_pCoordSys->toString(out, formatter);
    if (m_pDensify)
        m_pDensify->toString(out, formatter);
    if (m_pQuery)
        m_pQuery->toString(out, formatter);
    if (m_pRenderer)
        m_pRenderer->toString(out, formatter);
    vxlWriteObjects(m_pExtensions, out, formatter);
    vxlWriteObjects(m_pObjects, out, formatter);
    out.append(u"</").append(tag).append(u">\r\n");
}
