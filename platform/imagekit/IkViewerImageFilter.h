#pragma once

#include <vector>

#include "IkImageStage.h"

namespace imagekit {

// The cells of another stage as one byte a sample, ready to be shown: three
// bands (red, green, blue) for images of three or more bands and for
// paletted images, one grey band for images of one or two bands. Values
// outside 0 .. 255 are clamped.
class IkViewerImageFilter : public IkImageStage {
  public:
    // `source` stays the caller's; the three flags are the kit's and are not
    // read.
    IkViewerImageFilter(IkImageStage* source, bool deleteSource, bool dynamicRange, bool colorize);

    // IK_STATUS_BAD_COLORSPACE for a source of no band.
    int initialize() override;
    int read(const IkScene& scene, void** bandBuffers) override;

  private:
    IkImageStage* m_source;
    std::vector<unsigned char> m_palette;
};

} // namespace imagekit
