#pragma once

// A line with ticks across it at a fixed interval (railways and the like):
// the line in the foreground colour, the ticks as wide as the symbol.

#include "SmblSymbol.h"

class __attribute__((visibility("default"))) HashLineSymbol : public SmblSymbol {
  public:
    // 0 background, 1 foreground: which colour setColor-like calls change.
    void setType(int type) { m_type = type; }
    void setForeColor(const GColor& color) { m_foreColor = color; }
    void setBackColor(const GColor& color) { m_backColor = color; }
    void setInterval(int interval) { m_interval = interval > 0 ? interval : 1; }
    void setWidth(int width) { m_width = width > 0 ? width : 1; }
    void setLineThickness(int t) { m_lineThickness = t > 0 ? t : 1; }
    void setTickThickness(int t) { m_tickThickness = t > 0 ? t : 1; }
    int getSize(double& w, double& h, double& dx, double& dy) override;

    int getType() const { return m_type; }
    const GColor& getForeColor() const { return m_foreColor; }
    const GColor& getBackColor() const { return m_backColor; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;
    int legendKind() const override { return 2; }

  private:
    void drawOne(const std::vector<GPoint>& line);

    int m_type = 1;
    GColor m_foreColor{0, 0, 0};
    GColor m_backColor{255, 255, 255};
    int m_interval = 8;
    int m_width = 6;
    int m_lineThickness = 1;
    int m_tickThickness = 1;
};
