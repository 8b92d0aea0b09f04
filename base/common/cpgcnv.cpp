// Code-page converters over iconv and ICU, and the process default converter.
#include "cpgcnv.h"

#include <errno.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "zelalloc.h"
#include "zelerror.h"
#include "zelmutex.h"
#include "zelwstr.h"

namespace {

// iconv_open reports failure as -1, not null, which leaves null free to mean "not opened" in
// ZES_CPGCNV.
const iconv_t kZesNoIconv = reinterpret_cast<iconv_t>(-1);

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The byte order is spelled out to match the host, because the converted bytes are used directly
// as WCHAR units.
const char kZesWideCode[] = "UTF-16LE";
#else
const char kZesWideCode[] = "UTF-16BE";
#endif

iconv_t zesIconv(void* p) {
    return p == nullptr ? kZesNoIconv : static_cast<iconv_t>(p);
}

// Must be called straight after the failed iconv, while errno still holds its reason. Only E2BIG
// means a full destination; an incomplete sequence (EINVAL) and an invalid one (EILSEQ) both count
// as text that cannot be converted.
int zesIconvFailure() {
    switch (errno) {
    case EINVAL:
        std::fprintf(stderr, " ZES_iconv_open():ErrorCode(EINVAL) \n");
        return ZE_CODEPAGE_CONVERSION;
    case E2BIG:
        std::fprintf(stderr, " ZES_iconv_open():ErrorCode(E2BIG) \n");
        return ZE_STRING_TOO_SMALL;
    case EILSEQ:
        std::fprintf(stderr, " ZES_iconv_open():ErrorCode(EILSEQ) \n");
        return ZE_CODEPAGE_CONVERSION;
    default:
        std::fprintf(stderr, " ZES_iconv_open():ErrorCode(UNDEFINED) \n");
        return ZE_CODEPAGE_CONVERSION;
    }
}

std::atomic<int> g_zesCodepageNumber{1};

} // namespace

// Null handles are what ZES_cpgcnv_close takes as "nothing to close". Calling this on an open
// converter would drop its handles without closing them.
ZES_CPGCNV* ZES_cpgcnv_initialize(ZES_CPGCNV* cnv) {
    if (cnv != nullptr) {
        cnv->to_wide = nullptr;
        cnv->from_wide = nullptr;
        cnv->ucnv = nullptr;
    }
    return cnv;
}

int ZES_cpgcnv_open(ZES_CPGCNV* cnv) {
    return ZES_cpgcnv_open_named(cnv, ZES_process_codepage());
}

