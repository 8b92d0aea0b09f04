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
// the general way), and the edges of one row summed inline where the
// outliner makes them. The coverage (non-zero rule) is blended straight into
// the buffer's pixels row by row.
class GStrokeCells {
  public:
    // Starts a stroke inside box (device pixels).
    void begin(const GBox& box);
    // Adds one edge of the outline, in the box's coordinates.
    void addLine(double x0, double y0, double x1, double y1) {
        const double w = m_w, h = m_h;
        if (!(std::min(x0, x1) >= 0 && std::max(x0, x1) <= w && std::min(y0, y1) >= 0 &&
              std::max(y0, y1) <= h)) {
            m_spoiled = true; // outside the box (or NaN): the general way
            return;
        }
        const int yFirst = int(std::min(y0, y1));
        if (std::max(y0, y1) <= yFirst + 1 && yFirst < m_h) {
            span(yFirst, x0, x1, y1 - y0);
            return;
        }
        rows(x0, y0, x1, y1);
    }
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
    void rows(double x0, double y0, double x1, double y1);
    // The part of an edge inside row y, from x to xnext, of signed height d.
    [[gnu::always_inline]] inline void span(int y, double x, double xnext, double d) {
        GRasterCells::addSpan(m_acc.data() + size_t(y) * size_t(m_w + 2), m_rowLo[y], m_rowHi[y], x,
                              xnext, d);
    }

    GBox m_box;
    int m_w = 0, m_h = 0;
    bool m_spoiled = false;
    std::vector<float> m_acc;     // (m_w + 2) cells a row
    std::vector<int> m_rowLo;     // first touched cell of each row
    std::vector<int> m_rowHi;     // one past the last
    std::vector<uint8_t> m_cover; // one row's coverage
};
