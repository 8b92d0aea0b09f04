/*
 * Draws one fixed string at each marker point of a feature and reports how large it is. Measuring
 * and drawing both build the font from the same settings, use the string as changed by the print
 * mode, and turn the alignment into an offset of the lower-left corner, so the two must be changed
 * together. The stored string itself keeps its original case.
 */
#include "TextMarkerSymbol.h"

#include <unicode/brkiter.h>

#include "GIFont.h"
#include "GIGraphic.h"

void TextMarkerSymbol::set3DColor(const GColor& color, bool defaultAlpha) {
    m_text.threeDColor = color;
    if (defaultAlpha)
        m_text.threeDColor.alpha = 128;
}

COruUString TextMarkerSymbol::printed() const {
    COruUString s(m_string);
    switch (m_printMode) {
    case 1:
        s.toUpper();
        break;
    case 2:
        s.toLower();
        break;
    case 3:
        s.toTitle(nullptr);
        break;
    default:
        break;
    }
    return s;
}

int TextMarkerSymbol::getSize(double& w, double& h, double& dx, double& dy) {
    w = h = dx = dy = 0.0;
    if (!m_graphic || m_string.isEmpty())
        return 0;
    TOruRef<GIFont> font(m_text.makeFont(m_graphic, m_transparency, m_scale, m_antialiasing));
    if (!font)
        return 0;
    COruUString t = printed();
    double ox = 0, oy = 0;
    font->getTextSize(t.getBuffer(), &w, &h, &ox, &oy);
    dx = m_hAlign == 1 ? -w * 0.5 : m_hAlign == 2 ? -w : 0.0;
    // y grows upward, so a point at the text's top (0) puts the lower-left corner a full height
    // below it. With h = 20 the offsets are -20, -10 and 0 for top, centre and bottom.
    dy = m_vAlign == 1 ? -h * 0.5 : m_vAlign == 0 ? -h : 0.0;
    return 1;
}

int TextMarkerSymbol::drawParts(const SmblParts& parts, int) {
    if (m_string.isEmpty())
        return 0;
    std::vector<GPoint> at = markerPoints(parts);
    if (at.empty())
        return 0;
    TOruRef<GIFont> font(m_text.makeFont(m_graphic, m_transparency, m_scale, m_antialiasing));
    if (!font)
        return 0;
    COruUString t = printed();
    double w = 0, h = 0, ox = 0, oy = 0;
    font->getTextSize(t.getBuffer(), &w, &h, &ox, &oy);
    const double dx = m_hAlign == 1 ? -w * 0.5 : m_hAlign == 2 ? -w : 0.0;
    const double dy = m_vAlign == 1 ? -h * 0.5 : m_vAlign == 0 ? -h : 0.0;
    const EMappingMode mode = m_graphic->getMappingMode();
    // The points must be converted before the switch to MM_BUFFER, because toBuffer reads them in
    // the graphic's current mapping.
    for (GPoint& p : at)
        toBuffer(p.x, p.y);
    m_graphic->setMappingMode(MM_BUFFER);
    for (const GPoint& p : at)
        m_text.draw(m_graphic, font.get(), p.x + dx, p.y + dy, t.getBuffer(), m_angle,
                    m_transparency, m_scale);
    m_graphic->setMappingMode(mode);
    return 1;
}
