#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "GPoint.h"

typedef struct _cairo cairo_t;

// Storage whose new places are left as they are when a vector grows (a
// contour's points are all written as soon as their room is made).
template <class T> struct GPathStorage : std::allocator<T> {
    template <class U> struct rebind { using other = GPathStorage<U>; };
    GPathStorage() = default;
    template <class U> GPathStorage(const GPathStorage<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// A shape in device coordinates, built once by the graphic and handed to the
// brush and then the pen. Reused between calls (clear keeps the storage).
// Its bounds are kept as points are added.
class GPath {
  public:
    enum Op : uint8_t { MOVE, LINE, CURVE, CLOSE };

    void clear() {
        m_ops.clear();
        m_pts.clear();
    }
    size_t opCount() const { return m_ops.size(); }
    bool empty() const { return m_ops.empty(); }
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void close();
    // Appends n cubics given by their control points and ends, 3 n points
    // (x, y pairs): as curveTo one by one, in one step.
    void curvesTo(const double* xy, size_t n);
    // Appends a contour of n points (x, y pairs): a move, lines to the
    // others and, when `closed`, a close; as moveTo, lineTo and close one
    // by one, in one step.
    void addContour(const double* xy, size_t n, bool closed);
    // The mapping to device coordinates of points given in map units:
    // x' = (x - e1) * sx and y' = h - (y - e2) * sy, or, unscaled, x' = x
    // and y' = h - y.
    struct Mapping {
        bool scaled;
        double e1, e2, sx, sy, h;
    };
    // Appends a contour of n points taken through the mapping, as
    // addContour appends the mapped points, without an array of them in
    // between. False, and the path as it was, when a mapped coordinate is
    // not finite.
    bool addMappedContour(const GPoint* points, size_t n, const Mapping& m, bool closed);

    // Appends the path (its first `ops` operations) to the context's
    // current path.
    void replay(cairo_t* cr, size_t ops = SIZE_MAX) const;
    // Bounds of the points (control points included); false when empty.
    bool bounds(double& x0, double& y0, double& x1, double& y1) const;
    // The vertices of the first contour (its move and line points), x, y
    // pairs: what the dashed pens walk.
    void firstContour(std::vector<double>& xy) const;

    const std::vector<uint8_t>& ops() const { return m_ops; }
    using Points = std::vector<double, GPathStorage<double>>;
    const Points& points() const { return m_pts; }

  private:
    void addPoint(double x, double y);
    // Appends n points (x, y pairs) and takes them into the bounds.
    void appendPoints(const double* xy, size_t n);
    // Writes the point, held back to the range kept, at out and takes it
    // into the bounds (which hold a point already).
    inline void hold(double x, double y, double* out);

    std::vector<uint8_t> m_ops;
    Points m_pts;
    double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
};
