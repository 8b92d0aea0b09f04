/*
 * Implements a byte string that owns one zero-terminated heap buffer, with a length and a capacity
 * that both leave out the terminator. assign and adopt replace the buffer, the appending methods
 * grow it when room runs out, and the trimming methods shorten the text in place without changing
 * the capacity. Failed allocations give null instead of throwing: assign then leaves a null buffer
 * with length 0, which the other methods treat as empty text, while the appending methods keep the
 * old text.
 */
#include "COruString.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "COruStringArray.h"
#include "COruUString.h"

namespace {

// Shared text for strings without a buffer. It is writable because operator char*() hands it out,
// and that operator clears the byte again each time.
char g_emptyText[1] = {0};

char* allocText(std::size_t bytes) {
    return new (std::nothrow) char[bytes];
}

// Folds A to Z only ('A', 65, becomes 'a', 97); other bytes, including those above 0x7F, stay as
// they are.
inline char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool equalBytes(const char* a, const char* b, bool caseSensitive) {
    if (caseSensitive)
        return std::strcmp(a, b) == 0;
    for (;; ++a, ++b) {
        // Comparing before testing for the end also settles texts of different length: "ab" and
        // "abc" differ at the third byte, 0 against 'c'.
        if (lowerAscii(*a) != lowerAscii(*b))
            return false;
        if (!*a)
            return true;
    }
}

} // namespace

// Because this is noexcept, a new expression that gets null skips the constructors and yields
// null, which is what the null checks after new COruString[...] depend on.
void* COruString::operator new(std::size_t size) noexcept {
    return std::malloc(size);
}
void COruString::operator delete(void* p) noexcept {
    std::free(p);
}
void* COruString::operator new[](std::size_t size) noexcept {
    return std::malloc(size);
}
void COruString::operator delete[](void* p) noexcept {
    std::free(p);
}

COruString::COruString() {
    assign("", 0);
}

COruString::COruString(const COruString& other) {
    assign(other.m_pBuffer, other.m_nLength);
}

COruString::COruString(const COruUString& text) {
    *this = text;
}

COruString::COruString(const char* text) {
    assign(text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0);
}

COruString::COruString(const char* text, int length) {
    if (!text || length <= 0) {
        assign("", 0);
        return;
    }
    // As strncpy copies: up to `length` bytes, stopping at a zero byte.
    const void* z = std::memchr(text, 0, static_cast<std::size_t>(length));
    // For example, the bytes "abc", 0, "def" with length 7 give n = 3.
    int n = z ? static_cast<int>(static_cast<const char*>(z) - text) : length;
    assign(text, n);
}

COruString::~COruString() {
    delete[] m_pBuffer;
}

void COruString::init() {
    delete[] m_pBuffer;
    // assign deletes m_pBuffer too, so it must be null by then or the buffer would be freed twice.
    m_pBuffer = nullptr;
    m_nLength = m_nCapacity = 0;
    assign("", 0);
}

// Replaces the contents by `length` bytes of `text`; capacity = length. Without
// storage the string is the (unallocated) empty text.
void COruString::assign(const char* text, int length) {
    char* buf = allocText(static_cast<std::size_t>(length) + 1);
    if (buf) {
        // With length 0 nothing is read, so `text` may be null, as when copying a string that has
        // no buffer.
        if (length > 0)
            std::memcpy(buf, text, static_cast<std::size_t>(length));
        buf[length] = 0;
    }
    // The old buffer goes only after the copy, so `text` may lie inside it. It goes even when the
    // allocation failed, and the old text is then lost.
    delete[] m_pBuffer;
    m_pBuffer = buf;
    m_nLength = m_nCapacity = buf ? length : 0;
}

// Takes ownership of `buffer`, which must come from new char[] and have its terminator at
// `length`. That length is the only size known, so it also becomes the capacity.
void COruString::adopt(char* buffer, int length) {
    delete[] m_pBuffer;
    m_pBuffer = buffer;
    m_nLength = m_nCapacity = length;
}

void COruString::append(const char* text, int k) {
    if (k <= 0)
        return;
    // The comparison is strict, so an exact fit takes the reallocating path as well.
    if (m_pBuffer && m_nCapacity > m_nLength + k) {
        std::memmove(m_pBuffer + m_nLength, text, static_cast<std::size_t>(k));
        m_nLength += k;
        m_pBuffer[m_nLength] = 0;
        return;
    }
    // Reserves room for later appends: length 10 plus 4 bytes gives capacity 24 and length 14. The
    // sum is done in 64 bits so that it cannot overflow before the check.
    const long long cap = 2LL * m_nLength + k;
    if (cap >= INT32_MAX)
        return; // beyond what a 32-bit length can hold
    char* buf = allocText(static_cast<std::size_t>(cap) + 1);
    if (!buf)
        return;
    if (m_nLength > 0)
        std::memcpy(buf, m_pBuffer, static_cast<std::size_t>(m_nLength));
    std::memcpy(buf + m_nLength, text, static_cast<std::size_t>(k));
    delete[] m_pBuffer;
    m_pBuffer = buf;
    m_nLength += k;
    m_nCapacity = static_cast<int32_t>(cap);
    m_pBuffer[m_nLength] = 0;
}

