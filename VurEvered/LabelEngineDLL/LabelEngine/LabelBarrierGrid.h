#pragma once

// A grid over the map window that files the barriers of a conflict index
// (the box index or the line index) by the cells their bounds meet. The
// indexes are ordered by the lowest y of each barrier only, so a search of a
// band of y walks every barrier of the band across the whole window; the
// grid hands back just the barriers near an area, in the index's own order
// (lowest y ascending, the later of equal ones first), so every test sees
// the same barriers in the same order as a walk of the index would, less
// those whose bounds lie away from the area. Each cell keeps its barriers in
// that order, so a query merges the key ranges of the cells it meets instead
// of sorting what it found.

#include <cstddef>
#include <cstdint>
#include <vector>

class LabelBarrierGrid {
  public:
    // Starts over for a window of the given size (window-relative
    // coordinates 0..width, 0..height); barriers beyond it fall into the
    // border cells.
    void reset(double width, double height);
    // Files a barrier record of an index under its bounds (xmin, ymin, xmax,
    // ymax) and its key (the lowest y by which the index orders it). The
    // record's address must stay valid until the next reset. False when the
    // grid can no longer serve (memory ran out, or a barrier without finite
    // bounds): the scans then walk the index.
    bool add(const void* record, const double* bounds, double key);
    // The records whose key lies in [keyLow, keyHigh) and whose bounds meet
    // the area (xmin, ymin, xmax, ymax) widened by margin, in the index's
    // order. Null when the grid is unusable: the caller walks the index.
    const std::vector<const void*>* query(const double* area, double margin, double keyLow,
                                          double keyHigh);
    bool usable() const { return m_usable; }

  private:
    struct Entry {
        const void* record;
        double bounds[4];
    };
    // A barrier filed in a cell: its key, its number (later barriers have
    // higher numbers) and the first column and row of the cells it is filed
    // in. A cell is ordered by ascending key, the higher number first among
    // equal keys: the index's own order.
    struct Item {
        double key;
        uint32_t id;
        uint16_t cx, cy;
    };
    int cellX(double x) const;
    int cellY(double y) const;

    int m_nx = 0;
    int m_ny = 0;
    double m_cellW = 1;
    double m_cellH = 1;
    bool m_usable = false;
    std::vector<std::vector<Item>> m_cells;
    std::vector<Entry> m_entries;
    std::vector<Item> m_hits, m_merged;       // a query's hits, cell by cell
    std::vector<size_t> m_runs, m_mergedRuns; // where each cell's hits start
    std::vector<const void*> m_out;
};
