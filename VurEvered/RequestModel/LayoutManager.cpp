/*
 * Turns a position measured from the aligned edges into layout pixels, for one point or for the
 * points of a feature.
 */
#include "LayoutManager.h"

#include "GeometryWalk.h"

void CLayoutManager::alignXY(double w, double h, double dx, double dy, double& x, double& y) const {
    const int horizontal = m_alignment & 0xFF;
    const int vertical = (m_alignment >> 8) & 0xFF;
    // Centring moves only the origin to the middle; the object's own width is not taken off. Left
    // alignment matches no branch and keeps x.
    if (horizontal == LAYOUT_CENTER)
        x = x + m_width * 0.5;
    else if (horizontal == LAYOUT_RIGHT)
        x = m_width - w - x;
    if (vertical == (LAYOUT_MIDDLE >> 8))
        y = y + m_height * 0.5;
    else if (vertical == (LAYOUT_TOP >> 8))
        y = m_height - h - y;
    x += dx;
    y += dy;
}

IOruFeature* CLayoutManager::alignFeature(double w, double h, double dx, double dy,
                                          IOruFeature* feature) const {
    return geometryWalkFeature(feature, [&](COruPt& p) { alignXY(w, h, dx, dy, p.x, p.y); });
}
