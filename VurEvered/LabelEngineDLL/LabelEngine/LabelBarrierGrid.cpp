#include "LabelBarrierGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Cells a side: fine enough that a label's area meets a few dozen cells of a
// dense map, coarse enough that a long barrier is filed in few of them.
const int kCellsPerSide = 96;

} // namespace

void LabelBarrierGrid::reset(double width, double height) {
    m_cells.clear();
    m_entries.clear();
    m_stamp.clear();
    m_found.clear();
    m_out.clear();
    m_query = 0;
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
        m_entries.push_back(Entry{record, {bounds[0], bounds[1], bounds[2], bounds[3]}, key, id});
        m_stamp.push_back(0);
        const int x0 = cellX(bounds[0]), x1 = cellX(bounds[2]);
        const int y0 = cellY(bounds[1]), y1 = cellY(bounds[3]);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_nx) + static_cast<size_t>(x)]
                    .push_back(id);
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
    m_found.clear();
    m_out.clear();
    if (m_entries.empty())
        return &m_out;
    const double xmin = area[0] - margin, ymin = area[1] - margin;
    const double xmax = area[2] + margin, ymax = area[3] + margin;
    if (!(xmin <= xmax) || !(ymin <= ymax))
        return nullptr; // a NaN area: let the index walk decide
    if (++m_query == 0) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0);
        m_query = 1;
    }
    try {
        const int x0 = cellX(xmin), x1 = cellX(xmax);
        const int y0 = cellY(ymin), y1 = cellY(ymax);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                for (uint32_t id : m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_nx) +
                                           static_cast<size_t>(x)]) {
                    if (m_stamp[id] == m_query)
                        continue;
                    m_stamp[id] = m_query;
                    const Entry& e = m_entries[id];
                    if (e.key >= keyLow && e.key < keyHigh && e.bounds[2] >= xmin &&
                        e.bounds[0] <= xmax && e.bounds[3] >= ymin && e.bounds[1] <= ymax)
                        m_found.push_back(&e);
                }
            }
        }
        std::sort(m_found.begin(), m_found.end(), [](const Entry* a, const Entry* b) {
            if (a->key != b->key)
                return a->key < b->key;
            return a->seq > b->seq;
        });
        m_out.reserve(m_found.size());
        for (const Entry* e : m_found)
            m_out.push_back(e->record);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_out;
}
