#pragma once

#include "COruPt.h"

// A plane vector.
class Vector2D {
  public:
    Vector2D() = default;
    Vector2D(const COruPt& from, const COruPt& to) : x(to.x - from.x), y(to.y - from.y) {}
    Vector2D(double px, double py) : x(px), y(py) {}

    double dot(const Vector2D& o) const { return x * o.x + y * o.y; }
    double cross(const Vector2D& o) const { return x * o.y - y * o.x; }
    double magnitude() const;
    // atan2(y, x) in [0, 2 pi); 0 for the zero vector.
    double angle() const;

    double x = 0.0;
    double y = 0.0;
};
