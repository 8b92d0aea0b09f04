#pragma once

#include <cstdint>
#include <vector>

#include "GIPen.h"
#include "hsGStyle.h"

class GImpulseBuffer;
class GPath;
struct GView;

// A pen: solid strokes through cairo, dashed and dotted patterns walked here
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

    // Drawing, in device coordinates (points as x, y pairs).
    void DrawPoint(GImpulseBuffer* buffer, const GView& view, int x, int y);
    void DrawLineSeg(GImpulseBuffer* buffer, const GView& view, double x1, double y1, double x2,
                     double y2);
    void DrawLine(GImpulseBuffer* buffer, const GView& view, const double* xy, int n);
    void DrawRect(GImpulseBuffer* buffer, const GView& view, double left, double top, double right,
                  double bottom);
    // Rings: counts[i] points each, one after the other in xy.
    void DrawPolygon(GImpulseBuffer* buffer, const GView& view, const double* xy, const int* counts,
                     int rings);
    // Splines and ellipses: solid whatever the type.
    void DrawPath(GImpulseBuffer* buffer, const GView& view, const GPath& path);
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
    // Strokes the path into the coverage (no blending).
    void strokeInto(GImpulseBuffer* buffer, const GPath& path);
    void hairline(GImpulseBuffer* buffer, uint8_t* cov, double x1, double y1, double x2, double y2);
    void pattern(GImpulseBuffer* buffer, double x1, double y1, double x2, double y2, DashState& st);
    void flushPattern(GImpulseBuffer* buffer, const GView& view);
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
};
