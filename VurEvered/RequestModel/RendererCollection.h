/*
 * Keeps vectors of reference-counted objects in which each stored pointer owns one reference,
 * taken in add and given back in the destructor.
 */
#pragma once

// Reference-holding lists of renderers and of value-map entries.

#include <vector>

#include "IOruSymbolRenderer.h"
#include "OruObjectImpl.h"

class IOruValueMapObject;

template <class T, long Id>
class TRendererList : public TOruObject<IOruObject, Id>, public COruAllocated {
  public:
    TRendererList() = default;
    ~TRendererList() override {
        for (T* e : m_items)
            e->release();
    }
    TRendererList(const TRendererList&) = delete;
    TRendererList& operator=(const TRendererList&) = delete;
    // With a reference added; null out of range.
    T* get(int i) const {
        // An index outside 0 to count - 1 gives null, so the caller must test the result and
        // release it when it is not null.
        return i >= 0 && i < getCount() ? oruWithRef(m_items[size_t(i)]) : nullptr;
    }
    int getCount() const { return int(m_items.size()); }
    IOruObject* clone() const override {
        // The copy shares the elements, with one more reference on each.
        TRendererList* copy = new TRendererList();
        for (T* e : m_items)
            copy->add(e);
        return copy;
    }
    // Null is dropped without notice, so the count may not grow.
    void add(T* element) {
        if (!element)
            return;
        element->addRef();
        m_items.push_back(element);
    }

  private:
    std::vector<T*> m_items;
};

using RendererCollection = TRendererList<IOruSymbolRenderer, ORU_IID_RENDERERCOLLECTION>;
using ValueMapObjectCollection =
    TRendererList<IOruValueMapObject, ORU_IID_VALUEMAPOBJECTCOLLECTION>;
