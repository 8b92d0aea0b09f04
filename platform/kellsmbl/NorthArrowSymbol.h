#pragma once

// A north arrow at a point: an arrow of `size` pixels pointing to `angle`
// degrees (0: up), in one of two styles, with an optional outline colour
// and shadow.

#include "SmblSymbol.h"

class __attribute__((visibility("default"))) NorthArrowSymbol : public SmblSymbol {
  public:
    void setType(int type) { m_type = type; }
    void setSize(int size) { m_size = size > 0 ? size : 1; }
    void setAngle(double angle) { m_angle = angle; }
    void setBackground(bool on) { m_background = on; }
    void setBackgroundColor(const GColor& color) { m_backColor = color; }
    void set3D(bool on) { m_threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    int getSize(double& w, double& h, double& dx, double& dy) override;

  protected:
    int drawParts(const SmblParts& parts, int type) override;

  private:
    void drawArrow(double x, double y, const GColor& fill, bool outline);

    int m_type = 1;
    int m_size = 30;
    double m_angle = 0.0;
    bool m_background = false;
    GColor m_backColor{255, 255, 255};
    bool m_threeD = false;
    GColor m_threeDColor{128, 64, 64, 64};
    GColor m_color{0, 0, 0};
};
