#pragma once

// Coordinate systems of requests: a FEATURECOORDSYS, FILTERCOORDSYS or
// COORDSYS element into a coordinate-system object, and an envelope carried
// from one system into another.

class IOruCoordSys;
class IOruEnvelope;
class IVxlCoordSys;

// Sets `coordSys` from the element: the system from its text when given,
// else from its id; then the datum transformation from its text when
// given, else from its id. Returns 1 (0 only for a null argument).
int parseCoordSys(IVxlCoordSys* element, IOruCoordSys* coordSys);
// The envelope of a 10 x 10 grid of points spanning `envelope`, carried
// from `from` into `to` (reference for the caller), or null.
IOruEnvelope* projectEnvelope(IOruEnvelope* envelope, IOruCoordSys* from, IOruCoordSys* to);
