/*
 * Asks the geometry in turn whether it is a multipoint, a polyline or a polygon and passes its
 * points to the graphic in the matching form; another kind, or a null argument, gives 0. Paths and
 * rings share one helper, which reads a curve into a point vector that is used again for the next
 * curve.
 */
#include "RdGeometryDraw.h"

#include <vector>

#include "GIGraphic.h"
#include "GPoint.h"
#include "GPolygon.h"
#include "IOruCurve.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "OruGeometryIds.h"

namespace {

// The points of a path or ring, in map units.
bool rdCurvePoints(IOruCurve* curve, std::vector<GPoint>& out) {
    out.clear();
    TOruRef<IOruPointCollection> points(curve->getPoints());
    if (!points)
        return false;
    // A negative count reserves nothing and skips the loop, so the result is false, as for an
    // empty curve.
    const long n = points->getCount();
    out.reserve(size_t(n > 0 ? n : 0));
    for (long i = 0; i < n; ++i) {
        double x = 0, y = 0;
        // A point that cannot be read is left out and its neighbours become adjacent.
        if (points->getPoint(i, x, y))
            out.emplace_back(x, y);
    }
    return !out.empty();
}

} // namespace

int rdDrawGeometry(GIGraphic* g, IOruFeatureGeometry* geometry, double pointRadius) {
    if (!g || !geometry)
        return 0;
    try {
        if (TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT)) {
            TOruRef<IOruPointCollection> points(mp->getPoints());
            if (!points || points->getCount() <= 0)
                return 0;
            double r = pointRadius;
            // Changes r in place from pixels to map units, the units the centres are in.
            g->Width_Buffer2Map(r);
            for (long i = 0; i < points->getCount(); ++i) {
                double x = 0, y = 0;
                if (points->getPoint(i, x, y))
                    g->drawCircle(x, y, r);
            }
            return 1;
        }
        std::vector<GPoint> pts;
        if (TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE)) {
            int drawn = 0;
            for (long i = 0; i < pl->getCount(); ++i) {
                TOruRef<IOruPath> path(pl->getPath(i));
                // A line needs two points; a shorter path is passed over and the rest are still
                // drawn.
                if (path && rdCurvePoints(path.get(), pts) && pts.size() > 1) {
                    g->drawLine(pts.data(), int(pts.size()));
                    drawn = 1;
                }
            }
            return drawn;
        }
        if (TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON)) {
            std::vector<std::vector<GPoint>> rings;
            for (long i = 0; i < pg->getCount(); ++i) {
                TOruRef<IOruRing> ring(pg->getRing(i));
                // Fewer than three points enclose no area.
                if (ring && rdCurvePoints(ring.get(), pts) && pts.size() > 2)
                    rings.push_back(pts);
            }
            if (rings.empty())
                return 0;
            // Each GRing points into a vector of rings, and the polygon into parts, so neither may
            // change or go before drawPolygon returns.
            std::vector<GRing> parts;
            for (auto& r : rings)
                parts.push_back(GRing{int(r.size()), r.data()});
            GPolygon shape{int(parts.size()), parts.data()};
            g->drawPolygon(&shape);
            return 1;
        }
    } catch (...) {
        // Memory ran out: nothing more of this geometry.
    }
    return 0;
}
