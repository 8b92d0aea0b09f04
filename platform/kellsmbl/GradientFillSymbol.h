#pragma once

// An area filled with a colour gradient from a start to a finish colour
// (types 0 bdiagonal, 1 fdiagonal, 2 horizontal, 3 vertical).

#include "SmblSymbol.h"

class __attribute__((visibility("default"))) GradientFillSymbol : public SmblSymbol {
  public:
    void setStartColor(const GColor& color) { m_start = color; }
    void setFinishColor(const GColor& color) { m_finish = color; }
    void setType(int type) { m_type = type; }

    const GColor& getStartColor() const { return m_start; }
    const GColor& getFinishColor() const { return m_finish; }
    int getType() const { return m_type; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;
    int legendKind() const override { return 3; }

  private:
    GColor m_start{255, 0, 0};
    GColor m_finish{0, 0, 255};
    int m_type = 0;
};
