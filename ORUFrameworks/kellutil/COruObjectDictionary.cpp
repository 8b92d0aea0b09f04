/*
 * Maps string or long keys to objects by wrapping each pair in a COruObjectDictionaryEntry and
 * storing the entries in a chained hash table. The keyed methods forward to templates, so both key
 * types take the same path. Lookups build a temporary COruKey and hold the entry they find in a
 * TOruRef while they use it. Nothing here locks, so use from several threads needs serialising by
 * the caller or a derived class.
 */
#include "COruObjectDictionary.h"

#include "COruChainedHashTableImpl.h"
#include "COruKey.h"
#include "COruObjectDictionaryEntry.h"

namespace {

template <class K>
int insertEntry(COruChainedHashTableImpl* table, const K& key, IOruObject* object) {
    if (!table || !object)
        return 0; // nothing to hold: a null object is not stored
    // The TOruRef owns the creation reference, so an entry the table refuses dies here and gives
    // back its reference on the object.
    TOruRef<COruObjectDictionaryEntry> entry(new COruObjectDictionaryEntry(key, object));
    return entry ? table->insert(entry.get()) : 0;
}

template <class K>
int replaceEntry(COruChainedHashTableImpl* table, const K& key, IOruObject* object) {
    if (!table || !object)
        return 0;
    TOruRef<COruObjectDictionaryEntry> entry(new COruObjectDictionaryEntry(key, object));
    return entry ? table->replace(entry.get()) : 0;
}

template <class K> IOruObject* searchEntry(COruChainedHashTableImpl* table, const K& key) {
    if (!table)
        return nullptr;
    COruKey k(key);
    TOruRef<IOruHashedObject> found(table->search(&k));
    // The cast relies on the table holding nothing but COruObjectDictionaryEntry objects, which
    // insertEntry and replaceEntry ensure. object() adds the caller's reference before `found`
    // lets go of the entry.
    return found ? static_cast<COruObjectDictionaryEntry*>(found.get())->object() : nullptr;
}

template <class K> int removeEntry(COruChainedHashTableImpl* table, const K& key) {
    if (!table)
        return 0;
    COruKey k(key);
    // The table removes by entry, not by key, so the entry is looked up first; `found` keeps it
    // alive during the removal.
    TOruRef<IOruHashedObject> found(table->search(&k));
    return found ? table->remove(found.get()) : 0;
}

} // namespace

// A negative size becomes 0, because converted directly to unsigned long it would ask for a huge
// table.
COruObjectDictionary::COruObjectDictionary(int size)
    : m_pTable(new COruChainedHashTableImpl(size < 0 ? 0UL : static_cast<unsigned long>(size))) {}

COruObjectDictionary::~COruObjectDictionary() {
    oruRelease(m_pTable);
}

int COruObjectDictionary::isEmpty() {
    return m_pTable && m_pTable->count() > 0 ? 1 : 0;
}

int COruObjectDictionary::insert(const COruUString& key, IOruObject* object) {
    return insertEntry(m_pTable, key, object);
}

int COruObjectDictionary::remove(const COruUString& key) {
    return removeEntry(m_pTable, key);
}

IOruObject* COruObjectDictionary::search(const COruUString& key) {
    return searchEntry(m_pTable, key);
}

int COruObjectDictionary::doesExist(const COruUString& key) {
    // search adds a reference, which the temporary TOruRef gives back at the end of the
    // expression.
    return TOruRef<IOruObject>(search(key)) ? 1 : 0;
}

int COruObjectDictionary::insert(long key, IOruObject* object) {
    return insertEntry(m_pTable, key, object);
}

int COruObjectDictionary::remove(long key) {
    return removeEntry(m_pTable, key);
}

IOruObject* COruObjectDictionary::search(long key) {
    return searchEntry(m_pTable, key);
}

int COruObjectDictionary::doesExist(long key) {
    return TOruRef<IOruObject>(search(key)) ? 1 : 0;
}

int COruObjectDictionary::replace(const COruUString& key, IOruObject* object) {
    return replaceEntry(m_pTable, key, object);
}

void COruObjectDictionary::removeAll() {
    if (!m_pTable)
        return;
    // The size has to be read before the old table is released, since the new table is built to
    // match it.
    unsigned long size = m_pTable->tableSize();
    COruChainedHashTableImpl* fresh = new COruChainedHashTableImpl(size);
    oruRelease(m_pTable);
    m_pTable = fresh;
}

unsigned long COruObjectDictionary::tableSize() const {
    return m_pTable ? m_pTable->tableSize() : 0;
}

unsigned long COruObjectDictionary::count() const {
    return m_pTable ? m_pTable->count() : 0;
}

void COruObjectDictionary::resize(unsigned long size) {
    if (m_pTable)
        m_pTable->resize(size);
}
