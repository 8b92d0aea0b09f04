#include "OruCsysDump.h"

#include <cmath>

#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruCsysTrace.h"
#include "kellutil.h"

namespace {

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
    IOruPointCollection* pts = ring ? ring->getPoints() : nullptr;
    long n = pts ? pts->getCount() : 0;
    if (pts)
        pts->release();
    return n;
}

} // namespace

void dumpPolygon(IOruPolygon* polygon, bool withRings, bool withPoints) {
    if (!polygon)
        return;
    IOruRingCollection* rings = polygon->getRings();
    long count = rings ? rings->getCount() : 0;
    long total = 0;
    for (long i = 0; i < count; ++i) {
        IOruRing* r = rings->getRing(i);
        total += ringPointCount(r);
        if (r)
            r->release();
    }
    printFmt(ORU_CSYS_TRACE_LEVEL, "<POLYGON rings=\"%ld\" points=\"%ld\">", count, total);
    if (count > 0) {
        IOruEnvelope* e = polygon->getEnvelope();
        dumpEnvelope(e, "  ");
        if (e)
            e->release();
    }
    if (withRings || withPoints) {
        for (long i = 0; i < count; ++i) {
            IOruRing* r = rings->getRing(i);
            if (!r)
                continue;
            IOruPointCollection* pts = r->getPoints();
            long n = pts ? pts->getCount() : 0;
            printFmt(ORU_CSYS_TRACE_LEVEL, "  <RING index=\"%ld\" count=\"%ld\">", i, n);
            if (count > 1) {
                IOruEnvelope* e = r->getEnvelope();
                dumpEnvelope(e, "    ");
                if (e)
                    e->release();
            }
            if (withPoints && pts) {
                for (long k = 0; k < n; ++k) {
                    double x = 0, y = 0;
                    pts->getPoint(k, x, y);
                    printFmt(ORU_CSYS_TRACE_LEVEL, "    <POINT x=\"%lf\" y=\"%lf\" />", x, y);
                }
            }
            printFmt(ORU_CSYS_TRACE_LEVEL, "  </RING>");
            if (pts)
                pts->release();
            r->release();
        }
    }
    printFmt(ORU_CSYS_TRACE_LEVEL, "</POLYGON>");
    if (rings)
        rings->release();
}

void dumpBadPoints(IOruPolygon* polygon) {
    if (!polygon)
        return;
    IOruRingCollection* rings = polygon->getRings();
    long count = rings ? rings->getCount() : 0;
    for (long i = 0; i < count; ++i) {
        IOruRing* r = rings->getRing(i);
        IOruPointCollection* pts = r ? r->getPoints() : nullptr;
        long n = pts ? pts->getCount() : 0;
        for (long k = 0; k < n; ++k) {
            double x = 0, y = 0;
            pts->getPoint(k, x, y);
            if (std::isnan(x) || std::fabs(x) > 1e50)
                printFmt(ORU_CSYS_TRACE_LEVEL, "NAN: %4ld %10.4lf %10.4lf", k, x, y);
        }
        if (pts)
            pts->release();
        if (r)
            r->release();
    }
    if (rings)
        rings->release();
}

void dumpGeometry(IOruGeometry* geometry, bool withRings, bool withPoints) {
    if (!geometry)
        return;
    IOruPolygon* polygon = static_cast<IOruPolygon*>(geometry->queryInterface(ORU_IID_POLYGON));
    if (!polygon)
        return;
    dumpPolygon(polygon, withRings, withPoints);
    polygon->release();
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
    if (!cs->isGeographic()) {
        IOruFeatureGeometry* pcs = cs->getPCSHorizon();
        printFmt(ORU_CSYS_TRACE_LEVEL, "%s", pcsTitle);
        dumpGeometry(pcs, g_oruCsysTrace.horizonRings, g_oruCsysTrace.horizonPts);
        if (pcs)
            pcs->release();
    }
    IOruFeatureGeometry* gcs = cs->getGCSHorizon();
    printFmt(ORU_CSYS_TRACE_LEVEL, "%s", gcsTitle);
    dumpGeometry(gcs, g_oruCsysTrace.horizonRings, g_oruCsysTrace.horizonPts);
    if (gcs)
        gcs->release();
    int incl = cs->getHorizonInclusive();
    printFmt(ORU_CSYS_TRACE_LEVEL, "horizon type (%6d) = %s:%s", cs->getID(),
             horizonKindName(cs->getHorizonKind()),
             incl == 0   ? "exclusive"
             : incl == 1 ? "inclusive"
                         : "unknown");
}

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

const char kOruCsysRule[] = "------------------------------------------------------------------";
