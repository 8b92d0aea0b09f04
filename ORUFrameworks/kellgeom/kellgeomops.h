#pragma once

// Geometry operations over the shape-geometry library: conversions in both
// directions, intersection, clipping, union, difference, buffers, the
// relation test of the data sources and the names of the library's codes.
//
// Every operation fits one coordinate reference to the envelopes involved,
// makes its shapes on it, and frees everything it made on every path.

#include <vector>

#include "shapegeom.h"

class COruObjectList;
class COruPt;
class IOruEnvelope;
class IOruFeatureGeometry;
class IOruGeometry;
class IOruPolygon;
class IOruRing;

// Relation codes of checkSpatialRelation.
enum {
    ORU_RELATION_ENVELOPE_INTERSECTION = 0,
    ORU_RELATION_AREA_INTERSECTION = 1,
};

// Fills a shape from a polygon, polyline or multipoint: -1 for any other
// geometry; 0 with the shape untouched for null.
int ConvertToSgShape(IOruFeatureGeometry* g, SG_SHAPE shape);
// A new multipoint, polyline or polygon (one reference for the caller), or
// null when the shape is none of these or cannot be read.
IOruFeatureGeometry* ConvertFromSgShape(SG_SHAPE shape);
// The rectangle covering both envelopes (maxima read as min + extent).
SG_ENVELOPE combineEnvelopes(IOruEnvelope* a, IOruEnvelope* b);
// a united with b, and a minus b (both polygons); new geometry or null.
IOruFeatureGeometry* unionGeometry(IOruFeatureGeometry* a, IOruFeatureGeometry* b);
IOruFeatureGeometry* differenceGeometry(IOruFeatureGeometry* a, IOruFeatureGeometry* b);
// The xy units of a coordinate reference fitted to the envelope (its
// resolution is 1 / units); 0 when none can be fitted.
double getXYUnits(IOruEnvelope* e);
// The polygon whose exterior rings are united and whose holes are
// subtracted, in ring order; new geometry or null.
IOruFeatureGeometry* buildPolygonFromParts(IOruPolygon* polygon);
// The union of the buffers of every geometry of the list (a negative
// distance shrinks polygons); new geometry or null.
IOruFeatureGeometry* bufferGeometry(COruObjectList* geometries, double distance);
// Nonzero when the relation holds: 0 envelope intersection, 1 area
// intersection (the interiors meet). A library failure stores its code in
// *error (when not null) and gives 0. `reserved` is not read.
int checkSpatialRelation(long relation, IOruFeatureGeometry* filterGeometry,
                         IOruFeatureGeometry* featureGeometry, long reserved, long* error);
int checkSpatialRelation(long relation, IOruFeatureGeometry* filterGeometry,
                         IOruFeatureGeometry* featureGeometry, long reserved, int* error);
// Writes one ring into a shape; -1 for a null or empty ring.
int ConvertRingToShape(SG_SHAPE shape, IOruRing* ring);
// "SUCCESS", "FAILURE", ... "UNKNOWN".
const char* getSgErrorName(long code);

// The intersect and clip of the feature geometries. A non-null `context`
// names the caller in the messages logged on failure.
IOruFeatureGeometry* intersectFeatureGeometry(IOruFeatureGeometry* self, IOruPolygon* other,
                                              const char* context);
IOruFeatureGeometry* clipFeatureGeometry(IOruFeatureGeometry* self, IOruEnvelope* rect,
                                         const char* context);

// Writes a ring's points for the library: the first point, each further
// point that differs by more than t in x or y from the last written one, and
// the first point again when the last written one is not it. `out` has room
// for n + 1 points; the number written.
long weedRingPoints(const COruPt* points, long n, double t, SG_POINT* out);
// The xy units of a shape's own coordinate reference; the library's code.
int getShapeXYUnits(SG_SHAPE shape, double& units);
// Generalizes a polyline or polygon with the accuracy (a tolerance above 0)
// for output, as the data sources hand features out. Takes over the caller's
// reference: answers the shape, or null (the shape released) when a line or
// area has shrunk to a point; other geometries come back as they are.
IOruFeatureGeometry* generalizeForOutput(IOruFeatureGeometry* shape, double accuracy);

// The geometry as numbers appended to `out`, which tell two geometries apart
// by their values (the keys of kept search results): 1 and an envelope's
// minimum x, minimum y, width and height; 2 and a polygon's number of rings,
// 3 and a polyline's number of paths, 4 for a multipoint, then each ring,
// path or the multipoint's points as its point count and its points. False
// for a geometry of another form.
bool describeGeometryValues(IOruGeometry* geometry, std::vector<double>& out);
