#include "Extent.h"

#include <cstdio>

void Extent::reAspect(int width, int height) {
    if (width < 1 || height < 1)
        return;
    double ypp = (maxy - miny) / height;
    double xpp = (maxx - minx) / width;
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