// Fills either ucnv or the two iconv descriptors, never both. The descriptors are stored only
// after both have opened, so after a failure all handles are null and the owner need only free the
// struct.
int ZES_cpgcnv_open_named(ZES_CPGCNV* cnv, const char* cp) {
    if (cnv == nullptr || cp == nullptr)
        return ZE_INVALID_POINTER;
    ZES_cpgcnv_initialize(cnv);
    // The match is exact and case-sensitive: "UTF-8" goes to ICU, while "utf-8" falls through to
    // iconv.
    if (std::strcmp(cp, "ISO8859-1") == 0 || std::strcmp(cp, "UTF-8") == 0) {
        int code = 0;
        cnv->ucnv = ZES_ucnv_open(std::strcmp(cp, "UTF-8") == 0 ? "utf-8" : "ISO-8859-1", &code);
        return cnv->ucnv == nullptr ? ZE_OPEN_CODEPAGE : 0;
    }
    iconv_t to = iconv_open(kZesWideCode, cp);
    if (to == kZesNoIconv) {
        std::fprintf(stderr, " ZES_iconv_open(%s,%s) failed) \n", kZesWideCode, cp);
        return ZE_OPEN_CODEPAGE;
    }
    // Whatever a descriptor emits once at the start of its output (a byte-order
    // mark) goes into a scratch buffer here and never reaches a caller.
    char blank[2] = " ";
    // Four bytes are two wide units: one for a possible mark and one for the converted blank.
    char scratch[4];
    char* in = blank;
    size_t in_left = 1;
    char* out = scratch;
    size_t out_left = sizeof scratch;
    if (iconv(to, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) {
        iconv_close(to);
        return ZE_OPEN_CODEPAGE;
    }
    iconv_t from = iconv_open(cp, kZesWideCode);
    if (from == kZesNoIconv) {
        // The first descriptor is not yet in cnv, so ZES_cpgcnv_close could not release it later.
        iconv_close(to);
        std::fprintf(stderr, " ZES_iconv_open(%s,%s) failed) \n", cp, kZesWideCode);
        return ZE_OPEN_CODEPAGE;
    }
    cnv->to_wide = to;
    cnv->from_wide = from;
    return 0;
}

void ZES_cpgcnv_close(ZES_CPGCNV* cnv) {
    if (cnv == nullptr)
        return;
    if (cnv->to_wide != nullptr)
        iconv_close(zesIconv(cnv->to_wide));
    if (cnv->from_wide != nullptr)
        iconv_close(zesIconv(cnv->from_wide));
    ZES_ucnv_close(cnv->ucnv);
    // Clearing the handles makes a second close harmless. The struct itself stays with its owner.
    ZES_cpgcnv_initialize(cnv);
}

int ZES_cpgcnv_toWChars(ZES_CPGCNV* cnv, WCHAR* out, int capacity, const char* src, int src_length,
                        int* out_length) {
    if (out_length != nullptr)
        *out_length = 0;
    if (cnv == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    // An empty source succeeds before the converter is looked at, even one that is not open. The
    // reported length is then 0 also for src_length -1, where other texts count their terminator.
    if (src == nullptr || src_length == 0 || src[0] == '\0') {
        if (capacity > 0)
            out[0] = 0;
        return 0;
    }
    if (cnv->ucnv != nullptr)
        return ZES_ucnv_toWChars(cnv->ucnv, out, capacity, src, src_length, out_length);
    if (cnv->to_wide == nullptr)
        return ZE_OPEN_CODEPAGE;
    // With a negative length the terminator is converted like any other character, which is what
    // terminates out: "ab" goes in as 3 bytes. With an explicit length the iconv path adds no
    // terminator.
    size_t n = src_length < 0 ? std::strlen(src) + 1 : static_cast<size_t>(src_length);
    iconv_t cd = zesIconv(cnv->to_wide);
    // A call without buffers puts the descriptor back in its initial state, so nothing left from
    // an earlier text, perhaps one that failed halfway, affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(src);
    size_t in_left = n;
    char* o = reinterpret_cast<char*>(out);
    // iconv counts bytes and capacity counts units, hence the factor of two here and the division
    // below.
    size_t room = capacity > 0 ? 2 * static_cast<size_t>(capacity) : 0;
    size_t out_left = room;
    if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) {
        int code = zesIconvFailure();
        // iconv may have written part of the text before failing; the caller gets an empty string
        // instead.
        if (capacity > 0)
            out[0] = 0;
        return code;
    }
    // For "ab" with capacity 10, room is 20 bytes and 14 remain, so the length is (20 - 14) / 2 =
    // 3, terminator included.
    if (out_length != nullptr)
        *out_length = static_cast<int>((room - out_left) / 2);
    return 0;
}

int ZES_cpgcnv_fromWChars(ZES_CPGCNV* cnv, char* out, int capacity, const WCHAR* src,
                          int src_length, int* out_length) {
    if (out_length != nullptr)
        *out_length = 0;
    if (cnv == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    if (src == nullptr || src_length == 0 || src[0] == 0) {
        if (capacity > 0)
            out[0] = '\0';
        return 0;
    }
    if (cnv->ucnv != nullptr)
        return ZES_ucnv_fromWChars(cnv->ucnv, out, capacity, src, src_length, out_length);
    if (cnv->from_wide == nullptr)
        return ZE_OPEN_CODEPAGE;
    // The input size is in bytes: "ab" with length -1 gives 2 x 2 + 2 = 6, the last two being the
    // terminator unit.
    size_t n = src_length < 0 ? 2 * ZES_wstrlen(src) + 2 : 2 * static_cast<size_t>(src_length);
    iconv_t cd = zesIconv(cnv->from_wide);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<WCHAR*>(src));
    size_t in_left = n;
    char* o = out;
    // The destination is measured in bytes here, so neither room nor the resulting length is
    // scaled.
    size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    size_t out_left = room;
    if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) {
        int code = zesIconvFailure();
        if (capacity > 0)
            out[0] = '\0';
        return code;
    }
    if (out_length != nullptr)
        *out_length = static_cast<int>(room - out_left);
    return 0;
}

