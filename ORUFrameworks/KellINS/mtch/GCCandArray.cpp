/*
 * Keeps the candidates of a search in one growing block of pointers, with a reference taken for
 * each slot in add() and given back in the destructor. get() and getLast() add a further
 * reference, which the caller must release.
 */
#include "GCCandArray.h"

#include <cstring>
#include <new>

#include "IOruData.h"

namespace {
const int32_t kCandStart = 512;
}

GCCandArray::GCCandArray() {
    m_pItems = new (std::nothrow) IOruData*[kCandStart];
    // Without memory the capacity stays 0, so the first add() goes through enlarge() and tries 512
    // places again.
    m_nCapacity = m_pItems ? kCandStart : 0;
}

GCCandArray::~GCCandArray() {
    for (int32_t i = 0; i <= m_nLast; ++i)
        m_pItems[i]->release();
    delete[] m_pItems;
}

bool GCCandArray::enlarge() {
    // Ends the doubling before int32_t overflows: 1 << 29 still grows to 1 << 30, and that is
    // refused.
    if (m_nCapacity > (1 << 29))
        return false;
    int32_t grown = m_nCapacity > 0 ? m_nCapacity * 2 : kCandStart;
    IOruData** items = new (std::nothrow) IOruData*[static_cast<std::size_t>(grown)];
    if (!items)
        return false;
    // The pointers move together with the references they stand for, so none is added or released
    // here.
    if (m_nLast >= 0)
        std::memcpy(items, m_pItems, sizeof(IOruData*) * static_cast<std::size_t>(m_nLast + 1));
    delete[] m_pItems;
    m_pItems = items;
    m_nCapacity = grown;
    return true;
}

bool GCCandArray::add(IOruData* candidate) {
    if (!candidate)
        return false;
    if (m_nLast + 1 >= m_nCapacity && !enlarge())
        return false;
    candidate->addRef();
    m_pItems[++m_nLast] = candidate;
    return true;
}

IOruData* GCCandArray::get(int index) const {
    if (index < 0 || index > m_nLast)
        return nullptr;
    m_pItems[index]->addRef();
    return m_pItems[index];
}

IOruData* GCCandArray::getLast() const {
    return get(m_nLast);
}
