/*
 * Builds a font from the text settings and paints one string in layers: box, shadow, halo, then
 * the text itself. A caller gets a font from makeFont, may measure with it, and hands the same
 * font to draw, which takes the font's current colour as the text colour. Opacity is worked into a
 * copy of each colour as it is used, so the stored settings stay unchanged.
 */
#include "SmblText.h"

#include "GIBrush.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "GraphicEnums.h"
#include "OruObjectImpl.h"

namespace {

GColor smblTextAlpha(const GColor& c, double opacity) {
    GColor out = c;
    // Adding 0.5 rounds to nearest: alpha 255 at opacity 0.5 gives 128. Opacity must lie in 0 to 1
    // for the result to fit the byte.
    out.alpha = uint8_t(c.alpha * opacity + 0.5);
    return out;
}

} // namespace

GIFont* SmblText::makeFont(GIGraphic* graphic, double opacity, double scale, bool antialias) const {
    if (!graphic)
        return nullptr;
    GIFont* f = graphic->createFont();
    if (!f)
        return nullptr;
    const int st = style | (antialias ? FS_ANTIALIAS : 0);
    if (!f->setFont(font.getBuffer(), size, st, glowing ? ES_GLOW : ES_NONE))
        f->setFont(u"Lucida Sans Regular", size, st, glowing ? ES_GLOW : ES_NONE);
    // setFont was given the unscaled whole-number size; the scaled one, such as 12 * 1.5 = 18,
    // replaces it here.
    f->setFontSize(size * (scale > 0 ? scale : 1.0));
    GColor c = smblTextAlpha(color, opacity);
    f->setFontColor(c);
    if (glowing) {
        GColor g = smblTextAlpha(glowColor, opacity);
        f->setGlowColor(g);
    }
    return f;
}

void SmblText::draw(GIGraphic* g, GIFont* f, double x, double y, const UChar* text, double angle,
                    double opacity, double scale) const {
    if (!g || !f || !text)
        return;
    g->setFont(f);
    const double s = scale > 0 ? scale : 1.0;
    if (blockout) {
        double tw = 0, th = 0, ox = 0, oy = 0;
        f->getTextSize(text, &tw, &th, &ox, &oy);
        TOruRef<GIBrush> brush(g->createBrush());
        if (brush) {
            GColor b = smblTextAlpha(blockoutColor, opacity);
            brush->setSolid(b, true);
            g->setPen(nullptr);
            g->setBrush(brush.get());
            g->drawRect(x - 3 * s, y + th + 3 * s, x + tw + 3 * s, y - 3 * s);
        }
    }
    // The layers below recolour the shared font, so its text colour is saved here and put back
    // before the last drawText. That also lets one font serve several draw calls.
    const GColor own = f->getFontColor();
    if (threeD) {
        GColor shadow = smblTextAlpha(threeDColor, opacity);
        f->setFontColor(shadow);
        g->drawText(x + 2 * s, y - 2 * s, text, angle);
    }
    if (background) {
        GColor halo = smblTextAlpha(backColor, opacity);
        f->setFontColor(halo);
        static const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                          {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
        for (const auto& o : offsets)
            g->drawText(x + o[0], y + o[1], text, angle);
    }
    GColor c = own;
    f->setFontColor(c);
    g->drawText(x, y, text, angle);
}
