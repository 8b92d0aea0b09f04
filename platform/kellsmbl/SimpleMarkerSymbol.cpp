/*
 * Draws a geometric marker at the marker points of a feature. drawParts moves the points to buffer
 * coordinates and calls drawMarker for each, first for the shadow if there is one, then for the
 * marker itself.
 */
#include "SimpleMarkerSymbol.h"

#include <cmath>

#include "GIBrush.h"
#include "GIGraphic.h"
#include "GIPen.h"

void SimpleMarkerSymbol::set3DColor(const GColor& color, bool defaultAlpha) {
    m_threeDColor = color;
    if (defaultAlpha)
        m_threeDColor.alpha = 128;
}

int SimpleMarkerSymbol::getSize(double& w, double& h, double& dx, double& dy) {
    w = h = m_size * m_scale;
    dx = dy = 0.0;
    return 1;
}

void SimpleMarkerSymbol::drawMarker(double x, double y, const GColor& color, bool outline) {
    GIGraphic* g = m_graphic;
    // Kept from marker to marker (their whole state is set below).
    GIPen* const pen = keptPen();
    GIBrush* const brush = keptBrush();
    if (!g || !pen || !brush)
        return;
    GColor fill = withOpacity(color);
    // Without an outline the edge takes the marker's colour, which a cross needs as it is drawn by
    // the pen alone; with one, the whole cross is in the outline colour.
    GColor edge = withOpacity(outline ? m_outlineColor : color);
    const double r = m_size * m_scale * 0.5;
    // A cross has arms a quarter of its size thick: size 16 at scale 1 gives r 8 and a pen of 4.
    pen->setType(PT_SOLID, edge, m_type == CROSS ? std::max(1, int(r / 2)) : 1, m_antialiasing, 4);
    brush->setSolid(fill, m_antialiasing);
    g->setPen(outline || m_type == CROSS ? pen : nullptr);
    g->setBrush(brush);
    switch (m_type) {
    case SQUARE:
        g->drawRect(x - r, y + r, x + r, y - r);
        break;
    case TRIANGLE:
        g->drawTriangle(x - r, y - r * 0.8, x + r, y - r * 0.8, x, y + r);
        break;
    case CROSS:
        g->drawLineSeg(x - r, y, x + r, y);
        g->drawLineSeg(x, y - r, x, y + r);
        break;
    case STAR: {
        GPoint pts[10];
        // Starts at the top and goes round in steps of 36 degrees, with tips at r and notches at
        // 0.45 r in turn.
        for (int i = 0; i < 10; ++i) {
            const double a = M_PI / 2 + i * M_PI / 5;
            const double rr = i % 2 ? r * 0.45 : r;
            pts[i] = GPoint(x + rr * std::cos(a), y + rr * std::sin(a));
        }
        g->drawPolygon(pts, 10);
        break;
    }
    default:
        g->drawCircle(x, y, r);
        break;
    }
}

int SimpleMarkerSymbol::drawParts(const SmblParts& parts, int) {
    std::vector<GPoint> at = markerPoints(parts);
    if (at.empty())
        return 0;
    const EMappingMode mode = m_graphic->getMappingMode();
    // Done before the mode changes, as toBuffer converts only in MM_MAP.
    for (GPoint& p : at)
        toBuffer(p.x, p.y);
    m_graphic->setMappingMode(MM_BUFFER);
    // A quarter of the size, but at least 2 pixels so that small markers still show a shadow: size
    // 6 gives 2, size 20 gives 5.
    const double off = std::max(2.0, m_size * m_scale * 0.25);
    for (const GPoint& p : at) {
        if (m_threeD)
            drawMarker(p.x + off, p.y - off, m_threeDColor, false);
        drawMarker(p.x, p.y, m_color, m_outline);
    }
    m_graphic->setMappingMode(mode);
    return 1;
}
