#pragma once

// The font settings shared by the symbols that draw text (true-type
// markers, text markers, scale bars): font name, size, style, colours of
// the text, its outline (halo), glow, shadow and box.

#include "COruUString.h"
#include "GColor.h"

class GIFont;
class GIGraphic;

struct __attribute__((visibility("default"))) SmblText {
    COruUString font{u"Lucida Sans Regular"};
    int size = 12;
    int style = 0;
    GColor color{0, 0, 0};
    bool background = false; // an outline (halo) in backColor
    GColor backColor{255, 255, 255};
    bool glowing = false;
    GColor glowColor{255, 255, 0};
    bool threeD = false;
    GColor threeDColor{128, 64, 64, 64};
    bool blockout = false;
    GColor blockoutColor{255, 255, 255};

    // A font of the graphic with these settings, the opacity and the scale
    // applied (one reference for the caller), or null.
    GIFont* makeFont(GIGraphic* graphic, double opacity, double scale, bool antialias) const;
    // Draws `text` at (x, y) (buffer pixels, the text's lower-left corner),
    // rotated by `angle` degrees counter-clockwise, with its shadow, glow,
    // halo and box. The graphic is in buffer mapping.
    void draw(GIGraphic* graphic, GIFont* font, double x, double y, const UChar* text, double angle,
              double opacity, double scale) const;
};
