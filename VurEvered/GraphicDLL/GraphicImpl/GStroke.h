#pragma once

#include <cstddef>
#include <vector>

#include "GRaster.h"
#include "GStrokeCells.h"

class GPath;

// Antialiased strokes as outlines for GRaster's non-zero rule. Each contour
// of a path becomes one closed outline: the left sides of its segments
// forward, the end cap, the right sides backward, the start cap (a closed
// contour gives two loops and no caps). At every join the outer side follows
// the join (miter, arc or bevel) and the inner side runs through the vertex
// itself; the outline is then the sum of the segments' rectangles, the
// joins' wedges and the caps, all turning the same way, whose edges shared
// between two pieces cancel and so are never added. The winding number is
// one or more over the whole stroke and zero outside it.
//
// The raster sums areas inside a pixel before the rule is applied: where
// pieces overlap inside one pixel (the inner corner of a sharp join, a line
// crossing itself) their areas add, so such a pixel is a little darker than
// the exact union would make it. So that lines of many points to the pixel
// (coastlines at small scales) neither pile up such overlaps nor pay for
// turns nobody sees, points are left out as GLeaveOut allows.
class GStroke {
  public:
    enum Cap { CAP_BUTT, CAP_ROUND, CAP_SQUARE };
    enum Join { JOIN_MITER, JOIN_ROUND, JOIN_BEVEL };

    // The pen: full width (device pixels), cap, join and the miter limit
    // (the longest miter as a multiple of the width; sharper joins are
    // bevelled).
    void setStyle(double width, Cap cap, Join join, double miterLimit);
    // How far from the path the stroke can reach.
    double reach() const;
    // Adds the outline of the stroke of the path's first `ops` operations,
    // every point moved by (dx, dy), to the raster (curves flattened within
    // 0.1 pixel). Round caps of a contour without length draw a dot;
    // square and butt caps draw nothing there.
    void add(GRaster& raster, const GPath& path, size_t ops, double dx = 0, double dy = 0);
    // The same outline into the stroke's own cells (see GStrokeCells), the
    // points moved by (dx, dy) into the box's coordinates.
    void add(GStrokeCells& cells, const GPath& path, size_t ops, double dx, double dy);
    // The cells kept from stroke to stroke for that.
    GStrokeCells& cells() { return m_ownCells; }

  private:
    void outline(const GPath& path, size_t ops, double dx, double dy);
    // A contour's points while they are added: n of them at xy, room for
    // that many.
    struct Points {
        double* xy;
        size_t n, room;
    };
    // Adds a point to the contour (see outline()).
    [[gnu::always_inline]] inline void point(Points& pts, double x, double y);
    void contour(bool closed);
    void join(double px, double py, size_t a, size_t b, bool left, double dot);
    // Whether the sides of segments a and b meet at their crossing on one
    // side: (mx, my) from the vertex; cross and dot of their directions.
    [[gnu::always_inline]] inline bool meet(size_t a, size_t b, bool left, double& mx, double& my,
                                            double& cross, double& dot) const;
    // One step of an arc and the steps of a full turn (a bound).
    struct ArcStep {
        double cos = 0, sin = 1;
        int maxSteps = 4;
    };
    // The largest step whose chord stays within `tolerance` of a circle of
    // radius h, at most a quarter turn.
    static ArcStep arcStep(double h, double tolerance);
    void arc(double px, double py, double ax, double ay, double bx, double by, const ArcStep& step);
    void cap(double px, double py, double ax, double ay);
    // The outline's points are gathered a loop at a time and handed to the
    // raster or the cells in one call: from() starts a loop, to() adds its
    // next point, room() makes room for the points of one corner or cap.
    void from(double x, double y);
    [[gnu::always_inline]] inline void to(double x, double y) {
        m_out[0] = x;
        m_out[1] = y;
        m_out += 2;
    }
    [[gnu::always_inline]] inline void room() {
        if (m_out > m_outLast)
            flush(true);
    }
    // Hands the points gathered to the raster or the cells; the last one
    // starts the points gathered next when keepLast.
    void flush(bool keepLast);

    double m_h = 0.5; // half the width
    Cap m_cap = CAP_BUTT;
    Join m_join = JOIN_ROUND;
    double m_miter = 2;
    double m_styledWidth = -1; // the width the arc step was found for
    ArcStep m_capStep;         // the arcs of caps and dots
    ArcStep m_joinStep;        // the arcs of round joins

    GRaster* m_raster = nullptr;
    GStrokeCells* m_cells = nullptr; // instead of the raster
    GStrokeCells m_ownCells;
    double m_sx = 0, m_sy = 0;   // the loop's start
    std::vector<double> m_chain; // the loop's points so far, x, y pairs
    double* m_out = nullptr;     // where the next one goes
    double* m_outLast = nullptr; // beyond this, room() makes room
    std::vector<double> m_pts;   // a contour's points, x, y pairs
    size_t m_n = 0;              // how many
    std::vector<double> m_dirs;  // its segments' unit directions
    std::vector<double> m_lens;  // and lengths
    GLeaveOut m_leaveOut;
};
