#pragma once

// The label engine's ordered container: a skip list kept in the order of a
// comparison callback. Nodes are carved from pre-allocated memory blocks
// whose node levels are drawn from the list's seeded generator, so a list
// built with the same seed and operations always has the same shape. Searches
// start from the last search position (the finger); insertion takes a node,
// fills it, searches and links it at the finger.
//
// Elements are plain records: the list never constructs or destroys them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "OruAlloc.h"
#include "RandomGenerator.h"
#include "SkipListIterator.h"

template <class T> class SkipList {
  public:
    // Positive when key sorts after element, 0 when equal, negative before.
    // The list's own iterator stands on the node being compared.
    typedef int (*CompareFunc)(T* key, T* element, SkipListIterator<T>* it);

    enum { MaxLevel = 14, LevelTableSize = 12 };
    enum CursorState { EMPTY = 0, AT_NODE = 1, BEFORE_FIRST = 2, PAST_LAST = 3 };

    SkipList(CompareFunc compare, long blockSize, bool externalData, bool backLinks,
             unsigned long seed);
    ~SkipList();
    SkipList(const SkipList&) = delete;
    SkipList& operator=(const SkipList&) = delete;

    // A free node (a new memory block is made when none is free); it becomes
    // the staged node and its level the staged level. Null when memory for a
    // new block cannot be had.
    SkipNode GetStagedNode();
    // First node whose element is not less than key, or the head. Leaves the
    // finger at the node's predecessors; *found tells an equal element.
    SkipNode SearchNode(T* key, bool* found);
    // Links the staged node at the finger (after the last search).
    void InsertStagedNode();
    // Unlinks the cursor node, frees it and returns the next element (null at
    // the end).
    T* Delete();
    // The first node (the head when empty); the finger goes back to the head.
    SkipNode FirstNode();
    // Moves the finger to the last node of every level (cursor = head).
    void PastLast();
    // Moves the cursor one node back and returns its element; null at the front.
    T* Prev();

    SkipNode Head() { return m_head; }
    SkipNode Cursor() const { return Link(m_finger[0], 0); }
    SkipNode StagedNode() const { return m_stagedNode; }
    void SetStagedNode(SkipNode node) { m_stagedNode = node; }
    int StagedLevel() const { return m_stagedLevel; }
    int NodeCount() const { return m_nodeCount; }
    int State() const { return m_cursorState; }
    SkipListIterator<T>* OwnIterator() { return &m_ownIterator; }
    int BlockCount() const {
        int n = 0;
        for (const MemoryBlock* b = m_firstBlock; b; b = b->next)
            ++n;
        return n;
    }

    static T* Data(SkipNode node) { return static_cast<T*>(node[0]); }
    // With external data the caller sets each staged node's element.
    static void SetData(SkipNode node, T* data) { node[0] = data; }
    SkipNode Link(SkipNode node, int level) const {
        return static_cast<SkipNode>(node[m_linkBase + level]);
    }
    SkipNode BackLink(SkipNode node) const {
        return m_backLinks ? static_cast<SkipNode>(node[1]) : nullptr;
    }
    // Level of a node in the list: the number of its forward links minus one
    // (found by walking, for tests and diagnostics).
    int LevelOf(SkipNode node) const;

  private:
    struct MemoryBlock {
        SkipNodeWord* nodes;
        T* elements;
        MemoryBlock* next;
        bool externalData;
    };

    void SetLink(SkipNode node, int level, SkipNode to) { node[m_linkBase + level] = to; }
    int Compare(T* key, SkipNode node) {
        m_ownIterator.start = node;
        m_ownIterator.current = node;
        return m_compare(key, Data(node), &m_ownIterator);
    }
    int DrawLevel(RandomGenerator& r) {
        return static_cast<int>(r.FindRandomIndex(m_levelTable, LevelTableSize));
    }
    int FreeLevel(SkipNode node) const {
        if (m_externalData)
            return static_cast<int>(reinterpret_cast<uintptr_t>(node[0]) & 0xFF);
        return static_cast<unsigned char*>(node[0])[0];
    }
    void SetFreeLevel(SkipNode node, int level) {
        if (m_externalData)
            node[0] = reinterpret_cast<void*>(static_cast<uintptr_t>(level));
        else
            static_cast<unsigned char*>(node[0])[0] = static_cast<unsigned char>(level);
    }
    bool MakeBlock();

    int m_cursorState;
    bool m_externalData;
    int m_nodeCount;
    int m_stagedLevel;
    SkipNode m_stagedNode;
    SkipNode m_freeList;
    SkipNodeWord m_headWords[2 + MaxLevel];
    SkipNode m_head;
    SkipNode m_finger[MaxLevel];
    double m_levelTable[LevelTableSize];
    RandomGenerator m_random;
    MemoryBlock* m_firstBlock;
    MemoryBlock* m_lastBlock;
    long m_blockSize;
    SkipListIterator<T> m_ownIterator; // handed to the comparison callback
    int m_backLinks;
    int m_linkBase;
    CompareFunc m_compare;
};

