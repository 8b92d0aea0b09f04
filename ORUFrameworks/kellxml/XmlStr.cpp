/*
 * Widens bytes to 16-bit units once, in the constructor, and frees heap text in the destructor.
 */
#include "XmlStr.h"

#include <cstring>

#include "kellutil.h"

XmlStr::XmlStr(const char* text) : m_pText(m_inline) {
    m_inline[0] = 0;
    if (!text)
        return;
    const std::size_t n = std::strlen(text);
    XMLCh* out = m_inline;
    if (n >= INLINE_UNITS) {
        // Keeps (n + 1) * sizeof(XMLCh) from wrapping round to a block too small for the copy.
        if (n > static_cast<std::size_t>(-1) / sizeof(XMLCh) - 1) {
            m_bValid = false;
            return;
        }
        m_pHeap = static_cast<XMLCh*>(oruMalloc((n + 1) * sizeof(XMLCh)));
        if (!m_pHeap) {
            m_bValid = false;
            return;
        }
        out = m_pText = m_pHeap;
    }
    // Read as unsigned, 0xFF becomes 0x00FF and not 0xFFFF.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<XMLCh>(in[i]);
    out[n] = 0;
    m_nLength = n;
}

XmlStr::~XmlStr() {
    if (m_pHeap)
        oruDelete(m_pHeap);
}
