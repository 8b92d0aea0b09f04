/*
 * Turns text between logical and display order in two separate ways. The first reorders UTF-16
 * strings with ICU, paragraph by paragraph; correctBidiString applies it only while a process-wide
 * switch, guarded by a lock, is on. The second works on single bytes: HMicrosoftAlgorithm gives
 * each byte a direction class, resolves the classes in passes and reverses runs in place, and the
 * conversion and layout functions wrap it. Two thread-local switches alter that algorithm. Line
 * helpers expand tabs, pad and reverse.
 */
#include "bidi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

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
    // Raw storage has no destructor to run at exit, and the function-local static below constructs
    // the lock once even when threads race here.
    alignas(OruMutex) static unsigned char storage[sizeof(OruMutex)];
    static OruMutex* mutex = ::new (static_cast<void*>(storage)) OruMutex();
    return *mutex;
}

// Layout objects of one thread (paragraph and line), reused for every text the
// thread corrects, so that conversions on different threads share no state.
struct BidiHolder {
    UBiDi* para = nullptr;
    UBiDi* line = nullptr;
    // After ubidi_setLine the line object may still refer to data of para, so it is closed first.
    ~BidiHolder() {
        if (line)
            ubidi_close(line);
        if (para)
            ubidi_close(para);
    }
    // Null when ICU has no memory; the next call then tries again.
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

// Enabling under another locale changes nothing, so a switch that is already on stays on. The name
// must match exactly: "he_IL" with a keyword added does not count.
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

// On failure out keeps its old value. The result is built apart and assigned last, so text and out
// may be the same object.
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
    // UBIDI_RTL gives each paragraph a right-to-left base whatever its first letter is. ICU keeps
    // the pointer chars, so src must not change until the loop is done.
    ubidi_setPara(para, chars, length, UBIDI_RTL, nullptr, &status);
    if (U_FAILURE(status))
        return false;

    // Reordering with mirroring never changes the length (no shaping, no
    // removal of controls). Each paragraph (line) is laid out on its own and
    // keeps its place; its closing separator stays at its end.
    icu::UnicodeString result;
    // Opens result for direct writing. releaseBuffer has to follow, which is why errors in the
    // loop break out and do not return.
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
        // For "ab\n" the limit is 3 and end becomes 2: the two letters are reordered and the line
        // feed is copied behind them.
        int32_t end = limit;
        while (end > start && u_charDirection(chars[end - 1]) == U_BLOCK_SEPARATOR)
            --end;
        // A paragraph of separators alone has nothing to lay out, and ICU does not accept an empty
        // line.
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
    // A count other than length would mean lost or unwritten characters, so it is treated as a
    // failure.
    const bool ok = U_SUCCESS(status) && written == length;
    result.releaseBuffer(ok ? written : 0);
    if (!ok)
        return false;
    static_cast<icu::UnicodeString&>(out) = result;
    return true;
}

// Text that cannot be reordered stays as it was. The empty test comes first and saves taking the
// lock.
void correctBidiString(COruUString& text) {
    if (text.isEmpty() || !needBiDi())
        return;
    COruUString reordered;
    if (oruBidiToDisplayOrder(text, reordered))
        static_cast<icu::UnicodeString&>(text) = static_cast<const icu::UnicodeString&>(reordered);
}

// ---------------------------------------------------------------------------
// Byte-level layout

thread_local unsigned char _HIsReposition = 0;
// While nonzero, digits keep their byte values. _HIsReposition also stops that change, and the
// reversing and mirroring too, while classes and positions are still worked out.
thread_local unsigned char _HSimpleDigits = 0;

