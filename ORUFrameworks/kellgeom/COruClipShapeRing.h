#pragma once

#include "COruClipShape.h"

// The clip record of a ring: what the walk over its segments records.
class COruClipShapeRing : public COruClipShape {
  public:
    COruClipShapeRing(const COruClipRegion* region, const COruPt* points, int pointCount)
        : COruClipShape(region, points, pointCount) {}
    ~COruClipShapeRing() override {}

    void addVertex(int index);
    void addCrossing(const COruPt& point, int entering, int vertex, int edge);
    void missedCrossing(int index) { (void)index; }
};
