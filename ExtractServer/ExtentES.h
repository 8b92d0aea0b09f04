#pragma once

#include "OruObjectImpl.h"

class IOruCoordSys;

enum { ORU_IID_EXTENTES = 2000 };

// The rectangle of an extract (reference counted).
class ExtentES : public TOruObject<IOruObject, ORU_IID_EXTENTES>, public COruAllocated {
  public:
    ExtentES() = default;
    ExtentES(double minx, double miny, double maxx, double maxy)
        : minx(minx), miny(miny), maxx(maxx), maxy(maxy) {}
    // A new extent with the same values and one reference.
    IOruObject* clone() const override { return new ExtentES(minx, miny, maxx, maxy); }
    ExtentES* cloneExtent() const { return new ExtentES(minx, miny, maxx, maxy); }

    // Widens the axis with fewer map units per pixel to the other's, about
    // the centre; nothing for an image below one pixel.
    void reAspect(int width, int height);
    // Reprojects the rectangle: points along its boundary are carried from
    // `from` into `to` (a missing side is an empty system) and the rectangle
    // becomes their bounding box. False, and the rectangle unchanged, when
    // no boundary point could be projected.
    bool changeCoordSys(IOruCoordSys* from, IOruCoordSys* to);

    double minx = 0.0, miny = 0.0, maxx = 0.0, maxy = 0.0;
};
