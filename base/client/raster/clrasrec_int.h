// What the raster description calls share: the checks they begin with and
// the copies of texts into and out of fixed slots.
#pragma once

#include <cstddef>
#include <cstring>

#include "zelconn.h"
#include "zelerror.h"
#include "zeltypes.h"

namespace clrasrec {

// The units of a text up to its terminator, never past room.
inline size_t units(const WCHAR* text, size_t room) {
    size_t n = 0;
    while (n < room && text[n] != 0)
        ++n;
    return n;
}

// A slot's text copied out, terminated.
template <size_t N> void copyOut(WCHAR* out, const WCHAR (&slot)[N]) {
    const size_t n = units(slot, N - 1);
    std::memcpy(out, slot, n * sizeof(WCHAR));
    out[n] = 0;
}

// A text of fewer than N units into a slot: 0, -65 or -66 (min units at
// least).
template <size_t N> int copyIn(WCHAR (&slot)[N], const WCHAR* text, size_t min) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = units(text, N);
    if (n < min || n >= N)
        return ZE_INVALID_PARAM_VALUE;
    std::memset(slot, 0, sizeof slot);
    std::memcpy(slot, text, n * sizeof(WCHAR));
    return 0;
}

// The connection check, then the record's tag check.
template <class Ok> int enter(Ok ok) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ok();
}

} // namespace clrasrec
