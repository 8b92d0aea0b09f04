/*
 * Draws a scale bar with its label at the first marker point of a feature. Both drawing and
 * getSize rely on measure, which turns either a fixed distance or a wanted screen length into a
 * distance and a pixel length. Without a usable map scale or unit conversion that length is 0, and
 * no bar is drawn.
 */
#include "ScaleBarSymbol.h"

#include <cmath>

#include "GIBrush.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "ScaleHandler.h"
#include "VelMapUnits.h"

ScaleBarSymbol::~ScaleBarSymbol() {
    delete m_format;
}

void ScaleBarSymbol::setNumberFormat(const icu::NumberFormat* format) {
    delete m_format;
    m_format = format ? format->clone() : nullptr;
}

// A positive distance takes precedence over the screen length; 0 or less hands the choice back to
// it.
void ScaleBarSymbol::setDistance(double distance, int precision) {
    m_distance = distance > 0 ? distance : 0.0;
    m_precision = precision;
}

void ScaleBarSymbol::setScreenLength(int length, double round, int precision) {
    m_screenLength = length > 0 ? length : 100;
    m_round = round > 0 ? round : 0.0;
    m_precision = precision;
    // Cleared, or measure would go on using the fixed distance.
    m_distance = 0.0;
}

int ScaleBarSymbol::getSize(double& w, double& h, double& dx, double& dy) {
    double distance = 0, pixels = 0;
    // There is no point to take a latitude from here, so 0 is used.
    measure(0.0, distance, pixels);
    w = pixels;
    h = m_barWidth * m_scale + m_text.size * m_scale * 1.5;
    dx = dy = 0.0;
    return 1;
}

void ScaleBarSymbol::measure(double y, double& distance, double& pixels) const {
    distance = pixels = 0.0;
    if (!m_graphic)
        return;
    double mapPerPixel = 1.0;
    m_graphic->Width_Buffer2Map(mapPerPixel);
    // Written as a negated test so that NaN is turned away too.
    if (!(mapPerPixel > 0) || !std::isfinite(mapPerPixel))
        return;
    // Scale units per map unit.
    double perMap = 1.0;
    if (m_mapUnits == 1)
        perMap = ScaleHandler::convertFromDDegree(1.0, m_mode == 1 ? y : 0.0, m_scaleUnits);
    else
        perMap = ScaleHandler::convert(1.0, m_mapUnits, m_scaleUnits);
    if (!(perMap > 0) || !std::isfinite(perMap))
        return;
    if (m_distance > 0) {
        distance = m_distance;
    } else {
        distance = m_screenLength * m_scale * mapPerPixel * perMap;
        // Rounded to the nearest multiple of m_round, but never below one multiple. If 100 pixels
        // cover 1.0 unit, rounding to 0.3 gives 0.9 and a bar of 90 pixels; rounding to 5 gives 5
        // and 500 pixels.
        if (m_round > 0)
            distance = std::max(m_round, std::floor(distance / m_round + 0.5) * m_round);
    }
    pixels = distance / perMap / mapPerPixel;
    if (!std::isfinite(pixels) || pixels > 100000)
        pixels = 0.0;
}

int ScaleBarSymbol::drawParts(const SmblParts& parts, int) {
    std::vector<GPoint> at = markerPoints(parts);
    if (at.empty())
        return 0;
    double latitude = at.front().y;
    // measure wants the latitude in map coordinates, but the points are already in buffer ones
    // when a legend mark is drawn.
    if (m_graphic->getMappingMode() == MM_BUFFER) {
        double x = at.front().x;
        m_graphic->Buffer2Map(x, latitude);
    }
    double distance = 0, pixels = 0;
    measure(latitude, distance, pixels);
    if (!(pixels >= 1))
        return 0;
    const EMappingMode mode = m_graphic->getMappingMode();
    // Converted while the mode is still the caller's; toBuffer does nothing once it is MM_BUFFER.
    GPoint p = at.front();
    toBuffer(p.x, p.y);
    m_graphic->setMappingMode(MM_BUFFER);
    TOruRef<GIBrush> brush(m_graphic->createBrush());
    const double bw = m_barWidth * m_scale;
    if (brush) {
        GColor dark = m_barColor, light(255, 255, 255);
        dark.alpha = uint8_t(dark.alpha * m_barOpacity + 0.5);
        light.alpha = uint8_t(255 * m_barOpacity + 0.5);
        m_graphic->setPen(nullptr);
        m_graphic->setBrush(brush.get());
        const int segments = 4;
        // The point is the bar's lower left end. The segments start with the dark one; a 90 pixel
        // bar has four of 22.5 each.
        for (int i = 0; i < segments; ++i) {
            brush->setSolid(i % 2 ? light : dark, m_antialiasing);
            const double x0 = p.x + pixels * i / segments, x1 = p.x + pixels * (i + 1) / segments;
            m_graphic->drawRect(x0, p.y + bw, x1, p.y);
        }
    }
    COruUString label;
    if (m_format) {
        icu::UnicodeString text;
        m_format->format(distance, text);
        label.append(text);
    } else {
        char buf[64];
        // The precision counts only without a number format, and is held to 0 to 10 digits.
        std::snprintf(buf, sizeof buf, "%.*f",
                      m_precision < 0    ? 0
                      : m_precision > 10 ? 10
                                         : m_precision,
                      distance);
        label = COruUString(buf);
    }
    COruUString unit;
    veloru_getNameFromUnit(m_scaleUnits, unit);
    if (!unit.isEmpty()) {
        label.append(u' ');
        label.append(unit);
    }
    TOruRef<GIFont> font(m_text.makeFont(m_graphic, m_textOpacity, m_scale, m_antialiasing));
    if (font)
        m_text.draw(m_graphic, font.get(), p.x, p.y + bw + 2 * m_scale, label.getBuffer(), 0.0,
                    m_textOpacity, m_scale);
    m_graphic->setMappingMode(mode);
    return 1;
}
