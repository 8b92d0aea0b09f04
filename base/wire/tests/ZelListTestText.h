// What the listing tests share: a listing run into a memory file and read
// back as text, and a fixed-size text field filled from UTF-16.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zeltypes.h"

namespace zlisttest {

// Runs list(FILE*) into a memory file and gives what it wrote.
template <typename F> std::string listed(F list) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    list(f);
    std::fclose(f);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

// The field zeroed, then the text copied in (shorter than the field).
template <size_t N> void setField(WCHAR (&field)[N], const std::u16string& text) {
    std::memset(field, 0, sizeof field);
    std::copy(text.begin(), text.end(), field);
}

} // namespace zlisttest
