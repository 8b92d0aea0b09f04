/*
 * Reads a one-ring polygon and its symbol from an element and writes them back as POLYGON markup.
 * read() parses the coords into a temporary array, makePolygon wraps that array as ring, ring
 * collection and polygon, and the first child element then gives the symbol. A failing step ends
 * the read with a status. toString() takes the reverse path, from the polygon down to the points
 * of ring 0.
 */
#include "CVxlAcetatePolygon.h"

#include "COruPolygonImpl.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "IVxlSymbol.h"
#include "VxlAcetateIO.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

CVxlAcetatePolygon::CVxlAcetatePolygon(CContext* parent) : TVxlObject(parent) {}

CVxlAcetatePolygon::~CVxlAcetatePolygon() {
    oruRelease(m_pSymbol);
    oruRelease(m_pPolygon);
}

namespace {

// A polygon of one ring over the points (taken over; closed by the ring).
COruPolygonImpl* makePolygon(VxlPoints& points) {
    // Copied before release(), so that the count does not depend on what release() leaves in
    // points.
    unsigned long n = points.count;
    TOruRef<COruRingImpl> ring(new COruRingImpl(points.release(), n, 1));
    if (!ring)
        return nullptr;
    TOruRef<COruRingCollectionImpl> rings(new COruRingCollectionImpl(1));
    if (ring->getPointCount() > 0 && rings && rings->count() == 1 && rings->setRing(0, ring.get()))
        return new COruPolygonImpl(rings.get());
    return nullptr;
}

} // namespace

int CVxlAcetatePolygon::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    VxlPoints points;
    // Filled by position: the order must follow the members of VxlAcetateCoordCodes, or failures
    // get each other's status.
    static const VxlAcetateCoordCodes kCodes = {
        VXL_ACETATE_POLYGON_COORDSNOTFOUND, VXL_ACETATE_POLYGON_COORDINCORRECT,
        VXL_ACETATE_POLYGON_NOTALLXYFOUND, VXL_ACETATE_POLYGON_XYNOTFOUND};
    int status = vxlAcetateCoordsStatus(vxlReadAcetateCoords(element, context(), points), kCodes);
    if (status != VXL_SUCCESS)
        return status;
    // The former polygon is dropped only once the new coords have parsed; a failure above leaves
    // it in place.
    oruRelease(m_pPolygon);
    m_pPolygon = makePolygon(points);
    if (!m_pPolygon)
        return VXL_ACETATE_POLYGON_XYNOTFOUND;
    xercesc::DOMElement* child = vxlFirstElement(element);
    if (!child)
        return VXL_ACETATE_POLYGON_SYMBOLNOTFOUND;
    oruRelease(m_pSymbol);
    return createSymbol(child, m_pSymbol, context());
}

void CVxlAcetatePolygon::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<POLYGON");
    // Null is carried down level by level, so without a polygon the writer gets a null array and a
    // count of 0.
    COruRingCollectionImpl* rings = m_pPolygon ? m_pPolygon->getRingCollection() : nullptr;
    COruRingImpl* ring = rings ? rings->at(0) : nullptr;
    vxlAppendAcetateCoords(out, context(), ring ? ring->getPointArray() : nullptr,
                           ring ? ring->getPointCount() : 0);
    out.append(u" >\r\n");
    if (m_pSymbol)
        m_pSymbol->toString(out, formatter);
    out.append(u"</POLYGON>\r\n");
}

IOruPolygon* CVxlAcetatePolygon::getPolygon() {
    return oruWithRef(m_pPolygon);
}

IVxlSymbol* CVxlAcetatePolygon::getSymbol() {
    return oruWithRef(m_pSymbol);
}
