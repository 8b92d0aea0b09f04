#pragma once

#include <cstdint>

#include "OruObjectImpl.h"

// One node of a COruObjectList; stays valid until its element is removed.
struct COruPosition {
    IOruObject* m_pObject;
    COruPosition* m_pPrev;
    COruPosition* m_pNext;
};

// Ordered, reference-holding list of objects (an object added twice is held
// twice). Walk it with
//   for (COruPosition* pos = list->getHeadPosition(); pos;) {
//       IOruObject* o = list->getNext(pos);  // one reference for the caller
//       ...
//       o->release();
//   }
class COruObjectList : public TOruObject<IOruObject>, public COruAllocated {
  public:
    COruObjectList();
    ~COruObjectList() override;
    COruObjectList(const COruObjectList&) = delete;
    COruObjectList& operator=(const COruObjectList&) = delete;

    // Appends with a reference added; null is ignored.
    void add(IOruObject* object);
    COruPosition* getHeadPosition() const { return m_pHead; }
    // The object at `position` with a reference added; moves `position` on
    // (null after the last). A null position answers null.
    IOruObject* getNext(COruPosition*& position) const;
    bool removeAt(COruPosition* position);
    int getCount() const { return m_nCount; }
    bool isEmpty() const { return m_nCount < 1; }
    void removeAll();
    // The object at `index` with a reference added, null outside 0 .. count - 1.
    IOruObject* getAt(int index) const;
    bool removeAt(int index);
    // Removes the first element that is `object` itself.
    bool removeObj(IOruObject* object);

  private:
    COruPosition* nodeAt(int index) const;

    COruPosition* m_pHead = nullptr;
    COruPosition* m_pTail = nullptr;
    int32_t m_nCount = 0;
};
