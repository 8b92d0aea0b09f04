#pragma once

#include <cstdint>

// The paint attribute that goes with a style when text or shapes are drawn:
// the colour (16 bits a channel), the flags (1: antialiasing) and the effect
// drawn with text (0 none, 1 glow, 2 drop shadow).
struct hsGAttribute {
    enum { kAntialias = 1 };
    enum { kNoEffect = 0, kGlow = 1, kDropShadow = 2 };

    uint16_t alpha = 0xFFFF, red = 0, green = 0, blue = 0;
    unsigned long flags = 0;
    int effect = kNoEffect;

    bool antialias() const { return (flags & kAntialias) != 0; }
};
