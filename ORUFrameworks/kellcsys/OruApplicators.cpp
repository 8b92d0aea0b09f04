#include "OruApplicators.h"

#include <cmath>
#include <utility>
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
#include "OruObjectImpl.h"
#include "OruProjectGeometry.h"
#include "kellgeomops.h"
#include "kellutil.h"

namespace {

// A deep copy of the caller's geometry, so that no step changes it.
IOruFeatureGeometry* workingCopy(IOruFeatureGeometry* g) {
    TOruRef<IOruObject> copy(g ? g->clone() : nullptr);
    return oruQuery<IOruFeatureGeometry>(copy.get(), ORU_IID_FEATUREGEOMETRY).take();
}

// WGS 84, the way between two projected systems, with a reference for the
// caller. Each thread makes its own once: making a system takes the
// process-wide list of systems and writes the system's text, which every
// feature of a layer between two projected systems paid for, one thread
// after the other. The steps only read it.
IOruCoordSys* newWgs84() {
    static thread_local TOruRef<COruCoordSys> kept;
    if (!kept) {
        TOruRef<COruCoordSys> cs(new COruCoordSys);
        if (!cs || !cs->setCoordSysID(4326))
            return nullptr;
        kept = std::move(cs);
    }
    return oruWithRef(kept.get());
}

double envelopeWidth(IOruGeometry* g) {
    TOruRef<IOruEnvelope> e(g ? g->getEnvelope() : nullptr);
    return e ? e->getWidth() : 0.0;
}

long countPoints(IOruFeatureGeometry* g, bool print) {
    long total = 0;
    auto walk = [&](TOruRef<IOruPointCollection> pts) {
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
    };
    if (!g)
        return 0;
    switch (g->getType()) {
    case ORU_GEOMETRY_MULTIPOINT: {
        if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(g, ORU_IID_MULTIPOINT))
            walk(TOruRef<IOruPointCollection>(mp->getPoints()));
        break;
    }
    case ORU_GEOMETRY_POLYLINE: {
        TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE);
        TOruRef<IOruPathCollection> paths(pl ? pl->getPaths() : nullptr);
        for (long i = 0; paths && i < paths->getCount(); ++i)
            if (TOruRef<IOruPath> p{paths->getPath(i)})
                walk(TOruRef<IOruPointCollection>(p->getPoints()));
        break;
    }
    case ORU_GEOMETRY_POLYGON: {
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g, ORU_IID_POLYGON);
        TOruRef<IOruRingCollection> rings(pg ? pg->getRings() : nullptr);
        for (long i = 0; rings && i < rings->getCount(); ++i)
            if (TOruRef<IOruRing> r{rings->getRing(i)})
                walk(TOruRef<IOruPointCollection>(r->getPoints()));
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
bool commonStart(IOruGeometry* geometry, IOruPointApplicator& applicator,
                 TOruRef<IOruCoordSys>& source, TOruRef<IOruCoordSys>& target,
                 IOruGeometry*& done) {
    done = nullptr;
    if (!geometry)
        return true;
    source.reset(applicator.getSourceCoordSys());
    target.reset(applicator.getTargetCoordSys());
    if (!source || !target || source->isNull() || target->isNull() ||
        source->isEqual(target.get())) {
        done = oruWithRef(geometry);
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
    return oruWithRef(g);
}

} // namespace

IOruGeometry* FeatureGeometryApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    TOruRef<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    TOruRef<IOruFeatureGeometry> original =
        oruQuery<IOruFeatureGeometry>(geometry, ORU_IID_FEATUREGEOMETRY);
    if (!original)
        return nullptr;
    TOruRef<IOruFeatureGeometry> work(workingCopy(original.get()));
    if (!work)
        return nullptr;

    const bool countThem = g_oruCsysTrace.feature != 0;
    long before = 0;
    if (countThem || g_oruCsysTrace.featurePts)
        before = countPoints(work.get(), g_oruCsysTrace.featurePts != 0);

