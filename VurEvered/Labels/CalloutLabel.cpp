/*
 * Draws map labels as callouts, a box with a pointer reaching to the feature it names. init
 * creates the font, pen and brushes from a graphic, and the setters change them. For a label,
 * getSize measures the text in map units, createLabelCallbackData keeps the size and the anchor,
 * setPlace supplies the position, and draw puts it all together. Sizes and places are held in map
 * units and converted to buffer units for drawing, while margins, shadow and outline are worked
 * out in buffer units.
 */
#include "CalloutLabel.h"

#include <algorithm>
#include <cmath>

#include "COruPlace.h"
#include "GIBrush.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "GIPen.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "LabelSymbolText.h"
#include "OruGeometryIds.h"
#include "kellutil.h"

namespace {

const UChar kCalloutFont[] = u"Lucida Sans Regular";

} // namespace

CalloutLabel::CalloutLabel() = default;

CalloutLabel::~CalloutLabel() {
    releaseDrawing();
}

// Shared by the destructor and init. The graphic goes last, after the objects that were created
// from it.
void CalloutLabel::releaseDrawing() {
    oruRelease(m_font);
    oruRelease(m_pen);
    oruRelease(m_brush);
    oruRelease(m_shadowBrush);
    oruRelease(m_graphic);
}

// Takes its own reference on the graphic, which releaseDrawing gives back. A null graphic only
// drops the old objects. Each create call may fail on its own, so the setters test their object
// before using it.
void CalloutLabel::init(GIGraphic* graphic) {
    releaseDrawing();
    if (!graphic)
        return;
    graphic->addRef();
    m_graphic = graphic;
    m_font = graphic->createFont();
    if (m_font) {
        m_font->setFont(kCalloutFont, 10, 0, ES_NONE);
        GColor glow(255, 0, 255, 255);
        m_font->setGlowColor(glow);
    }
    m_pen = graphic->createPen();
    if (m_pen) {
        GColor black(255, 0, 0, 0);
        m_pen->setType(PT_SOLID, black, 0, false, 8);
    }
    m_brush = graphic->createBrush();
    if (m_brush) {
        GColor white(255, 255, 255, 255);
        m_brush->setSolid(white, false);
    }
    m_shadowBrush = graphic->createBrush();
    if (m_shadowBrush) {
        GColor shadow(96, 50, 50, 50);
        m_shadowBrush->setSolid(shadow, false);
    }
}

// Only the first factor counts. The font gets m_size * factor, so size 10 at factor 2 becomes 20,
// and m_scale also stretches the margins, shadow and outline.
void CalloutLabel::setScale(double factor, double) {
    m_scale = factor;
    if (m_font)
        m_font->setFontSize(m_size * factor);
}

void CalloutLabel::setFont(const COruUString& name) {
    if (m_font)
        m_font->setFontName(name.getBuffer());
}

void CalloutLabel::setStyle(int style) {
    if (m_font)
        m_font->setFontStyle(style);
}

// Sets the unscaled size that setScale multiplies, and the font takes it as it is until setScale
// runs again.
void CalloutLabel::setSize(int size) {
    if (m_font)
        m_font->setFontSize(size);
    m_size = size;
}

void CalloutLabel::setGlowing(bool on) {
    if (m_font)
        m_font->setFontEffect(on ? ES_GLOW : ES_NONE);
}

void CalloutLabel::setGlowingColor(const GColor& color) {
    if (!m_font)
        return;
    GColor c = color;
    m_font->setGlowColor(c);
}

void CalloutLabel::setFontColor(const GColor& color) {
    if (!m_font)
        return;
    GColor c = labelWithTransparency(color, m_transparency);
    m_font->setFontColor(c);
}

void CalloutLabel::setBackColor(const GColor& color) {
    if (!m_brush)
        return;
    GColor c = labelWithTransparency(color, m_transparency);
    m_brush->setColor(c);
}

void CalloutLabel::setBoundaryColor(const GColor& color) {
    if (!m_pen)
        return;
    GColor c = labelWithTransparency(color, m_transparency);
    m_pen->setColor(c);
}

void CalloutLabel::setOutlineColor(const GColor& color) {
    m_outlineColor = labelWithTransparency(color, m_transparency);
}

// With defaultAlpha the shadow keeps the translucent 96 that init gave it; otherwise the alpha of
// the given colour is used.
void CalloutLabel::set3DColor(const GColor& color, bool defaultAlpha) {
    if (!m_shadowBrush)
        return;
    GColor c = color;
    if (defaultAlpha)
        c.alpha = 96;
    m_shadowBrush->setColor(c);
}

// Changes one bit and keeps the rest of the style. setStyle replaces the whole style, this bit
// included, so it has to be called first.
void CalloutLabel::setAntialiasing(bool on) {
    if (!m_font)
        return;
    int style = m_font->getFontStyle();
    style = on ? (style | FS_ANTIALIAS) : (style & ~FS_ANTIALIAS);
    m_font->setFontStyle(style);
}

