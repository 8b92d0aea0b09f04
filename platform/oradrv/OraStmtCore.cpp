/*
 * Carries one prepared statement between the caller's buffers and PostgreSQL: bound values become
 * text or integer parameters, and result cells become the C types, lengths, indicators and return
 * codes of the caller's arrays. prepare sets up one slot per bind, execute fills the parameters
 * and hands them to run, and a query's rows then leave through fetchRows while block and RETURNING
 * results go back through temporary defines. Piecewise values interrupt execute or a fetch with
 * kNeedData; the caller asks pieceInfo for the target, answers with setPiece and repeats the call.
 * Failures leave their code and text in err_ and come back as a status.
 */
#include "OraStmtCore.h"

#include "CorpusRecord.h"
#include "KeptTranslations.h"

#include "SqlTokens.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace oradrv {

namespace {

// Whether the n bytes at s are all plain ASCII: eight at a time, a short
// text's last eight (or four) read over the ones before them.
bool allAscii(const char* s, size_t n) {
    // The bytes are only ORed together here and tested once at the end, so there is no branch per
    // byte. With n = 0 nothing is read and the answer is true.
    uint64_t high = 0;
    if (n >= 8) {
        size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            uint64_t w = 0;
            std::memcpy(&w, s + k, 8);
            high |= w;
        }
        // The last read starts at n - 8 and overlaps bytes already seen, which an OR does not
        // mind. For n = 11 the reads cover bytes 0 to 7 and 3 to 10, never past the end.
        if (k < n) {
            uint64_t w = 0;
            std::memcpy(&w, s + n - 8, 8);
            high |= w;
        }
    } else if (n >= 4) {
        uint32_t a = 0, b = 0;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        high = a | b;
    } else {
        for (size_t k = 0; k < n; ++k)
            high |= static_cast<unsigned char>(s[k]);
    }
    // A byte outside ASCII has its top bit set, and the mask picks that bit out of all eight lanes
    // at once. The four-byte and single-byte paths fill only the low lanes, so the same mask
    // serves them.
    return (high & UINT64_C(0x8080808080808080)) == 0;
}

// The n ASCII bytes at s widened into UTF-16 units at dst (2n bytes, any
// alignment), in the machine's byte order: sixteen at a time where the
// processor has the instructions for it, a short text's last eight (or
// four) written over the units before them.
void widenAscii(const char* s, size_t n, char* dst) {
    // The caller must have checked that the bytes are ASCII, because a byte of 0x80 or more would
    // be widened to the unit of the same number instead of being decoded. dst needs room for 2n
    // bytes and must not overlap s.
    size_t k = 0;
#ifdef __SSE2__
    // (SSE2 machines are little-endian: a byte and a zero are its unit.)
    const __m128i zero = _mm_setzero_si128();
    auto sixteen = [&](size_t at) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * at), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * at + 16), _mm_unpackhi_epi8(b, zero));
    };
    auto eight = [&](size_t at) {
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * at), _mm_unpacklo_epi8(b, zero));
    };
    auto four = [&](size_t at) {
        int32_t w = 0;
        std::memcpy(&w, s + at, 4);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(w), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 2 * at), b);
    };
    if (n >= 16) {
        for (; k + 16 <= n; k += 16)
            sixteen(k);
        // The remainder is done by one more full step that ends exactly at n. For n = 20 the steps
        // start at 0 and 4; units 4 to 15 are written twice with the same values, and nothing
        // outside the 2n bytes is touched.
        if (k < n)
            sixteen(n - 16);
        return;
    }
    if (n >= 8) {
        eight(0);
        eight(n - 8);
        return;
    }
    if (n >= 4) {
        four(0);
        four(n - 4);
        return;
    }
#endif
    // Texts under four bytes end up here, as does any length when SSE2 is not available. The
    // two-byte memcpy is needed because dst may be unaligned.
    for (; k < n; ++k) {
        const char16_t w = static_cast<unsigned char>(s[k]);
        std::memcpy(dst + 2 * k, &w, 2);
    }
}

// Element i of a caller's side array (indicators, lengths, return codes). A skip of zero or less
// means the elements are packed, so the step is the element's own size; a null base gives null,
// which callers test before they write.
template <class T> T* at(T* base, int32_t skip, uint32_t i) {
    if (!base)
        return nullptr;
    size_t step = skip > 0 ? static_cast<size_t>(skip) : sizeof(T);
    return reinterpret_cast<T*>(reinterpret_cast<char*>(base) + step * i);
}

// The returned length of row `row` into the define's length arrays.
void putLength(const DefineSpec& s, uint32_t row, size_t n) {
    // The two arrays are independent: a define may have either, both or none. The narrow one holds
    // the low 16 bits of the length only, so a length of 70000 is exact just in the 32-bit array.
    if (uint16_t* rlen = at(s.rlen, s.rlenSkip, row))
        *rlen = static_cast<uint16_t>(n);
    if (uint32_t* wide = at(s.rlen4, s.rlen4Skip, row))
        *wide = static_cast<uint32_t>(n);
}

// The same stepping as at(), but for values, whose packed step is the bound size rather than the
// size of a C type. base must not be null here, so callers check it first.
char* valueAt(void* base, int32_t skip, int32_t size, uint32_t i) {
    size_t step = skip > 0 ? static_cast<size_t>(skip) : static_cast<size_t>(size);
    return static_cast<char*>(base) + step * i;
}

// The types whose data is text in a character set. They are converted between UTF-8 and the
// buffer's character set, while other types are copied or decoded as binary.
bool isCharType(uint16_t t) {
    return t == ext::CHR || t == ext::STR || t == ext::VCS || t == ext::AFC || t == ext::LNG ||
           t == ext::CLOB;
}

// Drops one leading colon and upper-cases the rest, so that ":id", "id" and "ID" name the same
// bind. Bind lookups and the matching of returned columns to binds both rely on this one form.
std::string upperName(std::string_view s) {
    if (!s.empty() && s[0] == ':')
        s.remove_prefix(1);
    return sqlcompat::upperText(s);
}

// Decimal text of a double that reads back as the same double.
std::string doubleText(double v) {
    // Seventeen significant digits are enough to tell any two doubles apart, at the cost of longer
    // texts: 0.1 is written as 0.10000000000000001.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Whether a bind's characters are UTF-16: by its character-set id when it
// has one, else by its charset and the session's default.
bool bindUtf16(const BindSpec& s, bool utf16Default) {
    // An id of 0 means none was given. charsetOfId leaves cs untouched for an id it does not know,
    // so the bind's charset stays in force then; bindByPos has already refused such ids.
    Charset cs = s.charset;
    if (s.charsetId != 0)
        charsetOfId(s.charsetId, cs);
    return cs == Charset::Utf16 || (cs == Charset::Session && utf16Default);
}

} // namespace

// The output is written only when the id is known. Id 0 counts as known and means the session's
// default, which lets bindByPos check an id that was never set with the same call.
bool charsetOfId(uint16_t id, Charset& out) {
    switch (id) {
    case 0:
        out = Charset::Session;
        return true;
    case 1000: // UTF16
    case 2000: // AL16UTF16
        out = Charset::Utf16;
        return true;
    case 871: // UTF8
    case 873: // AL32UTF8
        out = Charset::Utf8;
        return true;
    default:
        return false;
    }
}

// The elements of a one-dimensional array in PostgreSQL's text form.
std::vector<Cell> arrayElements(const std::string& text) {
    // Reading starts after the first brace, so anything before it is passed over, and text without
    // a brace gives no elements. For {1,NULL,"a\"b"} the cells are 1, a NULL, and a"b.
    std::vector<Cell> out;
    size_t i = text.find('{');
    if (i == std::string::npos)
        return out;
    ++i;
    while (i < text.size() && text[i] != '}') {
        Cell c;
        if (text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash makes the next character literal, which keeps an escaped quote from
                // ending the element. The quoted form is never NULL, so "NULL" in quotes is the
                // four-letter text and "" is an empty value.
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                c.data += text[i++];
            }
            ++i;
            c.null = false;
        } else {
            size_t end = text.find_first_of(",}", i);
            if (end == std::string::npos)
                end = text.size();
            c.data = text.substr(i, end - i);
            // Only the unquoted word is a NULL. Its text is cleared so that a NULL cell carries no
            // data.
            c.null = c.data == "NULL";
            if (c.null)
                c.data.clear();
            i = end;
        }
        out.push_back(std::move(c));
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    // The plain ASCII a text starts with (all of most statements' texts) is
    // narrowed as it is, sixteen units at a time where the processor has the
    // instructions for it; the rest is encoded from the first unit past it.
    out.resize(s.size());
    size_t i = 0;
    const char16_t* in = s.data();
    char* o = out.empty() ? nullptr : &out[0];
#ifdef __SSE2__
    // Masks the bits above the lowest seven of a unit; a unit is ASCII exactly when all of them
    // are zero.
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        // Both halves are ORed and tested together, so one unit beyond ASCII anywhere in the
        // sixteen stops the fast loop. The plain loop below then takes the ASCII units in front of
        // it.
        const __m128i beyond = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, zero)) != 0xFFFF)
            break;
        // Packing saturates at 255, but the units were just shown to be below 0x80, so they are
        // narrowed unchanged. The sixteen bytes fit because out was sized to one byte per input
        // unit.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < s.size() && in[i] < 0x80; ++i)
        o[i] = static_cast<char>(in[i]);
    // Cuts the string back to the ASCII prefix that was really written. The loop after it appends,
    // so leaving the full size would put zero bytes between the prefix and the rest.
    out.resize(i);
    for (; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point and skips the second unit. D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which is written as the four bytes F0 9F
            // 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so the replacement character
            // takes its place and the conversion goes on.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // The replacement character is the default result, so a stray continuation byte or an
        // impossible lead byte yields one U+FFFD and uses up one byte.
        uint32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
        }
        if (n > 1) {
            // A sequence that runs past the end of the text gives one replacement character for
            // its lead byte; the bytes after it are looked at again on their own.
            if (i + n > s.size()) {
                n = 1;
            } else {
                // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes,
                // 0x0F for three, 0x07 for four. E2 82 AC becomes 2, then 0x82, then 0x20AC.
                c = b & (0x7F >> n);
                for (size_t k = 1; k < n; ++k) {
                    unsigned char cb = static_cast<unsigned char>(s[i + k]);
                    if ((cb & 0xC0) != 0x80) {
                        c = 0xFFFD;
                        // The broken sequence ends before the byte that did not continue it, so
                        // that byte starts the next character. E2 41 gives U+FFFD and then the
                        // letter A.
                        n = k;
                        break;
                    }
                    c = (c << 6) | (cb & 0x3F);
                }
            }
        }
        i += n;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Code points above 0xFFFF do not fit one unit and are split: the upper ten bits go to
            // the high surrogate and the lower ten to the low one.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    return out;
}

int OraStatement::prepare(std::u16string_view oracleSql) {
    // The UTF-8 string is a temporary that lives until the inner call returns, so the callee has
    // to copy any text it wants to keep.
    return prepare(std::string_view(toUtf8(oracleSql)));
}

// Builds the error with its code padded to five digits, as Oracle prints it: 1722 gives the prefix
// "ORA-01722: ". The number is kept apart from the text so callers can compare it.
OraError oraError(int32_t code, std::string_view message) {
    char head[24];
    std::snprintf(head, sizeof head, "ORA-%05d: ", static_cast<int>(code));
    return OraError{code, head + std::string(message)};
}

