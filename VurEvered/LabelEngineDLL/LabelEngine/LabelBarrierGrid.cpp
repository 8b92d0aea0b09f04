#include "LabelBarrierGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Cells a side: a label's area meets a few cells, and a barrier is filed in
// few of them (a barrier filed in many cells is met again in each cell a
// query visits; the bounds test passes the unrelated ones of a cell fast).
const int kCellsPerSide = 32;
static_assert(kCellsPerSide <= 65535, "cell numbers are 16 bits");
// Words of a row's bits of cells holding barriers.
const size_t kWordsPerRow = (kCellsPerSide + 63) / 64;

// Barriers made room for at the start.
const size_t kEntryRoom = 512;

// Hits of a query up to which they are put in order one by one.
const size_t kFewHits = 24;

} // namespace

void LabelBarrierGrid::reset(double width, double height) {
    m_heads.clear();
    m_filled.clear();
    m_links.clear();
    m_entries.clear();
    m_hits.clear();
    m_out.clear();
    m_usable = false;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return;
    try {
        m_nx = kCellsPerSide;
        m_ny = kCellsPerSide;
        m_cellW = width / m_nx;
        m_cellH = height / m_ny;
        m_heads.assign(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny), 0);
        m_filled.assign(static_cast<size_t>(m_ny) * kWordsPerRow, 0);
        // Room for the barriers of a map of some hundred labels.
        m_entries.reserve(kEntryRoom);
        m_links.reserve(16 * kEntryRoom);
        m_usable = true;
    } catch (const std::bad_alloc&) {
        m_heads.clear();
        m_filled.clear();
    }
}

int LabelBarrierGrid::cellX(double x) const {
    double c = std::floor(x / m_cellW);
    return c < 0 ? 0 : (c >= m_nx ? m_nx - 1 : static_cast<int>(c));
}

int LabelBarrierGrid::cellY(double y) const {
    double c = std::floor(y / m_cellH);
    return c < 0 ? 0 : (c >= m_ny ? m_ny - 1 : static_cast<int>(c));
}

bool LabelBarrierGrid::add(const void* record, const double* bounds, double key) {
    if (!m_usable)
        return false;
    // A barrier without finite bounds has no place in the grid, and the
    // index orders it as its comparisons happen to fall: from then on only a
    // walk of the index sees what the index holds.
    bool finite = std::isfinite(key);
    for (int i = 0; i < 4; ++i)
        finite = finite && std::isfinite(bounds[i]);
    if (!finite || m_entries.size() >= UINT32_MAX - 1) {
        m_usable = false;
        return false;
    }
    try {
        const int x0 = cellX(bounds[0]), x1 = cellX(bounds[2]);
        const int y0 = cellY(bounds[1]), y1 = cellY(bounds[3]);
        const size_t cells = static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1);
        if (m_links.size() + cells >= UINT32_MAX) {
            m_usable = false;
            return false;
        }
        const uint32_t id = static_cast<uint32_t>(m_entries.size());
        m_entries.push_back(Entry{record,
                                  {bounds[0], bounds[1], bounds[2], bounds[3]},
                                  key,
                                  static_cast<uint16_t>(x0),
                                  static_cast<uint16_t>(y0)});
        size_t at = m_links.size();
        m_links.resize(at + cells);
        Link* links = m_links.data();
        for (int y = y0; y <= y1; ++y) {
            uint32_t* heads = m_heads.data() + static_cast<size_t>(y) * static_cast<size_t>(m_nx);
            uint64_t* filled = m_filled.data() + static_cast<size_t>(y) * kWordsPerRow;
            for (int x = x0; x <= x1; ++x) {
                links[at] = Link{id, heads[x]};
                heads[x] = static_cast<uint32_t>(++at);
                filled[x >> 6] |= uint64_t(1) << (x & 63);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        m_usable = false;
        return false;
    }
}

const std::vector<const void*>* LabelBarrierGrid::query(const double* area, double margin,
                                                        double keyLow, double keyHigh) {
    if (!m_usable)
        return nullptr;
    m_out.clear();
    if (m_entries.empty())
        return &m_out;
    const double xmin = area[0] - margin, ymin = area[1] - margin;
    const double xmax = area[2] + margin, ymax = area[3] + margin;
    if (!(xmin <= xmax) || !(ymin <= ymax))
        return nullptr; // a NaN area: let the index walk decide
    if (!(keyLow < keyHigh))
        return &m_out;
    // The barriers of every cell the area meets whose key lies in [keyLow,
    // keyHigh) and whose bounds meet the area. A barrier filed in several of
    // the cells is taken only in the first of them that the query visits
    // (the lowest row and column of both its cells and the query's).
    m_hits.clear();
    try {
        const int x0 = cellX(xmin), x1 = cellX(xmax);
        const int y0 = cellY(ymin), y1 = cellY(ymax);
        const Entry* entries = m_entries.data();
        const Link* links = m_links.data();
        for (int y = y0; y <= y1; ++y) {
            const uint32_t* heads = m_heads.data() + static_cast<size_t>(y) * m_nx;
            const uint64_t* filled = m_filled.data() + static_cast<size_t>(y) * kWordsPerRow;
            // Only the cells of the row that hold barriers.
            for (int w = x0 >> 6; w <= x1 >> 6; ++w) {
                const int lo = std::max(x0 - 64 * w, 0), hi = std::min(x1 - 64 * w, 63);
                uint64_t bits = filled[w] & (~uint64_t(0) << lo) & (~uint64_t(0) >> (63 - hi));
                for (; bits; bits &= bits - 1) {
                    const int x = 64 * w + __builtin_ctzll(bits);
                    for (uint32_t l = heads[x]; l != 0; l = links[l - 1].next) {
                        const uint32_t id = links[l - 1].entry;
                        const Entry& e = entries[id];
                        if (!(e.key >= keyLow && e.key < keyHigh))
                            continue;
                        if (std::max<int>(e.cx, x0) != x || std::max<int>(e.cy, y0) != y)
                            continue;
                        const double* bb = e.bounds;
                        if (bb[2] >= xmin && bb[0] <= xmax && bb[3] >= ymin && bb[1] <= ymax)
                            m_hits.push_back(id);
                    }
                }
            }
        }
        // The index's order: ascending key, the later barrier first among
        // equal keys.
        auto before = [entries](uint32_t a, uint32_t b) {
            const double ka = entries[a].key, kb = entries[b].key;
            return ka < kb || (ka == kb && a > b);
        };
        uint32_t* hits = m_hits.data();
        const size_t n = m_hits.size();
        if (n <= kFewHits) {
            for (size_t i = 1; i < n; ++i) {
                const uint32_t h = hits[i];
                size_t j = i;
                for (; j > 0 && before(h, hits[j - 1]); --j)
                    hits[j] = hits[j - 1];
                hits[j] = h;
            }
        } else {
            std::sort(hits, hits + n, before);
        }
        m_out.reserve(n);
        for (size_t i = 0; i < n; ++i)
            m_out.push_back(entries[hits[i]].record);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_out;
}
