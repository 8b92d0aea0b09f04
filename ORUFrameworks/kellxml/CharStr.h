#pragma once

#include <cstddef>

#include <xercesc/util/XercesDefs.hpp>

// A 16-bit attribute value in 8-bit form, made as a local object around one
// call:
//
//   int n = atoi(CharStr(element->getAttribute(XmlStr("count"))));
//
// Units 1 to 255 become the byte of the same value (Latin-1). A unit above
// 255 has no 8-bit form and becomes '?': it never turns into some other
// 7-bit character (U+0127 is not an apostrophe, U+013C not a '<').
// Text of up to INLINE_BYTES - 1 units lives in the object itself; longer
// text is held on the heap, so nothing is ever cut or overrun. When that
// memory cannot be had the result is the empty text and isValid() answers
// false.
class CharStr {
  public:
    static constexpr std::size_t INLINE_BYTES = 256;
    static constexpr char REPLACEMENT = '?';

    // A null text gives the empty text.
    CharStr(const XMLCh* text);
    ~CharStr();
    CharStr(const CharStr&) = delete;
    CharStr& operator=(const CharStr&) = delete;

    // The zero-terminated 8-bit text (never null).
    const char* c_str() const { return m_pText; }
    operator const char*() const { return m_pText; }
    std::size_t length() const { return m_nLength; }
    // False when the text could not be held (no memory).
    bool isValid() const { return m_bValid; }

  private:
    char m_inline[INLINE_BYTES];
    char* m_pText;
    char* m_pHeap = nullptr;
    std::size_t m_nLength = 0;
    bool m_bValid = true;
};
