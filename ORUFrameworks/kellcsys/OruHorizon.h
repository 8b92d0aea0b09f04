#pragma once

// Horizons of a coordinate system: the polygons, built from the engine's
// horizon records, that bound where projecting is valid (GCS horizon in
// geographic coordinates, PCS horizon in projected ones), and the
// shape-library copy of a polygonal GCS horizon used for fast clipping.

#include "OruGeometryIds.h"

struct pe_object;
struct pe_horizon;
class IOruFeatureGeometry;

// The GCS horizon polygon of a system (in degrees), or null.
IOruFeatureGeometry* createGCSHorizon(pe_object* handle, int projectionCode, int& kind,
                                      int& inclusive);
// The PCS horizon polygon of a projected system, or null.
IOruFeatureGeometry* createPCSHorizon(pe_object* handle, int& kind);
// The union of every record's part (an exclusive GCS horizon is inverted
// against the world), shrunk when asked. Null when no record gives a polygon.
IOruFeatureGeometry* buildHorizonPolygon(const pe_horizon* records, bool isGCS, int& kind,
                                         int& inclusive, bool shrink, double scale, double dx,
                                         double dy);
// One record's polygon (with its replicas at -360 and/or +360), or null for
// a kind other than rectangle or polygon.
IOruFeatureGeometry* buildHorizonPart(const pe_horizon& record, double scale, double dx, double dy);

// A new shape cell of the geometry in a coordinate reference of the system
// fitted to the geometry's envelope, or null.
SG_SHAPE* geometryToShape(IOruFeatureGeometry* geometry, pe_object* handle);
// A new shape cell in the coordinate reference of another shape, holding
// the geometry, or empty.
SG_SHAPE* geometryToShapeLike(IOruFeatureGeometry* geometry, SG_SHAPE* like);
SG_SHAPE* emptyShapeLike(SG_SHAPE* like);
// Frees the shape and its cell; nothing for null.
void freeShape(SG_SHAPE* cell);
// The part of the geometry inside the shape (new reference), null when
// nothing is inside; on a library error the geometry itself (reference
// added).
IOruFeatureGeometry* clipByShape(IOruFeatureGeometry* geometry, SG_SHAPE* shape);
// The intersection of two shapes as a geometry, or null.
IOruFeatureGeometry* intersectShapes(SG_SHAPE* a, SG_SHAPE* b);