namespace {

// Callers see these numbers through the classes array, so they must not change. The value 1 is
// left free: in that array it means that the table decides.
enum {
    BIDI_L = 2,        // strong left-to-right
    BIDI_R = 3,        // strong right-to-left
    BIDI_EN = 4,       // digit
    BIDI_AN = 5,       // digit in right-to-left context
    BIDI_ES = 6,       // number separator
    // The table gives no byte this class; it can come only from a caller's classes array.
    BIDI_ET = 7,       // number terminator
    BIDI_S = 8,        // segment separator
    BIDI_N = 9,        // neutral
    BIDI_CURRENCY = 10 // currency sign
};

struct DirectionTable {
    unsigned char cls[256];
    DirectionTable() {
        for (int i = 0; i < 256; ++i)
            cls[i] = BIDI_N;
        for (int i = 0x41; i <= 0x5A; ++i)
            cls[i] = BIDI_L;
        for (int i = 0x61; i <= 0x7A; ++i)
            cls[i] = BIDI_L;
        cls[0xFD] = cls[0xFF] = BIDI_L;
        for (int i = 0xC0; i <= 0xFC; ++i)
            cls[i] = BIDI_R;
        cls[0xFE] = BIDI_R;
        for (int i = 0x30; i <= 0x39; ++i)
            cls[i] = BIDI_EN;
        // The digits 0x30 to 0x39 with the high bit set, the form HMicrosoftAlgorithm writes for
        // digits in a right-to-left context: 0x35 becomes 0xB5.
        for (int i = 0xB0; i <= 0xB9; ++i)
            cls[i] = BIDI_AN;
        for (unsigned char c : {0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A})
            cls[c] = BIDI_ES;
        for (unsigned char c : {0x09, 0x0A, 0x0C, 0x0D})
            cls[c] = BIDI_S;
        cls[0x24] = cls[0xA4] = BIDI_CURRENCY;
    }
};
// Filled once at start-up and constant from then on, so threads read it without a lock.
const DirectionTable directionality;

// The class work area, one per thread, grown and kept for later calls.
thread_local std::vector<unsigned char> t_classWork;

bool ensureWorkArea(int length) {
    // One more than the text, for the closing class at cls[length].
    size_t need = static_cast<size_t>(length) + 1;
    if (t_classWork.size() >= need)
        return true;
    try {
        // Grows by half as much again, so slightly longer texts do not allocate each time: length
        // 100 gives 151 entries where 101 are needed.
        t_classWork.resize((3 * static_cast<size_t>(length) + 3) / 2);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Reverses (and optionally mirrors) every maximal run of the given classes.
template <class InRun>
void reverseRuns(char* text, const unsigned char* cls, int length, InRun inRun, bool mirror,
                 int* positions, int positionCount, bool boundaries) {
    // Only the text is reversed, not cls. A later call with other classes therefore finds its runs
    // at the same places, since a reversed run keeps its extent.
    int i = 0;
    while (i < length) {
        if (!inRun(cls[i])) {
            ++i;
            continue;
        }
        int start = i;
        while (i < length && inRun(cls[i]))
            ++i;
        reverse(text, start, i);
        if (mirror && !_HIsReposition)
            for (int k = start; k < i; ++k)
                HSymmetricSwap(text + k);
        // Runs even when reposition mode leaves the text alone, so a caller can learn where
        // positions would go.
        update_positions(positions, positionCount, start, i, boundaries);
    }
}

} // namespace

// end is exclusive, and a run of one byte needs no work.
void reverse(char* text, int start, int end) {
    if (_HIsReposition || end - start < 2)
        return;
    std::reverse(text + start, text + end);
}

void update_positions(int* positions, int count, int start, int end, bool boundaries) {
    if (!positions)
        return;
    for (int i = 0; i < count; ++i) {
        int p = positions[i];
        // Positions lie between bytes and are mirrored within the run: with start 2 and end 6, 3
        // becomes 5. The edges 2 and 6 change places only when boundaries is set.
        if ((start < p && p < end) || (boundaries && (p == start || p == end)))
            positions[i] = start + end - p;
    }
}

// A reversed bracket would point the wrong way: "(a)" reversed is ")a(", and swapping each bracket
// restores "(a)".
void HSymmetricSwap(char* c) {
    if (_HIsReposition)
        return;
    switch (*c) {
    case '(':
        *c = ')';
        break;
    case ')':
        *c = '(';
        break;
    case '<':
        *c = '>';
        break;
    case '>':
        *c = '<';
        break;
    case '[':
        *c = ']';
        break;
    case ']':
        *c = '[';
        break;
    case '{':
        *c = '}';
        break;
    case '}':
        *c = '{';
        break;
    default:
        break;
    }
}

// Returns 0 with text untouched for null text, a negative length or lack of memory, otherwise 1.
// When given, classes needs length entries: it is read as input and then overwritten with the
// resolved classes.
int HMicrosoftAlgorithm(char* text, int length, bool rightToLeft, int* positions, int positionCount,
                        bool implicitToVisual, int /*reserved*/, unsigned char* classes,
                        bool digitsTakeBase, bool neutralsTakeBase) {
    if (!text || length < 0)
        return 0;
    const unsigned char para = rightToLeft ? BIDI_R : BIDI_L;
    unsigned char lastStrong = para;
    // A right-to-left line on its way to visual order starts in right-to-left context, so even
    // digits before the first letter become BIDI_AN.
    const bool contextStart = rightToLeft && implicitToVisual;
    bool context = contextStart;
    if (!ensureWorkArea(length))
        return 0;
    unsigned char* cls = t_classWork.data();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);

    for (int i = 0; i < length; ++i)
        cls[i] = (classes && classes[i] != 1) ? classes[i] : directionality.cls[bytes[i]];
    if (digitsTakeBase || neutralsTakeBase)
        for (int i = 0; i < length; ++i) {
            // The base is a strong class, so these digits no longer join separators and do not
            // take the high bit.
            if (digitsTakeBase && (cls[i] == BIDI_EN || cls[i] == BIDI_AN))
                cls[i] = para;
            else if (neutralsTakeBase && cls[i] == BIDI_N)
                cls[i] = para;
        }
    // Stands for the line's end. The neutral pass below runs up to this entry, so neutrals still
    // waiting there take the base direction.
    cls[length] = para;

    // Digits in a right-to-left context.
    for (int i = 0; i < length; ++i) {
        switch (cls[i]) {
        case BIDI_L:
            context = false;
            break;
        case BIDI_R:
            context = true;
            break;
        // A digit after a right-to-left letter becomes BIDI_AN, and one after a Latin letter stays
        // BIDI_EN.
        case BIDI_EN:
            if (context)
                cls[i] = BIDI_AN;
            break;
        case BIDI_S:
            // A tab or line end takes the base direction and starts the context afresh, so letters
            // before it do not affect digits after it.
            cls[i] = para;
            context = contextStart;
            break;
        default:
            break;
        }
    }
    // A separator between two digits of one kind joins them.
    for (int i = 1; i < length - 1; ++i) {
        // In "12.5" the point becomes a digit and the number stays one run. In "1..2" neither
        // point has digits on both sides, so both end up neutral.
        if (cls[i] != BIDI_ES)
            continue;
        if (cls[i - 1] == BIDI_EN && cls[i + 1] == BIDI_EN)
            cls[i] = BIDI_EN;
        else if (cls[i - 1] == BIDI_AN && cls[i + 1] == BIDI_AN)
            cls[i] = BIDI_AN;
    }
    // Terminators (and currency signs going to visual order) before digits.
    for (int i = 0; i < length - 1; ++i) {
        // In "$5" the sign takes the digit's class, so the two move as one run.
        if (cls[i] == BIDI_ET || (implicitToVisual && cls[i] == BIDI_CURRENCY)) {
            if (cls[i + 1] == BIDI_EN)
                cls[i] = BIDI_EN;
            else if (cls[i + 1] == BIDI_AN)
                cls[i] = BIDI_AN;
        }
    }
    // Terminators after digits.
    for (int i = length - 1; i >= 1; --i) {
        if (cls[i] != BIDI_ET)
            continue;
        if (cls[i - 1] == BIDI_EN)
            cls[i] = BIDI_EN;
        else if (cls[i - 1] == BIDI_AN)
            cls[i] = BIDI_AN;
    }
    // Separators, terminators and currency signs that joined no number count as neutral from here
    // on.
    for (int i = 0; i < length; ++i)
        if (cls[i] == BIDI_ES || cls[i] == BIDI_ET || cls[i] == BIDI_CURRENCY)
            cls[i] = BIDI_N;

    // Neutrals take the direction of their surroundings.
    const bool shape = !_HIsReposition && !_HSimpleDigits;
    // Start of a stretch of neutrals whose direction is still open, or -1.
    int pending = -1;
    for (int i = 0; i <= length; ++i) {
        unsigned char c = cls[i];
        // European digits count as left-to-right for the neutrals around them but keep their own
        // class.
        if (c == BIDI_L || c == BIDI_EN) {
            lastStrong = BIDI_L;
            if (pending >= 0) {
                std::fill(cls + pending, cls + i, BIDI_L);
                pending = -1;
            }
        } else if (c == BIDI_R || c == BIDI_AN) {
            if (c == BIDI_AN && shape && i < length) {
                unsigned char b = static_cast<unsigned char>(text[i]);
                // The high bit marks digits of right-to-left context in visual text: 0x35 becomes
                // 0xB5 and '$' becomes 0xA4. The way back clears it, and can find such digits
                // because the table classes 0xB0 to 0xB9 as BIDI_AN.
                if (implicitToVisual && ((b >= 0x30 && b <= 0x39) || b == 0x24))
                    text[i] = static_cast<char>(b | 0x80);
                else if (!implicitToVisual && ((b >= 0xB0 && b <= 0xB9) || b == 0xA4))
                    text[i] = static_cast<char>(b & 0x7F);
            }
            lastStrong = BIDI_R;
            if (pending >= 0) {
                std::fill(cls + pending, cls + i, BIDI_R);
                pending = -1;
            }
        } else if (c == BIDI_N) {
            // A neutral after text of the base direction settles at once; others wait for the next
            // strong class. So a neutral takes the opposite direction only with that direction on
            // both sides: with a left-to-right base, R N R becomes R R R, but R N L becomes R L L.
            if (lastStrong == para)
                cls[i] = lastStrong;
            else if (pending < 0)
                pending = i;
        }
    }
    // The entries follow the order of the input text, not that of the reordered text.
    if (classes)
        std::memcpy(classes, cls, static_cast<size_t>(length));

    if (!rightToLeft) {
        // Numbers are reversed twice, here and again with the run around them, so they stay
        // readable. With right-to-left letters A and B, AB12 becomes AB21 and then 12BA.
        reverseRuns(
            text, cls, length, [](unsigned char c) { return c == BIDI_AN; }, false, positions,
            positionCount, false);
        reverseRuns(
            text, cls, length, [](unsigned char c) { return c == BIDI_R || c == BIDI_AN; }, true,
            positions, positionCount, false);
    } else {
        // Right-to-left letters stay in place and the rest is reversed, so the line reads from its
        // right end: AB12 with right-to-left A and B becomes AB21, and reversing the whole gives
        // 12BA.
        reverseRuns(
            text, cls, length, [](unsigned char c) { return c == BIDI_L || c == BIDI_EN; }, false,
            positions, positionCount, true);
        reverseRuns(
            text, cls, length, [](unsigned char c) { return c == BIDI_AN; }, false, positions,
            positionCount, true);
        // Right-to-left runs were not reversed in this branch, so their brackets, neutrals
        // resolved to that direction, are mirrored on their own.
        for (int i = 0; i < length; ++i)
            if (cls[i] == BIDI_R)
                HSymmetricSwap(text + i);
    }
    return 1;
}

// The algorithm's result is not passed on: when it fails, the caller gets the text back unchanged.
char* HImplicitToVisual(char* text, int length, bool rightToLeft, int* positions,
                        int positionCount) {
    HMicrosoftAlgorithm(text, length, rightToLeft, positions, positionCount, true, 0, nullptr,
                        false, false);
    return text;
}

// The same passes with three differences: no right-to-left context at the start, currency signs
// stay out of numbers, and marked digits lose their high bit.
char* HVisualToImplicit(char* text, int length, bool rightToLeft, int* positions,
                        int positionCount) {
    HMicrosoftAlgorithm(text, length, rightToLeft, positions, positionCount, false, 0, nullptr,
                        false, false);
    return text;
}

namespace {
// Sets a layout switch for the life of a scope and restores it after.
class SwitchScope {
  public:
    // The old value is saved before the new one is stored, so nested scopes unwind correctly. The
    // switches are thread-local, so a scope must end on its own thread.
    SwitchScope(unsigned char& sw, unsigned char value) : m_sw(sw), m_old(sw) { sw = value; }
    ~SwitchScope() { m_sw = m_old; }

