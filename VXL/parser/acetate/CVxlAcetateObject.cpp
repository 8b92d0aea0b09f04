#include "CVxlAcetateObject.h"

#include "CFormatter.h"
#include "CVxlAcetateLine.h"
#include "CVxlAcetateLine2.h"
#include "CVxlAcetateNorthArrow.h"
#include "CVxlAcetatePoint.h"
#include "CVxlAcetatePoint2.h"
#include "CVxlAcetatePolygon.h"
#include "CVxlAcetatePolygon2.h"
#include "CVxlAcetateScaleBar.h"
#include "CVxlAcetateText.h"
#include "CVxlCoordSysImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

using xercesc::DOMElement;

CVxlAcetateObject::CVxlAcetateObject(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_units, m_lower, m_upper, m_alignment);
}

CVxlAcetateObject::~CVxlAcetateObject() {
    oruRelease(m_pObject);
    oruRelease(m_pCoordSys);
}

bool CVxlAcetateObject::readDrawable(DOMElement* object, DOMElement* child, int& status) {
    CContext* ctx = context();
    if (vxlIsNamed(child, u"POINT")) {
        m_nObjectType = VXL_IID_ACETATEPOINT;
        status = vxlCreateAndRead<CVxlAcetatePoint>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                    child, ctx);
    } else if (vxlIsNamed(child, u"MULTIPOINT")) {
        m_nObjectType = VXL_IID_ACETATEPOINT;
        status = vxlCreateAndRead<CVxlAcetatePoint2>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                     object, ctx);
    } else if (vxlIsNamed(child, u"LINE")) {
        m_nObjectType = VXL_IID_ACETATELINE;
        status = vxlCreateAndRead<CVxlAcetateLine>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                   child, ctx);
    } else if (vxlIsNamed(child, u"POLYLINE")) {
        m_nObjectType = VXL_IID_ACETATELINE;
        status = vxlCreateAndRead<CVxlAcetateLine2>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                    object, ctx);
    } else if (vxlIsNamed(child, u"POLYGON")) {
        m_nObjectType = VXL_IID_ACETATEPOLYGON;
        status = vxlCreateAndRead<CVxlAcetatePolygon>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                      child, ctx);
        if (status == VXL_ACETATE_POLYGON_COORDSNOTFOUND) {
            // No coords: the POLYGON is the geometry element of the other form.
            status = vxlCreateAndRead<CVxlAcetatePolygon2>(m_pObject, VxlPlace::LAST,
                                                           VxlFailed::KEEP, object, ctx);
        }
    } else if (vxlIsNamed(child, u"ENVELOPE")) {
        m_nObjectType = VXL_IID_ACETATEPOLYGON;
        status = vxlCreateAndRead<CVxlAcetatePolygon2>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                       object, ctx);
    } else if (vxlIsNamed(child, u"TEXT")) {
        m_nObjectType = VXL_IID_ACETATETEXT;
        status = vxlCreateAndRead<CVxlAcetateText>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                   child, ctx);
    } else if (vxlIsNamed(child, u"SCALEBAR")) {
        m_nObjectType = VXL_IID_ACETATESCALEBAR;
        status = vxlCreateAndRead<CVxlAcetateScaleBar>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                       child, ctx);
    } else if (vxlIsNamed(child, u"NORTHARROW")) {
        m_nObjectType = VXL_IID_ACETATENORTHARROW;
        status = vxlCreateAndRead<CVxlAcetateNorthArrow>(m_pObject, VxlPlace::LAST, VxlFailed::KEEP,
                                                         child, ctx);
    } else {
        return false;
    }
    return true;
}

int CVxlAcetateObject::read(DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_units.set(vxlAttribute(element, u"units"), CVxlAttr::STRING, false);
    if (!m_units.isSet())
        return VXL_ACETATE_OBJECT_UNITSNOTFOUND;
    m_lower.set(vxlAttribute(element, u"lower"), CVxlAttr::STRING, false);
    m_upper.set(vxlAttribute(element, u"upper"), CVxlAttr::STRING, false);
    m_alignment.set(vxlAttribute(element, u"alignment"), CVxlAttr::STRING, false);
    m_nObjectType = -1;
    oruRelease(m_pObject);
    for (DOMElement* child = vxlFirstElement(element); child; child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"COORDSYS")) {
            status =
                vxlCreateAndRead(m_pCoordSys, VxlPlace::LAST, VxlFailed::KEEP, child, context());
        } else if (m_nObjectType == -1) {
            readDrawable(element, child, status);
        }
        if (status != VXL_SUCCESS)
            return status;
    }
    return m_nObjectType == -1 ? VXL_ACETATE_OBJECT_TAGUNKNOWN : VXL_SUCCESS;
}

void CVxlAcetateObject::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<OBJECT");
    vxlAppendAttr(out, u"units", m_units.getString(), true);
    if (m_lower.isSet())
        vxlAppendAttr(out, u"lower", m_lower, formatter, true);
    if (m_upper.isSet())
        vxlAppendAttr(out, u"upper", m_upper, formatter, true);
    if (m_alignment.isSet())
        vxlAppendAttr(out, u"alignment", m_alignment, formatter, true);
    out.append(u">\r\n");
    if (m_pCoordSys)
        m_pCoordSys->toString(out, formatter);
    if (m_pObject)
        m_pObject->toString(out, formatter);
    out.append(u"</OBJECT>\r\n");
}

IVxlObject* CVxlAcetateObject::getObject() {
    return oruWithRef(m_pObject);
}

IVxlCoordSys* CVxlAcetateObject::getCoordSys() {
    return oruWithRef(m_pCoordSys);
}
