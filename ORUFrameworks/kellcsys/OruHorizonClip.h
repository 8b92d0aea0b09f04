#pragma once

// Horizon clipping and longitude normalisation: the steps that cut a
// geometry to where a projection is valid and rebuild polygons that cross
// the 180th meridian. They work in place on the geometry's point
// collections unless they say they return a new geometry.

class IOruCoordSys;
class IOruFeatureGeometry;
class IOruPointCollection;
class IOruPolygon;
class IOruRing;

// Rebuilds the rings of a polygon that cross the 180th meridian (split there
// into one ring per side, or closed over a pole when they wind round one) and
// cuts the paths of a polyline that cross it into one path per side; 1 when
// a ring or path changed.
int GeoNormalize(IOruFeatureGeometry* geometry, IOruCoordSys* cs);
// Rebuilds one ring at its jumps (positions: index of the point after each
// jump). 1 when the ring was rebuilt.
int closeRingAtJumps(IOruRing* ring, int ringIndex, const long* positions, int count,
                     bool closePole);
// Brings every longitude into [-180, 180) and fixes the envelopes; 1 when a
// point moved.
int wgs84Fix(IOruFeatureGeometry* geometry);
// The normalised longitude: x in [-180, 180) (NaN and infinities unchanged).
double wrapLongitude(double x);

// The geometry clipped to the system's GCS horizon and densified (new or
// shared reference), or null when nothing remains.
IOruFeatureGeometry* clipToGCSHorizon(IOruCoordSys* cs, IOruFeatureGeometry* geometry);
// The step beneath it: the part of the geometry inside the horizon's ring
// envelopes (the geometry itself when one ring envelope contains it).
IOruFeatureGeometry* clipToHorizonRings(IOruFeatureGeometry* horizon,
                                        IOruFeatureGeometry* geometry);
// Keeps, in order, the points inside the box (edges included); their number.
long keepPointsInBox(IOruPointCollection* points, double minX, double minY, double maxX,
                     double maxY);
// The cheap fallback, in place: the points stay, also those of a geometry
// wholly outside the horizon; its envelope is computed again when it
// straddles a ring envelope of the horizon.
void quickClipToHorizon(IOruFeatureGeometry* horizon, IOruFeatureGeometry* geometry);
void quickClipToGCSHorizon(IOruCoordSys* cs, IOruFeatureGeometry* geometry);
// Clipping to the PCS horizon for feature geometries; always returns a
// geometry (a new reference).
IOruFeatureGeometry* clipToPCSHorizonRings(IOruCoordSys* cs, IOruFeatureGeometry* geometry);
// Intersects with the source's PCS horizon, densifies and projects into the
// target (new reference).
IOruFeatureGeometry* projectToWgs84WithHorizon(IOruCoordSys* source, IOruCoordSys* target,
                                               IOruFeatureGeometry* geometry);
IOruFeatureGeometry* projectFromWgs84WithHorizon(IOruCoordSys* target, IOruCoordSys* source,
                                                 IOruFeatureGeometry* geometry);
// The geometry cut at the latitudes where the system's poles are (new
// reference), or the geometry itself when it stays between them.
IOruFeatureGeometry* clipPoles(IOruFeatureGeometry* geometry, IOruCoordSys* cs);
// Densifies with one hundredth of the envelope's width.
void densifyPolygon(IOruPolygon* polygon);
void densifyByWidth(IOruFeatureGeometry* geometry);
// Always 1: lets a loader check that the library is present.
int oruCoordSysLibraryPresent();
