// Reading raster blocks through the GDAL source side by side with reading
// the same pixels through GDAL itself, printing the time ratio (ours /
// GDAL's). A tiled 4096 by 4096 RGB GeoTIFF is written into a temporary
// directory first (an argument names another file to read instead).
//
//   rgb full      the whole raster into a 1024 by 1024 RGB block
//   rgb window    a 1024 by 1024 window at full resolution into RGB
//   band window   one band of that window unchanged
//   palette       a one-band paletted raster through its colour table
//
// GDAL's side does the same reads with RasterIO into the same layout (and,
// for the palette, looks each value up in the colour table). The two sides
// run in alternate rounds; the best round of each counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gdal_priv.h>

#include "COruRQueryImpl.h"
#include "COruUString.h"
#include "GDALFactoryManager.h"
#include "GDALRasterDatasetImpl.h"
#include "IOruRaster.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterInputStreamCollection.h"

namespace fs = std::filesystem;

namespace {

using Run = std::function<long()>;

void row(const char* what, const Run& ours, const Run& peer) {
    using clock = std::chrono::steady_clock;
    double best[2] = {1e300, 1e300}, total = 0;
    long items[2] = {0, 0};
    const Run* run[2] = {&ours, &peer};
    for (int round = 0; (round < 6 || total < 2.0) && round < 400; ++round) {
        auto t0 = clock::now();
        items[round % 2] = (*run[round % 2])();
        const double sec = std::chrono::duration<double>(clock::now() - t0).count();
        best[round % 2] = std::min(best[round % 2], sec);
        total += sec;
    }
    std::printf("  %-12s ours %9.3f ms  GDAL %9.3f ms  ratio %6.2f   (%ld / %ld bytes)\n", what,
                best[0] * 1e3, best[1] * 1e3, best[0] / best[1], items[0], items[1]);
}

void makeRaster(const std::string& path, int size, int bands, bool palette) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    const char* options[] = {"TILED=YES", nullptr};
    GDALDataset* ds =
        driver->Create(path.c_str(), size, size, bands, GDT_Byte, const_cast<char**>(options));
    double gt[6] = {500000, 2, 0, 4000000, 0, -2};
    ds->SetGeoTransform(gt);
    std::vector<unsigned char> line(size);
    for (int b = 1; b <= bands; ++b)
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                line[x] = static_cast<unsigned char>((x * (b + 1) + y * 3 + (x ^ y)) & 0xff);
            if (ds->GetRasterBand(b)->RasterIO(GF_Write, 0, y, size, 1, line.data(), size, 1,
                                               GDT_Byte, 0, 0, nullptr) != CE_None)
                std::fprintf(stderr, "cannot write the raster\n");
        }
    if (palette) {
        GDALColorTable table;
        for (int i = 0; i < 256; ++i) {
            GDALColorEntry e = {short(i), short(255 - i), short((i * 7) & 255), 255};
            table.SetColorEntry(i, &e);
        }
        ds->GetRasterBand(1)->SetColorTable(&table);
    }
    GDALClose(ds);
}

// Our side: a search of the window (in pixels) at the output size, then the
// RGB stream or the first band stream.
long ours(GDALRasterDatasetImpl* ds, long x, long y, long w, long h, long ow, long oh, bool band) {
    TOruRef<COruRQueryImpl> q(new COruRQueryImpl(COruUString(), COruUString(), COruUString()));
    q->setUseSpatialFilters(0);
    q->setPixelWindow(x, y, w, h);
    q->setSize(ow, oh);
    int status = 0;
    TOruRef<IOruRaster> raster(ds->search(q.get(), status));
    if (!raster)
        return 0;
    TOruRef<IOruRasterInputStream> stream;
    if (band) {
        TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
        stream.reset(streams->get(0));
    } else {
        stream.reset(raster->getRGBStream());
    }
    TOruRef<IOruRasterDataBlock> block(stream->getData());
    return block ? block->getWidth() * block->getHeight() * (band ? 1 : 4) : 0;
}

