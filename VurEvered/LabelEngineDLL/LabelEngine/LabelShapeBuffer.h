#pragma once

// The shape buffer the label engine takes in, made from a feature's
// geometry: laid out like a shapefile record's content (machine byte
// order, no gaps): code 8 multipoint (code, box, count, points) or code 3
// polyline / 5 polygon (code, box, part count, point count, part starts,
// points).

#include <vector>

class IOruFeatureGeometry;

enum ShapeBufferResult {
    SHAPEBUFFER_OK = 0,
    SHAPEBUFFER_EMPTY = -1, // the geometry is missing, empty or too large for a buffer
    SHAPEBUFFER_KIND = -2,  // neither multipoint, polyline nor polygon
};

// A ShapeBufferResult. Every reference taken from the geometry is released.
int makeShapeBuffer(IOruFeatureGeometry* geometry, std::vector<unsigned char>& out);
