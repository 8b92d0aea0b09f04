#pragma once

#include <cstdint>

// A colour: alpha, red, green, blue bytes in this order; 255 alpha is opaque.
class GColor {
  public:
    GColor() = default;
    GColor(uint8_t r, uint8_t g, uint8_t b) : alpha(255), red(r), green(g), blue(b) {}
    GColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : alpha(a), red(r), green(g), blue(b) {}
    GColor(const GColor&) = default;
    GColor& operator=(const GColor&) = default;

    void SetRGB(uint8_t r, uint8_t g, uint8_t b) {
        red = r;
        green = g;
        blue = b;
    }
    void SetARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        alpha = a;
        red = r;
        green = g;
        blue = b;
    }
    bool operator==(const GColor& o) const {
        return alpha == o.alpha && red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const GColor& o) const { return !(*this == o); }

    uint8_t alpha = 255;
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
};

// A colour as the drawing code keeps it: 16 bits per channel (byte x 257).
struct GColor16 {
    uint16_t alpha = 0xFFFF, red = 0, green = 0, blue = 0;

    static GColor16 from(const GColor& c) {
        GColor16 k;
        k.alpha = uint16_t(c.alpha * 257);
        k.red = uint16_t(c.red * 257);
        k.green = uint16_t(c.green * 257);
        k.blue = uint16_t(c.blue * 257);
        return k;
    }
    // The high byte of each channel (the 8-bit colour it stands for).
    GColor to8() const {
        return GColor(uint8_t(alpha >> 8), uint8_t(red >> 8), uint8_t(green >> 8),
                      uint8_t(blue >> 8));
    }
    // The low byte of each channel.
    GColor toColor() const {
        return GColor(uint8_t(alpha & 0xFF), uint8_t(red & 0xFF), uint8_t(green & 0xFF),
                      uint8_t(blue & 0xFF));
    }
};