  private:
    unsigned char& m_sw;
    unsigned char m_old;
};
} // namespace

// Digits keep their byte values here. The length comes from strlen, so text must end with a zero
// byte.
char* HImplicitToVisualSimple(char* text, bool rightToLeft) {
    if (!text)
        return text;
    SwitchScope simple(_HSimpleDigits, 1);
    return HImplicitToVisual(text, static_cast<int>(std::strlen(text)), rightToLeft, nullptr, 0);
}

char* HVisualToImplicitSimple(char* text, bool rightToLeft) {
    if (!text)
        return text;
    SwitchScope simple(_HSimpleDigits, 1);
    return HVisualToImplicit(text, static_cast<int>(std::strlen(text)), rightToLeft, nullptr, 0);
}

// Bit 1 of flags means right-to-left, 16 gives digits the base direction and 32 neutrals, so 33 is
// a right-to-left line whose neutrals follow the base. The unnamed arguments have no effect.
int BiDiLayout(const char* source, int length, char* destination, int, unsigned char* classes, int,
               int, int, int flags) {
    if (!source || length < 0)
        return 0;
    const bool rtl = (flags & 1) != 0;
    const bool digits = (flags & 16) != 0;
    const bool neutrals = (flags & 32) != 0;
    if (destination) {
        // destination needs room for length bytes and must not overlap source; no closing zero is
        // added.
        std::memcpy(destination, source, static_cast<size_t>(length));
        return HMicrosoftAlgorithm(destination, length, rtl, nullptr, 0, true, 0, classes, digits,
                                   neutrals);
    }
    // Classes only: the source is left alone.
    SwitchScope reposition(_HIsReposition, 1);
    // HMicrosoftAlgorithm wants writable text. For length 0, &copy[0] is still a valid pointer, so
    // the call succeeds.
    std::string copy(source, static_cast<size_t>(length));
    return HMicrosoftAlgorithm(&copy[0], length, rtl, nullptr, 0, true, 0, classes, digits,
                               neutrals);
}

void flip(char* text) {
    if (text)
        HReverseString(text, static_cast<int>(std::strlen(text)));
}

// The right-to-left layout leaves a line to be read from its right end, and flip turns it into
// left-to-right drawing order.
int convert_text(char* text) {
    if (!text)
        return 1;
    HImplicitToVisual(text, static_cast<int>(std::strlen(text)), true, nullptr, 0);
    flip(text);
    return 1;
}

char* HReverseString(char* text, int length) {
    if (text && length >= 2)
        std::reverse(text, text + length);
    return text;
}

char* HReverseText(char* text, int length) {
    if (!text)
        return text;
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        // The end is tested first, so text[length] is not read. "ab\ncd" becomes "ba\ndc", with
        // the line feed in its place.
        if (i == length || text[i] == '\n') {
            HReverseString(text + start, i - start);
            start = i + 1;
        }
    }
    return text;
}

