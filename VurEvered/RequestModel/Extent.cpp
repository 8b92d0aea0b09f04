/*
 * Keeps an axis-aligned rectangle and does the arithmetic on it, from fitting it to an image's
 * proportions to writing it as an XML element. reAspect, grow and changeCoordSys alter the
 * rectangle in place, unionExtents hands back a new object, and the others only read it. The
 * comparisons rely on each minimum being no greater than its maximum.
 */
#include "Extent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "IOruCoordSys.h"

void Extent::reAspect(int width, int height) {
    if (width < 1 || height < 1)
        return;
    double ypp = (maxy - miny) / height;
    double xpp = (maxx - minx) / width;
    // The axis with more units per pixel sets the scale and the other is stretched, so nothing
    // already visible is cut off. For 0..10 by 0..10 on 200 x 100 pixels, ypp is 0.1 and xpp 0.05,
    // and x becomes -5..15. The tiny margin sends rounding noise to the other branch, where it
    // changes next to nothing.
    if (ypp - xpp > 1e-15) {
        double cx = (minx + maxx) * 0.5;
        minx = cx - ypp * width * 0.5;
        maxx = cx + ypp * width * 0.5;
    } else {
        double cy = (miny + maxy) * 0.5;
        miny = cy - xpp * height * 0.5;
        maxy = cy + xpp * height * 0.5;
    }
}

void Extent::grow(double f) {
    double dx = f * (maxx - minx) / 2.0;
    double dy = f * (maxy - miny) / 2.0;
    minx -= dx;
    maxx += dx;
    miny -= dy;
    maxy += dy;
}

int Extent::overlaps(const Extent* other) const {
    if (!other)
        return 0;
    return other->maxx >= minx && maxx >= other->minx && other->maxy >= miny && maxy >= other->miny
               ? 1
               : 0;
}

Extent* Extent::unionExtents(const Extent* other) const {
    if (!other)
        return cloneExtent();
    return new Extent(std::min(minx, other->minx), std::min(miny, other->miny),
                      std::max(maxx, other->maxx), std::max(maxy, other->maxy));
}

COruPt Extent::getProjectedMidPt(IOruCoordSys* from, IOruCoordSys* to) const {
    COruPt mid((minx + maxx) / 2.0, (miny + maxy) / 2.0);
    if (from && to)
        from->project(mid, to);
    return mid;
}

bool Extent::changeCoordSys(IOruCoordSys* from, IOruCoordSys* to) {
    if (!from || !to)
        return false;
    const double cx = (minx + maxx) / 2.0, cy = (miny + maxy) / 2.0;
    // Corners and edge midpoints, clockwise from the lower-left corner.
    COruPt samples[8] = {{minx, miny}, {minx, cy}, {minx, maxy}, {cx, maxy},
                         {maxx, maxy}, {maxx, cy}, {maxx, miny}, {cx, miny}};
    // The bounds start inverted, so the first carried sample replaces all four, and bounds still
    // inverted after the loop mean that no sample came through.
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (COruPt& p : samples) {
        if (from->project(p, to) != 1 || !std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    if (x0 > x1 || y0 > y1)
        return false;
    // The members are written only here, after the last failure exit, which is what leaves the
    // extent unchanged on false.
    minx = x0;
    miny = y0;
    maxx = x1;
    maxy = y1;
    return true;
}

void Extent::print(Extent* extent, icu::NumberFormat* format, COruUString& out) {
    out.remove();
    if (!extent)
        return;
    if (format) {
        const double values[4] = {extent->minx, extent->miny, extent->maxx, extent->maxy};
        const char16_t* pieces[4] = {u"<ENVELOPE minx=\"", u"\" miny=\"", u"\" maxx=\"",
                                     u"\" maxy=\""};
        for (int i = 0; i < 4; ++i) {
            out.append(pieces[i]);
            icu::UnicodeString number;
            format->format(values[i], number);
            out.append(number);
        }
        out.append(u"\" />\r\n");
        return;
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "<ENVELOPE minx=\"%.15f\" miny=\"%.15f\" maxx=\"%.15f\" maxy=\"%.15f\" />\r\n",
                  extent->minx, extent->miny, extent->maxx, extent->maxy);
    out.append(COruUString(text));
}
