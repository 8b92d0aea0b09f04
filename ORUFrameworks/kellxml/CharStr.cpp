/*
 * Narrows 16-bit text to bytes once, in the constructor; the destructor frees only what went to
 * the heap.
 */
#include "CharStr.h"

#include "kellutil.h"

CharStr::CharStr(const XMLCh* text) : m_pText(m_inline) {
    m_inline[0] = 0;
    if (!text)
        return;
    std::size_t n = 0;
    while (text[n])
        ++n;
    char* out = m_inline;
    // The terminator needs room too: 255 units fit inside the object, 256 go to the heap.
    if (n >= INLINE_BYTES) {
        if (n == static_cast<std::size_t>(-1)) {
            m_bValid = false;
            return;
        }
        m_pHeap = static_cast<char*>(oruMalloc(n + 1));
        if (!m_pHeap) {
            m_bValid = false;
            return;
        }
        out = m_pText = m_pHeap;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const XMLCh u = text[i];
        out[i] = u <= 0xFF ? static_cast<char>(static_cast<unsigned char>(u)) : REPLACEMENT;
    }
    out[n] = 0;
    m_nLength = n;
}

CharStr::~CharStr() {
    if (m_pHeap)
        oruDelete(m_pHeap);
}
