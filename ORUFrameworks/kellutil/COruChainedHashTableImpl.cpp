#include "COruChainedHashTableImpl.h"

#include <new>
#include <utility>

CHashChain::CHashChain(IOruHashedObject* object, CHashChain* next)
    : m_pObject(object), m_pNext(next) {
    m_pObject->addRef();
}

CHashChain::~CHashChain() {
    m_pObject->release();
    // Delete the rest iteratively: long chains must not exhaust the stack.
    CHashChain* next = m_pNext;
    while (next) {
        CHashChain* after = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
        next = after;
    }
}

namespace {

// Bits of the bucket index for a requested size: 1 below 3, else the
// smallest b >= 2 with 2^b >= size (at most 31).
uint32_t bitsFor(unsigned long size) {
    if (size < 3)
        return 1;
    uint32_t b = 2;
    while (b < 31 && (1UL << b) < size)
        ++b;
    return b;
}

} // namespace

COruChainedHashTableImpl::COruChainedHashTableImpl(unsigned long size) {
    uint32_t bits = bitsFor(size);
    CHashChain** buckets = nullptr;
    // A size the heap cannot hold falls back on smaller tables.
    while (!(buckets = new (std::nothrow) CHashChain*[1UL << bits]()) && bits > 1)
        --bits;
    if (!buckets) {
        bits = 0;
    }
    m_pBuckets = buckets;
    m_nBits = bits;
    m_nTableSize = buckets ? (1U << bits) : 0;
    m_nMask = m_nTableSize ? m_nTableSize - 1 : 0;
}

COruChainedHashTableImpl::~COruChainedHashTableImpl() {
    for (uint32_t i = 0; i < m_nTableSize; ++i)
        delete m_pBuckets[i];
    delete[] m_pBuckets;
}

int COruChainedHashTableImpl::insert(IOruHashedObject* object) {
    if (!object || !m_pBuckets)
        return 0;
    TOruRef<IOruKey> key(object->key());
    if (!key)
        return 0;
    const unsigned long hash = key->hash();
    if (linkOf(key.get(), hash) != nullptr)
        return 0;
    return insertNew(object, hash) ? 1 : 0;
}

int COruChainedHashTableImpl::replace(IOruHashedObject* object) {
    if (!object || !m_pBuckets)
        return 0;
    TOruRef<IOruKey> key(object->key());
    if (!key)
        return 0;
    const unsigned long hash = key->hash();
    if (CHashChain* c = linkOf(key.get(), hash)) {
        // The link stays; only its object changes, so nothing is
        // allocated and nothing can fail.
        object->addRef();
        IOruHashedObject* old = c->m_pObject;
        c->m_pObject = object;
        old->release();
        return 1;
    }
    return insertNew(object, hash) ? 1 : 0;
}

CHashChain* COruChainedHashTableImpl::linkOf(IOruKey* key, unsigned long hash) const {
    for (CHashChain* c = m_pBuckets[hash & m_nMask]; c; c = c->m_pNext)
        if (c->m_pObject->compare(key) == 0)
            return c;
    return nullptr;
}

bool COruChainedHashTableImpl::insertNew(IOruHashedObject* object, unsigned long hash) {
    CHashChain*& head = m_pBuckets[hash & m_nMask];
    CHashChain* link = new (std::nothrow) CHashChain(object, head);
    if (!link)
        return false;
    head = link;
    ++m_nCount;
    return true;
}

int COruChainedHashTableImpl::remove(IOruHashedObject* object) {
    if (!object || !m_pBuckets)
        return 0;
    TOruRef<IOruKey> key(object->key());
    if (!key)
        return 0;
    CHashChain** link = &m_pBuckets[key->hash() & m_nMask];
    for (CHashChain* c = *link; c; link = &c->m_pNext, c = c->m_pNext) {
        if (c->m_pObject->compare(key.get()) == 0) {
            *link = c->m_pNext;
            c->m_pNext = nullptr;
            delete c;
            --m_nCount;
            return 1;
        }
    }
    return 0;
}

IOruHashedObject* COruChainedHashTableImpl::search(IOruKey* key) {
    if (!key || !m_pBuckets)
        return nullptr;
    CHashChain* c = linkOf(key, key->hash());
    if (c == nullptr)
        return nullptr;
    c->m_pObject->addRef();
    return c->m_pObject;
}

void COruChainedHashTableImpl::resize(unsigned long size) {
    // Released on every way out: on success it holds the old chains.
    TOruRef<COruChainedHashTableImpl> temp(new COruChainedHashTableImpl(size));
    if (!temp || !temp->m_pBuckets)
        return; // the heap is exhausted: keep the table as it is
    for (uint32_t i = 0; i < m_nTableSize; ++i)
        for (CHashChain* c = m_pBuckets[i]; c; c = c->m_pNext) {
            // The keys are unique already: no duplicate test.
            TOruRef<IOruKey> key(c->m_pObject->key());
            unsigned long hash = key ? key->hash() : 0;
            if (!temp->insertNew(c->m_pObject, hash))
                return; // out of memory: keep the table as it is
        }
    std::swap(m_pBuckets, temp->m_pBuckets);
    std::swap(m_nTableSize, temp->m_nTableSize);
    std::swap(m_nMask, temp->m_nMask);
    std::swap(m_nBits, temp->m_nBits);
    std::swap(m_nCount, temp->m_nCount);
    // temp goes at the end of the scope, dropping the old chains and their
    // references.
}
