// Wide-string functions over ICU's UTF-16 string layer.
#include <unicode/uchar.h>
#include <unicode/ustdio.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

std::atomic<int> g_zesCaseOption{0};

const char* zesCaseLocale() {
    return g_zesCaseOption.load() == 1 ? "en_US" : "";
}

// Formats are widened on the stack; longer formats are refused.
const int kZesFormatRoom = 4096;

// Widens a char format and maps the engine's wide-text directives onto ICU's
// current ones: "%U" (wide string) becomes "%S" and "%K" (wide unit) "%C".
bool zesWidenFormat(const char* format, UChar* out) {
    size_t n = std::strlen(format);
    if (n >= static_cast<size_t>(kZesFormatRoom))
        return false;
    bool in_directive = false;
    for (size_t i = 0; i <= n; ++i) {
        unsigned char c = static_cast<unsigned char>(format[i]);
        if (c > 0x7f)
            return false;
        UChar u = c;
        if (in_directive) {
            if (c == '%' && i > 0 && format[i - 1] == '%') {
                in_directive = false;
            } else if (std::strchr("0123456789.-+ #*lhLqjzt'", c) == nullptr || c == 0) {
                if (c == 'U')
                    u = 'S';
                if (c == 'K')
                    u = 'C';
                in_directive = false;
            }
        } else if (c == '%') {
            in_directive = true;
        }
        out[i] = u;
    }
    return true;
}

} // namespace

size_t ZES_wstrlen(const WCHAR* s) {
    return static_cast<size_t>(u_strlen(s));
}
WCHAR* ZES_wstrcpy(WCHAR* dst, const WCHAR* src) {
    return u_strcpy(dst, src);
}
WCHAR* ZES_wstrncpy(WCHAR* dst, const WCHAR* src, int n) {
    return u_strncpy(dst, src, n);
}
WCHAR* ZES_wstrcat(WCHAR* dst, const WCHAR* src) {
    return u_strcat(dst, src);
}
WCHAR* ZES_wstrncat(WCHAR* dst, const WCHAR* src, int n) {
    return u_strncat(dst, src, n);
}
WCHAR* ZES_wstrstr(const WCHAR* s, const WCHAR* sub) {
    return u_strstr(s, sub);
}
WCHAR* ZES_wstrchr(const WCHAR* s, int c) {
    return u_strchr(s, static_cast<UChar>(c & 0xffff));
}

WCHAR* ZES_wstrrchr(const WCHAR* s, int c) {
    if (s == nullptr)
        return nullptr;
    UChar u = static_cast<UChar>(c & 0xffff);
    const WCHAR* last = nullptr;
    for (const WCHAR* p = s;; ++p) {
        if (*p == u)
            last = p;
        if (*p == 0)
            break;
    }
    return const_cast<WCHAR*>(last);
}

// Code-unit order, the difference of the first units that differ (or 0),
// as ICU's u_strcmp gives it: a surrogate sorts by its unit, above U+D7FF
// and below U+E000, and the terminator ends both texts.
int ZES_wstrcmp(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        const WCHAR x = *a, y = *b;
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
}
int ZES_wstrncmp(const WCHAR* a, const WCHAR* b, int n) {
    return u_strncmp(a, b, n);
}
namespace {

// Names are mostly ASCII: their leading ASCII units fold letter by letter
// here (at most `limit` of them). Full case folding maps each code point on
// its own, so once that prefix folds the same the order is the rest's,
// which ICU compares from the first unit past ASCII on. Returns the
// difference of the first ASCII units that fold apart, else 0 with *done
// true when the texts ended (or the limit was reached) within the prefix,
// else 0 with *at the first unit ICU has to compare.
int asciiFoldPrefix(const WCHAR* a, const WCHAR* b, size_t limit, size_t* at, bool* done) {
    *done = false;
    for (size_t i = 0; i < limit; ++i) {
        const WCHAR x = a[i], y = b[i];
        if (x >= 0x80 || y >= 0x80) {
            *at = i;
            return 0;
        }
        const int fx = x >= u'A' && x <= u'Z' ? x + (u'a' - u'A') : x;
        const int fy = y >= u'A' && y <= u'Z' ? y + (u'a' - u'A') : y;
        if (fx != fy)
            return fx - fy;
        if (x == 0)
            break;
    }
    *done = true;
    return 0;
}

} // namespace

