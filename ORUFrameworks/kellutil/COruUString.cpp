/*
 * Converts between UTF-16 text and narrow encodings, and adds path editing, splitting, case-blind
 * comparison, XML escaping and number parsing on top of ICU's string. Narrow output runs through
 * convertOut, which fills either the string's single owned buffer, a buffer the caller owns, or
 * the temporary NarrowCopy used by the number parsers. Each string also holds one counted
 * reference to an optional formatter; copying adds a reference, moving hands it over, and the
 * number methods ask the formatter before they turn to the C library. The two resources are
 * independent: assigning new text neither frees nor refreshes a narrow buffer already handed out.
 */
#include "COruUString.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "CFormatter.h"
#include "COruString.h"
#include "COruUStringArray.h"
#include "kellutil.h"

namespace {

// True when `codepage` names UTF-8 (the common case, converted without a
// converter object).
bool isUtf8Name(const char* codepage) {
    if (!codepage)
        return false;
    // Accepts "utf8", "UTF-8" and "Utf_8" alike, since OR with 0x20 folds ASCII letters to lower
    // case. A shorter name stops at its terminating zero, because 0 | 0x20 matches no letter and
    // || ends the test there.
    const char* p = codepage;
    if ((p[0] | 0x20) != 'u' || (p[1] | 0x20) != 't' || (p[2] | 0x20) != 'f')
        return false;
    p += 3;
    if (*p == '-' || *p == '_')
        ++p;
    // The zero check keeps longer names that merely begin like UTF-8 on the converter path.
    return p[0] == '8' && p[1] == 0;
}

// Read on every call: start-up may change the process's default converter.
bool defaultIsUtf8() {
    const char* name = ucnv_getDefaultName();
    return name && isUtf8Name(name);
}

// Converts `length` code units of `src` into a new buffer of at least
// `minSize` bytes, allocated with `alloc`. Any code page fits: when the first
// attempt overflows, the buffer is sized from ICU's preflight length. Null
// when no storage could be had.
template <class Alloc, class Free>
char* convertOut(const icu::UnicodeString& s, int start, const char* codepage, int32_t minSize,
                 Alloc alloc, Free release) {
    const int32_t total = s.length();
    // `start` is pinned to 0 .. total, so a start past the end yields an allocated empty text, not
    // null. Null is left to mean that allocation failed.
    if (start < 0)
        start = 0;
    if (start > total)
        start = total;
    const int32_t n = total - start;
    int32_t size = minSize;
    char* buf = static_cast<char*>(alloc(static_cast<std::size_t>(size)));
    if (!buf)
        return nullptr;
    if (isUtf8Name(codepage) || (!codepage && defaultIsUtf8())) {
        // Every UTF-16 unit takes at most 3 bytes of UTF-8: the buffer fits.
        UErrorCode status = U_ZERO_ERROR;
        int32_t len = 0;
        // An unpaired surrogate is one unit and becomes U+FFFD, which is 3 bytes, so substitution
        // stays within the 3 bytes per unit that narrowSize reserves.
        u_strToUTF8WithSub(buf, size, &len, s.getBuffer() + start, n, 0xFFFD, nullptr, &status);
        if (U_FAILURE(status) || len >= size)
            len = 0;
        buf[len] = 0;
        return buf;
    }
    // ICU returns the full length needed even when the buffer is too small. A result equal to
    // `size` also counts as overflow, as it leaves no byte for the terminator.
    int32_t needed = s.extract(start, n, buf, static_cast<uint32_t>(size), codepage);
    if (needed >= size) {
        // The first buffer goes back before the larger one is requested, through the matching
        // `release`. For example, 2 units start with 7 bytes; if the code page needs 12, the retry
        // allocates 13.
        release(buf);
        size = needed + 1;
        buf = static_cast<char*>(alloc(static_cast<std::size_t>(size)));
        if (!buf)
            return nullptr;
        needed = s.extract(start, n, buf, static_cast<uint32_t>(size), codepage);
        if (needed >= size)
            needed = 0;
    }
    // Reached with needed < size on each path, so the terminator always lands inside the buffer.
    buf[needed] = 0;
    return buf;
}

// 3 bytes per code unit of the whole string plus 1, without overflow.
int32_t narrowSize(int32_t units) {
    // The limit is 715827882 units, where 3 * 715827882 + 1 is exactly INT32_MAX; one unit more
    // would overflow, so the size is capped instead.
    if (units > (INT32_MAX - 1) / 3)
        return INT32_MAX;
    return units * 3 + 1;
}

// The nothrow form returns null on failure, which convertOut tests for. It must stay an array new,
// because the string's destructor, releaseCharBuffer and ~NarrowCopy free the result with
// delete[].
void* arrayAlloc(std::size_t n) {
    return new (std::nothrow) char[n];
}
void arrayFree(void* p) {
    delete[] static_cast<char*>(p);
}

// A narrow copy in the default code page for the C conversions; short texts
// stay on the stack.
class NarrowCopy {
  public:
    explicit NarrowCopy(const icu::UnicodeString& s) {
        // Tries the 128-byte local buffer first; `n` is the length the whole text needs, whether
        // or not it fitted.
        int32_t n = s.extract(0, s.length(), m_local, static_cast<uint32_t>(sizeof m_local),
                              static_cast<const char*>(nullptr));
        // Up to 127 bytes stay local, leaving room for the zero. At 128 or more the text is
        // converted again on the heap, and if that allocation fails it reads as empty.
        if (n < static_cast<int32_t>(sizeof m_local)) {
            m_local[n] = 0;
            m_text = m_local;
        } else {
            m_heap = convertOut(s, 0, nullptr, narrowSize(s.length()), arrayAlloc, arrayFree);
            m_text = m_heap ? m_heap : "";
        }
    }
    ~NarrowCopy() { delete[] m_heap; }
    // A copy would free m_heap twice, and its m_text could point into the other object's m_local.
    NarrowCopy(const NarrowCopy&) = delete;
    NarrowCopy& operator=(const NarrowCopy&) = delete;
    const char* c_str() const { return m_text; }

