#pragma once

// Interface ids answered by the geometry library's classes (besides the
// utility library's ORU_IID_OBJECT, 24).
enum {
    ORU_IID_CURVE = 1,
    ORU_IID_ENVELOPE = 6,
    ORU_IID_FEATUREGEOMETRY = 12,
    ORU_IID_GEOMETRY = 17,
    ORU_IID_MULTIPOINT = 23,
    ORU_IID_PATH = 26,
    ORU_IID_PATHCOLLECTION = 27,
    ORU_IID_POINT = 28,
    ORU_IID_POINTCOLLECTION = 29,
    ORU_IID_POLYGON = 30,
    ORU_IID_POLYLINE = 31,
    ORU_IID_RING = 33,
    ORU_IID_RINGCOLLECTION = 34,
    ORU_IID_COORDSYS = 49,
    ORU_IID_POINTAPPLICATOR = 50,
};

// Geometry type codes answered by IOruGeometry::getType.
enum {
    ORU_GEOMETRY_CURVE = 0, // path or ring
    ORU_GEOMETRY_MULTIPOINT = 1,
    ORU_GEOMETRY_POLYLINE = 2,
    ORU_GEOMETRY_POLYGON = 3,
};

// Shape handle of the shape-geometry library (shapegeom.h), declared here so
// that the interfaces need not include it.
typedef struct SgShapeRec* SG_SHAPE;
