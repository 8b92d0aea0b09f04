/*
 * Draws a route number over a shield picture, with an optional recoloured copy of the picture as
 * its shadow. init() supplies the graphic and the font, so the font setters have no effect on
 * drawing before it. For a map label, getFeatureName() yields the text, getSize() the space
 * needed, and setPlace() arms a single draw(). Map and legend drawing both end in drawThis(),
 * which works in buffer units.
 */
#include "RasterShieldLabel.h"

#include "COruPlace.h"
#include "GIBuffer.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "GImage.h"
#include "GRect.h"
#include "LabelSymbolText.h"
#include "OruObjectImpl.h"

namespace {

const UChar kRasterShieldFont[] = u"Lucida Sans Regular";

} // namespace

RasterShieldLabel::RasterShieldLabel() = default;

RasterShieldLabel::~RasterShieldLabel() {
    oruRelease(m_font);
    oruRelease(m_image);
    oruRelease(m_shadowImage);
    oruRelease(m_graphic);
}

void RasterShieldLabel::init(GIGraphic* graphic) {
    oruRelease(m_font);
    oruRelease(m_graphic);
    if (!graphic)
        return;
    graphic->addRef();
    m_graphic = graphic;
    m_font = graphic->createFont();
    if (m_font)
        m_font->setFont(kRasterShieldFont, 12, 17, ES_NONE);
}

// The new image is referenced before the old one is released, so passing the image already held
// cannot destroy it in between.
void RasterShieldLabel::setImage(GImage* image) {
    if (image)
        image->addRef();
    oruRelease(m_image);
    m_image = image;
    if (!image)
        return;
    oruRelease(m_shadowImage);
    // The shadow is a separate copy because recolouring overwrites its pixels; the picture itself
    // must stay unchanged.
    m_shadowImage = image->Copy();
    recolourShadow();
}

// Every covered pixel of the shadow takes the shadow colour and alpha;
// transparent pixels stay transparent. Pixels are red, green, blue, alpha.
void RasterShieldLabel::recolourShadow() {
    if (!m_shadowImage || !m_shadowImage->getImage())
        return;
    for (int y = 0; y < m_shadowImage->getHeight(); ++y) {
        // Each row starts from the row stride instead of running on from the last pixel, so
        // padding at the end of a row is skipped.
        unsigned char* p =
            m_shadowImage->getImage() + size_t(y) * size_t(m_shadowImage->getBytesPerRow());
        for (int x = 0; x < m_shadowImage->getWidth(); ++x, p += 4) {
            if (p[3] == 0)
                continue;
            p[0] = m_shadowColor.red;
            p[1] = m_shadowColor.green;
            p[2] = m_shadowColor.blue;
            // Partly covered pixels get the same alpha as solid ones: with a shadow alpha of 96,
            // pixels of alpha 20 and 255 both become 96.
            p[3] = m_shadowColor.alpha;
        }
    }
}

void RasterShieldLabel::set3DColor(const GColor& color, bool defaultAlpha) {
    m_shadowColor = color;
    if (defaultAlpha)
        m_shadowColor.alpha = 96;
    recolourShadow();
}

void RasterShieldLabel::setFont(const COruUString& name) {
    if (m_font)
        m_font->setFontName(name.getBuffer());
}

void RasterShieldLabel::setFontStyle(int style) {
    if (m_font)
        m_font->setFontStyle(style);
}

void RasterShieldLabel::setFontColor(const GColor& color) {
    if (!m_font)
        return;
    GColor c = color;
    m_font->setFontColor(c);
}

void RasterShieldLabel::setFontSize(int size) {
    if (m_font)
        m_font->setFontSize(size);
    // The unscaled size is kept for setScale() to multiply: size 10 followed by scale 2 gives a
    // font size of 20.
    m_size = size;
}

void RasterShieldLabel::setScale(double factor, double) {
    m_scale = factor;
    if (m_font)
        m_font->setFontSize(m_size * factor);
}

void RasterShieldLabel::setPlace(COruPlace* place) {
    if (!place)
        return;
    m_x = place->x;
    m_y = place->y;
    m_placed = true;
}

// Outside mode 2 the digits are gathered from the whole value, not just the first run: "A12-B3"
// gives "123". A value without digits is used whole. The print mode is applied last, to whichever
// text was chosen.
int RasterShieldLabel::getFeatureName(IOruFeature* feature, COruUString& text) {
    text.remove();
    COruUString value;
    if (!labelFieldValue(feature, m_field, value))
        return 0;
    if (m_labelMode != 2) {
        for (int32_t i = 0; i < value.length(); ++i)
            if (value.charAt(i) >= '0' && value.charAt(i) <= '9')
                text.append(value.charAt(i));
    }
    if (text.length() == 0)
        text = value;
    labelToPrintMode(text, m_printMode);
    return 1;
}

