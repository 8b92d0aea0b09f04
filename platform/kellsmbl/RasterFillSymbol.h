#pragma once

// An area filled with a picture repeated across it.

#include "SmblSymbol.h"

class GImage;

class __attribute__((visibility("default"))) RasterFillSymbol : public SmblSymbol {
  public:
    ~RasterFillSymbol() override;
    // Keeps a reference to the picture.
    void setImage(GImage* image);
    GImage* getImage() const { return m_image; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;
    int legendKind() const override { return 3; }

  private:
    GImage* m_image = nullptr;
};
