#include "CVxlGetFeatures.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlFeatureSize.h"
#include "CVxlLayerImpl.h"
#include "CVxlQueryImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlRequestCreators.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGetFeaturesAttrs[] = {
    {u"featurelimit", CVxlAttr::INT},    {u"beginrecord", CVxlAttr::INT},
    {u"outputmode", CVxlAttr::STRING},   {u"geometry", CVxlAttr::BOOL},
    {u"attributes", CVxlAttr::BOOL},     {u"envelope", CVxlAttr::BOOL},
    {u"globalenvelope", CVxlAttr::BOOL}, {u"compact", CVxlAttr::BOOL},
    {u"checkesc", CVxlAttr::BOOL},       {u"skipfeatures", CVxlAttr::BOOL},
    {u"dataframe", CVxlAttr::STRING},    {u"useservicedatum", CVxlAttr::BOOL},
};
static_assert(std::size(kGetFeaturesAttrs) == CVxlGetFeatures::A_COUNT, "one row per attribute");

// Written in the reading order; outputmode as stored, the others as the
// formatter prints them.
const VxlAttrOut kGetFeaturesWritten[] = {
    {CVxlGetFeatures::A_FEATURELIMIT, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_BEGINRECORD, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_OUTPUTMODE, VXL_WRITE_TEXT},
    {CVxlGetFeatures::A_GEOMETRY, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_ATTRIBUTES, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_ENVELOPE, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_GLOBALENVELOPE, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_COMPACT, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_CHECKESC, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_SKIPFEATURES, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_DATAFRAME, VXL_WRITE_NUMBER},
    {CVxlGetFeatures::A_USESERVICEDATUM, VXL_WRITE_NUMBER},
};

} // namespace

CVxlGetFeatures::CVxlGetFeatures(CContext* parent)
    : TVxlDocument(parent), m_pWorkspaces(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlGetFeatures::~CVxlGetFeatures() {
    oruRelease(m_pLayer);
    oruRelease(m_pQuery);
    m_pWorkspaces->release();
    oruRelease(m_pFeatureSize);
}

int CVxlGetFeatures::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kGetFeaturesAttrs, m_attrs, 0, A_COUNT); // none is required

    int status = readEnvironment(element);
    if (status != VXL_SUCCESS)
        return status;

    DOMElement* found = nullptr;
    if (findChild(element, "WORKSPACES", &found)) {
        oruRelease(m_pWorkspaces);
        m_pWorkspaces = new COruObjectList();
        status = vxlReadRequestWorkspaces(found, context(), m_pWorkspaces);
        if (status != VXL_SUCCESS)
            return status;
    }

    for (DOMElement* child = vxlFirstElement(element); child; child = vxlNextElement(child)) {
        if (vxlIsNamed(child, u"LAYER"))
            status = vxlCreateAndRead(m_pLayer, VxlPlace::FIRST, VxlFailed::KEEP, child, 1,
                                      context(), 0);
        else if (vxlIsNamed(child, u"QUERY") || vxlIsNamed(child, u"SPATIALQUERY"))
            status = vxlCreateAndRead(m_pQuery, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        else if (vxlIsNamed(child, u"FEATURESIZE"))
            status = vxlCreateAndRead(m_pFeatureSize, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                      context());
        if (status != VXL_SUCCESS)
            return status;
    }
    if (!m_pLayer)
        return VXL_GETFEATURES_LAYERNOTFOUND;
    if (!m_pQuery)
        return VXL_GETFEATURES_QUERYNOTFOUND;
    return VXL_SUCCESS;
}

IVxlLayer* CVxlGetFeatures::getLayer() {
    return oruWithRef<IVxlLayer>(m_pLayer);
}

COruObjectList* CVxlGetFeatures::getWorkspaces() {
    return oruWithRef(m_pWorkspaces);
}

IVxlQuery* CVxlGetFeatures::getQuery() {
    return oruWithRef<IVxlQuery>(m_pQuery);
}

IVxlFeatureSize* CVxlGetFeatures::getFeatureSize() {
    return oruWithRef<IVxlFeatureSize>(m_pFeatureSize);
}

void CVxlGetFeatures::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_FEATURES");
    vxlWriteAttrTable(out, kGetFeaturesAttrs, kGetFeaturesWritten, std::size(kGetFeaturesWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pFeatureSize)
        m_pFeatureSize->toString(out, formatter);
    if (m_pLayer)
        m_pLayer->toString(out, formatter);
    if (m_pQuery)
        m_pQuery->toString(out, formatter);
    out.append(u"</GET_FEATURES>\r\n");
}
