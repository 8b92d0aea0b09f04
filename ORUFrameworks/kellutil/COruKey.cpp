/*
 * Compares and hashes keys that hold either a text or a 32-bit number; compare answers only 0 for
 * equal or 1 for different, so it gives no sort order.
 */
#include "COruKey.h"

#include <typeinfo>

COruKey::COruKey() : m_nKind(STRING_KEY), m_nValue(0) {}

COruKey::COruKey(const COruUString& text) : m_nKind(STRING_KEY), m_text(text), m_nValue(0) {}

COruKey::COruKey(long value)
    : m_nKind(LONG_KEY), m_nValue(static_cast<int32_t>(static_cast<uint32_t>(value))) {}

int COruKey::compare(IOruKey* other) {
    if (!other)
        return 1;
    if (other == this)
        return 0;
    // Every key of the map server is a COruKey; another kind is never equal.
    COruKey* k = typeid(*other) == typeid(COruKey) ? static_cast<COruKey*>(other)
                                                   : dynamic_cast<COruKey*>(other);
    if (!k || k->m_nKind != m_nKind)
        return 1;
    if (m_nKind == LONG_KEY)
        return m_nValue == k->m_nValue ? 0 : 1;
    return m_text == k->m_text ? 0 : 1;
}

unsigned long COruKey::hash() {
    // Going through uint32_t prevents sign extension where long has 64 bits: -1 hashes to
    // 4294967295.
    if (m_nKind == LONG_KEY)
        return static_cast<unsigned long>(static_cast<uint32_t>(m_nValue));
    return static_cast<unsigned long>(static_cast<uint32_t>(m_text.hashCode()));
}
