/*
 * Draws paths and rings as a solid line crossed by evenly spaced perpendicular ticks. Each line is
 * converted to buffer pixels in a copy, then drawn with one pen whose width is changed between the
 * line and its ticks.
 */
#include "HashLineSymbol.h"

#include <cmath>

#include "GIGraphic.h"
#include "GIPen.h"

int HashLineSymbol::getSize(double& w, double& h, double& dx, double& dy) {
    w = h = m_width * m_scale;
    dx = dy = 0.0;
    return 1;
}

void HashLineSymbol::drawOne(const std::vector<GPoint>& line) {
    // In buffer pixels, so that the interval and the ticks are pixels.
    std::vector<GPoint> px(line);
    for (GPoint& p : px)
        toBuffer(p.x, p.y);
    const EMappingMode mode = m_graphic->getMappingMode();
    m_graphic->setMappingMode(MM_BUFFER);
    TOruRef<GIPen> pen(m_graphic->createPen());
    if (pen) {
        GColor fore = withOpacity(m_type == 0 ? m_backColor : m_foreColor);
        pen->setType(PT_SOLID, fore, std::max(1, int(m_lineThickness * m_scale)), m_antialiasing,
                     4);
        m_graphic->setPen(pen.get());
        if (px.size() > 1)
            m_graphic->drawLine(px.data(), int(px.size()));
        pen->setWidth(std::max(1, int(m_tickThickness * m_scale)));
        const double step = m_interval * m_scale, half = m_width * m_scale * 0.5;
        // Distance from the segment's start to its next tick, carried over corners to keep the
        // spacing even. With step 10 and a first segment of 12, a tick falls at 5, the next would
        // be at 15, so 3 is carried on.
        double carry = step * 0.5;
        for (size_t i = 1; i < px.size(); ++i) {
            const double dx = px[i].x - px[i - 1].x, dy = px[i].y - px[i - 1].y;
            const double len = std::sqrt(dx * dx + dy * dy);
            // A repeated point has no direction to divide by; skipping it leaves carry as it was.
            if (!(len > 0))
                continue;
            const double ux = dx / len, uy = dy / len;
            double at = carry;
            for (; at <= len; at += step) {
                const double cx = px[i - 1].x + ux * at, cy = px[i - 1].y + uy * at;
                m_graphic->drawLineSeg(cx - uy * half, cy + ux * half, cx + uy * half,
                                       cy - ux * half);
            }
            carry = at - len;
        }
    }
    m_graphic->setMappingMode(mode);
}

int HashLineSymbol::drawParts(const SmblParts& parts, int) {
    if (parts.paths.empty() && parts.rings.empty())
        return 0;
    for (const auto& p : parts.paths)
        drawOne(p);
    for (const auto& r : parts.rings)
        drawOne(r);
    return 1;
}
