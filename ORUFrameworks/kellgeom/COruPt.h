#pragma once

#include "OruObjectImpl.h"

// The plain point every geometry stores: x then y, no virtual operations.
// Single points and arrays go through oruMalloc / oruDelete; a failed array
// allocation gives null.
class COruPt : public COruAllocated {
  public:
    COruPt() = default;
    COruPt(const double& px, const double& py) : x(px), y(py) {}
    COruPt(const COruPt&) = default;
    COruPt& operator=(const COruPt&) = default;

    COruPt& operator+=(const COruPt& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    COruPt& operator-=(const COruPt& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }

    double x = 0.0;
    double y = 0.0;
};

inline bool operator==(const COruPt& a, const COruPt& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const COruPt& a, const COruPt& b) {
    return !(a == b);
}
