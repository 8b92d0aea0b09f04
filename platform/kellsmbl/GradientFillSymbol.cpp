/*
 * Fills a shape's rings with a two-colour gradient and no outline. A type outside 0 to 3 is drawn
 * as 0, and without rings nothing is drawn.
 */
#include "GradientFillSymbol.h"

#include "GIBrush.h"
#include "GIGraphic.h"

int GradientFillSymbol::drawParts(const SmblParts& parts, int) {
    if (parts.rings.empty())
        return 0;
    TOruRef<GIBrush> brush(m_graphic->createBrush());
    if (!brush)
        return 0;
    GColor a = withOpacity(m_start), b = withOpacity(m_finish);
    brush->setGradient(EGradientType(m_type >= 0 && m_type <= 3 ? m_type : 0), a, b);
    brush->setAntialiasing(m_antialiasing);
    m_graphic->setPen(nullptr);
    m_graphic->setBrush(brush.get());
    smblDrawRings(m_graphic, parts.rings);
    return 1;
}
