#pragma once

#include <cstdlib>

// Where SkipListIterator::Reset puts the iterator.
enum ResetEnum {
    RESET_CURSOR = 0,       // the list's cursor
    RESET_BEFORE_FIRST = 1, // the head
    RESET_PAST_LAST = 2,    // the head
    RESET_START = 3,        // the iterator's remembered node
};

// A node of a skip list is an array of machine words: the element pointer,
// the back link (lists with back links only), then level + 1 forward links.
typedef void* SkipNodeWord;
typedef SkipNodeWord* SkipNode;

template <class T> class SkipList;

// Walks a SkipList. The element at a node is the node's data; at the head it
// is null. Users advance with Next (current becomes its level-0 successor).
template <class T> class SkipListIterator {
  public:
    explicit SkipListIterator(SkipList<T>* owner) : list(owner), start(nullptr), current(nullptr) {}

    T* Reset(ResetEnum where);
    T* Next();
    T* Element() const { return static_cast<T*>(current[0]); }

    SkipList<T>* list;
    SkipNode start;   // a node remembered by the iterator
    SkipNode current; // the node the iterator stands on
};
