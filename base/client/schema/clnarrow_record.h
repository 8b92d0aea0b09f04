// The narrow (char) accessors of a description record's texts, in the
// process's default code page: a getter fills a UTF-16 buffer of its own
// through the traced UTF-16 getter and converts it into the caller's buffer
// of `units` bytes; a setter checks that a connection is open, the text's
// length in characters (min to units - 1), converts it and calls the traced
// UTF-16 setter. -65 for a null buffer or text, -66 for a length out of
// range, -13 for memory; other codes as they came.
#pragma once

#include <cstring>
#include <vector>

#include "cpgcnv.h"
#include "zelconn.h"
#include "zelerror.h"

namespace clnarrow {

inline int code(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

template <class Get> int get(CHAR* out, int units, Get get_wide) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<WCHAR> wide(static_cast<size_t>(units), 0);
    int rc = get_wide(wide.data());
    return rc != 0 ? rc : code(ZES_fromWChars(out, wide.data(), nullptr, units, nullptr));
}

// A text of a call on connection c converted through the connection's code
// page into units units (the terminator included): -65 for a null text, the
// handle's code, or the conversion's.
inline int widen(ZE_CONNECTION c, const CHAR* text, int units, std::vector<WCHAR>* out) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZES_connection_okA(c);
    if (rc != 0)
        return rc;
    out->assign(static_cast<size_t>(units) + 1, 0);
    return code(ZES_toWChars(out->data(), text, &c->converter, units, nullptr));
}

// As set, for a record whose setters need no open connection.
template <class Set>
int set_unconnected(const CHAR* text, size_t min, int units, bool null_is_empty, Set set_wide) {
    if (text == nullptr && null_is_empty)
        text = "";
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = std::strlen(text);
    if (n < min || n > static_cast<size_t>(units - 1))
        return ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR> wide(static_cast<size_t>(units), 0);
    const int rc = code(ZES_toWChars(wide.data(), text, nullptr, units, nullptr));
    return rc != 0 ? rc : set_wide(wide.data());
}

// null_is_empty: a null text sets an empty one.
template <class Set>
int set(const CHAR* text, size_t min, int units, bool null_is_empty, Set set_wide) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : set_unconnected(text, min, units, null_is_empty, set_wide);
}

} // namespace clnarrow
