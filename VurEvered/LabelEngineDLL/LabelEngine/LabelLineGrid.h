#pragma once

// A grid over the map window that files the segments of the line index by
// the cells their bounds meet. The index is ordered by the lowest y of each
// segment only, so a search of a band of y walks every segment of the band
// across the whole window; the grid hands back just the segments near an
// area, in the index's own order (lowest y ascending, the later of equal ones
// first), so every test sees the same segments in the same order as a walk
// of the index would, less those whose bounds lie away from the area.

#include <cstdint>
#include <vector>

#include "Barriers.h"

class LabelLineGrid {
  public:
    // Starts over for a window of the given size (window-relative
    // coordinates 0..width, 0..height); segments beyond it fall into the
    // border cells.
    void reset(double width, double height);
    // Files a segment of the index (lower end first, as the index keeps
    // them); its address must stay valid until the
    // next reset. False when memory ran out: the grid is then unusable.
    bool add(const xLine* line);
    // The segments whose lowest y lies in [yLow, yHigh) and whose bounds
    // meet the area (xmin, ymin, xmax, ymax) widened by margin, in the
    // index's order. Null when the grid is unusable: the caller walks the
    // index instead.
    const std::vector<const xLine*>* query(const double* area, double margin, double yLow,
                                           double yHigh);
    bool usable() const { return m_usable; }

  private:
    struct Entry {
        const xLine* line;
        double bounds[4]; // xmin, ymin, xmax, ymax
        uint32_t seq;
    };
    int cellX(double x) const;
    int cellY(double y) const;

    int m_nx = 0;
    int m_ny = 0;
    double m_cellW = 1;
    double m_cellH = 1;
    bool m_usable = false;
    std::vector<std::vector<uint32_t>> m_cells;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_stamp;
    uint32_t m_query = 0;
    std::vector<const Entry*> m_found;
    std::vector<const xLine*> m_out;
};
