#pragma once

#include <cstdint>
#include <vector>

#include "GView.h"

class GPath;

// Points of a line left out where they do not change it: after a kept
// point a, a tentative point c gives way to the next point p when c, and
// every point it replaced since a, lies within a twentieth of a pixel of
// the segment from a to p (at most 32 in a row). Lines of many points to the
// pixel (coastlines at small scales) then cost their visible turns only.
class GLeaveOut {
  public:
    // Whether p may replace c after a; c is then counted as left out.
    // Inline: it is asked for nearly every point of every shape.
    bool replaces(double ax, double ay, double cx, double cy, double px, double py) {
        return replaces(m_left, m_count, ax, ay, cx, cy, px, py);
    }
    // The same over a run held by the caller: left holds the count points
    // left out so far (room for kMaxLeftOut), count is kept in step. A caller
    // of many points holds the count in a local, which stays in a register.
    static bool replaces(double* left, size_t& count, double ax, double ay, double cx, double cy,
                         double px, double py) {
        if (count >= kMaxLeftOut)
            return false;
        const double vx = px - ax, vy = py - ay;
        const double vv = vx * vx + vy * vy;
        if (!near(ax, ay, px, py, vx, vy, vv, cx, cy))
            return false;
        for (size_t i = 0; i < count; ++i)
            if (!near(ax, ay, px, py, vx, vy, vv, left[2 * i], left[2 * i + 1]))
                return false;
        left[2 * count] = cx;
        left[2 * count + 1] = cy;
        ++count;
        return true;
    }
    // A point was kept: the run of points left out starts anew.
    void reset() { m_count = 0; }

    // At most this many points left out in a row.
    static constexpr size_t kMaxLeftOut = 32;

  private:
    // Within this distance (pixels) of the line kept in their place.
    static constexpr double kTolerance = 0.05;

    // Whether (qx, qy) lies within the tolerance of the segment from a to p,
    // (vx, vy) = p - a and vv its squared length.
    static bool near(double ax, double ay, double px, double py, double vx, double vy, double vv,
                     double qx, double qy) {
        const double tol2 = kTolerance * kTolerance;
        const double wx = qx - ax, wy = qy - ay;
        const double t = wx * vx + wy * vy;
        if (t <= 0)
            return wx * wx + wy * wy <= tol2;
        if (t >= vv) {
            const double dx = qx - px, dy = qy - py;
            return dx * dx + dy * dy <= tol2;
        }
        const double c = vx * wy - vy * wx;
        return c * c <= tol2 * vv;
    }

    double m_left[2 * kMaxLeftOut]; // points left out since the last kept one
    size_t m_count = 0;
};

// Antialiased scan conversion by exact area. Each edge adds, to the cells of
// the rows it crosses, the signed area it leaves to its right; a running sum
// along a row then gives, for every pixel, the winding number integrated over
// the pixel. The fill rule is applied to that sum: non-zero takes its size
// (at most one), even-odd folds it. Where a pixel holds one edge the result
// is the exact part of the pixel inside the shape; where pieces of one shape
// overlap inside a pixel their areas add.
//
// Coordinates are device pixels: pixel (x, y) covers [x, x+1) x [y, y+1).
// Work is bounded by the box given to begin (edges outside it are cut to it
// exactly: a part left of the box still counts for the pixels to its right).
// The scratch rows are kept between shapes, so a raster owned by one buffer
// allocates only when a larger box comes.
class GRaster {
  public:
    // Starts a shape whose coverage is wanted inside box (device pixels).
    void begin(const GBox& box);
    // The box begin was given.
    const GBox& box() const { return m_box; }
    // Adds a path's contours (curves flattened within 0.1 pixel, points of
    // lines left out as GLeaveOut allows); each contour is closed.
    void addPath(const GPath& path);
    // Adds one edge.
    void addLine(double x0, double y0, double x1, double y1);
    // Adds a cubic from (x0, y0) through c (its two control points and its
    // end), flattened within 0.1 pixel.
    void addCurve(double x0, double y0, const double* c);
    // Writes the shape's coverage (0-255) over the box into mask (one byte a
    // pixel, rows of stride bytes, the mask's origin at device 0, 0),
    // composed over what the mask holds; clears the scratch rows. The box of
    // pixels really touched is returned (empty when none).
    GBox finish(uint8_t* mask, int stride, bool evenOdd);
    // The same coverage handed out a run at a time: sink gets each run
    // [x0, x1) of covered device pixels of row y, with their coverage
    // (cov[0] is pixel x0's). Clears the scratch rows.
    using RowSink = void (*)(void* ctx, int y, int x0, int x1, const uint8_t* cov);
    GBox finish(RowSink sink, void* ctx, bool evenOdd);

    // The shape's coverage under the non-zero rule handed to `out` cell by
    // cell where edges lie and a stretch at a time inside the shape, without
    // a row of coverage in between: out.row(y, x0, x1) gives what the pixels
    // of device row y are reached by (x0, x1 bound the row's edges),
    // out.pixel(that, x, c) takes device pixel
    // x's coverage c (1-255) and out.run(that, x0, x1, c) the same coverage
    // over [x0, x1); out.ahead(y, x0, x1) is told of the pixels a row's
    // edges span a few rows before the row is swept. Clears the scratch
    // rows. Defined in GRasterSweep.h.
    template <class Out> void sweep(Out& out);

    // The number of lines a cubic from (x0, y0) through c (its two control
    // points and its end) is cut into to stay within 0.1 pixel, and its
    // point at parameter t.
    static int curveSteps(double x0, double y0, const double* c);
    static void curvePoint(double x0, double y0, const double* c, double t, double& x, double& y);

  private:
    template <bool EvenOdd> GBox finishRule(RowSink sink, void* ctx);
    struct Rows;
    struct Walk;
    template <bool Inside> void addPathAs(const GPath& path);
    template <bool Inside>
    size_t lineRun(const Rows& rows, Walk& walk, const uint8_t* ops, size_t i, size_t nOps);
    template <bool Inside> void edge(const Rows& rows, double x0, double y0, double x1, double y1);
    template <bool Inside> void cell(double x0, double y0, double x1, double y1);
    template <bool Inside> void cellRows(double x0, double y0, double x1, double y1);
    void span(int y, double x, double xnext, double d);
    void clipped(double x0, double y0, double x1, double y1);

    GBox m_box;
    int m_w = 0, m_h = 0;
    std::vector<float> m_acc;     // (m_w + 2) cells a row
    std::vector<int> m_rowLo;     // first touched cell of each row
    std::vector<int> m_rowHi;     // one past the last
    std::vector<uint8_t> m_cover; // one row's coverage
};
