#pragma once

#include "COruPt.h"

class COruRingCollectionImpl;
class IOruPolygon;

// Cuts polygons by an axis-parallel rectangle without the shape-geometry
// library. Points on the boundary count as inside. Rings are expected
// clockwise; the boundary is walked clockwise between crossings.
class COruClipRegion {
  public:
    // Outcode bits and edge numbers.
    enum { OUT_LEFT = 1, OUT_RIGHT = 2, OUT_BELOW = 4, OUT_ABOVE = 8 };
    enum { EDGE_LEFT = 0, EDGE_TOP = 1, EDGE_RIGHT = 2, EDGE_BOTTOM = 3 };

    // Note the order: x range first, then y range.
    COruClipRegion(double xmin, double xmax, double ymin, double ymax)
        : m_dXMin(xmin), m_dYMin(ymin), m_dXMax(xmax), m_dYMax(ymax) {}
    ~COruClipRegion() {}

    // A new polygon (one reference for the caller) of the parts of the
    // polygon's rings inside the region, or null when nothing is inside.
    IOruPolygon* clip(IOruPolygon* polygon) const;

    // The pieces of one closed ring of n points inside the region: a new
    // ring collection, or null.
    COruRingCollectionImpl* clipRing(const COruPt* points, long n) const;

    int outcode(const COruPt& p) const {
        int c = 0;
        if (p.x < m_dXMin)
            c |= OUT_LEFT;
        else if (p.x > m_dXMax)
            c |= OUT_RIGHT;
        if (p.y < m_dYMin)
            c |= OUT_BELOW;
        else if (p.y > m_dYMax)
            c |= OUT_ABOVE;
        return c;
    }
    // Where the segment from p towards q first meets the region's boundary,
    // starting from the outside bits f of p; false when it does not.
    bool findCrossing(const COruPt& p, const COruPt& q, int f, COruPt& out, int& edge) const;

    double xmin() const { return m_dXMin; }
    double ymin() const { return m_dYMin; }
    double xmax() const { return m_dXMax; }
    double ymax() const { return m_dYMax; }

  private:
    double m_dXMin, m_dYMin, m_dXMax, m_dYMax;
};
