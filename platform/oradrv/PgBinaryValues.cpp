// Binary result values as their text forms (PgBinaryValues.h).

#include "PgBinaryValues.h"

#include <charconv>
#include <cstdint>

namespace oradrv {

namespace {

// The base types read here (their oids).
enum BinaryType : unsigned {
    kBinBytea = 17,
    kBinInt8 = 20,
    kBinInt2 = 21,
    kBinInt4 = 23,
    kBinOid = 26,
    kBinTid = 27,
    kBinNumeric = 1700
};

// Network-order integers.
uint32_t be32(const char* p) {
    // Through unsigned char, because a plain char may be signed and a byte such as 0xFF would
    // spread its sign bits.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | uint32_t(u[3]);
}
uint16_t be16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] << 8 | u[1]);
}

template <typename T> void decimal(T v, std::string& out) {
    // Room for any 64-bit integer (at most 20 characters), so the result needs no error check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.assign(buf, r.ptr);
}

// numeric: digit count, weight (of the first base-10000 digit), sign,
// display scale, then the digits; written as the server's numeric_out
// writes it (every digit of the display scale).
// A numeric's head, checked against the value's length.
struct NumericHead {
    int ndigits, weight;
    uint16_t sign;
    int dscale;
};
bool numericHead(const char* v, size_t n, NumericHead& h) {
    if (n < 8)
        return false;
    h.ndigits = static_cast<int16_t>(be16(v));
    h.weight = static_cast<int16_t>(be16(v + 2));
    h.sign = be16(v + 4);
    h.dscale = static_cast<int16_t>(be16(v + 6));
    // The sign test comes first, since a negative count would turn into a huge size_t. Three
    // digits need exactly 14 bytes.
    return h.ndigits >= 0 && n == 8 + 2 * size_t(h.ndigits);
}

// For example, 12345.67 has the digits 1, 2345, 6700, weight 1 and scale 2. Each refusal comes
// before out is touched.
bool numericText(const char* v, size_t n, std::string& out) {
    NumericHead h;
    if (!numericHead(v, n, h) || h.dscale < 0)
        return false;
    const int ndigits = h.ndigits, weight = h.weight, dscale = h.dscale;
    const uint16_t sign = h.sign;
    if (sign == 0xC000) {
        out = "NaN";
        return true;
    }
    if (sign == 0xD000 || sign == 0xF000) {
        out = sign == 0xD000 ? "Infinity" : "-Infinity";
        return true;
    }
    if (sign != 0x0000 && sign != 0x4000)
        return false;
    // Zero groups at either end need not be stored, so a position outside the digits reads as 0.
    auto digit = [&](int d) -> int { return d >= 0 && d < ndigits ? be16(v + 8 + 2 * d) : 0; };
    // A larger group would make four() write characters that are not digits.
    for (int d = 0; d < ndigits; ++d)
        if (digit(d) > 9999)
            return false;
    // Base-10000 digit d as four decimal digits.
    auto four = [&](int d, char f[4]) {
        const int dig = digit(d);
        f[0] = char('0' + dig / 1000);
        f[1] = char('0' + dig / 100 % 10);
        f[2] = char('0' + dig / 10 % 10);
        f[3] = char('0' + dig % 10);
    };
    out.clear();
    if (sign == 0x4000)
        out += '-';
    char f[4];
    int d = 0;
    if (weight < 0) {
        // The first group after the point. 0.00001234 has weight -2, so d starts at -1: that gives
        // 0000, then digit 0 gives 1234.
        d = weight + 1;
        out += '0';
    } else {
        for (d = 0; d <= weight; ++d) {
            four(d, f);
            // The first digit without its leading zeros.
            int k = 0;
            // Stops at the last character, so a zero value still writes one 0.
            while (d == 0 && k < 3 && f[k] == '0')
                ++k;
            out.append(f + k, size_t(4 - k));
        }
    }
    if (dscale > 0) {
        out += '.';
        // Groups come four digits at a time and may pass the scale: for 12345.67 the group 6700 is
        // cut to 67.
        const size_t end = out.size() + size_t(dscale);
        for (int i = 0; i < dscale; ++d, i += 4) {
            four(d, f);
            out.append(f, 4);
        }
        out.resize(end);
    }
    return true;
}

} // namespace