// The ICU error goes to stderr only; code, when given, receives just 0 or -1. The caller closes
// the result with ZES_ucnv_close.
UConverter* ZES_ucnv_open(const char* name, int* code) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name, &err);
    if (U_FAILURE(err) || c == nullptr) {
        std::fprintf(stderr, " ZES_conv_open():ucnv_open() uErrorCode(%d) = %s\n",
                     static_cast<int>(err), u_errorName(err));
        if (code != nullptr)
            *code = -1;
        return nullptr;
    }
    if (code != nullptr)
        *code = 0;
    return c;
}

void ZES_ucnv_reset(UConverter* cnv) {
    if (cnv != nullptr)
        ucnv_reset(cnv);
}

void ZES_ucnv_close(UConverter* cnv) {
    if (cnv != nullptr)
        ucnv_close(cnv);
}

namespace {

// Converters that, from their initial state (where every conversion of a
// whole text starts), give the characters 0x20-0x7E as the bytes of the same
// values and read those bytes back as those characters: a text of such
// characters alone converts unit for unit, without the converter.
bool cpgPrintableAsciiAsIs(UConverter* cnv) {
    switch (ucnv_getType(cnv)) {
    case UCNV_SCSU:
    case UCNV_UTF8:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
        return true;
    // A type missing from this list only loses the shortcut, since ICU then converts the text. A
    // type added wrongly would have its text copied unconverted.
    default:
        return false;
    }
}

// A whole text (terminated when `src_length` is negative) of printable ASCII
// alone copied unit for unit and terminated, when the converter gives such
// characters as they are and the copy fits: true when copied.
template <typename From, typename To>
bool copyPrintableAscii(UConverter* cnv, const From* src, int src_length, To* out, int capacity,
                        int* out_length) {
    if (!cpgPrintableAsciiAsIs(cnv))
        return false;
    int length = 0;
    auto printable = [](From c) {
        const auto u = static_cast<std::make_unsigned_t<From>>(c);
        return u >= 0x20 && u < 0x7f;
    };
    // Zero is not printable, so with a negative length the scan stops at the terminator at the
    // latest.
    while ((src_length < 0 || length < src_length) && printable(src[length]))
        ++length;
    const bool whole = src_length < 0 ? src[length] == 0 : length == src_length;
    // An exact fit is refused because the terminator needs a place: 5 characters are copied with
    // capacity 6 but left to ICU with capacity 5. Nothing has been written to out yet, so the
    // converter can start afresh.
    if (!whole || length >= capacity)
        return false;
    for (int i = 0; i < length; ++i)
        out[i] = static_cast<To>(src[i]);
    out[length] = 0;
    // "abc" reports 4 when given as a terminated string and 3 when given with length 3, the same
    // count the ICU path makes.
    if (out_length != nullptr)
        *out_length = length + (src_length < 0 ? 1 : 0);
    return true;
}

} // namespace

bool ZES_ucnv_printable_ascii_as_is(UConverter* cnv) {
    return cnv != nullptr && cpgPrintableAsciiAsIs(cnv);
}

int ZES_ucnv_toWChars(UConverter* cnv, WCHAR* out, int capacity, const char* src, int src_length,
                      int* out_length) {
    if (out_length != nullptr)
        *out_length = 0;
    if (cnv == nullptr || out == nullptr || src == nullptr)
        return ZE_INVALID_POINTER;
    // Most texts (names, codes, numbers) are printable ASCII.
    if (copyPrintableAscii(cnv, src, src_length, out, capacity, out_length))
        return 0;
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(cnv, out, capacity, src, src_length, &err);
    int code = 0;
    // ICU returns the full length needed even when it exceeds the capacity, so this test comes
    // before the general failure test, which would otherwise report an overflow as a conversion
    // error.
    if (n > capacity) {
        std::fprintf(stderr, " ZES_ucnv_toWChars(): wDstStrCapacity %d too small, need %d\n",
                     capacity, n);
        code = ZE_STRING_TOO_SMALL;
    } else if (err == U_STRING_NOT_TERMINATED_WARNING) {
        // The text filled out exactly and left no room for the terminator. That is success for an
        // explicit length but an error for a terminated source: 5 units into capacity 5 pass with
        // src_length 5 and fail with -1.
        code = src_length < 0 ? ZE_CODEPAGE_CONVERSION : 0;
    } else if (U_FAILURE(err)) {
        std::fprintf(stderr, " ZES_ucnv_toWChars().ucnv_toUChars() uErrorCode(%d) = %s\n",
                     static_cast<int>(err), u_errorName(err));
        code = ZE_CODEPAGE_CONVERSION;
    }
    if (n < capacity)
        out[n] = 0;
    if (code != 0 && capacity > 0)
        out[0] = 0;
    // Set on failure too, so after ZE_STRING_TOO_SMALL it tells the size needed: a terminated text
    // of 10 units reports 11.
    if (out_length != nullptr)
        *out_length = n + (src_length < 0 ? 1 : 0);
    return code;
}

