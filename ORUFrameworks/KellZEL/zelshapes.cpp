/*
 * Translates spatial filters into the engine's shape filters, and clips and tests fetched geometry
 * against the same filters on this side. zelSetSpatialConstraints builds one record per filter,
 * with a shape made from the geometry for an area filter and from its envelope otherwise, and
 * gives the records to the stream. zelClipArea reduces the filters to one area; zelClipRectangle
 * and zelStrictlyInside recognise the case where that area is a plain rectangle and a shape needs
 * no cutting. zelPassesFilters is the exact test. Nothing is kept between calls.
 */
#include "zelshapes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <unicode/fmtable.h>

#include "COruClipRegion.h"
#include "CZelLayerImpl.h"
#include "IOruEnvelope.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruGeometryIds.h"
#include "kellgeomops.h"
#include "kellutil.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace {

// The points of a curve appended to `out`; the number appended.
long zsAppendCurve(IOruCurve* curve, std::vector<ZE_POINT>& out) {
    // A null curve or one without a point collection counts as 0 points, which the callers take as
    // a part to leave out.
    TOruRef<IOruPointCollection> points(curve ? curve->getPoints() : nullptr);
    const long n = points ? points->getCount() : 0;
    for (long i = 0; i < n; ++i) {
        ZE_POINT p{0, 0};
        if (points->getXY(i, &p.x, &p.y))
            out.push_back(p);
    }
    return n;
}

// The limits are inclusive: with a limit from 0 to 10, an envelope starting at 4 with width 6 ends
// at 10 and is still within, so the polygon is not clipped.
bool zsWithin(IOruEnvelope* e, const ZE_ENVELOPE& limit) {
    return e->getMinX() >= limit.minx && e->getMinY() >= limit.miny &&
           e->getMinX() + e->getWidth() <= limit.maxx &&
           e->getMinY() + e->getHeight() <= limit.maxy;
}

} // namespace

int getZELEnvelopeFromGeometry(IOruGeometry* geometry, ZE_SHAPE shape, const ZE_ENVELOPE& limit,
                               ZE_ENVELOPE& out) {
    TOruRef<IOruEnvelope> e(geometry ? geometry->getEnvelope() : nullptr);
    if (!e)
        return -1;
    // The overlap of both rectangles: an envelope from 5 with width 20, held against a limit from
    // 0 to 10, becomes 5 to 10.
    out.minx = std::max(e->getMinX(), limit.minx);
    out.miny = std::max(e->getMinY(), limit.miny);
    out.maxx = std::min(e->getMinX() + e->getWidth(), limit.maxx);
    out.maxy = std::min(e->getMinY() + e->getHeight(), limit.maxy);
    return ZE_shape_generate_rectangle(&out, shape);
}

