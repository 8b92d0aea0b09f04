#pragma once

// The applicators of the coordinate-system library: a geometry and a point
// applicator in, the geometry as it must be used in the applicator's target
// system out (a new reference for the caller; null when nothing remains).
// Each cuts the geometry to the valid regions of both systems and goes
// through WGS 84. The caller's geometry is never changed: the work is done on
// a copy. When either system is a null system or both are equal, the
// geometry itself comes back with a reference added.

#include <string>

class COruUString;
class IOruCoordSys;
class IOruFeatureGeometry;
class IOruGeometry;
class IOruPointApplicator;

// Feature geometries read from a data source (source: the data's system).
IOruGeometry* FeatureGeometryApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator);
// A spatial filter's geometry.
IOruGeometry* FilterGeometryApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator);
// A filter rectangle (a polygon): a polygon of one rectangle per ring.
IOruGeometry* FilterEnvelopeApplicator(IOruGeometry* geometry, IOruPointApplicator& applicator);

// A feature's shape as the data sources hand it out: cut to the clip area
// (null: not cut), densified with the tolerance (when above 0), taken into
// the applicator's target system (null: left as it is) and generalized with
// the accuracy. Takes over the caller's reference: the shape, or null when
// nothing remains.
IOruFeatureGeometry* finishFeatureGeometry(IOruFeatureGeometry* shape,
                                           IOruFeatureGeometry* clipArea, double densify,
                                           IOruPointApplicator* applicator, double accuracy);

// A system as the keys of kept finished shapes name it: its text, else "#"
// and its code, "(none)" for a null system; empty without a system and for
// one known by neither text nor code (which cannot be told apart).
std::string coordSysKeyText(IOruCoordSys* cs);

// Trace switches of the applicators (comma-separated keywords, case
// ignored); the list is handed on to setCoordSysTrace.
void setApplicatorTrace(const COruUString& list);
