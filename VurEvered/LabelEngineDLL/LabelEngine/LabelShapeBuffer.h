#pragma once

// The shape buffer the label engine takes in, made from a feature's
// geometry: laid out like a shapefile record's content (machine byte
// order, no gaps): code 8 multipoint (code, box, count, points) or code 3
// polyline / 5 polygon (code, box, part count, point count, part starts,
// points).

#include <vector>

class IOruFeatureGeometry;

// 0, or -1 when the geometry is missing, empty or too large for a buffer,
// -2 when it is neither multipoint, polyline nor polygon. Every reference
// taken from the geometry is released.
int makeShapeBuffer(IOruFeatureGeometry* geometry, std::vector<unsigned char>& out);
