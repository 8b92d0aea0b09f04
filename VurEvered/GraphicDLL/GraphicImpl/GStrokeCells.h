#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "GColor.h"
#include "GRasterCells.h"
#include "GView.h"

class GImpulseBuffer;

// A stroke's own coverage cells, for the common stroke whose whole outline
// lies inside the buffer: the same exact-area sums as GRaster's, but with
// the outline's points already in the box's coordinates, no cutting (an
// edge that leaves the box spoils the cells, and the stroke is then drawn
// the general way), and the outline's edges handed over a chain of points
// at a time and summed in one loop. The coverage (non-zero rule) is blended
// straight into the buffer's pixels row by row.
class GStrokeCells {
  public:
    // Starts a stroke inside box (device pixels).
    void begin(const GBox& box);
    // Adds the edges joining n points (x, y pairs, in the box's
    // coordinates) one after the other.
    void addChain(const double* xy, size_t n);
    // Whether an edge fell outside the box.
    bool spoiled() const { return m_spoiled; }
    // The box begun.
    const GBox& box() const { return m_box; }
    // Blends `color` through the coverage into the buffer row by row, as
    // GImpulseBuffer::blendSpan inside the view; clears the cells.
    void blend(GImpulseBuffer& buffer, const GColor& color, const GView& view);
    // Clears the cells without drawing.
    void clear();
    // The coverage as GRaster::sweep gives it (GRasterSweep.h); clears the
    // cells.
    template <class Out> void sweep(Out& out);

  private:
    // Whether n points lie inside the box (none is NaN).
    bool inside(const double* xy, size_t n) const;

    GBox m_box;
    int m_w = 0, m_h = 0;
    double m_wd = 0, m_hd = 0; // the same as doubles
    size_t m_stride = 2;       // m_w + 2
    bool m_spoiled = false;
    std::vector<float> m_acc;     // (m_w + 2) cells a row
    std::vector<int> m_rowLo;     // first touched cell of each row
    std::vector<int> m_rowHi;     // one past the last
    std::vector<uint8_t> m_cover; // one row's coverage
};