  private:
    char m_local[128];
    char* m_heap = nullptr;
    const char* m_text = "";
};

// ORs the units together, so one unit of 0x80 or above is enough to push the result out of the
// ASCII range. An empty text counts as ASCII.
bool isAscii(const UChar* p, int32_t n) {
    UChar acc = 0;
    for (int32_t i = 0; i < n; ++i)
        acc |= p[i];
    return acc < 0x80;
}

// Equality after ICU's default lower-casing; ASCII texts are decided without
// copies.
bool lowerEqual(const icu::UnicodeString& a, const icu::UnicodeString& b) {
    const int32_t na = a.length(), nb = b.length();
    const UChar* pa = a.getBuffer();
    const UChar* pb = b.getBuffer();
    if (na == nb) {
        for (int32_t i = 0; i < na; ++i) {
            UChar x = pa[i], y = pb[i];
            // One test covers both units: the OR reaches 0x80 as soon as either is not ASCII. The
            // decision then passes to ICU, since a non-ASCII letter can lower-case to an ASCII
            // one, as the Kelvin sign U+212A does to "k".
            if ((x | y) >= 0x80)
                goto icu; // the ASCII prefix so far is equal
            if (x >= 'A' && x <= 'Z')
                x += 32;
            if (y >= 'A' && y <= 'Z')
                y += 32;
            if (x != y)
                return false; // equal ASCII prefixes, then two different letters
        }
        return true;
    }
    // Lower-casing ASCII keeps its length, so ASCII texts of different lengths differ. With other
    // characters the length proves nothing: U+0130 can become two units.
    if (isAscii(pa, na) && isAscii(pb, nb))
        return false;
icu:
    icu::UnicodeString la(a), lb(b);
    la.toLower();
    lb.toLower();
    return la == lb;
}

} // namespace

// ---- construction -------------------------------------------------------

COruUString::COruUString() {}

// Only reserves room: the count of 0 means no character is stored, so the string starts empty. A
// negative capacity counts as 0.
COruUString::COruUString(int capacity) : icu::UnicodeString(capacity < 0 ? 0 : capacity, 0, 0) {}

