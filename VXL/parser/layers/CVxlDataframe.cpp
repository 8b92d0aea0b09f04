#include "CVxlDataframe.h"

#include "CFormatter.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlLayerList.h"
#include "CVxlScale.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {
// The last element of a name wins: a new object replaces the earlier one.
template <class T> int replaceAndRead(T*& slot, CContext* context, xercesc::DOMElement* element) {
    oruRelease(slot);
    slot = new T(context);
    return slot->read(element);
}
} // namespace

CVxlDataframe::CVxlDataframe(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_id);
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
    m_id.set(vxlAttribute(element, u"id"), CVxlAttr::STRING, false);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"FEATURECOORDSYS"))
            status = replaceAndRead(m_pFeatureCoordSys, context(), child);
        else if (vxlIsNamed(child, u"FILTERCOORDSYS"))
            status = replaceAndRead(m_pFilterCoordSys, context(), child);
        else if (vxlIsNamed(child, u"ENVELOPE"))
            status = replaceAndRead(m_pEnvelope, context(), child);
        else if (vxlIsNamed(child, u"SCALE"))
            status = replaceAndRead(m_pScale, context(), child);
        else if (vxlIsNamed(child, u"LAYERLIST"))
            status = replaceAndRead(m_pLayerList, context(), child);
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
    if (m_id.isSet())
        vxlAppendAttr(out, u"id", m_id, formatter, true);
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
