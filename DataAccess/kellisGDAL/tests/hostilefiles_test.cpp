#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "GDALFactoryManager.h"
#include "GDALRasterDatasetImpl.h"
#include "IOruRaster.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterInputStreamCollection.h"
#include "KellGdalTestKit.h"
#include "OruTestText.h"

namespace {

// A little-endian TIFF of one strip that declares `width` by `height` cells
// of `samples` 8-bit samples but holds only `dataBytes` bytes of pixels.
std::string hostileTiff(uint32_t width, uint32_t height, uint16_t samples, uint32_t dataBytes) {
    std::string t = "II*";
    t.push_back('\0');
    auto u16 = [&t](uint16_t v) {
        t.push_back(char(v & 0xff));
        t.push_back(char(v >> 8));
    };
    auto u32 = [&u16](uint32_t v) {
        u16(uint16_t(v & 0xffff));
        u16(uint16_t(v >> 16));
    };
    const uint16_t entries = 9;
    const uint32_t dataOffset = 8 + 2 + entries * 12 + 4;
    u32(8);
    u16(entries);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) {
            u16(uint16_t(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, samples >= 3 ? 2 : 1);
    entry(273, 4, dataOffset);
    entry(277, 3, samples);
    entry(278, 4, height);
    entry(279, 4,
          uint32_t(uint64_t(width) * height * samples > 0xffffffffu
                       ? 0xffffffffu
                       : uint64_t(width) * height * samples));
    u32(0);
    t.append(dataBytes, '\x55');
    return t;
}

std::string hostileFixtureBytes(const std::string& name) {
    const char* source = std::getenv("ORU_TEST_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/tests/fixtures/" + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens and draws `name` at the output size, reading every stream; whether
// the file opened and how many blocks came.
struct HostileOutcome {
    bool opened = false;
    int blocks = 0;
};

HostileOutcome hostileDraw(const KellGdalTempDir& dir, const std::string& name, long ow, long oh) {
    HostileOutcome outcome;
    GDALFactoryManager::getGDALFactoryManager();
    TOruRef<GDALRasterDatasetImpl> ds(new GDALRasterDatasetImpl(nullptr));
    if (!ds->open(U(dir.path()), U(name)))
        return outcome;
    outcome.opened = true;
    TOruRef<COruRQueryImpl> q = kellgdalTestQuery(ow, oh);
    int status = 0;
    TOruRef<IOruRaster> raster(ds->search(q.get(), status));
    if (!raster)
        return outcome;
    TOruRef<IOruRasterInputStream> rgb(raster->getRGBStream());
    while (rgb && rgb->hasMore())
        if (TOruRef<IOruRasterDataBlock>(rgb->getData()))
            ++outcome.blocks;
    TOruRef<IOruRasterInputStreamCollection> streams(raster->getStreams());
    // The first bands and the last one (a file may declare thousands).
    const long count = streams ? streams->getCount() : 0;
    for (long i = 0; i < count; i = (i < 3 || i + 1 == count) ? i + 1 : count - 1) {
        TOruRef<IOruRasterInputStream> s(streams->get(i));
        while (s && s->hasMore())
            if (TOruRef<IOruRasterDataBlock>(s->getData()))
                ++outcome.blocks;
    }
    return outcome;
}

} // namespace

TEST(HostileFiles, TruncatedTiffsGiveErrorsNotCrashes) {
    KellGdalTempDir dir;
    const std::string rgb = hostileFixtureBytes("rgb.tif");
    ASSERT_GT(rgb.size(), 4000u);
    for (std::size_t keep : {std::size_t(0), std::size_t(3), std::size_t(8), std::size_t(100),
                             std::size_t(2000), rgb.size() - 10}) {
        const std::string name = "cut" + std::to_string(keep) + ".tif";
        dir.write(name, rgb.substr(0, keep));
        KellGdalMessages messages;
        HostileOutcome outcome = hostileDraw(dir, name, 400, 300);
        if (!outcome.opened) {
            EXPECT_TRUE(messages.has("kellgdal_E_OPENERROR")) << keep;
        } else if (outcome.blocks < 4) {
            EXPECT_TRUE(messages.has("kellgdal_E_BANDREADERROR") || outcome.blocks > 0) << keep;
        }
    }
    dir.write("garbage.tif", std::string(5000, '\x7f'));
    KellGdalMessages messages;
    EXPECT_FALSE(hostileDraw(dir, "garbage.tif", 10, 10).opened);
    EXPECT_TRUE(messages.has("kellgdal_E_OPENERROR"));
}

TEST(HostileFiles, HugeDeclaredSizesAreNeverAllocated) {
    KellGdalTempDir dir;
    // A million by a million cells declared, a few bytes held.
    dir.write("huge.tif", hostileTiff(1000000, 1000000, 1, 64));
    {
        KellGdalMessages messages;
        HostileOutcome outcome = hostileDraw(dir, "huge.tif", 200, 200);
        if (outcome.opened) {
            EXPECT_EQ(outcome.blocks, 0);
        }
    }
    {
        // An output as large as the raster: the block is refused before
        // anything is allocated.
        KellGdalMessages messages;
        HostileOutcome outcome = hostileDraw(dir, "huge.tif", 1000000, 1000000);
        if (outcome.opened) {
            EXPECT_EQ(outcome.blocks, 0);
            EXPECT_TRUE(messages.has("kellgdal_E_BLOCKTOOLARGE"));
        }
    }
    // A declared band count far past anything real.
    dir.write("bands.tif", hostileTiff(4, 4, 65535, 64));
    KellGdalMessages messages;
    HostileOutcome outcome = hostileDraw(dir, "bands.tif", 4, 4);
    EXPECT_LE(outcome.blocks, 5);
    // Cells interleaved by pixel over so many bands that one strip of them
    // all (which GDAL reads at once) passes the bound: refused when opened
    // (found by the source's fuzz harness).
    dir.write("strips.tif", hostileTiff(10240, 30, 65535, 64));
    {
        KellGdalMessages strips;
        EXPECT_FALSE(hostileDraw(dir, "strips.tif", 100, 100).opened);
        EXPECT_TRUE(strips.has("kellgdal_E_BLOCKTOOLARGE"));
    }
    // A small file declared honestly still draws.
    dir.write("honest.tif", hostileTiff(4, 4, 3, 48));
    EXPECT_EQ(hostileDraw(dir, "honest.tif", 4, 4).blocks, 4);
    dir.write("honest1.tif", hostileTiff(5, 3, 1, 15));
    EXPECT_EQ(hostileDraw(dir, "honest1.tif", 5, 3).blocks, 2);
}