int ZES_ucnv_fromWChars(UConverter* cnv, char* out, int capacity, const WCHAR* src, int src_length,
                        int* out_length) {
    if (out_length != nullptr)
        *out_length = 0;
    if (cnv == nullptr || out == nullptr || src == nullptr)
        return ZE_INVALID_POINTER;
    if (copyPrintableAscii(cnv, src, src_length, out, capacity, out_length))
        return 0;
    UErrorCode err = U_ZERO_ERROR;
    // Follows the same steps as ZES_ucnv_toWChars, with n and capacity in bytes. n can exceed the
    // number of source units: in UTF-8 the single unit 0x20AC takes three bytes.
    int32_t n = ucnv_fromUChars(cnv, out, capacity, src, src_length, &err);
    int code = 0;
    if (n > capacity) {
        std::fprintf(stderr, " ZES_ucnv_fromWChars(): dstStrCapacity %d too small, need %d\n",
                     capacity, n);
        code = ZE_STRING_TOO_SMALL;
    } else if (err == U_STRING_NOT_TERMINATED_WARNING) {
        code = src_length < 0 ? ZE_CODEPAGE_CONVERSION : 0;
    } else if (U_FAILURE(err)) {
        std::fprintf(stderr, " ZES_ucnv_fromWChars().ucnv_fromUChars() uErrorCode(%d) = %s\n",
                     static_cast<int>(err), u_errorName(err));
        code = ZE_CODEPAGE_CONVERSION;
    }
    if (n < capacity)
        out[n] = '\0';
    if (code != 0 && capacity > 0)
        out[0] = '\0';
    if (out_length != nullptr)
        *out_length = n + (src_length < 0 ? 1 : 0);
    return code;
}

// ---------------------------------------------------------------------------
// The process default converter.

