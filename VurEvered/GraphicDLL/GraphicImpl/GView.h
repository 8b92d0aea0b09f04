#pragma once

#include <cstdint>

// What a drawing call may touch: the pixel box [x0, x1) x [y0, y1) of the
// clip region and, when the region is not that box, its mask (one byte a
// pixel over the whole buffer, 0 outside, 255 inside).
struct GView {
    const uint8_t* mask = nullptr;
    int stride = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// A pixel box [x0, x1) x [y0, y1).
struct GBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    void add(const GBox& o) {
        if (o.empty())
            return;
        if (empty()) {
            *this = o;
            return;
        }
        if (o.x0 < x0)
            x0 = o.x0;
        if (o.y0 < y0)
            y0 = o.y0;
        if (o.x1 > x1)
            x1 = o.x1;
        if (o.y1 > y1)
            y1 = o.y1;
    }
    void intersect(int ax0, int ay0, int ax1, int ay1) {
        if (ax0 > x0)
            x0 = ax0;
        if (ay0 > y0)
            y0 = ay0;
        if (ax1 < x1)
            x1 = ax1;
        if (ay1 < y1)
            y1 = ay1;
    }
    // The box of device bounds grown by `margin` pixels.
    static GBox around(double bx0, double by0, double bx1, double by1, double margin);
};
