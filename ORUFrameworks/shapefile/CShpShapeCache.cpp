#include "CShpShapeCache.h"

#include <atomic>
#include <cstring>

namespace {
// The points kept by every cache of the process (each cache is one
// thread's at a time, the sum is everybody's).
std::atomic<size_t> g_processPoints{0};
} // namespace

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

CShpShapeCache::~CShpShapeCache() {
    clear();
}

uint64_t CShpShapeCache::begin(const CShpShapeKey& key) {
    if (m_ticket == 0 || !(key == m_key)) {
        clear();
        m_key = key;
    }
    return ++m_ticket;
}

IOruFeatureGeometry* CShpShapeCache::find(uint64_t ticket, long record) const {
    if (ticket == 0 || ticket != m_ticket || m_shapes.empty())
        return nullptr;
    const auto kept = m_shapes.find(record);
    return kept != m_shapes.end() ? oruWithRef(kept->second.get()) : nullptr;
}

void CShpShapeCache::keep(uint64_t ticket, long record, IOruFeatureGeometry* shape, size_t points) {
    if (ticket == 0 || ticket != m_ticket || !shape || record < 0 || m_points + points > kMaxPoints)
        return;
    if (m_shapes.count(record))
        return;
    if (g_processPoints.fetch_add(points) + points > kMaxProcessPoints) {
        g_processPoints.fetch_sub(points);
        return;
    }
    m_shapes[record].reset(oruWithRef(shape));
    m_points += points;
}

void CShpShapeCache::clear() {
    std::unordered_map<long, TOruRef<IOruFeatureGeometry>>().swap(m_shapes);
    g_processPoints.fetch_sub(m_points);
    m_points = 0;
}
