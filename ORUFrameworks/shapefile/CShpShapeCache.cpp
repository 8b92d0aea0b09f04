#include "CShpShapeCache.h"

#include <cstring>

bool CShpShapeKey::operator==(const CShpShapeKey& o) const {
    // Doubles compared by their bits: the same inputs give the same shapes.
    auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (std::memcmp(files, o.files, sizeof files) != 0 || !sameBits(densify, o.densify) ||
        !sameBits(accuracy, o.accuracy) || clip.size() != o.clip.size() || dataCs != o.dataCs ||
        outCs != o.outCs)
        return false;
    return clip.empty() ||
           std::memcmp(clip.data(), o.clip.data(), clip.size() * sizeof(double)) == 0;
}

uint64_t CShpShapeCache::begin(const CShpShapeKey& key) {
    if (m_ticket == 0 || !(key == m_key)) {
        clear();
        m_key = key;
    }
    return ++m_ticket;
}

IOruFeatureGeometry* CShpShapeCache::find(uint64_t ticket, long record) const {
    if (ticket == 0 || ticket != m_ticket || record < 0 || size_t(record) >= m_shapes.size())
        return nullptr;
    return oruWithRef(m_shapes[size_t(record)].get());
}

void CShpShapeCache::keep(uint64_t ticket, long record, IOruFeatureGeometry* shape, size_t points) {
    if (ticket == 0 || ticket != m_ticket || !shape || record < 0 || m_points + points > kMaxPoints)
        return;
    if (size_t(record) >= m_shapes.size())
        m_shapes.resize(size_t(record) + 1);
    if (m_shapes[size_t(record)])
        return;
    m_shapes[size_t(record)].reset(oruWithRef(shape));
    m_points += points;
}

void CShpShapeCache::clear() {
    m_shapes.clear();
    m_shapes.shrink_to_fit();
    m_points = 0;
}