int getZELShapeFromGeometry(IOruGeometry* geometry, ZE_SHAPE shape, const ZE_ENVELOPE& limit) {
    TOruRef<IOruFeatureGeometry> fg =
        oruQuery<IOruFeatureGeometry>(geometry, ORU_IID_FEATUREGEOMETRY);
    if (!fg)
        return -1;
    // The engine takes one flat array of points. For lines and polygons, starts holds the index at
    // which each part begins: parts of 3 and 4 points give 0 and 3.
    std::vector<ZE_POINT> points;
    std::vector<LONG> starts;
    switch (fg->getType()) {
    case 1: {
        TOruRef<IOruMultiPoint> mp = oruQuery<IOruMultiPoint>(fg.get(), ORU_IID_MULTIPOINT);
        TOruRef<IOruPointCollection> pc(mp ? mp->getPoints() : nullptr);
        const long n = pc ? pc->getCount() : 0;
        for (long i = 0; i < n; ++i) {
            ZE_POINT p{0, 0};
            if (pc->getXY(i, &p.x, &p.y))
                points.push_back(p);
        }
        if (points.empty())
            return -1;
        return ZE_shape_generate_point(static_cast<LONG>(points.size()), points.data(), nullptr,
                                       nullptr, shape);
    }
    case 2: {
        TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(fg.get(), ORU_IID_POLYLINE);
        TOruRef<IOruPathCollection> paths(pl ? pl->getPaths() : nullptr);
        const long n = paths ? paths->getCount() : 0;
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruPath> path(paths->getPath(i));
            const LONG start = static_cast<LONG>(points.size());
            // An empty path gets no start, since two parts would otherwise begin at the same
            // index.
            if (zsAppendCurve(path.get(), points) > 0)
                starts.push_back(start);
        }
        if (points.empty())
            return -1;
        return ZE_shape_generate_line(static_cast<LONG>(points.size()),
                                      static_cast<LONG>(starts.size()), starts.data(),
                                      points.data(), nullptr, nullptr, shape);
    }
    case 3: {
        TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(fg.get(), ORU_IID_POLYGON);
        if (!pg)
            return -1;
        TOruRef<IOruEnvelope> e(pg->getEnvelope());
        // Clipping is done only when the polygon reaches past the limit; otherwise its own rings
        // are used. If clipping leaves nothing, -1 sends the caller to the envelope.
        if (e && !zsWithin(e.get(), limit)) {
            COruClipRegion region(limit.minx, limit.maxx, limit.miny, limit.maxy);
            TOruRef<IOruPolygon> clipped(region.clip(pg.get()));
            if (!clipped)
                return -1;
            pg = std::move(clipped);
        }
        TOruRef<IOruRingCollection> rings(pg->getRings());
        const long n = rings ? rings->getCount() : 0;
        for (long i = 0; i < n; ++i) {
            TOruRef<IOruRing> ring(rings->getRing(i));
            const size_t start = points.size();
            if (zsAppendCurve(ring.get(), points) == 0)
                continue;
            // Every ring closed: its first point once more at its end.
            const ZE_POINT first = points[start];
            const ZE_POINT last = points.back();
            // A ring A, B, C becomes A, B, C, A. In a ring of one point, first and last are the
            // same element and compare equal, so the size test is what adds the second point.
            if (first.x != last.x || first.y != last.y || points.size() - start < 2)
                points.push_back(first);
            starts.push_back(static_cast<LONG>(start));
        }
        if (points.empty())
            return -1;
        const int rc = ZE_shape_generate_polygon(static_cast<LONG>(points.size()),
                                                 static_cast<LONG>(starts.size()), starts.data(),
                                                 points.data(), nullptr, nullptr, shape);
        // A refusal here does not end the search, as zelSetSpatialConstraints goes on with the
        // envelope; hence the informational level.
        if (rc != 0) {
            std::string text = "Error " + std::to_string(rc) +
                               " from ZE_shape_generate_polygon() in getZELShapeFromGeometry()";
            COruUString line;
            line.setUTF8String(text.c_str());
            printMsg(ORU_LEVEL_INFO3, line);
        }
        return rc;
    }
    default:
        return -1;
    }
}