COruUString::COruUString(UChar ch) : icu::UnicodeString(ch) {}

COruUString::COruUString(const UChar* text) : icu::UnicodeString(text) {}

// A length of -1 lets ICU count up to the terminating zero; anything below that, or a null `text`,
// gives an empty string.
COruUString::COruUString(const UChar* text, int length)
    : icu::UnicodeString(text, text ? (length < -1 ? 0 : length) : 0) {}

// The caller's text must outlive the string for as long as it is aliased. A length of -1 requires
// `isTerminated` to be non-zero, as ICU then looks for the zero itself.
COruUString::COruUString(int isTerminated, UChar* text, int length)
    : icu::UnicodeString(static_cast<UBool>(isTerminated != 0), text, text ? length : 0) {}

COruUString::COruUString(const char* text, const char* codepage)
    : icu::UnicodeString(text, codepage) {
    checkConverted(codepage);
}

// A negative length means zero-terminated text and is measured here; a null `text` has length 0
// whatever the caller passed.
COruUString::COruUString(const char* text, int length, const char* codepage)
    : icu::UnicodeString(text,
                         text ? (length < 0 ? static_cast<int32_t>(std::strlen(text)) : length) : 0,
                         codepage) {
    checkConverted(codepage);
}

void COruUString::checkConverted(const char* codepage) {
    // ICU leaves the string bogus when it has no converter for the code page,
    // and a bogus string ignores every later change: report the lost text and
    // go on with an empty, usable string.
    if (!isBogus())
        return;
    remove(); // also makes a bogus string a valid one
    printFmt(ORU_LEVEL_ERROR,
             "COruUString - no converter for the code page \"%s\"; the text is dropped",
             codepage ? codepage : "(default)");
}

// The narrow buffer is deliberately absent from the initialisers: the copy starts with none,
// because two owners would delete the same array.
COruUString::COruUString(const COruUString& other)
    : icu::UnicodeString(other), m_pFormatter(other.m_pFormatter) {
    if (m_pFormatter)
        m_pFormatter->addRef();
}

// The formatter reference changes hands, so its count stays as it is. Clearing the source's
// pointer keeps its destructor from releasing a reference it no longer holds.
COruUString::COruUString(COruUString&& other) noexcept
    : icu::UnicodeString(std::move(static_cast<icu::UnicodeString&>(other))),
      m_pFormatter(other.m_pFormatter) {
    other.m_pFormatter = nullptr;
    other.icu::UnicodeString::remove(); // ICU leaves it bogus: make it empty
}

COruUString::COruUString(const icu::UnicodeString& other) : icu::UnicodeString(other) {}

COruUString::~COruUString() {
    // Pointers obtained from getCharBuffer or getUTF8EncodedBuffer end with the string, even if
    // they were never released.
    delete[] m_pCharBuffer;
    if (m_pFormatter)
        m_pFormatter->release();
}

// ---- assignment and concatenation ----------------------------------------

COruUString& COruUString::operator=(const COruUString& other) {
    if (this == &other)
        return *this;
    // Only the text is assigned by the base class; the formatter is exchanged by hand below, and a
    // null one in `other` leaves this string without a formatter.
    icu::UnicodeString::operator=(other);
    if (other.m_pFormatter)
        other.m_pFormatter->addRef();
    if (m_pFormatter)
        m_pFormatter->release();
    m_pFormatter = other.m_pFormatter;
    return *this;
}

COruUString& COruUString::operator=(COruUString&& other) noexcept {
    if (this == &other)
        return *this;
    icu::UnicodeString::operator=(std::move(static_cast<icu::UnicodeString&>(other)));
    // This string's own reference is given up before the pointer is overwritten. The incoming one
    // needs no addRef, as `other` drops its claim without a release.
    if (m_pFormatter)
        m_pFormatter->release();
    m_pFormatter = other.m_pFormatter;
    other.m_pFormatter = nullptr;
    other.icu::UnicodeString::remove(); // ICU leaves it bogus: make it empty
    return *this;
}

