/*
 * Draws route shields as filled outlines sized to the length of their text. init() creates the
 * font, pens and brushes from the stored settings, and most setters update both the stored value
 * and the live object if there is one. getFeatureName() extracts the number, getSize() reports the
 * space, and setPlace() arms a single draw(). Map labels and legend samples meet in drawThis(),
 * which takes its proportions from getSizes() and offsetFactor() and then builds the outline for
 * the current type.
 */
#include "ShieldLabel.h"

#include <algorithm>
#include <cmath>

#include "COruPlace.h"
#include "GIBrush.h"
#include "GIBuffer.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "GIPen.h"
#include "GRect.h"
#include "LabelSymbolText.h"
#include "OruObjectImpl.h"

namespace {

const UChar kShieldFont[] = u"Lucida Sans Regular";

// Width factors by character count.
const double gC_interstate[] = {1.0, 1.0, 1.0, 1.0, 0.8, 0.8, 0.8, 0.8, 0.7, 0.7, 0.7, 0.5, 0.4};
// Indexed directly by character count. drawThis() applies these from 6 characters on and uses the
// last entry, 0.5, for 15 or more.
const double gC_usroad[] = {1.0, 1.0, 1.0, 0.8, 0.8, 0.7, 0.7, 0.7,
                            0.7, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.5};
// For this table and the next, drawThis() uses entries 4 to 9 by count and entry 11 for every
// longer text.
const double gC_mexican[] = {1.0, 1.0, 1.0, 1.0, 0.8, 0.8, 0.7, 0.7, 0.6, 0.65, 0.65, 0.65, 0.57};
const double gC_oval[] = {1.0, 1.0, 1.0, 1.0, 0.8, 0.8, 0.7, 0.7, 0.6, 0.6, 0.6, 0.6, 0.6};

} // namespace

ShieldLabel::ShieldLabel() = default;

ShieldLabel::~ShieldLabel() {
    releaseDrawing();
}

// Shared by the destructor and init(), so a second init() gives back the first set of drawing
// objects before making new ones.
void ShieldLabel::releaseDrawing() {
    oruRelease(m_font);
    oruRelease(m_borderPen);
    oruRelease(m_topBrush);
    oruRelease(m_bottomBrush);
    oruRelease(m_middlePen);
    oruRelease(m_shadowBrush);
    oruRelease(m_graphic);
}

void ShieldLabel::init(GIGraphic* graphic) {
    releaseDrawing();
    if (!graphic)
        return;
    graphic->addRef();
    m_graphic = graphic;
    m_font = graphic->createFont();
    if (m_font)
        m_font->setFont(kShieldFont, 12, 49, ES_NONE);
    m_borderPen = graphic->createPen();
    m_bottomBrush = graphic->createBrush();
    m_topBrush = graphic->createBrush();
    m_middlePen = graphic->createPen();
    m_shadowBrush = graphic->createBrush();
    if (m_shadowBrush) {
        GColor shadow(96, 50, 50, 50);
        m_shadowBrush->setSolid(shadow, true);
    }
    // Colours stored before init() had no pens or brushes to go to; this passes them on to the new
    // ones.
    applyColours();
}

void ShieldLabel::applyColours() {
    // Pen widths are whole numbers, cut off rather than rounded: scale 2.7 gives width 2.
    const int width = int(std::trunc(m_scale));
    if (m_font)
        m_font->setFontColor(m_textColor);
    if (m_bottomBrush)
        m_bottomBrush->setSolid(m_bottomColor, false);
    if (m_topBrush)
        m_topBrush->setSolid(m_topColor, false);
    if (m_middlePen)
        m_middlePen->setType(PT_SOLID, m_middleColor, width, true, 8);
    if (m_borderPen)
        m_borderPen->setType(PT_SOLID, m_borderColor, width, true, 8);
}

// Choosing a type replaces the top, middle, bottom and text colours, so individual colours have to
// be set after it. The range test relies on the enum values from SH_USROAD to SH_MEXICAN being
// contiguous.
void ShieldLabel::setType(EShType type) {
    m_type = type;
    const GColor black(255, 0, 0, 0);
    if (type == SH_INTERSTATE) {
        m_topColor = m_red;
        m_middleColor = black;
        m_bottomColor = m_blue;
        m_textColor = GColor(255, 250, 250, 250);
    } else if (type >= SH_USROAD && type <= SH_MEXICAN) {
        m_topColor = m_white;
        m_middleColor = m_red;
        m_bottomColor = m_red;
        m_textColor = black;
    } else {
        m_topColor = m_red;
        m_middleColor = black;
        m_bottomColor = m_blue;
        m_textColor = black;
    }
    // The palette text colours are opaque, so the current transparency is applied to them again.
    m_textColor = labelWithTransparency(m_textColor, m_transparency);
    applyColours();
}

