#pragma once

#include "GIBrush.h"
#include "hsGStyle.h"

typedef struct _cairo_surface cairo_surface_t;
class GImpulseBuffer;
class GPath;
struct GView;
struct GBox;

// A brush: solid fills through cairo; hatches, image tiles and gradients
// drawn over the visible part of the shape with that part as their mask.
class GImpulseBrush : public GIBrush {
  public:
    GImpulseBrush();
    ~GImpulseBrush() override;

    void setSolid(GColor& color, bool antialias) override;
    void setHatched(EBrushHType type, GColor& color, int interval) override;
    void setImage(GImage* image, bool antialias, bool filter) override;
    void setGradient(EGradientType type, GColor& c1, GColor& c2) override;
    void setColor(GColor& color) override;
    GColor getColor() override;
    void setAntialiasing(bool on) override;
    bool getAntialiasing() override;
    void setInterval(int interval) override;
    int getInterval() override;
    GImage* getImage() override;
    void setScale(double scale) override;
    double getScale() override;

    // Fills of the shapes the graphic draws, each given as the one path the
    // graphic built for it (device coordinates, non-zero winding rule).
    void FillRectangle(GImpulseBuffer* buffer, const GView& view, const GPath& rect);
    void FillTriangle(GImpulseBuffer* buffer, const GView& view, const GPath& triangle);
    void FillPolygon(GImpulseBuffer* buffer, const GView& view, const GPath& rings);
    void FillSpline(GImpulseBuffer* buffer, const GView& view, const GPath& cubic);
    void FillEllipse(GImpulseBuffer* buffer, const GView& view, const GPath& ellipse);
    // The arc's wedge (the arc, a line to the centre, closed).
    void FillPie(GImpulseBuffer* buffer, const GView& view, const GPath& wedge);
    void flushCache();

    int kind() const { return m_kind; }

  private:
    // Fills any closed shape: what every fill above does.
    void Fill(GImpulseBuffer* buffer, const GView& view, const GPath& path);
    void fillSolid(GImpulseBuffer* buffer, const GView& view, const GPath& path);
    void hatch(GImpulseBuffer* buffer, const GView& view, const GBox& box);
    void dither(GImpulseBuffer* buffer, const GView& view, const GBox& box);
    void tile(GImpulseBuffer* buffer, const GView& view, const GBox& box);
    void gradient(GImpulseBuffer* buffer, const GView& view, const GBox& box);
    cairo_surface_t* imageSurface();

    int m_kind = 0;
    GColor16 m_solid;
    unsigned m_solidFlags = 0;
    hsGStyle m_solidStyle;
    EBrushHType m_hatchType = BH_FDIAGONAL;
    GColor16 m_hatchColor;
    hsGStyle m_hatchStyle;
    int m_interval = 10;
    double m_scale = 1.0;
    GImage* m_image = nullptr;
    unsigned m_imageFlags = 0;
    cairo_surface_t* m_imageSurface = nullptr;
    unsigned m_surfaceFlags = 0;
    EGradientType m_gradientType = GR_DIAGONAL_DOWN;
    GColor16 m_color1, m_color2;
    unsigned m_gradientFlags = 0;
    hsGStyle m_gradientStyle;
};
