#pragma once

// A grid over the map window that files the barriers of a conflict index
// (the box index or the line index) by the cells their bounds meet. The
// indexes are ordered by the lowest y of each barrier only, so a search of a
// band of y walks every barrier of the band across the whole window; the
// grid hands back just the barriers near an area, in the index's own order
// (lowest y ascending, the later of equal ones first), so every test sees
// the same barriers in the same order as a walk of the index would, less
// those whose bounds lie away from the area. A cell chains the barriers
// filed in it through one array of links (no storage of its own), and a
// query puts the few it found in the index's order.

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
    // A barrier: its record, bounds and key, and the first column and row
    // of the cells it is filed in. Barriers are numbered in the order they
    // were added: among equal keys the index puts the later first.
    struct Entry {
        const void* record;
        double bounds[4];
        double key;
        uint16_t cx, cy;
    };
    // A barrier filed in a cell and the link before it in the same cell
    // (its number plus one; 0 ends the cell).
    struct Link {
        uint32_t entry;
        uint32_t next;
    };
    int cellX(double x) const;
    int cellY(double y) const;

    int m_nx = 0;
    int m_ny = 0;
    double m_cellW = 1;
    double m_cellH = 1;
    bool m_usable = false;
    std::vector<uint32_t> m_heads;  // per cell: its newest link plus one, 0 for none
    std::vector<uint64_t> m_filled; // per row of cells: a bit for each cell holding barriers
    std::vector<Link> m_links;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_hits; // a query's barriers
    std::vector<const void*> m_out;
};
