#pragma once

#include <cstdint>

#include "COruUString.h"
#include "IInternalRStream.h"
#include "OruObjectImpl.h"

// The RGB stream of an image: one block of red, green, blue and alpha bytes
// (255) decoded from the image's window at a magnification, grey images
// giving their value three times; then nothing until `reset`. Each block
// opens and decodes the file anew.
class CIIRGBStreamImpl : public TOruRefCounted<IInternalRStream>, public COruAllocated {
  public:
    // The window in full-resolution cells.
    CIIRGBStreamImpl(const COruUString& path, double x, double y, double width, double height,
                     double magnification);
    CIIRGBStreamImpl(const CIIRGBStreamImpl&) = delete;
    CIIRGBStreamImpl& operator=(const CIIRGBStreamImpl&) = delete;

    long getFetchModes() override { return 4; }
    void reset() override { m_nMore = 1; }
    long setFetchMode(long) override { return 0; }
    int getPixelDepth() override { return 7; }
    void getBlockSize(long* width, long* height) override;
    DirectMemoryHolder* getData(long* x, long* y, long* width, long* height) override;
    int hasMore() override { return m_nMore; }
    double getMagnification() const { return m_window[4]; }

  private:
    int32_t m_nMore = 1;
    COruUString m_path;
    double m_window[5]; // x, y, width, height, magnification
};
