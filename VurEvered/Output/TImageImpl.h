#pragma once

#include "IImage.h"
#include "OruObjectImpl.h"

class GImage;

// The IImage view of a graphics image (one reference held on it).
class TImageImpl : public IImage, public COruAllocated {
  public:
    // A null image gives a view of width and height 0.
    explicit TImageImpl(GImage* image);
    virtual ~TImageImpl();
    TImageImpl(const TImageImpl&) = delete;
    TImageImpl& operator=(const TImageImpl&) = delete;

    int getHeight() const override { return m_height; }
    int getWidth() const override { return m_width; }
    int getPixel(int row, int column) const override;
    void setPixel(int row, int column, int value) override;

  private:
    GImage* m_image;
    int m_height = 0;
    int m_width = 0;
    unsigned char* m_pixels = nullptr;
    int m_bytesPerRow = 0;
};
