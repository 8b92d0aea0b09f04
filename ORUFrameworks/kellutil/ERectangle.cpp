/*
 * Does box arithmetic one axis at a time: tests compare edges, and the other operations rewrite
 * them in place, some returning the rectangle so calls can be chained. Scaling and constraining
 * share per-axis helpers, so x, y and z follow the same formula. No operation reorders crossed
 * edges, so a rectangle emptied by Intersect stays inverted for the next call.
 */
#include "ERectangle.h"

#include <algorithm>

namespace {

void scaleAxis(double& lo, double& hi, double d) {
    // The extent is taken before either edge moves; reading it after lo changed would push hi too
    // far.
    const double e = hi - lo;
    lo -= e * d;
    hi += e * d;
}

// Shifts the interval inside the bounds and keeps its length if that fits. With bounds 0..10,
// 8..12 becomes 6..10, while -5..20 is cut to 0..10.
void constrainAxis(double& lo, double& hi, double boundsLo, double boundsHi) {
    const double d = std::min(hi - lo, boundsHi - boundsLo);
    if (boundsLo > lo) {
        lo = boundsLo;
        hi = boundsLo + d;
    } else if (hi > boundsHi) {
        hi = boundsHi;
        lo = boundsHi - d;
    }
}

} // namespace

ERectangle& ERectangle::Scale(double factor) {
    // Half the growth goes to each side: factor 3 gives d = 1, so 0..10 becomes -10..20.
    const double d = (factor - 1.0) * 0.5;
    scaleAxis(minX, maxX, d);
    scaleAxis(minY, maxY, d);
    if (zFlag)
        scaleAxis(minZ, maxZ, d);
    return *this;
}

bool ERectangle::Intersects(const ERectangle& o) const {
    if (!(maxX >= o.minX && o.maxX >= minX && maxY >= o.minY && o.maxY >= minY))
        return false;
    if (zFlag && o.zFlag)
        return maxZ >= o.minZ && o.maxZ >= minZ;
    return true;
}

void ERectangle::Intersect(const ERectangle& o) {
    minX = std::max(minX, o.minX);
    minY = std::max(minY, o.minY);
    maxX = std::min(maxX, o.maxX);
    maxY = std::min(maxY, o.maxY);
    if (zFlag && o.zFlag) {
        minZ = std::max(minZ, o.minZ);
        maxZ = std::min(maxZ, o.maxZ);
    }
}

bool ERectangle::Contains(const ERectangle& o) const {
    if (!(o.minX >= minX && maxX >= o.maxX && o.minY >= minY && maxY >= o.maxY))
        return false;
    if (zFlag && o.zFlag)
        return o.minZ >= minZ && maxZ >= o.maxZ;
    return true;
}

bool ERectangle::Constrain(const ERectangle& bounds) {
    constrainAxis(minX, maxX, bounds.minX, bounds.maxX);
    constrainAxis(minY, maxY, bounds.minY, bounds.maxY);
    if (zFlag && bounds.zFlag)
        constrainAxis(minZ, maxZ, bounds.minZ, bounds.maxZ);
    // Tells whether the result fills the bounds, not whether it moved: 1..3 within 0..10 stays put
    // and answers false.
    return bounds == *this;
}

void ERectangle::Union(const ERectangle& o) {
    minX = std::min(minX, o.minX);
    minY = std::min(minY, o.minY);
    maxX = std::max(maxX, o.maxX);
    maxY = std::max(maxY, o.maxY);
    if (zFlag && o.zFlag) {
        minZ = std::min(minZ, o.minZ);
        maxZ = std::max(maxZ, o.maxZ);
    } else {
        minZ = 0.0;
        maxZ = 0.0;
        zFlag = 0;
    }
}

ERectangle& ERectangle::Offset(double dx, double dy, double dz) {
    minX += dx;
    maxX += dx;
    minY += dy;
    maxY += dy;
    if (zFlag) {
        minZ += dz;
        maxZ += dz;
    }
    return *this;
}

ERectangle& ERectangle::Inset(double dx, double dy, double dz) {
    // An inset above half the extent crosses the edges: 0..10 with 6 becomes 6..4.
    minX += dx;
    maxX -= dx;
    minY += dy;
    maxY -= dy;
    if (zFlag) {
        minZ += dz;
        maxZ -= dz;
    }
    return *this;
}

double ERectangle::getArea() const {
    return (maxY - minY) * (maxX - minX);
}

void ERectangle::Set(const ERectangle& o) {
    minX = o.minX;
    minY = o.minY;
    maxX = o.maxX;
    maxY = o.maxY;
}

bool operator==(const ERectangle& a, const ERectangle& b) {
    return a.minX == b.minX && a.maxX == b.maxX && a.maxY == b.maxY && a.minY == b.minY;
}
