#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <unicode/unistr.h>

#include "OruObjectImpl.h"

class COruString;
class COruUStringArray;
class CFormatter;

// The string type of every map-server interface: an ICU UnicodeString with the
// conversions, path operations, XML escaping and number parsing the system
// needs. UTF-16 text is UChar (char16_t).
//
// Narrow text is handed out through one owned buffer per string at a time:
// take it with getCharBuffer / getUTF8EncodedBuffer, use it, and call
// releaseCharBuffer before asking again.
class COruUString : public icu::UnicodeString, public COruAllocated {
  public:
    // Storage through oruMalloc / oruDelete (ICU's UMemory has its own set).
    static void* operator new(std::size_t size) noexcept {
        return COruAllocated::operator new(size);
    }
    static void operator delete(void* p) noexcept { COruAllocated::operator delete(p); }
    static void* operator new[](std::size_t size) noexcept {
        return COruAllocated::operator new[](size);
    }
    static void operator delete[](void* p) noexcept { COruAllocated::operator delete[](p); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    COruUString();
    explicit COruUString(int capacity);
    COruUString(UChar ch);
    COruUString(const UChar* text);
    COruUString(const UChar* text, int length);
    // Read-only alias of the caller's text (copied only when changed).
    COruUString(int isTerminated, UChar* text, int length);
    // Narrow text in a code page (null: the default converter).
    COruUString(const char* text, const char* codepage = nullptr);
    COruUString(const char* text, int length, const char* codepage);
    COruUString(const COruUString& other);
    // Takes the text and the formatter over; `other` is left empty without a
    // formatter (its narrow buffer stays with it).
    COruUString(COruUString&& other) noexcept;
    // Convenience for code that holds a plain ICU string; no formatter.
    explicit COruUString(const icu::UnicodeString& other);
    ~COruUString() override;

    COruUString& operator=(const COruUString& other);
    COruUString& operator=(COruUString&& other) noexcept;
    COruUString& operator=(const char* text);
    COruUString& operator=(const UChar* text);
    // Replaces the text; the formatter stays.
    COruUString& operator=(const icu::UnicodeString& text);

    COruUString operator+(const COruString& right) const;
    COruUString operator+(const COruUString& right) const;
    COruUString operator+(const char* right) const;
    COruUString operator+(const UChar* right) const;

    // The zero-terminated UTF-16 text (never null).
    const UChar* getBuffer() const;
    // ICU's writable buffer stays reachable: getBuffer(minCapacity) ...
    // releaseBuffer(newLength). After the read-only getBuffer() above,
    // releaseBuffer() does nothing.
    using icu::UnicodeString::getBuffer;
    void releaseBuffer(int32_t newLength = -1) { icu::UnicodeString::releaseBuffer(newLength); }

    // The text from code unit `start` on, converted to `codepage`, in the
    // string's own narrow buffer (valid until releaseCharBuffer or the next
    // request). An empty string answers a shared empty text. A code page that
    // cannot be opened gives the empty text.
    char* getCharBuffer(const char* codepage = nullptr, int start = 0);
    char* getUTF8EncodedBuffer();
    // Like getCharBuffer, but the caller owns the result (delete[]); null when empty.
    char* getCharBuffer_internal(const char* codepage = nullptr, int start = 0) const;
    void releaseCharBuffer();
    void setUTF8String(const char* utf8, int length = -1);
    // The whole text as UTF-8 (unpaired surrogates become U+FFFD).
    std::string toUTF8() const;
    // Sets the text from bytes taken as code points 0-255 (ASCII and Latin-1);
    // a negative length counts 0.
    void setLatin1(const char* text, int length);

    // Paths ('/' separated).
    void addFile(const COruUString& name);
    void addFile(const UChar* name, int length);
    // Removes the last component; true only when a drive root such as C:/ stays.
    bool subtractFile();
    // Keeps only the last component; false when the only '/' is the first character.
    bool subtractPath();
    void correctPath();

    void parse(UChar separator, COruUStringArray& out) const;
    void parse(const COruUString& separators, COruUStringArray& out) const;
    bool isEqualTo(const COruUString& other) const;
    bool isEqualTo(int start, int length, const COruUString& other) const;
    // Removes trailing white space; the first character always stays.
    void strip();
    // XML escaping: "&", "'", '"', "<" and ">" become "&amp;", "&apos;",
    // "&quot;", "&lt;" and "&gt;", and every character XML cannot carry (a
    // control character other than tab, line feed and carriage return, an
    // unpaired surrogate, U+FFFE, U+FFFF) becomes U+FFFD first. unEscape
    // undoes the five entities (so it gives the text back but for those
    // replacements).
    void Escape();
    void unEscape();

    void setFormatter(CFormatter* formatter);
    CFormatter* getFormatter() const { return m_pFormatter; }
    double toDouble() const;
    int toInt() const;
    long toLong() const;
    int64_t toLongLong() const;

  private:
    // After a conversion from narrow text: a text lost for want of a converter
    // is reported and the string left empty (and usable).
    void checkConverted(const char* codepage);

    char* m_pCharBuffer = nullptr;
    CFormatter* m_pFormatter = nullptr;
    // Handed out as the empty UTF-16 text and (as two zero bytes) as the empty
    // narrow text; a UChar so that it is aligned for both.
    UChar m_empty[1] = {0};
};