    TOruRef<IOruFeatureGeometry> result;
    if (source->isWgs84()) {
        TOruRef<IOruFeatureGeometry> c1(clipToGCSHorizon(target.get(), work.get()));
        TOruRef<IOruFeatureGeometry> c2(c1 ? target->clipToGCSShape(c1.get()) : nullptr);
        if (c2) {
            projectFromTo(source.get(), target.get(), c2.get());
            result.reset(clipToPCSHorizonRings(target.get(), c2.get()));
        }
    } else if (target->isWgs84()) {
        TOruRef<IOruFeatureGeometry> c1(clipToPCSHorizonRings(source.get(), work.get()));
        if (c1) {
            projectFromTo(source.get(), target.get(), c1.get());
            GeoNormalize(c1.get(), source.get());
            TOruRef<IOruFeatureGeometry> c2(clipToGCSHorizon(target.get(), c1.get()));
            if (c2) {
                wgs84Fix(c2.get());
                result.reset(source->clipToGCSShape(c2.get()));
            }
        }
    } else {
        TOruRef<IOruCoordSys> wgs(newWgs84());
        if (wgs) {
            projectFromTo(source.get(), wgs.get(), work.get());
            GeoNormalize(work.get(), source.get());
            TOruRef<IOruFeatureGeometry> c1(clipToGCSHorizon(target.get(), work.get()));
            TOruRef<IOruFeatureGeometry> c2(c1 ? target->clipToGCSShape(c1.get()) : nullptr);
            if (c2) {
                projectFromTo(wgs.get(), target.get(), c2.get());
                result.reset(clipToPCSHorizonRings(target.get(), c2.get()));
            }
        }
    }

    if (countThem) {
        long after = countPoints(result.get(), false);
        int type = original->getType();
        if ((type == ORU_GEOMETRY_POLYLINE || type == ORU_GEOMETRY_POLYGON) &&
            (g_oruCsysTrace.featureAll || after != before))
            printFmt(ORU_CSYS_TRACE_LEVEL, "%s feature: %d to %d (%5ld -> %5ld)%s",
                     type == ORU_GEOMETRY_POLYLINE ? "line" : "polygon", source->getID(),
                     target->getID(), before, after, after != before ? " *" : "");
    }
    return result.take();
}

IOruFeatureGeometry* finishFeatureGeometry(IOruFeatureGeometry* raw, IOruFeatureGeometry* clipArea,
                                           double densify, IOruPointApplicator* applicator,
                                           double accuracy) {
    TOruRef<IOruFeatureGeometry> shape(raw);
    if (!shape)
        return nullptr;
    if (clipArea) {
        TOruRef<IOruPolygon> clip = oruQuery<IOruPolygon>(clipArea, ORU_IID_POLYGON);
        shape.reset(clip ? shape->intersect(clip.get()) : nullptr);
        if (!shape)
            return nullptr;
    }
    if (densify > 0) {
        if (TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(shape.get(), ORU_IID_POLYGON))
            pg->densify(densify);
        else if (TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(shape.get(), ORU_IID_POLYLINE))
            pl->densify(densify);
    }
    if (applicator) {
        TOruRef<IOruGeometry> projected(FeatureGeometryApplicator(shape.get(), *applicator));
        shape = oruQuery<IOruFeatureGeometry>(projected.get(), ORU_IID_FEATUREGEOMETRY);
        if (!shape)
            return nullptr;
    }
    return generalizeForOutput(shape.take(), accuracy);
}

