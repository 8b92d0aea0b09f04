/*
 * Owns a single BSTR so that leaving a scope frees it. Copying a holder allocates a second string
 * through Copy, which goes by the stored length, so embedded zeros survive; Attach and Detach move
 * ownership without copying. A null m_str stands for no text.
 */
#pragma once

#include "wincom.h"

// Holder of one BSTR, freed with the holder.
class CComBSTR {
  public:
    CComBSTR() = default;
    CComBSTR(const OLECHAR* text) : m_str(text ? SysAllocString(text) : nullptr) {}
    CComBSTR(UINT length, const OLECHAR* text) : m_str(SysAllocStringLen(text, length)) {}
    // ASCII or UTF-8 text.
    explicit CComBSTR(const char* text);
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR& operator=(const CComBSTR& other) {
        // Without this check, self-assignment would free the string before Copy reads it.
        if (this != &other) {
            SysFreeString(m_str);
            m_str = other.Copy();
        }
        return *this;
    }
    CComBSTR& operator=(const OLECHAR* text) {
        SysFreeString(m_str);
        m_str = text ? SysAllocString(text) : nullptr;
        return *this;
    }
    ~CComBSTR() { SysFreeString(m_str); }

    operator BSTR() const { return m_str; }
    // The address is given without freeing the held string, so a function that stores a new string
    // needs an empty holder.
    BSTR* operator&() { return &m_str; }
    UINT Length() const { return SysStringLen(m_str); }
    BSTR Copy() const { return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr; }
    // Hands the text over to the caller.
    BSTR Detach() {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Attach(BSTR text) {
        SysFreeString(m_str);
        m_str = text;
    }
    void Empty() {
        SysFreeString(m_str);
        m_str = nullptr;
    }
    HRESULT Append(const OLECHAR* text, UINT length);
    HRESULT Append(const OLECHAR* text);
    HRESULT Append(const char* text);
    // UTF-8 text of the string.
    void toUTF8(char* out, int size) const;

    BSTR m_str = nullptr;
};