// Null leaves the current text in place, whereas the UTF-16 overload below empties the string.
// Narrow text is read with the default converter, and the formatter stays in both.
COruUString& COruUString::operator=(const char* text) {
    if (text)
        icu::UnicodeString::operator=(icu::UnicodeString(text, static_cast<const char*>(nullptr)));
    return *this;
}

COruUString& COruUString::operator=(const UChar* text) {
    if (text)
        setTo(text, -1);
    else
        remove();
    return *this;
}

COruUString& COruUString::operator=(const icu::UnicodeString& text) {
    icu::UnicodeString::operator=(text);
    return *this;
}

// The sum starts as a copy of the left operand and so carries its formatter. The narrow right side
// is converted with the default converter.
COruUString COruUString::operator+(const COruString& right) const {
    COruUString r(*this);
    r.icu::UnicodeString::append(
        icu::UnicodeString(static_cast<const char*>(right), static_cast<const char*>(nullptr)));
    return r;
}

// A formatter on `right` is ignored; the result keeps the one of the left operand, or none.
COruUString COruUString::operator+(const COruUString& right) const {
    COruUString r(*this);
    r.icu::UnicodeString::append(right);
    return r;
}

COruUString COruUString::operator+(const char* right) const {
    COruUString r(*this);
    if (right)
        r.icu::UnicodeString::append(icu::UnicodeString(right, static_cast<const char*>(nullptr)));
    return r;
}

COruUString COruUString::operator+(const UChar* right) const {
    COruUString r(*this);
    if (right)
        r.icu::UnicodeString::append(right, -1);
    return r;
}

// ---- buffers -------------------------------------------------------------

const UChar* COruUString::getBuffer() const {
    if (isEmpty())
        return m_empty;
    // Adding the terminator may write to or reallocate the storage, hence the cast. Pointers taken
    // earlier may become invalid, and this one lasts only until the string changes.
    const UChar* p = const_cast<COruUString*>(this)->getTerminatedBuffer();
    return p ? p : m_empty;
}

char* COruUString::getCharBuffer(const char* codepage, int start) {
    // Asking again frees the earlier buffer, so a pointer still held from the previous request
    // dangles from here on.
    if (m_pCharBuffer) {
        ::printMsg(ORU_LEVEL_ERROR,
                   COruUString("COruUString::getCharBuffer() - previous buffer was not released",
                               static_cast<const char*>(nullptr)));
        releaseCharBuffer();
    }
    // m_pCharBuffer stays null here, so a later releaseCharBuffer has nothing to free. The caller
    // must not delete the result, which points into this object.
    if (isEmpty())
        return reinterpret_cast<char*>(m_empty);
    m_pCharBuffer = convertOut(*this, start, codepage, narrowSize(length()), arrayAlloc, arrayFree);
    return m_pCharBuffer ? m_pCharBuffer : reinterpret_cast<char*>(m_empty);
}

// Shares the single buffer slot with getCharBuffer, so a request to either one ends the result of
// the other.
char* COruUString::getUTF8EncodedBuffer() {
    if (m_pCharBuffer) {
        ::printMsg(ORU_LEVEL_ERROR,
                   COruUString("COruUString::getCharUTF8EncodedBuffer() - previous buffer was not "
                               "released",
                               static_cast<const char*>(nullptr)));
        releaseCharBuffer();
    }
    if (isEmpty())
        return reinterpret_cast<char*>(m_empty);
    m_pCharBuffer = convertOut(*this, 0, "UTF-8", narrowSize(length()), arrayAlloc, arrayFree);
    return m_pCharBuffer ? m_pCharBuffer : reinterpret_cast<char*>(m_empty);
}

// Leaves m_pCharBuffer alone, so it can be used while another narrow buffer is out. Null also
// means that storage ran out.
char* COruUString::getCharBuffer_internal(const char* codepage, int start) const {
    if (isEmpty())
        return nullptr;
    return convertOut(*this, start, codepage, narrowSize(length()), arrayAlloc, arrayFree);
}

