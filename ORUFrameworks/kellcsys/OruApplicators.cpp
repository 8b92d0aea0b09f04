#include "OruApplicators.h"

#include <cmath>
#include <vector>

#include "COruCoordSys.h"
#include "COruPolygonImpl.h"
#include "COruString.h"
#include "COruUString.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointApplicator.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruCsysDump.h"
#include "OruCsysTrace.h"
#include "OruHorizonClip.h"
#include "OruProjectGeometry.h"
#include "kellgeomops.h"
#include "kellutil.h"

namespace {

// Holds one reference for the life of a scope.
template <class T> struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* q) : p(q) {}
    ~Ref() { oruRelease(p); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    void reset(T* q) {
        oruRelease(p);
        p = q;
    }
    T* take() {
        T* q = p;
        p = nullptr;
        return q;
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

IOruFeatureGeometry* asFeature(IOruGeometry* g) {
    return g ? static_cast<IOruFeatureGeometry*>(g->queryInterface(ORU_IID_FEATUREGEOMETRY))
             : nullptr;
}

// A deep copy of the caller's geometry, so that no step changes it.
IOruFeatureGeometry* workingCopy(IOruFeatureGeometry* g) {
    IOruObject* copy = g ? g->clone() : nullptr;
    if (!copy)
        return nullptr;
    IOruFeatureGeometry* f =
        static_cast<IOruFeatureGeometry*>(copy->queryInterface(ORU_IID_FEATUREGEOMETRY));
    copy->release();
    return f;
}

// A temporary WGS 84 system (released by the caller).
IOruCoordSys* newWgs84() {
    COruCoordSys* cs = new COruCoordSys;
    if (cs && !cs->setCoordSysID(4326)) {
        cs->release();
        return nullptr;
    }
    return cs;
}

double envelopeWidth(IOruGeometry* g) {
    IOruEnvelope* e = g ? g->getEnvelope() : nullptr;
    if (!e)
        return 0.0;
    double w = e->getWidth();
    e->release();
    return w;
}

long countPoints(IOruFeatureGeometry* g, bool print) {
    long total = 0;
    auto walk = [&](IOruPointCollection* pts) {
        if (!pts)
            return;
        long n = pts->getCount();
        if (print) {
            for (long i = 0; i < n; ++i) {
                double x = 0, y = 0;
                pts->getPoint(i, x, y);
                printFmt(ORU_CSYS_TRACE_LEVEL, "%4ld %10.4lf %10.4lf", total + i, x, y);
            }
        }
        total += n;
        pts->release();
    };
    if (!g)
        return 0;
    switch (g->getType()) {
    case ORU_GEOMETRY_MULTIPOINT: {
        IOruMultiPoint* mp = static_cast<IOruMultiPoint*>(g->queryInterface(ORU_IID_MULTIPOINT));
        if (mp) {
            walk(mp->getPoints());
            mp->release();
        }
        break;
    }
    case ORU_GEOMETRY_POLYLINE: {
        IOruPolyline* pl = static_cast<IOruPolyline*>(g->queryInterface(ORU_IID_POLYLINE));
        IOruPathCollection* paths = pl ? pl->getPaths() : nullptr;
        for (long i = 0; paths && i < paths->getCount(); ++i) {
            IOruPath* p = paths->getPath(i);
            if (p) {
                walk(p->getPoints());
                p->release();
            }
        }
        if (paths)
            paths->release();
        if (pl)
            pl->release();
        break;
    }
    case ORU_GEOMETRY_POLYGON: {
        IOruPolygon* pg = static_cast<IOruPolygon*>(g->queryInterface(ORU_IID_POLYGON));
        IOruRingCollection* rings = pg ? pg->getRings() : nullptr;
        for (long i = 0; rings && i < rings->getCount(); ++i) {
            IOruRing* r = rings->getRing(i);
            if (r) {
                walk(r->getPoints());
                r->release();
            }
        }
        if (rings)
            rings->release();
        if (pg)
            pg->release();
        break;
    }
    default:
        break;
    }
    return total;
}

bool stepTrace() {
    return g_oruCsysTrace.projection != 0;
}

void step(const char* title, IOruGeometry* g = nullptr) {
    if (!stepTrace())
        return;
    if (g)
        traceStep(title, g);
    else
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", title);
}

void stepCode(const char* format, int code) {
    if (stepTrace())
        printFmt(ORU_CSYS_TRACE_LEVEL, format, code);
}

// Common start: the two systems, or the geometry itself (reference added)
// when no projection is needed. Returns true when the caller is done.
bool commonStart(IOruGeometry* geometry, IOruPointApplicator& applicator, Ref<IOruCoordSys>& source,
                 Ref<IOruCoordSys>& target, IOruGeometry*& done) {
    done = nullptr;
    if (!geometry)
        return true;
    source.reset(applicator.getSourceCoordSys());
    target.reset(applicator.getTargetCoordSys());
    if (!source || !target || source->isNull() || target->isNull() || source->isEqual(target.p)) {
        geometry->addRef();
        done = geometry;
        return true;
    }
    return false;
}

void densifyFilter(IOruFeatureGeometry* g) {
    if (g && (g->getType() == ORU_GEOMETRY_POLYGON || g->getType() == ORU_GEOMETRY_POLYLINE))
        densifyByWidth(g);
}

// clipToGCSHorizon with the quick clip as fallback (a new reference).
IOruFeatureGeometry* clipOrQuickClip(IOruCoordSys* cs, IOruFeatureGeometry* g) {
    IOruFeatureGeometry* c = clipToGCSHorizon(cs, g);
    if (c)
        return c;
    step("--clipToGCSHorizon failed: using quick clip--");
    quickClipToGCSHorizon(cs, g);
    g->addRef();
    return g;
}

} // namespace

IOruGeometry* FeatureGeometryApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    Ref<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    Ref<IOruFeatureGeometry> original(asFeature(geometry));
    if (!original)
        return nullptr;
    Ref<IOruFeatureGeometry> work(workingCopy(original.p));
    if (!work)
        return nullptr;

    const bool countThem = g_oruCsysTrace.feature != 0;
    long before = 0;
    if (countThem || g_oruCsysTrace.featurePts)
        before = countPoints(work.p, g_oruCsysTrace.featurePts != 0);

    Ref<IOruFeatureGeometry> result;
    if (source->isWgs84()) {
        Ref<IOruFeatureGeometry> c1(clipToGCSHorizon(target.p, work.p));
        Ref<IOruFeatureGeometry> c2(c1 ? target->clipToGCSShape(c1.p) : nullptr);
        if (c2) {
            projectFromTo(source.p, target.p, c2.p);
            result.reset(clipToPCSHorizonRings(target.p, c2.p));
        }
    } else if (target->isWgs84()) {
        Ref<IOruFeatureGeometry> c1(clipToPCSHorizonRings(source.p, work.p));
        if (c1) {
            projectFromTo(source.p, target.p, c1.p);
            GeoNormalize(c1.p, source.p);
            Ref<IOruFeatureGeometry> c2(clipToGCSHorizon(target.p, c1.p));
            if (c2) {
                wgs84Fix(c2.p);
                result.reset(source->clipToGCSShape(c2.p));
            }
        }
    } else {
        Ref<IOruCoordSys> wgs(newWgs84());
        if (wgs) {
            projectFromTo(source.p, wgs.p, work.p);
            GeoNormalize(work.p, source.p);
            Ref<IOruFeatureGeometry> c1(clipToGCSHorizon(target.p, work.p));
            Ref<IOruFeatureGeometry> c2(c1 ? target->clipToGCSShape(c1.p) : nullptr);
            if (c2) {
                projectFromTo(wgs.p, target.p, c2.p);
                result.reset(clipToPCSHorizonRings(target.p, c2.p));
            }
        }
    }

    if (countThem) {
        long after = countPoints(result.p, false);
        int type = original->getType();
        if ((type == ORU_GEOMETRY_POLYLINE || type == ORU_GEOMETRY_POLYGON) &&
            (g_oruCsysTrace.featureAll || after != before))
            printFmt(ORU_CSYS_TRACE_LEVEL, "%s feature: %d to %d (%5ld -> %5ld)%s",
                     type == ORU_GEOMETRY_POLYLINE ? "line" : "polygon", source->getID(),
                     target->getID(), before, after, after != before ? " *" : "");
    }
    return result.take();
}

