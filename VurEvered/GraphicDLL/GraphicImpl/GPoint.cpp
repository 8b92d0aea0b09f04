#include "GPoint.h"

#include <cmath>

double GPoint::GetDistance(const GPoint& other) const {
    return std::hypot(x - other.x, y - other.y);
}

bool GPoint::IsPointNear(const GPoint& other, double tolerance, double* distance) const {
    double d = GetDistance(other);
    if (distance)
        *distance = d;
    return d <= tolerance;
}

void GPoint::Rotate(double angle, const GPoint& centre) {
    const double a = angle * 3.141592653589793 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double dx = x - centre.x, dy = y - centre.y;
    x = centre.x + c * dx - s * dy;
    y = centre.y + s * dx + c * dy;
}
