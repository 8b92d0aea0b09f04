#pragma once

#include <cstdint>

// Text face of a style: synthetic variations of a glyph set. The offsets,
// outline and underline values are fractions of the text size.
struct hsGTextFace {
    uint32_t flags = 0;
    float boldness = 1.0f;
    float skew = 0.0f;
    float xScale = 1.0f;
    float xOffset = 0.0f;
    float outlineWidth = 0.0f;
    float underlineThickness = 0.0f;
    float underlineOffset = 0.0f;
    float blurA = 0.0f;
    float blurB = 0.0f;

    void reset() { *this = hsGTextFace(); }
    bool operator==(const hsGTextFace& o) const {
        return flags == o.flags && boldness == o.boldness && skew == o.skew && xScale == o.xScale &&
               xOffset == o.xOffset && outlineWidth == o.outlineWidth &&
               underlineThickness == o.underlineThickness && underlineOffset == o.underlineOffset &&
               blurA == o.blurA && blurB == o.blurB;
    }
    bool operator!=(const hsGTextFace& o) const { return !(*this == o); }
};
