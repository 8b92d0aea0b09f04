/*
 * Scales a vector to length 1 in place; its angle is taken through Vector2D.
 */
#include "UnitVector2D.h"

#include <cmath>

void UnitVector2D::normalize() {
    const double length = std::sqrt(x * x + y * y);
    // Negated so that a NaN length also ends as (0, 0).
    if (!(length >= 1e-32)) {
        x = 0.0;
        y = 0.0;
        return;
    }
    x /= length;
    y /= length;
}

double UnitVector2D::angle() const {
    return Vector2D(x, y).angle();
}