long peerRGB(GDALDataset* ds, int x, int y, int w, int h, int ow, int oh) {
    std::vector<unsigned char> out(std::size_t(ow) * oh * 4);
    for (int b = 1; b <= 3; ++b)
        if (ds->GetRasterBand(b)->RasterIO(GF_Read, x, y, w, h, out.data() + b - 1, ow, oh,
                                           GDT_Byte, 4, 0, nullptr) != CE_None)
            return 0;
    for (std::size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return long(out.size());
}

long peerBand(GDALDataset* ds, int x, int y, int w, int h) {
    std::vector<unsigned char> out(std::size_t(w) * h);
    if (ds->GetRasterBand(1)->RasterIO(GF_Read, x, y, w, h, out.data(), w, h, GDT_Byte, 0, 0,
                                       nullptr) != CE_None)
        return 0;
    return long(out.size());
}

long peerPalette(GDALDataset* ds, int ow, int oh) {
    const int size = ds->GetRasterXSize();
    std::vector<unsigned char> values(std::size_t(ow) * oh), out(values.size() * 4);
    GDALRasterBand* band = ds->GetRasterBand(1);
    if (band->RasterIO(GF_Read, 0, 0, size, size, values.data(), ow, oh, GDT_Byte, 0, 0, nullptr) !=
        CE_None)
        return 0;
    const GDALColorTable* table = band->GetColorTable();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const GDALColorEntry* e = table->GetColorEntry(values[i])) {
            out[i * 4] = static_cast<unsigned char>(e->c1);
            out[i * 4 + 1] = static_cast<unsigned char>(e->c2);
            out[i * 4 + 2] = static_cast<unsigned char>(e->c3);
            out[i * 4 + 3] = static_cast<unsigned char>(e->c4);
        }
    return long(out.size());
}

} // namespace

int main(int argc, char** argv) {
    GDALFactoryManager::getGDALFactoryManager();
    fs::path dir = fs::temp_directory_path() / ("kellgdal_bench." + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string rgbPath = argc > 1 ? argv[1] : (dir / "rgb.tif").string();
    std::string palPath = (dir / "pal.tif").string();
    if (argc <= 1)
        makeRaster(rgbPath, 4096, 3, false);
    makeRaster(palPath, 4096, 1, true);

    TOruRef<GDALRasterDatasetImpl> ours3(new GDALRasterDatasetImpl(nullptr));
    TOruRef<GDALRasterDatasetImpl> oursPal(new GDALRasterDatasetImpl(nullptr));
    if (!ours3->open(COruUString(rgbPath.c_str()), COruUString()) ||
        !oursPal->open(COruUString(palPath.c_str()), COruUString())) {
        std::fprintf(stderr, "cannot open the rasters\n");
        return 1;
    }
    GDALDataset* peer3 = GDALDataset::FromHandle(GDALOpen(rgbPath.c_str(), GA_ReadOnly));
    GDALDataset* peerPal = GDALDataset::FromHandle(GDALOpen(palPath.c_str(), GA_ReadOnly));
    const int size = peer3->GetRasterXSize();
    const int win = std::min(1024, size);
    std::printf("GDAL raster source against GDAL %s on %s (%d cells square; ratio: ours / "
                "GDAL's, lower is better)\n",
                GDALVersionInfo("RELEASE_NAME"), rgbPath.c_str(), size);
    row(
        "rgb full", [&] { return ours(ours3.get(), 0, 0, size, size, 1024, 1024, false); },
        [&] { return peerRGB(peer3, 0, 0, size, size, 1024, 1024); });
    row(
        "rgb window", [&] { return ours(ours3.get(), 100, 200, win, win, win, win, false); },
        [&] { return peerRGB(peer3, 100, 200, win, win, win, win); });
    row(
        "band window", [&] { return ours(ours3.get(), 100, 200, win, win, win, win, true); },
        [&] { return peerBand(peer3, 100, 200, win, win); });
    row(
        "palette", [&] { return ours(oursPal.get(), 0, 0, 4096, 4096, 1024, 1024, false); },
        [&] { return peerPalette(peerPal, 1024, 1024); });
    GDALClose(peer3);
    GDALClose(peerPal);
    ours3.reset();
    oursPal.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
