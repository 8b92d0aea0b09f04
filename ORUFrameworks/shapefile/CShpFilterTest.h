#pragma once

#include <cstddef>
#include <vector>

#include "COruPt.h"

class IOruFeatureGeometry;

// One spatial filter of a search, made ready once for testing many records
// straight from the points the shapefile reader decoded, before any geometry
// object is made for them.
//
// The area relation (the interiors meet) is decided here whenever the
// answer is certain: envelopes apart, a vertex of one side plainly inside
// the other's area, and for a box filter every case (a record's segment
// entering the open box, or the box lying inside an area). The rest (shapes
// that only touch or cross near the filter's edges) is left to the full
// relation test of the geometry library.
class CShpFilterTest {
  public:
    enum Verdict { FAILS = 0, PASSES = 1, UNDECIDED = 2 };

    // `relation` is the filter's relation (0 envelopes, 1 areas); the
    // geometry is in the data's system. False when the filter cannot be
    // made ready (then every record is UNDECIDED).
    bool prepare(long relation, IOruFeatureGeometry* filter);

    // The verdict for a record: kind 1 points, 2 lines, 3 polygons; parts
    // are the first point of each part.
    Verdict test(int kind, const COruPt* points, size_t count, const unsigned long* parts,
                 size_t partCount) const;

    bool isBox() const { return m_box; }

  private:
    enum Place { OUTSIDE = 0, INSIDE = 1, UNSURE = 2 };
    // Where a point lies against the filter's area (even-odd over its rings).
    Place placeInFilter(double x, double y) const;
    Verdict testBox(int kind, const COruPt* points, size_t count, const unsigned long* parts,
                    size_t partCount) const;

    bool m_ready = false;
    long m_relation = 0;
    bool m_area = false;
    bool m_box = false;
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    // The filter's rings (closed), one after the other.
    std::vector<COruPt> m_points;
    std::vector<size_t> m_ringStarts;
};

// Where (x, y) lies against the area of rings given as points with the
// first point of each ring (rings closed or not); even-odd over the rings.
// 0 outside, 1 inside, 2 too close to an edge to tell.
int shpPlacePoint(double x, double y, const COruPt* points, size_t count,
                  const unsigned long* parts, size_t partCount);
