#pragma once

// A point of two doubles; the default constructor leaves them undefined.
class GPoint {
  public:
    GPoint() {}
    GPoint(double px, double py) : x(px), y(py) {}
    GPoint(const GPoint&) = default;
    GPoint& operator=(const GPoint&) = default;

    void Set(double px, double py) {
        x = px;
        y = py;
    }
    void Offset(double dx, double dy) {
        x += dx;
        y += dy;
    }
    bool operator==(const GPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const GPoint& o) const { return !(*this == o); }

    double GetDistance(const GPoint& other) const;
    // Writes the distance when `distance` is not null; true when within tolerance.
    bool IsPointNear(const GPoint& other, double tolerance, double* distance) const;
    // Rotates by `angle` degrees about `centre`, counter-clockwise with y up.
    void Rotate(double angle, const GPoint& centre);

    double x, y;
};
