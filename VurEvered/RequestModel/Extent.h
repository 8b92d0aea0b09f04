#pragma once

#include <unicode/numfmt.h>

#include "COruPt.h"
#include "COruUString.h"
#include "OruObjectImpl.h"

class IOruCoordSys;

enum { ORU_IID_EXTENT = 2000 };

// A map rectangle in map units (reference counted).
class Extent : public TOruObject<IOruObject, ORU_IID_EXTENT>, public COruAllocated {
  public:
    Extent() = default;
    Extent(double minx, double miny, double maxx, double maxy)
        : minx(minx), miny(miny), maxx(maxx), maxy(maxy) {}
    IOruObject* clone() const override { return new Extent(minx, miny, maxx, maxy); }
    Extent* cloneExtent() const { return new Extent(minx, miny, maxx, maxy); }

    // Widens the axis with fewer map units per pixel to the other's, around
    // the centre; nothing for a size below 1 pixel.
    void reAspect(int width, int height);
    // Each side moves outward by f times its length / 2.
    void grow(double f);
    // Touching edges overlap.
    int overlaps(const Extent* other) const;
    // A new extent covering both rectangles (count 1); a copy of this one
    // when `other` is null.
    Extent* unionExtents(const Extent* other) const;
    // The centre carried from `from` into `to`.
    COruPt getProjectedMidPt(IOruCoordSys* from, IOruCoordSys* to) const;
    // The extent becomes the bounding rectangle of its corners and edge
    // midpoints carried from `from` into `to`; unchanged (and false) when
    // either is missing or no sample could be carried.
    bool changeCoordSys(IOruCoordSys* from, IOruCoordSys* to);
    // Appends nothing for null; else `out` becomes the ENVELOPE element.
    static void print(Extent* extent, icu::NumberFormat* format, COruUString& out);

    double minx = 0.0, miny = 0.0, maxx = 0.0, maxy = 0.0;
};
