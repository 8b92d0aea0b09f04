#pragma once

// The coverage cells' own steps, shared by the rasterizer and a stroke's
// own cells: an edge's exact areas summed into a row of cells, whether
// cells hold nothing, and a pixel's coverage from the running sum.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GRasterCells {
// Whether n cells (n is 1 or 8) hold nothing, bit for bit (+0 only).
inline bool zero(const float* cells, int n) {
    if (n == 1) {
        uint32_t bits;
        std::memcpy(&bits, cells, sizeof bits);
        return bits == 0;
    }
#if defined(__SSE2__)
    // In vector registers: the words through memory would cost a store and
    // its reloads a step.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 4));
    const __m128i o = _mm_or_si128(a, b);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(o, _mm_setzero_si128())) == 0xFFFF;
#else
    uint64_t w[4];
    std::memcpy(w, cells, sizeof w);
    return (w[0] | w[1] | w[2] | w[3]) == 0;
#endif
}

// A pixel's coverage (0-255) from the running sum under the non-zero rule.
inline unsigned level(float a) {
    double v = std::fabs(double(a));
    if (v > 1)
        v = 1;
    return unsigned(v * 255 + 0.5);
}

// Adds the part of an edge inside one row of cells, from x to xnext, of
// signed height d: each cell it crosses takes the area of the part right of
// the edge, the cell after the sum of what is left. The row's touched cells
// [rowLo, rowHi) are widened by selections: whether a span widens them is
// a coin toss for the branch predictor.
[[gnu::always_inline]] inline void addSpan(float* row, int& rowLo, int& rowHi, double x,
                                           double xnext, double d) {
    const double lo = std::min(x, xnext), hi = std::max(x, xnext);
    const int lx = int(lo);
    const double loFloor = lx;
    int end; // one past the last cell written
    if (hi <= loFloor + 1) {
        // Within one cell: what lies right of the edge's middle.
        const double xmf = 0.5 * (x + xnext) - loFloor;
        row[lx] += float(d - d * xmf);
        row[lx + 1] += float(d * xmf);
        end = lx + 2;
    } else {
        // One past the cell the piece ends in (the ceiling of hi).
        int hx = int(hi);
        hx += hx < hi ? 1 : 0;
        const double s = 1 / (hi - lo);
        const double lf = lo - loFloor;
        const double a0 = 0.5 * s * (1 - lf) * (1 - lf);
        const double hf = hi - hx + 1;
        const double am = 0.5 * s * hf * hf;
        row[lx] += float(d * a0);
        if (hx == lx + 2) {
            row[lx + 1] += float(d * (1 - a0 - am));
        } else {
            const double a1 = s * (1.5 - lf);
            row[lx + 1] += float(d * (a1 - a0));
            const float ds = float(d * s);
            for (int xi = lx + 2; xi < hx - 1; ++xi)
                row[xi] += ds;
            const double a2 = a1 + (hx - lx - 3) * s;
            row[hx - 1] += float(d * (1 - a2 - am));
        }
        row[hx] += float(d * am);
        end = hx + 1;
    }
    rowHi = std::max(rowHi, end);
    rowLo = std::min(rowLo, lx);
}
// Sweeps one row of cells [lo, hi) of a raster w pixels wide: the cells are
// summed and cleared, each pixel's coverage (level of the running sum) laid
// into cover, and each run [x0, x1) of covered pixels handed to emit as it
// ends. Every cell of a run is summed, edge or not (adding a zero is cheaper
// than guessing whether a cell holds an edge); inside a shape (the next cell
// holds no edge) the sum and the coverage stay until the next edge, and
// outside it the empty cells are passed, both eight at a time. Only cells of
// all-zero bits are passed (a -0 is summed and cleared as any edge). Past
// the last edge the sum stays as it is: zero for closed contours, but for
// rounding.
template <class Level, class Emit>
[[gnu::always_inline]] inline void sweepRow(float* row, int lo, int hi, int w, uint8_t* cover,
                                            Level level, Emit emit) {
    float acc = 0;
    int run = -1;
    int x = lo;
    const int end = std::min(hi, w);
    while (x < end) {
        acc += row[x];
        row[x] = 0;
        const unsigned c = level(acc);
        if (c) {
            if (run < 0)
                run = x;
            cover[x] = uint8_t(c);
            ++x;
            if (x < end && zero(row + x, 1)) {
                int e = x + 1;
                while (e + 8 <= end && zero(row + e, 8))
                    e += 8;
                while (e < end && zero(row + e, 1))
                    ++e;
                std::memset(cover + x, int(c), size_t(e - x));
                x = e;
            }
            continue;
        }
        if (run >= 0) {
            emit(run, x);
            run = -1;
        }
        ++x;
        while (x + 8 <= end && zero(row + x, 8))
            x += 8;
        while (x < end && row[x] == 0)
            ++x;
    }
    for (; x < hi; ++x) {
        acc += row[x];
        row[x] = 0;
    }
    int stop = end;
    if (end < w && std::fabs(acc) * 255 >= 0.5) {
        const unsigned c = level(acc);
        if (c) {
            std::memset(cover + end, int(c), size_t(w - end));
            if (run < 0)
                run = end;
            stop = w;
        }
    }
    if (run >= 0)
        emit(run, stop);
}
} // namespace GRasterCells
