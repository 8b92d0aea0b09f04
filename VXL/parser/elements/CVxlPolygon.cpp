#include "CVxlPolygon.h"

#include <unordered_set>
#include <vector>

#include "CFormatter.h"
#include "COruPolygonImpl.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlPointList.h"
#include "VxlStatus.h"

using xercesc::DOMElement;

namespace {
// Holds the references of the rings read so far.
struct RingList {
    std::vector<COruRingImpl*> rings;
    ~RingList() {
        for (COruRingImpl* r : rings)
            r->release();
    }
};

// The signed area (positive clockwise); false for a ring without one.
bool signedArea(COruRingImpl* ring, double& area) {
    double x = 0, y = 0;
    area = 0;
    return ring->getCentroid(x, y, area) == 0;
}
} // namespace

CVxlPolygon::CVxlPolygon(CContext* parent) : TVxlObject(parent) {}

CVxlPolygon::~CVxlPolygon() {
    oruRelease(m_pGeometry);
}

int CVxlPolygon::read(DOMElement* element) {
    vxlTagName(element, m_tagName);
    if (!vxlIsNamed(element, u"POLYGON"))
        return VXL_SUCCESS;
    oruRelease(m_pGeometry);
    m_pGeometry = readPolygon(element);
    return m_pGeometry ? VXL_SUCCESS : VXL_POLYGON_INCORRECT;
}

IOruGeometry* CVxlPolygon::getGeometry() {
    return oruWithRef(m_pGeometry);
}

// The points of a RING or HOLE: the first COORDS below it (not inside a
// hole or another ring below it), else its POINT children.
COruRingImpl* CVxlPolygon::readRing(DOMElement* element) {
    std::vector<DOMElement*> coords;
    vxlDescendants(element, u"COORDS", coords, u"HOLE", u"RING");
    CFormatter* formatter = borrowFormatter();
    VxlPoints points;
    bool ok;
    if (!coords.empty()) {
        ok = vxlReadCoords(coords.front(), getCSeparator(), getTSeparator(), formatter, points);
    } else {
        std::vector<DOMElement*> pointElements;
        vxlChildren(element, u"POINT", pointElements);
        ok = vxlReadPointElements(pointElements, formatter, points);
    }
    if (!ok)
        return nullptr;
    unsigned long n = points.count;
    TOruRef<COruRingImpl> ring(new COruRingImpl(points.release(), n, 1));
    return ring && ring->getPointCount() > 0 ? ring.take() : nullptr;
}

void CVxlPolygon::invertRing(COruRingImpl* ring) {
    if (!ring)
        return;
    long n = ring->getPointCount();
    const COruPt* p = ring->getPointArray();
    if (n < 2 || !p)
        return;
    std::vector<COruPt> reversed(p, p + n);
    for (long i = 0, j = n - 1; i < j; ++i, --j)
        std::swap(reversed[i], reversed[j]);
    ring->set(reversed.data(), static_cast<unsigned long>(n));
}

IOruGeometry* CVxlPolygon::readPolygon(DOMElement* element) {
    std::vector<DOMElement*> ringElements;
    vxlDescendants(element, u"RING", ringElements);
    if (ringElements.empty())
        return nullptr;
    RingList list;
    // A HOLE belongs to one ring only: the first that claims it (a hole
    // inside a ring that follows a ring nested in it would otherwise be
    // attached to both, one of which does not enclose it).
    std::unordered_set<DOMElement*> claimed;
    for (DOMElement* ringElement : ringElements) {
        COruRingImpl* ring = readRing(ringElement);
        if (!ring)
            return nullptr;
        list.rings.push_back(ring);
        double area = 0;
        if (signedArea(ring, area) && area < 0)
            invertRing(ring);
        // Holes: the HOLE children of the ring, and the HOLE elements that
        // directly follow it (the form older writers produced).
        std::vector<DOMElement*> holes;
        vxlChildren(ringElement, u"HOLE", holes);
        for (DOMElement* s = vxlNextElement(ringElement); s && vxlIsNamed(s, u"HOLE");
             s = vxlNextElement(s))
            holes.push_back(s);
        for (DOMElement* holeElement : holes) {
            if (!claimed.insert(holeElement).second)
                continue;
            COruRingImpl* hole = readRing(holeElement);
            if (!hole)
                return nullptr;
            list.rings.push_back(hole);
            if (signedArea(hole, area) && area > 0)
                invertRing(hole);
            hole->setExteriorRing(ring);
        }
    }
    TOruRef<COruRingCollectionImpl> rings(
        new COruRingCollectionImpl(list.rings.data(), static_cast<long>(list.rings.size())));
    if (!rings || rings->count() != static_cast<long>(list.rings.size()))
        return nullptr;
    return new COruPolygonImpl(rings.get());
}

void CVxlPolygon::Polygon2String(IOruGeometry* geometry, COruUString& out, CFormatter* formatter) {
    COruPolygonImpl* polygon = dynamic_cast<COruPolygonImpl*>(geometry);
    COruRingCollectionImpl* rings = polygon ? polygon->getRingCollection() : nullptr;
    if (!rings)
        return;
    out.append(u"<POLYGON>\r\n");
    // Each hole is written inside the ring it follows, the form read back.
    bool ringOpen = false;
    for (long i = 0; i < rings->count(); ++i) {
        COruRingImpl* ring = rings->at(i);
        if (!ring)
            continue;
        bool hole = ring->isHole() && ringOpen;
        if (!hole) {
            if (ringOpen)
                out.append(u"</RING>\r\n");
            out.append(u"<RING>\r\n");
            ringOpen = true;
        } else {
            out.append(u"<HOLE>\r\n");
        }
        vxlWritePoints(out, ring->getPointArray(), ring->getPointCount(), formatter);
        if (hole)
            out.append(u"</HOLE>\r\n");
    }
    if (ringOpen)
        out.append(u"</RING>\r\n");
    out.append(u"</POLYGON>\r\n");
}

void CVxlPolygon::toString(COruUString& out, CFormatter* formatter) {
    if (!m_pGeometry)
        return;
    Polygon2String(m_pGeometry, out, formatter ? formatter : borrowFormatter());
}