// Must agree with the cases of binaryValue: describeColumns uses this answer when deciding whether
// to ask for binary rows.
bool binaryReadable(unsigned typeOid) {
    switch (typeOid) {
    case kBinBytea:
    case kBinInt2:
    case kBinInt4:
    case kBinInt8:
    case kBinOid:
    case kBinTid:
    case kBinNumeric:
        return true;
    default:
        return false;
    }
}

// On false, out is left as it was; PgRows::cell then takes the raw bytes.
bool binaryValue(unsigned typeOid, const char* v, size_t n, std::string& out) {
    switch (typeOid) {
    case kBinBytea:
        out.assign(v, n);
        return true;
    case kBinInt2:
        if (n != 2)
            return false;
        decimal(static_cast<int16_t>(be16(v)), out);
        return true;
    case kBinInt4:
        if (n != 4)
            return false;
        decimal(static_cast<int32_t>(be32(v)), out);
        return true;
    case kBinInt8:
        if (n != 8)
            return false;
        // The high half comes first; both halves are unsigned, so the low one cannot disturb the
        // high one.
        decimal(static_cast<int64_t>(uint64_t(be32(v)) << 32 | be32(v + 4)), out);
        return true;
    case kBinOid:
        if (n != 4)
            return false;
        decimal(be32(v), out);
        return true;
    case kBinTid: {
        if (n != 6)
            return false;
        char buf[24];
        out.assign(buf, binaryTidText(v, buf));
        return true;
    }
    case kBinNumeric:
        return numericText(v, n, out);
    default:
        return false;
    }
}

size_t binaryTidText(const char* v, char* out) {
    // "(block,item)", written in place.
    char* p = out;
    *p++ = '(';
    p = std::to_chars(p, out + 23, be32(v)).ptr;
    *p++ = ',';
    p = std::to_chars(p, out + 23, be16(v + 4)).ptr;
    *p++ = ')';
    // No terminating NUL is written, so callers need this length. The longest text,
    // (4294967295,65535), has 18 characters.
    return size_t(p - out);
}

bool binaryNumericInteger(const char* v, size_t n, int64_t& out) {
    NumericHead h;
    // Whole numbers only (no digit after the point, none shown), below
    // 10^16: every base-10000 digit lies left of the point.
    if (!numericHead(v, n, h) || h.dscale != 0 || (h.sign != 0x0000 && h.sign != 0x4000) ||
        h.weight > 3 || h.ndigits > h.weight + 1)
        return false;
    const int ndigits = h.ndigits, weight = h.weight;
    const uint16_t sign = h.sign;
    int64_t value = 0;
    for (int d = 0; d <= weight; ++d) {
        // Trailing zero groups may be left out: 10000 can arrive as the single digit 1 with weight
        // 1, and the second pass supplies the zeros.
        const int dig = d < ndigits ? be16(v + 8 + 2 * d) : 0;
        if (dig > 9999)
            return false;
        value = value * 10000 + dig;
    }
    out = sign == 0x4000 ? -value : value;
    return true;
}

bool binaryInt8(const std::string& text, char out[8]) {
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    // Nineteen digits cannot overflow the unsigned sum. A lone minus passes here, with i at 0, and
    // fails the digit test below.
    if (i == text.size() || text.size() - i > 19)
        return false;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + uint64_t(text[i] - '0');
    }
    const bool negative = text[0] == '-';
    // The negative side reaches one further: 9223372036854775808 is accepted only with a minus.
    if (magnitude > (negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1))
        return false;
    // Negated while unsigned, because negating the lowest int64 as a signed value would overflow.
    putBinaryInt8(static_cast<int64_t>(negative ? ~magnitude + 1 : magnitude), out);
    return true;
}

} // namespace oradrv
