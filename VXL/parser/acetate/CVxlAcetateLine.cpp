/*
 * Holds a LINE of an acetate object as a polyline with one path, plus its symbol. read parses the
 * coords, builds the polyline from them and then hands the first child element to createSymbol.
 * toString goes the other way, from the polyline down to its point array.
 */
#include "CVxlAcetateLine.h"

#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPointCollectionImpl.h"
#include "COruPolylineImpl.h"
#include "IVxlSymbol.h"
#include "VxlAcetateIO.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

CVxlAcetateLine::CVxlAcetateLine(CContext* parent) : TVxlObject(parent) {}

CVxlAcetateLine::~CVxlAcetateLine() {
    oruRelease(m_pSymbol);
    oruRelease(m_pLine);
}

namespace {

// A polyline of one path over the points (taken over).
COruPolylineImpl* makeLine(VxlPoints& points) {
    // Taken before the call below, because release() gives the points away and C++ does not fix
    // the order in which arguments are evaluated.
    unsigned long n = points.count;
    TOruRef<COruPathImpl> path(new COruPathImpl(points.release(), n, 1));
    if (!path)
        return nullptr;
    TOruRef<COruPathCollectionImpl> paths(new COruPathCollectionImpl(1));
    // A failure at any stage ends in a null result, which read reports as
    // VXL_ACETATE_LINE_XYNOTFOUND.
    if (paths && paths->count() == 1 && paths->setPath(0, path.get()))
        return new COruPolylineImpl(paths.get());
    return nullptr;
}

} // namespace

int CVxlAcetateLine::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    VxlPoints points;
    // Translates the outcome of the shared coords reader into the status codes of this element.
    static const VxlAcetateCoordCodes kCodes = {
        VXL_ACETATE_LINE_COORDSNOTFOUND, VXL_ACETATE_LINE_COORDINCORRECT,
        VXL_ACETATE_LINE_NOTALLXYFOUND, VXL_ACETATE_LINE_XYNOTFOUND};
    int status = vxlAcetateCoordsStatus(vxlReadAcetateCoords(element, context(), points), kCodes);
    if (status != VXL_SUCCESS)
        return status;
    // Reached only with good coords, so a coords failure leaves an earlier line in place, and a
    // repeated read drops the old one here.
    oruRelease(m_pLine);
    m_pLine = makeLine(points);
    if (!m_pLine)
        return VXL_ACETATE_LINE_XYNOTFOUND;
    xercesc::DOMElement* child = vxlFirstElement(element);
    if (!child)
        return VXL_ACETATE_LINE_SYMBOLNOTFOUND;
    oruRelease(m_pSymbol);
    return createSymbol(child, m_pSymbol, context());
}

void CVxlAcetateLine::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<LINE");
    // Every step down the chain is tested, so an object without a line passes a null array and a
    // count of 0.
    COruPathCollectionImpl* paths = m_pLine ? m_pLine->getPathCollection() : nullptr;
    COruPathImpl* path = paths ? paths->at(0) : nullptr;
    COruPointCollectionImpl* pc = path ? path->getPointCollection() : nullptr;
    vxlAppendAcetateCoords(out, context(), pc ? pc->getPointArray() : nullptr,
                           pc ? pc->count() : 0);
    out.append(u" >\r\n");
    if (m_pSymbol)
        m_pSymbol->toString(out, formatter);
    out.append(u"</LINE>\r\n");
}

IOruPolyline* CVxlAcetateLine::getLine() {
    return oruWithRef(m_pLine);
}

IVxlSymbol* CVxlAcetateLine::getSymbol() {
    return oruWithRef(m_pSymbol);
}