// ---------------------------------------------------------------------------

template <class T> T* SkipListIterator<T>::Reset(ResetEnum where) {
    switch (where) {
    case RESET_CURSOR:
        current = list->Cursor();
        break;
    case RESET_BEFORE_FIRST:
    case RESET_PAST_LAST:
        current = list->Head();
        break;
    case RESET_START:
        current = start;
        break;
    default:
        std::abort(); // a programming error
    }
    return Element();
}

template <class T> T* SkipListIterator<T>::Next() {
    current = list->Link(current, 0);
    return Element();
}

template <class T>
SkipList<T>::SkipList(CompareFunc compare, long blockSize, bool externalData, bool backLinks,
                      unsigned long seed)
    : m_cursorState(EMPTY), m_externalData(externalData), m_nodeCount(0), m_stagedLevel(0),
      m_stagedNode(nullptr), m_freeList(nullptr), m_head(m_headWords),
      m_random(static_cast<unsigned>(seed)), m_firstBlock(nullptr), m_lastBlock(nullptr),
      m_blockSize(blockSize > 0 ? blockSize : 1), m_ownIterator(this),
      m_backLinks(backLinks ? 1 : 0), m_linkBase(backLinks ? 2 : 1), m_compare(compare) {
    static_assert(std::is_trivially_copyable<T>::value, "skip list elements are plain records");
    m_headWords[0] = nullptr;
    m_headWords[1] = m_head; // back link of the head (lists with back links)
    for (int i = 0; i < MaxLevel; ++i) {
        SetLink(m_head, i, m_head);
        m_finger[i] = m_head;
    }
    if (!m_backLinks)
        m_headWords[1 + MaxLevel] = nullptr;
    double p = 0.125; // 0.25^1.5
    for (int i = 0; i < LevelTableSize - 1; ++i, p *= 0.25)
        m_levelTable[i] = 1.0 - p;
    m_levelTable[LevelTableSize - 1] = 1.0;
    m_ownIterator.Reset(RESET_CURSOR);
}

template <class T> SkipList<T>::~SkipList() {
    for (MemoryBlock* b = m_firstBlock; b;) {
        MemoryBlock* next = b->next;
        oruDelete(b->nodes);
        oruDelete(b->elements);
        oruDelete(b);
        b = next;
    }
}

template <class T> bool SkipList<T>::MakeBlock() {
    RandomGenerator replay(m_random);
    const size_t extra = 2 + static_cast<size_t>(m_backLinks);
    size_t words = 0;
    for (long i = 0; i < m_blockSize; ++i)
        words += static_cast<size_t>(DrawLevel(m_random)) + extra;
    MemoryBlock* block = static_cast<MemoryBlock*>(oruCalloc(1, sizeof(MemoryBlock)));
    SkipNodeWord* nodes = static_cast<SkipNodeWord*>(oruCalloc(words, sizeof(SkipNodeWord)));
    T* elements = m_externalData
                      ? nullptr
                      : static_cast<T*>(oruCalloc(static_cast<size_t>(m_blockSize), sizeof(T)));
    if (!block || !nodes || (!m_externalData && !elements)) {
        oruDelete(block);
        oruDelete(nodes);
        oruDelete(elements);
        m_random = replay; // the next attempt draws the same levels
        return false;
    }
    SkipNode prev = nullptr;
    SkipNodeWord* w = nodes;
    for (long i = 0; i < m_blockSize; ++i) {
        int level = DrawLevel(replay);
        SkipNode node = w;
        if (!m_externalData)
            node[0] = &elements[i];
        SetFreeLevel(node, level);
        if (prev)
            SetLink(prev, 0, node);
        prev = node;
        w += static_cast<size_t>(level) + extra;
    }
    block->nodes = nodes;
    block->elements = elements;
    block->externalData = m_externalData;
    if (m_lastBlock)
        m_lastBlock->next = block;
    else
        m_firstBlock = block;
    m_lastBlock = block;
    m_freeList = nodes;
    return true;
}

template <class T> SkipNode SkipList<T>::GetStagedNode() {
    if (!m_freeList && !MakeBlock())
        return nullptr;
    SkipNode node = m_freeList;
    m_freeList = Link(node, 0);
    SetLink(node, 0, nullptr);
    m_stagedLevel = FreeLevel(node);
    m_stagedNode = node;
    return node;
}

