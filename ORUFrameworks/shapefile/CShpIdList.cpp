#include "CShpIdList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int compare(void const* a, void const* b) {
    int32_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : (x > y ? 1 : 0);
}

CShpIdList::~CShpIdList() {
    std::free(m_ids);
}

bool CShpIdList::add(int id) {
    if (m_count == m_capacity) {
        // Large results grow in big steps: few copies.
        int grow = m_capacity < 64 * GROW ? GROW : m_capacity / 2;
        int32_t* bigger =
            static_cast<int32_t*>(std::realloc(m_ids, sizeof(int32_t) * size_t(m_capacity + grow)));
        if (!bigger)
            return false;
        m_ids = bigger;
        m_capacity += grow;
    }
    m_ids[m_count++] = id;
    return true;
}

void CShpIdList::sort() {
    if (m_count > 1) {
        std::sort(m_ids, m_ids + m_count);
        m_count = static_cast<int>(std::unique(m_ids, m_ids + m_count) - m_ids);
    }
}

bool CShpIdList::contains(int id) const {
    return m_count > 0 && std::binary_search(m_ids, m_ids + m_count, int32_t(id));
}

int CShpIdList::next() {
    if (m_position + 1 >= m_count) {
        m_position = m_count;
        return -1;
    }
    return m_ids[++m_position];
}
