#pragma once

// A point drawn as a picture, centred on the point or on its hot spot.

#include "SmblSymbol.h"

class GImage;

class __attribute__((visibility("default"))) RasterMarkerSymbol : public SmblSymbol {
  public:
    ~RasterMarkerSymbol() override;
    // Keeps a reference to the picture.
    void setImage(GImage* image);
    // Drawn size in pixels; 0 keeps the picture's own size.
    void setSize(int width, int height);
    // The pixel of the picture that lies on the point (from its top left).
    void setHotSpot(int x, int y);
    void set3D(bool on) { m_threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    int getSize(double& w, double& h, double& dx, double& dy) override;
    GImage* getImage() const { return m_image; }

  protected:
    int drawParts(const SmblParts& parts, int type) override;

  private:
    GImage* m_image = nullptr;
    int m_width = 0, m_height = 0;
    bool m_hasHotSpot = false;
    int m_hotX = 0, m_hotY = 0;
    bool m_threeD = false;
    GColor m_threeDColor{128, 64, 64, 64};
};
