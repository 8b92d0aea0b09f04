#pragma once

#include <cstdint>

#include "IOruHashTable.h"
#include "OruObjectImpl.h"

// One link of a bucket's chain: holds a reference to its object and owns the
// rest of the chain.
struct CHashChain {
    CHashChain(IOruHashedObject* object, CHashChain* next);
    ~CHashChain();
    CHashChain(const CHashChain&) = delete;
    CHashChain& operator=(const CHashChain&) = delete;

    IOruHashedObject* m_pObject;
    CHashChain* m_pNext;
};

// Hash table with a fixed power-of-two number of buckets, each a chain of
// links. It grows only when resize is called.
class COruChainedHashTableImpl : public TOruObject<IOruHashTable, ORU_IID_HASHTABLE>,
                                 public COruAllocated {
  public:
    explicit COruChainedHashTableImpl(unsigned long size);
    ~COruChainedHashTableImpl() override;
    COruChainedHashTableImpl(const COruChainedHashTableImpl&) = delete;
    COruChainedHashTableImpl& operator=(const COruChainedHashTableImpl&) = delete;

    int insert(IOruHashedObject* object) override;
    int remove(IOruHashedObject* object) override;
    IOruHashedObject* search(IOruKey* key) override;
    unsigned long tableSize() override { return m_nTableSize; }
    unsigned long count() override { return m_nCount; }
    void resize(unsigned long size) override;
    // Puts `object` in place of the object of its key, or adds it when the
    // key is new: 1 when stored; 0 when it cannot be, the table unchanged.
    int replace(IOruHashedObject* object);

    // The number of bits of the bucket index.
    unsigned int bits() const { return m_nBits; }

  private:
    // Inserts without the duplicate test (the caller knows the key is new).
    bool insertNew(IOruHashedObject* object, unsigned long hash);
    // The link of the object of key (whose hash is hash), or null.
    CHashChain* linkOf(IOruKey* key, unsigned long hash) const;

    uint32_t m_nCount = 0;
    uint32_t m_nTableSize = 0;
    uint32_t m_nMask = 0;
    uint32_t m_nBits = 0;
    CHashChain** m_pBuckets = nullptr;
};
