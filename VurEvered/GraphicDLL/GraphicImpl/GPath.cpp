#include "GPath.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

namespace {
// cairo keeps coordinates in 24.8 fixed point: far-off values are held back
// to a range it represents (NaN becomes 0).
inline double safe(double v) {
    const double lim = 1e6;
    if (!(v == v))
        return 0;
    return v < -lim ? -lim : (v > lim ? lim : v);
}
} // namespace

void GPath::addPoint(double x, double y) {
    x = safe(x);
    y = safe(y);
    if (m_pts.empty()) {
        m_x0 = m_x1 = x;
        m_y0 = m_y1 = y;
    } else {
        m_x0 = std::min(m_x0, x);
        m_x1 = std::max(m_x1, x);
        m_y0 = std::min(m_y0, y);
        m_y1 = std::max(m_y1, y);
    }
    m_pts.push_back(x);
    m_pts.push_back(y);
}

void GPath::moveTo(double x, double y) {
    m_ops.push_back(MOVE);
    addPoint(x, y);
}

void GPath::lineTo(double x, double y) {
    m_ops.push_back(LINE);
    addPoint(x, y);
}

void GPath::addContour(const double* xy, size_t n, bool closed) {
    if (n > 0) {
        const size_t ops = m_ops.size(), pts = m_pts.size();
        m_ops.resize(ops + n, LINE);
        m_ops[ops] = MOVE;
        m_pts.resize(pts + 2 * n);
        double* out = m_pts.data() + pts;
        double x0 = m_x0, y0 = m_y0, x1 = m_x1, y1 = m_y1;
        if (pts == 0) {
            x0 = x1 = safe(xy[0]);
            y0 = y1 = safe(xy[1]);
        }
        // Bounds by selections, as addPoint's min and max take them.
        for (size_t i = 0; i < n; ++i) {
            const double x = safe(xy[2 * i]), y = safe(xy[2 * i + 1]);
            out[2 * i] = x;
            out[2 * i + 1] = y;
            x0 = x < x0 ? x : x0;
            x1 = x1 < x ? x : x1;
            y0 = y < y0 ? y : y0;
            y1 = y1 < y ? y : y1;
        }
        m_x0 = x0;
        m_y0 = y0;
        m_x1 = x1;
        m_y1 = y1;
    }
    if (closed)
        m_ops.push_back(CLOSE);
}

bool GPath::addMappedContour(const GPoint* points, size_t n, const Mapping& m, bool closed) {
    if (n > 0) {
        const size_t pts = m_pts.size();
        m_pts.resize(pts + 2 * n);
        double* out = m_pts.data() + pts;
        bool finite = true;
        double x0 = m_x0, y0 = m_y0, x1 = m_x1, y1 = m_y1;
        if (pts == 0) {
            // The bounds start from the first point (as it will be held).
            const GPoint& p = points[0];
            x0 = x1 = safe(m.scaled ? (p.x - m.e1) * m.sx : p.x);
            y0 = y1 = safe(m.scaled ? m.h - (p.y - m.e2) * m.sy : m.h - p.y);
        }
        // The arithmetic of mapping point by point, then that of
        // addContour, in one pass.
        auto put = [&](size_t i, double dx, double dy) {
            finite = finite && std::isfinite(dx) && std::isfinite(dy);
            const double x = safe(dx), y = safe(dy);
            out[2 * i] = x;
            out[2 * i + 1] = y;
            x0 = x < x0 ? x : x0;
            x1 = x1 < x ? x : x1;
            y0 = y < y0 ? y : y0;
            y1 = y1 < y ? y : y1;
        };
        if (m.scaled) {
            for (size_t i = 0; i < n; ++i)
                put(i, (points[i].x - m.e1) * m.sx, m.h - (points[i].y - m.e2) * m.sy);
        } else {
            for (size_t i = 0; i < n; ++i)
                put(i, points[i].x, m.h - points[i].y);
        }
        if (!finite) {
            m_pts.resize(pts);
            return false;
        }
        const size_t ops = m_ops.size();
        m_ops.resize(ops + n, LINE);
        m_ops[ops] = MOVE;
        m_x0 = x0;
        m_y0 = y0;
        m_x1 = x1;
        m_y1 = y1;
    }
    if (closed)
        m_ops.push_back(CLOSE);
    return true;
}

void GPath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    m_ops.push_back(CURVE);
    addPoint(x1, y1);
    addPoint(x2, y2);
    addPoint(x3, y3);
}

void GPath::close() {
    m_ops.push_back(CLOSE);
}

void GPath::replay(cairo_t* cr, size_t ops) const {
    const double* p = m_pts.data();
    const size_t n = std::min(ops, m_ops.size());
    for (size_t i = 0; i < n; ++i) {
        switch (m_ops[i]) {
        case MOVE:
            cairo_move_to(cr, p[0], p[1]);
            p += 2;
            break;
        case LINE:
            cairo_line_to(cr, p[0], p[1]);
            p += 2;
            break;
        case CURVE:
            cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
            p += 6;
            break;
        default:
            cairo_close_path(cr);
            break;
        }
    }
}

bool GPath::bounds(double& x0, double& y0, double& x1, double& y1) const {
    if (m_pts.empty())
        return false;
    x0 = m_x0;
    y0 = m_y0;
    x1 = m_x1;
    y1 = m_y1;
    return true;
}

void GPath::firstContour(std::vector<double>& xy) const {
    xy.clear();
    const double* p = m_pts.data();
    for (size_t i = 0; i < m_ops.size(); ++i) {
        const uint8_t op = m_ops[i];
        if (op == MOVE && i > 0)
            break;
        if (op == MOVE || op == LINE) {
            xy.push_back(p[0]);
            xy.push_back(p[1]);
            p += 2;
        } else if (op == CURVE) {
            p += 6;
        }
    }
}
