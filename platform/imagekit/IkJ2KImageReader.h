#pragma once

#include "IkFileSpec.h"
#include "IkImageStage.h"

namespace imagekit {

// A JPEG 2000 file (JP2 or a raw code stream) decoded through GDAL's OpenJPEG
// driver; no other driver is allowed to read the file. The magnifications are
// 1 and every power-of-two reduction down to where the image is one cell.
class IkJ2KImageReader : public IkImageStage {
  public:
    // The two further arguments (whether to use the file's world file, the
    // decoder's precision) are the kit's and are not read here.
    IkJ2KImageReader(const IkFileSpec& spec, bool useWorldFile, double precision);
    ~IkJ2KImageReader() override;

    // IK_STATUS_TOO_LARGE for a file whose tiles declare more bytes than
    // IK_MAX_SCENE_BYTES (GDAL would decode such a tile whole).
    int initialize() override;
    bool getPalette(std::vector<unsigned char>& rgba) const override;
    int read(const IkScene& scene, void** bandBuffers) override;

  private:
    IkFileSpec m_spec;
    void* m_dataset = nullptr; // GDALDatasetH
};

} // namespace imagekit