// Needs init() first: without a border pen the colour is not kept.
void ShieldLabel::setBorderColor(const GColor& color) {
    if (!m_borderPen)
        return;
    GColor c = color;
    m_borderPen->setColor(c);
}

void ShieldLabel::setTopColor(const GColor& color) {
    m_topColor = color;
    if (m_topBrush)
        m_topBrush->setSolid(m_topColor, false);
}

void ShieldLabel::setMiddleColor(const GColor& color) {
    m_middleColor = color;
    if (m_middlePen)
        m_middlePen->setColor(m_middleColor);
}

void ShieldLabel::setBottomColor(const GColor& color) {
    m_bottomColor = color;
    if (m_bottomBrush)
        m_bottomBrush->setSolid(m_bottomColor, false);
}

void ShieldLabel::setFont(const COruUString& name) {
    if (m_font)
        m_font->setFontName(name.getBuffer());
}

void ShieldLabel::setFontStyle(int style) {
    if (m_font)
        m_font->setFontStyle(style);
}

void ShieldLabel::setFontColor(const GColor& color) {
    m_textColor = color;
    if (m_font)
        m_font->setFontColor(m_textColor);
}

void ShieldLabel::setSize(int size) {
    if (m_font)
        m_font->setFontSize(size);
    m_size = size;
}

// The font size is always computed from the unscaled m_size, so repeated calls don't compound:
// with size 12, factor 2 gives 24 and a following factor 1 gives 12 again.
void ShieldLabel::setScale(double factor, double) {
    m_scale = factor;
    if (m_font)
        m_font->setFontSize(m_size * factor);
    const int width = int(std::trunc(factor));
    if (m_middlePen)
        m_middlePen->setWidth(width);
    if (m_borderPen)
        m_borderPen->setWidth(width);
}

void ShieldLabel::setAntialiasing(bool on) {
    for (GIPen* p : {m_borderPen, m_middlePen})
        if (p)
            p->setAntialiasing(on);
    for (GIBrush* b : {m_topBrush, m_bottomBrush, m_shadowBrush})
        if (b)
            b->setAntialiasing(on);
    if (m_font) {
        // For the font, antialiasing is one bit of the style, so the style is read, changed in
        // that bit and written back to keep the other flags.
        int style = m_font->getFontStyle();
        style = on ? (style | FS_ANTIALIAS) : (style & ~FS_ANTIALIAS);
        m_font->setFontStyle(style);
    }
}

void ShieldLabel::set3DColor(const GColor& color, bool defaultAlpha) {
    if (!m_shadowBrush)
        return;
    GColor c = color;
    if (defaultAlpha)
        c.alpha = 96;
    m_shadowBrush->setColor(c);
}

void ShieldLabel::setMinSize(int n) {
    // Keeps the minimum between 1 and 10: 0 becomes 1 and 15 becomes 10. getSizes() and drawThis()
    // treat shorter texts as if they had this many characters.
    m_minSize = n <= 0 ? 1 : (n > 10 ? 10 : n);
}

void ShieldLabel::setTransparency(double t) {
    const int alpha = labelTransparencyAlpha(t);
    // A negative alpha means the value was not accepted, and everything stays as it was.
    if (alpha < 0)
        return;
    m_transparency = alpha;
    auto penAlpha = [alpha](GIPen* p) {
        if (p) {
            GColor c = p->getColor();
            c.alpha = uint8_t(alpha);
            p->setColor(c);
        }
    };
    auto brushAlpha = [](GIBrush* b, int a) {
        if (b) {
            GColor c = b->getColor();
            c.alpha = uint8_t(a);
            b->setColor(c);
        }
    };
    penAlpha(m_borderPen);
    penAlpha(m_middlePen);
    brushAlpha(m_topBrush, alpha);
    brushAlpha(m_bottomBrush, alpha);
    // The shadow's full strength is 96, not 255, so it fades in proportion: a t of 0.5 gives 48.
    brushAlpha(m_shadowBrush, int(t * 96.0));
    // The stored colours take the alpha too; otherwise the next applyColours() would bring back
    // the old one.
    m_topColor.alpha = m_bottomColor.alpha = m_middleColor.alpha = uint8_t(alpha);
    m_textColor.alpha = uint8_t(alpha);
    if (m_font)
        m_font->setFontColor(m_textColor);
}

