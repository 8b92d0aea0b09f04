#include "VxlEscape.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "COruUString.h"

namespace {

struct VxlEntity {
    UChar c;
    const char16_t* text;
};

// "&" first when escaping (so that no entity written is escaped again) and
// last when undoing (so that "&amp;#9;" stays the text "&#9;").
const VxlEntity kVxlEntities[] = {
    {u'&', u"&amp;"}, {u'\'', u"&apos;"}, {u'"', u"&quot;"}, {u'<', u"&lt;"},
    {u'>', u"&gt;"},  {u'\t', u"&#9;"},   {u'\n', u"&#10;"}, {u'\r', u"&#13;"},
};

bool vxlXmlCharAllowed(UChar c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// Replaces what XML cannot carry.
void vxlReplaceForbidden(COruUString& text) {
    const int32_t n = text.length();
    int32_t i = 0;
    // Most texts hold nothing to replace: look before copying.
    for (; i < n; ++i) {
        const UChar c = text.charAt(i);
        if (!vxlXmlCharAllowed(c) || U16_IS_SURROGATE(c))
            break;
    }
    for (; i < n; ++i) {
        const UChar c = text.charAt(i);
        if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(text.charAt(i + 1))) {
            ++i;
            continue;
        }
        if (!vxlXmlCharAllowed(c) || U16_IS_SURROGATE(c))
            text.setCharAt(i, 0xFFFD);
    }
}

} // namespace

std::string vxlXmlText(const COruUString& text) {
    COruUString copy(text);
    vxlReplaceForbidden(copy);
    vxlEscape(copy);
    return copy.toUTF8();
}

std::string vxlXmlTextUtf8(const char* utf8) {
    COruUString text;
    text.setUTF8String(utf8 ? utf8 : "");
    return vxlXmlText(text);
}

bool vxlNeedsEscape(const COruUString& text) {
    for (const VxlEntity& e : kVxlEntities)
        if (text.indexOf(e.c) >= 0)
            return true;
    return false;
}

void vxlEscape(COruUString& text) {
    if (!vxlNeedsEscape(text))
        return;
    COruUString out;
    const int32_t n = text.length();
    for (int32_t i = 0; i < n; ++i) {
        const UChar c = text.charAt(i);
        const char16_t* entity = nullptr;
        for (const VxlEntity& e : kVxlEntities)
            if (e.c == c)
                entity = e.text;
        if (entity)
            out.append(entity);
        else
            out.append(c);
    }
    static_cast<icu::UnicodeString&>(text) = out;
}

void vxlUnescape(COruUString& text) {
    if (text.indexOf(u'&') < 0)
        return;
    COruUString out;
    const int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        const UChar c = text.charAt(i);
        bool replaced = false;
        if (c == u'&') {
            for (const VxlEntity& e : kVxlEntities) {
                const icu::UnicodeString entity(e.text);
                if (text.compare(i, entity.length(), entity) == 0) {
                    out.append(e.c);
                    i += entity.length();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            out.append(c);
            ++i;
        }
    }
    static_cast<icu::UnicodeString&>(text) = out;
}

void vxlHidePasswords(COruUString& text) {
    // An attribute name "password" in any letter case, preceded by white
    // space; its value runs to the matching quote. Names are compared in
    // place, so letters whose case folding changes the length of the text
    // (elsewhere in the request) do not move the positions.
    static const icu::UnicodeString key(u"password");
    const int32_t keyLength = key.length();
    int32_t at = 1;
    while (at + keyLength <= text.length()) {
        if (!u_isWhitespace(text.charAt(at - 1)) ||
            text.caseCompare(at, keyLength, key, U_FOLD_CASE_DEFAULT) != 0) {
            ++at;
            continue;
        }
        const int32_t length = text.length();
        int32_t p = at + keyLength;
        at = p;
        while (p < length && u_isWhitespace(text.charAt(p)))
            ++p;
        if (p >= length || text.charAt(p) != u'=')
            continue;
        ++p;
        while (p < length && u_isWhitespace(text.charAt(p)))
            ++p;
        if (p >= length || (text.charAt(p) != u'"' && text.charAt(p) != u'\''))
            continue;
        const UChar quote = text.charAt(p);
        const int32_t valueStart = p + 1;
        int32_t valueEnd = valueStart;
        while (valueEnd < length && text.charAt(valueEnd) != quote)
            ++valueEnd;
        text.remove(valueStart, valueEnd - valueStart);
        at = valueStart;
    }
}
