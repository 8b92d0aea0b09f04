/*
 * Keeps one counted COM reference per holder. Construction and assignment from a raw pointer add a
 * reference, while Attach, Detach and moves pass an existing one along. A newly made object that
 * already counts 1 therefore goes in through Attach or operator&, the latter on an empty holder.
 */
#pragma once

#include <memory>

#include "wincom.h"

// Holder of one interface reference, released with the holder.
template <class T> class CComPtr {
  public:
    CComPtr() = default;
    CComPtr(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.m_p) {}
    CComPtr(CComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~CComPtr() { Release(); }
    CComPtr& operator=(T* p) {
        // Adding first keeps the object alive when p is the pointer already held and this is its
        // last reference.
        if (p)
            p->AddRef();
        Release();
        m_p = p;
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) { return *this = other.m_p; }
    CComPtr& operator=(CComPtr&& other) noexcept {
        if (this != std::addressof(other)) {
            Release();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    void Release() {
        if (m_p) {
            T* p = m_p;
            // Cleared before the call, so code run by the object's destruction finds this holder
            // empty.
            m_p = nullptr;
            p->Release();
        }
    }
    // Takes over a reference without adding one.
    void Attach(T* p) {
        Release();
        m_p = p;
    }
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    T** operator&() { return &m_p; }
    T* get() const { return m_p; }
    // The object as another interface (a new holder, empty when refused).
    template <class U> HRESULT QueryInterface(REFIID iid, CComPtr<U>& out) const {
        out.Release();
        if (!m_p)
            return E_POINTER;
        return m_p->QueryInterface(iid, reinterpret_cast<void**>(&out.m_p));
    }

    T* m_p = nullptr;
};