namespace {

// Holds at most one idle converter. Outside shared mode it stays here while in use; in shared mode
// the slot is null while that converter is lent out.
std::atomic<ZES_CPGCNV*> g_zesDefaultCnv{nullptr};
ZES_MUTEX g_zesCpgMutex = nullptr;
std::atomic<bool> g_zesCpgShared{false};

// Takes the default converter. In shared mode it leaves the slot and belongs
// to the caller until zesGiveDefault.
int zesTakeDefault(ZES_CPGCNV** out) {
    *out = nullptr;
    // Outside shared mode the converter is used in place and stays in the slot. Its conversion
    // state is then common to all callers, so conversions must not overlap.
    if (!g_zesCpgShared.load()) {
        ZES_CPGCNV* c = g_zesDefaultCnv.load();
        if (c != nullptr) {
            *out = c;
            return 0;
        }
    } else if (g_zesDefaultCnv.load() != nullptr) {
        // The slot was only peeked at to avoid locking for nothing. The exchange under the lock
        // decides, and it may still yield null if another thread was quicker; control then falls
        // through to opening a new converter.
        int rc = ZES_Mutex_Lock(g_zesCpgMutex);
        if (rc != 0)
            return rc;
        *out = g_zesDefaultCnv.exchange(nullptr);
        rc = ZES_Mutex_UnLock(g_zesCpgMutex);
        if (rc != 0) {
            // The converter has already left the slot and the caller will see only an error, so it
            // must be destroyed here or nobody would own it.
            if (*out != nullptr) {
                ZES_cpgcnv_close(*out);
                ZES_free(*out);
                *out = nullptr;
            }
            return rc;
        }
        if (*out != nullptr)
            return 0;
    }
    // Reached when the slot is empty, at first use or while other threads hold the converter.
    // Threads therefore do not wait for each other's conversions; each opens one of its own.
    ZES_CPGCNV* c = static_cast<ZES_CPGCNV*>(ZES_malloc(sizeof(ZES_CPGCNV)));
    if (c == nullptr)
        return ZE_INTERNAL_NOMEM;
    ZES_cpgcnv_initialize(c);
    int rc = ZES_cpgcnv_open(c);
    if (rc != 0) {
        ZES_free(c);
        return rc;
    }
    // In shared mode the new converter goes straight to the caller and enters the slot only
    // through zesGiveDefault.
    if (!g_zesCpgShared.load()) {
        ZES_CPGCNV* expected = nullptr;
        // If another thread filled the slot first, the failed exchange puts that converter into
        // expected; ours is dropped and the stored one used.
        if (!g_zesDefaultCnv.compare_exchange_strong(expected, c)) {
            ZES_cpgcnv_close(c);
            ZES_free(c);
            c = expected;
        }
    }
    *out = c;
    return 0;
}

int zesGiveDefault(ZES_CPGCNV* c) {
    // Outside shared mode the converter never left the slot, so there is nothing to give back.
    if (c == nullptr || !g_zesCpgShared.load() || g_zesCpgMutex == nullptr)
        return 0;
    int rc = ZES_Mutex_Lock(g_zesCpgMutex);
    // Without the lock the converter cannot go back, so it is destroyed; the next conversion that
    // finds the slot empty opens another.
    if (rc != 0) {
        ZES_cpgcnv_close(c);
        ZES_free(c);
        return rc;
    }
    ZES_CPGCNV* expected = nullptr;
    // Keeps one idle converter at most. If A took the stored one and B opened its own, whichever
    // returns second finds the slot filled and its converter is closed.
    if (!g_zesDefaultCnv.compare_exchange_strong(expected, c)) {
        ZES_cpgcnv_close(c);
        ZES_free(c);
    }
    ZES_Mutex_UnLock(g_zesCpgMutex);
    return 0;
}

// Runs fn with cnv, or with the default converter when cnv is null.
template <typename F> int zesWithConverter(ZES_CPGCNV* cnv, F fn) {
    if (cnv != nullptr)
        return fn(cnv);
    ZES_CPGCNV* c = nullptr;
    int rc = zesTakeDefault(&c);
    if (rc != 0)
        return rc;
    int code = fn(c);
    // The converter goes back even when fn failed. The conversion's own error takes precedence,
    // and an error from giving back shows only after a successful conversion.
    int back = zesGiveDefault(c);
    return code == 0 ? back : code;
}

} // namespace

void ZES_InitCpgMutex() {
    // A repeated call keeps the existing mutex.
    if (g_zesCpgMutex == nullptr) {
        int rc = ZES_Mutex_Create(2, 0, &g_zesCpgMutex);
        if (rc != 0) {
            std::fprintf(stderr, "Unable to create mutex, error = %d\n", rc);
            std::exit(1);
        }
    }
    // Set last, because whoever sees the flag may lock the mutex at once.
    g_zesCpgShared.store(true);
}

void ZES_FreeCpgMutex() {
    // Cleared first, so that later conversions no longer go for the mutex destroyed below. A
    // converter lent out at this moment would not come back to the slot, so call this only when no
    // conversion is running.
    g_zesCpgShared.store(false);
    ZES_CPGCNV* c = g_zesDefaultCnv.exchange(nullptr);
    if (c != nullptr) {
        ZES_cpgcnv_close(c);
        ZES_free(c);
    }
    if (g_zesCpgMutex != nullptr) {
        ZES_Mutex_Destroy(g_zesCpgMutex);
        g_zesCpgMutex = nullptr;
    }
}

int ZES_toWChars(WCHAR* out, const char* src, ZES_CPGCNV* cnv, int capacity, int* out_length) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    int rc = zesWithConverter(cnv, [&](ZES_CPGCNV* c) {
        return ZES_cpgcnv_toWChars(c, out, capacity, src, -1, out_length);
    });
    // The error may come from taking or giving back the default converter, where the conversion
    // has not emptied out itself.
    if (rc != 0 && capacity > 0)
        out[0] = 0;
    return rc;
}

