/*
 * Draws a feature's values as bars or pie slices, with the label engine in charge of the position.
 * init must come first, since the colour and antialiasing setters reach only pens and brushes that
 * already exist. For each feature, getSize works out the room in map units,
 * createLabelCallbackData stores that size with the feature, and setPlace followed by draw paints
 * the chart. Sizing and painting both go through getSumAndMax and getChartValue, so they agree on
 * which values count. Throughout, -1.0 marks a value that is left out or a setting that was not
 * given.
 */
#include "ChartLabel.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "COruPlace.h"
#include "COruVariant.h"
#include "GIBrush.h"
#include "GIGraphic.h"
#include "GIPen.h"
#include "IOruFeature.h"
#include "IOruRow.h"
#include "LabelSymbolText.h"
#include "OruDataIds.h"
#include "kellutil.h"

// Takes a reference because draw reads the attribute values again from the feature; only the size
// is stored here, not the values.
ChartLabelCallbackData::ChartLabelCallbackData(IOruFeature* feature, double width, double height)
    : m_height(height), m_width(width), m_feature(oruWithRef(feature)) {}

ChartLabelCallbackData::~ChartLabelCallbackData() {
    oruRelease(m_feature);
}

ChartLabel::ChartLabel() = default;

ChartLabel::~ChartLabel() {
    delete[] m_values;
    oruRelease(m_pen);
    oruRelease(m_brush);
    oruRelease(m_shadowBrush);
    oruRelease(m_graphic);
}

void ChartLabel::init(GIGraphic* graphic) {
    oruRelease(m_pen);
    oruRelease(m_brush);
    oruRelease(m_shadowBrush);
    oruRelease(m_graphic);
    if (!graphic)
        return;
    graphic->addRef();
    m_graphic = graphic;
    GColor black(255, 0, 0, 0);
    m_pen = graphic->createPen();
    if (m_pen)
        m_pen->setType(PT_SOLID, black, 1, true, 8);
    m_brush = graphic->createBrush();
    if (m_brush)
        m_brush->setSolid(black, false);
    m_shadowBrush = graphic->createBrush();
    if (m_shadowBrush) {
        GColor shadow(96, 50, 50, 50);
        m_shadowBrush->setSolid(shadow, true);
    }
}

// The colour goes to the pen, which outlines bars and slices when the background is on. It does
// not fill anything.
void ChartLabel::setBackColor(const GColor& color) {
    m_backColor = labelWithTransparency(color, m_transparency);
    if (m_pen)
        m_pen->setColor(m_backColor);
}

// The default alpha of 96 matches the shadow made in init, so a caller can change the hue and keep
// the same translucency.
void ChartLabel::set3DColor(const GColor& color, bool defaultAlpha) {
    if (!m_shadowBrush)
        return;
    GColor c = color;
    if (defaultAlpha)
        c.alpha = 96;
    m_shadowBrush->setColor(c);
}

void ChartLabel::setTransparency(double t) {
    const int alpha = labelTransparencyAlpha(t);
    if (alpha < 0)
        return;
    // The fill brush is not touched here: setFill applies the new alpha the next time a bar or
    // slice is drawn. An out-of-range t has already returned, keeping the earlier setting.
    m_transparency = alpha;
    m_backColor.alpha = uint8_t(alpha);
}

void ChartLabel::setAntialiasing(bool on) {
    if (m_pen)
        m_pen->setAntialiasing(on);
    if (m_brush)
        m_brush->setAntialiasing(on);
    if (m_shadowBrush)
        m_shadowBrush->setAntialiasing(on);
}

void ChartLabel::setChartValues(const chartValue_t* values, int count) {
    if (!values || count <= 0)
        return;
    // The copy is complete before the old array is deleted, so a failed allocation leaves the
    // previous definitions in force, and passing in the current array would also work.
    chartValue_t* copy = new (std::nothrow) chartValue_t[size_t(count)];
    if (!copy)
        return;
    for (int i = 0; i < count; ++i)
        copy[i] = values[i];
    delete[] m_values;
    m_values = copy;
    m_valueCount = count;
}

// Only the position is kept: a chart is drawn upright, whatever angle the place carries.
void ChartLabel::setPlace(COruPlace* place) {
    if (!place)
        return;
    m_x = place->x;
    m_y = place->y;
    m_placed = true;
}

