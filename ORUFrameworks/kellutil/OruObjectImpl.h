#pragma once

#include <cstddef>
#include <cstdint>

#include "IOruObject.h"

// Storage of a class routed through oruMalloc / oruDelete. A failed
// allocation makes `new` answer null (the constructor is not run) after the
// allocator has reported it.
struct COruAllocated {
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete[](void* p) noexcept;
};

// The one reference-counting mechanism of the map server.
//
//   class CFoo : public TOruObject<IFoo, ORU_IID_FOO> { ... };
//   class CBar : public TOruRefCounted<IBar> { ... };  // IBar: an IOruRefCnt
//
// TOruRefCounted implements the count of any interface derived from
// IOruRefCnt; TOruObject adds queryInterface and clone for an interface
// derived from IOruObject (Ids are the interface ids the class answers
// besides 24; a class answering more overrides queryInterface). Neither adds
// a virtual operation, so the interface keeps its slot order. The count is a
// plain integer: objects shared by several threads are protected by their
// owner.
template <class Base> class TOruRefCounted : public Base {
  public:
    TOruRefCounted() = default;
    TOruRefCounted(const TOruRefCounted& other) : Base(other), m_nRefCount(1) {}
    TOruRefCounted& operator=(const TOruRefCounted& other) {
        Base::operator=(other);
        return *this; // the count belongs to the object, not its value
    }

    void addRef() override { ++m_nRefCount; }
    void release() override {
        if (--m_nRefCount == 0)
            delete this;
    }

    // The current count (for tests and diagnostics).
    int32_t getRefCount() const { return m_nRefCount; }

  protected:
    int32_t m_nRefCount = 1;
};

template <class Base, long... Ids> class TOruObject : public TOruRefCounted<Base> {
  public:
    IOruObject* queryInterface(long id) override {
        if (id == ORU_IID_OBJECT || ((id == Ids) || ...)) {
            this->addRef();
            return this;
        }
        return nullptr;
    }
    IOruObject* clone() const override { return nullptr; }
};

// `p` with a reference added for the caller (null stays null).
template <class T> inline T* oruWithRef(T* p) {
    if (p)
        p->addRef();
    return p;
}

// Makes `held` hold `p` (a reference added) in place of its old object.
template <class T> inline void oruReplace(T*& held, T* p) {
    if (p)
        p->addRef();
    if (held)
        held->release();
    held = p;
}

// One reference held for the life of a scope, released on every way out.
template <class T> class TOruRef {
  public:
    TOruRef() = default;
    explicit TOruRef(T* p) : m_p(p) {}
    ~TOruRef() {
        if (m_p)
            m_p->release();
    }
    TOruRef(const TOruRef&) = delete;
    TOruRef& operator=(const TOruRef&) = delete;
    TOruRef(TOruRef&& other) noexcept : m_p(other.take()) {}
    TOruRef& operator=(TOruRef&& other) noexcept {
        if (this != &other)
            reset(other.take());
        return *this;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Holds `p` in place of the object held so far, which is released.
    void reset(T* p = nullptr) {
        if (m_p)
            m_p->release();
        m_p = p;
    }
    // The reference passes to the caller.
    T* take() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

  private:
    T* m_p = nullptr;
};

// The interface `id` of `object`, held by scope (empty when the object is
// null or does not answer it):
//
//   TOruRef<IOruFeatureGeometry> fg = oruQuery<IOruFeatureGeometry>(g, ORU_IID_FEATUREGEOMETRY);
template <class T> inline TOruRef<T> oruQuery(IOruObject* object, long id) {
    return TOruRef<T>(object ? static_cast<T*>(object->queryInterface(id)) : nullptr);
}

// Whether `object` answers the interface `id` (no reference is kept).
inline bool oruAnswers(IOruObject* object, long id) {
    return static_cast<bool>(oruQuery<IOruObject>(object, id));
}

// Releases an object held by pointer and nulls the pointer.
template <class T> inline void oruRelease(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}
