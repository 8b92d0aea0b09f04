#include "geomtesthelp.h"

#include <cmath>

#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruUString.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "kellgeomops.h"

COruPolygonImpl* makePolygon(const std::vector<Ring>& rings) {
    std::vector<COruPt> pts;
    std::vector<unsigned long> offsets;
    for (const Ring& r : rings) {
        offsets.push_back(pts.size());
        pts.insert(pts.end(), r.begin(), r.end());
    }
    return new COruPolygonImpl(pts.data(), pts.size(), offsets.size(), offsets.data(), 0, nullptr,
                               0.0);
}

Ring square(double x, double y, double side) {
    return {COruPt(x, y), COruPt(x, y + side), COruPt(x + side, y + side), COruPt(x + side, y),
            COruPt(x, y)};
}

Ring reversed(Ring r) {
    return Ring(r.rbegin(), r.rend());
}

COruPolylineImpl* makePolyline(const std::vector<Ring>& paths) {
    std::vector<COruPt> pts;
    std::vector<unsigned long> offsets;
    for (const Ring& r : paths) {
        offsets.push_back(pts.size());
        pts.insert(pts.end(), r.begin(), r.end());
    }
    return new COruPolylineImpl(pts.data(), pts.size(), offsets.size(), offsets.data(), 0.0);
}

COruMultiPointImpl* makeMultiPoint(const Ring& points) {
    return new COruMultiPointImpl(const_cast<COruPt*>(points.data()), points.size(), 0);
}

double areaOf(IOruFeatureGeometry* g) {
    if (!g)
        return 0.0;
    IOruPolygon* pg = static_cast<IOruPolygon*>(g->queryInterface(ORU_IID_POLYGON));
    if (!pg)
        return 0.0;
    double x, y, a;
    pg->getCentroid(x, y, a);
    pg->release();
    return a;
}

double lengthOf(IOruFeatureGeometry* g) {
    if (!g)
        return 0.0;
    IOruPolyline* pl = static_cast<IOruPolyline*>(g->queryInterface(ORU_IID_POLYLINE));
    if (!pl)
        return 0.0;
    double total = 0.0;
    for (long i = 0; i < pl->getCount(); ++i) {
        IOruPath* path = pl->getPath(i);
        if (!path)
            continue;
        IOruPointCollection* pc = path->getPoints();
        std::vector<COruPt> pts = pointsOf(pc);
        for (size_t k = 1; k < pts.size(); ++k)
            total += std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y);
        oruRelease(pc);
        path->release();
    }
    pl->release();
    return total;
}

int containsPoint(IOruFeatureGeometry* polygon, double x, double y) {
    COruPt p(x, y);
    COruMultiPointImpl* mp = new COruMultiPointImpl(&p, 1, 0);
    long error = 0;
    const int r = checkSpatialRelation(1, polygon, mp, 0, &error);
    mp->release();
    return r ? 1 : 0;
}

std::vector<COruPt> pointsOf(IOruPointCollection* pc) {
    std::vector<COruPt> out;
    if (!pc)
        return out;
    for (long i = 0; i < pc->getCount(); ++i) {
        COruPt p;
        pc->getXY(i, &p.x, &p.y);
        out.push_back(p);
    }
    return out;
}

MessageCatcher::MessageCatcher() : m_pPrevious(g_pOruErrorHandler) {
    g_pOruErrorHandler = this;
}

MessageCatcher::~MessageCatcher() {
    g_pOruErrorHandler = m_pPrevious;
}

void MessageCatcher::printMsg(int level, const COruUString& text) {
    std::string s;
    text.toUTF8String(s);
    messages.push_back(s);
    levels.push_back(level);
}

void MessageCatcher::printMsg(int level, const char*, const char* key, Formattable*, Formattable*,
                              Formattable*) {
    messages.push_back(key ? key : "");
    levels.push_back(level);
}