int ZES_wstrcasecmp(const WCHAR* a, const WCHAR* b) {
    size_t at = 0;
    bool done = false;
    const int d = asciiFoldPrefix(a, b, SIZE_MAX, &at, &done);
    if (d != 0 || done)
        return d;
    return u_strcasecmp(a + at, b + at, U_FOLD_CASE_DEFAULT);
}
int ZES_wstrncasecmp(const WCHAR* a, const WCHAR* b, int n) {
    if (n <= 0)
        return u_strncasecmp(a, b, n, U_FOLD_CASE_DEFAULT);
    size_t at = 0;
    bool done = false;
    const int d = asciiFoldPrefix(a, b, static_cast<size_t>(n), &at, &done);
    if (d != 0 || done)
        return d;
    return u_strncasecmp(a + at, b + at, n - static_cast<int>(at), U_FOLD_CASE_DEFAULT);
}
int ZES_wstrcspn(const WCHAR* s, const WCHAR* set) {
    return u_strcspn(s, set);
}
int ZES_wstrcount(const WCHAR* s, int n) {
    return u_countChar32(s, n);
}
WCHAR* ZES_wstrtok(WCHAR* s, const WCHAR* delimiters, WCHAR** save) {
    return u_strtok_r(s, delimiters, save);
}

WCHAR* ZES_wstrdup(const WCHAR* s) {
    if (s == nullptr)
        return nullptr;
    size_t n = ZES_wstrlen(s);
    WCHAR* copy = static_cast<WCHAR*>(ZES_malloc(2 * n + 2));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, s, 2 * n + 2);
    return copy;
}

WCHAR* ZES_wmemset(WCHAR* s, WCHAR c, int n) {
    return u_memset(s, c, n);
}
WCHAR* ZES_wmemcpy(WCHAR* dst, const WCHAR* src, int n) {
    return u_memcpy(dst, src, n);
}

int ZES_WCharIsDigit(WCHAR c, int radix, int* value) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    if (value != nullptr)
        *value = v;
    return (v >= 0 && v < radix) ? 1 : 0;
}

int32_t ZES_wtoi(const WCHAR* s) {
    return static_cast<int32_t>(static_cast<uint32_t>(ZES_wtol(s)));
}

int64_t ZES_wtol(const WCHAR* s) {
    if (s == nullptr)
        return 0;
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    } else if (*s == '+') {
        ++s;
    }
    uint64_t value = 0; // unsigned arithmetic wraps without undefined behaviour
    int digit = 0;
    while (ZES_WCharIsDigit(*s, 10, &digit)) {
        value = value * 10u + static_cast<uint64_t>(digit);
        ++s;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int64_t>(value);
}

int ZES_set_caseoption(int option) {
    g_zesCaseOption.store(option == 1 ? 1 : 0);
    return 0;
}

int ZES_get_caseoption() {
    return g_zesCaseOption.load();
}

namespace {
int zesMapCase(WCHAR* s, int capacity, int* length, bool upper) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = upper ? u_strToUpper(s, capacity, s, -1, zesCaseLocale(), &err)
                      : u_strToLower(s, capacity, s, -1, zesCaseLocale(), &err);
    if (length != nullptr)
        *length = n;
    if (U_SUCCESS(err))
        return 0;
    if (capacity < n)
        return ZE_STRING_TOO_SMALL;
    std::fprintf(stderr,
                 upper ? "ZES_wtoupper conversion error %s\n"
                       : "ZES_wstrTolower conversion error %s\n",
                 u_errorName(err));
    return ZE_CODEPAGE_CONVERSION;
}
} // namespace

int ZES_wtoupper(WCHAR* s, int capacity, int* length) {
    return zesMapCase(s, capacity, length, true);
}
int ZES_wtolower(WCHAR* s, int capacity, int* length) {
    return zesMapCase(s, capacity, length, false);
}

namespace {

// The formats the engine writes its SQL and names with are plain: texts,
// wide texts, integers and units without flags, widths or precisions. They
// are written here directly (ICU's formatter sets up a whole formatting
// context for every call, tens of thousands of instructions for "%U.%U").
// Anything else, a null text or a non-ASCII byte, answers -1 and the caller
// formats the call through ICU from its own copy of the arguments.
class ZesOut {
  public:
    ZesOut(WCHAR* dst, int32_t room) : dst_(dst), room_(room) {}
    void put(WCHAR c) {
        if (n_ < room_ - 1)
            dst_[n_] = c;
        ++n_;
    }
    int32_t count() const { return n_; }