int ChartLabel::getFeatureName(IOruFeature* feature, COruUString& text) {
    // Unique per feature; never drawn.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(feature));
    text = buf;
    return 1;
}

IOruObject* ChartLabel::createLabelCallbackData(IOruFeature* feature, double width, double height) {
    return new ChartLabelCallbackData(feature, width, height);
}

double ChartLabel::getFieldAsDouble(IOruFeature* feature, const COruUString& name) {
    // A feature without a row yields 0.0, which still counts as a charted value, while an absent
    // field or value yields -1.0 and is skipped by the callers.
    TOruRef<IOruRow> row = oruQuery<IOruRow>(feature, ORU_IID_ROW);
    if (!row)
        return 0.0;
    const int index = row->find(name);
    if (index < 0)
        return -1.0;
    TOruRef<COruVariant> value(row->getValue(index));
    if (!value)
        return -1.0;
    switch (value->type()) {
    case ORU_VT_SHORT:
    case ORU_VT_LONG:
    case ORU_VT_LONGLONG:
    case ORU_VT_FLOAT:
    case ORU_VT_DOUBLE:
        return static_cast<double>(*value.get());
    default:
        printMsg(ORU_LEVEL_WARNING, COruUString("Type not support for Chart Symbol"));
        return -1.0;
    }
}

double ChartLabel::getChartValue(IOruFeature* feature, int i) const {
    if (i < 0 || i >= m_valueCount)
        return -1.0;
    const chartValue_t& def = m_values[i];
    // A fixed value wins over the field and is not checked against the bounds.
    if (def.value != -1.0)
        return def.value;
    const double v = getFieldAsDouble(feature, def.field);
    // The filter applies only when both bounds are given, and it includes them. With bounds 10 and
    // 20, a field value of 20 is kept and 25 becomes -1.0; with only the lower bound set, both
    // pass unchanged.
    if (v == -1.0 || def.lowerBound == -1.0 || def.upperBound == -1.0)
        return v;
    return (def.lowerBound <= v && v <= def.upperBound) ? v : -1.0;
}

void ChartLabel::getSumAndMax(IOruFeature* feature, double& sum, double& max) const {
    sum = 0.0;
    max = 0.0;
    for (int i = 0; i < m_valueCount; ++i) {
        const double v = getChartValue(feature, i);
        if (v == -1.0)
            continue;
        sum += v;
        // The maximum starts at 0.0, so it stays there when no charted value is positive; drawBars
        // tests for that before dividing by it.
        max = std::max(max, v);
    }
}

