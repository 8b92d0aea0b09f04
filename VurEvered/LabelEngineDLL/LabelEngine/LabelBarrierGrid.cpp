#include "LabelBarrierGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Cells a side: fine enough that a label's area meets a few dozen cells of a
// dense map, coarse enough that a long barrier is filed in few of them.
const int kCellsPerSide = 96;
static_assert(kCellsPerSide <= 65535, "cell numbers are 16 bits");

} // namespace

void LabelBarrierGrid::reset(double width, double height) {
    m_cells.clear();
    m_entries.clear();
    m_hits.clear();
    m_merged.clear();
    m_runs.clear();
    m_mergedRuns.clear();
    m_out.clear();
    m_usable = false;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return;
    try {
        m_nx = kCellsPerSide;
        m_ny = kCellsPerSide;
        m_cellW = width / m_nx;
        m_cellH = height / m_ny;
        m_cells.resize(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny));
        m_usable = true;
    } catch (const std::bad_alloc&) {
        m_cells.clear();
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
    if (!finite || m_entries.size() >= UINT32_MAX) {
        m_usable = false;
        return false;
    }
    try {
        const uint32_t id = static_cast<uint32_t>(m_entries.size());
        m_entries.push_back(Entry{record, {bounds[0], bounds[1], bounds[2], bounds[3]}});
        const int x0 = cellX(bounds[0]), x1 = cellX(bounds[2]);
        const int y0 = cellY(bounds[1]), y1 = cellY(bounds[3]);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                std::vector<Item>& cell =
                    m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_nx) +
                            static_cast<size_t>(x)];
                // The newest barrier goes before the others of its key, as
                // the index puts it. Most barriers arrive in no key order,
                // but a cell is short.
                auto at = std::lower_bound(cell.begin(), cell.end(), key,
                                           [](const Item& it, double k) { return it.key < k; });
                cell.insert(at,
                            Item{key, id, static_cast<uint16_t>(x0), static_cast<uint16_t>(y0)});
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
    // The hits of every cell the area meets, each cell's in the index's
    // order: the key range [keyLow, keyHigh) of the cell, less the barriers
    // away from the area. A barrier filed in several of the cells is taken
    // only in the first of them that the query visits (the lowest row and
    // column of both its cells and the query's).
    m_hits.clear();
    m_runs.clear();
    try {
        const int x0 = cellX(xmin), x1 = cellX(xmax);
        const int y0 = cellY(ymin), y1 = cellY(ymax);
        auto keyBelow = [](const Item& it, double k) { return it.key < k; };
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const std::vector<Item>& cell =
                    m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_nx) +
                            static_cast<size_t>(x)];
                if (cell.empty())
                    continue;
                const Item* e = cell.data() + cell.size();
                const size_t start = m_hits.size();
                for (const Item* it = std::lower_bound(cell.data(), e, keyLow, keyBelow);
                     it != e && it->key < keyHigh; ++it) {
                    if (std::max<int>(it->cx, x0) != x || std::max<int>(it->cy, y0) != y)
                        continue;
                    const double* bb = m_entries[it->id].bounds;
                    if (bb[2] >= xmin && bb[0] <= xmax && bb[3] >= ymin && bb[1] <= ymax)
                        m_hits.push_back(*it);
                }
                if (m_hits.size() > start)
                    m_runs.push_back(start);
            }
        }
        // Merge the cells' runs pairwise until one is left.
        auto before = [](const Item& a, const Item& b) {
            return a.key < b.key || (a.key == b.key && a.id > b.id);
        };
        while (m_runs.size() > 1) {
            m_merged.resize(m_hits.size());
            m_mergedRuns.clear();
            const size_t n = m_runs.size();
            for (size_t r = 0; r < n; r += 2) {
                const size_t b = m_runs[r];
                const size_t m = r + 1 < n ? m_runs[r + 1] : m_hits.size();
                const size_t e = r + 2 < n ? m_runs[r + 2] : m_hits.size();
                std::merge(m_hits.begin() + static_cast<std::ptrdiff_t>(b),
                           m_hits.begin() + static_cast<std::ptrdiff_t>(m),
                           m_hits.begin() + static_cast<std::ptrdiff_t>(m),
                           m_hits.begin() + static_cast<std::ptrdiff_t>(e),
                           m_merged.begin() + static_cast<std::ptrdiff_t>(b), before);
                m_mergedRuns.push_back(b);
            }
            m_hits.swap(m_merged);
            m_runs.swap(m_mergedRuns);
        }
        m_out.reserve(m_hits.size());
        for (const Item& it : m_hits)
            m_out.push_back(m_entries[it.id].record);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_out;
}
