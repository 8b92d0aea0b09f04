#pragma once

// A 32-bit image as the raster reprojection reads and writes it: pixels by
// row and column, top row first. Objects are destroyed through their own
// class.
class IImage {
  public:
    virtual int getHeight() const = 0;
    virtual int getWidth() const = 0;
    // The 32-bit pixel at (row, column); 0 outside the image.
    virtual int getPixel(int row, int column) const = 0;
    // Ignored outside the image.
    virtual void setPixel(int row, int column, int value) = 0;

  protected:
    ~IImage() = default;
};
