/*
 * Draws a north arrow at the marker points of a feature. The points are turned into buffer
 * coordinates, then a shadow, if wanted, and the arrow are drawn at each one in buffer mode, and
 * the earlier mapping mode is put back.
 */
#include "NorthArrowSymbol.h"

#include <cmath>

#include "GIBrush.h"
#include "GIGraphic.h"
#include "GIPen.h"

// With defaultAlpha the colour's own alpha gives way to 128; the symbol's opacity still scales it
// when drawing, so at 0.5 it becomes 64.
void NorthArrowSymbol::set3DColor(const GColor& color, bool defaultAlpha) {
    m_threeDColor = color;
    if (defaultAlpha)
        m_threeDColor.alpha = 128;
}

int NorthArrowSymbol::getSize(double& w, double& h, double& dx, double& dy) {
    w = h = m_size * m_scale;
    dx = dy = 0.0;
    return 1;
}

void NorthArrowSymbol::drawArrow(double x, double y, const GColor& fill, bool outline) {
    const double s = m_size * m_scale, a = m_angle * M_PI / 180.0;
    // The arrow around its centre, pointing up before turning.
    const double shape[4][2] = {{0, 0.5}, {0.3, -0.5}, {0, -0.25}, {-0.3, -0.5}};
    GPoint pts[4];
    // Positive angles turn clockwise: at 90 degrees the tip (0, 0.5) of a 30 pixel arrow lands 15
    // pixels to the right of the centre.
    for (int i = 0; i < 4; ++i) {
        const double px = shape[i][0] * s, py = shape[i][1] * s;
        pts[i] = GPoint(x + px * std::cos(a) + py * std::sin(a),
                        y - px * std::sin(a) + py * std::cos(a));
    }
    TOruRef<GIBrush> brush(m_graphic->createBrush());
    TOruRef<GIPen> pen(m_graphic->createPen());
    if (!brush || !pen)
        return;
    GColor f = withOpacity(fill);
    brush->setSolid(f, m_antialiasing);
    GColor edge = withOpacity(outline ? m_backColor : fill);
    pen->setType(PT_SOLID, edge, 1, m_antialiasing, 4);
    m_graphic->setBrush(brush.get());
    m_graphic->setPen(pen.get());
    m_graphic->drawPolygon(pts, 4);
    if (m_type != 1) {
        // Second style: the right half left open.
        GColor back = withOpacity(m_backColor);
        brush->setSolid(back, m_antialiasing);
        GPoint half[3] = {pts[0], pts[1], pts[2]};
        m_graphic->drawPolygon(half, 3);
    }
}

int NorthArrowSymbol::drawParts(const SmblParts& parts, int) {
    std::vector<GPoint> at = markerPoints(parts);
    if (at.empty())
        return 0;
    const EMappingMode mode = m_graphic->getMappingMode();
    // Must come before the switch to MM_BUFFER, since toBuffer converts only while the graphic is
    // in MM_MAP.
    for (GPoint& p : at)
        toBuffer(p.x, p.y);
    m_graphic->setMappingMode(MM_BUFFER);
    for (const GPoint& p : at) {
        // The shadow goes first so that the arrow covers it.
        if (m_threeD)
            drawArrow(p.x + 3 * m_scale, p.y - 3 * m_scale, m_threeDColor, false);
        drawArrow(p.x, p.y, m_color, m_background);
    }
    m_graphic->setMappingMode(mode);
    return 1;
}
