#pragma once

// Debugging writers: a geometry's rings, paths or points to standard output.

class IOruObject;

extern "C" {
void printPolygon(IOruObject* geometry);
void printPolyline(IOruObject* geometry);
void printMultiPoint(IOruObject* geometry);
}
