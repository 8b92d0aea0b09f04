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
    const double xlo = std::min(x0, x1), xhi = std::max(x0, x1);
    const int col = int(xlo);
    if (xlo > col + kColumnMargin && xhi < col + 1 - kColumnMargin) {
        // Within one column of cells (a steep edge): every row's part lies
        // inside the same cell, and the stepping cannot leave it.
        float* row = m_acc.data() + size_t(yFirst) * size_t(m_w + 2) + col;
        const double colFloor = col;
        for (int y = yFirst; y < yEnd; ++y, top += 1, row += m_w + 2) {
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
