#pragma once

#include <cstdint>

#include "COruUString.h"
#include "IInternalRStream.h"
#include "OruObjectImpl.h"

// A stream of chosen bands of an image: one block holding, for each cell row
// by row, the samples of the stream's bands in the stream's order, at the
// image's own sample type; then nothing until `reset`. Each block opens and
// decodes the file anew.
class CIIBandStreamImpl : public TOruRefCounted<IInternalRStream>, public COruAllocated {
  public:
    // The window in full-resolution cells; the band numbers (1-based) are
    // copied.
    CIIBandStreamImpl(const COruUString& path, double x, double y, double width, double height,
                      double magnification, const unsigned short* bands, unsigned short count);
    ~CIIBandStreamImpl() override;
    CIIBandStreamImpl(const CIIBandStreamImpl&) = delete;
    CIIBandStreamImpl& operator=(const CIIBandStreamImpl&) = delete;

    long getFetchModes() override { return 4; }
    void reset() override { m_nMore = 1; }
    long setFetchMode(long) override { return 0; }
    int getPixelDepth() override { return 3; }
    void getBlockSize(long* width, long* height) override;
    // Null as well when a band number lies outside the image's bands.
    DirectMemoryHolder* getData(long* x, long* y, long* width, long* height) override;
    int hasMore() override { return m_nMore; }

  private:
    int32_t m_nMore = 1;
    COruUString m_path;
    unsigned short* m_pBands = nullptr;
    unsigned short m_nBands = 0;
    double m_window[5]; // x, y, width, height, magnification
};
