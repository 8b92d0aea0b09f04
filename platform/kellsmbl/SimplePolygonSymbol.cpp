#include "SimplePolygonSymbol.h"

#include "GIBrush.h"
#include "GIGraphic.h"
#include "GIPen.h"

namespace {

double smblClampOpacity(double t) {
    if (!(t >= 0.0))
        return 0.0;
    return t > 1.0 ? 1.0 : t;
}

uint8_t smblAlpha(const GColor& c, double opacity) {
    return uint8_t(c.alpha * opacity + 0.5);
}

} // namespace

void SimplePolygonSymbol::setTransparency(double t, int which) {
    if (which & 1)
        m_fillOpacity = smblClampOpacity(t);
    if (which & 2)
        m_boundaryOpacity = smblClampOpacity(t);
}

int SimplePolygonSymbol::drawParts(const SmblParts& parts, int) {
    if (parts.rings.empty())
        return 0;
    // The pen and brush are kept from feature to feature (areas are drawn by
    // the thousand, and a new pen and brush were two objects and four
    // styles made and dropped for each).
    GIBrush* const brush = keptBrush();
    GIPen* const pen = m_withBoundary ? keptPen() : nullptr;
    if (!brush)
        return 0;
    GColor fill = m_fillColor;
    fill.alpha = smblAlpha(fill, m_fillOpacity * m_transparency);
    if (m_fillType == 0)
        brush->setSolid(fill, m_antialiasing);
    else
        brush->setHatched(smblHatch(m_fillType), fill, m_fillInterval);
    if (pen) {
        GColor edge = m_boundaryColor;
        edge.alpha = smblAlpha(edge, m_boundaryOpacity * m_transparency);
        const int width = std::max(1, int(m_boundaryWidth * m_scale + 0.5));
        pen->setType(smblPenType(m_boundaryType), edge, width, m_antialiasing, 4 * width);
        pen->setCapType(ECapType(m_boundaryCap >= 0 && m_boundaryCap <= 2 ? m_boundaryCap : 1));
        pen->setJoinType(
            EJoinType(m_boundaryJoin >= 0 && m_boundaryJoin <= 2 ? m_boundaryJoin : 0));
    }
    m_graphic->setPen(pen);
    m_graphic->setBrush(brush);
    smblDrawRings(m_graphic, parts.rings);
    return 1;
}
