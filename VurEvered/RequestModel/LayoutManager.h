#pragma once

// Places objects given in image pixels inside the layout area: pixel y
// grows upward from the bottom edge; "top" and "right" measure an object's
// distance from the top and right edges.

class IOruFeature;

// Alignment bits: the low byte horizontal, the next byte vertical.
enum {
    LAYOUT_LEFT = 1,
    LAYOUT_RIGHT = 2,
    LAYOUT_CENTER = 4,
    LAYOUT_TOP = 1 << 8,
    LAYOUT_BOTTOM = 2 << 8,
    LAYOUT_MIDDLE = 4 << 8,
    LAYOUT_DEFAULT = LAYOUT_BOTTOM | LAYOUT_LEFT, // 513
};

class CLayoutManager {
  public:
    CLayoutManager(int alignment, double width, double height)
        : m_alignment(alignment), m_width(width), m_height(height) {}

    // Moves (x, y) of an object of w x h pixels to its place, then by the
    // offsets (dx, dy).
    void alignXY(double w, double h, double dx, double dy, double& x, double& y) const;
    // A new feature whose multipoint, polyline or polygon has every point
    // aligned (an empty feature for another geometry kind); null when the
    // feature has no geometry.
    IOruFeature* alignFeature(double w, double h, double dx, double dy, IOruFeature* feature) const;

  private:
    int m_alignment;
    double m_width;
    double m_height;
};
