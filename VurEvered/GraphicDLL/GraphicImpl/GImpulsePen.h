#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "GIPen.h"
#include "hsGStyle.h"

class GImpulseBuffer;
class GPath;
struct GView;

// A pen: antialiased strokes as outlines scan-converted by the library's own
// raster, the others through cairo; dashed and dotted patterns walked here
// with the phase carried from segment to segment. Width 0 is the thinnest
// line: one pixel, drawn here when antialiasing is off.
class GImpulsePen : public GIPen {
  public:
    explicit GImpulsePen(EThickLinesMode mode);
    ~GImpulsePen() override;

    void setType(EPenType type, GColor& color, int width, bool antialias, int dashSize) override;
    void setType(EPenType type) override;
    void setCapType(ECapType cap) override;
    void setJoinType(EJoinType join) override;
    GColor getColor() override;
    void setColor(GColor& color) override;
    int getWidth() override;
    void setWidth(int width) override;
    void setAntialiasing(bool on) override;
    bool getAntialiasing() override;
    int getDashSize() override;
    void setDashSize(int size) override;

    // Drawing, in device coordinates. The graphic builds each shape once
    // and hands the same path to the brush and then to the pen.
    void DrawPoint(GImpulseBuffer* buffer, const GView& view, int x, int y);
    void DrawLineSeg(GImpulseBuffer* buffer, const GView& view, double x1, double y1, double x2,
                     double y2);
    // An open polyline of n points (x, y pairs).
    void DrawLine(GImpulseBuffer* buffer, const GView& view, const double* xy, int n);
    // The rectangle's path: (left, top), (right, top), (right, bottom),
    // (left, bottom), closed. The dashed types walk these sides in this
    // order, unclipped.
    void DrawRect(GImpulseBuffer* buffer, const GView& view, const GPath& rect);
    // Closed rings, each a contour of the path. The dashed types walk the
    // first ring, clipping each side to the buffer.
    void DrawPolygon(GImpulseBuffer* buffer, const GView& view, const GPath& rings);
    // A three-point polygon.
    void DrawTriangle(GImpulseBuffer* buffer, const GView& view, const GPath& triangle);
    // Cubic paths, stroked solid whatever the type, closed for the call: a
    // Bezier chain (its area's outline too) and an ellipse.
    void DrawSpline(GImpulseBuffer* buffer, const GView& view, const GPath& cubic);
    void DrawEllipse(GImpulseBuffer* buffer, const GView& view, const GPath& ellipse);
    // An arc given as its wedge (the arc, then a line to the centre, closed):
    // DrawArc strokes the arc alone, DrawPie the closed wedge.
    void DrawArc(GImpulseBuffer* buffer, const GView& view, const GPath& wedge);
    void DrawPie(GImpulseBuffer* buffer, const GView& view, const GPath& wedge);
    void flushCache() {}

    EPenType type() const { return m_type; }
    const hsGStyle& style() const { return m_style; }

  private:
    struct DashState {
        double dashLeft = 0, gapLeft = 0;
        int phase = 0;
    };
    bool dashed() const { return m_type >= PT_DASH && m_type <= PT_DASHDOTDOTDOT; }
    double strokeWidth() const;
    // Strokes the path (its first `ops` operations) into the coverage (no
    // blending).
    // Strokes the path's first `ops` operations into the buffer's coverage;
    // given a view, an antialiased stroke alone in the coverage is blended
    // row by row as it is scan-converted instead.
    void strokeInto(GImpulseBuffer* buffer, const GPath& path, size_t ops = SIZE_MAX,
                    const GView* view = nullptr);
    // Solid stroke of a cubic path, closed for the call.
    void strokeClosed(GImpulseBuffer* buffer, const GView& view, const GPath& path, size_t ops);
    void hairline(GImpulseBuffer* buffer, uint8_t* cov, double x1, double y1, double x2, double y2);
    void pattern(GImpulseBuffer* buffer, double x1, double y1, double x2, double y2, DashState& st);
    void flushPattern(GImpulseBuffer* buffer, const GView& view);
    GColor color8() const;
    // A segment clipped to the buffer; false when nothing of it is inside.
    bool clip(GImpulseBuffer* buffer, double& x1, double& y1, double& x2, double& y2) const;

    GColor16 m_color; // attribute colour, 16 bits a channel
    unsigned m_attrFlags = 0;
    hsGStyle m_style;
    EPenType m_type = PT_SOLID;
    int m_dashSize = 4;
    EThickLinesMode m_thickLinesMode;

    // Dashes and dots gathered by one drawing call.
    std::vector<double> m_dashes;
    GPath* m_scratch = nullptr; // reused between calls
    std::vector<int> m_dots;
    std::vector<double> m_contour; // a dashed ring's vertices
};
