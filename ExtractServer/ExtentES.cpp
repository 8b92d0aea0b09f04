/*
 * Adjusts a map rectangle in place, either to the shape of an image or to another coordinate
 * system. Both methods leave the fields alone when they cannot do their work, but only
 * changeCoordSys reports it.
 */
#include "ExtentES.h"

#include <cmath>

#include "COruPt.h"
#include "IOruCoordSys.h"
#include "coordsysfactory.h"

void ExtentES::reAspect(int width, int height) {
    if (width < 1 || height < 1)
        return;
    const double yPerPixel = (maxy - miny) / height;
    const double xPerPixel = (maxx - minx) / width;
    // The axis with more map units per pixel sets the scale, so the rectangle only grows. A 100 by
    // 100 extent at 0,0 for a 200 by 100 image has 1 against 0.5, and x becomes -50 to 150.
    if (yPerPixel > xPerPixel) {
        const double cx = (minx + maxx) * 0.5;
        minx = cx - yPerPixel * width * 0.5;
        maxx = cx + yPerPixel * width * 0.5;
    } else {
        const double cy = (miny + maxy) * 0.5;
        miny = cy - xPerPixel * height * 0.5;
        maxy = cy + xPerPixel * height * 0.5;
    }
}

bool ExtentES::changeCoordSys(IOruCoordSys* from, IOruCoordSys* to) {
    if (!from && !to)
        return true;
    // oruWithRef adds a reference for the holder to release, so the caller's own references stay
    // untouched.
    TOruRef<IOruCoordSys> source(from ? oruWithRef(from) : createDefaultCoordSys());
    TOruRef<IOruCoordSys> target(to ? oruWithRef(to) : createDefaultCoordSys());
    if (!source || !target)
        return false;
    // Samples along each side, corners included: a projected rectangle's
    // extreme often lies between corners.
    constexpr int kSteps = 32;
    // The box starts inside out, so the first projected point sets all four sides. The fields are
    // overwritten only after the loop, because the samples are computed from them.
    double nx0 = HUGE_VAL, ny0 = HUGE_VAL, nx1 = -HUGE_VAL, ny1 = -HUGE_VAL;
    bool any = false;
    auto take = [&](double x, double y) {
        COruPt p(x, y);
        if (source->project(p, target.get()) != 1 || !std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        nx0 = std::fmin(nx0, p.x);
        ny0 = std::fmin(ny0, p.y);
        nx1 = std::fmax(nx1, p.x);
        ny1 = std::fmax(ny1, p.y);
        any = true;
    };
    for (int i = 0; i <= kSteps; ++i) {
        const double f = double(i) / kSteps;
        const double x = minx + (maxx - minx) * f;
        const double y = miny + (maxy - miny) * f;
        take(x, miny);
        take(x, maxy);
        take(minx, y);
        take(maxx, y);
    }
    if (!any)
        return false;
    minx = nx0;
    miny = ny0;
    maxx = nx1;
    maxy = ny1;
    return true;
}
