#pragma once

// A line in a colour, width, dash type, cap and join. Areas are drawn as
// their outlines, points as short crosses are not drawn.

#include "SmblSymbol.h"

class __attribute__((visibility("default"))) SimpleLineSymbol : public SmblSymbol {
  public:
    void setWidth(int width) { m_width = width > 0 ? width : 1; }
    void setColor(const GColor& color) { m_color = color; }
    void setType(int type) { m_type = type; }
    void setCapType(int cap) { m_cap = cap; }
    void setJoinType(int join) { m_join = join; }
    int getSize(double& w, double& h, double& dx, double& dy) override;

    int getWidth() const { return m_width; }
    const GColor& getColor() const { return m_color; }
    int getType() const { return m_type; }
    int getCapType() const { return m_cap; }
    int getJoinType() const { return m_join; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;
    int legendKind() const override { return 2; }

  private:
    int m_width = 1;
    GColor m_color{0, 0, 0};
    int m_type = 0;
    int m_cap = 1;
    int m_join = 0;
};