void COruUString::releaseCharBuffer() {
    delete[] m_pCharBuffer;
    // The null marks the slot as free for the next request and turns a repeated release into a
    // no-op.
    m_pCharBuffer = nullptr;
}

std::string COruUString::toUTF8() const {
    std::string out;
    toUTF8String(out);
    return out;
}

void COruUString::setLatin1(const char* text, int length) {
    remove();
    if (!text || length <= 0)
        return;
    // Opens ICU's buffer for writing; the characters count as text only once releaseBuffer(length)
    // closes it.
    UChar* dst = getBuffer(length);
    if (!dst)
        return;
    // Going through unsigned char prevents sign extension: byte 0xE9 must become U+00E9, but as a
    // signed char it is -23 and would turn into U+FFE9.
    for (int i = 0; i < length; ++i)
        dst[i] = static_cast<UChar>(static_cast<unsigned char>(text[i]));
    releaseBuffer(length);
}

void COruUString::setUTF8String(const char* utf8, int length) {
    if (!utf8 || !*utf8) {
        remove();
        return;
    }
    // A length of 0 is treated like a negative one, so the text is then measured up to its zero.
    if (length < 1)
        length = static_cast<int>(std::strlen(utf8));
    if (length >= INT32_MAX - 1) {
        remove();
        return;
    }
    icu::UnicodeString tmp;
    // One unit per byte is enough: a 1-byte sequence gives one UTF-16 unit and a 4-byte sequence
    // gives two.
    UChar* dst = tmp.getBuffer(length + 1);
    if (!dst) {
        remove();
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = 0;
    // Malformed UTF-8 makes the call fail without substitution, and the string ends up empty
    // rather than partly filled.
    u_strFromUTF8(dst, length + 1, &n, utf8, length, &status);
    if (U_FAILURE(status) || n > length + 1) {
        // The open buffer has to be closed on this path as well before `tmp` can be used as a
        // string again.
        tmp.releaseBuffer(0);
        remove();
        return;
    }
    tmp.releaseBuffer(n);
    icu::UnicodeString::operator=(std::move(tmp));
}

// ---- paths ---------------------------------------------------------------

void COruUString::addFile(const COruUString& name) {
    // Exactly one separator is ensured before the name: "maps" and "maps/" both give "maps/a". An
    // empty string gives "/a".
    if (isEmpty() || charAt(length() - 1) != u'/')
        icu::UnicodeString::append(u'/');
    icu::UnicodeString::append(name);
}

// The separator is appended even when `name` is null or `length` is 0. A negative length reads the
// name up to its zero.
void COruUString::addFile(const UChar* name, int length) {
    if (isEmpty() || charAt(this->length() - 1) != u'/')
        icu::UnicodeString::append(u'/');
    if (name && length != 0)
        icu::UnicodeString::append(name, length < 0 ? -1 : length);
}

// The result does not tell whether something was removed: "/a/b" becomes "/a" and answers false,
// while "/a" and "a" stay unchanged and answer false too. "C:/maps" becomes "C:/" and answers
// true.
bool COruUString::subtractFile() {
    int32_t pos = lastIndexOf(u'/');
    if (pos <= 0)
        return false;
    if (charAt(pos - 1) == u':') {
        truncate(pos + 1);
        return true;
    }
    truncate(pos);
    return false;
}

// "/a/b" becomes "b", and "b" stays as it is, both answering true; "/b" is left alone and answers
// false. A trailing separator leaves an empty text.
bool COruUString::subtractPath() {
    int32_t pos = lastIndexOf(u'/');
    if (pos == 0)
        return false;
    if (pos > 0)
        remove(0, pos + 1);
    return true;
}

// Run this before the other path methods on text with backslashes, as they look for '/' only.
void COruUString::correctPath() {
    int32_t pos = indexOf(u'\\');
    while (pos >= 0) {
        setCharAt(pos, u'/');
        pos = indexOf(u'\\', pos + 1);
    }
}

// ---- splitting, comparison, cleaning --------------------------------------

void COruUString::parse(UChar separator, COruUStringArray& out) const {
    const int32_t n = length();
    if (n == 0)
        return;
    COruUString work;
    // Each piece receives this string's formatter, because `add` stores `work` by copy assignment.
    work.setFormatter(m_pFormatter);
    // Points into this string's own text without a terminator, so the string must not be an
    // element of `out`, whose growth would move it.
    const UChar* p = icu::UnicodeString::getBuffer();
    int32_t from = 0;
    for (int32_t i = 0; i <= n; ++i) {
        // The end of the text acts as a last separator, and testing i == n first keeps p[n]
        // unread. Empty pieces are dropped, so "a,,b" gives two entries; in "a, ,b" the blank
        // passes this test and is stored empty, because `add` trims it.
        if (i == n || p[i] == separator) {
            if (i > from) {
                work.setTo(p + from, i - from);
                out.add(work);
            }
            from = i + 1;
        }
    }
}

void COruUString::parse(const COruUString& separators, COruUStringArray& out) const {
    const int32_t n = length();
    if (n == 0)
        return;
    // `separators` is a set of single units, not a sequence: with ";," the text "a;b,c" gives
    // three pieces. An empty set never matches, and the whole text becomes one piece.
    if (separators.length() == 1) {
        parse(separators.charAt(0), out);
        return;
    }
    COruUString work;
    work.setFormatter(m_pFormatter);
    const UChar* p = icu::UnicodeString::getBuffer();
    const UChar* sep = separators.icu::UnicodeString::getBuffer();
    const int32_t ns = separators.length();
    int32_t from = 0;
    for (int32_t i = 0; i <= n; ++i) {
        bool isSep = false;
        if (i < n)
            for (int32_t k = 0; k < ns; ++k)
                if (p[i] == sep[k]) {
                    isSep = true;
                    break;
                }
        if (i == n || isSep) {
            if (i > from) {
                work.setTo(p + from, i - from);
                out.add(work);
            }
            from = i + 1;
        }
    }
}

bool COruUString::isEqualTo(const COruUString& other) const {
    return lowerEqual(*this, other);
}

// Compares a section of this string with the whole of `other`: in "LAYER_ROADS", start 6 and
// length 5 equal "roads".
bool COruUString::isEqualTo(int start, int length, const COruUString& other) const {
    const int32_t n = this->length();
    if (start < 0)
        start = 0;
    if (start > n)
        start = n;
    if (length < 0)
        length = 0;
    // Written as a subtraction because start + length could overflow for a huge length, which here
    // simply means "up to the end".
    if (length > n - start)
        length = n - start;
    if (start == 0 && length == n)
        return lowerEqual(*this, other);
    return lowerEqual(icu::UnicodeString(*this, start, length), other);
}

void COruUString::strip() {
    int32_t n = length();
    // Stopping at n > 1 means "   " shrinks to a single space and an empty string never reaches
    // charAt.
    while (n > 1 && u_isspace(charAt(n - 1)))
        --n;
    if (n < length())
        truncate(n);
}

// The escaping for XML content and attribute values: "&", "'", '"', "<" and
// ">" become their entities, and every character XML cannot carry at all
// (control characters other than tab, line feed and carriage return, unpaired
// surrogates, U+FFFE and U+FFFF) becomes U+FFFD, so that no text makes an
// answer ill-formed. unEscape undoes the entities only.
void COruUString::Escape() {
    const int32_t n = length();
    for (int32_t i = 0; i < n; ++i) {
        const UChar c = charAt(i);
        // A valid surrogate pair is skipped as a whole; otherwise its halves would be caught by
        // the surrogate test below. Replacements swap one unit for one, so `n` stays right
        // throughout the loop.
        if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(charAt(i + 1))) {
            ++i;
            continue;
        }
        const bool control = c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D;
        if (control || U16_IS_SURROGATE(c) || c == 0xFFFE || c == 0xFFFF)
            setCharAt(i, 0xFFFD);
    }
    // The ampersand must go first: "<" turned into "&lt;" beforehand would come out as "&amp;lt;".
    // For the same reason, escaping a text twice changes it twice.
    if (indexOf(u'&') >= 0)
        findAndReplace(icu::UnicodeString(u"&"), icu::UnicodeString(u"&amp;"));
    if (indexOf(u'\'') >= 0)
        findAndReplace(icu::UnicodeString(u"'"), icu::UnicodeString(u"&apos;"));
    if (indexOf(u'"') >= 0)
        findAndReplace(icu::UnicodeString(u"\""), icu::UnicodeString(u"&quot;"));
    if (indexOf(u'<') >= 0)
        findAndReplace(icu::UnicodeString(u"<"), icu::UnicodeString(u"&lt;"));
    if (indexOf(u'>') >= 0)
        findAndReplace(icu::UnicodeString(u">"), icu::UnicodeString(u"&gt;"));
}

