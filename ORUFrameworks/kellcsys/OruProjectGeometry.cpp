#include "OruProjectGeometry.h"

#include <cmath>
#include <vector>

#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPointCollectionImpl.h"
#include "COruPointCoordSysApplicator.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "IOruCoordSys.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruObjectImpl.h"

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

namespace {

// Points a path or ring needs to still be one after projection dropped some
// of its points: a line needs two, a closed ring four.
const long kMinPathPoints = 2;
const long kMinRingPoints = 4;

long pointCount(IOruCurve* curve) {
    TOruRef<IOruPointCollection> points(curve ? curve->getPoints() : nullptr);
    return points ? points->getCount() : 0;
}

} // namespace

int applyToGeometry(IOruGeometry* geometry, IOruPointApplicator& applicator) {
    if (!geometry)
        return 0;
    int ok = 1;
    switch (geometry->getType()) {
    case ORU_GEOMETRY_MULTIPOINT: {
        TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT);
        if (!mp)
            return 0;
        TOruRef<IOruPointCollection> pts(mp->getPoints());
        ok = projectPoints(pts.get(), nullptr, applicator);
        break;
    }
    case ORU_GEOMETRY_POLYLINE: {
        TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE);
        if (!pl)
            return 0;
        TOruRef<IOruPathCollection> paths(pl->getPaths());
        const long n = paths ? paths->getCount() : 0;
        std::vector<char> lost(static_cast<size_t>(n), 0);
        // The polyline of this library brings every path's envelope up to
        // date with its own (below); others are asked path by path.
        const bool wholeUpdates = dynamic_cast<COruPolylineImpl*>(pl.get()) != nullptr;
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruPath> path(paths->getPath(i));
            if (!path)
                continue;
            TOruRef<IOruPointCollection> pts(path->getPoints());
            if (!projectPoints(pts.get(), nullptr, applicator)) {
                ok = 0;
                lost[static_cast<size_t>(i)] = pointCount(path.get()) < kMinPathPoints;
            }
            if (!wholeUpdates)
                path->updateEnvelope();
        }
        // A path that projection emptied (or left a single point) is no line
        // any more: it goes, so that it neither draws nor pulls the envelope
        // to the origin.
        if (COruPathCollectionImpl* impl = dynamic_cast<COruPathCollectionImpl*>(paths.get()))
            impl->removeIf(
                [&](long i, COruPathImpl*) { return lost[static_cast<size_t>(i)] != 0; });
        break;
    }
    case ORU_GEOMETRY_POLYGON: {
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON);
        if (!pg)
            return 0;
        TOruRef<IOruRingCollection> rings(pg->getRings());
        const long n = rings ? rings->getCount() : 0;
        std::vector<char> lost(static_cast<size_t>(n), 0);
        // As for polylines: the polygon of this library updates its rings'
        // envelopes with its own.
        const bool wholeUpdates = dynamic_cast<COruPolygonImpl*>(pg.get()) != nullptr;
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruRing> ring(rings->getRing(i));
            if (!ring)
                continue;
            TOruRef<IOruPointCollection> pts(ring->getPoints());
            if (!projectPoints(pts.get(), ring.get(), applicator)) {
                ok = 0;
                lost[static_cast<size_t>(i)] = pointCount(ring.get()) < kMinRingPoints;
            }
            // The points moved in place: the cached centroid and area are stale.
            if (COruRingImpl* impl = dynamic_cast<COruRingImpl*>(ring.get()))
                impl->clearCentroid();
            if (!wholeUpdates)
                ring->updateEnvelope();
        }
        // A ring left with fewer than four points encloses nothing.
        if (COruRingCollectionImpl* impl = dynamic_cast<COruRingCollectionImpl*>(rings.get()))
            impl->removeIf(
                [&](long i, COruRingImpl*) { return lost[static_cast<size_t>(i)] != 0; });
        if (COruPolygonImpl* impl = dynamic_cast<COruPolygonImpl*>(pg.get()))
            impl->clearCentroid();
        break;
    }
    default:
        return 0;
    }
    geometry->updateEnvelope();
    return ok;
}

int projectGeometry(IOruCoordSys& source, IOruGeometry& geometry, IOruCoordSys& target) {
    TOruRef<COruPointCoordSysApplicator> a(new COruPointCoordSysApplicator(source, target));
    if (!a)
        return 0;
    return applyToGeometry(&geometry, *a.get());
}

int projectFromTo(IOruCoordSys* from, IOruCoordSys* to, IOruGeometry* geometry) {
    if (!from || !to || !geometry)
        return 0;
    return projectGeometry(*from, *geometry, *to);
}

int projectToFrom(IOruCoordSys* to, IOruCoordSys* from, IOruGeometry* geometry) {
    return projectFromTo(from, to, geometry);
}
