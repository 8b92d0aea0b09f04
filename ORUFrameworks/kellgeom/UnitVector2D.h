#pragma once

#include "Vector2D.h"

// A vector of length 1, or (0, 0) when made from a vector too short to
// normalise (length below 1e-32).
class UnitVector2D {
  public:
    UnitVector2D() = default;
    explicit UnitVector2D(const Vector2D& v) : x(v.x), y(v.y) { normalize(); }
    UnitVector2D(const COruPt& from, const COruPt& to) : x(to.x - from.x), y(to.y - from.y) {
        normalize();
    }

    void normalize();
    double dot(const UnitVector2D& o) const { return x * o.x + y * o.y; }
    double dot(const Vector2D& o) const { return x * o.x + y * o.y; }
    double cross(const UnitVector2D& o) const { return x * o.y - y * o.x; }
    double cross(const Vector2D& o) const { return x * o.y - y * o.x; }
    double angle() const;

    double x = 0.0;
    double y = 0.0;
};