// A negative alpha means the value was rejected, and nothing changes. Otherwise the alpha is
// written into the existing pen, brush and font colours and remembered for colours set later. The
// shadow brush is not touched.
void CalloutLabel::setTransparency(double t) {
    const int alpha = labelTransparencyAlpha(t);
    if (alpha < 0)
        return;
    m_transparency = alpha;
    if (m_pen) {
        GColor c = m_pen->getColor();
        c.alpha = uint8_t(alpha);
        m_pen->setColor(c);
    }
    if (m_brush) {
        GColor c = m_brush->getColor();
        c.alpha = uint8_t(alpha);
        m_brush->setSolid(c, false);
    }
    if (m_font) {
        GColor c = m_font->getFontColor();
        c.alpha = uint8_t(alpha);
        m_font->setFontColor(c);
    }
}

// The place is in map units and serves one draw call, which clears m_placed again.
void CalloutLabel::setPlace(COruPlace* place) {
    if (!place)
        return;
    m_x = place->x;
    m_y = place->y;
    m_placed = true;
}

int CalloutLabel::getFeatureName(IOruFeature* feature, COruUString& text) {
    return labelTextFromFields(feature, m_text, m_field, m_locale, text);
}

double CalloutLabel::getDistance() {
    if (!m_graphic)
        return 0.0;
    double d = m_interval * m_scale;
    m_graphic->Height_Buffer2Map(d);
    return d;
}

// The anchor is the first point of a multipoint or the centroid of a polygon; a centroid that is
// not finite is refused. x and y are only meaningful when this returns true. The error message
// appears once per label object, whatever the failure was.
bool CalloutLabel::anchorOf(IOruFeature* feature, double& x, double& y) {
    bool found = false;
    if (feature) {
        TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
        if (TOruRef<IOruMultiPoint> mp =
                oruQuery<IOruMultiPoint>(geometry.get(), ORU_IID_MULTIPOINT)) {
            TOruRef<IOruPointCollection> points(mp->getPoints());
            found = points && points->getPoint(0, x, y) == 1;
        } else if (TOruRef<IOruPolygon> polygon =
                       oruQuery<IOruPolygon>(geometry.get(), ORU_IID_POLYGON)) {
            double area = 0;
            polygon->getCentroid(x, y, area);
            found = std::isfinite(x) && std::isfinite(y);
        }
    }
    if (!found && !m_unsupportedReported) {
        m_unsupportedReported = true;
        printMsg(ORU_LEVEL_ERROR, "kellms", "msgMS_E_CALLOUTLABELNOTSUPPORTED");
    }
    return found;
}

