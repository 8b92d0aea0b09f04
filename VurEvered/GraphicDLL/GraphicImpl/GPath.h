#pragma once

#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;

// A shape in device coordinates, built by the graphic and handed to the
// brush and the pen. Reused between calls (clear keeps the storage).
class GPath {
  public:
    enum Op : uint8_t { MOVE, LINE, CURVE, CLOSE };

    void clear() {
        m_ops.clear();
        m_pts.clear();
    }
    bool empty() const { return m_ops.empty(); }
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void close();

    // Appends the path to the context's current path.
    void replay(cairo_t* cr) const;
    // Bounds of the points (control points included); false when empty.
    bool bounds(double& x0, double& y0, double& x1, double& y1) const;

    const std::vector<uint8_t>& ops() const { return m_ops; }
    const std::vector<double>& points() const { return m_pts; }

  private:
    std::vector<uint8_t> m_ops;
    std::vector<double> m_pts;
};