namespace {
// Expands one line (no line feed inside); writes into `out` when not null.
// Returns the length written. A zero byte ends the line.
int expandLine(const char* s, int length, char* out, int width, int tabSize) {
    // Both the output column and the count. It advances the same way without a buffer, so a first
    // call can measure what a second will write.
    int n = 0;
    for (int i = 0; i < length && s[i] != '\0'; ++i) {
        if (s[i] == '\t' && tabSize > 0) {
            // Next tab stop: with tabSize 8, column 3 goes to 8 and column 8 to 16. A tabSize of 0
            // or less copies the tab as it is.
            int to = (n / tabSize + 1) * tabSize;
            while (n < to) {
                if (out)
                    out[n] = ' ';
                ++n;
            }
        } else {
            if (out)
                out[n] = s[i];
            ++n;
        }
    }
    // An empty line stays empty, and one longer than width is not cut.
    if (n > 0 && n < width) {
        while (n < width) {
            if (out)
                out[n] = ' ';
            ++n;
        }
    }
    return n;
}
} // namespace

// Writes no closing zero; the caller has to use the returned length.
int HExpandString(const char* source, int length, char* destination, int width, int tabSize) {
    if (!source || !destination || length < 0)
        return 0;
    return expandLine(source, length, destination, width, tabSize);
}

