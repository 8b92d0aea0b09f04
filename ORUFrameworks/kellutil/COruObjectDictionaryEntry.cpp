/*
 * Ties one key to one object for the hash table and holds a reference to each until destruction.
 * key() and object() add a reference for the caller, so their results may outlive the entry.
 */
#include "COruObjectDictionaryEntry.h"

COruObjectDictionaryEntry::COruObjectDictionaryEntry(const COruUString& key, IOruObject* object)
    : m_pKey(new COruKey(key)), m_pObject(object) {
    // The key is created here and already carries our reference; the object belongs to the caller,
    // so it has to be counted up.
    if (m_pObject)
        m_pObject->addRef();
}

COruObjectDictionaryEntry::COruObjectDictionaryEntry(long key, IOruObject* object)
    : m_pKey(new COruKey(key)), m_pObject(object) {
    if (m_pObject)
        m_pObject->addRef();
}

COruObjectDictionaryEntry::~COruObjectDictionaryEntry() {
    oruRelease(m_pKey);
    oruRelease(m_pObject);
}

int COruObjectDictionaryEntry::compare(IOruKey* key) {
    if (!m_pKey)
        return 1;
    return m_pKey->compare(key);
}

IOruKey* COruObjectDictionaryEntry::key() {
    if (m_pKey)
        m_pKey->addRef();
    return m_pKey;
}

IOruObject* COruObjectDictionaryEntry::object() {
    if (m_pObject)
        m_pObject->addRef();
    return m_pObject;
}