// Encodes decimal text as an Oracle NUMBER: an exponent byte and up to 20 base-100 digits.
// Surrounding blanks, a sign and an exponent are accepted; any other trailing character fails. out
// and len are set only on success. For 1.5 the digits 15 with exp10 1 become the pairs 1 and 50,
// stored as C1 02 33.
bool numberFromText(std::string_view text, uint8_t out[21], size_t& len) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        neg = text[i++] == '-';
    std::string digits;
    long exp10 = 0; // value = 0.digits * 10^exp10
    bool seenPoint = false, any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            any = true;
            if (digits.empty() && c == '0') {
                // Leading zeros are not kept as digits, but after the point they still move the
                // value down by a power of ten: 0.05 ends with the digits "5" and exp10 at -1.
                if (seenPoint)
                    --exp10;
                continue;
            }
            digits += c;
            if (!seenPoint)
                ++exp10;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        char* end = nullptr;
        long e = std::strtol(std::string(text.substr(i + 1)).c_str(), &end, 10);
        // Bounds the exponent before it is added. The range of a NUMBER is much narrower and is
        // checked on the base-100 exponent further down.
        if (e > 1000 || e < -1000)
            return false;
        exp10 += e;
        i = text.size();
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i != text.size())
        return false;
    // Trailing zeros carry no information because exp10 already fixes the magnitude; 100 and 1e2
    // both reduce to the digit 1 and so get the same bytes. If nothing is left the value is zero,
    // whose form is the single byte 0x80, whatever its sign.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) {
        out[0] = 0x80;
        len = 1;
        return true;
    }
    // Base-100 digits must line up with the decimal point, so the power of ten has to be even. A
    // zero put in front raises the power by one and keeps the value: 0.15 x 10^1 equals 0.015 x
    // 10^2.
    if (exp10 % 2 != 0) {
        digits.insert(digits.begin(), '0');
        ++exp10;
    }
    if (digits.size() % 2)
        digits += '0';
    std::vector<int> pairs;
    for (size_t k = 0; k < digits.size(); k += 2)
        pairs.push_back((digits[k] - '0') * 10 + (digits[k + 1] - '0'));
    // The 21st pair decides the rounding, half upwards in magnitude, since the sign is applied
    // only later. A carry turns a 99 into 0 and moves on to the pair before it.
    if (pairs.size() > 20) { // round to 20 base-100 digits
        bool up = pairs[20] >= 50;
        pairs.resize(20);
        for (size_t k = pairs.size(); up && k-- > 0;) {
            if (++pairs[k] < 100) {
                up = false;
            } else {
                pairs[k] = 0;
            }
        }
        // The carry ran out of the front, so all twenty pairs were 99. The value becomes a single
        // 1 one base-100 place higher, which is two powers of ten.
        if (up) {
            pairs.insert(pairs.begin(), 1);
            pairs.resize(20);
            exp10 += 2;
        }
    }
    while (!pairs.empty() && pairs.back() == 0)
        pairs.pop_back();
    // The pairs are read as p0.p1p2... times 100^e. The limits -65 and 62 are those at which the
    // exponent byte still fits: 0xC1 - 65 is 0x80 and 0xC1 + 62 is 0xFF.
    long e = exp10 / 2 - 1;
    if (e > 62 || e < -65)
        return false;
    len = 0;
    if (!neg) {
        out[len++] = static_cast<uint8_t>(0xC1 + e);
        for (int p : pairs)
            out[len++] = static_cast<uint8_t>(p + 1);
    } else {
        // Negative numbers are stored complemented so that their bytes sort in numeric order. The
        // final 0x66 is larger than any digit byte, and is left off when all 20 digits are used,
        // which keeps the length at 21 or less. -1.5 becomes 3E 64 33 66.
        out[len++] = static_cast<uint8_t>(0x3E - e);
        for (int p : pairs)
            out[len++] = static_cast<uint8_t>(101 - p);
        if (pairs.size() < 20)
            out[len++] = 0x66;
    }
    return true;
}

// The reverse of numberFromText, always in plain notation without an exponent. C1 02 33 gives e =
// 0 and the pairs 1 and 50, hence the integer part 01 and the fraction 50, trimmed to 1.5. No
// bytes at all give an empty text.
std::string numberToText(const uint8_t* b, size_t len) {
    if (len == 0)
        return "";
    // Zero is the exponent byte alone; with digits after it the same byte is
    // the smallest positive exponent (100^-65).
    if (b[0] == 0x80 && len == 1)
        return "0";
    bool neg = (b[0] & 0x80) == 0;
    long e = neg ? 0x3E - static_cast<long>(b[0]) : static_cast<long>(b[0]) - 0xC1;
    std::vector<int> pairs;
    for (size_t i = 1; i < len; ++i) {
        // The terminator of a negative number is not a digit and ends the list. Positive numbers
        // have none.
        if (neg && b[i] == 0x66)
            break;
        pairs.push_back(neg ? 101 - b[i] : b[i] - 1);
    }
    // Integer part: pairs 0..e; fraction after.
    std::string intPart, frac;
    // Pairs that were dropped as trailing zeros are put back up to the units place: 10000 is
    // stored as the one pair 1 with e = 2, and the loop writes 01 00 00.
    for (long k = 0; k <= e; ++k) {
        int p = k < static_cast<long>(pairs.size()) ? pairs[k] : 0;
        intPart += static_cast<char>('0' + p / 10);
        intPart += static_cast<char>('0' + p % 10);
    }
    // A value below 0.01 has empty base-100 places after the point. With e = -2 one "00" goes in
    // front, so the pair 5 reads 0.0005.
    for (long k = -1; k > e; --k)
        frac += "00";
    for (size_t k = static_cast<size_t>(e + 1 > 0 ? e + 1 : 0); k < pairs.size(); ++k) {
        frac += static_cast<char>('0' + pairs[k] / 10);
        frac += static_cast<char>('0' + pairs[k] % 10);
    }
    while (intPart.size() > 1 && intPart[0] == '0')
        intPart.erase(0, 1);
    if (intPart.empty())
        intPart = "0";
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    std::string r = neg ? "-" : "";
    r += intPart;
    if (!frac.empty())
        r += "." + frac;
    return r;
}

// Records the error and gives the status to return, so that a failing step can be written as one
// return statement. Functions that answer with a bool call it for the record alone and then return
// false.
int StmtCore::fail(int32_t code, std::string_view message) {
    err_ = oraError(code, message);
    return kError;
}

// Starts the statement afresh from new text. The kept translation is held by kept_ for the later
// bind lookups, while tr_ is the statement's own copy. A text that cannot be translated still gets
// its statement type worked out, has no binds, and makes execute return the error stored here.
int StmtCore::prepare(std::string_view oracleSql) {
    err_ = {};
    oracleSql_.assign(oracleSql);
    std::string why;
    kept_ = KeptTranslations::translate(oracleSql, why);
    prepared_ = kept_ != nullptr;
    tr_ = prepared_ ? kept_->tr : sqlcompat::Translation{};
    ++preparedSerial_;
    if (!prepared_) {
        tr_.stmtType = sqlcompat::oracleStmtType(oracleSql);
        binds_.clear();
        return fail(3001, "unimplemented feature: " + why);
    }
    // A text that translated goes to the statement corpus (a text no rule
    // translates fails with ORA-3001 above, which is what a test of that
    // failure wants).
    recordForCorpus(oracleSql, corpusDir_);
    // Fresh slots drop the buffers bound to the previous text, and the defines go as well, so the
    // caller has to bind and define again after a prepare.
    binds_.assign(tr_.binds.size(), BindSlot{});
    defines_.clear();
    definesChanged();
    rs_ = ResultSet{};
    haveResult_ = described_ = describedOnly_ = false;
    cursor_ = 0;
    rowCount_ = 0;
    pieceWaiting_ = inPieceRow_ = false;
    return kSuccess;
}

// Positions count from 1. The specification is checked before the slot is touched, so a refused
// call leaves an earlier bind in force. An accepted one replaces the whole slot, including any
// pieces collected in it.
int StmtCore::bindByPos(uint32_t pos, const BindSpec& spec) {
    if (pos == 0 || pos > binds_.size())
        return fail(1036, "illegal variable name/number");
    Charset known;
    if (spec.charsetForm > 2 || spec.maxDataSize < 0)
        return fail(1460, "unimplemented or unreasonable conversion requested");
    if (!charsetOfId(spec.charsetId, known))
        return fail(12715, "invalid character set specified");
    BindSlot& b = binds_[pos - 1];
    b = BindSlot{};
    b.spec = spec;
    b.bound = true;
    return kSuccess;
}

// Gives a pointer into binds_, which stops being usable when the statement is prepared again and
// shows other contents after a new bind at that position. An unknown or unbound name gives null.
const BindSpec* StmtCore::boundSpec(std::string_view name) const {
    const uint32_t pos = bindPosition(name);
    if (pos == 0 || pos > binds_.size() || !binds_[pos - 1].bound)
        return nullptr;
    return &binds_[pos - 1].spec;
}

// Zero stands for "no such name", which works because positions start at 1. The names come from
// the kept translation, so a statement whose prepare failed knows none.
uint32_t StmtCore::bindPosition(std::string_view name) const {
    if (!kept_)
        return 0;
    auto it = kept_->positions.find(upperName(name));
    return it == kept_->positions.end() ? 0 : it->second;
}

int StmtCore::bindByName(std::string_view name, const BindSpec& spec) {
    if (uint32_t pos = bindPosition(name))
        return bindByPos(pos, spec);
    return fail(1036, "illegal variable name/number");
}

// Binds a number table by name. The slot stores only the pointers, and the table and its indicator
// are read when the statement is executed, so both must outlive that call.
int StmtCore::bindObject(std::string_view name, OraNumberTable* table, int16_t* ind) {
    const uint32_t pos = bindPosition(name);
    if (pos == 0)
        return fail(1036, "illegal variable name/number");
    BindSlot& b = binds_[pos - 1];
    b = BindSlot{};
    b.spec.type = ext::NTY;
    b.table = table;
    b.tableInd = ind;
    b.bound = true;
    return kSuccess;
}

// The type, size and character set are copied into the ordinary specification too, since readParam
// takes them from there once the callback has delivered a buffer. The buffer itself is not known
// until execute.
int StmtCore::bindDynamic(std::string_view name, const DynamicBind& spec) {
    const uint32_t pos = bindPosition(name);
    if (pos == 0)
        return fail(1036, "illegal variable name/number");
    BindSlot& b = binds_[pos - 1];
    b = BindSlot{};
    b.spec.type = spec.type;
    b.spec.size = spec.size;
    b.spec.charset = spec.charset;
    b.dynamic = true;
    b.dyn = spec;
    b.bound = true;
    return kSuccess;
}

// The select list may not be described yet, so the position is held against a fixed limit instead
// of the column count. Slots between earlier defines and this one are created undefined, and a
// fetch skips them.
int StmtCore::define(uint32_t pos, const DefineSpec& spec) {
    if (pos == 0 || pos > 1000)
        return fail(1007, "variable not in select list");
    // execute and fetchRows reuse what they worked out from the defines as long as definesSerial_
    // stays the same, so any change to the slots has to be announced.
    definesChanged();
    if (defines_.size() < pos)
        defines_.resize(pos);
    defines_[pos - 1] = DefineSlot{};
    defines_[pos - 1].spec = spec;
    defines_[pos - 1].defined = true;
    return kSuccess;
}

