// libFuzzer harness of the driver's reader of PostgreSQL's binary result
// values: the first byte picks the type (bytea, int2, int4, int8, oid, tid,
// numeric, or one the reader does not take), the rest is the value as the
// server sent it. Whatever the bytes, the reader ends without a fault; a
// value it takes reads as the text form of its type (a bytea as its bytes,
// integers in decimal, a row id as "(block,item)", a numeric as the server's
// numeric_out writes it), and a whole number it hands back is that text's.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PgBinaryValues.h"

namespace {

const unsigned kTypes[] = {17, 21, 23, 20, 26, 27, 1700, 25};

[[noreturn]] void fail(const char* what, unsigned type, const std::string& text) {
    std::fprintf(stderr, "binary value fuzz: type %u: %s: %.200s\n", type, what, text.c_str());
    std::abort();
}

bool digits(const std::string& s, size_t from, size_t to) {
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// NaN, an infinity, or an optional minus, digits and an optional point with
// digits.
bool numericForm(const std::string& s) {
    if (s == "NaN" || s == "Infinity" || s == "-Infinity")
        return true;
    size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    const size_t point = s.find('.', i);
    const size_t whole = point == std::string::npos ? s.size() : point;
    if (!digits(s, i, whole))
        return false;
    return point == std::string::npos || digits(s, point + 1, s.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const unsigned type = kTypes[data[0] % (sizeof kTypes / sizeof *kTypes)];
    const char* v = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    std::string text;
    const bool read = oradrv::binaryValue(type, v, n, text);
    if (read && !oradrv::binaryReadable(type))
        fail("a type read that the reader does not take", type, text);
    int64_t whole = 0;
    const bool isWhole = oradrv::binaryInteger(type, v, n, whole);
    if (isWhole) {
        if (!read)
            fail("a whole number of a value that does not read", type, text);
        int64_t back = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || back != whole)
            fail("the whole number is not the value's text", type, text);
    }
    if (!read)
        return 0;
    switch (type) {
    case 17:
        if (text != std::string(v, n))
            fail("bytea changed", type, text);
        break;
    case 21:
    case 23:
    case 20:
    case 26: {
        int64_t back = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size())
            fail("an integer that is not decimal", type, text);
        break;
    }
    case 27:
        if (text.size() < 5 || text.front() != '(' || text.back() != ')' ||
            text.find(',') == std::string::npos)
            fail("a row id not as (block,item)", type, text);
        break;
    case 1700:
        if (!numericForm(text))
            fail("a numeric not as numeric_out writes it", type, text);
        break;
    default:
        fail("a value of a type the reader does not take", type, text);
    }
    return 0;
}