// The filters succeed or fail together: the first shape that cannot be created ends the loop, and
// the stream is then given no constraints at all.
int zelSetSpatialConstraints(ZE_STREAM stream, CZelLayerImpl* layer, int searchOrder,
                             const std::vector<ZelFilter>& filters) {
    // Without filters the stream is left untouched, and that counts as success.
    if (filters.empty())
        return 0;
    ZE_COORDREF ref = static_cast<ZE_COORDREF>(layer->createCoordRef());
    if (!ref)
        return -1;
    // Starts wide enough to cut nothing; the coordinate reference then puts its own range in its
    // place.
    ZE_ENVELOPE limit{-1e300, -1e300, 1e300, 1e300};
    ZE_coordref_get_xy_envelope(ref, &limit);
    // The engine numbers the search orders differently: 2 stays 2, 3 becomes 1, and any other
    // value becomes 3.
    const SHORT order = searchOrder == 2 ? 2 : searchOrder == 3 ? 1 : 3;
    // The records start zeroed, so the freeing loop at the end can tell by a null shape which of
    // them were never reached.
    std::vector<ZE_FILTER> records(filters.size());
    const COruUString& table = layer->getName();
    const COruUString& column = layer->getSpatialColumn();
    int rc = 0;
    for (size_t i = 0; i < filters.size() && rc == 0; ++i) {
        ZE_FILTER& f = records[i];
        std::memset(&f, 0, sizeof f);
        std::u16string t(table.getBuffer(), static_cast<size_t>(table.length()));
        std::u16string c(column.getBuffer(), static_cast<size_t>(column.length()));
        // One unit is kept back for the closing zero, which the cleared record already holds; a
        // longer name is cut.
        t = t.substr(0, ZE_FILTER_TABLE_UNITS - 1);
        c = c.substr(0, ZE_FILTER_COLUMN_UNITS - 1);
        std::copy(t.begin(), t.end(), f.table);
        std::copy(c.begin(), c.end(), f.column);
        f.filter_type = 1;
        f.truth = 1;
        rc = ZE_shape_create(ref, &f.shape);
        if (rc != 0)
            break;
        if (filters[i].relation == 1) {
            // Method 7 asks for area intersection and method 0 for envelope overlap. The fallback
            // has to switch the method together with the shape.
            f.method = 7;
            if (getZELShapeFromGeometry(filters[i].geometry.get(), f.shape, limit) != 0) {
                // A geometry the engine cannot take as a shape searches by its
                // envelope; the exact test on the fetched shapes still holds.
                ZE_ENVELOPE out;
                f.method = 0;
                getZELEnvelopeFromGeometry(filters[i].geometry.get(), f.shape, limit, out);
            }
        } else {
            ZE_ENVELOPE out;
            f.method = 0;
            getZELEnvelopeFromGeometry(filters[i].geometry.get(), f.shape, limit, out);
        }
    }
    if (rc == 0)
        rc = ZE_stream_set_spatial_constraintsW(stream, order, 0,
                                                static_cast<SHORT>(records.size()), records.data());
    // Runs after success and failure alike. The shapes go before the coordinate reference they
    // were created with.
    for (ZE_FILTER& f : records)
        if (f.shape)
            ZE_shape_free(f.shape);
    ZE_coordref_free(ref);
    if (rc != 0)
        printZELError("ZE_stream_set_spatial_constraints", rc);
    return rc;
}

// Narrows the area filter by filter: the first usable piece starts it and later pieces are
// intersected with it. The caller owns the returned reference.
IOruFeatureGeometry* zelClipArea(const std::vector<ZelFilter>& filters) {
    TOruRef<IOruFeatureGeometry> area;
    for (const ZelFilter& f : filters) {
        TOruRef<IOruEnvelope> e(f.geometry ? f.geometry->getEnvelope() : nullptr);
        if (!e)
            continue;
        TOruRef<IOruFeatureGeometry> piece;
        // Going through the polygon interface drops an area filter whose geometry is no polygon:
        // the piece stays null and the filter is passed over.
        if (f.relation != 0)
            piece = oruQuery<IOruFeatureGeometry>(
                oruQuery<IOruPolygon>(f.geometry.get(), ORU_IID_POLYGON).get(),
                ORU_IID_FEATUREGEOMETRY);
        else
            piece.reset(e->toGeometry());
        if (!piece)
            continue;
        if (!area) {
            // The area starts as a clone, so what the caller receives is not the filter's own
            // geometry object.
            area.reset(static_cast<IOruFeatureGeometry*>(piece->clone()));
            continue;
        }
        TOruRef<IOruPolygon> poly = oruQuery<IOruPolygon>(piece.get(), ORU_IID_POLYGON);
        TOruRef<IOruFeatureGeometry> cut(poly ? area->intersect(poly.get()) : nullptr);
        area = oruQuery<IOruFeatureGeometry>(
            oruQuery<IOruPolygon>(cut.get(), ORU_IID_POLYGON).get(), ORU_IID_FEATUREGEOMETRY);
    }
    return area.take();
}

