/*
 * Keeps objects in a doubly linked list whose nodes each own one reference. Appending works at the
 * tail, and the removal methods all end in removeAt(COruPosition*), which alone unlinks and frees
 * nodes.
 */
#include "COruObjectList.h"

#include <new>

COruObjectList::COruObjectList() {}

COruObjectList::~COruObjectList() {
    removeAll();
}

void COruObjectList::add(IOruObject* object) {
    if (!object)
        return;
    COruPosition* node = new (std::nothrow) COruPosition{object, m_pTail, nullptr};
    if (!node)
        return;
    // Counted up only once the node exists, so a failed allocation leaves the object's count
    // untouched.
    object->addRef();
    if (m_pTail)
        m_pTail->m_pNext = node;
    else
        m_pHead = node;
    m_pTail = node;
    ++m_nCount;
}

IOruObject* COruObjectList::getNext(COruPosition*& position) const {
    if (!position)
        return nullptr;
    IOruObject* o = position->m_pObject;
    // The position moves on before the object is returned, so the caller may remove the element
    // just received and continue the walk. Removing the element that `position` now names would
    // leave it dangling.
    position = position->m_pNext;
    if (o)
        o->addRef();
    return o;
}

bool COruObjectList::removeAt(COruPosition* position) {
    if (!position)
        return false;
    if (position->m_pPrev)
        position->m_pPrev->m_pNext = position->m_pNext;
    else
        m_pHead = position->m_pNext;
    if (position->m_pNext)
        position->m_pNext->m_pPrev = position->m_pPrev;
    else
        m_pTail = position->m_pPrev;
    --m_nCount;
    IOruObject* o = position->m_pObject;
    delete position;
    // Released after unlinking: the object's destructor may look at the list.
    if (o)
        o->release();
    return true;
}

void COruObjectList::removeAll() {
    // removeAt moves m_pHead forward, so the head is read afresh on each round.
    while (m_pHead)
        removeAt(m_pHead);
}

// Walks from the head, so the cost grows with the index.
COruPosition* COruObjectList::nodeAt(int index) const {
    if (index < 0 || index >= m_nCount)
        return nullptr;
    COruPosition* p = m_pHead;
    for (int i = 0; i < index && p; ++i)
        p = p->m_pNext;
    return p;
}

IOruObject* COruObjectList::getAt(int index) const {
    COruPosition* p = nodeAt(index);
    if (!p || !p->m_pObject)
        return nullptr;
    p->m_pObject->addRef();
    return p->m_pObject;
}

bool COruObjectList::removeAt(int index) {
    return removeAt(nodeAt(index));
}

bool COruObjectList::removeObj(IOruObject* object) {
    for (COruPosition* p = m_pHead; p; p = p->m_pNext)
        if (p->m_pObject == object)
            return removeAt(p);
    return false;
}
