#include "CVxlGetGeocode.h"

#include "CFormatter.h"
#include "CVxlAddress.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlLayerImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlGetGeocode::CVxlGetGeocode(CContext* parent) : TVxlDocument(parent) {
    initAttributes(m_maxCandidates, m_minScore, m_spellingSensitivity);
}

CVxlGetGeocode::~CVxlGetGeocode() {
    oruRelease(m_pLayer);
    oruRelease(m_pAddress);
    oruRelease(m_pFeatureCoordSys);
}

int CVxlGetGeocode::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_maxCandidates.set(vxlAttribute(element, u"maxcandidates"), CVxlAttr::INT, false);
    m_minScore.set(vxlAttribute(element, u"minscore"), CVxlAttr::INT, false);
    m_spellingSensitivity.set(vxlAttribute(element, u"spellingsensitivity"), CVxlAttr::INT, false);
    int status = readEnvironment(element);
    if (status != VXL_SUCCESS)
        return status;
    for (DOMElement* child = vxlFirstElement(element); child; child = vxlNextElement(child)) {
        if (vxlIsNamed(child, u"FEATURECOORDSYS"))
            status = vxlCreateAndRead(m_pFeatureCoordSys, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                      context());
        else if (vxlIsNamed(child, u"LAYER"))
            status = vxlCreateAndRead(m_pLayer, VxlPlace::FIRST, VxlFailed::KEEP, child, 1,
                                      context(), 0);
        else if (vxlIsNamed(child, u"ADDRESS"))
            status =
                vxlCreateAndRead(m_pAddress, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    if (!m_pLayer)
        return VXL_GETGEOCODE_LAYERNOTFOUND;
    if (!m_pAddress)
        return VXL_GETGEOCODE_ADDRESSNOTFOUND;
    return VXL_SUCCESS;
}

IVxlLayer* CVxlGetGeocode::getLayer() {
    return oruWithRef<IVxlLayer>(m_pLayer);
}

IVxlAddress* CVxlGetGeocode::getAddress() {
    return oruWithRef<IVxlAddress>(m_pAddress);
}

IVxlCoordSys* CVxlGetGeocode::getFeatureCoordSys() {
    return oruWithRef<IVxlCoordSys>(m_pFeatureCoordSys);
}

void CVxlGetGeocode::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_GEOCODE");
    if (m_maxCandidates.isSet())
        vxlAppendAttr(out, u"maxcandidates", m_maxCandidates, formatter, true);
    if (m_minScore.isSet())
        vxlAppendAttr(out, u"minscore", m_minScore, formatter, true);
    if (m_spellingSensitivity.isSet())
        vxlAppendAttr(out, u"spellingsensitivity", m_spellingSensitivity, formatter, true);
    out.append(u">\r\n");
    if (m_pFeatureCoordSys)
        m_pFeatureCoordSys->toString(out, formatter);
    if (m_pLayer)
        m_pLayer->toString(out, formatter);
    if (m_pAddress)
        m_pAddress->toString(out, formatter);
    out.append(u"</GET_GEOCODE>\r\n");
}
