#include "ColorParser.h"

#include <new>

#include "COruUString.h"

namespace {

// The decimal number at the start of `text` from `from` (blanks skipped, an
// optional sign, digits up to the first other character; none reads 0),
// held to 0..255.
uint8_t colorPart(const COruUString& text, int32_t from, int32_t to) {
    int32_t i = from;
    while (i < to && (text.charAt(i) == u' ' || text.charAt(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < to && (text.charAt(i) == u'-' || text.charAt(i) == u'+')) {
        negative = text.charAt(i) == u'-';
        ++i;
    }
    int value = 0;
    for (; i < to && text.charAt(i) >= u'0' && text.charAt(i) <= u'9'; ++i) {
        value = value * 10 + (text.charAt(i) - u'0');
        if (value > 255)
            value = 256; // anything larger is as much as the full channel
    }
    if (negative)
        return 0;
    return static_cast<uint8_t>(value > 255 ? 255 : value);
}

} // namespace

GColor colorParserValue(const COruUString& text) {
    GColor color(0, 0, 0);
    const int32_t n = text.length();
    const int32_t first = text.indexOf(u',');
    if (first < 0)
        return color;
    const int32_t second = text.indexOf(u',', first + 1);
    if (second < 0 || second + 1 >= n)
        return color;
    int32_t third = text.indexOf(u',', second + 1);
    if (third < 0)
        third = n;
    color.SetRGB(colorPart(text, 0, first), colorPart(text, first + 1, second),
                 colorPart(text, second + 1, third));
    return color;
}

GColor* colorParser(const COruUString* text) {
    if (!text)
        return nullptr;
    return new (std::nothrow) GColor(colorParserValue(*text));
}