int ZES_fromWChars(char* out, const WCHAR* src, ZES_CPGCNV* cnv, int capacity, int* out_length) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    int rc = zesWithConverter(cnv, [&](ZES_CPGCNV* c) {
        return ZES_cpgcnv_fromWChars(c, out, capacity, src, -1, out_length);
    });
    if (rc != 0 && capacity > 0)
        out[0] = '\0';
    return rc;
}

int ZES_wastrcpy(WCHAR* out, const char* src, ZES_CPGCNV* cnv) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    if (src == nullptr) {
        out[0] = 0;
        return 0;
    }
    // The capacity comes from src, since the size of out is unknown here: "abc" gives 7 units,
    // which out must really have.
    return ZES_toWChars(out, src, cnv, static_cast<int>(2 * std::strlen(src) + 1), nullptr);
}

int ZES_awstrcpy(char* out, const WCHAR* src, ZES_CPGCNV* cnv) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    if (src == nullptr) {
        out[0] = '\0';
        return 0;
    }
    return ZES_fromWChars(out, src, cnv, static_cast<int>(2 * ZES_wstrlen(src) + 1), nullptr);
}

namespace {
// Works as ZES_wastrncpy does and also reports the units written, which a caller needs to
// terminate a text cut off at n. With a null src or n <= 0 it returns 0 and leaves out untouched.
int zesWastrncpyLen(WCHAR* out, const char* src, int n, ZES_CPGCNV* cnv, int* produced) {
    *produced = 0;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    if (src == nullptr || n <= 0)
        return 0;
    // For "abc", n = 10 gives count 4 with the terminator, and n = 2 gives count 2 without it.
    // strnlen never reads past n bytes, so src need not be terminated within them.
    int count = static_cast<int>(strnlen(src, static_cast<size_t>(n)));
    if (count < n)
        ++count; // the terminator lies within the first n
    int rc = zesWithConverter(cnv, [&](ZES_CPGCNV* c) {
        return ZES_cpgcnv_toWChars(c, out, 2 * count, src, count, produced);
    });
    if (rc != 0)
        out[0] = 0;
    return rc;
}
} // namespace

int ZES_wastrncpy(WCHAR* out, const char* src, int n, ZES_CPGCNV* cnv) {
    int produced = 0;
    return zesWastrncpyLen(out, src, n, cnv, &produced);
}

int ZES_awstrncpy(char* out, const WCHAR* src, int n, ZES_CPGCNV* cnv) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    if (src == nullptr || n <= 0)
        return 0;
    int count = 0;
    // The same count as in zesWastrncpyLen, in wide units: the terminator is included only if it
    // lies within the first n.
    while (count < n && src[count] != 0)
        ++count;
    if (count < n)
        ++count;
    int rc = zesWithConverter(cnv, [&](ZES_CPGCNV* c) {
        return ZES_cpgcnv_fromWChars(c, out, 2 * count, src, count, nullptr);
    });
    if (rc != 0)
        out[0] = '\0';
    return rc;
}

// ---------------------------------------------------------------------------
// Mixed comparisons.

namespace {

const size_t kZesWaStackChars = 150;

// The char string b (its first n chars when n >= 0) as a wide string.
class ZesWideOf {
  public:
    // A constructor cannot return an error, so failures are kept in code(), to be checked before
    // text() is used. A negative n means the whole string.
    ZesWideOf(const char* b, int n, ZES_CPGCNV* cnv, int invariant) {
        size_t len = n < 0 ? std::strlen(b) : strnlen(b, static_cast<size_t>(n));
        // 150 characters still fit the member array of 302 units, as ZES_wastrcpy may use 2 x 150
        // + 1 = 301. With 151 the text goes to a heap buffer of 304 units.
        if (len > kZesWaStackChars) {
            heap_ = static_cast<WCHAR*>(ZES_calloc(2 * len + 2, sizeof(WCHAR)));
            if (heap_ == nullptr) {
                code_ = ZE_INTERNAL_NOMEM;
                return;
            }
            text_ = heap_;
        }
        // Plain ASCII is widened without any converter, so cnv plays no part and the default
        // converter is not taken.
        if (invariant) {
            ZES_WCharsFromAChars(text_, b, static_cast<int>(len));
            text_[len] = 0;
            return;
        }
        if (n < 0) {
            code_ = ZES_wastrcpy(text_, b, cnv);
        } else {
            int produced = 0;
            code_ = zesWastrncpyLen(text_, b, n, cnv, &produced);
            // When n cuts b short no terminator was converted. Then produced is at most 2 x len,
            // which lies inside the buffer.
            if (code_ == 0)
                text_[produced] = 0;
        }
    }
    ~ZesWideOf() { ZES_free(heap_); }
    // A copy would free heap_ a second time, and its text_ could point into the other object's
    // stack_.
    ZesWideOf(const ZesWideOf&) = delete;
    ZesWideOf& operator=(const ZesWideOf&) = delete;
    int code() const { return code_; }
    const WCHAR* text() const { return text_; }