// Counts line feeds but not the closing zero, and must walk the lines just as HExpandText does,
// because HReverseAndExpand allocates by this result.
int HExpandedTextLen(const char* text, int width, int tabSize) {
    if (!text)
        return 0;
    int total = 0;
    const char* line = text;
    for (;;) {
        const char* nl = std::strchr(line, '\n');
        int len = nl ? static_cast<int>(nl - line) : static_cast<int>(std::strlen(line));
        total += expandLine(line, len, nullptr, width, tabSize);
        if (!nl)
            break;
        total += 1;
        line = nl + 1;
    }
    return total;
}

// destination must hold HExpandedTextLen + 1 bytes for the same width and tabSize.
char* HExpandText(const char* source, char* destination, int width, int tabSize) {
    if (!source || !destination)
        return destination;
    char* out = destination;
    const char* line = source;
    for (;;) {
        const char* nl = std::strchr(line, '\n');
        int len = nl ? static_cast<int>(nl - line) : static_cast<int>(std::strlen(line));
        out += expandLine(line, len, out, width, tabSize);
        if (!nl)
            break;
        *out++ = '\n';
        line = nl + 1;
    }
    *out = '\0';
    return destination;
}

// The result comes from malloc and belongs to the caller. Tabs are expanded before reversing, so
// stops count from the original line start, and the padding ends up in front: "ab" with width 4
// becomes two blanks and "ba".
char* HReverseAndExpand(const char* text, int width, int tabSize) {
    if (!text)
        return nullptr;
    int len = HExpandedTextLen(text, width, tabSize);
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(len) + 1));
    if (!out)
        return nullptr;
    HExpandText(text, out, width, tabSize);
    HReverseText(out, len);
    return out;
}

