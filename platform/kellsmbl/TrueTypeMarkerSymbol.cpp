/*
 * Draws one character of a font at each marker point, turned around its centre or hot spot.
 * drawFeature first settles the angle and character for the feature, from its fields where they
 * give usable values, and leaves them in members that drawParts reads when the base class calls
 * it. One symbol object can therefore draw only one feature at a time.
 */
#include "TrueTypeMarkerSymbol.h"

#include <cmath>

#include "COruVariant.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "IOruFeature.h"

void TrueTypeMarkerSymbol::set3DColor(const GColor& color, bool defaultAlpha) {
    m_text.threeDColor = color;
    if (defaultAlpha)
        m_text.threeDColor.alpha = 128;
}

void TrueTypeMarkerSymbol::setHotSpot(int x, int y) {
    m_hasHotSpot = true;
    m_hotX = x;
    m_hotY = y;
}

int TrueTypeMarkerSymbol::getSize(double& w, double& h, double& dx, double& dy) {
    // The size is the nominal font size times the scale, not a measurement, so it needs no
    // graphic.
    w = h = m_text.size * m_scale;
    dx = dy = 0.0;
    return 1;
}

double TrueTypeMarkerSymbol::drawnAngle(double angle) const {
    switch (m_rotateMethod) {
    case 0:
        return angle;
    case 2:
        return std::fmod(angle, 360.0);
    default:
        // North (0) becomes 90 and east (90) becomes 0, the counter-clockwise angle that drawing
        // expects.
        return 90.0 - angle; // geographic: clockwise from north
    }
}

int TrueTypeMarkerSymbol::drawFeature(IOruFeature* feature, int type) {
    // Both values start from the symbol's own settings, so nothing carries over from the previous
    // feature when a field is missing or unusable.
    m_featureAngle = m_angle;
    m_featureCharacter = m_character;
    if (feature) {
        auto fieldValue = [&](const COruUString& field, double& out) {
            if (field.isEmpty())
                return false;
            const int i = feature->find(field);
            if (i < 0)
                return false;
            TOruRef<COruVariant> v(feature->getValue(i));
            if (!v)
                return false;
            out = static_cast<double>(*v.get());
            return std::isfinite(out);
        };
        double value = 0;
        if (fieldValue(m_angleField, value))
            m_featureAngle = value;
        // Values outside the Unicode range are ignored, which keeps the surrogate split in
        // drawParts valid.
        if (fieldValue(m_characterField, value) && value > 0 && value < 0x110000)
            m_featureCharacter = int(value);
    }
    return SmblSymbol::drawFeature(feature, type);
}

int TrueTypeMarkerSymbol::drawParts(const SmblParts& parts, int) {
    std::vector<GPoint> at = markerPoints(parts);
    if (at.empty())
        return 0;
    TOruRef<GIFont> font(m_text.makeFont(m_graphic, m_transparency, m_scale, m_antialiasing));
    if (!font)
        return 0;
    UChar text[3] = {0, 0, 0};
    const int c = m_featureCharacter > 0 ? m_featureCharacter : m_character;
    if (c > 0xFFFF) {
        // Characters above 0xFFFF need two UTF-16 units: 0x1F600 less 0x10000 is 0xF600, giving
        // 0xD83D and 0xDE00.
        text[0] = UChar(0xD800 + ((c - 0x10000) >> 10));
        text[1] = UChar(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        text[0] = UChar(c);
    }
    double tw = 0, th = 0, ox = 0, oy = 0;
    font->getTextSize(text, &tw, &th, &ox, &oy);
    const double angle = drawnAngle(m_featureAngle);
    const double rad = angle * M_PI / 180.0;
    // The text's lower-left corner that puts its centre (or hot spot) on
    // the point, turned with the text.
    const double hx = m_hasHotSpot ? m_hotX * m_scale : tw * 0.5;
    // The hot spot's y counts down from the top of the text, while hy counts up from the bottom:
    // height 20 and hot spot 5 at scale 1 give 15.
    const double hy = m_hasHotSpot ? th - m_hotY * m_scale : th * 0.5;
    // The anchor is rotated and then negated. At 90 degrees, an anchor of (10, 6) turns to (-6,
    // 10), so the corner is moved by (6, -10).
    const double ox2 = -(hx * std::cos(rad) - hy * std::sin(rad));
    const double oy2 = -(hx * std::sin(rad) + hy * std::cos(rad));
    const EMappingMode mode = m_graphic->getMappingMode();
    for (GPoint& p : at)
        toBuffer(p.x, p.y);
    m_graphic->setMappingMode(MM_BUFFER);
    for (const GPoint& p : at)
        m_text.draw(m_graphic, font.get(), p.x + ox2, p.y + oy2, text, angle, m_transparency,
                    m_scale);
    m_graphic->setMappingMode(mode);
    return 1;
}