  private:
    // Starts zeroed, and text_ points here until a heap buffer replaces it, so text() is an empty
    // string when that allocation fails.
    WCHAR stack_[2 * kZesWaStackChars + 2] = {0};
    WCHAR* heap_ = nullptr;
    WCHAR* text_ = stack_;
    int code_ = 0;
};

} // namespace

// A failure comes back as a nonzero value, -1 for memory or else the conversion code, so callers
// cannot tell it from "different"; 0 is returned only after a comparison was made.
int ZES_wa_strcmp(const WCHAR* a, const char* b, ZES_CPGCNV* cnv, int invariant) {
    ZesWideOf w(b, -1, cnv, invariant);
    if (w.code() == ZE_INTERNAL_NOMEM)
        return -1;
    if (w.code() != 0)
        return w.code();
    return ZES_wstrcmp(a, w.text());
}

int ZES_wa_strcasecmp(const WCHAR* a, const char* b, ZES_CPGCNV* cnv, int invariant) {
    ZesWideOf w(b, -1, cnv, invariant);
    if (w.code() == ZE_INTERNAL_NOMEM)
        return -1;
    if (w.code() != 0)
        return w.code();
    return ZES_wstrcasecmp(a, w.text());
}

int ZES_wa_strncmp(const WCHAR* a, const char* b, int n, ZES_CPGCNV* cnv, int invariant) {
    // Besides comparing nothing, this keeps a negative n from reaching ZesWideOf, which would take
    // it as the whole string.
    if (n <= 0)
        return 0;
    ZesWideOf w(b, n, cnv, invariant);
    if (w.code() == ZE_INTERNAL_NOMEM)
        return -1;
    if (w.code() != 0)
        return w.code();
    return ZES_wstrncmp(a, w.text(), n);
}

int ZES_wa_strncasecmp(const WCHAR* a, const char* b, int n, ZES_CPGCNV* cnv, int invariant) {
    // The same guard as in ZES_wa_strncmp; a failure is also reported the same way, as a nonzero
    // result.
    if (n <= 0)
        return 0;
    ZesWideOf w(b, n, cnv, invariant);
    if (w.code() == ZE_INTERNAL_NOMEM)
        return -1;
    if (w.code() != 0)
        return w.code();
    return ZES_wstrncasecmp(a, w.text(), n);
}

WCHAR* ZES_wa_strstr(const WCHAR* a, const char* b, ZES_CPGCNV* cnv, int invariant) {
    ZesWideOf w(b, -1, cnv, invariant);
    // A null result therefore means either that b does not occur in a or that it could not be
    // converted.
    if (w.code() != 0)
        return nullptr;
    return ZES_wstrstr(a, w.text());
}

int ZES_wa_strcat(WCHAR* a, const char* b, ZES_CPGCNV* cnv, int invariant) {
    ZesWideOf w(b, -1, cnv, invariant);
    if (w.code() == ZE_INTERNAL_NOMEM)
        return ZE_INTERNAL_NOMEM;
    // A text that cannot be converted leaves a as it was and still gives 0; only exhausted memory
    // is reported.
    if (w.code() == 0)
        ZES_wstrcat(a, w.text());
    return 0;
}

// The string belongs to ICU and must not be freed by the caller.
const char* ZES_icu_getDefaultLocaleID() {
    return uloc_getDefault();
}

// Returns the number just stored, not the previous one. The converters above do not consult it;
// they go by code-page names.
int ZES_set_codepage(int n) {
    g_zesCodepageNumber.store(n);
    return n;
}

int ZES_get_codepage() {
    return g_zesCodepageNumber.load();
}