IOruGeometry* FilterGeometryApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    Ref<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    Ref<IOruFeatureGeometry> original(asFeature(geometry));
    if (!original)
        return nullptr;
    if (g_oruCsysTrace.projection || g_oruCsysTrace.applicator)
        traceCoordSystems(source.p, target.p, "FilterGeometryApplicator");
    Ref<IOruFeatureGeometry> work(workingCopy(original.p));
    if (!work) {
        step("--return NULL--");
        return nullptr;
    }
    densifyFilter(work.p);

    Ref<IOruFeatureGeometry> result;
    bool projectedToTarget = false;
    if (source->isWgs84()) {
        step("--wgs84 source--");
        result.reset(clipOrQuickClip(target.p, work.p));
        step("--clipped to GCS horizon--", result.p);
        projectFromTo(source.p, target.p, result.p);
        projectedToTarget = true;
    } else if (target->isWgs84()) {
        stepCode("--%d source--", source->getID());
        Ref<IOruFeatureGeometry> r(projectToWgs84WithHorizon(source.p, target.p, work.p));
        step("--projected to wgs84 with horizon--", r.p);
        if (GeoNormalize(r.p, source.p))
            step("--GeoNormalized--", r.p);
        double w = envelopeWidth(r.p);
        Ref<IOruFeatureGeometry> c(clipToGCSHorizon(source.p, r.p));
        if (!c) {
            step("--clipToGCSHorizon failed: using quick clip--");
            quickClipToGCSHorizon(source.p, r.p);
            r->addRef();
            c.reset(r.p);
        } else if (w >= 180.0 && envelopeWidth(c.p) < 180.0) {
            step("--clipToGCSHorizon width < 180: using quick clip--");
            quickClipToGCSHorizon(source.p, r.p);
            r->addRef();
            c.reset(r.p);
        }
        step("--clipped from GCS horizon--", c.p);
        quickClipToGCSHorizon(target.p, c.p);
        step("--clipped to GCS horizon--", c.p);
        wgs84Fix(c.p);
        step("--Wgs84 fix--", c.p);
        result.reset(c.take());
    } else {
        stepCode("--%d source--", source->getID());
        Ref<IOruCoordSys> wgs(newWgs84());
        if (wgs) {
            Ref<IOruFeatureGeometry> r(projectToWgs84WithHorizon(source.p, wgs.p, work.p));
            step("--projected to wgs84 with horizon--", r.p);
            if (GeoNormalize(r.p, source.p))
                step("--GeoNormalized--", r.p);
            result.reset(clipOrQuickClip(target.p, r.p));
            step("--clipped to GCS horizon--", result.p);
            projectFromTo(wgs.p, target.p, result.p);
            projectedToTarget = true;
        }
    }

    if (result && result->getType() == ORU_GEOMETRY_POLYGON) {
        if (projectedToTarget)
            stepCode("--projected to %d--", target->getID());
        IOruPolygon* pg = static_cast<IOruPolygon*>(result->queryInterface(ORU_IID_POLYGON));
        IOruFeatureGeometry* rebuilt = pg ? buildPolygonFromParts(pg) : nullptr;
        if (pg)
            pg->release();
        if (rebuilt) {
            result.reset(rebuilt);
            step("--polygon from parts--", result.p);
        } else {
            step("--buildPolygonFromParts failed: using previous--");
        }
    }
    if (!result)
        step("--return NULL--");
    return result.take();
}