template <class T> SkipNode SkipList<T>::SearchNode(T* key, bool* found) {
    if (m_cursorState == EMPTY) {
        if (found)
            *found = false;
        return m_head;
    }
    int r = 1;
    SkipNode x = m_finger[0];
    int level = 0; // levels below this one are descended
    if (x != m_head && Compare(key, x) <= 0) {
        // At or before the finger: climb until a finger lies before the key.
        for (;;) {
            ++level;
            x = m_finger[level];
            if (x == m_head || Compare(key, x) > 0)
                break;
        }
    } else {
        // After the finger: walk up and right while the successors lie before
        // the key.
        for (;;) {
            SkipNode n = Link(m_finger[level], level);
            if (n == m_head)
                break;
            int c = Compare(key, n);
            if (c <= 0) {
                r = c;
                break;
            }
            x = n;
            r = c;
            if (++level == MaxLevel - 1)
                break;
        }
        // The finger at the stopping level already lies before the key and
        // its successor does not.
    }
    SkipNode n = nullptr;
    for (int i = level - 1; i >= 0; --i) {
        for (;;) {
            n = Link(x, i);
            if (n == m_head)
                break;
            int c = Compare(key, n);
            r = c;
            if (c <= 0)
                break;
            x = n;
        }
        m_finger[i] = x;
    }
    if (level == 0)
        n = Link(m_finger[0], 0);
    if (found)
        *found = (r == 0);
    m_cursorState = (n == m_head) ? PAST_LAST : AT_NODE;
    return n;
}

template <class T> void SkipList<T>::InsertStagedNode() {
    SkipNode node = m_stagedNode;
    if (!node)
        return;
    for (int i = 0; i <= m_stagedLevel; ++i) {
        SetLink(node, i, Link(m_finger[i], i));
        SetLink(m_finger[i], i, node);
    }
    if (m_backLinks) {
        node[1] = m_finger[0];
        Link(node, 0)[1] = node;
    }
    m_stagedNode = nullptr;
    ++m_nodeCount;
    m_cursorState = AT_NODE;
}

template <class T> T* SkipList<T>::Delete() {
    SkipNode c = Link(m_finger[0], 0);
    if (c == m_head || m_nodeCount == 0)
        return nullptr;
    int i = 0;
    while (i < MaxLevel && Link(m_finger[i], i) == c) {
        SetLink(m_finger[i], i, Link(c, i));
        ++i;
    }
    SkipNode next = Link(c, 0);
    if (m_backLinks)
        next[1] = m_finger[0];
    SetFreeLevel(c, i - 1);
    SetLink(c, 0, m_freeList);
    m_freeList = c;
    --m_nodeCount;
    if (m_nodeCount == 0)
        m_cursorState = EMPTY;
    else if (next == m_head)
        m_cursorState = PAST_LAST;
    return next == m_head ? nullptr : Data(next);
}

template <class T> SkipNode SkipList<T>::FirstNode() {
    if (m_nodeCount == 0)
        return m_head;
    for (int i = 0; i < MaxLevel && m_finger[i] != m_head; ++i)
        m_finger[i] = m_head;
    m_cursorState = AT_NODE;
    return Link(m_head, 0);
}

template <class T> void SkipList<T>::PastLast() {
    if (m_nodeCount == 0)
        return;
    int top = 1;
    while (top < MaxLevel - 1 && Link(m_finger[top], top) != m_head)
        ++top;
    SkipNode x = m_finger[top];
    for (int i = top - 1; i >= 0; --i) {
        while (Link(x, i) != m_head)
            x = Link(x, i);
        m_finger[i] = x;
    }
    m_cursorState = PAST_LAST;
}

template <class T> T* SkipList<T>::Prev() {
    switch (m_cursorState) {
    case EMPTY:
    case BEFORE_FIRST:
        return nullptr;
    case PAST_LAST:
        if (m_nodeCount == 0)
            return nullptr;
        PastLast();
        m_cursorState = AT_NODE;
        return Prev();
    default:
        break;
    }
    SkipNode x = m_finger[0];
    if (x == m_head) {
        m_cursorState = BEFORE_FIRST;
        return nullptr;
    }
    int top = 0;
    while (top < MaxLevel && m_finger[top] == x)
        ++top;
    SkipNode y = m_finger[top]; // lies before x (a node of fewer levels never tops the head)
    for (int i = top - 1; i >= 0; --i) {
        while (Link(y, i) != x)
            y = Link(y, i);
        m_finger[i] = y;
    }
    return Data(x);
}

template <class T> int SkipList<T>::LevelOf(SkipNode node) const {
    int level = -1;
    for (int i = 0; i < MaxLevel; ++i) {
        bool linked = false;
        for (SkipNode n = Link(m_head, i); n != m_head; n = Link(n, i)) {
            if (n == node) {
                linked = true;
                break;
            }
        }
        if (!linked)
            break;
        level = i;
    }
    return level;
}
