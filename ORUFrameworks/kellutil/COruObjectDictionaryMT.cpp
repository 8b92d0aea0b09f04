/*
 * Runs the base dictionary's operations under one mutex, so that calls from several threads take
 * turns. The dictionary methods lock and then call the base version by its qualified name. The
 * lock covers a single call: a doesExist followed by an insert is not one atomic step.
 */
#include "COruObjectDictionaryMT.h"

COruObjectDictionaryMT::COruObjectDictionaryMT(int size) : COruObjectDictionary(size) {}

COruObjectDictionaryMT::~COruObjectDictionaryMT() {}

void COruObjectDictionaryMT::addRef() {
    OruMutexLock lock(m_mutex);
    ++m_nRefCount;
}

void COruObjectDictionaryMT::release() {
    bool last;
    {
        OruMutexLock lock(m_mutex);
        last = --m_nRefCount == 0;
    }
    // The deletion waits until the lock is gone, because the mutex is a member and would otherwise
    // be destroyed while held.
    if (last)
        delete this;
}

int COruObjectDictionaryMT::isEmpty() {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::isEmpty();
}

int COruObjectDictionaryMT::insert(const COruUString& key, IOruObject* object) {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::insert(key, object);
}

int COruObjectDictionaryMT::remove(const COruUString& key) {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::remove(key);
}

IOruObject* COruObjectDictionaryMT::search(const COruUString& key) {
    OruMutexLock lock(m_mutex);
    // The caller's reference is added under the lock, so a removal on another thread cannot free
    // the object first.
    return COruObjectDictionary::search(key);
}

int COruObjectDictionaryMT::doesExist(const COruUString& key) {
    OruMutexLock lock(m_mutex);
    // The base version calls the virtual search, which locks again on this thread; this is why the
    // mutex must be recursive.
    return COruObjectDictionary::doesExist(key);
}

int COruObjectDictionaryMT::insert(long key, IOruObject* object) {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::insert(key, object);
}

int COruObjectDictionaryMT::remove(long key) {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::remove(key);
}

IOruObject* COruObjectDictionaryMT::search(long key) {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::search(key);
}

int COruObjectDictionaryMT::doesExist(long key) {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::doesExist(key);
}

void COruObjectDictionaryMT::removeAll() {
    OruMutexLock lock(m_mutex);
    COruObjectDictionary::removeAll();
}

int COruObjectDictionaryMT::replace(const COruUString& key, IOruObject* object) {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::replace(key, object);
}

// The base count() is not virtual and takes no lock, hence a separate method.
unsigned long COruObjectDictionaryMT::lockedCount() {
    OruMutexLock lock(m_mutex);
    return COruObjectDictionary::count();
}

void COruObjectDictionaryMT::resize(unsigned long size) {
    OruMutexLock lock(m_mutex);
    COruObjectDictionary::resize(size);
}