namespace {

IOruFeatureGeometry* projectFilterPolygon(IOruPolygon* polygon, IOruCoordSys* source,
                                          IOruCoordSys* target) {
    Ref<IOruFeatureGeometry> original(asFeature(polygon));
    if (!original)
        return nullptr;
    if (g_oruCsysTrace.projection || g_oruCsysTrace.applicator)
        traceCoordSystems(source, target, "FilterEnvelopeApplicator");
    Ref<IOruFeatureGeometry> work(workingCopy(original.p));
    if (!work)
        return nullptr;
    densifyByWidth(work.p);
    if (source->isWgs84()) {
        step("--wgs84 source--");
        quickClipToGCSHorizon(target, work.p);
        step("--clipped to GCS horizon--", work.p);
        projectFromTo(source, target, work.p);
        stepCode("--projected to %d--", target->getID());
        return work.take();
    }
    if (target->isWgs84()) {
        stepCode("--%d source--", source->getID());
        Ref<IOruFeatureGeometry> r(projectToWgs84WithHorizon(source, target, work.p));
        step("--projected to wgs84 with horizon--", r.p);
        if (GeoNormalize(r.p, source))
            step("--GeoNormalized--", r.p);
        quickClipToGCSHorizon(source, r.p);
        step("--clipped from GCS horizon--", r.p);
        quickClipToGCSHorizon(target, r.p);
        step("--clipped to GCS horizon--", r.p);
        wgs84Fix(r.p);
        step("--Wgs84 fix--", r.p);
        return r.take();
    }
    stepCode("--%d source--", source->getID());
    Ref<IOruCoordSys> wgs(newWgs84());
    if (!wgs)
        return nullptr;
    Ref<IOruFeatureGeometry> r(projectToWgs84WithHorizon(source, wgs.p, work.p));
    step("--projected to wgs84 with horizon--", r.p);
    if (GeoNormalize(r.p, source))
        step("--GeoNormalized--", r.p);
    quickClipToGCSHorizon(target, r.p);
    step("--clipped to GCS horizon--", r.p);
    projectFromTo(wgs.p, target, r.p);
    stepCode("--projected to %d--", target->getID());
    return r.take();
}

} // namespace

