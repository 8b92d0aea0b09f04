#include "CVxlDataframe.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlLayerList.h"
#include "CVxlScale.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kDataframeAttrs[] = {
    {u"id", CVxlAttr::STRING},
};
static_assert(std::size(kDataframeAttrs) == CVxlDataframe::A_COUNT, "one row per attribute");

const VxlAttrOut kDataframeWritten[] = {
    {CVxlDataframe::A_ID, VXL_WRITE_NUMBER},
};

} // namespace

CVxlDataframe::CVxlDataframe(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlDataframe::~CVxlDataframe() {
    oruRelease(m_pFeatureCoordSys);
    oruRelease(m_pFilterCoordSys);
    oruRelease(m_pEnvelope);
    oruRelease(m_pScale);
    oruRelease(m_pLayerList);
}

int CVxlDataframe::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kDataframeAttrs, m_attrs, 0, A_COUNT);
    // The last element of a name wins: a new object replaces the earlier one.
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"FEATURECOORDSYS"))
            status = vxlCreateAndRead(m_pFeatureCoordSys, VxlPlace::LAST, VxlFailed::KEEP, child,
                                      context());
        else if (vxlIsNamed(child, u"FILTERCOORDSYS"))
            status = vxlCreateAndRead(m_pFilterCoordSys, VxlPlace::LAST, VxlFailed::KEEP, child,
                                      context());
        else if (vxlIsNamed(child, u"ENVELOPE"))
            status =
                vxlCreateAndRead(m_pEnvelope, VxlPlace::LAST, VxlFailed::KEEP, child, context());
        else if (vxlIsNamed(child, u"SCALE"))
            status = vxlCreateAndRead(m_pScale, VxlPlace::LAST, VxlFailed::KEEP, child, context());
        else if (vxlIsNamed(child, u"LAYERLIST"))
            status =
                vxlCreateAndRead(m_pLayerList, VxlPlace::LAST, VxlFailed::KEEP, child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

IVxlCoordSys* CVxlDataframe::getFilterCoordSys() {
    return oruWithRef(m_pFilterCoordSys);
}
IVxlCoordSys* CVxlDataframe::getFeatureCoordSys() {
    return oruWithRef(m_pFeatureCoordSys);
}
IVxlEnvelope* CVxlDataframe::getEnvelope() {
    return oruWithRef(m_pEnvelope);
}
IVxlScale* CVxlDataframe::getScale() {
    return oruWithRef(m_pScale);
}
IVxlLayerList* CVxlDataframe::getLayerList() {
    return oruWithRef(m_pLayerList);
}

void CVxlDataframe::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<DATAFRAME");
    vxlWriteAttrTable(out, kDataframeAttrs, kDataframeWritten, std::size(kDataframeWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pEnvelope)
        m_pEnvelope->toString(out, formatter);
    if (m_pFeatureCoordSys)
        m_pFeatureCoordSys->toString(out, formatter);
    if (m_pFilterCoordSys)
        m_pFilterCoordSys->toString(out, formatter);
    if (m_pScale)
        m_pScale->toString(out, formatter);
    if (m_pLayerList)
        m_pLayerList->toString(out, formatter);
    out.append(u"</DATAFRAME>\r\n");
}
