#pragma once

// An area filled in one colour, solid or hatched (fill types 0 solid,
// 1 bdiagonal, 2 cross, 3 diagcross, 4 fdiagonal, 5 horizontal, 6 vertical,
// 7 lightgray, 8 gray, 9 darkgray), without an outline.

#include "SmblSymbol.h"

class __attribute__((visibility("default"))) SimpleFillSymbol : public SmblSymbol {
  public:
    void setColor(const GColor& color) { m_color = color; }
    void setType(int type) { m_type = type; }
    void setInterval(int interval) { m_interval = interval > 0 ? interval : 1; }

    const GColor& getColor() const { return m_color; }
    int getType() const { return m_type; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;
    int legendKind() const override { return 3; }

  private:
    GColor m_color{0, 0, 0};
    int m_type = 0;
    int m_interval = 6;
};
