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

TOruRef<COruPolygonImpl> makePolygon(const std::vector<Ring>& rings) {
    std::vector<COruPt> pts;
    std::vector<unsigned long> offsets;
    for (const Ring& r : rings) {
        offsets.push_back(pts.size());
        pts.insert(pts.end(), r.begin(), r.end());
    }
    return TOruRef<COruPolygonImpl>(new COruPolygonImpl(pts.data(), pts.size(), offsets.size(),
                                                        offsets.data(), 0, nullptr, 0.0));
}

Ring square(double x, double y, double side) {
    return {COruPt(x, y), COruPt(x, y + side), COruPt(x + side, y + side), COruPt(x + side, y),
            COruPt(x, y)};
}

Ring reversed(Ring r) {
    return Ring(r.rbegin(), r.rend());
}

TOruRef<COruPolylineImpl> makePolyline(const std::vector<Ring>& paths) {
    std::vector<COruPt> pts;
    std::vector<unsigned long> offsets;
    for (const Ring& r : paths) {
        offsets.push_back(pts.size());
        pts.insert(pts.end(), r.begin(), r.end());
    }
    return TOruRef<COruPolylineImpl>(
        new COruPolylineImpl(pts.data(), pts.size(), offsets.size(), offsets.data(), 0.0));
}

TOruRef<COruMultiPointImpl> makeMultiPoint(const Ring& points) {
    return TOruRef<COruMultiPointImpl>(
        new COruMultiPointImpl(const_cast<COruPt*>(points.data()), points.size(), 0));
}

double areaOf(IOruFeatureGeometry* g) {
    if (!g)
        return 0.0;
    TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON);
    if (!pg)
        return 0.0;
    double x, y, a;
    pg->getCentroid(x, y, a);
    return a;
}

double lengthOf(IOruFeatureGeometry* g) {
    if (!g)
        return 0.0;
    TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE);
    if (!pl)
        return 0.0;
    double total = 0.0;
    for (long i = 0; i < pl->getCount(); ++i) {
        TOruRef<IOruPath> path(pl->getPath(i));
        if (!path)
            continue;
        TOruRef<IOruPointCollection> pc(path->getPoints());
        std::vector<COruPt> pts = pointsOf(pc.get());
        for (size_t k = 1; k < pts.size(); ++k)
            total += std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y);
    }
    return total;
}

int containsPoint(IOruFeatureGeometry* polygon, double x, double y) {
    COruPt p(x, y);
    TOruRef<COruMultiPointImpl> mp(new COruMultiPointImpl(&p, 1, 0));
    long error = 0;
    const int r = checkSpatialRelation(1, polygon, mp.get(), 0, &error);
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
