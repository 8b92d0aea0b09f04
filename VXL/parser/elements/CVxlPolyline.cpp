#include "CVxlPolyline.h"

#include <vector>

#include "CFormatter.h"
#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPointCollectionImpl.h"
#include "COruPolylineImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlPointList.h"
#include "VxlStatus.h"

using xercesc::DOMElement;

CVxlPolyline::CVxlPolyline(CContext* parent) : TVxlObject(parent) {}

CVxlPolyline::~CVxlPolyline() {
    oruRelease(m_pGeometry);
}

int CVxlPolyline::read(DOMElement* element) {
    vxlTagName(element, m_tagName);
    if (!vxlIsNamed(element, u"POLYLINE"))
        return VXL_SUCCESS;
    oruRelease(m_pGeometry);
    m_pGeometry = readPolyline(element);
    return m_pGeometry ? VXL_SUCCESS : VXL_POLYLINE_INCORRECT;
}

IOruGeometry* CVxlPolyline::getGeometry() {
    return oruWithRef(m_pGeometry);
}

// The points of a PATH: its first COORDS child (any case), else every POINT
// below it (not inside another path below it).
COruPathImpl* CVxlPolyline::readPath(DOMElement* element) {
    VxlPoints points;
    if (!vxlReadPartPoints(element, context(), points, u"PATH"))
        return nullptr;
    unsigned long n = points.count;
    TOruRef<COruPathImpl> path(new COruPathImpl(points.release(), n, 1));
    return path && path->getPointCount() > 0 ? path.take() : nullptr;
}

IOruGeometry* CVxlPolyline::readPolyline(DOMElement* element) {
    std::vector<DOMElement*> pathElements;
    vxlDescendants(element, u"PATH", pathElements);
    if (pathElements.empty())
        return nullptr;
    TOruRef<COruPathCollectionImpl> paths(new COruPathCollectionImpl(pathElements.size()));
    if (!paths || paths->count() != static_cast<long>(pathElements.size()))
        return nullptr;
    for (size_t i = 0; i < pathElements.size(); ++i) {
        TOruRef<COruPathImpl> path(readPath(pathElements[i]));
        if (!path)
            return nullptr;
        paths->setPath(static_cast<long>(i), path.get());
    }
    return new COruPolylineImpl(paths.get());
}

void CVxlPolyline::Polyline2String(IOruGeometry* geometry, COruUString& out) {
    COruPolylineImpl* polyline = dynamic_cast<COruPolylineImpl*>(geometry);
    COruPathCollectionImpl* paths = polyline ? polyline->getPathCollection() : nullptr;
    if (!paths)
        return;
    CFormatter* formatter = borrowFormatter();
    out.append(u"<POLYLINE>\r\n");
    for (long i = 0; i < paths->count(); ++i) {
        COruPathImpl* path = paths->at(i);
        COruPointCollectionImpl* pc = path ? path->getPointCollection() : nullptr;
        out.append(u"<PATH>\r\n");
        if (pc)
            vxlWritePoints(out, pc->getPointArray(), pc->getCount(), formatter);
        out.append(u"</PATH>\r\n");
    }
    out.append(u"</POLYLINE>\r\n");
}

void CVxlPolyline::toString(COruUString& out, CFormatter*) {
    if (m_pGeometry)
        Polyline2String(m_pGeometry, out);
}
