/*
 * Turns text into a form an XML document can hold: on a private copy, forbidden characters are
 * replaced first, then markup is escaped, and the result leaves as UTF-8. The UTF-8 entry converts
 * and takes the same path, with null read as empty text.
 */
#include "FSXmlText.h"

#include "COruUString.h"
#include "VxlEscape.h"

namespace {

bool fsXmlCharAllowed(UChar c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// Replaces what XML cannot carry; true when something was replaced.
bool fsXmlReplaceForbidden(COruUString& text) {
    const int32_t n = text.length();
    int32_t i = 0;
    // Most texts hold nothing to replace: look before copying.
    for (; i < n; ++i) {
        const UChar c = text.charAt(i);
        if (!fsXmlCharAllowed(c) || U16_IS_SURROGATE(c))
            break;
    }
    if (i == n)
        return false;
    bool replaced = false;
    // Goes on from the first suspect index. A valid pair such as D83D DE00 is stepped over whole;
    // a lone D83D becomes U+FFFD.
    for (; i < n; ++i) {
        const UChar c = text.charAt(i);
        if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(text.charAt(i + 1))) {
            ++i;
            continue;
        }
        if (!fsXmlCharAllowed(c) || U16_IS_SURROGATE(c)) {
            text.setCharAt(i, 0xFFFD);
            replaced = true;
        }
    }
    return replaced;
}

} // namespace

std::string fsXmlText(const COruUString& text) {
    COruUString copy(text);
    fsXmlReplaceForbidden(copy);
    vxlEscape(copy);
    return copy.toUTF8();
}

std::string fsXmlTextUtf8(const char* utf8) {
    COruUString text;
    text.setUTF8String(utf8 ? utf8 : "");
    return fsXmlText(text);
}
