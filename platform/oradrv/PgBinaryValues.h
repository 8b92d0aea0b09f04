#pragma once

// Values of a result received in PostgreSQL's binary form, turned into what
// the text form of the same value gives the driver: the text the server's
// output function writes (integers, numeric, row ids) or the bytes
// themselves (bytea, whose text form is hex). A query whose every column is
// of such a type is asked for binary results: no hex to encode and decode,
// half the bytes of its long values on the wire.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace oradrv {

// True for the (base) types whose binary form binaryValue reads.
bool binaryReadable(unsigned typeOid);

// The value of type typeOid in binary form (n bytes at v) as its text form
// would give it; false when the bytes are not a value of that type.
bool binaryValue(unsigned typeOid, const char* v, size_t n, std::string& out);

// A row id (tid) in binary form, the 6 bytes at v, as its text
// "(block,item)" written at out (24 bytes are room for any): its length.
size_t binaryTidText(const char* v, char* out);

// The value of a numeric that is a whole number of at most 16 digits, in
// binary form (n bytes at v); false for any other.
bool binaryNumericInteger(const char* v, size_t n, int64_t& out);

// A network-order integer of the width of T at v.
template <typename T> T fromNetworkOrder(const char* v) {
    T w = 0;
    std::memcpy(&w, v, sizeof w);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if constexpr (sizeof w == 2)
        w = __builtin_bswap16(w);
    else if constexpr (sizeof w == 4)
        w = __builtin_bswap32(w);
    else
        w = __builtin_bswap64(w);
#endif
    return w;
}

// The value of an integer type (int2, int4, int8), or of a numeric that is
// a whole number of at most 16 digits, in binary form (n bytes at v); false
// for any other. Read for every integer cell of a row: the integer types
// here, at the caller.
inline bool binaryInteger(unsigned typeOid, const char* v, size_t n, int64_t& out) {
    switch (typeOid) {
    case 21: // int2
        if (n != 2)
            return false;
        out = static_cast<int16_t>(fromNetworkOrder<uint16_t>(v));
        return true;
    case 23: // int4
        if (n != 4)
            return false;
        out = static_cast<int32_t>(fromNetworkOrder<uint32_t>(v));
        return true;
    case 20: // int8
        if (n != 8)
            return false;
        out = static_cast<int64_t>(fromNetworkOrder<uint64_t>(v));
        return true;
    case 1700: // numeric
        return binaryNumericInteger(v, n, out);
    default:
        return false;
    }
}

// A 64-bit integer as PostgreSQL's binary form of int8: 8 bytes at out,
// the most significant first (in line: a search's binds write sixteen).
inline void putBinaryInt8(int64_t value, char out[8]) {
    const uint64_t v = static_cast<uint64_t>(value);
    for (int b = 0; b < 8; ++b)
        out[b] = static_cast<char>(v >> (56 - 8 * b));
}
// A 64-bit integer's text (an optional minus and decimal digits, nothing
// else) as PostgreSQL's binary form of int8, 8 bytes at out; false when the
// text is not such a number or does not fit.
bool binaryInt8(const std::string& text, char out[8]);

} // namespace oradrv
