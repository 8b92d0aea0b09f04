// The tag paths of XML indexes (dbxpath_tag.h).
#include "dbxpath_tag.h"

#include <unicode/uchar.h>

#include "codepage.h"

namespace {

// Validates a path in one left-to-right pass, cutting it into elements at each slash and stopping
// at the first failure, whose position goes to *at. The word-character test supplies the step
// width, so a surrogate pair is never split.
enum { kUnsupported = -346, kEmptyElement = -355, kBadToken = -356 };

bool nameMark(char16_t c) {
    for (const char16_t* m = u"_.:-@*#!$"; *m != 0; ++m)
        if (*m == c)
            return true;
    return false;
}

} // namespace

bool zel_xpath_word_char(const std::u16string& s, size_t i, size_t* width) {
    *width = 1;
    const char16_t c = s[i];
    // An unpaired surrogate fails this test and is judged below as a single unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
        *width = 2;
        // D835 DC00 gives 0x10000 + 0xD400 + 0 = 0x1D400.
        const UChar32 cp = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        return u_isalnum(cp) != 0;
    }
    // Zero-width and bidirectional control characters count as part of a name too.
    return ZES_wisalnum(c) != 0 || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E);
}

int zel_xpath_validate_path(const std::u16string& p, size_t* at) {
    size_t i = 0;
    bool descendant = false;
    if (p.compare(0, 2, u"//") == 0) {
        descendant = true;
        i = 2;
    } else if (!p.empty() && p[0] == u'/') {
        i = 1;
    }
    for (;;) {
        const size_t start = i;
        while (i < p.size() && p[i] != u'/') {
            size_t width = 1;
            if (!zel_xpath_word_char(p, i, &width) && !nameMark(p[i])) {
                *at = i;
                return kBadToken;
            }
            i += width;
        }
        const std::u16string element = p.substr(start, i - start);
        // "/", "/a/" and "///a" all end up here.
        if (element.empty()) {
            *at = i;
            return kEmptyElement;
        }
        const bool last = i >= p.size();
        const bool afterDescendant = start >= 2 && p[start - 1] == u'/' && p[start - 2] == u'/';
        if (element == u"." || (element == u"*" && !(last && afterDescendant))) {
            *at = i;
            return kUnsupported;
        }
        if (last)
            return 0;
        ++i; // the "/"
        if (i < p.size() && p[i] == u'/') {
            // One "//" is allowed per path, so "//a//b" is refused.
            if (descendant) {
                *at = i;
                return kBadToken;
            }
            descendant = true;
            ++i;
        }
    }
}