IOruGeometry* FilterGeometryApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    TOruRef<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    TOruRef<IOruFeatureGeometry> original =
        oruQuery<IOruFeatureGeometry>(geometry, ORU_IID_FEATUREGEOMETRY);
    if (!original)
        return nullptr;
    if (g_oruCsysTrace.projection || g_oruCsysTrace.applicator)
        traceCoordSystems(source.get(), target.get(), "FilterGeometryApplicator");
    TOruRef<IOruFeatureGeometry> work(workingCopy(original.get()));
    if (!work) {
        step("--return NULL--");
        return nullptr;
    }
    densifyFilter(work.get());

    TOruRef<IOruFeatureGeometry> result;
    bool projectedToTarget = false;
    if (source->isWgs84()) {
        step("--wgs84 source--");
        result.reset(clipOrQuickClip(target.get(), work.get()));
        step("--clipped to GCS horizon--", result.get());
        projectFromTo(source.get(), target.get(), result.get());
        projectedToTarget = true;
    } else if (target->isWgs84()) {
        stepCode("--%d source--", source->getID());
        TOruRef<IOruFeatureGeometry> r(
            projectToWgs84WithHorizon(source.get(), target.get(), work.get()));
        step("--projected to wgs84 with horizon--", r.get());
        if (GeoNormalize(r.get(), source.get()))
            step("--GeoNormalized--", r.get());
        double w = envelopeWidth(r.get());
        TOruRef<IOruFeatureGeometry> c(clipToGCSHorizon(source.get(), r.get()));
        if (!c) {
            step("--clipToGCSHorizon failed: using quick clip--");
            quickClipToGCSHorizon(source.get(), r.get());
            c.reset(oruWithRef(r.get()));
        } else if (w >= 180.0 && envelopeWidth(c.get()) < 180.0) {
            step("--clipToGCSHorizon width < 180: using quick clip--");
            quickClipToGCSHorizon(source.get(), r.get());
            c.reset(oruWithRef(r.get()));
        }
        step("--clipped from GCS horizon--", c.get());
        quickClipToGCSHorizon(target.get(), c.get());
        step("--clipped to GCS horizon--", c.get());
        wgs84Fix(c.get());
        step("--Wgs84 fix--", c.get());
        result.reset(c.take());
    } else {
        stepCode("--%d source--", source->getID());
        TOruRef<IOruCoordSys> wgs(newWgs84());
        if (wgs) {
            TOruRef<IOruFeatureGeometry> r(
                projectToWgs84WithHorizon(source.get(), wgs.get(), work.get()));
            step("--projected to wgs84 with horizon--", r.get());
            if (GeoNormalize(r.get(), source.get()))
                step("--GeoNormalized--", r.get());
            result.reset(clipOrQuickClip(target.get(), r.get()));
            step("--clipped to GCS horizon--", result.get());
            projectFromTo(wgs.get(), target.get(), result.get());
            projectedToTarget = true;
        }
    }

    if (result && result->getType() == ORU_GEOMETRY_POLYGON) {
        if (projectedToTarget)
            stepCode("--projected to %d--", target->getID());
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(result.get(), ORU_IID_POLYGON);
        if (IOruFeatureGeometry* rebuilt = pg ? buildPolygonFromParts(pg.get()) : nullptr) {
            pg.reset();
            result.reset(rebuilt);
            step("--polygon from parts--", result.get());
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
    TOruRef<IOruFeatureGeometry> original =
        oruQuery<IOruFeatureGeometry>(polygon, ORU_IID_FEATUREGEOMETRY);
    if (!original)
        return nullptr;
    if (g_oruCsysTrace.projection || g_oruCsysTrace.applicator)
        traceCoordSystems(source, target, "FilterEnvelopeApplicator");
    TOruRef<IOruFeatureGeometry> work(workingCopy(original.get()));
    if (!work)
        return nullptr;
    densifyByWidth(work.get());
    if (source->isWgs84()) {
        step("--wgs84 source--");
        quickClipToGCSHorizon(target, work.get());
        step("--clipped to GCS horizon--", work.get());
        projectFromTo(source, target, work.get());
        stepCode("--projected to %d--", target->getID());
        return work.take();
    }
    if (target->isWgs84()) {
        stepCode("--%d source--", source->getID());
        TOruRef<IOruFeatureGeometry> r(projectToWgs84WithHorizon(source, target, work.get()));
        step("--projected to wgs84 with horizon--", r.get());
        if (GeoNormalize(r.get(), source))
            step("--GeoNormalized--", r.get());
        quickClipToGCSHorizon(source, r.get());
        step("--clipped from GCS horizon--", r.get());
        quickClipToGCSHorizon(target, r.get());
        step("--clipped to GCS horizon--", r.get());
        wgs84Fix(r.get());
        step("--Wgs84 fix--", r.get());
        return r.take();
    }
    stepCode("--%d source--", source->getID());
    TOruRef<IOruCoordSys> wgs(newWgs84());
    if (!wgs)
        return nullptr;
    TOruRef<IOruFeatureGeometry> r(projectToWgs84WithHorizon(source, wgs.get(), work.get()));
    step("--projected to wgs84 with horizon--", r.get());
    if (GeoNormalize(r.get(), source))
        step("--GeoNormalized--", r.get());
    quickClipToGCSHorizon(target, r.get());
    step("--clipped to GCS horizon--", r.get());
    projectFromTo(wgs.get(), target, r.get());
    stepCode("--projected to %d--", target->getID());
    return r.take();
}

} // namespace

IOruGeometry* FilterEnvelopeApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    TOruRef<IOruCoordSys> source, target;
    IOruGeometry* done = nullptr;
    if (commonStart(geometry, applicator, source, target, done))
        return done;
    TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON);
    if (!polygon)
        return nullptr;
    TOruRef<IOruFeatureGeometry> projected(
        projectFilterPolygon(polygon.get(), source.get(), target.get()));
    TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(projected.get(), ORU_IID_POLYGON);
    if (!pg) {
        step("--return NULL--");
        return nullptr;
    }
    TOruRef<IOruRingCollection> rings(pg->getRings());
    const long n = rings ? rings->getCount() : 0;
    std::vector<COruPt> points;
    std::vector<unsigned long> starts;
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        if (!ring)
            continue;
        TOruRef<IOruEnvelope> e(ring->getEnvelope());
        if (!e)
            continue;
        double minX = e->getMinX(), minY = e->getMinY();
        double maxX = minX + e->getWidth(), maxY = minY + e->getHeight();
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
