/*
 * Holds raster rows in a growing array and finds them by raster id. add() only appends and marks
 * the array unsorted, and get() and findByID() sort it before use, so a run of additions costs one
 * sort. An index is therefore good only until the next add(), which can shift the positions.
 */
#include "CZelRasterRowCollection.h"

#include <algorithm>
#include <cstring>

#include "OruAlloc.h"
#include "ZelRasterRowImpl.h"
#include "kellutil.h"

namespace {

bool byId(const ZelRasterRowImpl* a, const ZelRasterRowImpl* b) {
    return a->getRasterID() < b->getRasterID();
}

} // namespace

CZelRasterRowCollection::CZelRasterRowCollection(unsigned capacity) {
    const unsigned want = capacity == 0 ? 16 : capacity;
    m_rows = static_cast<ZelRasterRowImpl**>(oruMalloc(want * sizeof(ZelRasterRowImpl*)));
    if (m_rows) {
        std::memset(m_rows, 0, want * sizeof(ZelRasterRowImpl*));
        m_capacity = want;
    }
}

CZelRasterRowCollection::~CZelRasterRowCollection() {
    for (unsigned i = 0; i < m_count; ++i)
        m_rows[i]->release();
    oruDelete(m_rows);
}

void CZelRasterRowCollection::add(ZelRasterRowImpl* row) {
    if (!row)
        return;
    if (m_count == m_capacity) {
        // A capacity of 0 is left by a failed first allocation, so growing starts again at 16. If
        // doubling wraps around, the result is not larger than m_capacity and the row is not
        // added.
        const unsigned grown = m_capacity == 0 ? 16 : m_capacity * 2;
        auto** rows =
            grown > m_capacity
                ? static_cast<ZelRasterRowImpl**>(oruMalloc(grown * sizeof(ZelRasterRowImpl*)))
                : nullptr;
        if (!rows) {
            printMsg(1, COruUString("fatal: not enough memory to allocate raster row array"));
            return;
        }
        if (m_count > 0)
            std::memcpy(rows, m_rows, m_count * sizeof(ZelRasterRowImpl*));
        oruDelete(m_rows);
        m_rows = rows;
        m_capacity = grown;
    }
    row->addRef();
    m_rows[m_count++] = row;
    m_sorted = false;
}

void CZelRasterRowCollection::sort() {
    if (m_sorted)
        return;
    // Stable, so rows that share an id keep the order in which they were added.
    std::stable_sort(m_rows, m_rows + m_count, byId);
    m_sorted = true;
}

ZelRasterRowImpl* CZelRasterRowCollection::get(unsigned index) {
    if (index >= getCount())
        return nullptr;
    sort();
    return oruWithRef(m_rows[index]);
}

ZelRasterRowImpl* CZelRasterRowCollection::findByID(long rasterId, long& index) {
    index = -1;
    if (getCount() == 0)
        return nullptr;
    sort();
    // byId compares two rows, so the search needs a row that carries just the id.
    TOruRef<ZelRasterRowImpl> key(new ZelRasterRowImpl(rasterId));
    if (!key)
        return nullptr;
    ZelRasterRowImpl** end = m_rows + m_count;
    ZelRasterRowImpl** at = std::lower_bound(m_rows, end, key.get(), byId);
    if (at == end || (*at)->getRasterID() != rasterId)
        return nullptr;
    index = static_cast<long>(at - m_rows);
    return oruWithRef(*at);
}
