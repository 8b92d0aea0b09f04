#include "GStrokeCells.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "GColor.h"
#include "GImpulseBuffer.h"
#include "GRasterCells.h"

namespace {
// How far inside its column an edge must stay to be stepped as one column
// (far more than the stepping's rounding over any number of rows).
const double kColumnMargin = 1e-9;
} // namespace

void GStrokeCells::begin(const GBox& box) {
    m_box = box;
    m_spoiled = false;
    m_w = std::max(0, box.x1 - box.x0);
    m_h = std::max(0, box.y1 - box.y0);
    m_wd = m_w;
    m_hd = m_h;
    m_stride = size_t(m_w) + 2;
    const size_t cells = size_t(m_w + 2) * size_t(m_h);
    if (m_acc.size() < cells)
        m_acc.resize(cells, 0.0f); // new cells are zero; used ones are cleared after use
    if (m_rowLo.size() < size_t(m_h)) {
        m_rowLo.resize(m_h);
        m_rowHi.resize(m_h);
    }
    std::fill(m_rowLo.begin(), m_rowLo.begin() + m_h, m_w + 2);
    std::fill(m_rowHi.begin(), m_rowHi.begin() + m_h, 0);
    if (m_cover.size() < size_t(m_w))
        m_cover.resize(m_w);
}

namespace {
// An edge over several rows (inside the box of w by h pixels whose rows of
// cells start stride cells apart): the cells' own arguments rather than the
// object, so that those of the loop calling it stay in their registers.
[[gnu::noinline]] void strokeCellsRows(float* acc, int* rowLo, int* rowHi, size_t stride, int w,
                                       int h, double x0, double y0, double x1, double y1) {
    if (y0 == y1)
        return;
    double dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const double wd = w;
    double x = x0;
    const int yFirst = int(y0);
    int yEnd = int(y1);
    if (yEnd < y1)
        ++yEnd;
    yEnd = std::min(h, yEnd);
    const double dxdy = (x1 - x0) / (y1 - y0);
    double top = yFirst;
    const double xlo = std::min(x0, x1), xhi = std::max(x0, x1);
    const int col = int(xlo);
    if (xlo > col + kColumnMargin && xhi < col + 1 - kColumnMargin) {
        // Within one column of cells (a steep edge): every row's part lies
        // inside the same cell, and the stepping cannot leave it.
        float* row = acc + size_t(yFirst) * stride + col;
        const double colFloor = col;
        for (int y = yFirst; y < yEnd; ++y, top += 1, row += stride) {
            const double dy = std::min(top + 1, y1) - std::max(top, y0);
            const double xnext = x + dxdy * dy;
            const double d = dy * dir;
            const double xmf = 0.5 * (x + xnext) - colFloor;
            row[0] += float(d - d * xmf);
            row[1] += float(d * xmf);
            rowHi[y] = std::max(rowHi[y], col + 2);
            rowLo[y] = std::min(rowLo[y], col);
            x = xnext;
        }
        return;
    }
    for (int y = yFirst; y < yEnd; ++y, top += 1) {
        const double dy = std::min(top + 1, y1) - std::max(top, y0);
        // Stepping may round a hair past the box's sides.
        const double xnext = std::min(wd, std::max(0.0, x + dxdy * dy));
        GRasterCells::addSpan(acc + size_t(y) * stride, rowLo[y], rowHi[y], x, xnext, dy * dir);
        x = xnext;
    }
}
} // namespace

// Whether n points (x, y pairs) lie inside the box (none is NaN).
bool GStrokeCells::inside(const double* xy, size_t n) const {
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd(), wh = _mm_set_pd(m_hd, m_wd);
    __m128d in = _mm_cmpeq_pd(zero, zero), in2 = in;
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d p = _mm_loadu_pd(xy + 2 * i), p2 = _mm_loadu_pd(xy + 2 * i + 2);
        in = _mm_and_pd(in, _mm_and_pd(_mm_cmple_pd(zero, p), _mm_cmple_pd(p, wh)));
        in2 = _mm_and_pd(in2, _mm_and_pd(_mm_cmple_pd(zero, p2), _mm_cmple_pd(p2, wh)));
    }
    if (i < n) {
        const __m128d p = _mm_loadu_pd(xy + 2 * i);
        in = _mm_and_pd(in, _mm_and_pd(_mm_cmple_pd(zero, p), _mm_cmple_pd(p, wh)));
    }
    return _mm_movemask_pd(_mm_and_pd(in, in2)) == 3;