int StmtCore::defineObject(uint32_t pos, OraNumberTable* table, int16_t* ind) {
    if (pos == 0 || pos > 1000)
        return fail(1007, "variable not in select list");
    definesChanged();
    if (defines_.size() < pos)
        defines_.resize(pos);
    defines_[pos - 1] = DefineSlot{};
    defines_[pos - 1].spec.type = ext::NTY;
    defines_[pos - 1].table = table;
    defines_[pos - 1].tableInd = ind;
    defines_[pos - 1].defined = true;
    return kSuccess;
}

namespace {

// The kind a NULL of an external type travels as.
ParamKind nullKindOf(uint16_t type) {
    // readParam also starts from this kind for values that are not NULL, and the branches for
    // locators, pieces and tables then set their own.
    switch (type) {
    case ext::INT:
    case ext::UIN:
        return ParamKind::Int;
    case ext::FLT:
        return ParamKind::Float;
    case ext::NUM:
    case ext::VNU:
        return ParamKind::Numeric;
    case ext::DAT:
        return ParamKind::Timestamp;
    case ext::BIN:
    case ext::LBI:
    case ext::BLOB:
        return ParamKind::Bytes;
    default:
        return ParamKind::Text;
    }
}

} // namespace

// Objects and number tables are refused because their parameter type does not follow from the
// external type alone. False means that nothing is known about the kind, and kind is then
// unchanged.
bool StmtCore::boundNullKind(size_t i, ParamKind& kind) const {
    if (i >= binds_.size() || !binds_[i].bound || binds_[i].objType ||
        binds_[i].spec.type == ext::NTY)
        return false;
    kind = nullKindOf(binds_[i].spec.type);
    return true;
}

// An integer parameter may travel without its digits. Then data is empty and whole is set, and the
// text is made here from wholeValue; in all other cases data is already the text.
std::string paramText(const Param& p) {
    if (!p.whole || !p.data.empty())
        return p.data;
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, p.wholeValue).ptr);
}

namespace {

// The value of an integer bind (1, 2, 4 or 8 bytes at v, signed or not, as
// s says) into p, its digits only when spell is set or it is past the
// signed range (then a Numeric); false for another width.
bool integerParam(const BindSpec& s, const char* v, Param& p, bool spell) {
    long long sv = 0;
    unsigned long long uv = 0;
    bool uns = s.type == ext::UIN;
    // The value of the width of S at v, signed or not.
    auto read = [&](auto width) {
        using S = decltype(width);
        S x;
        std::memcpy(&x, v, sizeof x);
        // The unsigned route goes through the unsigned type of the same width, so the sign is not
        // extended: the byte 0xFF is 255 for an unsigned bind and -1 for a signed one.
        uns ? uv = static_cast<std::make_unsigned_t<S>>(x) : sv = x;
    };
    switch (s.size) {
    case 1:
        read(int8_t{});
        break;
    case 2:
        read(int16_t{});
        break;
    case 4:
        read(int32_t{});
        break;
    case 8:
        read(int64_t{});
        break;
    default:
        return false;
    }
    // An unsigned value above 9223372036854775807 does not fit wholeValue as a positive number. It
    // is sent as a Numeric, and its digits are written whatever spell says, because they are then
    // its only correct form.
    p.kind = uns && uv > 9223372036854775807ULL ? ParamKind::Numeric : ParamKind::Int;
    p.whole = p.kind == ParamKind::Int;
    p.wholeValue = uns ? static_cast<int64_t>(uv) : static_cast<int64_t>(sv);
    if (spell || !p.whole) {
        char digits[24];
        const auto end = uns ? std::to_chars(digits, digits + sizeof digits, uv)
                             : std::to_chars(digits, digits + sizeof digits, sv);
        p.data.assign(digits, end.ptr);
    }
    p.null = false;
    return true;
}

} // namespace

// The short way for plain integer binds. False means the bind is of another sort and readParam has
// to be used; it is not an error and sets none. The width is checked first, so integerParam cannot
// fail here.
bool StmtCore::readIntegerParam(const BindSlot& b, uint32_t elem, Param& p, bool spell) {
    const BindSpec& s = b.spec;
    if ((s.type != ext::INT && s.type != ext::UIN) || b.objType || b.dynamic || s.locator ||
        s.atExecute || !s.value || (s.size != 1 && s.size != 2 && s.size != 4 && s.size != 8))
        return false;
    // As readParam reads it: a NULL of the bind's kind, or the value.
    p.null = true;
    // The parameter may hold the value of an earlier execute, so its fields are reset one by one.
    // Clearing the string, rather than assigning a new object, lets it keep its storage.
    p.data.clear();
    p.pgType = nullptr;
    p.whole = false;
    p.kind = ParamKind::Int;
    int16_t* ind = at(s.ind, s.indSkip, elem);
    if (ind && *ind == -1)
        return true;
    return integerParam(s, valueAt(s.value, s.valueSkip, s.size, elem), p, spell);
}

// Reads element elem of a bind into p. False means a failure with err_ set; a NULL is a success
// with p.null left true. The special sources are tested first (objects, number tables, callbacks,
// locators, pieces), because for them the value pointer is absent or means something else.
bool StmtCore::readParam(const BindSlot& b, uint32_t elem, Param& p, bool spell) {
    const BindSpec& s = b.spec;
    // Back to a NULL of the bind's kind, the text's storage kept.
    p.null = true;
    p.data.clear();
    p.pgType = nullptr;
    p.whole = false;
    p.kind = nullKindOf(s.type);
    if (b.objType)
        return readObjectParam(b, elem, p);
    if (s.type == ext::NTY) {
        p.kind = ParamKind::NumArray;
        if (!b.table || (b.tableInd && *b.tableInd == -1))
            return true;
        // Builds a PostgreSQL array literal. Values 1 and 2 with the second marked NULL give
        // {1,NULL}. A nulls list shorter than the values counts the rest as not NULL, and an empty
        // table gives {} and not a NULL.
        std::string lit = "{";
        for (size_t i = 0; i < b.table->values.size(); ++i) {
            if (i)
                lit += ',';
            bool isNull = i < b.table->nulls.size() && b.table->nulls[i];
            if (isNull) {
                lit += "NULL";
                continue;
            }
            uint8_t tmp[21];
            size_t n;
            // The encoding is made only to prove that the text is a number; the text itself is
            // sent, so no digits are lost to rounding. It also keeps commas and braces out of the
            // literal.
            if (!numberFromText(b.table->values[i], tmp, n)) {
                fail(1722, "invalid number");
                return false;
            }
            lit += b.table->values[i];
        }
        p.data = lit + "}";
        p.null = false;
        return true;
    }
    if (b.dynamic) {
        // The in callback hands the value of this iteration.
        const void* buf = nullptr;
        uint32_t alen = 0;
        uint8_t piece = static_cast<uint8_t>(Piece::One);
        const int16_t* dind = nullptr;
        if (!b.dyn.in || b.dyn.in(b.dyn.ctx, elem, 0, &buf, &alen, &piece, &dind) != 0) {
            fail(24343, "user defined callback error");
            return false;
        }
        if (!buf || (dind && *dind == -1))
            return true;
        // The buffer from the callback is read again as an ordinary one-element bind. The length
        // it gave is the size, and the new slot is not dynamic, so the recursion goes one level
        // deep.
        BindSlot plain;
        plain.spec = s;
        plain.spec.value = const_cast<void*>(buf);
        plain.spec.size = static_cast<int32_t>(alen);
        plain.spec.alen = nullptr;
        plain.spec.ind = nullptr;
        return readParam(plain, 0, p, spell);
    }
    if (s.locator) {
        const OraLob* lob = nullptr;
        // The bound array holds pointers to locators, not the locators themselves, so the packed
        // step is the size of a pointer. The pointer is copied out with memcpy because a row-wise
        // layout need not align it.
        if (s.value)
            std::memcpy(&lob, valueAt(s.value, s.valueSkip, sizeof(OraLob*), elem), sizeof lob);
        int16_t* lind = at(s.ind, s.indSkip, elem);
        if (!lob || lob->null || (lind && *lind == -1))
            return true;
        // An empty LOB is a value, not NULL.
        p.null = false;
        if (lob->character || s.type == ext::CLOB) {
            p.kind = ParamKind::Text;
            p.data = toUtf8(lob->text);
        } else {
            p.kind = ParamKind::Bytes;
            p.data = lob->bytes;
        }
        return true;
    }
    int16_t* ind = at(s.ind, s.indSkip, elem);
    if (ind && *ind == -1)
        return true;
    if (s.atExecute) {
        if (b.piecesNull)
            return true;
        p.kind = isCharType(s.type) ? ParamKind::Text : ParamKind::Bytes;
        const bool u16 = bindUtf16(s, utf16Default_);
        if (p.kind == ParamKind::Text && u16) {
            // The pieces are decoded only once they are all joined, so a unit or a surrogate pair
            // divided between two pieces still comes out whole.
            std::u16string w(b.pieces.size() / 2, u'\0');
            std::memcpy(&w[0], b.pieces.data(), w.size() * 2);
            p.data = toUtf8(w);
        } else {
            p.data = b.pieces;
        }
        p.null = p.data.empty(); // a zero-length value is NULL, as in Oracle
        return true;
    }
    if (!s.value) {
        fail(1008, "not all variables bound");
        return false;
    }
    const char* v = valueAt(s.value, s.valueSkip, s.size, elem);
    uint16_t* alen = at(s.alen, s.alenSkip, elem);
    const bool u16 = bindUtf16(s, utf16Default_);
    // A national bind of characters counts its size in characters.
    const bool national = s.charsetForm == 2 && isCharType(s.type);
    // Converts the size of a national character bind to bytes: a size of 10 characters in UTF-16
    // gives 20 bytes. For all other binds the size already is in bytes.
    const size_t unit = national && u16 ? 2 : 1;
    const size_t sizeBytes = static_cast<size_t>(s.size > 0 ? s.size : 0) * unit;
    size_t len = alen ? *alen : sizeBytes;
    // A length beyond the bound size is cut to it (never read past the value).
    if (s.size > 0 && len > sizeBytes)
        len = sizeBytes;
    // The limit is compared with the length the caller stated, in characters, and not with the
    // length cut above; otherwise a text that is too long could slip under it.
    if (national && s.maxDataSize > 0 && alen && *alen / unit > size_t(s.maxDataSize)) {
        fail(12899, "value too large for column (actual: " + std::to_string(*alen / unit) +
                        ", maximum: " + std::to_string(s.maxDataSize) + ")");
        return false;
    }
    switch (s.type) {
    case ext::CHR:
    case ext::STR:
    case ext::VCS:
    case ext::AFC:
    case ext::LNG:
    case ext::CLOB: {
        const char* text = v;
        size_t bytes = len;
        if (s.type == ext::VCS) {
            uint16_t n;
            // A VARCHAR bind carries its own byte count in its first two bytes, and the text
            // follows. The count is limited to the size less those two, so that a wrong count does
            // not lead the read past the buffer.
            std::memcpy(&n, v, 2);
            text = v + 2;
            bytes = n;
            if (s.size >= 2 && bytes > static_cast<size_t>(s.size) - 2)
                bytes = static_cast<size_t>(s.size) - 2;
        } else if (s.type == ext::STR) {
            // Up to the terminator within the size.
            size_t cap = static_cast<size_t>(s.size > 0 ? s.size : 0);
            bytes = 0;
            if (u16) {
                // In UTF-16 only two zero bytes together end the text. Looking for a single one
                // would stop at the first ASCII letter, whose second byte is zero.
                while (bytes + 1 < cap && (text[bytes] != 0 || text[bytes + 1] != 0))
                    bytes += 2;
            } else {
                while (bytes < cap && text[bytes] != 0)
                    ++bytes;
            }
        }
        if (u16) {
            std::u16string w(bytes / 2, u'\0');
            if (!w.empty())
                std::memcpy(&w[0], text, w.size() * 2);
            p.data = toUtf8(w);
        } else {
            p.data.assign(text, bytes);
        }
        p.kind = ParamKind::Text;
        // Empty text is a NULL, as in Oracle, even when the indicator says that there is a value.
        p.null = p.data.empty();
        return true;
    }
    case ext::INT:
    case ext::UIN:
        if (integerParam(s, v, p, spell))
            return true;
        fail(3115, "unsupported network datatype or representation");
        return false;
    case ext::FLT: {
        double d;
        if (s.size == 4) {
            float f;
            std::memcpy(&f, v, 4);
            d = f;
        } else if (s.size == 8) {
            std::memcpy(&d, v, 8);
        } else {
            fail(3115, "unsupported network datatype or representation");
            return false;
        }
        // Infinity and NaN are refused here, since an Oracle NUMBER has no such values.
        if (!std::isfinite(d)) {
            fail(1426, "numeric overflow");
            return false;
        }
        p.data = doubleText(d);
        p.kind = ParamKind::Float;
        p.null = false;
        return true;
    }
    case ext::NUM:
    case ext::VNU: {
        const uint8_t* nb = reinterpret_cast<const uint8_t*>(v);
        size_t n = len;
        if (s.type == ext::VNU) {
            // A VARNUM keeps its length in its first byte, so that byte replaces the length found
            // from the bind. A NUMBER has no such byte and depends on its length array or its
            // size.
            n = nb[0];
            ++nb;
        }
        if (n == 0 || n > 21) {
            if (n == 0)
                return true; // a VARNUM of length 0 is NULL
            fail(1722, "invalid number");
            return false;
        }
        p.data = numberToText(nb, n);
        p.kind = ParamKind::Numeric;
        p.null = false;
        return true;
    }
    case ext::DAT: {
        const uint8_t* d = reinterpret_cast<const uint8_t*>(v);
        // An Oracle DATE has seven bytes: century and year each plus 100, month, day, then hour,
        // minute and second each plus 1. The bytes 120 124 2 29 1 1 1 are 2024-02-29 00:00:00.
        // Years before 1 are refused by the check that follows.
        int year = (d[0] - 100) * 100 + (d[1] - 100);
        if (d[2] < 1 || d[2] > 12 || d[3] < 1 || d[3] > 31 || d[4] < 1 || d[4] > 24 || d[5] < 1 ||
            d[5] > 60 || d[6] < 1 || d[6] > 60 || year < 1) {
            fail(1858, "a non-numeric character was found where a numeric was expected");
            return false;
        }
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, d[2], d[3], d[4] - 1,
                      d[5] - 1, d[6] - 1);
        p.data = buf;
        p.kind = ParamKind::Timestamp;
        p.null = false;
        return true;
    }
    case ext::BIN:
    case ext::LBI:
    case ext::BLOB:
        p.data.assign(v, len);
        p.kind = ParamKind::Bytes;
        p.null = p.data.empty();
        return true;
    default:
        fail(3115, "unsupported network datatype or representation");
        return false;
    }
}

