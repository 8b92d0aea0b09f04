#pragma once

#include <cstdint>

#include "COruUString.h"
#include "IInternalImage.h"
#include "OruObjectImpl.h"

namespace imagekit {
class IkImageStage;
}
class CIIRGBStreamImpl;
class CIIStreamCollectionImpl;

// One MrSID or JPEG 2000 image: its size, sample type, georeference (from a
// world file beside it, else from the kit), a clip rectangle and a decode
// magnification, and streams over the clip rectangle at that magnification.
class CIImageImpl : public TOruRefCounted<IInternalImage>, public COruAllocated {
  public:
    // What the reader (initialised) tells of the image at `path`.
    CIImageImpl(imagekit::IkImageStage& reader, const COruUString& path);
    ~CIImageImpl() override;
    CIImageImpl(const CIImageImpl&) = delete;
    CIImageImpl& operator=(const CIImageImpl&) = delete;

    IInternalImage* clone() const override { return nullptr; }
    int getType() override { return 20; }
    long getWidth() override { return m_fullWidth; }
    long getHeight() override { return m_fullHeight; }
    int getPixelDepth(long) override { return m_nPixelDepth; }
    int getBandCount() override { return m_nBands; }
    COruUString* getName() override { return &m_name; }
    COruUString* getBandName(long) override { return &m_empty; }
    int isGeoReferenced() override { return m_bGeoReferenced ? 1 : 0; }
    COruUString* getProjectionParameters() override { return &m_empty; }
    void getGeoReference(double* a, double* b, double* c, double* d, double* e, double* f) override;
    int hasStatistic() override { return 0; }
    void* getStatistic(long) override { return nullptr; }
    // Kept inside the image; the kept streams are let go.
    void setClipRect(long x, long y, long width, long height) override;
    void getResultRect(long* x, long* y, long* width, long* height) override;
    int canBeScaled() override { return 1; }
    // The nearest decode level the kit has at or finer than 1 / scale.
    void setScale(double scale) override;
    double getScale() override { return 1.0 / m_mag; }
    IInternalRStream* getRGBStream() override;
    IInternalRStreamCollection* getStreams(int* bands, int count) override;
    IOruRasterColorMap* getColorMap() override { return nullptr; }

    const COruUString& getPath() const { return m_path; }

  private:
    // The world file beside the image: sid -> sdw, jp2 -> j2w (lower case,
    // then upper case). True when it gave the six numbers.
    bool readWorldFile();

    COruUString m_empty;
    COruUString m_path;
    COruUString m_name;
    long m_clip[4] = {0, 0, 0, 0};
    long m_fullWidth = 0, m_fullHeight = 0;
    int32_t m_nBands = 0;
    int32_t m_nPixelDepth = 3;
    bool m_bGeoReferenced = false;
    double m_minMag = 1.0, m_maxMag = 1.0, m_mag = 1.0;
    double m_geo[6] = {0, 0, 0, 0, 0, 0}; // a, b, c, d, e, f
    CIIRGBStreamImpl* m_pRGBStream = nullptr;
    CIIStreamCollectionImpl* m_pStreams = nullptr;
};
