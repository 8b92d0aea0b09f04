/*
 * Divides points component by component, leaving a component unchanged where its divisor is nearly
 * zero, and rounds a point to a step per axis.
 */
#include "COruPointImpl.h"

#include <cmath>

#include "VelMapUnits.h"

COruPointImpl& COruPointImpl::operator/=(const COruPointImpl& o) {
    if (std::fabs(o.m_dX) > 1e-15)
        m_dX /= o.m_dX;
    if (std::fabs(o.m_dY) > 1e-15)
        m_dY /= o.m_dY;
    return *this;
}

void snapPoint(IOruPoint& value, IOruPoint& step, IOruPoint& out) {
    // Both inputs are read before out is written, so out may be the same object as value or step.
    const double vx = value.getX(), sx = step.getX();
    const double vy = value.getY(), sy = step.getY();
    out.setX(::round(vx, sx));
    out.setY(::round(vy, sy));
}
