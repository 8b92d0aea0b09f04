#pragma once

#include <cstdint>

#include "OruObjectImpl.h"

// The reference-holding object array under the dataset, field and
// spatial-filter collections. Every non-null entry holds one reference on its
// object; entries may be empty. The collection never shrinks: an entry can
// only be replaced.
class COruObjectCollectionMixin {
  public:
    COruObjectCollectionMixin() = default;
    // n empty entries: a following add stores at index n. When the entries
    // cannot be had the collection starts with none.
    explicit COruObjectCollectionMixin(unsigned long n);
    // n entries taken from the array in order, a reference added to each
    // non-null one.
    COruObjectCollectionMixin(IOruObject** objects, unsigned long n);
    // As many entries as `other`. Each object is cloned, so that changing an
    // object of the copy leaves the original untouched; an object that
    // cannot clone itself (clone() answers null) leaves its entry empty:
    // the copy never shares an object with its source.
    COruObjectCollectionMixin(const COruObjectCollectionMixin& other);
    COruObjectCollectionMixin& operator=(const COruObjectCollectionMixin&) = delete;
    // Releases every object.
    virtual ~COruObjectCollectionMixin();

    // Number of entries, empty ones included.
    uint32_t getObjectCount() const { return m_nCount; }
    // How many times an entry was set since the collection was made: while
    // it stays the same, every entry holds the object it held.
    uint32_t getChangeCount() const { return m_nChanges; }
    // Entry i with a reference added; null for an empty entry or an index
    // outside 0 .. count - 1.
    IOruObject* getObject(int i) const;
    // Entry i as a T with a reference added; null for an empty entry, an
    // index outside the entries or an object of another kind.
    template <class T> T* getObjectAs(int i) const {
        TOruRef<IOruObject> obj(getObject(i));
        T* typed = dynamic_cast<T*>(obj.get());
        if (typed)
            obj.take(); // the reference goes to the caller with `typed`
        return typed;
    }
    // A copy of a collection by its copy constructor (count 1), or null when
    // the memory for its entries could not be had: never a partial copy.
    template <class C> static C* completeCopy(const C& source) {
        TOruRef<C> copy(new C(source));
        if (!copy || copy->getObjectCount() != source.getObjectCount())
            return nullptr;
        return copy.take();
    }
    // Stores obj at index i (a reference added, the previous object
    // released) and answers 1. An index at or past the end grows the
    // collection to i + 1 entries, the gap empty. Answers 0 and changes
    // nothing for a negative index, a null object or no memory.
    int set(int i, IOruObject* obj);
    // set(getObjectCount(), obj).
    int add(IOruObject* obj);

  private:
    bool reserve(uint32_t n);

    IOruObject** m_ppElements = nullptr;
    uint32_t m_nCount = 0;
    uint32_t m_nCapacity = 0;
    uint32_t m_nChanges = 0;
};