// True for an ordinary character define with a value buffer. The exclusions matter because
// textTargetOf works out addresses directly from the value pointer, which the other forms use
// differently or not at all.
bool StmtCore::textTarget(uint32_t col) const {
    const DefineSlot& d = defines_[col];
    const DefineSpec& s = d.spec;
    return d.defined && !s.dynamic && !d.table && !d.objType && !s.locator && s.value &&
           (s.type == ext::CHR || s.type == ext::STR || s.type == ext::VCS || s.type == ext::AFC ||
            s.type == ext::LNG || s.type == ext::CLOB);
}

// Works out the base and step of the caller's arrays once, so that the loop over the rows needs
// only a multiplication. Null bases stay null and have to be tested before use.
StmtCore::DefineArrays StmtCore::arraysOf(const DefineSpec& s) {
    auto step = [](int32_t skip, size_t own) { return skip > 0 ? static_cast<size_t>(skip) : own; };
    DefineArrays a;
    a.value = static_cast<char*>(s.value);
    a.valueStep = step(s.valueSkip, static_cast<size_t>(s.size));
    a.ind = reinterpret_cast<char*>(s.ind);
    a.indStep = step(s.indSkip, sizeof(int16_t));
    a.rlen = reinterpret_cast<char*>(s.rlen);
    a.rlenStep = step(s.rlenSkip, sizeof(uint16_t));
    a.rlen4 = reinterpret_cast<char*>(s.rlen4);
    a.rlen4Step = step(s.rlen4Skip, sizeof(uint32_t));
    a.rcode = reinterpret_cast<char*>(s.rcode);
    a.rcodeStep = step(s.rcodeSkip, sizeof(uint16_t));
    return a;
}

// Prepares what putText needs to write a character column. When the define is of another sort, the
// target returned has its on flag unset and fetchRows takes another road.
StmtCore::TextTarget StmtCore::textTargetOf(uint32_t col) const {
    TextTarget t;
    if (!textTarget(col))
        return t;
    const DefineSpec& s = defines_[col].spec;
    // The arrays and the room as at(), valueAt() and writeTextDefine find them.
    static_cast<DefineArrays&>(t) = arraysOf(s);
    t.on = true;
    t.u16 = s.charset == Charset::Utf16 || (s.charset == Charset::Session && utf16Default_);
    t.type = s.type;
    t.cap = static_cast<size_t>(s.size > 0 ? s.size : 0);
    t.unit = t.u16 ? 2 : 1;
    size_t room = t.cap;
    if (s.type == ext::VCS) {
        // Room is what remains for characters after the length prefix or the terminator, rounded
        // down to whole units. Ten bytes of null-terminated UTF-16 leave 8, four units; an 11-byte
        // VARCHAR in UTF-16 leaves 9, cut to 8.
        room = t.cap >= 2 ? t.cap - 2 : 0;
        t.textAt = 2;
    } else if (s.type == ext::STR) {
        room = t.cap >= t.unit ? t.cap - t.unit : 0;
    }
    t.room = room - room % t.unit;
    return t;
}

// Works out the range and the arrays of an integer define. A signed 2-byte define takes -32768 to
// 32767, an unsigned 4-byte one 0 to 4294967295.
bool StmtCore::integerTarget(uint32_t col, IntTarget& t) const {
    const DefineSlot& d = defines_[col];
    const DefineSpec& s = d.spec;
    if (!d.defined || s.dynamic || d.table || s.locator || !s.value ||
        (s.type != ext::INT && s.type != ext::UIN) ||
        (s.size != 1 && s.size != 2 && s.size != 4 && s.size != 8))
        return false;
    const int bits = s.size * 8;
    if (s.type == ext::UIN) {
        t.lo = 0;
        // The source hands over signed 64-bit values, so the upper limit of an unsigned 8-byte
        // define is the signed maximum. Larger values come as text and are read in writeDefine.
        // The 64-bit cases stand apart because shifting a 64-bit number by 64 is undefined.
        t.hi = bits == 64 ? INT64_MAX : (int64_t(1) << bits) - 1;
    } else {
        t.lo = bits == 64 ? INT64_MIN : -(int64_t(1) << (bits - 1));
        t.hi = bits == 64 ? INT64_MAX : (int64_t(1) << (bits - 1)) - 1;
    }
    static_cast<DefineArrays&>(t) = arraysOf(s);
    t.size = s.size;
    // Holds the value's width when an indicator is the only side array, and 0 for all other
    // combinations. putInteger can then choose its short path with one test.
    t.valueAndIndicator = t.ind && !t.rlen && !t.rlen4 && !t.rcode ? s.size : 0;
    return true;
}

namespace {

// Fetch row `row` of an integer define (its target t) set to w when w is
// within the define's range: true when written (otherwise the cell goes the
// text's way, which reports the overflow).
template <class Target> bool putInteger(const Target& t, int64_t w, uint32_t row) {
    // Nothing has been written when this returns false, so the caller can start over with the
    // cell's text. 300 for a signed one-byte define goes that way and ends in ORA-1455.
    if (w < t.lo || w > t.hi)
        return false;
    char* v = t.value + t.valueStep * row;
    // The usual define (a value and its indicator): one test for its form.
    if (t.valueAndIndicator != 0) {
        auto* ind = reinterpret_cast<int16_t*>(t.ind + t.indStep * row);
        *ind = 0;
    }
    switch (t.valueAndIndicator) {
    case 8:
        std::memcpy(v, &w, 8);
        return true;
    case 4: {
        const auto n = static_cast<uint32_t>(w);
        std::memcpy(v, &n, 4);
        return true;
    }
    case 2: {
        const auto n = static_cast<uint16_t>(w);
        std::memcpy(v, &n, 2);
        return true;
    }
    case 1:
        *v = static_cast<char>(w);
        return true;
    default:
        break;
    }
    // Reached only by defines with length or return-code arrays, or without an indicator.
    // Narrowing through unsigned types keeps the low bytes, which for a negative value are its
    // form in the smaller width.
    switch (t.size) {
    case 1:
        *v = static_cast<char>(w);
        break;
    case 2: {
        const auto n = static_cast<uint16_t>(w);
        std::memcpy(v, &n, 2);
        break;
    }
    case 4: {
        const auto n = static_cast<uint32_t>(w);
        std::memcpy(v, &n, 4);
        break;
    }
    default:
        std::memcpy(v, &w, 8);
        break;
    }
    if (t.ind)
        *reinterpret_cast<int16_t*>(t.ind + t.indStep * row) = 0;
    if (t.rlen)
        *reinterpret_cast<uint16_t*>(t.rlen + t.rlenStep * row) = static_cast<uint16_t>(t.size);
    if (t.rlen4)
        *reinterpret_cast<uint32_t*>(t.rlen4 + t.rlen4Step * row) = static_cast<uint32_t>(t.size);
    if (t.rcode)
        *reinterpret_cast<uint16_t*>(t.rcode + t.rcodeStep * row) = 0;
    return true;
}

} // namespace

// Writes one cell into define `col` at fetch row `row`. Returns 0, 1406
// (truncated) or a failure status with err_ set.
int StmtCore::writeBytesDefine(uint32_t col, size_t r, uint32_t row) {
    // The answer -1 means that the define or the source does not suit this short way. Nothing is
    // written and no error is set then, and fetchRows goes on to writeDefine.
    const DefineSlot& d = defines_[col];
    const DefineSpec& s = d.spec;
    if (!rs_.source || d.objType || d.table || s.locator || !s.value ||
        (s.type != ext::BIN && s.type != ext::LBI && s.type != ext::BLOB))
        return -1;
    const char* p = nullptr;
    size_t full = 0;
    if (!rs_.source->bytes(r, col, p, full))
        return -1;
    // As the cell's copy would be written: the value up to the define's
    // size, the truncation reported.
    const size_t cap = static_cast<size_t>(s.size > 0 ? s.size : 0);
    const size_t n = full < cap ? full : cap;
    std::memcpy(valueAt(s.value, s.valueSkip, s.size, row), p, n);
    int16_t* ind = at(s.ind, s.indSkip, row);
    uint16_t* rcode = at(s.rcode, s.rcodeSkip, row);
    // On truncation the indicator tells the full length, or -2 when that does not fit 16 signed
    // bits. A 100-byte value in a 40-byte buffer gives indicator 100, length 40 and return code
    // 1406.
    if (ind)
        *ind = static_cast<int16_t>(n < full ? (full > 32767 ? -2 : full) : 0);
    putLength(s, row, n);
    if (rcode)
        *rcode = n < full ? 1406 : 0;
    return n < full ? 1406 : 0;
}

