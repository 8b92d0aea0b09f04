/*
 * Draws a picture at the marker points of a feature, stretched to the size getSize works out. The
 * symbol holds a reference to the picture, and without one there is nothing to measure or draw.
 */
#include "RasterMarkerSymbol.h"

#include "GIGraphic.h"
#include "GImage.h"
#include "GRect.h"

RasterMarkerSymbol::~RasterMarkerSymbol() {
    oruRelease(m_image);
}

void RasterMarkerSymbol::setImage(GImage* image) {
    oruReplace(m_image, image);
}

void RasterMarkerSymbol::setSize(int width, int height) {
    m_width = width > 0 ? width : 0;
    m_height = height > 0 ? height : 0;
}

void RasterMarkerSymbol::setHotSpot(int x, int y) {
    m_hasHotSpot = true;
    m_hotX = x;
    m_hotY = y;
}

void RasterMarkerSymbol::set3DColor(const GColor& color, bool defaultAlpha) {
    m_threeDColor = color;
    if (defaultAlpha)
        m_threeDColor.alpha = 128;
}

// Each side falls back to the picture's own on its own: a 20 by 10 picture with a set size of 40
// by 0 is drawn 40 by 10, before scaling.
int RasterMarkerSymbol::getSize(double& w, double& h, double& dx, double& dy) {
    w = h = dx = dy = 0.0;
    if (!m_image)
        return 0;
    w = (m_width ? m_width : m_image->getWidth()) * m_scale;
    h = (m_height ? m_height : m_image->getHeight()) * m_scale;
    return 1;
}

int RasterMarkerSymbol::drawParts(const SmblParts& parts, int) {
    if (!m_image)
        return 0;
    std::vector<GPoint> at = markerPoints(parts);
    if (at.empty())
        return 0;
    double w, h, dx, dy;
    getSize(w, h, dx, dy);
    // At least 1, as the hot spot is divided by these. It is given in picture pixels and grows
    // with the drawn size: x 5 in a picture 20 wide, drawn 40 wide, puts the left edge 10 left of
    // the point.
    const double iw = m_image->getWidth() > 0 ? m_image->getWidth() : 1;
    const double ih = m_image->getHeight() > 0 ? m_image->getHeight() : 1;
    // Offsets of the picture's top-left corner from the point.
    const double left = m_hasHotSpot ? -m_hotX * w / iw : -w * 0.5;
    const double top = m_hasHotSpot ? m_hotY * h / ih : h * 0.5;
    const EMappingMode mode = m_graphic->getMappingMode();
    for (GPoint& p : at)
        toBuffer(p.x, p.y);
    m_graphic->setMappingMode(MM_BUFFER);
    for (const GPoint& p : at) {
        GRect rect(p.x + left, p.y + top, p.x + left + w, p.y + top - h);
        m_graphic->drawImage(rect, m_image, IA_STRETCH, m_antialiasing, false, false);
    }
    m_graphic->setMappingMode(mode);
    return 1;
}