// Each refusal comes before bounds is written, so on false the caller's array is unchanged.
bool zelClipRectangle(IOruFeatureGeometry* area, double bounds[4]) {
    TOruRef<IOruPolygon> clip = oruQuery<IOruPolygon>(area, ORU_IID_POLYGON);
    TOruRef<IOruRingCollection> rings(clip ? clip->getRings() : nullptr);
    if (!rings || rings->getCount() != 1)
        return false;
    TOruRef<IOruRing> ring(rings->getRing(0));
    TOruRef<IOruPointCollection> points(ring ? ring->getPoints() : nullptr);
    TOruRef<IOruEnvelope> e(clip->getEnvelope());
    if (!points || !e)
        return false;
    const double minX = e->getMinX(), minY = e->getMinY();
    const double maxX = minX + e->getWidth(), maxY = minY + e->getHeight();
    // Written as a negated test so that a NaN, for which every comparison is false, is refused
    // along with an empty width or height.
    if (!(maxX > minX && maxY > minY))
        return false;
    // Four corners of the envelope, each once, each side along an axis (a
    // closing point repeats the first).
    long n = points->getCount();
    // Room for four corners and a closing point; other counts are turned away before the arrays
    // are filled.
    double x[5], y[5];
    if (n != 4 && n != 5)
        return false;
    for (long i = 0; i < n; ++i)
        if (!points->getXY(i, &x[i], &y[i]))
            return false;
    if (n == 5) {
        if (x[4] != x[0] || y[4] != y[0])
            return false;
        n = 4;
    }
    int corners = 0;
    // Each point must sit exactly on a corner, and the step to the next one must change exactly
    // one coordinate. If both stay equal the point is repeated, and if both differ the side is a
    // diagonal; either way the two equality tests agree and the ring is refused.
    for (long i = 0; i < n; ++i) {
        const long j = (i + 1) % n;
        if ((x[i] != minX && x[i] != maxX) || (y[i] != minY && y[i] != maxY) ||
            (x[i] == x[j]) == (y[i] == y[j]))
            return false;
        // One bit per corner: minimum x and y set 1, maximum x with minimum y 2, minimum x with
        // maximum y 4, both maxima 8. Only four different corners add up to 0xf.
        corners |= 1 << ((x[i] == maxX ? 1 : 0) + (y[i] == maxY ? 2 : 0));
    }
    if (corners != 0xf)
        return false;
    bounds[0] = minX;
    bounds[1] = minY;
    bounds[2] = maxX;
    bounds[3] = maxY;
    return true;
}

bool zelStrictlyInside(IOruFeatureGeometry* shape, const double bounds[4]) {
    TOruRef<IOruEnvelope> e(shape ? shape->getEnvelope() : nullptr);
    if (!e)
        return false;
    const double minX = e->getMinX(), minY = e->getMinY();
    // Touching an edge is not inside: with bounds from 0 to 10, a shape from 0 to 5 fails because
    // 0 is not greater than 0.
    return minX > bounds[0] && minY > bounds[1] && minX + e->getWidth() < bounds[2] &&
           minY + e->getHeight() < bounds[3];
}

bool zelPassesFilters(IOruFeatureGeometry* shape, const std::vector<ZelFilter>& filters) {
    for (const ZelFilter& f : filters) {
        long failure = 0;
        // A relation test that reports a failure counts as not met. With no filters the loop does
        // not run and the answer is true, even for a null shape.
        if (!shape || !checkSpatialRelation(f.relation, f.geometry.get(), shape, 0, &failure) ||
            failure != 0)
            return false;
    }
    return true;
}

bool zelDescribeFilters(const std::vector<ZelFilter>& filters, std::vector<double>& out) {
    for (const ZelFilter& f : filters) {
        // The relation is appended before the geometry is examined, so after a false result out
        // may hold part of a description and must not be used as a complete one.
        out.push_back(double(f.relation));
        if (!describeGeometryValues(f.geometry.get(), out))
            return false;
    }
    return true;
}
