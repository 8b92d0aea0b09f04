#pragma once

class GPoint;

// One ring: a point count and that many points.
struct GRing {
    int count;
    GPoint* points;
};

// Rings drawn as one shape by drawPolygon(GPolygon*).
struct GPolygon {
    int count;
    GRing* rings;
};
