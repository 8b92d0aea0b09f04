/*
 * Fills a feature's rings with one colour, solid for type 0 and hatched otherwise; smblHatch gives
 * unknown types a forward diagonal.
 */
#include "SimpleFillSymbol.h"

#include "GIBrush.h"
#include "GIGraphic.h"

int SimpleFillSymbol::drawParts(const SmblParts& parts, int) {
    if (parts.rings.empty())
        return 0;
    TOruRef<GIBrush> brush(m_graphic->createBrush());
    if (!brush)
        return 0;
    GColor c = withOpacity(m_color);
    if (m_type == 0)
        brush->setSolid(c, m_antialiasing);
    else
        brush->setHatched(smblHatch(m_type), c, m_interval);
    // Without a pen the rings get no outline.
    m_graphic->setPen(nullptr);
    m_graphic->setBrush(brush.get());
    smblDrawRings(m_graphic, parts.rings);
    return 1;
}
