#include "CZelShapeCache.h"

#include <atomic>
#include <cstring>

#include "zelshape.h"

namespace {
// The points kept by every cache of the process (each cache is one
// thread's at a time, the sum is everybody's).
std::atomic<size_t> g_processPoints{0};

// The shape's stored points and its kind as the entry holds them.
bool sameShape(const _ZE_ShapeRecord& s, LONG count, SHORT entity,
               const std::vector<ZE_INT64>& points) {
    if (s.numofpts != count || s.entity != entity)
        return false;
    const size_t values = count > 0 ? size_t(count) * 2 : 0;
    if (points.size() != values)
        return false;
    return values == 0 ||
           (s.pts && std::memcmp(s.pts, points.data(), values * sizeof(ZE_INT64)) == 0);
}
} // namespace

bool CZelShapeKey::operator==(const CZelShapeKey& o) const {
    // Doubles compared by their bits: the same inputs give the same shapes.
    return settings.size() == o.settings.size() && dataCs == o.dataCs && outCs == o.outCs &&
           (settings.empty() ||
            std::memcmp(settings.data(), o.settings.data(), settings.size() * sizeof(double)) == 0);
}

CZelShapeCache::~CZelShapeCache() {
    clear();
}

uint64_t CZelShapeCache::begin(const CZelShapeKey& key) {
    if (m_ticket == 0 || !(key == m_key)) {
        clear();
        m_key = key;
    }
    return ++m_ticket;
}

int CZelShapeCache::find(uint64_t ticket, const _ZE_ShapeRecord& shape,
                         IOruFeatureGeometry*& finished) const {
    finished = nullptr;
    if (ticket == 0 || ticket != m_ticket || m_entries.empty())
        return 0;
    const auto kept = m_entries.find(shape.fid);
    if (kept == m_entries.end())
        return 0;
    const Entry& e = kept->second;
    if (!sameShape(shape, e.count, e.entity, e.points))
        return 0;
    if (!e.stays)
        return 2;
    finished = oruWithRef(e.finished.get());
    return 1;
}

void CZelShapeCache::keep(uint64_t ticket, const _ZE_ShapeRecord& shape, bool stays,
                          IOruFeatureGeometry* finished) {
    if (ticket == 0 || ticket != m_ticket || shape.numofpts < 0 ||
        (shape.numofpts > 0 && !shape.pts))
        return;
    const size_t points = size_t(shape.numofpts);
    auto kept = m_entries.find(shape.fid);
    if (kept != m_entries.end()) {
        // The feature changed since (or a join gave it twice): its entry
        // goes, and is made again from what came now.
        m_points -= kept->second.points.size() / 2;
        g_processPoints.fetch_sub(kept->second.points.size() / 2);
        m_entries.erase(kept);
    }
    if (m_points + points > kMaxPoints)
        return;
    if (g_processPoints.fetch_add(points) + points > kMaxProcessPoints) {
        g_processPoints.fetch_sub(points);
        return;
    }
    try {
        Entry& e = m_entries[shape.fid];
        e.points.assign(shape.pts, shape.pts + points * 2);
        e.count = shape.numofpts;
        e.entity = shape.entity;
        e.stays = stays;
        e.finished.reset(oruWithRef(finished));
    } catch (...) {
        // Memory ran out: the shape is made again next time.
        m_entries.erase(shape.fid);
        g_processPoints.fetch_sub(points);
        return;
    }
    m_points += points;
}

void CZelShapeCache::clear() {
    std::unordered_map<ULONG, Entry>().swap(m_entries);
    g_processPoints.fetch_sub(m_points);
    m_points = 0;
}
