/*
 * Tests the kit against files that GDAL itself writes into a temporary directory, plus one stored
 * code stream. `ikMakeJp2` writes a lossless file and hands back the in-memory source, so that the
 * readers' output can be compared with the very cells that went in. Each test that gets such a
 * source closes it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gdal_priv.h>

#include "IkJ2KImageReader.h"
#include "IkMrSIDImageReader.h"
#include "IkViewerImageFilter.h"

using namespace imagekit;

namespace {

// A non-zero result, such as that of a failed remove, stops the walk of `nftw`.
int ikTestRemove(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

struct IkTempDir {
    std::string path;
    IkTempDir() {
        std::string pattern = "/tmp/imagekit.XXXXXX";
        // `mkdtemp` overwrites the X's in place, so it needs a writable, null-terminated copy of
        // the pattern.
        std::vector<char> b(pattern.begin(), pattern.end());
        b.push_back('\0');
        path = mkdtemp(b.data());
    }
    // FTW_DEPTH visits a directory after its contents, when it is empty and can be removed;
    // FTW_PHYS keeps the walk from following symbolic links out of the directory.
    ~IkTempDir() { nftw(path.c_str(), ikTestRemove, 8, FTW_DEPTH | FTW_PHYS); }
    std::string file(const std::string& n) const { return path + "/" + n; }
};

// A lossless JPEG 2000 file of w by h cells and `bands` bands of `type`
// whose values follow a pattern; the pattern's source is returned open.
GDALDataset* ikMakeJp2(const std::string& path, int w, int h, int bands, GDALDataType type,
                       const double* gt = nullptr) {
    GDALAllRegister();
    GDALDataset* mem =
        GetGDALDriverManager()->GetDriverByName("MEM")->Create("", w, h, bands, type, nullptr);
    std::vector<double> values(std::size_t(w) * h);
    for (int b = 1; b <= bands; ++b) {
        // The factor b + 2 makes the bands differ, so swapped bands would show. In band 1 of a
        // 16-cell-wide image, cell 17 gets 17 * 3 + 1 * 5 = 56. Types wider than a byte wrap at
        // 4000 and can so exceed 255, which the clamping test needs.
        for (int i = 0; i < w * h; ++i)
            values[i] = double((i * (b + 2) + (i / w) * 5) % (type == GDT_Byte ? 256 : 4000));
        if (mem->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, w, h, values.data(), w, h, GDT_Float64,
                                            0, 0, nullptr) != CE_None)
            return mem;
    }
    if (gt)
        mem->SetGeoTransform(const_cast<double*>(gt));
    // Lossless settings, since the tests compare cells for equality. Three resolutions mean full,
    // half and quarter size, fewer than the reductions down to 1/64 that the reader offers for 64
    // cells.
    const char* options[] = {"REVERSIBLE=YES", "QUALITY=100", "RESOLUTIONS=3", nullptr};
    GDALDataset* jp2 =
        GetGDALDriverManager()
            ->GetDriverByName("JP2OpenJPEG")
            ->CreateCopy(path.c_str(), mem, FALSE, const_cast<char**>(options), nullptr, nullptr);
    // Closing completes the file on disk before a reader opens it.
    if (jp2)
        GDALClose(jp2);
    return mem;
}

IkFileSpec ikSpec(const std::string& path) {
    IkFileSpec spec;
    spec.setUTF8(path.c_str());
    return spec;
}

} // namespace

TEST(imagekit, LevelsBytesAndStatusTexts) {
    // 0.3 lies between levels 1 and 2 and 1.5 between -1 and 0; both get the finer level. Zero has
    // no logarithm and gets the limit of 64.
    const struct {
        double mag;
        int level;
    } rows[] = {{1, 0}, {0.5, 1}, {0.25, 2}, {0.3, 1}, {2, -1}, {0.125, 3}, {1.5, -1}, {0, 64}};
    for (const auto& r : rows)
        EXPECT_EQ(magToLevel(r.mag), r.level) << r.mag;
    EXPECT_EQ(levelToMag(2), 0.25);
    EXPECT_EQ(levelToMag(-1), 2);
    EXPECT_EQ(getNumBytes(IK_DATATYPE_UINT16), 2);
    EXPECT_EQ(getNumBytes(IK_DATATYPE_FLOAT64), 8);
    EXPECT_EQ(getNumBytes(IK_DATATYPE_INVALID), 0);
    // Expects the count to be zero here, so no earlier test in the process may leave the table set
    // up.
    EXPECT_STREQ(getStatusString(IK_STATUS_FORMAT_NOT_SUPPORTED), "");
    // Two users, one of whom leaves: the texts must survive until the second
    // `terminateStatusStrings`.
    initializeStatusStrings();
    initializeStatusStrings();
    terminateStatusStrings();
    EXPECT_STREQ(getStatusString(IK_STATUS_FORMAT_NOT_SUPPORTED),
                 "the image format is not supported");
    terminateStatusStrings();
    EXPECT_STREQ(getStatusString(IK_STATUS_SUCCESS), "");
}

TEST(IkScene, CellsUnderAWindow) {
    // The second row spans 2.5 to 12.5, which touches cells 2 to 12 and so 11 columns; from 1.25
    // to 11.25 it is 11 rows too. The magnification does not scale the window, and a width of zero
    // gives no columns but keeps the 5 rows.
    const struct {
        double x, y, w, h, mag;
        long col, row, cols, rows;
    } rows[] = {
        {0, 0, 250, 187.5, 0.25, 0, 0, 250, 188},
        {2.5, 1.25, 10, 10, 0.5, 2, 1, 11, 11},
        {3, 4, 10, 10, 1, 3, 4, 10, 10},
        {0, 0, 0, 5, 1, 0, 0, 0, 5},
    };
    for (const auto& r : rows) {
        IkScene s(r.x, r.y, r.w, r.h, r.mag);
        EXPECT_EQ(s.getUpperLeftCol(), r.col);
        EXPECT_EQ(s.getUpperLeftRow(), r.row);
        EXPECT_EQ(s.getNumCols(), r.cols) << r.x << " " << r.w;
        EXPECT_EQ(s.getNumRows(), r.rows) << r.y << " " << r.h;
    }
}

TEST(IkJ2KImageReader, ReadsWhatGDALWrote) {
    IkTempDir dir;
    // The corner lies at (1000, 5000) with cells of 2 by -2, so the centre of the first cell is
    // expected at (1001, 4999).
    const double gt[6] = {1000, 2, 0, 5000, 0, -2};
    GDALDataset* source = ikMakeJp2(dir.file("a.jp2"), 64, 48, 3, GDT_Byte, gt);
    IkJ2KImageReader reader(ikSpec(dir.file("a.jp2")), true, -1.0);
    ASSERT_EQ(reader.initialize(), IK_STATUS_SUCCESS);
    EXPECT_EQ(reader.getWidth(), 64);
    EXPECT_EQ(reader.getHeight(), 48);
    EXPECT_EQ(reader.getNumBands(), 3);
    EXPECT_EQ(reader.getDataType(), IK_DATATYPE_UINT8);
    EXPECT_EQ(reader.getColorSpace(), IK_COLORSPACE_RGB);
    EXPECT_EQ(reader.getMaxMagnification(), 1);
    EXPECT_EQ(reader.getMinMagnification(), 1.0 / 64);
    EXPECT_FALSE(reader.isGeoCoordImplicit());
    EXPECT_EQ(reader.getGeoCoord().x, 1001);
    EXPECT_EQ(reader.getGeoCoord().y, 4999);
    EXPECT_EQ(reader.getGeoCoord().yRes, -2);

    // 20 by 10 cells of one byte, hence the 200 bytes for each band.
    IkScene scene(4, 6, 20, 10, 1);
    std::vector<std::vector<unsigned char>> bands(3, std::vector<unsigned char>(200));
    void* buffers[3] = {bands[0].data(), bands[1].data(), bands[2].data()};
    ASSERT_EQ(reader.read(scene, buffers), IK_STATUS_SUCCESS);
    for (int b = 0; b < 3; ++b) {
        std::vector<unsigned char> expected(200);
        ASSERT_EQ(CE_None,
                  source->GetRasterBand(b + 1)->RasterIO(GF_Read, 4, 6, 20, 10, expected.data(), 20,
                                                         10, GDT_Byte, 0, 0, nullptr));
        EXPECT_EQ(bands[b], expected) << b;
    }
    // Half size: what GDAL gives for the same file at that size.
    IkScene half(0, 0, 32, 24, 0.5);
    std::vector<unsigned char> h0(32 * 24), h1(32 * 24), h2(32 * 24);
    void* hb[3] = {h0.data(), h1.data(), h2.data()};
    ASSERT_EQ(reader.read(half, hb), IK_STATUS_SUCCESS);
    // The half-size cells come from the file's wavelet levels and need not equal a subsample of
    // the source, so GDAL's own reduced read of the file is the reference.
    GDALDataset* jp2 = GDALDataset::FromHandle(GDALOpen(dir.file("a.jp2").c_str(), GA_ReadOnly));
    std::vector<unsigned char> expected(32 * 24);
    ASSERT_EQ(CE_None, jp2->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 64, 48, expected.data(), 32,
                                                       24, GDT_Byte, 0, 0, nullptr));
    EXPECT_EQ(h0, expected);
    GDALClose(jp2);
    // Scenes outside the image or past a magnification the file holds.
    EXPECT_EQ(reader.read(IkScene(60, 0, 10, 10, 1), buffers), IK_STATUS_BAD_SCENE);
    // 1/128 is below the smallest magnification of 1/64, and the 2 that follows is above the
    // largest, 1.
    EXPECT_EQ(reader.read(IkScene(0, 0, 1, 1, 1.0 / 128), buffers), IK_STATUS_BAD_SCENE);
    EXPECT_EQ(reader.read(IkScene(0, 0, 2, 2, 2), buffers), IK_STATUS_BAD_SCENE);
    GDALClose(source);
}

TEST(IkJ2KImageReader, OtherFilesAreNotRead) {
    IkTempDir dir;
    GDALAllRegister();
    // A valid GeoTIFF under a JPEG 2000 name: GDAL could open it with another driver, so this
    // checks that the reader's driver list, not the file's name, decides.
    GDALDataset* tif = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        dir.file("fake.jp2").c_str(), 4, 4, 1, GDT_Byte, nullptr);
    GDALClose(tif);
    IkJ2KImageReader fake(ikSpec(dir.file("fake.jp2")), true, -1.0);
    EXPECT_EQ(fake.initialize(), IK_STATUS_CANNOT_OPEN);
    IkJ2KImageReader missing(ikSpec(dir.file("missing.jp2")), true, -1.0);
    EXPECT_EQ(missing.initialize(), IK_STATUS_CANNOT_OPEN);
    unsigned char b[4];
    void* buffers[1] = {b};
    // A failed `initialize` must leave the reader refusing scenes without touching the missing
    // dataset.
    EXPECT_EQ(missing.read(IkScene(0, 0, 1, 1, 1), buffers), IK_STATUS_NOT_INITIALIZED);
    // No such file is created; the MrSID reader gives its answer without opening anything.
    IkMrSIDImageReader sid(ikSpec(dir.file("a.sid")), false, 1, 3);
    EXPECT_EQ(sid.initialize(), IK_STATUS_FORMAT_NOT_SUPPORTED);
}

// A code stream of 16 by 158 cells whose tiles declare 16 by 604 million
// cells (found by the kit's fuzz harness): refused before GDAL allocates a
// tile of that size.
TEST(IkJ2KImageReader, TilesDeclaredLargerThanASceneAreRefused) {
    const char* source = std::getenv("ORU_TEST_SOURCE_DIR");
    // Stops the test here when the variable is not set, as a std::string must not be built from a
    // null pointer.
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/tests/fuzz/corpus/huge-declared-tile",
                     std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed to open reads as empty, so this also catches a corpus file that was not
    // found.
    ASSERT_GT(bytes.size(), 100u);
    IkTempDir dir;
    // The corpus entry starts with the harness's control byte, which is not part of the code
    // stream. The temporary stream closes at the end of the statement, so the file is complete
    // before the reader opens it.
    std::ofstream(dir.file("tile.j2k"), std::ios::binary) << bytes.substr(1);
    IkJ2KImageReader reader(ikSpec(dir.file("tile.j2k")), false, 0.0);
    // 16 by 604 million cells are over 9 billion bytes even at one byte a cell, against a limit of
    // 268435456.
    EXPECT_EQ(reader.initialize(), IK_STATUS_TOO_LARGE);
    unsigned char b[4];
    void* buffers[1] = {b};
    EXPECT_EQ(reader.read(IkScene(0, 0, 1, 1, 1), buffers), IK_STATUS_NOT_INITIALIZED);
}

TEST(IkViewerImageFilter, BytesForShowing) {
    IkTempDir dir;
    GDALDataset* grey16 = ikMakeJp2(dir.file("g.jp2"), 16, 8, 1, GDT_UInt16);
    IkJ2KImageReader reader(ikSpec(dir.file("g.jp2")), true, -1.0);
    IkViewerImageFilter filter(&reader, false, false, false);
    ASSERT_EQ(filter.initialize(), IK_STATUS_SUCCESS);
    EXPECT_EQ(filter.getNumBands(), 1);
    EXPECT_EQ(filter.getColorSpace(), IK_COLORSPACE_GRAYSCALE);
    EXPECT_EQ(filter.getDataType(), IK_DATATYPE_UINT8);
    std::vector<unsigned char> out(16 * 8);
    void* buffers[1] = {out.data()};
    ASSERT_EQ(filter.read(IkScene(0, 0, 16, 8, 1), buffers), IK_STATUS_SUCCESS);
    std::vector<uint16_t> values(16 * 8);
    ASSERT_EQ(CE_None, grey16->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 16, 8, values.data(), 16,
                                                          8, GDT_UInt16, 0, 0, nullptr));
    // The last cell of the pattern is 127 * 3 + 7 * 5 = 416, so both clamped and unchanged values
    // occur.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(out[i], values[i] > 255 ? 255 : values[i]) << i;
    GDALClose(grey16);
    IkMrSIDImageReader sid(ikSpec(dir.file("a.sid")), false, 1, 3);
    IkViewerImageFilter none(&sid, false, false, false);
    // The filter must pass on the source's own status instead of one of its own.
    EXPECT_EQ(none.initialize(), IK_STATUS_FORMAT_NOT_SUPPORTED);
}
