#include "CVxlMultipoint.h"

#include "CFormatter.h"
#include "COruMultiPointImpl.h"
#include "COruPointCollectionImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlPointList.h"
#include "VxlStatus.h"

using xercesc::DOMElement;

CVxlMultipoint::CVxlMultipoint(CContext* parent) : TVxlObject(parent) {}

CVxlMultipoint::~CVxlMultipoint() {
    oruRelease(m_pGeometry);
}

int CVxlMultipoint::read(DOMElement* element) {
    vxlTagName(element, m_tagName);
    if (!vxlIsNamed(element, u"MULTIPOINT"))
        return VXL_SUCCESS;
    oruRelease(m_pGeometry);
    m_pGeometry = readMultiPoint(element);
    return m_pGeometry ? VXL_SUCCESS : VXL_MULTIPOINT_INCORRECT;
}

IOruGeometry* CVxlMultipoint::getGeometry() {
    return oruWithRef(m_pGeometry);
}

IOruGeometry* CVxlMultipoint::readMultiPoint(DOMElement* element) {
    VxlPoints points;
    if (!vxlReadPartPoints(element, context(), points))
        return nullptr;
    unsigned long n = points.count;
    TOruRef<COruMultiPointImpl> multipoint(new COruMultiPointImpl(points.release(), n, 1));
    return multipoint && multipoint->getCount() > 0 ? multipoint.take() : nullptr;
}

void CVxlMultipoint::MultiPoint2String(IOruGeometry* geometry, COruUString& out) {
    COruMultiPointImpl* multipoint = dynamic_cast<COruMultiPointImpl*>(geometry);
    COruPointCollectionImpl* pc = multipoint ? multipoint->getPointCollection() : nullptr;
    if (!pc)
        return;
    CFormatter* formatter = borrowFormatter();
    out.append(u"<MULTIPOINT>\r\n");
    vxlWritePoints(out, pc->getPointArray(), pc->getCount(), formatter);
    out.append(u"</MULTIPOINT>\r\n");
}

void CVxlMultipoint::toString(COruUString& out, CFormatter*) {
    if (m_pGeometry)
        MultiPoint2String(m_pGeometry, out);
}
