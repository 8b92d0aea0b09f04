#pragma once

#include "COruPt.h"

class COruClipRegion;
class COruRingCollectionImpl;

// The working record of one ring being clipped: the inside vertices and the
// crossings with the region's edges, from which the pieces are rebuilt.
class COruClipShape {
  public:
    COruClipShape(const COruClipRegion* region, const COruPt* points, int pointCount);
    virtual ~COruClipShape();
    COruClipShape(const COruClipShape&) = delete;
    COruClipShape& operator=(const COruClipShape&) = delete;

    // The pieces inside the region as a new ring collection, or null.
    COruRingCollectionImpl* buildRings();

    // False once an allocation failed: the record is then incomplete.
    bool ok() const { return m_bOk; }
    // Every point of the ring lies inside the region (boundary included).
    void setAllInside(bool allInside) { m_bAllInside = allInside; }
    int getCrossingCount() const { return m_nCrossings; }
    int getVertexCount() const { return m_nVertices; }

  protected:
    bool growCrossings();
    bool pointInRing(double x0, double y0) const;
    // The ring's part when it crosses nothing: all of it, the whole region
    // or null.
    COruRingCollectionImpl* wholeOrNothing() const;
    // Appends the ring's points from `from` on to `to` (past the closing
    // point round to the first); nothing for a negative `from`.
    bool appendInsideRun(class COruPtArray& out, int from, int to) const;
    // Twice the area of the loop from an entering crossing through the
    // ring's points to the leaving one at the same place.
    double loopTwiceArea(int entering, int leaving) const;

    int m_nVertices = 0;
    COruPt* m_pCrossPoints = nullptr;
    int* m_pEdges = nullptr;
    int* m_pEntering = nullptr;
    int* m_pLinks = nullptr;
    const COruClipRegion* m_pRegion = nullptr;
    int m_nCrossings = 0;
    int m_nCapacity = 0;
    int m_nPoints = 0;
    const COruPt* m_pPoints = nullptr;
    bool m_bOk = true;
    bool m_bAllInside = false;
};
