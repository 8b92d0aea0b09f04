#include "bidi.h"

#include <cstring>
#include <new>

#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include "COruUString.h"
#include "OruMutex.h"

namespace {

// The switch and its lock. The lock exists from first use to process exit
// (never destroyed), so the switch can be read before start-up and during
// the destruction of static objects.
bool g_needBiDi = false;

OruMutex& bidiMutex() {
    alignas(OruMutex) static unsigned char storage[sizeof(OruMutex)];
    static OruMutex* mutex = ::new (static_cast<void*>(storage)) OruMutex();
    return *mutex;
}

// Layout objects of one thread (paragraph and line), reused for every text the
// thread corrects, so that conversions on different threads share no state.
struct BidiHolder {
    UBiDi* para = nullptr;
    UBiDi* line = nullptr;
    ~BidiHolder() {
        if (line)
            ubidi_close(line);
        if (para)
            ubidi_close(para);
    }
    UBiDi* get() {
        if (!para)
            para = ubidi_open();
        return para;
    }
    UBiDi* getLine() {
        if (!line)
            line = ubidi_open();
        return line;
    }
};

} // namespace

void initBidiSupport(int enable) {
    if (enable) {
        const char* id = icu::Locale::getDefault().getName();
        if (id && (std::strcmp(id, "he_IL") == 0 || std::strcmp(id, "he") == 0)) {
            OruMutexLock lock(bidiMutex());
            g_needBiDi = true;
        }
    } else {
        OruMutexLock lock(bidiMutex());
        g_needBiDi = false;
    }
}

int needBiDi() {
    OruMutexLock lock(bidiMutex());
    return g_needBiDi ? 1 : 0;
}

bool oruBidiToDisplayOrder(const COruUString& text, COruUString& out) {
    const icu::UnicodeString& src = text;
    const int32_t length = src.length();
    if (length == 0) {
        static_cast<icu::UnicodeString&>(out).remove();
        return true;
    }
    static thread_local BidiHolder holder;
    UBiDi* para = holder.get();
    UBiDi* line = holder.getLine();
    if (!para || !line)
        return false;

    const UChar* chars = src.getBuffer();
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setPara(para, chars, length, UBIDI_RTL, nullptr, &status);
    if (U_FAILURE(status))
        return false;

    // Reordering with mirroring never changes the length (no shaping, no
    // removal of controls). Each paragraph (line) is laid out on its own and
    // keeps its place; its closing separator stays at its end.
    icu::UnicodeString result;
    UChar* dest = result.getBuffer(length);
    if (!dest)
        return false;
    int32_t written = 0;
    const int32_t count = ubidi_countParagraphs(para);
    for (int32_t i = 0; i < count && U_SUCCESS(status); ++i) {
        int32_t start = 0, limit = 0;
        ubidi_getParagraphByIndex(para, i, &start, &limit, nullptr, &status);
        if (U_FAILURE(status))
            break;
        int32_t end = limit;
        while (end > start && u_charDirection(chars[end - 1]) == U_BLOCK_SEPARATOR)
            --end;
        if (end > start) {
            ubidi_setLine(para, start, end, line, &status);
            if (U_FAILURE(status))
                break;
            written += ubidi_writeReordered(line, dest + written, length - written,
                                            UBIDI_DO_MIRRORING, &status);
        }
        for (int32_t k = end; k < limit && U_SUCCESS(status); ++k)
            dest[written++] = chars[k];
    }
    const bool ok = U_SUCCESS(status) && written == length;
    result.releaseBuffer(ok ? written : 0);
    if (!ok)
        return false;
    static_cast<icu::UnicodeString&>(out) = result;
    return true;
}

void correctBidiString(COruUString& text) {
    if (text.isEmpty() || !needBiDi())
        return;
    COruUString reordered;
    if (oruBidiToDisplayOrder(text, reordered))
        static_cast<icu::UnicodeString&>(text) = static_cast<const icu::UnicodeString&>(reordered);
}
