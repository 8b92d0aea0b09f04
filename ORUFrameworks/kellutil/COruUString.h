#pragma once

#include <cstdint>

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
    // Convenience for code that holds a plain ICU string; no formatter.
    explicit COruUString(const icu::UnicodeString& other);
    ~COruUString() override;

    COruUString& operator=(const COruUString& other);
    COruUString& operator=(const char* text);
    COruUString& operator=(const UChar* text);

    COruUString operator+(const COruString& right) const;
    COruUString operator+(const COruUString& right) const;
    COruUString operator+(const char* right) const;
    COruUString operator+(const UChar* right) const;

    // The zero-terminated UTF-16 text (never null).
    const UChar* getBuffer() const;
    void releaseBuffer() {}

    char* getCharBuffer(const char* codepage = nullptr, int start = 0);
    char* getUTF8EncodedBuffer();
    // Like getCharBuffer, but the caller owns the result (delete[]); null when empty.
    char* getCharBuffer_internal(const char* codepage = nullptr, int start = 0) const;
    void releaseCharBuffer();
    void setUTF8String(const char* utf8, int length = -1);

    // Paths ('/' separated).
    void addFile(const COruUString& name);
    void addFile(const UChar* name, int length);
    bool subtractFile();
    bool subtractPath();
    void correctPath();

    void parse(UChar separator, COruUStringArray& out) const;
    void parse(const COruUString& separators, COruUStringArray& out) const;
    bool isEqualTo(const COruUString& other) const;
    bool isEqualTo(int start, int length, const COruUString& other) const;
    void strip();
    void Escape();
    void unEscape();

    void setFormatter(CFormatter* formatter);
    CFormatter* getFormatter() const { return m_pFormatter; }
    double toDouble() const;
    int toInt() const;
    long toLong() const;
    int64_t toLongLong() const;

private:
    char* m_pCharBuffer = nullptr;
    CFormatter* m_pFormatter = nullptr;
    char m_empty[2] = {0, 0};
};