COruString& COruString::operator=(const COruString& other) {
    if (this != &other)
        assign(other.m_pBuffer ? other.m_pBuffer : "", other.m_nLength);
    return *this;
}

COruString& COruString::operator=(const COruUString& text) {
    // The conversion returns a char array that becomes ours: adopt keeps it here, while operator+=
    // copies from it and deletes it.
    char* p = text.getCharBuffer_internal(nullptr, 0);
    if (p)
        adopt(p, static_cast<int>(std::strlen(p)));
    else
        assign("", 0);
    return *this;
}

COruString& COruString::operator=(const char* text) {
    if (!text)
        assign("", 0);
    else if (m_pBuffer && text >= m_pBuffer && text <= m_pBuffer + m_nLength) {
        COruString copy(text); // a part of our own text
        *this = copy;
    } else
        assign(text, static_cast<int>(std::strlen(text)));
    return *this;
}

COruString& COruString::operator+=(const COruString& other) {
    if (&other == this) {
        COruString copy(other);
        append(copy.m_pBuffer, copy.m_nLength);
    } else if (other.m_pBuffer) {
        append(other.m_pBuffer, other.m_nLength);
    }
    return *this;
}

COruString& COruString::operator+=(const COruUString& text) {
    char* p = text.getCharBuffer_internal(nullptr, 0);
    if (p) {
        append(p, static_cast<int>(std::strlen(p)));
        delete[] p;
    }
    return *this;
}

COruString& COruString::operator+=(const char* text) {
    if (!text)
        return *this;
    // The upper bound is inclusive, so a pointer to our terminator also counts as our own text.
    if (m_pBuffer && text >= m_pBuffer && text <= m_pBuffer + m_nLength) {
        COruString copy(text); // growing would free it
        append(copy.m_pBuffer, copy.m_nLength);
    } else {
        append(text, static_cast<int>(std::strlen(text)));
    }
    return *this;
}

COruString& COruString::operator+=(char ch) {
    // A zero byte would end the text early for readers that stop at the terminator, so it is not
    // added.
    if (ch == 0)
        return *this;
    if (!m_pBuffer || m_nCapacity == m_nLength) {
        // The capacity runs 0, 1, 3, 7, 15, so adding single bytes reallocates ever more rarely.
        const long long cap = 2LL * m_nCapacity + 1;
        if (cap >= INT32_MAX)
            return *this;
        char* buf = allocText(static_cast<std::size_t>(cap) + 1);
        if (!buf)
            return *this;
        if (m_nLength > 0)
            std::memcpy(buf, m_pBuffer, static_cast<std::size_t>(m_nLength));
        delete[] m_pBuffer;
        m_pBuffer = buf;
        m_nCapacity = static_cast<int32_t>(cap);
    }
    m_pBuffer[m_nLength++] = ch;
    m_pBuffer[m_nLength] = 0;
    return *this;
}

COruString COruString::operator+(const COruString& other) const {
    COruString r(*this);
    r += other;
    return r;
}

COruString COruString::operator+(const COruUString& text) const {
    COruString r(*this);
    r += text;
    return r;
}

COruString COruString::operator+(const char* text) const {
    COruString r(*this);
    r += text;
    return r;
}

COruString::operator const char*() const {
    return m_pBuffer ? m_pBuffer : g_emptyText;
}

// The length is not measured again after the caller writes through this pointer, so moving the
// terminator would leave m_nLength stale.
COruString::operator char*() {
    if (m_pBuffer)
        return m_pBuffer;
    g_emptyText[0] = 0;
    return g_emptyText;
}

bool COruString::operator==(const char* other) const {
    // A null pointer counts as the empty text.
    if (!other)
        return m_nLength == 0;
    return equalBytes(m_pBuffer ? m_pBuffer : "", other, false);
}

bool COruString::equals(const COruString& other, int caseSensitive) const {
    // A missing buffer equals an empty one, so two strings match here only when neither holds
    // text.
    if (!m_pBuffer || !other.m_pBuffer)
        return (!m_pBuffer || m_nLength == 0) && (!other.m_pBuffer || other.m_nLength == 0);
    if (m_nLength != other.m_nLength)
        return false;
    return equalBytes(m_pBuffer, other.m_pBuffer, caseSensitive != 0);
}

