#pragma once

#include <cstddef>
#include <memory>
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
// that only touch or cross near the filter's edges) is left to relate(),
// which tests the record's shape against the filter's shape made ready once
// for the whole search on one grid.
class CShpFilterTest {
  public:
    enum Verdict { FAILS = 0, PASSES = 1, UNDECIDED = 2 };

    // `relation` is the filter's relation (0 envelopes, 1 areas); the
    // geometry is in the data's system; `extent` (xmin, ymin, xmax, ymax, or
    // null) the layer's, which with the filter's envelope fixes the grid of
    // relate(). False when the filter cannot be made ready (then every
    // record is UNDECIDED).
    bool prepare(long relation, IOruFeatureGeometry* filter, const double* extent = nullptr);

    // The verdict for a record: kind 1 points, 2 lines, 3 polygons; parts
    // are the first point of each part.
    Verdict test(int kind, const COruPt* points, size_t count, const unsigned long* parts,
                 size_t partCount) const;

    // The area relation of a record's shape with the filter, through the
    // shape-geometry library against the filter's prepared shape: 1 or 0, or
    // -1 when it cannot answer here (no prepared shape, a shape off the
    // search's grid or refused by the library): the caller then takes the
    // geometry operations' own test.
    int relate(IOruFeatureGeometry* shape) const;

    bool isBox() const { return m_box; }

  private:
    enum Place { OUTSIDE = 0, INSIDE = 1, UNSURE = 2 };
    // Where a point lies against the filter's area (even-odd over its rings).
    Place placeInFilter(double x, double y) const;
    Verdict testBox(int kind, const COruPt* points, size_t count, const unsigned long* parts,
                    size_t partCount) const;

    struct Prepared;

    bool m_ready = false;
    // The filter's shape made ready for relate() (shared by copies).
    std::shared_ptr<Prepared> m_prepared;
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