void ShieldLabel::setPlace(COruPlace* place) {
    if (!place)
        return;
    m_x = place->x;
    m_y = place->y;
    m_placed = true;
}

// Outside mode 2 only the first run of digits counts: "A12-B3" gives "12". A value without digits
// returns 0, so such a feature gets no label.
int ShieldLabel::getFeatureName(IOruFeature* feature, COruUString& text) {
    COruUString value;
    text.remove();
    if (!labelFieldValue(feature, m_field, value) || value.length() == 0)
        return 0;
    if (m_labelMode == 2) {
        text = value;
    } else {
        // The first run of decimal digits.
        int32_t i = 0;
        while (i < value.length() && !(value.charAt(i) >= '0' && value.charAt(i) <= '9'))
            ++i;
        while (i < value.length() && value.charAt(i) >= '0' && value.charAt(i) <= '9')
            text.append(value.charAt(i++));
    }
    return text.length() > 0 ? 1 : 0;
}

// Gives half the width (a) and half the height (b) of a shield. A row of fives is measured in
// place of the text, so that texts of equal length get equal shields whatever their digits.
// Without a font both stay 0.
void ShieldLabel::getSizes(const COruUString& text, double& a, double& b) {
    a = b = 0.0;
    if (!m_font)
        return;
    int n = std::min(int(text.length()), 159);
    n = std::max(n, m_minSize);
    COruUString fives;
    for (int i = 0; i < n; ++i)
        fives.append(UChar('5'));
    double w = 0, h = 0, ox = 0, oy = 0;
    m_font->getTextSize(fives.getBuffer(), &w, &h, &ox, &oy);
    // Three characters measuring 30 by 10 give a = 16.125 and b = 14. Short texts get relatively
    // more room: two characters 20 wide give a = 12.5, and one character 10 wide gives a = 10.
    a = 0.5 * w * 1.075;
    b = 1.4 * h;
    if (n == 1)
        a = w;
    else if (n == 2)
        a = 0.5 * w * 1.25;
}

// Tells how far along the text's width the shield's centre lies. Texts starting with 1 move it
// right of the middle: "1" gives 0.65, "10" gives 0.6, "101" gives 0.55.
double ShieldLabel::offsetFactor(const COruUString& text) {
    if (text.length() > 0 && text.charAt(0) == '1')
        return text.length() > 2 ? 0.55 : 0.7 - 0.05 * text.length();
    return 0.5;
}