// Writes a value's text (its bytes in the session's form; known to be
// plain ASCII when `ascii`, as a row id's is) into character define s at
// fetch row `row`, in the define's character set. Returns 0 or 1406
// (truncated).
int StmtCore::writeTextDefine(const DefineSpec& s, const char* data, size_t size, uint32_t row,
                              bool ascii) {
    int16_t* ind = at(s.ind, s.indSkip, row);
    uint16_t* rcode = at(s.rcode, s.rcodeSkip, row);
    char* v = valueAt(s.value, s.valueSkip, s.size, row);
    const size_t cap = static_cast<size_t>(s.size > 0 ? s.size : 0);
    const bool u16 =
        s.charset == Charset::Utf16 || (s.charset == Charset::Session && utf16Default_);
    // The value's bytes in the define's character set: text of plain
    // ASCII (row ids, numbers, most names) widens as it is copied; other
    // text is converted first.
    ascii = u16 && (ascii || allAscii(data, size));
    std::u16string wide;
    if (u16 && !ascii)
        wide = toUtf16(std::string_view(data, size));
    const char* src = u16 && !ascii ? reinterpret_cast<const char*>(wide.data()) : data;
    const size_t full = u16 && !ascii ? wide.size() * 2 : size * (u16 ? 2 : 1);
    const size_t unit = u16 ? 2 : 1;
    size_t room = cap;
    char* dst = v;
    if (s.type == ext::VCS) {
        room = cap >= 2 ? cap - 2 : 0;
        dst = v + 2;
    } else if (s.type == ext::STR) {
        room = cap >= unit ? cap - unit : 0;
    }
    // An odd room is rounded down so that a cut never leaves half a UTF-16 unit in the buffer.
    room -= room % unit;
    size_t n = full < room ? full : room;
    if (ascii) {
        widenAscii(data, n / 2, dst);
    } else {
        std::memcpy(dst, src, n);
    }
    if (s.type == ext::VCS) {
        // The prefix counts bytes, not characters: the text AB in UTF-16 stores 4.
        uint16_t n16 = static_cast<uint16_t>(n);
        std::memcpy(v, &n16, 2);
    } else if (s.type == ext::STR) {
        std::memset(dst + n, 0, unit);
    } else if (s.type == ext::AFC) {
        // Fixed-length text is filled up with blanks to the whole buffer, and the length reported
        // below is then the padded one. AB in an 8-byte UTF-16 define gets two blanks and the
        // length 8.
        for (size_t k = n; k + unit <= cap; k += unit) {
            dst[k] = ' ';
            if (unit == 2)
                dst[k + 1] = 0;
        }
    }
    const bool cut = n < full;
    if (ind)
        *ind = static_cast<int16_t>(!cut ? 0 : full > 32767 ? -2 : full);
    putLength(s, row, !cut && s.type == ext::AFC ? cap - cap % unit : n);
    if (rcode)
        *rcode = cut ? 1406 : 0;
    return cut ? 1406 : 0;
}

// Does the work of writeTextDefine from a target prepared once per define. Which of the two runs
// depends on the value, so they must agree on room, padding, lengths and codes; a change to one
// belongs in the other as well.
int StmtCore::putText(const TextTarget& t, const char* data, size_t size, uint32_t row,
                      bool ascii) {
    // Text beyond ASCII needs a real conversion to UTF-16, which is left to writeTextDefine. The
    // test comes before any write, so the define is still untouched when -1 is returned.
    if (t.u16 && !ascii && !allAscii(data, size))
        return -1;
    char* v = t.value + t.valueStep * row;
    char* dst = v + t.textAt;
    const size_t full = size * t.unit;
    const size_t n = full < t.room ? full : t.room;
    if (t.u16)
        widenAscii(data, n / 2, dst);
    else
        std::memcpy(dst, data, n);
    if (t.type == ext::VCS) {
        const auto n16 = static_cast<uint16_t>(n);
        std::memcpy(v, &n16, 2);
    } else if (t.type == ext::STR) {
        dst[n] = 0;
        if (t.u16)
            dst[n + 1] = 0;
    } else if (t.type == ext::AFC) {
        for (size_t k = n; k + t.unit <= t.cap; k += t.unit) {
            dst[k] = ' ';
            if (t.unit == 2)
                dst[k + 1] = 0;
        }
    }
    const bool cut = n < full;
    if (t.ind)
        *reinterpret_cast<int16_t*>(t.ind + t.indStep * row) =
            static_cast<int16_t>(!cut           ? 0
                                 : full > 32767 ? -2
                                                : full);
    const size_t length = !cut && t.type == ext::AFC ? t.cap - t.cap % t.unit : n;
    if (t.rlen)
        *reinterpret_cast<uint16_t*>(t.rlen + t.rlenStep * row) = static_cast<uint16_t>(length);
    if (t.rlen4)
        *reinterpret_cast<uint32_t*>(t.rlen4 + t.rlen4Step * row) = static_cast<uint32_t>(length);
    if (t.rcode)
        *reinterpret_cast<uint16_t*>(t.rcode + t.rcodeStep * row) = cut ? 1406 : 0;
    return cut ? 1406 : 0;
}

