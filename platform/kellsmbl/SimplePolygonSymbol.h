#pragma once

// An area filled (solid or hatched, as SimpleFillSymbol) with an optional
// boundary line of its own width, colour, type, cap and join. The fill and
// the boundary each have their own opacity.

#include "SmblSymbol.h"

class __attribute__((visibility("default"))) SimplePolygonSymbol : public SmblSymbol {
  public:
    void setFillColor(const GColor& color) { m_fillColor = color; }
    void setFillType(int type) { m_fillType = type; }
    void setFillInterval(int interval) { m_fillInterval = interval > 0 ? interval : 1; }
    // which: 1 the fill, 2 the boundary, 3 both.
    void setTransparency(double t, int which);
    using SmblSymbol::setTransparency;
    void setBoundaryWidth(int width) { m_boundaryWidth = width > 0 ? width : 1; }
    void setBoundaryColor(const GColor& color) { m_boundaryColor = color; }
    void setBoundaryType(int type) { m_boundaryType = type; }
    void setBoundaryCapType(int cap) { m_boundaryCap = cap; }
    void setBoundaryJoinType(int join) { m_boundaryJoin = join; }
    void setWithBoundary(bool on) { m_withBoundary = on; }

    const GColor& getFillColor() const { return m_fillColor; }
    int getFillType() const { return m_fillType; }
    double getFillOpacity() const { return m_fillOpacity; }
    double getBoundaryOpacity() const { return m_boundaryOpacity; }
    const GColor& getBoundaryColor() const { return m_boundaryColor; }
    bool getWithBoundary() const { return m_withBoundary; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;
    int legendKind() const override { return 3; }

  private:
    GColor m_fillColor{0, 0, 0};
    int m_fillType = 0;
    int m_fillInterval = 6;
    double m_fillOpacity = 1.0;
    double m_boundaryOpacity = 1.0;
    int m_boundaryWidth = 1;
    GColor m_boundaryColor{0, 0, 0};
    int m_boundaryType = 0;
    int m_boundaryCap = 1;
    int m_boundaryJoin = 0;
    bool m_withBoundary = true;
};
