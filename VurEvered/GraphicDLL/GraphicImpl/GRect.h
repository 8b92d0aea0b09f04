#pragma once

#include <cmath>

// (left, top, right, bottom) in y-up coordinates: y1 is the upper edge. Never
// normalised; the default constructor leaves the values undefined.
class GRect {
  public:
    GRect() {}
    GRect(double a, double b, double c, double d) : x1(a), y1(b), x2(c), y2(d) {}
    GRect(const GRect&) = default;
    GRect& operator=(const GRect&) = default;

    void Set(double a, double b, double c, double d) {
        x1 = a;
        y1 = b;
        x2 = c;
        y2 = d;
    }
    void Offset(double dx, double dy) {
        x1 += dx;
        x2 += dx;
        y1 += dy;
        y2 += dy;
    }
    double getWidth() const { return std::fabs(x2 - x1); }
    double getHeight() const { return std::fabs(y1 - y2); }

    double x1, y1, x2, y2;
};
