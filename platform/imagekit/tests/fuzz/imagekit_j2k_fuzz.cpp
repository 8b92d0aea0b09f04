// libFuzzer harness of the image kit's JPEG 2000 reader on hostile files:
// the first byte picks the file's extension (.jp2 or .j2k), the
// magnification and the corner of the scene; the rest is the file. What the
// reader takes is read at that magnification, a scene of at most 64 by 64
// cells, into buffers of exactly the scene's size (the sanitizers watch
// their ends), directly and through the viewer filter. Whatever the file
// declares, nothing crashes and nothing is read past the buffers.
#include <sys/stat.h>
#include <unistd.h>

#include <cpl_error.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "IkJ2KImageReader.h"
#include "IkScene.h"
#include "IkViewerImageFilter.h"
#include "imagekit.h"
#include "oru_test_tempdir.h"

using namespace imagekit;

namespace {

const std::string& folder() {
    return orutest::runDir("imagekit_j2k_fuzz_");
}

// Reads a scene of the stage into buffers of exactly its size.
void readScene(IkImageStage& stage, double mag, unsigned corner) {
    const double w = std::ceil(double(stage.getWidth()) * mag - 1e-9);
    const double h = std::ceil(double(stage.getHeight()) * mag - 1e-9);
    if (!(w >= 1 && h >= 1) || stage.getNumBands() < 1 || stage.getNumBands() > 16)
        return;
    const double x = (corner & 1) ? std::floor(w / 2) : 0;
    const double y = (corner & 2) ? std::floor(h / 2) : 0;
    const IkScene scene(x, y, std::min(64.0, w - x), std::min(64.0, h - y), mag);
    const size_t cells = size_t(scene.getNumCols()) * size_t(scene.getNumRows());
    const int bytes = getNumBytes(stage.getDataType());
    if (cells == 0 || cells > 64 * 64 || bytes < 1)
        return;
    std::vector<std::vector<unsigned char>> bands(size_t(stage.getNumBands()));
    std::vector<void*> buffers;
    for (auto& b : bands) {
        b.resize(cells * size_t(bytes));
        buffers.push_back(b.data());
    }
    stage.read(scene, buffers.data());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CPLSetErrorHandler(CPLQuietErrorHandler);
    initializeStatusStrings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string path = folder() + ((data[0] & 1) ? "/f.j2k" : "/f.jp2");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    IkFileSpec spec;
    spec.setUTF8(path.c_str());
    {
        IkJ2KImageReader reader(spec, false, 0.0);
        if (reader.initialize() == IK_STATUS_SUCCESS) {
            const int level = (data[0] >> 1) & 7;
            const double mag = std::max(reader.getMinMagnification(), levelToMag(level));
            const unsigned corner = (data[0] >> 4) & 3;
            readScene(reader, mag, corner);
            IkViewerImageFilter viewer(&reader, false, false, false);
            if (viewer.initialize() == IK_STATUS_SUCCESS)
                readScene(viewer, mag, corner);
        }
    }
    std::remove(path.c_str());
    return 0;
}
