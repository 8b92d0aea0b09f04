#pragma once

// A scale bar at a point: a bar of alternating segments standing for a
// distance in scale units (a given distance, or the distance a given
// screen length covers, rounded), with the distance and unit written above.

#include <unicode/numfmt.h>

#include "SmblSymbol.h"
#include "SmblText.h"

class __attribute__((visibility("default"))) ScaleBarSymbol : public SmblSymbol {
  public:
    ~ScaleBarSymbol() override;
    // Keeps a copy of the format the distance is written with (null: plain
    // digits).
    void setNumberFormat(const icu::NumberFormat* format);
    void setBarWidth(int width) { m_barWidth = width > 0 ? width : 1; }
    void setBarTransparency(double t) { m_barOpacity = t < 0 ? 0 : t > 1 ? 1 : t; }
    void setTextTransparency(double t) { m_textOpacity = t < 0 ? 0 : t > 1 ? 1 : t; }
    void setFont(const COruUString& name) { m_text.font = name; }
    void setStyle(int style) { m_text.style = style; }
    // 1 geodesic (distances along the ground at the bar's latitude).
    void setMode(int mode) { m_mode = mode; }
    void setFontColor(const GColor& color) { m_text.color = color; }
    void setBarColor(const GColor& color) { m_barColor = color; }
    void setMapUnits(int units) { m_mapUnits = units; }
    void setScaleUnits(int units) { m_scaleUnits = units; }
    void setBackground(bool on) { m_text.background = on; }
    void setBackColor(const GColor& color) { m_text.backColor = color; }
    void setSize(int size) { m_text.size = size > 0 ? size : 1; }
    void setDistance(double distance, int precision);
    void setScreenLength(int length, double round, int precision);
    void applyChanges() {}
    int getSize(double& w, double& h, double& dx, double& dy) override;

    int getMapUnits() const { return m_mapUnits; }
    int getScaleUnits() const { return m_scaleUnits; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;

  private:
    // The bar's distance (scale units) and length (pixels) at latitude `y`.
    void measure(double y, double& distance, double& pixels) const;

    icu::NumberFormat* m_format = nullptr;
    SmblText m_text;
    int m_barWidth = 5;
    double m_barOpacity = 1.0, m_textOpacity = 1.0;
    int m_mode = 0;
    GColor m_barColor{0, 0, 0};
    int m_mapUnits = 1;
    int m_scaleUnits = 6;
    double m_distance = 0.0;
    int m_screenLength = 100;
    double m_round = 0.0;
    int m_precision = 0;
};
