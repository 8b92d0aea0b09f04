#pragma once

#include <cstddef>

#include <xercesc/util/XercesDefs.hpp>

// An 8-bit name or value in the parser's 16-bit form, made as a local
// object around one call:
//
//   element->getAttribute(XmlStr("coords"));
//
// Each byte becomes one unit (bytes of 128 and above keep their value, as
// Latin-1). Text of up to INLINE_UNITS - 1 bytes lives in the object itself;
// longer text is held on the heap, so nothing is ever cut or overrun. When
// that memory cannot be had the result is the empty text and isValid()
// answers false.
class XmlStr {
  public:
    static constexpr std::size_t INLINE_UNITS = 256;

    // A null text gives the empty text.
    XmlStr(const char* text);
    ~XmlStr();
    XmlStr(const XmlStr&) = delete;
    XmlStr& operator=(const XmlStr&) = delete;

    // The zero-terminated 16-bit text (never null).
    const XMLCh* c_str() const { return m_pText; }
    operator const XMLCh*() const { return m_pText; }
    // Number of units before the terminator.
    std::size_t length() const { return m_nLength; }
    // False when the text could not be held (no memory).
    bool isValid() const { return m_bValid; }

  private:
    XMLCh m_inline[INLINE_UNITS];
    XMLCh* m_pText;
    XMLCh* m_pHeap = nullptr;
    std::size_t m_nLength = 0;
    bool m_bValid = true;
};
