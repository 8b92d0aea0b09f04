#include "CVxlGetGeocode.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlAddress.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlLayerImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGetGeocodeAttrs[] = {
    {u"maxcandidates", CVxlAttr::INT},
    {u"minscore", CVxlAttr::INT},
    {u"spellingsensitivity", CVxlAttr::INT},
};
static_assert(std::size(kGetGeocodeAttrs) == CVxlGetGeocode::A_COUNT, "one row per attribute");

const VxlAttrOut kGetGeocodeWritten[] = {
    {CVxlGetGeocode::A_MAXCANDIDATES, VXL_WRITE_NUMBER},
    {CVxlGetGeocode::A_MINSCORE, VXL_WRITE_NUMBER},
    {CVxlGetGeocode::A_SPELLINGSENSITIVITY, VXL_WRITE_NUMBER},
};

} // namespace

CVxlGetGeocode::CVxlGetGeocode(CContext* parent) : TVxlDocument(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlGetGeocode::~CVxlGetGeocode() {
    oruRelease(m_pLayer);
    oruRelease(m_pAddress);
    oruRelease(m_pFeatureCoordSys);
}

int CVxlGetGeocode::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kGetGeocodeAttrs, m_attrs, 0, A_COUNT); // none is required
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
    vxlWriteAttrTable(out, kGetGeocodeAttrs, kGetGeocodeWritten, std::size(kGetGeocodeWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pFeatureCoordSys)
        m_pFeatureCoordSys->toString(out, formatter);
    if (m_pLayer)
        m_pLayer->toString(out, formatter);
    if (m_pAddress)
        m_pAddress->toString(out, formatter);
    out.append(u"</GET_GEOCODE>\r\n");
}
