/*
 * Builds small geometries and coordinate systems for the tests and reads results back as plain
 * point lists and envelopes. The builders take lists of parts and flatten them into the point
 * array and start indexes that the geometry constructors expect; partsOf makes the way back, so a
 * test can compare points before and after an operation. What the makers return is held by a smart
 * pointer that owns the reference. CaptureHandler replaces the global error handler for as long as
 * it lives, so it has to be created before the calls whose messages a test wants to see.
 */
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
    // The handler in place is remembered and put back by the destructor. Nested captures therefore
    // have to end in the reverse order of their creation, as they do when they are local
    // variables.
    CaptureHandler() : m_saved(g_pOruErrorHandler) { g_pOruErrorHandler = this; }
    ~CaptureHandler() override { g_pOruErrorHandler = m_saved; }
    void release() override {} // lives on the stack
    void printMsg(int, const COruUString& text) override {
        COruString narrow(text);
        lines.emplace_back(static_cast<const char*>(narrow));
    }
    // Messages sent by key are recorded as the bare key; their arguments are dropped, so a test
    // can search for the key but not for the values.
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
        // Nothing is looked up or recorded, and the output text stays as the caller passed it.
        return 0;
    }
    // The part has to lie within a single recorded line; text spread over two lines is not found.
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

// The object is returned even when the code could not be set; it is then a null system, so tests
// of failures check isNull and not the pointer.
inline TOruRef<COruCoordSys> makeCs(int code) {
    TOruRef<COruCoordSys> cs(new COruCoordSys);
    cs->setCoordSysID(code);
    return cs;
}

inline TOruRef<COruCoordSys> makeCsText(const char* text) {
    TOruRef<COruCoordSys> cs(new COruCoordSys);
    cs->setCoordSysString(COruString(text));
    return cs;
}

// A polygon with one ring per point list (each list closed by the ring).
inline TOruRef<COruPolygonImpl> makePolygon(const std::vector<Pts>& rings) {
    Pts all;
    std::vector<unsigned long> starts;
    for (const Pts& r : rings) {
        // The start is noted before the ring's points are appended. Two rings of four points give
        // the starts 0 and 4 in an array of eight points.
        starts.push_back(static_cast<unsigned long>(all.size()));
        all.insert(all.end(), r.begin(), r.end());
    }
    return TOruRef<COruPolygonImpl>(
        new COruPolygonImpl(all.data(), all.size(), starts.size(), starts.data(), 0, nullptr, 0.0));
}

inline TOruRef<COruPolylineImpl> makePolyline(const std::vector<Pts>& paths) {
    Pts all;
    std::vector<unsigned long> starts;
    for (const Pts& p : paths) {
        // The starts are built as for polygons, but here they mark open paths: paths of two and
        // three points give 0 and 2.
        starts.push_back(static_cast<unsigned long>(all.size()));
        all.insert(all.end(), p.begin(), p.end());
    }
    return TOruRef<COruPolylineImpl>(
        new COruPolylineImpl(all.data(), all.size(), starts.size(), starts.data(), 0.0));
}

inline TOruRef<COruMultiPointImpl> makeMultiPoint(Pts pts) {
    return TOruRef<COruMultiPointImpl>(new COruMultiPointImpl(pts.data(), pts.size(), 0));
}

inline Pts pointsOf(IOruPointCollection* pc) {
    Pts out;
    // A null collection ends the loop at once and gives an empty list.
    for (long i = 0; pc && i < pc->getCount(); ++i) {
        double x = 0, y = 0;
        pc->getPoint(i, x, y);
        out.emplace_back(x, y);
    }
    return out;
}

// The points of each ring, path or (one list) multipoint.
inline std::vector<Pts> partsOf(IOruGeometry* g) {
    // The three interfaces are tried in turn, and a geometry with none of them gives an empty
    // list. A part that cannot be fetched still adds an empty entry, so the index in the result
    // stays the index of the part.
    std::vector<Pts> out;
    if (!g)
        return out;
    if (TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON)) {
        TOruRef<IOruRingCollection> rings(pg->getRings());
        for (long i = 0; rings && i < rings->getCount(); ++i) {
            TOruRef<IOruRing> r(rings->getRing(i));
            TOruRef<IOruPointCollection> pc(r ? r->getPoints() : nullptr);
            out.push_back(pointsOf(pc.get()));
        }
    } else if (TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE)) {
        TOruRef<IOruPathCollection> paths(pl->getPaths());
        for (long i = 0; paths && i < paths->getCount(); ++i) {
            TOruRef<IOruPath> p(paths->getPath(i));
            TOruRef<IOruPointCollection> pc(p ? p->getPoints() : nullptr);
            out.push_back(pointsOf(pc.get()));
        }
    } else if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT)) {
        TOruRef<IOruPointCollection> pc(mp->getPoints());
        out.push_back(pointsOf(pc.get()));
    }
    return out;
}

// An envelope as two corners. valid tells a missing envelope from a real one that lies at the
// origin, since both have zeros.
struct Env {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool valid = false;
};

inline Env envelopeOf(IOruGeometry* g) {
    Env e;
    TOruRef<IOruEnvelope> env(g ? g->getEnvelope() : nullptr);
    if (!env)
        return e;
    e.minX = env->getMinX();
    e.minY = env->getMinY();
    // The interface gives a corner and a size, so the far corner is a sum and may carry a rounding
    // error; comparisons of it should allow a tolerance.
    e.maxX = e.minX + env->getWidth();
    e.maxY = e.minY + env->getHeight();
    e.valid = true;
    return e;
}

} // namespace csystest
