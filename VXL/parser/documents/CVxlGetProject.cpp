#include "CVxlGetProject.h"

#include "CFormatter.h"

#include "COruObjectList.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlMultipoint.h"
#include "CVxlPolygon.h"
#include "CVxlPolyline.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlGeometryElements.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlGetProject::CVxlGetProject(CContext* parent)
    : TVxlDocument(parent), m_pGeometries(new COruObjectList()) {
    initAttributes(m_accuracy, m_densifytolerance, m_compact, m_envelope);
}

CVxlGetProject::~CVxlGetProject() {
    oruRelease(m_pFromCoordSys);
    oruRelease(m_pToCoordSys);
    oruRelease(m_pGeometries);
}

int CVxlGetProject::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_accuracy.set(vxlAttribute(element, u"accuracy"), CVxlAttr::DOUBLE, false);
    m_densifytolerance.set(vxlAttribute(element, u"densifytolerance"), CVxlAttr::DOUBLE, false);
    m_compact.set(vxlAttribute(element, u"compact"), CVxlAttr::BOOL, false);
    m_envelope.set(vxlAttribute(element, u"envelope"), CVxlAttr::BOOL, false);

    int status = readEnvironment(element);
    if (status != VXL_SUCCESS)
        return status;

    for (DOMElement* child = vxlFirstElement(element); child; child = vxlNextElement(child)) {
        if (vxlIsNamed(child, u"FROMCOORDSYS")) {
            // The first counts; a failed one stays attached.
            status = vxlCreateAndRead(m_pFromCoordSys, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                      context());
            if (status != VXL_SUCCESS)
                return status;
            continue;
        }
        if (vxlIsNamed(child, u"TOCOORDSYS")) {
            status =
                vxlCreateAndRead(m_pToCoordSys, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
            if (status != VXL_SUCCESS)
                return status;
            continue;
        }
        if (vxlCreateAndReadGeometry(m_pGeometries, VxlPlace::APPEND, VxlFailed::DROP, child,
                                     context(), status) &&
            status != VXL_SUCCESS)
            return status;
    }
    return m_pGeometries->isEmpty() ? VXL_GETPROJECT_GEOMETRYNOTFOUND : VXL_SUCCESS;
}

IVxlCoordSys* CVxlGetProject::getFromCoordSys() {
    return oruWithRef(m_pFromCoordSys);
}

IVxlCoordSys* CVxlGetProject::getToCoordSys() {
    return oruWithRef(m_pToCoordSys);
}

COruObjectList* CVxlGetProject::getGeometryList() {
    return oruWithRef(m_pGeometries);
}

void CVxlGetProject::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_PROJECT");
    if (m_accuracy.isSet())
        vxlAppendAttr(out, u"accuracy", m_accuracy, formatter, true);
    if (m_densifytolerance.isSet())
        vxlAppendAttr(out, u"densifytolerance", m_densifytolerance, formatter, true);
    if (m_compact.isSet())
        vxlAppendAttr(out, u"compact", m_compact, formatter, true);
    if (m_envelope.isSet())
        vxlAppendAttr(out, u"envelope", m_envelope, formatter, true);
    out.append(u">\r\n");
    if (m_pFromCoordSys)
        m_pFromCoordSys->toString(out, formatter);
    if (m_pToCoordSys)
        m_pToCoordSys->toString(out, formatter);
    vxlWriteObjects(m_pGeometries, out, formatter);
    out.append(u"</GET_PROJECT>\r\n");
}
