#pragma once

// Trace dumps of the coordinate-system library (all at the trace level).

class IOruFeatureGeometry;
class IOruGeometry;
class IOruPolygon;
class IOruCoordSys;

// XML-like dump of a polygon: counts, envelope, per ring (withRings) its
// envelope and (withPoints) its points.
void dumpPolygon(IOruPolygon* polygon, bool withRings, bool withPoints);
// dumpPolygon when the geometry is a polygon; nothing otherwise.
void dumpGeometry(IOruGeometry* geometry, bool withRings, bool withPoints);
// Prints only the bad points of a polygon ("NAN: ..."): x NaN or beyond 1e50.
void dumpBadPoints(IOruPolygon* polygon);
// A step of the filter applicators: the title, then the geometry dump with
// rings and points as "polygonrings" and "polygonpts" say.
void traceStep(const char* title, IOruGeometry* geometry);
// The coordinate-system summary at the start of a filter applicator.
void traceCoordSystems(IOruCoordSys* source, IOruCoordSys* target, const char* title);

// The rule line between sections of the coordinate-system trace.
extern const char kOruCsysRule[];