IOruGeometry* FilterEnvelopeApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    Ref<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    Ref<IOruPolygon> polygon(static_cast<IOruPolygon*>(geometry->queryInterface(ORU_IID_POLYGON)));
    if (!polygon)
        return nullptr;
    Ref<IOruFeatureGeometry> projected(projectFilterPolygon(polygon.p, source.p, target.p));
    IOruPolygon* pg =
        projected ? static_cast<IOruPolygon*>(projected->queryInterface(ORU_IID_POLYGON)) : nullptr;
    if (!pg) {
        step("--return NULL--");
        return nullptr;
    }
    Ref<IOruPolygon> projectedPolygon(pg);
    Ref<IOruRingCollection> rings(pg->getRings());
    const long n = rings ? rings->getCount() : 0;
    std::vector<COruPt> points;
    std::vector<unsigned long> starts;
    for (long i = 0; i < n; ++i) {
        Ref<IOruRing> ring(rings->getRing(i));
        if (!ring)
            continue;
        IOruEnvelope* e = ring->getEnvelope();
        if (!e)
            continue;
        double minX = e->getMinX(), minY = e->getMinY();
        double maxX = minX + e->getWidth(), maxY = minY + e->getHeight();
        e->release();
        if (std::isnan(minX) || std::isnan(minY) || std::isnan(maxX) || std::isnan(maxY))
            continue;
        starts.push_back(static_cast<unsigned long>(points.size()));
        points.emplace_back(minX, minY);
        points.emplace_back(minX, maxY);
        points.emplace_back(maxX, maxY);
        points.emplace_back(maxX, minY);
        points.emplace_back(minX, minY);
    }
    if (starts.empty()) {
        step("--return NULL--");
        return nullptr;
    }
    COruPolygonImpl* out = new COruPolygonImpl(
        points.data(), static_cast<unsigned long>(points.size()),
        static_cast<unsigned long>(starts.size()), starts.data(), 0, nullptr, 0.0);
    step("--returnEnvelope--", out);
    return out;
}

void setApplicatorTrace(const COruUString& list) {
    COruString narrow(list);
    oruForEachTraceKeyword(static_cast<const char*>(narrow), [](const char* item) {
        OruCsysTraceFlags& t = g_oruCsysTrace;
        struct {
            const char* keyword;
            unsigned char* flag;
        } table[] = {
            {"applicator", &t.applicator},     {"projection", &t.projection},
            {"coordsysinfo", &t.coordSysInfo}, {"horizon", &t.horizon},
            {"horizonrings", &t.horizonRings}, {"horizonpts", &t.horizonPts},
            {"polygonrings", &t.polygonRings}, {"polygonpts", &t.polygonPts},
            {"geonormalize", &t.geoNormalize}, {"feature", &t.feature},
            {"featureall", &t.featureAll},     {"featurepts", &t.featurePts},
        };
        for (auto& e : table)
            if (oruTraceKeywordIs(item, e.keyword))
                *e.flag = 1;
    });
    setCoordSysTrace(list);
}
