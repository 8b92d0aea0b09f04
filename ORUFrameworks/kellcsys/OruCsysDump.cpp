/*
 * Writes polygons, horizons and coordinate systems as text at the trace level. Geometry dumps go
 * through dumpPolygon: dumpGeometry first narrows a geometry to a polygon, traceStep puts a title
 * before it, and traceCoordSystems reaches it through traceHorizons. dumpBadPoints makes its own
 * walk over the rings. The process-wide flags in g_oruCsysTrace choose how much detail appears,
 * while whether to trace a step at all is left to the caller.
 */
#include "OruCsysDump.h"

#include <cmath>

#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruCsysTrace.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

namespace {

// The two printed lines form one element: the first leaves the tag open and the second closes it,
// so they must stay together. Maxima are derived as minimum plus extent: minx -180 with width 360
// prints maxx 180.
void dumpEnvelope(IOruEnvelope* e, const char* indent) {
    if (!e)
        return;
    double minx = e->getMinX(), miny = e->getMinY();
    double w = e->getWidth(), h = e->getHeight();
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s<ENVELOPE minx=\"%lf\" maxx=\"%lf\" width=\"%lf\"", indent,
             minx, minx + w, w);
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s          miny=\"%lf\" maxy=\"%lf\" height=\"%lf\" />",
             indent, miny, miny + h, h);
}

long ringPointCount(IOruRing* ring) {
    TOruRef<IOruPointCollection> pts(ring ? ring->getPoints() : nullptr);
    return pts ? pts->getCount() : 0;
}

} // namespace

void dumpPolygon(IOruPolygon* polygon, bool withRings, bool withPoints) {
    if (!polygon)
        return;
    TOruRef<IOruRingCollection> rings(polygon->getRings());
    long count = rings ? rings->getCount() : 0;
    // The opening tag carries the point total, so the rings are counted in a pass of their own
    // before anything is printed.
    long total = 0;
    for (long i = 0; i < count; ++i)
        total += ringPointCount(TOruRef<IOruRing>(rings->getRing(i)).get());
    printFmt(ORU_CSYS_TRACE_LEVEL, "<POLYGON rings=\"%ld\" points=\"%ld\">", count, total);
    if (count > 0)
        dumpEnvelope(TOruRef<IOruEnvelope>(polygon->getEnvelope()).get(), "  ");
    // Asking for points alone still prints the ring elements, since the points are nested in them.
    if (withRings || withPoints) {
        for (long i = 0; i < count; ++i) {
            TOruRef<IOruRing> r(rings->getRing(i));
            // A missing ring is skipped without renumbering: index stays the position in the
            // collection.
            if (!r)
                continue;
            TOruRef<IOruPointCollection> pts(r->getPoints());
            long n = pts ? pts->getCount() : 0;
            printFmt(ORU_CSYS_TRACE_LEVEL, "  <RING index=\"%ld\" count=\"%ld\">", i, n);
            // With a single ring, its envelope would only repeat the one printed for the polygon.
            if (count > 1)
                dumpEnvelope(TOruRef<IOruEnvelope>(r->getEnvelope()).get(), "    ");
            if (withPoints && pts) {
                for (long k = 0; k < n; ++k) {
                    double x = 0, y = 0;
                    pts->getPoint(k, x, y);
                    printFmt(ORU_CSYS_TRACE_LEVEL, "    <POINT x=\"%lf\" y=\"%lf\" />", x, y);
                }
            }
            printFmt(ORU_CSYS_TRACE_LEVEL, "  </RING>");
        }
    }
    printFmt(ORU_CSYS_TRACE_LEVEL, "</POLYGON>");
}

void dumpBadPoints(IOruPolygon* polygon) {
    if (!polygon)
        return;
    TOruRef<IOruRingCollection> rings(polygon->getRings());
    long count = rings ? rings->getCount() : 0;
    for (long i = 0; i < count; ++i) {
        TOruRef<IOruRing> r(rings->getRing(i));
        TOruRef<IOruPointCollection> pts(r ? r->getPoints() : nullptr);
        long n = pts ? pts->getCount() : 0;
        for (long k = 0; k < n; ++k) {
            double x = 0, y = 0;
            pts->getPoint(k, x, y);
            // The magnitude test also catches both infinities. Only x is examined; y and k are
            // printed to help find the point, and k restarts at 0 in every ring.
            if (std::isnan(x) || std::fabs(x) > 1e50)
                printFmt(ORU_CSYS_TRACE_LEVEL, "NAN: %4ld %10.4lf %10.4lf", k, x, y);
        }
    }
}

void dumpGeometry(IOruGeometry* geometry, bool withRings, bool withPoints) {
    if (TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON))
        dumpPolygon(polygon.get(), withRings, withPoints);
}

void traceStep(const char* title, IOruGeometry* geometry) {
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s", title);
    dumpGeometry(geometry, g_oruCsysTrace.polygonRings, g_oruCsysTrace.polygonPts);
}

static const char* horizonKindName(int k) {
    switch (k) {
    case 0:
        return "rectangle";
    case 1:
        return "polygon";
    case 2:
        return "line";
    case 3:
        return "point";
    default:
        return "unknown";
    }
}

static void traceHorizons(IOruCoordSys* cs, const char* pcsTitle, const char* gcsTitle) {
    if (!cs)
        return;
    // A geographic system has no projected horizon to show, so its trace starts with the GCS one.
    if (!cs->isGeographic()) {
        TOruRef<IOruFeatureGeometry> pcs(cs->getPCSHorizon());
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", pcsTitle);
        dumpGeometry(pcs.get(), g_oruCsysTrace.horizonRings, g_oruCsysTrace.horizonPts);
    }
    TOruRef<IOruFeatureGeometry> gcs(cs->getGCSHorizon());
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s", gcsTitle);
    dumpGeometry(gcs.get(), g_oruCsysTrace.horizonRings, g_oruCsysTrace.horizonPts);
    int incl = cs->getHorizonInclusive();
    printFmt(ORU_CSYS_TRACE_LEVEL, "horizon type (%6d) = %s:%s", cs->getID(),
             horizonKindName(cs->getHorizonKind()),
             incl == 0   ? "exclusive"
             : incl == 1 ? "inclusive"
                         : "unknown");
}

// Either system may be null and is then left out. The two flags work independently: coordSysInfo
// adds the details, horizon the polygons.
void traceCoordSystems(IOruCoordSys* source, IOruCoordSys* target, const char* title) {
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s", kOruCsysRule);
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s:", title);
    if (source)
        source->dumpName("from");
    if (target)
        target->dumpName("to  ");
    if (g_oruCsysTrace.coordSysInfo) {
        if (source)
            source->dumpInfo("from");
        if (target)
            target->dumpInfo("to");
    }
    if (g_oruCsysTrace.horizon) {
        traceHorizons(source, "--from PCS horizon--", "--from GCS horizon--");
        traceHorizons(target, "--to PCS horizon--", "--to GCS horizon--");
    }
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s", kOruCsysRule);
}

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this file and its use in OruHorizon.cpp would not link.
const char kOruCsysRule[] = "------------------------------------------------------------------";
