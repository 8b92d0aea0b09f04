/*
 * Measures and paints one text label at a time on a graphic. init must come first, because the
 * font and brush setters act on objects it creates. For a feature, getSize reads the text, adds
 * the margins and converts to map units, and getFeatureName hands the same text out. setPlace then
 * stores a position that a single draw uses up. draw works in buffer pixels and paints from back
 * to front: box or text shadow, glow, halo, then the text itself.
 */
#include "TextLabel.h"

#include <cmath>

#include "COruPlace.h"
#include "GIBrush.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "GPoint.h"
#include "GRect.h"
#include "LabelSymbolText.h"

namespace {

const UChar kTextLabelFont[] = u"Lucida Sans Regular";

} // namespace

TextLabel::TextLabel() = default;

TextLabel::~TextLabel() {
    releaseDrawing();
}

// The font and brush are released first, while the graphic that created them is still held.
void TextLabel::releaseDrawing() {
    oruRelease(m_font);
    oruRelease(m_brush);
    oruRelease(m_graphic);
}

// May be called again: the old objects are dropped and the label starts over with this font at
// size 10 and a white brush. A null graphic just drops what was held. The added reference is the
// one releaseDrawing gives back.
void TextLabel::init(GIGraphic* graphic) {
    releaseDrawing();
    if (!graphic)
        return;
    graphic->addRef();
    m_graphic = graphic;
    m_font = graphic->createFont();
    if (m_font)
        m_font->setFont(kTextLabelFont, 10, 0, ES_NONE);
    m_brush = graphic->createBrush();
    if (m_brush) {
        GColor white(255, 255, 255, 255);
        m_brush->setSolid(white, false);
    }
}

void TextLabel::setScale(double factor, double) {
    m_scale = factor;
    if (m_font)
        m_font->setFontSize(m_size * factor);
}

void TextLabel::setFont(const COruUString& name) {
    if (m_font)
        m_font->setFontName(name.getBuffer());
}

void TextLabel::setStyle(int style) {
    if (m_font)
        m_font->setFontStyle(style);
}

// The font gets the unscaled size here; the scale enters at the next setScale. setSize(12)
// followed by setScale(2) gives a font size of 24.
void TextLabel::setSize(int size) {
    if (m_font)
        m_font->setFontSize(size);
    m_size = size;
}

void TextLabel::setGlowing(bool on) {
    if (m_font)
        m_font->setFontEffect(on ? ES_GLOW : ES_NONE);
}

// A transparency set earlier replaces the colour's own alpha: after setTransparency(0.5) a colour
// with alpha 255 is stored with 127. While m_transparency is -1 the colour keeps its alpha.
void TextLabel::setBackColor(const GColor& color) {
    m_backColor = labelWithTransparency(color, m_transparency);
}

void TextLabel::setFontColor(const GColor& color) {
    m_fontColor = labelWithTransparency(color, m_transparency);
}

void TextLabel::set3DColor(const GColor& color, bool defaultAlpha) {
    m_threeDColor = color;
    if (defaultAlpha)
        m_threeDColor.alpha = 96;
}

void TextLabel::setBlockoutColor(const GColor& color) {
    if (!m_brush)
        return;
    GColor c = labelWithTransparency(color, m_transparency);
    m_brush->setColor(c);
}

// Antialiasing is one bit of the font style, so the other bits are read and kept. setStyle passes
// a whole style, so call this after it.
void TextLabel::setAntialiasing(bool on) {
    if (!m_font)
        return;
    int style = m_font->getFontStyle();
    style = on ? (style | FS_ANTIALIAS) : (style & ~FS_ANTIALIAS);
    m_font->setFontStyle(style);
}

// Values outside 0 to 1 give a negative alpha and change nothing. The glow and shadow colours keep
// their own alpha.
void TextLabel::setTransparency(double t) {
    const int alpha = labelTransparencyAlpha(t);
    if (alpha < 0)
        return;
    m_transparency = alpha;
    m_fontColor.alpha = uint8_t(alpha);
    m_backColor.alpha = uint8_t(alpha);
    if (m_brush) {
        GColor c = m_brush->getColor();
        c.alpha = uint8_t(alpha);
        m_brush->setColor(c);
    }
}

void TextLabel::setToPrintMode(COruUString& text, int mode) {
    labelToPrintMode(text, mode);
}

void TextLabel::setPlace(COruPlace* place) {
    if (!place)
        return;
    m_x = place->x;
    m_y = place->y;
    m_angle = place->angle;
    m_placed = true;
}

bool TextLabel::featureText(IOruFeature* feature, COruUString& text) const {
    if (!labelTextFromFields(feature, m_text, m_field, m_locale, text))
        return false;
    // A fixed text stays as it was typed; the print mode applies to field values.
    if (m_text.length() == 0)
        labelToPrintMode(text, m_printMode);
    return true;
}

int TextLabel::getFeatureName(IOruFeature* feature, COruUString& text) {
    // The label engine sizes a feature's label and then asks for its text:
    // the text just measured is handed over instead of being read again.
    if (feature && feature == m_sizedFeature) {
        // Good for one request: the address could later belong to another feature and must not
        // match again.
        m_sizedFeature = nullptr;
        text = m_sizedText;
        return 1;
    }
    m_sizedFeature = nullptr;
    return featureText(feature, text) ? 1 : 0;
}

