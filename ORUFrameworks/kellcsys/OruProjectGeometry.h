#pragma once

// Projection of whole geometries point by point through a point applicator.
// Points the projection could not convert (NaN x) are dropped from their
// collection; a ring that lost points is closed again.

class IOruCoordSys;
class IOruGeometry;
class IOruPointApplicator;
class IOruPointCollection;
class IOruRing;

// Projects a multipoint, polyline or polygon in place from source to target;
// nonzero when every point was converted, 0 otherwise or for another type.
int projectGeometry(IOruCoordSys& source, IOruGeometry& geometry, IOruCoordSys& target);
// The same with a given applicator; the geometry's envelope is recomputed.
int applyToGeometry(IOruGeometry* geometry, IOruPointApplicator& applicator);
int projectFromTo(IOruCoordSys* from, IOruCoordSys* to, IOruGeometry* geometry);
int projectToFrom(IOruCoordSys* to, IOruCoordSys* from, IOruGeometry* geometry);

// One point collection (ring: the ring the collection belongs to, closed
// again after points were dropped). 1 when every point was converted.
int projectPoints(IOruPointCollection* points, IOruRing* ring, IOruPointApplicator& applicator);
