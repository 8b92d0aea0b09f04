// Trimming, quote-aware search, case and name checks of engine texts.
#include <cctype>
#include <cstring>

#include "zelwstr.h"

namespace {
template <typename C> bool zesIsTrimUnit(C c) {
    return c == ' ' || c == '\n' || c == '\t';
}

template <typename C> C* zesTrim(C* s, size_t length) {
    if (s == nullptr)
        return nullptr;
    size_t end = length;
    while (end > 0 && zesIsTrimUnit(s[end - 1]))
        --end;
    s[end] = 0;
    size_t start = 0;
    while (start < end && zesIsTrimUnit(s[start]))
        ++start;
    if (start > 0)
        std::memmove(s, s + start, (end - start + 1) * sizeof(C));
    return s;
}
} // namespace

WCHAR* ZES_wstr_remove_trailing_blank(WCHAR* s) {
    if (s == nullptr)
        return s;
    size_t n = ZES_wstrlen(s);
    while (n > 1 && s[n - 1] == ' ')
        --n;
    s[n] = 0;
    return s;
}

WCHAR* ZES_RemoveSpaces(WCHAR* s) {
    return s == nullptr ? nullptr : zesTrim(s, ZES_wstrlen(s));
}
char* ZES_RemoveSpacesA(char* s) {
    return s == nullptr ? nullptr : zesTrim(s, std::strlen(s));
}

WCHAR* ZES_dstrchr(const WCHAR* s, WCHAR c, WCHAR open, WCHAR close) {
    if (s == nullptr)
        return nullptr;
    bool inside = false;
    for (const WCHAR* p = s; *p != 0; ++p) {
        if (!inside) {
            if (*p == c)
                return const_cast<WCHAR*>(p);
            if (*p == open)
                inside = true;
        } else if (*p == close) {
            inside = false;
        }
    }
    return nullptr;
}

WCHAR* ZES_dstrrchr(const WCHAR* s, WCHAR c, WCHAR open, WCHAR close) {
    if (s == nullptr)
        return nullptr;
    size_t n = ZES_wstrlen(s);
    bool inside = false;
    for (size_t i = n; i > 0; --i) {
        const WCHAR* p = s + i - 1;
        if (!inside) {
            if (*p == c)
                return const_cast<WCHAR*>(p);
            if (*p == close)
                inside = true;
        } else if (*p == open) {
            inside = false;
        }
    }
    return nullptr;
}

char* ZES_UpperCase(char* s) {
    if (s == nullptr)
        return s;
    for (char* p = s; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::islower(c))
            *p = static_cast<char>(std::toupper(c));
    }
    return s;
}

char* ZES_LowerCase(char* s) {
    if (s == nullptr)
        return s;
    for (char* p = s; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isupper(c))
            *p = static_cast<char>(std::tolower(c));
    }
    return s;
}

int ZES_name_check(const char* name, int mode) {
    static const char kAllowed[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    if (name == nullptr || name[0] == '\0')
        return -1;
    size_t limit = mode == 1 ? 32 : 14;
    size_t n = std::strlen(name);
    if (n > limit)
        return -1;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (mode == 1 && c > 127)
            continue;
        if (std::strchr(kAllowed, c) == nullptr)
            return -1;
    }
    return 0;
}