void COruUString::unEscape() {
    if (indexOf(u'&') < 0)
        return;
    findAndReplace(icu::UnicodeString(u"&apos;"), icu::UnicodeString(u"'"));
    findAndReplace(icu::UnicodeString(u"&quot;"), icu::UnicodeString(u"\""));
    findAndReplace(icu::UnicodeString(u"&lt;"), icu::UnicodeString(u"<"));
    findAndReplace(icu::UnicodeString(u"&gt;"), icu::UnicodeString(u">"));
    // Has to come last: "&amp;lt;" stands for the text "&lt;", and undoing the ampersand earlier
    // would let the steps above turn it into "<".
    findAndReplace(icu::UnicodeString(u"&amp;"), icu::UnicodeString(u"&"));
}

// ---- numbers -------------------------------------------------------------

void COruUString::setFormatter(CFormatter* formatter) {
    // Taking the new reference first matters when the same formatter is set again: its count goes
    // 1, 2, 1 instead of touching 0.
    if (formatter)
        formatter->addRef();
    if (m_pFormatter)
        m_pFormatter->release();
    m_pFormatter = formatter;
}

double COruUString::toDouble() const {
    if (isEmpty())
        return 0.0;
    if (m_pFormatter) {
        // The formatter works on a copy made from the plain ICU part, so this const string stays
        // untouched and the copy carries no formatter. If the formatter leaves `v` alone, the
        // answer is 0.
        COruUString copy(*static_cast<const icu::UnicodeString*>(this));
        double v = 0.0;
        m_pFormatter->str2double(copy, v);
        return v;
    }
    NarrowCopy c(*this);
    // "nan", "inf" and numbers beyond the double range are no numbers: 0, as
    // for text without leading digits.
    double v = std::strtod(c.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

int COruUString::toInt() const {
    if (isEmpty())
        return 0;
    if (m_pFormatter) {
        COruUString copy(*static_cast<const icu::UnicodeString*>(this));
        int v = 0;
        m_pFormatter->str2int(copy, v);
        return v;
    }
    NarrowCopy c(*this);
    // Parsing stops at the first character that does not fit, so "12abc" gives 12 and "abc" gives
    // 0. The range checks matter where long is wider than int: there "99999999999" becomes
    // INT_MAX.
    long v = std::strtol(c.c_str(), nullptr, 10);
    // Out of range for int: the nearest int.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

long COruUString::toLong() const {
    if (isEmpty())
        return 0;
    if (m_pFormatter) {
        COruUString copy(*static_cast<const icu::UnicodeString*>(this));
        long v = 0;
        m_pFormatter->str2long(copy, v);
        return v;
    }
    NarrowCopy c(*this);
    // strtol itself pins values out of range to LONG_MAX or LONG_MIN.
    return std::strtol(c.c_str(), nullptr, 10);
}

int64_t COruUString::toLongLong() const {
    if (isEmpty())
        return 0;
    if (m_pFormatter) {
        COruUString copy(*static_cast<const icu::UnicodeString*>(this));
        // Declared as long long rather than int64_t, which is plain long on some platforms and
        // then a distinct type for the formatter's output argument.
        long long v = 0;
        m_pFormatter->str2longlong(copy, v);
        return v;
    }
    NarrowCopy c(*this);
    // As the scan format "%lld" reads, with the range pinned instead of undefined.
    return std::strtoll(c.c_str(), nullptr, 10);
}
