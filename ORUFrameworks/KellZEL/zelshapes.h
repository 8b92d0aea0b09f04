#pragma once

#include <vector>

#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"
#include "zelerrors.h"

class CZelLayerImpl;
struct _ZE_ShapeRecord;
typedef _ZE_ShapeRecord* ZE_SHAPE;
struct ZE_ENVELOPE;
class IOruGeometry;

// A spatial filter of a search in the layer's coordinate system.
struct ZelFilter {
    TOruRef<IOruFeatureGeometry> geometry;
    int relation = 0; // 0 envelope intersection, 1 area intersection
};

// The engine shape of a multipoint, polyline or polygon into `shape` (a
// polygon first cut to `limit` when it reaches past it; rings closed). 0, or
// the engine's status; nothing is made for other geometries (-1).
int getZELShapeFromGeometry(IOruGeometry* geometry, ZE_SHAPE shape, const ZE_ENVELOPE& limit);
// The rectangle of the geometry's envelope bounded by `limit` into `shape`;
// `out` receives it. 0, or the engine's status (-1 without an envelope).
int getZELEnvelopeFromGeometry(IOruGeometry* geometry, ZE_SHAPE shape, const ZE_ENVELOPE& limit,
                               ZE_ENVELOPE& out);
// Gives the stream's prepared query the filters as engine shape filters
// (envelope overlap or area intersection) on the layer's spatial column. 0,
// or the engine's status.
int zelSetSpatialConstraints(ZE_STREAM stream, CZelLayerImpl* layer, int searchOrder,
                             const std::vector<ZelFilter>& filters);
// The area fetched shapes are cut to: the overlap of the filters' envelopes
// (envelope filters) and polygons (area filters); null when none.
IOruFeatureGeometry* zelClipArea(const std::vector<ZelFilter>& filters);
// Whether the clip area is one rectangle along the axes; `bounds` receives
// its minimum x, minimum y, maximum x and maximum y.
bool zelClipRectangle(IOruFeatureGeometry* area, double bounds[4]);
// Whether the shape's envelope lies strictly inside the bounds (a shape
// there is its own part of the rectangle: clipping leaves it as it is).
bool zelStrictlyInside(IOruFeatureGeometry* shape, const double bounds[4]);
// True when the shape meets every filter (the same test as the shapefile
// source's).
bool zelPassesFilters(IOruFeatureGeometry* shape, const std::vector<ZelFilter>& filters);
// The filters as numbers, appended to `out`: each filter's relation, then
// its geometry (1 and an envelope's corners; 2 and a polygon's rings, 3 and
// a polyline's paths, 4 and a multipoint's points, each sequence its point
// count and its points). False for a geometry of another form.
bool zelDescribeFilters(const std::vector<ZelFilter>& filters, std::vector<double>& out);