int ChartLabel::getSize(IOruFeature* feature, double* width, double* height) {
    if (!m_graphic || (m_mode != CH_BAR && m_mode != CH_PIE))
        return 0;
    double sum = 0, max = 0;
    getSumAndMax(feature, sum, max);
    // Nothing would be drawn: the chart takes no room.
    if (!(sum > 0.0))
        return 0;
    const double s = m_scale;
    double w, h;
    if (m_size == -1.0) {
        double c;
        if (m_sizeField.length() > 0) {
            c = getFieldAsDouble(feature, m_sizeField);
        } else if (m_minSize == -1.0 || m_maxSize == -1.0) {
            return 0;
        } else if (m_maxValue == -1.0 || m_minValue == -1.0 || !(m_maxValue > m_minValue)) {
            // No usable value range: every chart takes the smallest size.
            c = m_minSize;
        } else {
            // The sum is clamped to the value range, then mapped linearly to a size. With sizes 10
            // to 30 and values 0 to 100, a sum of 50 gives 10 + 20 / 100 * 50 = 20, and a sum of
            // 250 gives 30.
            const double v = std::max(sum, m_minValue);
            c = m_minSize + (m_maxSize - m_minSize) / (m_maxValue - m_minValue) *
                                (std::min(v, m_maxValue) - m_minValue);
        }
        w = h = c * s;
    } else {
        w = h = m_size * s;
    }
    // An explicit width replaces the computed one. Bars keep their own height, but a pie takes the
    // width for both sides so that it stays round.
    if (m_width > 0)
        w = m_width * s;
    if (m_mode == CH_PIE)
        h = w;
    // Written as negated comparisons so that a NaN size is refused as well as zero or a negative
    // one.
    if (!(w > 0.0) || !(h > 0.0))
        return 0;
    // Up to here the sizes are buffer pixels; the engine wants map units, and draw converts them
    // back.
    m_graphic->Width_Buffer2Map(w);
    m_graphic->Height_Buffer2Map(h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

void ChartLabel::setFill(const GColor& color) {
    if (!m_brush)
        return;
    GColor c = color;
    // The symbol's transparency replaces the alpha of the definition's colour, and without one the
    // fill is fully opaque.
    c.alpha = m_transparency >= 0 ? uint8_t(m_transparency & 0xFF) : 255;
    m_brush->setColor(c);
}

void ChartLabel::draw(COruUString&, IOruObject* data) {
    if (!m_placed)
        return;
    ChartLabelCallbackData* cb = dynamic_cast<ChartLabelCallbackData*>(data);
    if (!cb || !cb->m_feature)
        return;
    // The place is used up here, so a second draw without a new setPlace paints nothing.
    m_placed = false;
    if (!m_graphic)
        return;
    double x = m_x, y = m_y;
    m_graphic->Map2Buffer(x, y);
    double w = cb->m_width, h = cb->m_height;
    m_graphic->Width_Map2Buffer(w);
    m_graphic->Height_Map2Buffer(h);
    if (m_mode == CH_BAR)
        drawBars(cb->m_feature, x, y, w, h);
    else if (m_mode == CH_PIE)
        drawPie(cb->m_feature, x, y, w, h);
}

void ChartLabel::drawBars(IOruFeature* feature, double x, double y, double w, double h) {
    GIGraphic* g = m_graphic;
    g->setMappingMode(MM_BUFFER);
    double sum = 0, m = 0;
    getSumAndMax(feature, sum, m);
    if (!(sum > 0.0) || !(m > 0.0) || m_valueCount <= 0)
        return;
    // Each definition gets an equal share of the width, but the offset o advances only for bars
    // drawn. With w = 30 and three definitions of which the second is left out, the bars cover 0
    // to 10 and 10 to 20, with no gap between them.
    const double s = m_scale, bw = w / m_valueCount;
    double o = 0;
    for (int i = 0; i < m_valueCount; ++i) {
        const double v = getChartValue(feature, i);
        if (v == -1.0)
            continue;
        // Buffer y grows upwards: y is the base line and the largest value reaches the full height
        // h. The shadow is shifted right and down by 3 scaled pixels and drawn first, so the bar
        // covers it.
        const double top = y + v / m * h;
        if (m_threeD) {
            g->setPen(nullptr);
            g->setBrush(m_shadowBrush);
            g->drawRect(x + o + 3 * s, top - 3 * s, x + o + bw + 3 * s, y - 3 * s);
        }
        g->setPen(m_background ? m_pen : nullptr);
        setFill(m_values[i].color);
        g->setBrush(m_brush);
        g->drawRect(x + o, top, x + o + bw, y);
        o += bw;
    }
}

void ChartLabel::drawPie(IOruFeature* feature, double x, double y, double w, double h) {
    GIGraphic* g = m_graphic;
    g->setMappingMode(MM_BUFFER);
    double sum = 0, m = 0;
    getSumAndMax(feature, sum, m);
    if (!(sum > 0.0))
        return;
    const double s = m_scale;
    if (m_threeD) {
        g->setPen(nullptr);
        g->setBrush(m_shadowBrush);
        // One circle shadows the whole pie. Its radius comes from w alone, which fits because
        // getSize gives a pie equal sides in pixels.
        g->drawCircle(x + 0.5 * w + 3 * s, y + 0.5 * h - 3 * s, 0.5 * w);
    }
    g->setPen(m_background ? m_pen : nullptr);
    double start = -90.0;
    for (int i = 0; i < m_valueCount; ++i) {
        const double v = getChartValue(feature, i);
        if (v == -1.0)
            continue;
        setFill(m_values[i].color);
        g->setBrush(m_brush);
        // Each slice starts where the last one ended. Values 1 and 3 sum to 4, giving slices from
        // -90 to 0 and from 0 to 270 degrees, a full turn.
        const double end = start + v / sum * 360.0;
        g->drawPie(x, y, x + w, y + h, start, end);
        start = end;
    }
}