// orientation and implicit of to are input and name the wanted form. to->text receives an
// allocated copy for the caller to free, or null when from has no text or memory runs out; from is
// not changed.
void HConvertText(HTextLayout* from, HTextLayout* to, int width, int tabSize, bool simpleDigits) {
    if (!from || !to)
        return;
    to->text = from->text ? strdup(from->text) : nullptr;
    if (!to->text)
        return;
    if (from->orientation == to->orientation && from->implicit == to->implicit)
        return;
    // Implicit text passes through visual order first, even when the target is implicit too,
    // because a change of orientation reverses the visual line.
    if (from->implicit) {
        // Digits may stay unmarked only when the result is visual. If it is to become implicit
        // again, the second conversion needs the high bits to recognise these digits.
        SwitchScope simple(_HSimpleDigits, (simpleDigits && !to->implicit) ? 1 : _HSimpleDigits);
        HImplicitToVisual(to->text, static_cast<int>(std::strlen(to->text)), from->orientation == 1,
                          nullptr, 0);
    }
    if (from->orientation != to->orientation) {
        char* expanded = HReverseAndExpand(to->text, width, tabSize);
        std::free(to->text);
        // The old text is already freed, so a failed allocation leaves null here and not a
        // dangling pointer.
        to->text = expanded;
        if (!expanded)
            return;
    }
    if (to->implicit) {
        // The same rule for the way back: simple digits apply only when the source was visual.
        // Otherwise the switch keeps its current value.
        SwitchScope simple(_HSimpleDigits, (simpleDigits && !from->implicit) ? 1 : _HSimpleDigits);
        HVisualToImplicit(to->text, static_cast<int>(std::strlen(to->text)), to->orientation == 1,
                          nullptr, 0);
    }
}

int HIsMicrosoftAlgorithm() {
    return 1;
}
// There is nothing to select, as HIsMicrosoftAlgorithm answers 1 in any case.
void HSetMicrosoftAlgorithm() {}
int HIsHebm() {
    return 0;
}
