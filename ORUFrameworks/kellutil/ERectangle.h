#pragma once

#include <cstdint>

// An axis-aligned rectangle in map coordinates with an optional z range. A plain
// value: nothing keeps a minimum at or below its maximum (the intersection of
// disjoint rectangles has a minimum above its maximum). Operations take z into
// account only when the z flag is set (on both rectangles when two are involved).
class ERectangle {
  public:
    ERectangle() = default;
    ERectangle(double minX_, double minY_, double maxX_, double maxY_)
        : minX(minX_), minY(minY_), maxX(maxX_), maxY(maxY_) {}
    ERectangle(double minX_, double minY_, double maxX_, double maxY_, double minZ_, double maxZ_)
        : minX(minX_), minY(minY_), maxX(maxX_), maxY(maxY_), minZ(minZ_), maxZ(maxZ_), zFlag(1) {}

    // Each extent becomes `factor` times as large about the same centre.
    ERectangle& Scale(double factor);
    // Touching edges count as intersecting.
    bool Intersects(const ERectangle& other) const;
    // This rectangle becomes the overlap of both.
    void Intersect(const ERectangle& other);
    // Equal edges count as contained.
    bool Contains(const ERectangle& other) const;
    // Moves (and if need be shrinks) this rectangle into `bounds`; true when it
    // then equals the bounds in x and y.
    bool Constrain(const ERectangle& bounds);
    // This rectangle becomes the smallest one holding both. The z range is kept
    // only when both have one; otherwise it is cleared.
    void Union(const ERectangle& other);
    ERectangle& Offset(double dx, double dy, double dz);
    // Moves every side inward by the amount of its axis (negative: outward).
    ERectangle& Inset(double dx, double dy, double dz);
    double getArea() const;
    // Copies x and y; z values and flag stay.
    void Set(const ERectangle& other);

    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double minZ = 0.0;
    double maxZ = 0.0;
    int32_t zFlag = 0; // non-zero when the z range is in use
};

// Equal x and y values; z and flags are not compared.
bool operator==(const ERectangle& a, const ERectangle& b);
inline bool operator!=(const ERectangle& a, const ERectangle& b) {
    return !(a == b);
}
