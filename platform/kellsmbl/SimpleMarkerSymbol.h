#pragma once

// A point drawn as a geometric marker: circle, square, triangle, cross or
// star, in a colour, with an optional outline and a 3D shadow.

#include "SmblSymbol.h"

class __attribute__((visibility("default"))) SimpleMarkerSymbol : public SmblSymbol {
  public:
    enum { CIRCLE = 0, SQUARE = 1, TRIANGLE = 2, CROSS = 3, STAR = 4 };

    void setColor(const GColor& color) { m_color = color; }
    void setType(int type) { m_type = type; }
    void setSize(int size) { m_size = size > 0 ? size : 1; }
    void set3D(bool on) { m_threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    void setOutline(bool on) { m_outline = on; }
    void setOutlineColor(const GColor& color) { m_outlineColor = color; }
    int getSize(double& w, double& h, double& dx, double& dy) override;

    const GColor& getColor() const { return m_color; }
    int getType() const { return m_type; }
    int getSizeValue() const { return m_size; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;

  private:
    void drawMarker(double x, double y, const GColor& color, bool outline);

    GColor m_color{0, 0, 0};
    int m_type = CIRCLE;
    int m_size = 6;
    bool m_threeD = false;
    GColor m_threeDColor{128, 64, 64, 64};
    bool m_outline = false;
    GColor m_outlineColor{0, 0, 0};
};