char COruString::at(int index) const {
    if (!m_pBuffer || index < 0 || index > m_nLength)
        return 0;
    return m_pBuffer[index];
}

// Finds both ends first and then moves the middle once: trimming 'x' from "xxabx" gives end 4 and
// begin 2, so two bytes move and "ab" remains. A text of nothing but `ch` drives end to 0 and
// becomes empty.
void COruString::trim(char ch) {
    if (!m_pBuffer || m_nLength == 0)
        return;
    int end = m_nLength;
    while (end > 0 && m_pBuffer[end - 1] == ch)
        --end;
    int begin = 0;
    while (begin < end && m_pBuffer[begin] == ch)
        ++begin;
    if (begin > 0)
        std::memmove(m_pBuffer, m_pBuffer + begin, static_cast<std::size_t>(end - begin));
    m_nLength = end - begin;
    m_pBuffer[m_nLength] = 0;
}

// Cuts at the first `ch` and drops it with all that follows: "a;b;c" cut at ';' leaves "a".
// Without a match the text stays whole.
void COruString::trimAt(char ch) {
    if (!m_pBuffer)
        return;
    const void* p =
        std::memchr(m_pBuffer, static_cast<unsigned char>(ch), static_cast<std::size_t>(m_nLength));
    if (p)
        trimAt(static_cast<int>(static_cast<const char*>(p) - m_pBuffer));
}

void COruString::trimAt(int index) {
    if (!m_pBuffer || index < 0 || index >= m_nLength)
        return;
    m_nLength = index;
    m_pBuffer[index] = 0;
}

void COruString::stripQuotes() {
    // The minimum of 2 keeps a lone quote from counting as both the opening and the closing one.
    // One pair is removed per call.
    if (!m_pBuffer || m_nLength < 2 || m_pBuffer[0] != '"' || m_pBuffer[m_nLength - 1] != '"')
        return;
    std::memmove(m_pBuffer, m_pBuffer + 1, static_cast<std::size_t>(m_nLength - 2));
    m_nLength -= 2;
    m_pBuffer[m_nLength] = 0;
}

// Works in two passes: the first counts the pieces so that the array can be allocated once, the
// second fills it. Both must agree on what a piece is, or the second would write past the array.
void COruString::parse(char separator, COruStringArray& out) const {
    const char* p = m_pBuffer ? m_pBuffer : "";
    const int n = m_nLength;
    int pieces = 0;
    for (int i = 0; i < n; ++i)
        if (p[i] != separator && (i == 0 || p[i - 1] == separator))
            ++pieces;
    if (pieces == 0) {
        out.adopt(nullptr, 0, 0);
        return;
    }
    COruString* items = new COruString[pieces];
    // When the allocation fails, `out` keeps what it held.
    if (!items)
        return;
    int k = 0;
    for (int i = 0; i < n;) {
        if (p[i] == separator) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && p[j] != separator)
            ++j;
        items[k++].assign(p + i, j - i);
        i = j;
    }
    out.adopt(items, pieces, pieces);
}

bool COruString::subtractFile() {
    if (!m_pBuffer || m_nLength < 2)
        return false;
    int pos = m_nLength - 1;
    // Stops at index 1, so a separator at index 0 is never cut: "/usr/lib" becomes "/usr", and a
    // further call leaves "/usr" unchanged.
    while (pos >= 1 && m_pBuffer[pos] != '/' && m_pBuffer[pos] != '\\')
        --pos;
    if (pos < 1)
        return false;
    // The separator after a drive colon is kept: "C:\a" has pos 2 and becomes "C:\". Calling again
    // on "C:\" changes nothing and still answers true, so a loop can stop on it.
    if (m_pBuffer[pos - 1] == ':') {
        m_nLength = pos + 1;
        m_pBuffer[m_nLength] = 0;
        return true;
    }
    m_nLength = pos;
    m_pBuffer[pos] = 0;
    // False is also the answer after a successful cut, so it does not signal failure.
    return false;
}

void COruString::addFile(const COruString& name) {
    // "/usr" plus "lib" gets a separator and gives "/usr/lib"; "/" plus "usr" needs none and gives
    // "/usr".
    if (m_nLength > 1 && m_pBuffer[m_nLength - 1] != '/')
        *this += '/';
    *this += name;
}

std::ostream& operator<<(std::ostream& os, const COruString& text) {
    return os << static_cast<const char*>(text);
}

std::ostream& operator<<(std::ostream& os, COruString& text) {
    return os << static_cast<const char*>(text);
}
