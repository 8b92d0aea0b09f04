// libFuzzer harness of the GDAL raster source on hostile raster files: the
// first byte picks the file's extension (.tif, .jp2, .png, .gif) and the
// output size, the rest is the file, written to a private directory beside
// a world file. The source opens it, searches it at that size, and every
// block of its RGB stream and of its first and last bands is read: whatever
// the file declares, the source never crashes, never reads past what GDAL
// hands it and never allocates by a size the file merely declares.
#include <sys/stat.h>
#include <unistd.h>

#include <cpl_error.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "COruRQueryImpl.h"
#include "COruUString.h"
#include "GDALFactoryManager.h"
#include "GDALRasterDatasetImpl.h"
#include "IOruRaster.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterInputStreamCollection.h"
#include "oru_test_tempdir.h"

namespace {

COruUString u(const std::string& s) {
    COruUString t;
    t.setUTF8String(s.c_str());
    return t;
}

const std::string& folder() {
    return orutest::runDir("kellgdal_raster_fuzz_");
}

void drain(IOruRasterInputStream* s) {
    // A stream hands out its blocks one by one; a hostile file may declare
    // many, the harness takes at most a few hundred.
    for (int i = 0; s && i < 256 && s->hasMore(); ++i)
        TOruRef<IOruRasterDataBlock> block(s->getData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALFactoryManager::getGDALFactoryManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const char* const kExtensions[] = {".tif", ".jp2", ".png", ".gif"};
    static const long kSizes[] = {1, 7, 64, 300};
    const std::string name = std::string("f") + kExtensions[data[0] & 3];
    const long side = kSizes[(data[0] >> 2) & 3];
    const std::string path = folder() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    std::ofstream(folder() + "/f.wld") << "1\n0\n0\n-1\n0.5\n" << side << ".5\n";
    {
        TOruRef<GDALRasterDatasetImpl> ds(new GDALRasterDatasetImpl(nullptr));
        if (ds->open(u(folder()), u(name))) {
            TOruRef<COruRQueryImpl> q(new COruRQueryImpl(u(""), u(""), u("")));
            q->setSize(side, side + 3);
            int status = 0;
            TOruRef<IOruRaster> raster(ds->search(q.get(), status));
            if (raster) {
                TOruRef<IOruRasterInputStream> rgb(raster->getRGBStream());
                drain(rgb.get());
                TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
                const long count = streams ? streams->getCount() : 0;
                for (long i = 0; i < count; i = (i < 2 || i + 1 == count) ? i + 1 : count - 1) {
                    TOruRef<IOruRasterInputStream> s(streams->get(i));
                    drain(s.get());
                }
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
