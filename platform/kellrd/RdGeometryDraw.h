#pragma once

// Feature geometries drawn in map units with a graphic's current pen and
// brush: multipoints as circles, polylines path by path, polygons as one
// shape of all their rings (holes left open). For symbols and legends.

class GIGraphic;
class IOruFeatureGeometry;

// Nonzero when the geometry had something to draw. `pointRadius` is the
// radius of a point's circle in pixels.
__attribute__((visibility("default"))) int
rdDrawGeometry(GIGraphic* graphic, IOruFeatureGeometry* geometry, double pointRadius);