// Writes any cell into any kind of define, and is where columns end up that no shorter way took.
// It gives 0, 1406 for a cut value, or a failure with err_ set. Objects, tables and locators come
// first, as they treat NULL in their own ways.
int StmtCore::writeDefine(uint32_t col, const Cell& c, uint32_t row) {
    DefineSlot& d = defines_[col];
    const DefineSpec& s = d.spec;
    if (d.objType)
        return writeObjectDefine(d, c, col, row);
    if (d.table) {
        d.table->values.clear();
        d.table->nulls.clear();
        if (d.tableInd)
            *d.tableInd = c.null ? -1 : 0;
        if (c.null)
            return 0;
        // Takes {1,NULL,3} apart at its commas, which is enough because numbers contain neither
        // commas nor quotes. A NULL element is stored as an empty text with its mark set, so
        // values and nulls stay the same length. {} leaves the table empty but not NULL.
        std::string body = c.data;
        if (body.size() >= 2 && body.front() == '{' && body.back() == '}')
            body = body.substr(1, body.size() - 2);
        size_t start = 0;
        while (!body.empty() && start <= body.size()) {
            size_t comma = body.find(',', start);
            std::string item =
                body.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            bool isNull = item == "NULL";
            d.table->values.push_back(isNull ? std::string() : item);
            d.table->nulls.push_back(isNull);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return 0;
    }
    if (s.locator)
        return writeLocator(s, c, col, row);
    int16_t* ind = at(s.ind, s.indSkip, row);
    uint16_t* rcode = at(s.rcode, s.rcodeSkip, row);
    if (c.null) {
        // Without an indicator the caller could not tell a NULL from old buffer contents, so the
        // fetch fails instead, as Oracle does. With one, the value buffer is left as it was.
        if (!ind) {
            if (rcode)
                *rcode = 1405;
            fail(1405, "fetched column value is NULL");
            return kError;
        }
        *ind = -1;
        putLength(s, row, 0);
        if (rcode)
            *rcode = 1405;
        return 0;
    }
    if (!s.value)
        return 0;
    char* v = valueAt(s.value, s.valueSkip, s.size, row);
    const size_t cap = static_cast<size_t>(s.size > 0 ? s.size : 0);
    auto setOk = [&](size_t n) {
        if (ind)
            *ind = 0;
        putLength(s, row, n);
        if (rcode)
            *rcode = 0;
        return 0;
    };
    // Reports a cut value: full is the length it would have needed and n what was stored. Numbers
    // and dates pass 0 for n, because a part of them would be a wrong value and nothing is
    // written.
    auto setTrunc = [&](size_t full, size_t n) {
        if (ind)
            *ind = static_cast<int16_t>(full > 32767 ? -2 : full);
        putLength(s, row, n);
        if (rcode)
            *rcode = 1406;
        return 1406;
    };
    auto numberText = [&]() -> std::string { return c.data; };
    switch (s.type) {
    case ext::CHR:
    case ext::STR:
    case ext::VCS:
    case ext::AFC:
    case ext::LNG:
    case ext::CLOB:
        return writeTextDefine(s, c.data.data(), c.data.size(), row);
    case ext::INT:
    case ext::UIN: {
        // A whole number within the define's range (what integer and
        // numeric columns mostly hold), read exactly at once.
        const char* b = c.data.data();
        const char* e = b + c.data.size();
        if (s.type == ext::UIN && s.size == 8) {
            // Past a long double's rounding at the top of the range.
            uint64_t u = 0;
            const auto got = std::from_chars(b, e, u);
            // The whole text must have been used up. For 12.5 the parser stops at the point, so
            // the value goes to the rounding below instead of being stored as 12.
            if (b != e && got.ec == std::errc() && got.ptr == e) {
                std::memcpy(v, &u, 8);
                return setOk(8);
            }
        } else if (s.size == 1 || s.size == 2 || s.size == 4 || s.size == 8) {
            int64_t w = 0;
            const auto got = std::from_chars(b, e, w);
            const bool uns = s.type == ext::UIN;
            const int bits = s.size * 8;
            const int64_t lo = uns ? 0 : bits == 64 ? INT64_MIN : -(int64_t(1) << (bits - 1));
            const int64_t hi = bits == 64 ? INT64_MAX
                               : uns      ? (int64_t(1) << bits) - 1
                                          : (int64_t(1) << (bits - 1)) - 1;
            if (b != e && got.ec == std::errc() && got.ptr == e && w >= lo && w <= hi) {
                const int8_t i8 = static_cast<int8_t>(w);
                const int16_t i16 = static_cast<int16_t>(w);
                const int32_t i32 = static_cast<int32_t>(w);
                std::memcpy(v,
                            s.size == 1   ? static_cast<const void*>(&i8)
                            : s.size == 2 ? static_cast<const void*>(&i16)
                            : s.size == 4 ? static_cast<const void*>(&i32)
                                          : static_cast<const void*>(&w),
                            static_cast<size_t>(s.size));
                return setOk(static_cast<size_t>(s.size));
            }
        }
        std::string t = numberText();
        char* end = nullptr;
        long double x = std::strtold(t.c_str(), &end);
        if (end == t.c_str()) {
            fail(1722, "invalid number");
            return kError;
        }
        // Rounds halves away from zero, as Oracle does: 2.5 becomes 3 and -2.5 becomes -3. The
        // range is checked after this, so 127.4 fits a signed byte while 127.5 does not.
        long double r = x < 0 ? std::ceil(x - 0.5L) : std::floor(x + 0.5L);
        bool uns = s.type == ext::UIN;
        long double lo = 0, hi = 0;
        switch (s.size) {
        case 1:
            lo = uns ? 0 : -128.0L, hi = uns ? 255.0L : 127.0L;
            break;
        case 2:
            lo = uns ? 0 : -32768.0L, hi = uns ? 65535.0L : 32767.0L;
            break;
        case 4:
            lo = uns ? 0 : -2147483648.0L, hi = uns ? 4294967295.0L : 2147483647.0L;
            break;
        case 8:
            lo = uns ? 0 : -9223372036854775808.0L;
            hi = uns ? 18446744073709551615.0L : 9223372036854775807.0L;
            break;
        default:
            fail(3115, "unsupported network datatype or representation");
            return kError;
        }
        if (r < lo || r > hi) {
            fail(1455, "converting column overflows integer datatype");
            return kError;
        }
        if (s.size == 8 && !uns) {
            // Exact for integers beyond a long double's rounding of the text.
            long long ll = std::strtoll(t.c_str(), nullptr, 10);
            if (t.find_first_of(".eE") == std::string::npos) {
                std::memcpy(v, &ll, 8);
                return setOk(8);
            }
        }
        if (uns) {
            unsigned long long u = static_cast<unsigned long long>(r);
            if (s.size == 8 && t.find_first_of(".eE") == std::string::npos)
                u = std::strtoull(t.c_str(), nullptr, 10);
            uint8_t u8 = static_cast<uint8_t>(u);
            uint16_t u16v = static_cast<uint16_t>(u);
            uint32_t u32 = static_cast<uint32_t>(u);
            std::memcpy(v,
                        s.size == 1   ? static_cast<void*>(&u8)
                        : s.size == 2 ? static_cast<void*>(&u16v)
                        : s.size == 4 ? static_cast<void*>(&u32)
                                      : static_cast<void*>(&u),
                        static_cast<size_t>(s.size));
        } else {
            long long ll = static_cast<long long>(r);
            int8_t i8 = static_cast<int8_t>(ll);
            int16_t i16 = static_cast<int16_t>(ll);
            int32_t i32 = static_cast<int32_t>(ll);
            std::memcpy(v,
                        s.size == 1   ? static_cast<void*>(&i8)
                        : s.size == 2 ? static_cast<void*>(&i16)
                        : s.size == 4 ? static_cast<void*>(&i32)
                                      : static_cast<void*>(&ll),
                        static_cast<size_t>(s.size));
        }
        return setOk(static_cast<size_t>(s.size));
    }
    case ext::FLT: {
        double x = std::strtod(c.data.c_str(), nullptr);
        if (s.size == 4) {
            float f = static_cast<float>(x);
            std::memcpy(v, &f, 4);
        } else if (s.size == 8) {
            std::memcpy(v, &x, 8);
        } else {
            fail(3115, "unsupported network datatype or representation");
            return kError;
        }
        return setOk(static_cast<size_t>(s.size));
    }
    case ext::NUM:
    case ext::VNU: {
        uint8_t nb[21];
        size_t n = 0;
        if (!numberFromText(c.data, nb, n)) {
            fail(1722, "invalid number");
            return kError;
        }
        if (s.type == ext::VNU) {
            // The length byte needs a place of its own, so n + 1 bytes must fit. When they do not,
            // the indicator reports that larger size.
            if (cap < n + 1)
                return setTrunc(n + 1, 0);
            v[0] = static_cast<char>(n);
            std::memcpy(v + 1, nb, n);
            return setOk(n + 1);
        }
        if (cap < n)
            return setTrunc(n, 0);
        std::memcpy(v, nb, n);
        return setOk(n);
    }
    case ext::DAT: {
        int y = 0, mo = 0, dd = 0, h = 0, mi = 0, se = 0;
        // Three fields are enough, so a date without a time is read as midnight. Fractions of a
        // second are ignored, because the last number ends at the point.
        if (std::sscanf(c.data.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &dd, &h, &mi, &se) < 3) {
            fail(1858, "a non-numeric character was found where a numeric was expected");
            return kError;
        }
        if (cap < 7)
            return setTrunc(7, 0);
        // Stores the offsets that readParam takes off again: 2024-02-29 gives 120 124 2 29 1 1 1.
        // Hours, minutes and seconds are raised by 1, so none of these three bytes is ever zero.
        uint8_t d7[7] = {static_cast<uint8_t>(y / 100 + 100),
                         static_cast<uint8_t>(y % 100 + 100),
                         static_cast<uint8_t>(mo),
                         static_cast<uint8_t>(dd),
                         static_cast<uint8_t>(h + 1),
                         static_cast<uint8_t>(mi + 1),
                         static_cast<uint8_t>(se + 1)};
        std::memcpy(v, d7, 7);
        return setOk(7);
    }
    case ext::BIN:
    case ext::LBI:
    case ext::BLOB: {
        size_t n = c.data.size() < cap ? c.data.size() : cap;
        std::memcpy(v, c.data.data(), n);
        if (n < c.data.size())
            return setTrunc(c.data.size(), n);
        return setOk(n);
    }
    default:
        fail(3115, "unsupported network datatype or representation");
        return kError;
    }
}

// A locator define: the value with its table, column and row.
int StmtCore::writeLocator(const DefineSpec& s, const Cell& c, uint32_t col, uint32_t row) {
    OraLob* lob = nullptr;
    if (s.value)
        std::memcpy(&lob, valueAt(s.value, s.valueSkip, sizeof(OraLob*), row), sizeof lob);
    if (!lob)
        return fail(22275, "invalid LOB locator specified");
    int16_t* ind = at(s.ind, s.indSkip, row);
    const bool character =
        s.type == ext::CLOB || (col < rs_.cols.size() && rs_.cols[col].type == 112);
    *lob = OraLob{};
    lob->character = character;
    lob->national = col < rs_.cols.size() && rs_.cols[col].csform == 2;
    lob->null = c.null;
    if (character)
        lob->text = toUtf16(c.data);
    else
        lob->bytes = c.data;
    // The origin lets a later LOB write find the stored value again. It is set only when the
    // result knows it; otherwise the locator keeps its value but has no table, column or row.
    if (col < rs_.originTable.size()) {
        lob->table = rs_.originTable[col];
        lob->column = rs_.originColumn[col];
    }
    if (curRow_ < rs_.rowIds.size())
        lob->rowId = rs_.rowIds[curRow_];
    if (ind)
        *ind = c.null ? -1 : 0;
    if (c.null && !ind) {
        fail(1405, "fetched column value is NULL");
        return kError;
    }
    return 0;
}

// A LOB locator returned into a dynamic target: the value, and its origin
// from the columns the translation returned with it (the table's oid, the
// row's ctid, the column's name and the field of its value), when it has.
void StmtCore::returnLocator(const ResultSet& rs, const std::string& target, size_t r,
                             const Cell& cell, bool character, OraLob& lob) {
    lob = OraLob{};
    lob.character = character;
    lob.null = cell.null;
    if (character)
        lob.text = toUtf16(cell.data);
    else
        lob.bytes = cell.data;
    for (size_t k = 0; k < rs.cols.size(); ++k) {
        const std::string name = upperName(rs.cols[k].name);
        // A helper column is named after the target with a dollar sign and the part. For the
        // target DOC, the column DOC$CTID sets the row id, while DOC itself and DOCS$CTID are
        // passed over. The size test comes first, so the character after the name exists.
        if (name.size() <= target.size() || name.compare(0, target.size(), target) != 0 ||
            name[target.size()] != '$')
            continue;
        Cell scratch;
        const Cell& v = rs.at(r, k, scratch);
        if (v.null)
            continue;
        const std::string part = name.substr(target.size() + 1);
        if (part == "OID")
            lob.table = static_cast<uint32_t>(std::strtoul(v.data.c_str(), nullptr, 10));
        else if (part == "CTID")
            lob.rowId = v.data;
        else if (part == "COL")
            lob.columnName = v.data;
        else if (part == "FIELD")
            lob.field = v.data;
    }
}

// RETURNING ... INTO targets bound dynamically: each returned row of each
// iteration goes where the out callback says.
int StmtCore::feedDynamicOuts(const ResultSet& rs) {
    for (size_t c = 0; c < rs.cols.size(); ++c) {
        std::string col = upperName(rs.cols[c].name);
        for (size_t i = 0; i < tr_.binds.size(); ++i) {
            BindSlot& b = binds_[i];
            if (tr_.binds[i] != col || !b.bound || !b.dynamic || !b.dyn.out)
                continue;
            size_t r = 0;
            std::vector<uint32_t> per = rs.rowsPerIter;
            const size_t total = rs.rowTotal();
            // Without counts per iteration all rows belong to iteration 0. With the counts 2 and
            // 1, rows 0 and 1 go to iteration 0 as its rows 0 and 1, and row 2 to iteration 1 as
            // its row 0.
            if (per.empty())
                per.push_back(static_cast<uint32_t>(total));
            for (uint32_t it = 0; it < per.size(); ++it) {
                for (uint32_t k = 0; k < per[it] && r < total; ++k, ++r) {
                    void* buf = nullptr;
                    uint32_t* alen = nullptr;
                    uint8_t piece = static_cast<uint8_t>(Piece::One);
                    int16_t* ind = nullptr;
                    uint16_t* rcode = nullptr;
                    if (b.dyn.out(b.dyn.ctx, it, k, per[it], &buf, &alen, &piece, &ind, &rcode) !=
                        0)
                        return fail(24343, "user defined callback error");
                    Cell scratch;
                    const Cell& cell = rs.at(r, c, scratch);
                    // For LOB types the callback hands out the locator itself, not a pointer to
                    // one as in an array define, so it is filled directly.
                    if (buf && (b.dyn.type == ext::BLOB || b.dyn.type == ext::CLOB)) {
                        returnLocator(rs, col, r, cell, b.dyn.type == ext::CLOB,
                                      *static_cast<OraLob*>(buf));
                        if (ind)
                            *ind = cell.null ? -1 : 0;
                        if (alen)
                            *alen = static_cast<uint32_t>(sizeof(OraLob*));
                        if (rcode)
                            *rcode = 0;
                        continue;
                    }
                    if (cell.null || !buf) {
                        if (ind)
                            *ind = -1;
                        if (alen)
                            *alen = 0;
                        continue;
                    }
                    // The value is written as a one-row define over the buffer.
                    uint16_t len16 = 0;
                    definesChanged();
                    // The slot of column c is borrowed so that writeDefine can do the conversion,
                    // and put back before the status is looked at. An early return therefore does
                    // not leave the caller's define pointing at the callback's buffer.
                    DefineSlot saved = c < defines_.size() ? defines_[c] : DefineSlot{};
                    if (defines_.size() <= c)
                        defines_.resize(c + 1);
                    DefineSpec d;
                    d.value = buf;
                    // The length variable works both ways: the callback states the room in it, and
                    // after the write it holds the bytes stored. When there is none, the size
                    // given at the bind counts as the room.
                    d.size = alen ? static_cast<int32_t>(*alen) : b.dyn.size;
                    d.type = b.dyn.type;
                    d.ind = ind;
                    d.rlen = &len16;
                    d.rcode = rcode;
                    d.charset = b.dyn.charset;
                    defines_[c] = DefineSlot{};
                    defines_[c].spec = d;
                    defines_[c].defined = true;
                    int st = writeDefine(static_cast<uint32_t>(c), cell, 0);
                    defines_[c] = saved;
                    if (st != 0 && st != 1406)
                        return st;
                    if (alen)
                        *alen = len16;
                }
            }
        }
    }
    return kSuccess;
}

// For a query iters is the number of rows to fetch at once, for other statements the number of
// times to run. The order is fixed: pieces are collected first, then all binds are checked, then
// the values are read and run.
int StmtCore::execute(uint32_t iters, ExecMode mode) {
    if (!prepared_)
        return kError; // err_ holds the prepare's failure
    clearError();
    if (mode == ExecMode::DescribeOnly) {
        // Described again with nothing run since: the select list is the
        // one the server has just given.
        if (describedOnly_)
            return kSuccess;
        ResultSet rs;
        int st = describeOnly(rs);
        if (st != kSuccess)
            return st;
        if (tr_.stmtType == sqlcompat::kStmtSelect) {
            rs_.cols = rs.cols;
            rs_.kinds = rs.kinds;
            rs_.describedAs = 0; // its origins are not these columns'
            described_ = describedOnly_ = true;
        }
        return kSuccess;
    }
    // After a real run the cached description no longer counts as fresh, so the next describe-only
    // call asks the server again.
    describedOnly_ = false;
    // Values still to come piecewise.
    if (pieceWaiting_ && pending_.isBind) {
        // setPiece() has added the piece; go on with the next one or run.
    }
    // The RETURNING targets are the last binds of the list and are only written to, so they are
    // left out of the checks and the parameters.
    const size_t inBinds = binds_.size() - tr_.outBinds;
    for (size_t i = 0; i < inBinds; ++i) {
        BindSlot& b = binds_[i];
        // Looks for the first bind that still wants pieces and stops there. The caller delivers
        // one with setPiece and calls execute again, which repeats the search until the last piece
        // of every such bind is in.
        if (b.bound && b.spec.atExecute && !b.piecesDone) {
            pieceWaiting_ = true;
            pending_ = PieceTarget{true, static_cast<uint32_t>(i),
                                   b.pieces.empty() ? Piece::First : Piece::Next};
            return kNeedData;
        }
    }
    pieceWaiting_ = false;
    for (size_t i = 0; i < inBinds; ++i)
        if (!binds_[i].bound)
            return fail(1008, "not all variables bound");

    const bool query = tr_.stmtType == sqlcompat::kStmtSelect;
    const bool block =
        tr_.stmtType == sqlcompat::kStmtBegin || tr_.stmtType == sqlcompat::kStmtDeclare;
    // Queries and blocks run once whatever iters is, and so does a statement called with 0. Only
    // other statements are repeated, with element r of each bind array for run r.
    uint32_t runs = (query || block || iters == 0) ? 1 : iters;
    const bool spell = !integersAsValues();
    // A single run's values go in the statement's own row, whose texts keep
    // their storage from one execute to the next.
    std::vector<std::vector<Param>> several;
    std::vector<std::vector<Param>>& params = runs == 1 ? params_ : several;
    params.resize(runs);
    for (std::vector<Param>& row : params)
        row.resize(inBinds);
    for (uint32_t r = 0; r < runs; ++r)
        for (size_t i = 0; i < inBinds; ++i) {
            const BindSlot& b = binds_[i];
            uint32_t elem = r;
            if (b.spec.maxElems > 0) {
                // A PL/SQL table: every element goes in one array value.
                Param p;
                p.kind = ParamKind::Text;
                uint32_t n = b.spec.curElems ? *b.spec.curElems : b.spec.maxElems;
                std::string lit = "{";
                ParamKind elemKind = ParamKind::Text;
                for (uint32_t k = 0; k < n; ++k) {
                    Param e;
                    if (!readParam(b, k, e))
                        return kError;
                    elemKind = e.kind;
                    if (k)
                        lit += ',';
                    if (e.null) {
                        lit += "NULL";
                        continue;
                    }
                    // Elements are quoted and their quotes and backslashes escaped, so commas,
                    // braces and the word NULL inside a text stay text. For a"b the literal holds
                    // "a\"b".
                    lit += '"';
                    for (char ch : e.data) {
                        if (ch == '"' || ch == '\\')
                            lit += '\\';
                        lit += ch;
                    }
                    lit += '"';
                }
                p.data = lit + "}";
                p.null = false;
                p.kind = elemKind == ParamKind::Text ? ParamKind::TextArray : ParamKind::NumArray;
                params[r][i] = p;
                continue;
            }
            // Integer binds of plain values (most of a search's) are read
            // without the other kinds' checks.
            if (!readIntegerParam(b, elem, params[r][i], spell) &&
                !readParam(b, elem, params[r][i], spell))
                return kError;
        }
    // Whether any define needs a row id depends on the defines alone, so the answer is kept until
    // their serial changes and repeated executes skip the loop.
    if (rowIdsFor_ != definesSerial_) {
        rowIdsFor_ = definesSerial_;
        needsRowIds_ = false;
        for (const DefineSlot& d : defines_)
            if (defineNeedsRowId(d))
                needsRowIds_ = true;
    }
    wantRowIds_ = needsRowIds_;
    ResultSet rs;
    rs.rowsPerIter = std::move(spareIters_); // its storage, left by the result before
    rs.rowsPerIter.clear();
    int st = run(params, mode, rs);
    rowCount_ = rs.affected;
    // The pieces are dropped whether or not the run succeeded, which is why this stands before the
    // status test. Values left here would be taken for those of the next execute.
    for (BindSlot& b : binds_) {
        b.pieces.clear();
        b.piecesDone = b.piecesNull = false;
    }
    if (st != kSuccess)
        return st;
    if (block) {
        // The result goes into rs_ because writeBackBinds and the functions below it read their
        // cells from there.
        rs_ = std::move(rs);
        writeBackBinds();
        rowCount_ = 1;
        return kSuccess;
    }
    if (!query) {
        if (tr_.outBinds > 0 && rs.rowTotal() > 0) {
            // Callback targets are fed first, while the result is still in the local variable.
            // writeBackRow then passes over dynamic binds, so no target is written twice.
            int fst = feedDynamicOuts(rs);
            if (fst != kSuccess)
                return fst;
            // RETURNING ... INTO: row i of the returned rows to element i.
            rs_ = std::move(rs);
            writeBackBinds();
            rs_ = ResultSet{};
        }
        return kSuccess;
    }
    // The old result's column vectors and iteration counts are saved before the assignment
    // destroys them, so a next run with the same description can take them back instead of
    // building them again.
    keepSpareColumns(rs_);
    spareIters_ = std::move(rs_.rowsPerIter);
    rs_ = std::move(rs);
    haveResult_ = described_ = true;
    cursor_ = 0;
    rowCount_ = 0;
    inPieceRow_ = false;
    // The whole result is already here, so the check is made before any row is written: an exact
    // fetch of 1 that finds 2 rows fails with ORA-1422 and leaves the defines alone.
    if (mode == ExecMode::ExactFetch && rs_.rowTotal() > iters)
        return fail(1422, "exact fetch returns more than requested number of rows");
    if (iters == 0)
        return kSuccess;
    return fetchRows(iters);
}

bool StmtCore::takeSpareColumns(ResultSet& rs, uint64_t serial) {
    // Serial 0 marks a result without a known description and never matches. After the vectors
    // have been moved out the spare is marked 0 as well, so it cannot be taken a second time when
    // empty.
    if (serial == 0 || spare_.describedAs != serial)
        return false;
    rs.cols = std::move(spare_.cols);
    rs.kinds = std::move(spare_.kinds);
    rs.originTable = std::move(spare_.originTable);
    rs.originColumn = std::move(spare_.originColumn);
    rs.describedAs = serial;
    spare_.describedAs = 0;
    return true;
}

// Results without a description serial are not kept, and leave an earlier spare in place. The old
// result is marked 0, as its vectors have been moved away.
void StmtCore::keepSpareColumns(ResultSet& old) {
    if (old.describedAs == 0)
        return;
    spare_.cols = std::move(old.cols);
    spare_.kinds = std::move(old.kinds);
    spare_.originTable = std::move(old.originTable);
    spare_.originColumn = std::move(old.originColumn);
    spare_.describedAs = old.describedAs;
    old.describedAs = 0;
}

// Row r goes to element r of the bound arrays, so these need as many elements as there are
// returned rows.
void StmtCore::writeBackBinds() {
    const size_t total = rs_.rowTotal();
    for (size_t r = 0; r < total; ++r)
        writeBackRow(r);
}

void StmtCore::writeBackRow(size_t r) {
    for (size_t c = 0; c < rs_.cols.size(); ++c) {
        // Returned columns are matched to binds by name, not by position. One column can fill
        // several binds of the same name, as the inner loop goes through them all.
        std::string col = upperName(rs_.cols[c].name);
        for (size_t i = 0; i < tr_.binds.size(); ++i) {
            if (tr_.binds[i] != col || !binds_[i].bound || !binds_[i].spec.value ||
                binds_[i].dynamic)
                continue;
            // A bind written back is a define of one row over the same buffer.
            definesChanged();
            // Slot c is borrowed for the write. A slot that existed is restored, and one added
            // here is removed again by the resize, so the caller's defines come out as they went
            // in.
            DefineSlot saved;
            bool had = defines_.size() > c;
            if (had)
                saved = defines_[c];
            else
                defines_.resize(c + 1);
            const BindSpec& b = binds_[i].spec;
            DefineSpec d;
            d.value = b.value;
            d.size = b.size;
            d.type = b.type;
            d.ind = b.ind;
            d.rlen = b.alen;
            d.rcode = b.rcode;
            d.charset = b.charset;
            d.valueSkip = b.valueSkip;
            d.indSkip = b.indSkip;
            d.rlenSkip = b.alenSkip;
            d.rcodeSkip = b.rcodeSkip;
            defines_[c] = DefineSlot{};
            defines_[c].spec = d;
            defines_[c].defined = true;
            if (b.maxElems > 0) {
                // A PL/SQL table: its elements from the array handed back,
                // as many as it holds.
                std::vector<Cell> elems;
                const Cell& cell = rs_.at(r, c, scratch_);
                if (!cell.null)
                    elems = arrayElements(cell.data);
                uint32_t n = static_cast<uint32_t>(elems.size());
                // Elements beyond the table's capacity are dropped, and curElems tells how many
                // were stored. Five returned for a table of three write three and report 3. A NULL
                // array stores none and sets the count to 0.
                if (n > b.maxElems)
                    n = b.maxElems;
                for (uint32_t k = 0; k < n; ++k)
                    writeDefine(static_cast<uint32_t>(c), elems[k], k);
                if (b.curElems)
                    *b.curElems = n;
            } else {
                writeDefine(static_cast<uint32_t>(c), rs_.at(r, c, scratch_),
                            static_cast<uint32_t>(r));
            }
            defines_[c] = saved;
            if (!had)
                defines_.resize(c);
        }
    }
}

// Writes up to rows rows from cursor_ on into elements 0, 1, 2 and so on of the defines; got is
// that element number and starts at 0 with each call. A dynamic define interrupts the row with
// kNeedData, and the next call continues within it.
int StmtCore::fetchRows(uint32_t rows) {
    bool truncated = false;
    uint32_t got = 0;
    const size_t total = rs_.rowTotal();
    // The integer defines read from the source's whole numbers, and the
    // character defines, which take a row id's text from the source without
    // a cell's copy (a search's row ids, one a row): found once for the
    // defines and the result's width (a kept statement's next runs and
    // fetches find them as they were).
    const bool sourced = rs_.source != nullptr;
    if (targetsFor_ != definesSerial_ || targetsCols_ != rs_.cols.size() ||
        targetsSourced_ != sourced) {
        targetsFor_ = definesSerial_;
        targetsCols_ = rs_.cols.size();
        targetsSourced_ = sourced;
        intCols_.clear();
        intTargets_.clear();
        IntTarget target;
        // At most 64 integer columns are taken, because the source reports which values are whole
        // numbers in a 64-bit mask with one bit per column. Further ones take the general road and
        // are written from their text.
        if (sourced)
            for (size_t c = 0; c < defines_.size() && c < rs_.cols.size() && intCols_.size() < 64;
                 ++c)
                if (integerTarget(static_cast<uint32_t>(c), target)) {
                    intCols_.push_back(static_cast<uint32_t>(c));
                    intTargets_.push_back(target);
                }
        intVals_.resize(intCols_.size());
        textTargets_.assign(sourced ? defines_.size() : 0, TextTarget{});
        for (size_t c = 0; c < textTargets_.size(); ++c)
            textTargets_[c] = textTargetOf(static_cast<uint32_t>(c));
        roads_.assign(defines_.size(), Road::General);
        // intCols_ is in ascending order, so one index k walking beside c finds the integer
        // columns. The other roads are tried only for the rest, and what fits none stays General.
        for (size_t c = 0, k = 0; c < roads_.size(); ++c) {
            const DefineSlot& d = defines_[c];
            if (k < intCols_.size() && intCols_[k] == c) {
                roads_[c] = Road::Integer;
                ++k;
            } else if (!d.defined) {
                roads_[c] = Road::NoDefine;
            } else if (d.spec.dynamic) {
                roads_[c] = Road::Dynamic;
            } else if (c < textTargets_.size() && textTargets_[c].on) {
                roads_[c] = Road::Text;
            }
        }
    }
    // The counts the loop reads, held here (the values' writes would have
    // them read again for every cell); no define is added while it runs.
    const size_t defined = defines_.size(), ints = intCols_.size();
    while (got < rows && cursor_ < total) {
        const size_t width = rs_.rowWidth(cursor_);
        curRow_ = cursor_;
        size_t next = defined; // the dynamic define to ask a buffer for
        if (!inPieceRow_) {
            const uint64_t whole =
                ints == 0 ? 0
                          : rs_.source->integers(cursor_, intCols_.data(), ints, intVals_.data());
            size_t k = 0; // the next of intCols_
            const size_t cols = defined < width ? defined : width;
            const Road* road = roads_.data();
            for (size_t c = 0; c < cols; ++c) {
                // A status of -1 means that the cell has not been written yet. The ways are tried
                // from the cheapest on: the road's own, then raw bytes, then the cell's copy
                // through writeDefine.
                int st = -1;
                switch (road[c]) {
                case Road::NoDefine:
                    continue;
                case Road::Dynamic:
                    if (next == defined)
                        next = c;
                    continue;
                case Road::Integer: {
                    // The index advances even when the value turns out not to be a whole number;
                    // otherwise the following integer columns would read the wrong bit and the
                    // wrong value.
                    const size_t at = k++;
                    if ((whole >> at & 1) != 0 && putInteger(intTargets_[at], intVals_[at], got))
                        continue;
                    break;
                }
                case Road::Text: {
                    // A character define takes a row id's text, or a text
                    // the source holds as it is, without a cell's copy (one
                    // call to the source for either): plain ASCII (or any
                    // text into a define that is not UTF-16) by the target
                    // found once, other text converted.
                    char rowId[kRowIdTextMax];
                    const char* text = nullptr;
                    size_t n = 0;
                    bool ascii = false;
                    if (rs_.source->text(cursor_, c, rowId, text, n, ascii)) {
                        st = putText(textTargets_[c], text, n, got, ascii);
                        if (st < 0)
                            st = writeTextDefine(defines_[c].spec, text, n, got, false);
                    }
                    break;
                }
                case Road::General:
                    break;
                }
                if (st < 0)
                    st = writeBytesDefine(static_cast<uint32_t>(c), cursor_, got);
                if (st < 0)
                    st = writeDefine(static_cast<uint32_t>(c), rs_.at(cursor_, c, scratch_), got);
                if (st == 1406)
                    truncated = true;
                else if (st != 0)
                    return st;
            }
        } else {
            const size_t c = pending_.index;
            DefineSlot& d = defines_[c];
            // The buffer pointer is cleared whenever a piece is asked for, so fetching again
            // without a setPiece in between is reported here instead of writing into the previous
            // buffer.
            if (!d.pieceBuf || !d.pieceLen)
                return fail(1008, "not all variables bound: no buffer for the piece");
            // Text comes in the define's character set, as whole values
            // do. The value is read once, at its first chunk: raw bytes
            // the source holds are handed out from where they are, any
            // other value from its copy (text in UTF-16 made then).
            const bool u16 =
                isCharType(d.spec.type) && (d.spec.charset == Charset::Utf16 ||
                                            (d.spec.charset == Charset::Session && utf16Default_));
            // Offset 0 marks the start of the value. Later chunks use the pointer and size found
            // here, so these have to stay unchanged until the value is finished.
            if (pieceOffset_ == 0) {
                pieceNull_ = false;
                if (u16 || !rs_.source || !rs_.source->bytes(cursor_, c, pieceData_, pieceSize_)) {
                    const Cell& cell = rs_.at(cursor_, c, scratch_);
                    pieceNull_ = cell.null;
                    if (u16) {
                        const std::u16string w = toUtf16(cell.data);
                        pieceText_.assign(reinterpret_cast<const char*>(w.data()), w.size() * 2);
                    } else {
                        pieceText_ = cell.data;
                    }
                    pieceData_ = pieceText_.data();
                    pieceSize_ = pieceText_.size();
                }
            }
            if (pieceNull_) {
                if (d.pieceInd)
                    *d.pieceInd = -1;
                *d.pieceLen = 0;
            } else {
                size_t left = pieceSize_ - pieceOffset_;
                size_t n = left < *d.pieceLen ? left : *d.pieceLen;
                // A chunk of UTF-16 is cut to an even length so that no unit is divided between
                // two buffers.
                if (u16)
                    n -= n % 2;
                if (n > 0)
                    std::memcpy(d.pieceBuf, pieceData_ + pieceOffset_, n);
                *d.pieceLen = static_cast<uint32_t>(n);
                pieceOffset_ += n;
                if (d.pieceInd)
                    *d.pieceInd = 0;
                if (d.pieceRcode)
                    *d.pieceRcode = 0;
                // More is left, so the same column asks for another buffer. A value of 10 bytes
                // with buffers of 4 is delivered as 4, 4 and 2; the first two return kNeedData,
                // and the last lets the row go on.
                if (pieceOffset_ < pieceSize_) {
                    pending_.piece = Piece::Next;
                    d.pieceBuf = nullptr;
                    return kNeedData;
                }
            }
            // Finds the next dynamic column of the same row. The plain columns were all written
            // when the row was first entered, so they are not looked at again.
            for (size_t k = c + 1; k < defines_.size() && k < width; ++k)
                if (defines_[k].defined && defines_[k].spec.dynamic) {
                    next = k;
                    break;
                }
        }
        // Suspends the row without moving cursor_ or got. Only after its last dynamic column is
        // complete does the code below count the row and step to the next one.
        if (next < defines_.size()) {
            inPieceRow_ = true;
            pieceWaiting_ = true;
            pieceOffset_ = 0;
            pending_ = PieceTarget{false, static_cast<uint32_t>(next), Piece::First};
            defines_[next].pieceBuf = nullptr;
            return kNeedData;
        }
        inPieceRow_ = false;
        pieceWaiting_ = false;
        ++cursor_;
        ++got;
        ++rowCount_;
    }
    // Fewer rows than asked for is reported as no data, even when some were written: with 3 left
    // and 10 wanted, the 3 are in the arrays and the status is kNoData. This comes before the
    // truncation notice, so cut values then show only in the indicators and return codes.
    if (got < rows) {
        // Every query's last fetch ends here: the text is set in the
        // error's own storage, without formatting.
        static constexpr std::string_view kNoDataFound = "ORA-01403: no data found";
        err_.code = 1403;
        err_.text.assign(kNoDataFound);
        return kNoData;
    }
    if (truncated) {
        err_ = oraError(1406, "fetched column value was truncated");
        return kSuccessWithInfo;
    }
    return kSuccess;
}

int StmtCore::fetch(uint32_t rows) {
    if (!haveResult_)
        return fail(1002, "fetch out of sequence");
    clearError();
    // An interrupted row is finished alone, whatever number of rows is asked for, since its
    // buffers are handed over chunk by chunk.
    if (inPieceRow_)
        return fetchRows(1);
    return fetchRows(rows);
}

int StmtCore::columnCount(uint32_t& count) {
    if (tr_.stmtType != sqlcompat::kStmtSelect)
        return fail(1007, "variable not in select list");
    // Describes the statement on demand, so a caller may ask for the columns before the first
    // execute. The result is remembered, and later calls only read the count.
    if (!described_) {
        int st = execute(0, ExecMode::DescribeOnly);
        if (st != kSuccess)
            return st;
    }
    count = static_cast<uint32_t>(rs_.cols.size());
    return kSuccess;
}

// Positions count from 1, and columnCount makes sure that the columns are known first. The
// description is copied out, so it stays usable after the next execute.
int StmtCore::describe(uint32_t pos, ColumnDesc& out) {
    uint32_t n = 0;
    int st = columnCount(n);
    if (st != kSuccess)
        return st;
    if (pos == 0 || pos > n)
        return fail(24334, "no descriptor for this position");
    out = rs_.cols[pos - 1];
    return kSuccess;
}

// Tells which bind or define wants data and whether it is the first piece. It changes nothing and
// may be called repeatedly between kNeedData and setPiece.
int StmtCore::pieceInfo(PieceTarget& out) {
    if (!pieceWaiting_)
        return fail(24344, "no piece is wanted");
    out = pending_;
    return kSuccess;
}

int StmtCore::setPiece(const PieceTarget& target, void* buf, uint32_t* len, int16_t* ind,
                       uint16_t* rcode) {
    if (target.isBind) {
        if (target.index >= binds_.size() || !binds_[target.index].spec.atExecute)
            return fail(24344, "no piece is wanted");
        BindSlot& b = binds_[target.index];
        if (ind && *ind == -1) {
            b.piecesNull = true;
        } else if (buf && len) {
            // A bind's piece is copied and appended at once, so the caller may reuse its buffer
            // for the next one. A NULL indicator marks the whole value as NULL, whatever pieces
            // came before.
            b.pieces.append(static_cast<const char*>(buf), *len);
        }
        // Only a last or single piece completes the value; after any other, execute asks for more.
        if (target.piece == Piece::Last || target.piece == Piece::One)
            b.piecesDone = true;
        if (rcode)
            *rcode = 0;
        return kSuccess;
    }
    if (target.index >= defines_.size() || !defines_[target.index].spec.dynamic)
        return fail(24344, "no piece is wanted");
    DefineSlot& d = defines_[target.index];
    // For a define only the pointers are stored, and the next fetch writes through them. The
    // buffer, its length and the indicator must therefore remain in place until that fetch
    // returns; the length holds the room before it and the bytes delivered after it.
    d.pieceBuf = buf;
    d.pieceLen = len;
    d.pieceInd = ind;
    d.pieceRcode = rcode;
    return kSuccess;
}

} // namespace oradrv
