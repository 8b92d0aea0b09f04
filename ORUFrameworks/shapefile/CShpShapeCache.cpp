/*
 * Lets a search reuse shapes and filter verdicts left by earlier searches with the same key. begin
 * drops them when the key differs and hands out a ticket, which the lookups and keeps compare with
 * the latest one. beginVerdicts must follow begin before verdicts can be read or kept. Points are
 * counted per cache and in one process-wide sum, which keep raises and clear lowers.
 */
#include "CShpShapeCache.h"

#include <atomic>
#include <cstring>

namespace {
// The points kept by every cache of the process (each cache is one
// thread's at a time, the sum is everybody's).
std::atomic<size_t> g_processPoints{0};
} // namespace

// By bits a NaN equals itself, while 0.0 and -0.0 differ, which costs only a fresh start.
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
    // Ticket 0 makes the first search store its key even if it equals the default one. The ticket
    // rises for an equal key too, so earlier tickets stop working while the shapes stay.
    if (m_ticket == 0 || !(key == m_key)) {
        clear();
        m_key = key;
    }
    return ++m_ticket;
}

IOruFeatureGeometry* CShpShapeCache::find(uint64_t ticket, long record) const {
    if (ticket == 0 || ticket != m_ticket || record < 0)
        return nullptr;
    if (record < kDenseRecords)
        return size_t(record) < m_denseShapes.size()
                   ? oruWithRef(m_denseShapes[size_t(record)].get())
                   : nullptr;
    if (m_shapes.empty())
        return nullptr;
    const auto kept = m_shapes.find(record);
    return kept != m_shapes.end() ? oruWithRef(kept->second.get()) : nullptr;
}

void CShpShapeCache::keep(uint64_t ticket, long record, IOruFeatureGeometry* shape, size_t points) {
    // A shape that would pass the limit is refused, but a smaller one may still fit later.
    if (ticket == 0 || ticket != m_ticket || !shape || record < 0 || m_points + points > kMaxPoints)
        return;
    TOruRef<IOruFeatureGeometry>* slot = nullptr;
    if (record < kDenseRecords) {
        try {
            if (size_t(record) >= m_denseShapes.size())
                m_denseShapes.resize(size_t(record) + 1);
        } catch (...) {
            return; // memory ran out: the shape is read again next time
        }
        slot = &m_denseShapes[size_t(record)];
    } else if (!m_shapes.count(record)) {
        slot = &m_shapes[record];
    }
    // The first shape kept for a record stays, and its points are counted once.
    if (!slot || *slot)
        return;
    // Added first and compared after, so that threads keeping shapes at once cannot together slip
    // past the limit.
    if (g_processPoints.fetch_add(points) + points > kMaxProcessPoints) {
        g_processPoints.fetch_sub(points);
        // An empty map entry left behind would make later calls take the record as kept.
        if (record >= kDenseRecords)
            m_shapes.erase(record);
        return;
    }
    slot->reset(oruWithRef(shape));
    m_points += points;
}

void CShpShapeCache::clear() {
    // Swapping with an empty container frees the memory, which clear() on a vector would hold on
    // to.
    std::vector<TOruRef<IOruFeatureGeometry>>().swap(m_denseShapes);
    std::unordered_map<long, TOruRef<IOruFeatureGeometry>>().swap(m_shapes);
    // Must come before m_points is zeroed, or the process sum would never fall.
    g_processPoints.fetch_sub(m_points);
    m_points = 0;
    std::vector<uint8_t>().swap(m_verdicts);
    m_verdictFilters.clear();
    m_verdictTicket = 0;
}

void CShpShapeCache::beginVerdicts(uint64_t ticket, const std::vector<double>* filters) {
    // Closed first, so an early return leaves the verdicts unused but still stored for a later
    // search with the same filters.
    m_verdictTicket = 0;
    if (ticket == 0 || ticket != m_ticket || !filters)
        return;
    // Compared by their bits, as the key's doubles are.
    if (filters->size() != m_verdictFilters.size() ||
        (!filters->empty() && std::memcmp(filters->data(), m_verdictFilters.data(),
                                          filters->size() * sizeof(double)) != 0)) {
        m_verdicts.clear();
        m_verdictFilters = *filters;
    }
    m_verdictTicket = ticket;
}

int CShpShapeCache::verdict(uint64_t ticket, long record) const {
    if (ticket == 0 || ticket != m_verdictTicket || ticket != m_ticket || record < 0 ||
        size_t(record) >= m_verdicts.size())
        return 0;
    return m_verdicts[size_t(record)];
}

void CShpShapeCache::keepVerdict(uint64_t ticket, long record, bool passes) {
    if (ticket == 0 || ticket != m_verdictTicket || ticket != m_ticket || record < 0 ||
        record >= kMaxVerdictRecords)
        return;
    try {
        // Records skipped over get 0, not known.
        if (size_t(record) >= m_verdicts.size())
            m_verdicts.resize(size_t(record) + 1, 0);
    } catch (...) {
        return; // memory ran out: the record is tested again next time
    }
    // Unlike a shape, a later verdict replaces the earlier one.
    m_verdicts[size_t(record)] = passes ? 1 : 2;
}
