// The small pieces every listing prints with: the prefix, one labelled line
// (prefix, label and colon, blanks up to the listing's label width, value),
// printf into a string, fixed-size text fields, dates and the indentation one
// level deeper. Used by the listing sources of this folder only.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "zellist.h"

namespace zlist {

inline const char* prefixOf(const char* prefix) {
    return prefix != nullptr ? prefix : "";
}

// A null label: blanks as wide as the label column (a continued value).
inline void line(FILE* f, const char* prefix, int width, const char* label,
                 const std::string& value) {
    std::string head = label != nullptr ? std::string(label) + ":" : std::string();
    std::fputs(prefixOf(prefix), f);
    std::fputs(head.c_str(), f);
    for (int i = static_cast<int>(head.size()); i < width; ++i)
        std::fputc(' ', f);
    std::fputs(value.c_str(), f);
    std::fputc('\n', f);
}

// At most 511 bytes.
inline std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// A fixed-size text field (not necessarily terminated) as UTF-8, bare or
// quoted.
template <size_t N> std::string text(const WCHAR (&field)[N], bool quoted) {
    WCHAR copy[N + 1];
    std::memcpy(copy, field, sizeof field);
    copy[N] = 0;
    return quoted ? ZES_sstr(copy) : SSTR(copy);
}

inline std::string timeText(int64_t seconds) {
    char text[128] = "";
    ZES_timestr(static_cast<time_t>(seconds), text, sizeof text, "%c");
    return text;
}

// The prefix two columns deeper.
inline std::string deeper(const char* prefix) {
    std::string p = prefixOf(prefix);
    std::vector<char> out(p.size() * 8 + 16, '\0');
    S_mk_indent(p.c_str(), out.data(), 2);
    return out.data();
}

} // namespace zlist
