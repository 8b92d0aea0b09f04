#include "GPath.h"

#include <algorithm>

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

void GPath::moveTo(double x, double y) {
    m_ops.push_back(MOVE);
    m_pts.push_back(safe(x));
    m_pts.push_back(safe(y));
}

void GPath::lineTo(double x, double y) {
    m_ops.push_back(LINE);
    m_pts.push_back(safe(x));
    m_pts.push_back(safe(y));
}

void GPath::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    m_ops.push_back(CURVE);
    m_pts.insert(m_pts.end(), {safe(x1), safe(y1), safe(x2), safe(y2), safe(x3), safe(y3)});
}

void GPath::close() {
    m_ops.push_back(CLOSE);
}

void GPath::replay(cairo_t* cr) const {
    const double* p = m_pts.data();
    for (uint8_t op : m_ops) {
        switch (op) {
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
    x0 = x1 = m_pts[0];
    y0 = y1 = m_pts[1];
    for (size_t i = 2; i + 1 < m_pts.size(); i += 2) {
        x0 = std::min(x0, m_pts[i]);
        x1 = std::max(x1, m_pts[i]);
        y0 = std::min(y0, m_pts[i + 1]);
        y1 = std::max(y1, m_pts[i + 1]);
    }
    return true;
}
