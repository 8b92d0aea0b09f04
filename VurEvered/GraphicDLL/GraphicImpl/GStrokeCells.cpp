#include "GStrokeCells.h"

#include <cmath>
#include <cstring>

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

// Most edges of a thin stroke lie within one row and most of those within
// one cell: they take the short way here (GRasterCells::addSpan's steps for
// one cell), the others a call. A horizontal edge adds nothing (its height
// is zero).
void GStrokeCells::addChain(const double* xy, size_t n) {
    if (m_spoiled || n < 2)
        return;
    const double w = m_wd, h = m_hd;
    bool inside = true;
    for (size_t i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        inside &= (x >= 0) & (x <= w) & (y >= 0) & (y <= h);
    }
    if (!inside) {
        m_spoiled = true; // outside the box (or NaN): the general way
        return;
    }
    float* const acc = m_acc.data();
    int* const rowLo = m_rowLo.data();
    int* const rowHi = m_rowHi.data();
    const size_t stride = m_stride;
    double x0 = xy[0], y0 = xy[1];
    for (size_t i = 1; i < n; ++i) {
        const double x1 = xy[2 * i], y1 = xy[2 * i + 1];
        const int yFirst = int(std::min(y0, y1));
        const double d = y1 - y0;
        if (std::max(y0, y1) > yFirst + 1) {
            rows(x0, y0, x1, y1);
        } else if (d != 0) {
            const double lo = std::min(x0, x1), hi = std::max(x0, x1);
            const int lx = int(lo);
            const double loFloor = lx;
            if (hi <= loFloor + 1) {
                const double xmf = 0.5 * (x0 + x1) - loFloor;
                float* row = acc + size_t(yFirst) * stride;
                row[lx] += float(d - d * xmf);
                row[lx + 1] += float(d * xmf);
                rowHi[yFirst] = std::max(rowHi[yFirst], lx + 2);
                rowLo[yFirst] = std::min(rowLo[yFirst], lx);
            } else {
                cells(yFirst, x0, x1, d);
            }
        }
        x0 = x1;
        y0 = y1;
    }
}

void GStrokeCells::cells(int y, double x0, double x1, double d) {
    span(y, x0, x1, d);
}

// An edge over several rows (inside the box).
void GStrokeCells::rows(double x0, double y0, double x1, double y1) {
    if (y0 == y1)
        return;
    double dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const double w = m_w;
    double x = x0;
    const int yFirst = int(y0);
    int yEnd = int(y1);
    if (yEnd < y1)
        ++yEnd;
    yEnd = std::min(m_h, yEnd);
    const double dxdy = (x1 - x0) / (y1 - y0);
    double top = yFirst;
    if (yEnd == yFirst + 2) {
        // Two rows (most edges of thin strokes that are not in one): the
        // steps of the loop below without the loop.
        const double mid = top + 1;
        const double xm = std::min(w, std::max(0.0, x0 + dxdy * (mid - y0)));
        span(yFirst, x0, xm, (mid - y0) * dir);
        span(yFirst + 1, xm, std::min(w, std::max(0.0, xm + dxdy * (y1 - mid))), (y1 - mid) * dir);
        return;
    }
    const double xlo = std::min(x0, x1), xhi = std::max(x0, x1);
    const int col = int(xlo);
    if (xlo > col + kColumnMargin && xhi < col + 1 - kColumnMargin) {
        // Within one column of cells (a steep edge): every row's part lies
        // inside the same cell, and the stepping cannot leave it.
        float* row = m_acc.data() + size_t(yFirst) * m_stride + col;
        const double colFloor = col;
        for (int y = yFirst; y < yEnd; ++y, top += 1, row += m_stride) {
            const double dy = std::min(top + 1, y1) - std::max(top, y0);
            const double xnext = x + dxdy * dy;
            const double d = dy * dir;
            const double xmf = 0.5 * (x + xnext) - colFloor;
            row[0] += float(d - d * xmf);
            row[1] += float(d * xmf);
            int& rowHi = m_rowHi[y];
            rowHi = std::max(rowHi, col + 2);
            int& rowLo = m_rowLo[y];
            rowLo = std::min(rowLo, col);
            x = xnext;
        }
        return;
    }
    for (int y = yFirst; y < yEnd; ++y, top += 1) {
        const double dy = std::min(top + 1, y1) - std::max(top, y0);
        // Stepping may round a hair past the box's sides.
        const double xnext = std::min(w, std::max(0.0, x + dxdy * dy));
        span(y, x, xnext, dy * dir);
        x = xnext;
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