  private:
    WCHAR* dst_;
    int32_t room_;
    int32_t n_ = 0;
};

void zesPutUnsigned(ZesOut& out, unsigned long long v, unsigned base, bool upper) {
    char digits[24];
    int k = 0;
    do {
        const unsigned d = static_cast<unsigned>(v % base);
        digits[k++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        v /= base;
    } while (v != 0);
    while (k > 0)
        out.put(static_cast<WCHAR>(digits[--k]));
}

int32_t zesFastFormat(WCHAR* dst, int32_t room, const char* format, va_list ap) {
    ZesOut out(dst, room);
    int32_t length = 0;
    for (const char* p = format; *p != 0; ++p, ++length) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c > 0x7f || length >= kZesFormatRoom - 1)
            return -1;
        if (c != '%') {
            out.put(c);
            continue;
        }
        // "%lld" and "%llu" take 64-bit values; ICU reads a lone "l" as a
        // 32-bit value, which its own road keeps.
        int longs = 0;
        const char* q = p + 1;
        if (q[0] == 'l' && q[1] == 'l') {
            longs = 2;
            q += 2;
        } else if (q[0] == 'l') {
            return -1;
        }
        switch (*q) {
        case '%':
            if (longs != 0)
                return -1;
            out.put('%');
            break;
        case 'U': {
            if (longs != 0)
                return -1;
            const WCHAR* text = va_arg(ap, const WCHAR*);
            if (text == nullptr)
                return -1;
            for (; *text != 0; ++text)
                out.put(*text);
            break;
        }
        case 's': {
            if (longs != 0)
                return -1;
            const char* text = va_arg(ap, const char*);
            if (text == nullptr)
                return -1;
            for (; *text != 0; ++text) {
                if (static_cast<unsigned char>(*text) > 0x7f)
                    return -1;
                out.put(static_cast<WCHAR>(*text));
            }
            break;
        }
        case 'K':
            if (longs != 0)
                return -1;
            out.put(static_cast<WCHAR>(va_arg(ap, int)));
            break;
        case 'd':
        case 'i': {
            const long long v = longs == 0 ? va_arg(ap, int) : va_arg(ap, long long);
            unsigned long long magnitude = static_cast<unsigned long long>(v);
            if (v < 0) {
                out.put('-');
                magnitude = 0ull - magnitude;
            }
            zesPutUnsigned(out, magnitude, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const unsigned long long v =
                longs == 0 ? va_arg(ap, unsigned) : va_arg(ap, unsigned long long);
            zesPutUnsigned(out, v, *q == 'u' ? 10 : 16, *q == 'X');
            break;
        }
        default:
            return -1;
        }
        length += static_cast<int32_t>(q - p);
        p = q;
    }
    return out.count();
}

} // namespace

int ZES_vwsprintf(WCHAR* dst, size_t capacity, const char* format, va_list ap) {
    if (dst == nullptr || format == nullptr || capacity == 0)
        return ZE_INVALID_POINTER;
    const int32_t fast_room = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(capacity);
    va_list copy;
    va_copy(copy, ap);
    const int32_t fast = zesFastFormat(dst, fast_room, format, copy);
    va_end(copy);
    if (fast >= 0) {
        if (fast >= fast_room) {
            dst[fast_room - 1] = 0;
            return ZE_STRING_TOO_SMALL;
        }
        dst[fast] = 0;
        return fast;
    }
    UChar wide_format[kZesFormatRoom];
    if (!zesWidenFormat(format, wide_format)) {
        dst[0] = 0;
        return ZE_INVALID_PARAM_VALUE;
    }
    int32_t room = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(capacity);
    int32_t n = u_vsnprintf_u(dst, room, wide_format, ap);
    if (n < 0 || n >= room) {
        dst[room - 1] = 0;
        return ZE_STRING_TOO_SMALL;
    }
    dst[n] = 0;
    return n;
}

int ZES_wsprintf(WCHAR* dst, size_t capacity, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = ZES_vwsprintf(dst, capacity, format, ap);
    va_end(ap);
    return n;
}

int ZES_wsscanf(const WCHAR* s, const char* format, ...) {
    if (s == nullptr || format == nullptr)
        return -1;
    UChar wide_format[kZesFormatRoom];
    if (!zesWidenFormat(format, wide_format))
        return -1;
    va_list ap;
    va_start(ap, format);
    int n = u_vsscanf_u(s, wide_format, ap);
    va_end(ap);
    return n;
}

int ZES_WCharsFromAChars(WCHAR* dst, const char* src, int n) {
    if (n < 0)
        n = static_cast<int>(std::strlen(src)) + 1;
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<WCHAR>(static_cast<unsigned char>(src[i]));
    return 0;
}

int ZES_ACharsFromWChars(char* dst, const WCHAR* src, int n) {
    if (n < 0)
        n = static_cast<int>(ZES_wstrlen(src)) + 1;
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<char>(src[i] & 0xff);
    return 0;
}

namespace {
int zesMapUtfError(UErrorCode err) {
    if (err == U_BUFFER_OVERFLOW_ERROR)
        return ZE_STRING_TOO_SMALL;
    if (U_FAILURE(err))
        return ZE_CODEPAGE_CONVERSION;
    return 0;
}
} // namespace

int ZES_wstrtoUTF8(char* dst, int capacity_bytes, const WCHAR* src, int src_length,
                   int* out_length) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8(dst, capacity_bytes, &n, src, src_length, &err);
    if (out_length != nullptr)
        *out_length = n;
    return zesMapUtfError(err);
}

int ZES_wstrfromUTF8(WCHAR* dst, int capacity, const char* src, int src_length, int* out_length) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(dst, capacity, &n, src, src_length, &err);
    if (out_length != nullptr)
        *out_length = n;
    return zesMapUtfError(err);
}

void ZES_wstr_to_storage(WCHAR*, int) {}
void ZES_wstr_from_storage(WCHAR*, int) {}
