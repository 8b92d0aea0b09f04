#pragma once

// The scan converter's sweep handed straight to the one who blends or
// composes (the buffer's blending, the raster's own mask): only they include
// this.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "GRaster.h"
#include "GRasterCells.h"
#include "GStrokeCells.h"

namespace GRasterCells {
// The sweep of rows of cells laid out as GRaster's (w + 2 cells a row, the
// touched cells of row y from lo[y] to hi[y], the cells cleared as they are
// read) for a box at (ox, oy) of w by h pixels.
// The one who blends is worked on as a local copy (handed back at the end):
// the pixels it writes, bytes that may alias anything, then cannot be taken
// for its colour, which stays in registers. Out is told, row by row, of
// the pixels of the row kAhead rows down that its edges span
// (out.ahead(y, x0, x1)), so that they can be fetched while this row is
// worked on.
template <class Out>
void sweepRows(float* acc, const int* rowLo, const int* rowHi, int ox, int oy, int w, int h,
               Out& outer) {
    Out out = outer;
    const int rowStride = w + 2;
    constexpr int kAhead = 2;
    // The first rows told at once (nothing swept before them).
    for (int y = 0; y < std::min(kAhead, h); ++y) {
        const int alo = rowLo[y], ahi = std::min(rowHi[y], w);
        if (alo < ahi)
            out.ahead(oy + y, ox + alo, ox + ahi);
    }
    for (int y = 0; y < h; ++y) {
        if (y + kAhead < h) {
            const int alo = rowLo[y + kAhead], ahi = std::min(rowHi[y + kAhead], w);
            if (alo < ahi)
                out.ahead(oy + y + kAhead, ox + alo, ox + ahi);
        }
        const int lo = rowLo[y], hi = std::min(rowHi[y], rowStride);
        if (lo >= hi)
            continue;
        float* row = acc + size_t(y) * rowStride;
        auto&& to = out.row(oy + y, ox + lo, ox + std::min(hi, w));
        float sum = 0;
        int x = lo;
        const int end = std::min(hi, w);
        while (x < end) {
            sum += row[x];
            row[x] = 0;
            const unsigned c = level(sum);
            if (c) {
                out.pixel(to, ox + x, c);
                ++x;
                if (x < end && zero(row + x, 1)) {
                    int e = x + 1;
                    while (e + 8 <= end && zero(row + e, 8))
                        e += 8;
                    while (e < end && zero(row + e, 1))
                        ++e;
                    out.run(to, ox + x, ox + e, c);
                    x = e;
                }
                continue;
            }
            // Outside the shape until the next edge: the empty cells (the
            // inside of an outline) passed eight at a time.
            ++x;
            while (x + 8 <= end && zero(row + x, 8))
                x += 8;
            while (x < end && row[x] == 0)
                ++x;
        }
        for (; x < hi; ++x) {
            sum += row[x];
            row[x] = 0;
        }
        // Past the last edge the sum stays as it is: zero for closed
        // contours, but for rounding.
        if (end < w && std::fabs(sum) * 255 >= 0.5) {
            const unsigned c = level(sum);
            if (c)
                out.run(to, ox + end, ox + w, c);
        }
    }
    outer = out;
}
} // namespace GRasterCells

// The coverage of finish() under the non-zero rule, pixel for pixel, without
// the row of coverage bytes: a pixel beside an edge goes to out.pixel, a
// stretch inside the shape (the cells up to the next edge hold nothing, so
// the sum and the coverage stay) to out.run in one call; out.row(y, x0, x1)
// is told first of each row holding edges, with the pixels its edges span.
template <class Out> void GRaster::sweep(Out& out) {
    GRasterCells::sweepRows(m_acc.data(), m_rowLo.data(), m_rowHi.data(), m_box.x0, m_box.y0, m_w,
                            m_h, out);
}

// The same of a stroke's own cells.
template <class Out> void GStrokeCells::sweep(Out& out) {
    GRasterCells::sweepRows(m_acc.data(), m_rowLo.data(), m_rowHi.data(), m_box.x0, m_box.y0, m_w,
                            m_h, out);
}
