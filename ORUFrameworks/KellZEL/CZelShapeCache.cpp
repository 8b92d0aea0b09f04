#include "CZelShapeCache.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "zelshape.h"

namespace {
// The points kept by every cache of the process (each cache is one
// thread's at a time, the sum is everybody's).
std::atomic<size_t> g_processPoints{0};

constexpr size_t kFirstSlots = 1024;

// Room in v for n more elements, growing it by halves at least.
template <typename T> void roomFor(std::vector<T>& v, size_t n) {
    if (v.capacity() - v.size() < n)
        v.reserve(std::max(v.size() + n, v.capacity() + v.capacity() / 2));
}

// Where a feature id's search of the slots starts (Fibonacci hashing over
// the table's size, a power of two).
size_t slotStart(ULONG fid, size_t slots) {
    return static_cast<size_t>((static_cast<uint64_t>(fid) * 0x9E3779B97F4A7C15ull) >> 32) &
           (slots - 1);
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

const CZelShapeCache::Entry* CZelShapeCache::entryOf(ULONG fid) const {
    if (m_slots.empty())
        return nullptr;
    const uint32_t at = m_slots[slotOf(fid)];
    return at == 0 ? nullptr : &m_entries[at - 1];
}

size_t CZelShapeCache::slotOf(ULONG fid) const {
    // Half full at most: an empty slot ends every search.
    const size_t mask = m_slots.size() - 1;
    size_t i = slotStart(fid, m_slots.size());
    while (m_slots[i] != 0 && m_entries[m_slots[i] - 1].fid != fid)
        i = (i + 1) & mask;
    return i;
}

void CZelShapeCache::grow() {
    std::vector<uint32_t> slots(m_slots.empty() ? kFirstSlots : m_slots.size() * 2, 0);
    m_slots.swap(slots);
    for (size_t e = 0; e < m_entries.size(); ++e)
        m_slots[slotOf(m_entries[e].fid)] = static_cast<uint32_t>(e + 1);
}

void CZelShapeCache::compact() {
    std::vector<ZE_INT64> arena;
    arena.reserve(m_points * 2);
    for (Entry& e : m_entries) {
        if (!e.live)
            continue;
        const size_t values = size_t(e.count) * 2;
        const size_t first = arena.size();
        arena.insert(arena.end(), m_arena.begin() + static_cast<std::ptrdiff_t>(e.first),
                     m_arena.begin() + static_cast<std::ptrdiff_t>(e.first + values));
        e.first = first;
    }
    m_arena.swap(arena);
    m_dropped = 0;
}

int CZelShapeCache::find(uint64_t ticket, const _ZE_ShapeRecord& shape,
                         IOruFeatureGeometry*& finished) const {
    finished = nullptr;
    if (ticket == 0 || ticket != m_ticket || m_entries.empty())
        return 0;
    const Entry* e = entryOf(shape.fid);
    if (e == nullptr || !e->live || shape.numofpts != e->count || shape.entity != e->entity)
        return 0;
    const size_t values = size_t(e->count) * 2;
    if (values != 0 && (shape.pts == nullptr || std::memcmp(shape.pts, m_arena.data() + e->first,
                                                            values * sizeof(ZE_INT64)) != 0))
        return 0;
    if (!e->stays)
        return 2;
    finished = oruWithRef(e->finished.get());
    return 1;
}

void CZelShapeCache::keep(uint64_t ticket, const _ZE_ShapeRecord& shape, bool stays,
                          IOruFeatureGeometry* finished) {
    if (ticket == 0 || ticket != m_ticket || shape.numofpts < 0 ||
        (shape.numofpts > 0 && !shape.pts))
        return;
    const size_t points = size_t(shape.numofpts);
    size_t slot = 0;
    try {
        // Everything that can fail comes first.
        if (m_slots.empty() || (m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        slot = slotOf(shape.fid);
        if (m_slots[slot] == 0)
            roomFor(m_entries, 1);
        if (m_dropped > m_points)
            compact();
        roomFor(m_arena, points * 2);
    } catch (...) {
        // Memory ran out: the shapes are made again from the next search on.
        clear();
        return;
    }
    Entry* e = m_slots[slot] != 0 ? &m_entries[m_slots[slot] - 1] : nullptr;
    if (e != nullptr && e->live) {
        // The feature changed since (or a join gave it twice): its old
        // points are no one's now, and the entry takes what came.
        m_points -= size_t(e->count);
        m_dropped += size_t(e->count);
        g_processPoints.fetch_sub(size_t(e->count));
        e->live = false;
        e->finished.reset();
    }
    if (m_points + points > kMaxPoints)
        return;
    if (g_processPoints.fetch_add(points) + points > kMaxProcessPoints) {
        g_processPoints.fetch_sub(points);
        return;
    }
    const size_t first = m_arena.size();
    m_arena.insert(m_arena.end(), shape.pts, shape.pts + points * 2); // reserved above
    if (e == nullptr) {
        m_entries.emplace_back(); // reserved above
        m_slots[slot] = static_cast<uint32_t>(m_entries.size());
        e = &m_entries.back();
        e->fid = shape.fid;
    }
    e->first = first;
    e->count = shape.numofpts;
    e->entity = shape.entity;
    e->stays = stays;
    e->live = true;
    e->finished.reset(oruWithRef(finished));
    m_points += points;
}

void CZelShapeCache::clear() {
    std::vector<uint32_t>().swap(m_slots);
    std::vector<Entry>().swap(m_entries);
    std::vector<ZE_INT64>().swap(m_arena);
    g_processPoints.fetch_sub(m_points);
    m_points = 0;
    m_dropped = 0;
}
