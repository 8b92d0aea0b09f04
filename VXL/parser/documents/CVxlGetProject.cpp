/*
 * Reads a projection request into two optional coordinate systems and a list of geometries, and
 * writes it back as text. Attributes come first, then the environment, then one pass over the
 * children that sorts each by its element name. A failure in the environment or in a child ends
 * the read with that status. The getters for child objects return them with a reference added,
 * while the destructor drops the references held here.
 */
#include "CVxlGetProject.h"

#include <iterator>

#include "CFormatter.h"

#include "COruObjectList.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlMultipoint.h"
#include "CVxlPolygon.h"
#include "CVxlPolyline.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlGeometryElements.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGetProjectAttrs[] = {
    {u"accuracy", CVxlAttr::DOUBLE},
    {u"densifytolerance", CVxlAttr::DOUBLE},
    {u"compact", CVxlAttr::BOOL},
    {u"envelope", CVxlAttr::BOOL},
};
// Only the number of rows is checked. Rows and m_attrs share the Attr index, so a new attribute
// needs its row at the same position as its enum value.
static_assert(std::size(kGetProjectAttrs) == CVxlGetProject::A_COUNT, "one row per attribute");

const VxlAttrOut kGetProjectWritten[] = {
    {CVxlGetProject::A_ACCURACY, VXL_WRITE_NUMBER},
    {CVxlGetProject::A_DENSIFYTOLERANCE, VXL_WRITE_NUMBER},
    {CVxlGetProject::A_COMPACT, VXL_WRITE_NUMBER},
    {CVxlGetProject::A_ENVELOPE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlGetProject::CVxlGetProject(CContext* parent)
    : TVxlDocument(parent), m_pGeometries(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlGetProject::~CVxlGetProject() {
    oruRelease(m_pFromCoordSys);
    oruRelease(m_pToCoordSys);
    oruRelease(m_pGeometries);
}

int CVxlGetProject::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kGetProjectAttrs, m_attrs, 0, A_COUNT);

    // Comes before the loop so that separators set by an ENVIRONMENT are in place when coordinates
    // are read.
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
        // The call returns false for a child that is not a geometry, such as ENVIRONMENT, and that
        // child is skipped. The status counts only when it returns true.
        if (vxlCreateAndReadGeometry(m_pGeometries, VxlPlace::APPEND, VxlFailed::DROP, child,
                                     context(), status) &&
            status != VXL_SUCCESS)
            return status;
    }
    // A request holding just FROMCOORDSYS and TOCOORDSYS ends here with
    // VXL_GETPROJECT_GEOMETRYNOTFOUND; a geometry that fails to read has already returned its own
    // status above.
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
    vxlWriteAttrTable(out, kGetProjectAttrs, kGetProjectWritten, std::size(kGetProjectWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pFromCoordSys)
        m_pFromCoordSys->toString(out, formatter);
    if (m_pToCoordSys)
        m_pToCoordSys->toString(out, formatter);
    vxlWriteObjects(m_pGeometries, out, formatter);
    out.append(u"</GET_PROJECT>\r\n");
}
