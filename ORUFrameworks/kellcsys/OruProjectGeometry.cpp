#include "OruProjectGeometry.h"

#include <cmath>

#include "COruPointCollectionImpl.h"
#include "COruPointCoordSysApplicator.h"
#include "COruRingImpl.h"
#include "IOruCoordSys.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"

int projectPoints(IOruPointCollection* points, IOruRing* ring, IOruPointApplicator& applicator) {
    if (!points)
        return 1;
    const long count = points->getCount();
    if (count <= 0)
        return 1;
    if (points->apply(&applicator) == count)
        return 1;

    COruPointCollectionImpl* impl = dynamic_cast<COruPointCollectionImpl*>(points);
    if (!impl)
        return 0;
    const COruPt* src = impl->getPointArray();
    if (!src)
        return 0;
    long kept = 0;
    for (long i = 0; i < count; ++i)
        if (!std::isnan(src[i].x))
            ++kept;
    if (kept == count)
        return 1; // every point came back: nothing to drop

    // Room for the kept points and one closing point of a ring.
    COruPt* out = kept > 0 ? new COruPt[static_cast<size_t>(kept) + 1] : nullptr;
    if (kept > 0 && !out)
        return 0; // the collection keeps its points
    long n = 0;
    for (long i = 0; i < count; ++i)
        if (!std::isnan(src[i].x))
            out[n++] = src[i];

    COruRingImpl* ringImpl = ring ? dynamic_cast<COruRingImpl*>(ring) : nullptr;
    if (ringImpl && n > 0) {
        // The ring copies the points and closes them again.
        ringImpl->set(out, static_cast<unsigned long>(n));
        delete[] out;
        return 0;
    }
    if (ring && n > 1 && (out[n - 1].x != out[0].x || out[n - 1].y != out[0].y))
        out[n++] = out[0];
    impl->adoptPoints(out, n);
    return 0;
}

int applyToGeometry(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    if (!geometry)
        return 0;
    int ok = 1;
    switch (geometry->getType()) {
    case ORU_GEOMETRY_MULTIPOINT: {
        IOruMultiPoint* mp =
            static_cast<IOruMultiPoint*>(geometry->queryInterface(ORU_IID_MULTIPOINT));
        if (!mp)
            return 0;
        IOruPointCollection* pts = mp->getPoints();
        ok = projectPoints(pts, nullptr, applicator);
        if (pts)
            pts->release();
        mp->release();
        break;
    }
    case ORU_GEOMETRY_POLYLINE: {
        IOruPolyline* pl = static_cast<IOruPolyline*>(geometry->queryInterface(ORU_IID_POLYLINE));
        if (!pl)
            return 0;
        IOruPathCollection* paths = pl->getPaths();
        const long n = paths ? paths->getCount() : 0;
        for (long i = 0; i < n; ++i) {
            IOruPath* path = paths->getPath(i);
            if (!path)
                continue;
            IOruPointCollection* pts = path->getPoints();
            ok &= projectPoints(pts, nullptr, applicator);
            if (pts)
                pts->release();
            path->updateEnvelope();
            path->release();
        }
        if (paths)
            paths->release();
        pl->release();
        break;
    }
    case ORU_GEOMETRY_POLYGON: {
        IOruPolygon* pg = static_cast<IOruPolygon*>(geometry->queryInterface(ORU_IID_POLYGON));
        if (!pg)
            return 0;
        IOruRingCollection* rings = pg->getRings();
        const long n = rings ? rings->getCount() : 0;
        for (long i = 0; i < n; ++i) {
            IOruRing* ring = rings->getRing(i);
            if (!ring)
                continue;
            IOruPointCollection* pts = ring->getPoints();
            ok &= projectPoints(pts, ring, applicator);
            if (pts)
                pts->release();
            ring->release();
        }
        if (rings)
            rings->release();
        pg->release();
        break;
    }
    default:
        return 0;
    }
    geometry->updateEnvelope();
    return ok;
}

int projectGeometry(IOruCoordSys& source, IOruGeometry& geometry, IOruCoordSys& target) {
    COruPointCoordSysApplicator* a = new COruPointCoordSysApplicator(source, target);
    if (!a)
        return 0;
    int rc = applyToGeometry(&geometry, *a);
    a->release();
    return rc;
}

int projectFromTo(IOruCoordSys* from, IOruCoordSys* to, IOruGeometry* geometry) {
    if (!from || !to || !geometry)
        return 0;
    return projectGeometry(*from, *geometry, *to);
}

int projectToFrom(IOruCoordSys* to, IOruCoordSys* from, IOruGeometry* geometry) {
    return projectFromTo(from, to, geometry);
}
