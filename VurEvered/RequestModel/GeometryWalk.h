#pragma once

// A feature's geometry copied with a function run on every point: the
// image service moves acetate objects from layout pixels to map units
// this way.

#include <functional>

class COruPt;
class IOruFeature;

// A new feature (one reference) holding a copy of the feature's multipoint,
// polyline or polygon with `apply` run on every point; an empty feature
// (no geometry) for another kind; null when the feature is null or has no
// geometry.
IOruFeature* geometryWalkFeature(IOruFeature* feature, const std::function<void(COruPt&)>& apply);
