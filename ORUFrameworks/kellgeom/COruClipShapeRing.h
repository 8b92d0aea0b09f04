#pragma once

#include "COruClipShape.h"

// The clip record of a ring: what the walk over its segments records.
class COruClipShapeRing : public COruClipShape {
  public:
    COruClipShapeRing(const COruClipRegion* region, const COruPt* points, int pointCount)
        : COruClipShape(region, points, pointCount) {}
    ~COruClipShapeRing() override {}

    // Point `index` lies inside and starts a segment.
    void addVertex(int index);
    // A crossing of the boundary in ring order. `link` is the point of the
    // inside run next to it (the first after an entering crossing, the last
    // before a leaving one), -1 when its segment passes through the region.
    void addCrossing(const COruPt& point, int entering, int link, int edge);
};
