#pragma once

// A fixed text drawn at a point (acetate texts): aligned around the point,
// rotated, with halo, glow, shadow or a box.

#include "SmblSymbol.h"
#include "SmblText.h"

class __attribute__((visibility("default"))) TextMarkerSymbol : public SmblSymbol {
  public:
    void setText(const COruUString& text) { m_string = text; }
    void setFont(const COruUString& name) { m_text.font = name; }
    void setFontColor(const GColor& color) { m_text.color = color; }
    void setStyle(int style) { m_text.style = style; }
    void setBlockout(bool on) { m_text.blockout = on; }
    void setBlockoutColor(const GColor& color) { m_text.blockoutColor = color; }
    void setBackground(bool on) { m_text.background = on; }
    void setBackColor(const GColor& color) { m_text.backColor = color; }
    void setGlowing(bool on) { m_text.glowing = on; }
    void setGlowColor(const GColor& color) { m_text.glowColor = color; }
    void set3D(bool on) { m_text.threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    void setInterval(int interval) { m_interval = interval; }
    void setSize(int size) { m_text.size = size > 0 ? size : 1; }
    // 0 none, 1 all upper, 2 all lower, 3 title caps.
    void setPrintMode(int mode) { m_printMode = mode; }
    // 0 left, 1 centre, 2 right of the point.
    void setHAlignment(int a) { m_hAlign = a; }
    // 0 top, 1 centre, 2 bottom: where the point is on the text.
    void setVAlignment(int a) { m_vAlign = a; }
    void setAngle(double angle) { m_angle = angle; }
    // Width and height of the text in pixels; the offsets of its lower-left
    // corner from the point.
    int getSize(double& w, double& h, double& dx, double& dy) override;

    const COruUString& getText() const { return m_string; }
    const SmblText& text() const { return m_text; }
    int getPrintMode() const { return m_printMode; }
    int getHAlignment() const { return m_hAlign; }
    int getVAlignment() const { return m_vAlign; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;

  private:
    COruUString printed() const;

    COruUString m_string;
    SmblText m_text;
    int m_interval = 0;
    int m_printMode = 0;
    int m_hAlign = 0;
    int m_vAlign = 2;
    double m_angle = 0.0;
};
