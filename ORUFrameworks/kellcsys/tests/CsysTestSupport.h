#pragma once

// Helpers shared by the coordinate-system tests: geometry builders, point
// readers and an error handler that keeps every trace line.

#include <string>
#include <vector>

#include "COruCoordSys.h"
#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruUString.h"
#include "IOruEnvelope.h"
#include "IOruErrorHandler.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

namespace csystest {

using Pts = std::vector<COruPt>;

// Collects every line sent to the error handler while installed.
class CaptureHandler : public TOruObject<IOruErrorHandler> {
  public:
    CaptureHandler() : m_saved(g_pOruErrorHandler) { g_pOruErrorHandler = this; }
    ~CaptureHandler() override { g_pOruErrorHandler = m_saved; }
    void release() override {} // lives on the stack
    void printMsg(int, const COruUString& text) override {
        COruString narrow(text);
        lines.emplace_back(static_cast<const char*>(narrow));
    }
    void printMsg(int, const char*, const char* key, Formattable*, Formattable*,
                  Formattable*) override {
        lines.emplace_back(key);
    }
    void sendMsg(const char*, const char* key, Formattable*, Formattable*, Formattable*) override {
        lines.emplace_back(key);
    }
    void sendWarning(const char*, const char* key, Formattable*, Formattable*,
                     Formattable*) override {
        lines.emplace_back(key);
    }
    int getMsg(COruUString&, const char*, const char*, Formattable*, Formattable*,
               Formattable*) override {
        return 0;
    }
    bool contains(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;

  private:
    IOruErrorHandler* m_saved;
};

inline COruCoordSys* makeCs(int code) {
    COruCoordSys* cs = new COruCoordSys;
    cs->setCoordSysID(code);
    return cs;
}

inline COruCoordSys* makeCsText(const char* text) {
    COruCoordSys* cs = new COruCoordSys;
    cs->setCoordSysString(COruString(text));
    return cs;
}

// A polygon with one ring per point list (each list closed by the ring).
inline COruPolygonImpl* makePolygon(const std::vector<Pts>& rings) {
    Pts all;
    std::vector<unsigned long> starts;
    for (const Pts& r : rings) {
        starts.push_back(static_cast<unsigned long>(all.size()));
        all.insert(all.end(), r.begin(), r.end());
    }
    return new COruPolygonImpl(all.data(), all.size(), starts.size(), starts.data(), 0, nullptr,
                               0.0);
}

inline COruPolylineImpl* makePolyline(const std::vector<Pts>& paths) {
    Pts all;
    std::vector<unsigned long> starts;
    for (const Pts& p : paths) {
        starts.push_back(static_cast<unsigned long>(all.size()));
        all.insert(all.end(), p.begin(), p.end());
    }
    return new COruPolylineImpl(all.data(), all.size(), starts.size(), starts.data(), 0.0);
}

inline COruMultiPointImpl* makeMultiPoint(Pts pts) {
    return new COruMultiPointImpl(pts.data(), pts.size(), 0);
}

inline Pts pointsOf(IOruPointCollection* pc) {
    Pts out;
    for (long i = 0; pc && i < pc->getCount(); ++i) {
        double x = 0, y = 0;
        pc->getPoint(i, x, y);
        out.emplace_back(x, y);
    }
    if (pc)
        pc->release();
    return out;
}

// The points of each ring, path or (one list) multipoint.
inline std::vector<Pts> partsOf(IOruGeometry* g) {
    std::vector<Pts> out;
    if (!g)
        return out;
    if (auto* pg = static_cast<IOruPolygon*>(g->queryInterface(ORU_IID_POLYGON))) {
        IOruRingCollection* rings = pg->getRings();
        for (long i = 0; rings && i < rings->getCount(); ++i) {
            IOruRing* r = rings->getRing(i);
            out.push_back(r ? pointsOf(r->getPoints()) : Pts());
            if (r)
                r->release();
        }
        if (rings)
            rings->release();
        pg->release();
    } else if (auto* pl = static_cast<IOruPolyline*>(g->queryInterface(ORU_IID_POLYLINE))) {
        IOruPathCollection* paths = pl->getPaths();
        for (long i = 0; paths && i < paths->getCount(); ++i) {
            IOruPath* p = paths->getPath(i);
            out.push_back(p ? pointsOf(p->getPoints()) : Pts());
            if (p)
                p->release();
        }
        if (paths)
            paths->release();
        pl->release();
    } else if (auto* mp = static_cast<IOruMultiPoint*>(g->queryInterface(ORU_IID_MULTIPOINT))) {
        out.push_back(pointsOf(mp->getPoints()));
        mp->release();
    }
    return out;
}

struct Env {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool valid = false;
};

inline Env envelopeOf(IOruGeometry* g) {
    Env e;
    IOruEnvelope* env = g ? g->getEnvelope() : nullptr;
    if (!env)
        return e;
    e.minX = env->getMinX();
    e.minY = env->getMinY();
    e.maxX = e.minX + env->getWidth();
    e.maxY = e.minY + env->getHeight();
    e.valid = true;
    env->release();
    return e;
}

} // namespace csystest
