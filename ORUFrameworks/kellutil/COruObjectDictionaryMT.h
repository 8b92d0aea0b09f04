#pragma once

#include "COruObjectDictionary.h"
#include "OruMutex.h"

// COruObjectDictionary whose reference count and operations are serialised
// on its own recursive mutex. The objects it hands out are the caller's to
// protect.
class COruObjectDictionaryMT : public COruObjectDictionary {
  public:
    explicit COruObjectDictionaryMT(int size);
    ~COruObjectDictionaryMT() override;

    void addRef() override;
    void release() override;

    int isEmpty() override;
    int insert(const COruUString& key, IOruObject* object) override;
    int remove(const COruUString& key) override;
    IOruObject* search(const COruUString& key) override;
    int doesExist(const COruUString& key) override;
    int insert(long key, IOruObject* object) override;
    int remove(long key) override;
    IOruObject* search(long key) override;
    int doesExist(long key) override;
    void removeAll() override;
    int replace(const COruUString& key, IOruObject* object) override;

    // Locked forms of the table queries.
    unsigned long lockedCount();
    void resize(unsigned long size);

  private:
    OruMutex m_mutex;
};