int ShieldLabel::getSize(IOruFeature* feature, double* width, double* height) {
    COruUString text;
    if (!m_graphic || !getFeatureName(feature, text))
        return 0;
    // Trimmed as in draw(), so the reported size belongs to the text that will be drawn.
    text.trim();
    if (text.length() == 0)
        return 0;
    double a = 0, b = 0;
    getSizes(text, a, b);
    const double a2 = 1.15 * a;
    // Above three characters the height follows the width: a = 20 gives a2 = 23, so the label is
    // 46 wide and 50.6 high before conversion to map units.
    const double basis = text.length() > 3 ? 1.1 * a2 : b;
    double w = 2 * a2, h = 2 * basis;
    m_graphic->Width_Buffer2Map(w);
    m_graphic->Height_Buffer2Map(h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

void ShieldLabel::draw(COruUString& text, IOruObject*) {
    if (!m_placed)
        return;
    // Cleared before anything can fail, so one setPlace() allows one draw() at most.
    m_placed = false;
    if (!m_graphic)
        return;
    // The trimming is done on a copy, which leaves the caller's string as it was.
    COruUString t(text);
    t.trim();
    double x = m_x, y = m_y;
    m_graphic->Map2Buffer(x, y);
    drawThis(x, y, t);
}

void ShieldLabel::drawLegendMark(double x, double y, GIBuffer* buffer) {
    if (!m_graphic)
        return;
    TOruRef<GIBuffer> previous(m_graphic->getBuffer());
    if (buffer)
        m_graphic->setBuffer(buffer);
    if (m_borderPen)
        m_borderPen->setAntialiasing(false);
    if (m_shadowBrush)
        m_shadowBrush->setAntialiasing(false);
    const EMappingMode mode = m_graphic->getMappingMode();
    if (mode == MM_MAP)
        m_graphic->Map2Buffer(x, y);
    static const char16_t* const samples[] = {u"10", u"202", u"3", u"60", u"12"};
    // The samples are ordered by type value. Clamping keeps the index inside the array for an
    // unknown type, for which drawThis() then draws nothing.
    const int kind = m_type < 0 ? 0 : (m_type > 4 ? 4 : int(m_type));
    drawThis(x, y, COruUString(samples[kind]));
    if (m_borderPen)
        m_borderPen->setAntialiasing(true);
    if (m_shadowBrush)
        m_shadowBrush->setAntialiasing(true);
    m_graphic->setMappingMode(mode);
    if (previous)
        m_graphic->setBuffer(previous.get());
}

// The caller chooses the pen beforehand: null for shadows, which have no outline, and the border
// pen for the shield. m_graphic is used unchecked, so it must be set.
void ShieldLabel::fillShape(GPoint* pts, int n, bool spline, GIBrush* brush) {
    m_graphic->setBrush(brush);
    if (spline)
        m_graphic->drawSplineArea(pts, n);
    else
        m_graphic->drawPolygon(pts, n);
}

// (x, y) is the lower left corner of the label in buffer units, with y growing upwards. The text
// position is settled first and the outline is then built around it.
void ShieldLabel::drawThis(double x, double y, const COruUString& text) {
    if (!m_graphic || !m_font || m_type < SH_INTERSTATE || m_type > SH_MEXICAN)
        return;
    GIGraphic* g = m_graphic;
    g->setFont(m_font);
    int n = int(text.length());
    double W = 0, H = 0;
    getSizes(text, W, H);
    // Tests the real length, before n is raised to the minimum size; a short text with a large
    // minimum therefore gets wider but not taller.
    if (n >= 4)
        H = 1.1 * W;
    double X = x + W, Y = y + H;
    double w5 = 0, h5 = 0, tw = 0, th = 0, ox = 0, oy = 0;
    m_font->getTextSize(u"5", &w5, &h5, &ox, &oy);
    m_font->getTextSize(text.getBuffer(), &tw, &th, &ox, &oy);
    // The text starts on whole units: a centre of 50 and a width of 21 give 39.5, which becomes
    // 40.
    const GPoint P(std::trunc(X - 0.5 * tw + 0.5), std::trunc(Y - 0.5 * th + 0.5));
    const double gx = offsetFactor(text);
    // The centre is recomputed from the rounded text start, so outline and text stay aligned. With
    // the start at 40 and a width of 21, a factor of 0.5 gives 50.5 and 0.55 gives 51.55.
    X = tw * gx + std::trunc(X - 0.5 * tw + 0.5);
    Y = 0.5 * th + std::trunc(Y - 0.5 * th + 0.5);
    if (n < m_minSize)
        n = m_minSize;

    // M is how far the sides reach from the centre, in units of W, and L places the lower curve in
    // units of H. Three characters give M = 1.9 and L = 0.37. Both grow with the count, while W
    // already grows with it, so the tables damp M for long texts.
    double M = 0.3 * n / 3 + 1.6;
    double L = 0.27 * n / 3 + 0.1;
    // The factor is squared for 4 to 9 characters: five give 2.1 * 0.64 = 1.344. From 10 on it is
    // applied once, and to L as well: twelve give M = 1.4 and L = 0.59.
    if (m_type == SH_INTERSTATE) {
        if (n >= 4 && n <= 9)
            M *= gC_interstate[n] * gC_interstate[n];
        else if (n >= 10) {
            M *= gC_interstate[11];
            L *= gC_interstate[11];
        }
    } else if (m_type == SH_USROAD) {
        if (n >= 6 && n <= 14)
            M *= gC_usroad[n];
        else if (n >= 15)
            M *= gC_usroad[15];
    } else if (m_type == SH_OVAL || m_type == SH_MEXICAN) {
        // Six characters give 2.2 * 0.7 = 1.54 for both shapes; ten give 1.56 for the oval and
        // 1.69 for the other.
        const double* table = m_type == SH_OVAL ? gC_oval : gC_mexican;
        if (n >= 4 && n <= 9)
            M *= table[n];
        else if (n >= 10)
            M *= table[11];
    }

    g->setMappingMode(MM_BUFFER);
    const double s = m_scale;
    // Shifts the outline right by 5 and down by 4, times the scale. The output array must hold
    // count points.
    auto shadowOf = [&](const GPoint* pts, int count, GPoint* out) {
        for (int i = 0; i < count; ++i)
            out[i] = GPoint(pts[i].x + 5 * s, pts[i].y - 4 * s);
    };

    switch (m_type) {
    case SH_INTERSTATE: {
        // The points mirror each other about X, and the last repeats the first to close the
        // outline.
        GPoint p[22] = {GPoint(X, Y - H),
                        GPoint(X + 0.2 * W, Y - H),
                        GPoint(X + M * W, Y - L * H),
                        GPoint(X + W, Y + H),
                        GPoint(X + 0.875 * W, Y + H),
                        GPoint(X + 5.0 / 6.0 * W, Y + H),
                        GPoint(X + 0.8 * W, Y + H),
                        GPoint(X + 0.8 * W, Y + 0.7 * H),
                        GPoint(X + 0.1 * W, Y + 0.7 * H),
                        GPoint(X + 0.1 * W, Y + H),
                        GPoint(X + 0.04 * W, Y + H),
                        GPoint(X - 0.04 * W, Y + H),
                        GPoint(X - 0.1 * W, Y + H),
                        GPoint(X - 0.1 * W, Y + 0.7 * H),
                        GPoint(X - 0.8 * W, Y + 0.7 * H),
                        GPoint(X - 0.8 * W, Y + H),
                        GPoint(X - 5.0 / 6.0 * W, Y + H),
                        GPoint(X - 0.875 * W, Y + H),
                        GPoint(X - W, Y + H),
                        GPoint(X - M * W, Y - L * H),
                        GPoint(X - 0.2 * W, Y - H),
                        GPoint(X, Y - H)};
        if (m_threeD) {
            GPoint sh[22];
            shadowOf(p, 22, sh);
            g->setPen(nullptr);
            fillShape(sh, 22, true, m_shadowBrush);
        }
        g->setPen(m_borderPen);
        // The whole shield is filled with the bottom colour first; the part above the band is then
        // painted over with the top colour under a clip rectangle.
        fillShape(p, 22, true, m_bottomBrush);
        const double band = Y + 8.0 / 15.0 * H;
        GRect clip(X - 2 * W, Y + 2 * H, X + 2 * W, band);
        g->setClipRect(clip);
        fillShape(p, 22, true, m_topBrush);
        g->setPen(m_middlePen);
        // Clipping to the outline lets the dividing line be drawn far too long, 2 * W each way,
        // and still end at the shield's edge.
        g->setClipSpline(p, 22);
        g->drawLineSeg(X - 2 * W, band, X + 2 * W, band);
        g->setPen(m_borderPen);
        // The clip must be lifted here, or it would also cut the text drawn at the end.
        g->setClipFull();
        break;
    }
    case SH_USROAD: {
        const double a = W / 1.5, b = H / 1.5;
        const double k = 1 / 1.41, D = 0.2 * k, v = M;
        // Only the bottom middle, the right side and the top middle are listed, as points 0 to 15.
        GPoint p[31] = {GPoint(X, Y - 1.25 * b),
                        GPoint(X + 0.05 * k * a, Y - (1 - 0.3 * k) * b),
                        GPoint(X + v * (0.6 - D) * a, Y - (1 + D) * b),
                        GPoint(X + 0.8 * v * a, Y - 0.8 * b),
                        GPoint(X + v * (0.8 + D) * a, Y - (1 - D) * b),
                        GPoint(X + v * a, Y - 0.05 * b),
                        GPoint(X + v * a, Y),
                        GPoint(X + v * a, Y + 0.05 * b),
                        GPoint(X + v * (0.6 - D) * a, Y + (0.8 - D) * b),
                        GPoint(X + v * a, Y + 0.9 * b),
                        GPoint(X + v * (0.9 - D) * a, Y + (0.8 + D) * b),
                        GPoint(X + v * (0.7 + D) * a, Y + (1.2 - D) * b),
                        GPoint(X + 0.7 * v * a, Y + 1.2 * b),
                        GPoint(X + v * (0.7 - D) * a, Y + (1 - D) * b),
                        GPoint(X + v * D * a, Y + (1 - D) * b),
                        GPoint(X, Y + 1.2 * b)};
        // Points 0 to 14 are mirrored about X into 30 down to 16: with X = 100, a point at 130
        // gets a partner at 70. Point 15, the top middle, stays single, and point 30 falls on
        // point 0, closing the outline.
        for (int i = 0; i <= 14; ++i)
            p[30 - i] = GPoint(X - (p[i].x - X), p[i].y);
        if (m_threeD) {
            GPoint sh[31];
            shadowOf(p, 31, sh);
            g->setPen(nullptr);
            fillShape(sh, 31, true, m_shadowBrush);
        }
        g->setPen(m_borderPen);
        fillShape(p, 31, true, m_topBrush);
        break;
    }
    case SH_RECT: {
        // From four characters on H has been raised to 1.1 * W, so a larger divisor keeps the box
        // flat: W = 20 gives H = 22, a half height of about 12.2 and a half width of 21.6.
        const double gg = n >= 4 ? 1.8 : 1.5, hh = n >= 4 ? 1.08 : 1.2;
        GPoint c1(X - hh * W, Y + H / gg), c2(X + hh * W, Y - H / gg);
        if (m_threeD) {
            GPoint s1(c1.x + 5 * s, c1.y - 4 * s), s2(c2.x + 5 * s, c2.y - 4 * s);
            g->setPen(nullptr);
            g->setBrush(m_shadowBrush);
            g->drawRect(s1, s2);
        }
        g->setPen(m_borderPen);
        g->setBrush(m_topBrush);
        g->drawRect(c1, c2);
        break;
    }
    case SH_OVAL: {
        // The sides reach M / 1.3 of W, about 1.46 for three characters, beyond the shoulders at
        // 0.8 * W, which rounds the ends.
        const double h = H / 1.3, m = M / 1.3;
        GPoint p[13] = {
            GPoint(X, Y - h),     GPoint(X + 0.8 * W, Y - h),     GPoint(X + m * W, Y - 0.6 * h),
            GPoint(X + m * W, Y), GPoint(X + m * W, Y + 0.6 * h), GPoint(X + 0.8 * W, Y + h),
            GPoint(X, Y + h),     GPoint(X - 0.8 * W, Y + h),     GPoint(X - m * W, Y + 0.6 * h),
            GPoint(X - m * W, Y), GPoint(X - m * W, Y - 0.6 * h), GPoint(X - 0.8 * W, Y - h),
            GPoint(X, Y - h)};
        if (m_threeD) {
            GPoint sh[13];
            shadowOf(p, 13, sh);
            g->setPen(nullptr);
            fillShape(sh, 13, true, m_shadowBrush);
        }
        g->setPen(m_borderPen);
        fillShape(p, 13, true, m_topBrush);
        break;
    }
    case SH_MEXICAN: {
        // W / 1.6 offsets the base value of M: three characters give a half width of about 1.19 *
        // W.
        const double w = W / 1.6;
        GPoint p[14] = {GPoint(X, Y - H),
                        GPoint(X - M * w, Y - 0.4 * H),
                        GPoint(X - M * w, Y + 0.4 * H),
                        GPoint(X - 0.5 * M * w, Y + 0.4 * H),
                        GPoint(X - 0.5 * M * w, Y + 0.6 * H),
                        GPoint(X - 0.8 * M * w, Y + 0.6 * H),
                        GPoint(X - 0.65 * M * w, Y + H),
                        GPoint(X + 0.65 * M * w, Y + H),
                        GPoint(X + 0.8 * M * w, Y + 0.6 * H),
                        GPoint(X + 0.5 * M * w, Y + 0.6 * H),
                        GPoint(X + 0.5 * M * w, Y + 0.4 * H),
                        GPoint(X + M * w, Y + 0.4 * H),
                        GPoint(X + M * w, Y - 0.4 * H),
                        GPoint(X, Y - H)};
        if (m_threeD) {
            GPoint sh[14];
            shadowOf(p, 14, sh);
            g->setPen(nullptr);
            fillShape(sh, 14, false, m_shadowBrush);
        }
        g->setPen(m_borderPen);
        // Drawn as a polygon, not a spline, so the corners and the notch between the upper and
        // lower parts stay sharp.
        fillShape(p, 14, false, m_topBrush);
        break;
    }
    }
    // Drawn last to lie on top of the fill, at the rounded start and not at the shifted centre.
    g->drawText(P.x, P.y, text.getBuffer(), 0.0);
}