int TextLabel::getSize(IOruFeature* feature, double* width, double* height) {
    // Forget the old feature before its text is overwritten, so a failed measurement cannot leave
    // a matching pointer beside the wrong text.
    m_sizedFeature = nullptr;
    COruUString& text = m_sizedText;
    if (!m_graphic || !m_font || !featureText(feature, text))
        return 0;
    double w = 0, h = 0, ox = 0, oy = 0;
    m_font->getTextSize(text.getBuffer(), &w, &h, &ox, &oy);
    const double s = m_scale;
    // At scale 1 a text of 50 by 12 pixels becomes 52 by 14, or 66 by 26 with the box, whose
    // margins are 7 at each side and 6 above and below.
    w += 2 * s + (m_blockout ? 14 * s : 0.0);
    h += 2 * s + (m_blockout ? 12 * s : 0.0);
    m_graphic->Width_Buffer2Map(w);
    m_graphic->Height_Buffer2Map(h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    m_sizedFeature = feature;
    return 1;
}

double TextLabel::getDistance() {
    if (!m_graphic)
        return 0.0;
    double d = m_interval * m_scale;
    m_graphic->Height_Buffer2Map(d);
    return d;
}

void TextLabel::draw(COruUString& text, IOruObject*) {
    if (!m_placed)
        return;
    // The place is used up even when the graphic or font is missing, so a second draw needs a new
    // setPlace.
    m_placed = false;
    if (!m_graphic || !m_font)
        return;
    GIGraphic* g = m_graphic;
    double x = m_x, y = m_y;
    // The place is in map units; from here on all coordinates are buffer pixels.
    g->Map2Buffer(x, y);
    g->setMappingMode(MM_BUFFER);
    g->setFont(m_font);
    const double s = m_scale, a = m_angle;
    const UChar* t = text.getBuffer();

    if (m_blockout && m_brush) {
        // Moving the text in by the margin puts the box corner back on the place. At scale 1 with
        // the place at (100, 60) and a 50 by 12 text, the text starts at (107, 66) and the box
        // spans 100 to 164 by 60 to 84.
        x += 7 * s;
        y += 6 * s;
        double tw = 0, th = 0, ox = 0, oy = 0;
        m_font->getTextSize(t, &tw, &th, &ox, &oy);
        g->setPen(nullptr);
        g->setBrush(m_brush);
        const double l = x - 7 * s, r = x + tw + 7 * s, b = y - 6 * s, top = y + th + 6 * s;
        if (a != 0.0) {
            // The box corners turn about the same point and by the same angle that drawText
            // receives, so box and text stay together.
            const GPoint origin(x, y);
            auto rotated = [&](GPoint* pts) {
                for (int i = 0; i < 4; ++i)
                    pts[i].Rotate(a, origin);
            };
            if (m_threeD) {
                // One brush paints both shadow and box, so its colour is saved and put back before
                // the box is drawn.
                const GColor saved = m_brush->getColor();
                GColor shadow = m_threeDColor;
                m_brush->setColor(shadow);
                GPoint pts[4] = {GPoint(l + 4 * s, top - 4 * s), GPoint(l + 4 * s, b - 4 * s),
                                 GPoint(r + 4 * s, b - 4 * s), GPoint(r + 4 * s, top - 4 * s)};
                rotated(pts);
                g->drawPolygon(pts, 4);
                GColor back = saved;
                m_brush->setColor(back);
            }
            GPoint pts[4] = {GPoint(l, top), GPoint(l, b), GPoint(r, b), GPoint(r, top)};
            rotated(pts);
            g->drawPolygon(pts, 4);
        } else {
            if (m_threeD) {
                const GColor saved = m_brush->getColor();
                GColor shadow = m_threeDColor;
                m_brush->setColor(shadow);
                g->drawRect(l + 4 * s, top - 4 * s, r + 4 * s, b - 4 * s);
                GColor back = saved;
                m_brush->setColor(back);
            }
            g->drawRect(l, top, r, b);
        }
    }

    const bool glowing = m_font->getFontEffect() == ES_GLOW;
    if (m_threeD && !m_blockout) {
        GColor shadow = m_threeDColor;
        m_font->setFontColor(shadow);
        GColor glow(149, uint8_t(m_threeDColor.red / 2), uint8_t(m_threeDColor.green / 2),
                    uint8_t(m_threeDColor.blue / 2));
        m_font->setGlowColor(glow);
        // Whole-pixel offsets: at scale 1.5 a plain text shadow moves by 4 (from 4.5) and 3.
        const double dx = std::trunc(s * (glowing ? 7 : 3));
        const double dy = std::trunc(s * (glowing ? 6 : 2));
        g->drawText(x + dx, y - dy, t, a);
    }
    if (glowing) {
        m_font->setFontColor(m_fontColor);
        m_font->setGlowColor(m_glowColor);
        g->drawText(x, y, t, a);
    }
    if (m_background) {
        const EEffectStyle effect = m_font->getFontEffect();
        // The halo is eight copies shifted by the scale in pixels. They are drawn without the
        // effect, which is restored afterwards because the font is kept for the next label.
        m_font->setFontEffect(ES_NONE);
        m_font->setFontColor(m_backColor);
        const double off[8][2] = {{-s, s}, {s, s}, {-s, -s}, {s, -s},
                                  {-s, 0}, {s, 0}, {0, -s},  {0, s}};
        double copies[16];
        for (int i = 0; i < 8; ++i) {
            copies[2 * i] = x + off[i][0];
            copies[2 * i + 1] = y + off[i][1];
        }
        g->drawTextCopies(copies, 8, t, a);
        m_font->setFontColor(m_fontColor);
        g->drawText(x, y, t, a);
        m_font->setFontEffect(effect);
    } else if (!glowing) {
        // With a glow the text has already been drawn above, so it is not drawn twice.
        m_font->setFontColor(m_fontColor);
        g->drawText(x, y, t, a);
    }
}