#else
    bool in = true;
    for (size_t i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        in &= (x >= 0) & (x <= m_wd) & (y >= 0) & (y <= m_hd);
    }
    return in;
#endif
}

// The edges of one chain summed in one loop: an edge within one row (most
// edges of a thin stroke) or over two (most of the others) without a call.
// A horizontal edge adds zeros (its height is zero): fewer than a test would cost.
void GStrokeCells::addChain(const double* xy, size_t n) {
    if (m_spoiled || n < 2)
        return;
    const double w = m_wd;
    if (!inside(xy, n)) {
        m_spoiled = true; // outside the box (or NaN): the general way
        return;
    }
    float* const acc = m_acc.data();
    int* const rowLo = m_rowLo.data();
    int* const rowHi = m_rowHi.data();
    const size_t stride = m_stride;
    // The part of an edge inside row y, from xa to xb, of signed height d.
    auto span = [&](int y, double xa, double xb, double d) {
        GRasterCells::addSpan(acc + size_t(y) * stride, rowLo[y], rowHi[y], xa, xb, d);
    };
    double x0 = xy[0], y0 = xy[1];
    for (const double *q = xy + 2, *end = xy + 2 * n; q != end; q += 2) {
        const double x1 = q[0], y1 = q[1];
        const int yFirst = int(std::min(y0, y1));
        const double top = yFirst;
        const double ylast = std::max(y0, y1);
        if (ylast <= top + 1) {
            span(yFirst, x0, x1, y1 - y0);
        } else if (ylast <= top + 2) {
            // Over two rows: rows()'s steps, from the top end down.
            double xa = x0, ya = y0, xb = x1, yb = y1, dir = 1;
            if (y0 > y1) {
                xa = x1;
                ya = y1;
                xb = x0;
                yb = y0;
                dir = -1;
            }
            const double dxdy = (xb - xa) / (yb - ya);
            const double mid = top + 1;
            const double xm = std::min(w, std::max(0.0, xa + dxdy * (mid - ya)));
            span(yFirst, xa, xm, (mid - ya) * dir);
            span(yFirst + 1, xm, std::min(w, std::max(0.0, xm + dxdy * (yb - mid))),
                 (yb - mid) * dir);
        } else {
            strokeCellsRows(acc, rowLo, rowHi, stride, m_w, m_h, x0, y0, x1, y1);
        }
        x0 = x1;
        y0 = y1;
    }
}

void GStrokeCells::clear() {
    const int stride = m_w + 2;
    for (int y = 0; y < m_h; ++y) {
        const int lo = m_rowLo[y], hi = std::min(m_rowHi[y], stride);
        if (lo < hi)
            std::memset(m_acc.data() + size_t(y) * stride + lo, 0, sizeof(float) * size_t(hi - lo));
    }
    m_spoiled = false;
}

void GStrokeCells::blend(GImpulseBuffer& buffer, const GColor& color, const GView& view) {
    const int stride = m_w + 2;
    uint8_t* cover = m_cover.data();
    for (int y = 0; y < m_h; ++y) {
        const int lo = m_rowLo[y], hi = std::min(m_rowHi[y], stride);
        if (lo >= hi)
            continue;
        const int dy = m_box.y0 + y;
        GRasterCells::sweepRow(m_acc.data() + size_t(y) * stride, lo, hi, m_w, cover,
                               GRasterCells::level, [&](int x0, int x1) {
                                   buffer.blendSpan(dy, m_box.x0 + x0, m_box.x0 + x1, cover + x0,
                                                    color, view);
                               });
    }
}