// The size depends on the picture and scale alone, not on the feature or its text. It is worked
// out in buffer units, then converted to map units; either output pointer may be null.
int RasterShieldLabel::getSize(IOruFeature*, double* width, double* height) {
    // Without a picture there is nothing to place.
    if (!m_graphic || !m_image)
        return 0;
    double w = m_image->getWidth() * m_scale, h = m_image->getHeight() * m_scale;
    m_graphic->Width_Buffer2Map(w);
    m_graphic->Height_Buffer2Map(h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

void RasterShieldLabel::setLegendMarkSize(double width, double height) {
    // Sizes given in map mode are converted here, once, because drawLegendMark() uses the stored
    // values as buffer units.
    if (m_graphic && m_graphic->getMappingMode() == MM_MAP) {
        m_graphic->Width_Map2Buffer(width);
        m_graphic->Height_Map2Buffer(height);
    }
    m_legendWidth = width;
    m_legendHeight = height;
}

void RasterShieldLabel::getPreferedLegendMarkSize(double& width, double& height) {
    if (!m_image) {
        width = height = -1.0;
        return;
    }
    width = m_image->getWidth();
    height = m_image->getHeight();
}

void RasterShieldLabel::drawLegendMark(double x, double y, GIBuffer* buffer) {
    if (!m_graphic)
        return;
    TOruRef<GIBuffer> previous(m_graphic->getBuffer());
    if (buffer)
        m_graphic->setBuffer(buffer);
    // drawThis() leaves the graphic in buffer mode, so the caller's mode is remembered here and
    // put back after drawing.
    const EMappingMode mode = m_graphic->getMappingMode();
    if (mode == MM_MAP) {
        m_graphic->Map2Buffer(x, y);
        m_graphic->setMappingMode(MM_BUFFER);
    }
    double w = m_legendWidth, h = m_legendHeight;
    // A negative legend width selects the picture's own size for both dimensions.
    if (m_legendWidth < 0 && m_image) {
        w = m_image->getWidth();
        h = m_image->getHeight();
    }
    drawThis(x, y, COruUString(u"215"), true, w, h);
    m_graphic->setMappingMode(mode);
    if (previous)
        m_graphic->setBuffer(previous.get());
}

void RasterShieldLabel::draw(COruUString& text, IOruObject*) {
    if (!m_placed)
        return;
    // The place is used up even if nothing gets drawn, so each draw needs its own setPlace() and a
    // repeated call does nothing.
    m_placed = false;
    if (!m_graphic)
        return;
    double x = m_x, y = m_y;
    m_graphic->Map2Buffer(x, y);
    drawThis(x, y, text, false, 0.0, 0.0);
}

// (x, y) is the lower left corner, with y growing upwards. A legend mark fills w by h; otherwise w
// and h are ignored and the picture's size times the scale is used.
void RasterShieldLabel::drawThis(double x, double y, const COruUString& text, bool legend, double w,
                                 double h) {
    if (!m_image || !m_graphic)
        return;
    GIGraphic* g = m_graphic;
    g->setMappingMode(MM_BUFFER);
    const double iw = m_image->getWidth(), ih = m_image->getHeight();
    double right, top;
    EImgAlignment alignment;
    if (legend) {
        right = x + w;
        top = y + h;
        alignment = IA_STRETCH;
    } else {
        right = x + iw * m_scale;
        top = y + ih * m_scale;
        // At scale 1 the rectangle already has the picture's size, so no stretching is asked for.
        alignment = m_scale == 1.0 ? IA_CENTER : IA_STRETCH;
    }
    // The shadow goes first so that the picture covers it, leaving a rim 3 units to the right and
    // below whatever the scale.
    if (m_threeD && m_shadowImage) {
        GRect shadow(x + 3, top - 3, right + 3, y - 3);
        g->drawImage(shadow, m_shadowImage, alignment, m_antialiasing, false, false);
    }
    GRect rect(x, top, right, y);
    g->drawImage(rect, m_image, alignment, m_antialiasing, false, false);
    if (!m_font)
        return;
    double tw = 0, th = 0, ox = 0, oy = 0;
    m_font->getTextSize(text.getBuffer(), &tw, &th, &ox, &oy);
    double dx, dy;
    if (legend) {
        if (m_textX < 0) {
            dx = 0.5 * w;
            dy = 0.5 * h;
        } else {
            // The text position is in picture pixels and follows the stretch: position 10 on a
            // picture 40 wide drawn 80 wide gives 20. The test avoids dividing by an empty
            // picture's size.
            dx = iw > 0 ? w * m_textX / iw : 0.0;
            dy = ih > 0 ? h * m_textY / ih : 0.0;
        }
    } else if (m_textX < 0) {
        dx = 0.5 * iw * m_scale;
        dy = 0.5 * ih * m_scale;
    } else {
        dx = m_textX * m_scale;
        dy = m_textY * m_scale;
    }
    g->setFont(m_font);
    // dx and dy mark the middle of the text, so half its measured size is taken off: a dx of 20
    // with text 18 wide starts it at x + 11.
    g->drawText(x + dx - 0.5 * tw, y + dy - 0.5 * th, text.getBuffer(), 0.0);
}
