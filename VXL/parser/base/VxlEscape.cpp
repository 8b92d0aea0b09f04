#include "VxlEscape.h"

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

} // namespace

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
