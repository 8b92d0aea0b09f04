/*
 * Walks zero-terminated UTF-16 texts one unit at a time; null texts are tolerated except by the
 * comparison.
 */
#include "hsUStr.h"

#include <unicode/uchar.h>

const UChar* hs_strrchr(const UChar* s, UChar c) {
    if (!s || !*s)
        return nullptr;
    const UChar* p = s;
    while (*p)
        ++p;
    for (--p; p > s; --p)
        if (*p == c)
            return p;
    return nullptr;
}

int hs_stricmp(const UChar* a, const UChar* b) {
    for (;; ++a, ++b) {
        const int ca = u_tolower(*a), cb = u_tolower(*b);
        // Equal units with `a` at its end mean `b` has ended too, so neither is read past its
        // terminator.
        if (ca != cb || *a == 0)
            return ca - cb;
    }
}

int hs_strlen(const UChar* s) {
    int n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

int hs_strlcpy(UChar* dst, const UChar* src, int units) {
    if (!dst || units <= 0)
        return 0;
    int n = 0;
    if (src)
        for (; n < units - 1 && src[n]; ++n)
            dst[n] = src[n];
    dst[n] = 0;
    return n;
}
