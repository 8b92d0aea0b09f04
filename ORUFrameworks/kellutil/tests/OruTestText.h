/*
 * Converts between std::string and the ICU-based strings, with several short names for the same
 * two conversions.
 */
#pragma once

// Text helpers shared by the tests: UTF-8 in, UTF-8 out.

#include <string>

#include "COruUString.h"

inline COruUString U(const std::string& s) {
    COruUString out;
    out.setUTF8String(s.c_str(), static_cast<int>(s.size()));
    return out;
}

inline COruUString ustr(const std::string& s) {
    return U(s);
}

// Null gives an empty string, since std::string must not be built from a null pointer.
inline COruUString u(const char* utf8Text) {
    return U(utf8Text ? utf8Text : "");
}

inline std::string S(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

inline std::string utf8(const icu::UnicodeString& s) {
    return S(s);
}