int CalloutLabel::getSize(IOruFeature* feature, double* width, double* height) {
    COruUString text;
    if (!m_graphic || !m_font || !getFeatureName(feature, text))
        return 0;
    // A feature without an anchor gets no callout: it must not take room.
    double ax = 0, ay = 0;
    if (!anchorOf(feature, ax, ay))
        return 0;
    double w = 0, h = 0, ox = 0, oy = 0;
    m_font->getTextSize(text.getBuffer(), &w, &h, &ox, &oy);
    // The margin is 30 percent of the text height but at least 5: a height of 20 gives 6, a height
    // of 10 gives 5. It is added in buffer units, before the conversion to map units.
    const double m = std::max(0.3 * h, 5.0);
    w += m * m_scale;
    h += m * m_scale;
    m_graphic->Width_Buffer2Map(w);
    m_graphic->Height_Buffer2Map(h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

IOruObject* CalloutLabel::createLabelCallbackData(IOruFeature* feature, double width,
                                                  double height) {
    double x = 0, y = 0;
    if (!m_graphic || !anchorOf(feature, x, y))
        return nullptr;
    CalloutLabelCallbackData* data = new CalloutLabelCallbackData(width, height);
    if (!data)
        return nullptr;
    // The anchor is stored in buffer units, but the size stays in map units until draw converts
    // it. Both calls must therefore see the same map-to-buffer transform, or the pointer misses
    // its feature.
    data->m_anchor.Set(x, y);
    m_graphic->Map2Buffer(&data->m_anchor, 1);
    return data;
}

// Picks one of eight sectors from where the box centre lies relative to the anchor; y grows
// upwards. The box counts as flat when the line to its centre is less steep than its diagonal, and
// the pointer then leaves from a side edge instead of the top or bottom. A centre exactly on the
// anchor gives 1.
int CalloutLabel::areaIndex(double l, double r, double t, double b, const GPoint& anchor) {
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const bool flat =
        std::atan2(std::fabs(cy - anchor.y), std::fabs(cx - anchor.x)) < std::atan2(t - b, r - l);
    if (cx >= anchor.x && cy <= anchor.y)
        return flat ? 1 : 2;
    if (cx < anchor.x && cy < anchor.y)
        return flat ? 4 : 3;
    if (cx <= anchor.x && cy >= anchor.y)
        return flat ? 5 : 6;
    return flat ? 8 : 7;
}

// Fills seven points: the anchor, one foot of the pointer, the four corners and the other foot.
// The feet lie at 0.2 and 0.4 of an edge, measured from the corner towards the anchor.
void CalloutLabel::calloutPolygon(int index, double l, double r, double t, double b,
                                  const GPoint& anchor, GPoint out[7]) {
    const double w = r - l, h = t - b;
    const GPoint lt(l, t), rt(r, t), rb(r, b), lb(l, b);
    out[0] = anchor;
    auto set = [&](GPoint p1, GPoint c2, GPoint c3, GPoint c4, GPoint c5, GPoint p6) {
        out[1] = p1;
        out[2] = c2;
        out[3] = c3;
        out[4] = c4;
        out[5] = c5;
        out[6] = p6;
    };
    switch (index) {
    case 1:
        set(GPoint(l, t - 0.2 * h), lt, rt, rb, lb, GPoint(l, t - 0.4 * h));
        break;
    case 2:
        set(GPoint(l + 0.4 * w, t), rt, rb, lb, lt, GPoint(l + 0.2 * w, t));
        break;
    case 3:
        set(GPoint(r - 0.2 * w, t), rt, rb, lb, lt, GPoint(r - 0.4 * w, t));
        break;
    case 4:
        set(GPoint(r, t - 0.4 * h), rb, lb, lt, rt, GPoint(r, t - 0.2 * h));
        break;
    case 5:
        set(GPoint(r, b + 0.2 * h), rt, lt, lb, rb, GPoint(r, b + 0.4 * h));
        break;
    case 6:
        set(GPoint(r - 0.4 * w, b), lb, lt, rt, rb, GPoint(r - 0.2 * w, b));
        break;
    // For a box from 10 to 50 across and 10 to 30 up with the anchor at 0,0, the centre is 30,20.
    // That is steeper than the diagonal, so the index is 7 and the feet are at 18,10 and 26,10.
    case 7:
        set(GPoint(l + 0.2 * w, b), lb, lt, rt, rb, GPoint(l + 0.4 * w, b));
        break;
    default:
        set(GPoint(l, b + 0.4 * h), lt, rt, rb, lb, GPoint(l, b + 0.2 * h));
        break;
    }
}

void CalloutLabel::draw(COruUString& text, IOruObject* data) {
    if (!m_placed || !data)
        return;
    // Cleared before the remaining checks, so a draw that stops below still uses up the place. A
    // call without data returns earlier and keeps it.
    m_placed = false;
    CalloutLabelCallbackData* cb = dynamic_cast<CalloutLabelCallbackData*>(data);
    if (!cb || !m_graphic || !m_font)
        return;
    GIGraphic* g = m_graphic;
    double x = m_x, y = m_y;
    g->Map2Buffer(x, y);
    g->setMappingMode(MM_BUFFER);
    g->setFont(m_font);
    const double s = m_scale;
    double width = cb->m_width, height = cb->m_height;
    g->Width_Map2Buffer(width);
    g->Height_Map2Buffer(height);
    // The place is the lower left corner of the box.
    const double l = x, r = x + width, b = y, t = y + height;
    GPoint poly[7];
    if (m_threeD) {
        // The shadow moves right and down by half the height, held between 3 and 15, then scaled
        // and cut to a whole number: at scale 1, height 26 gives 13 and height 40 gives 15. The
        // moved box may fall into another sector, so it gets its own index. It is drawn first so
        // that the callout covers it.
        const double d = std::trunc(std::min(std::max(0.5 * height, 3.0), 15.0) * s);
        const int idx = areaIndex(l + d, r + d, t - d, b - d, cb->m_anchor);
        calloutPolygon(idx, l + d, r + d, t - d, b - d, cb->m_anchor, poly);
        g->setPen(nullptr);
        g->setBrush(m_shadowBrush);
        g->drawPolygon(poly, 7);
    }
    calloutPolygon(areaIndex(l, r, t, b, cb->m_anchor), l, r, t, b, cb->m_anchor, poly);
    g->setPen(m_pen);
    g->setBrush(m_brush);
    g->drawPolygon(poly, 7);

    // The height already includes the margin from getSize. A height of 26 gives m = 7.8 and moves
    // the text by 3.12 across and 6.24 up.
    const double m = std::max(0.3 * height, 5.0);
    const double tx = x + 0.4 * m, ty = y + 0.8 * m;
    const UChar* str = text.getBuffer();
    // The outline is the same text drawn eight times, shifted by s in every direction, with the
    // real text on top. The font outlives this call, so its colour is put back before the final
    // text.
    if (m_outline) {
        GColor saved = m_font->getFontColor();
        m_font->setFontColor(m_outlineColor);
        const double off[8][2] = {{-s, s}, {s, s}, {-s, -s}, {s, -s},
                                  {-s, 0}, {s, 0}, {0, -s},  {0, s}};
        for (const auto& o : off)
            g->drawText(tx + o[0], ty + o[1], str, 0.0);
        m_font->setFontColor(saved);
    }
    g->drawText(tx, ty, str, 0.0);
}
