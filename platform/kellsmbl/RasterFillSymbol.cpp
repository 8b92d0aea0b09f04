/*
 * Fills a feature's rings with a picture through an image brush, holding a reference to the
 * picture until it is replaced or the symbol goes.
 */
#include "RasterFillSymbol.h"

#include "GIBrush.h"
#include "GIGraphic.h"
#include "GImage.h"

RasterFillSymbol::~RasterFillSymbol() {
    oruRelease(m_image);
}

void RasterFillSymbol::setImage(GImage* image) {
    oruReplace(m_image, image);
}

int RasterFillSymbol::drawParts(const SmblParts& parts, int) {
    if (parts.rings.empty() || !m_image)
        return 0;
    TOruRef<GIBrush> brush(m_graphic->createBrush());
    if (!brush)
        return 0;
    brush->setImage(m_image, m_antialiasing, false);
    brush->setScale(m_scale);
    // No pen, so the area gets no outline.
    m_graphic->setPen(nullptr);
    m_graphic->setBrush(brush.get());
    smblDrawRings(m_graphic, parts.rings);
    return 1;
}
