/*
 * Makes a JPEG 2000 copy of a GeoTIFF fixture, opens it through the raster source and compares
 * size, georeference and pixels with direct GDAL reads. The TIFF stays open to the end because it
 * supplies the expected values for both the georeference and the pixels.
 */
#include <gtest/gtest.h>

#include <gdal_priv.h>

#include "GDALFactoryManager.h"
#include "GDALRasterDatasetImpl.h"
#include "IOruRaster.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterInputStream.h"
#include "KellGdalTestKit.h"
#include "OruTestText.h"

// A JPEG 2000 file written by GDAL's OpenJPEG driver from a GeoTIFF reads
// back through the source: the same georeference and, coded without loss,
// the same pixels as the GeoTIFF.
TEST(JPEG2000, LosslessCopyOfAGeoTiffReadsBack) {
    KellGdalTempDir dir;
    dir.copyFixtures({"rgb.tif", "rgb.wld"});
    GDALAllRegister();
    GDALDriver* jp2 = GetGDALDriverManager()->GetDriverByName("JP2OpenJPEG");
    ASSERT_NE(jp2, nullptr) << "GDAL lacks its OpenJPEG driver";
    GDALDataset* tif = kellgdalTestOpen(dir.file("rgb.tif"));
    ASSERT_NE(tif, nullptr);
    const char* options[] = {"REVERSIBLE=YES", "QUALITY=100", nullptr};
    GDALDataset* made = jp2->CreateCopy(dir.file("rgb.jp2").c_str(), tif, FALSE,
                                        const_cast<char**>(options), nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    // Closing the new dataset flushes it to disk; the source opens the file by name just after and
    // needs it complete.
    GDALClose(made);

    GDALFactoryManager::getGDALFactoryManager();
    TOruRef<GDALRasterDatasetImpl> ds(new GDALRasterDatasetImpl(nullptr));
    ASSERT_TRUE(ds->open(U(dir.path()), U("rgb.jp2")));
    EXPECT_EQ(ds->getWidth(), 400);
    EXPECT_EQ(ds->getHeight(), 300);
    double g[6];
    ds->getGeoReference(g[0], g[1], g[2], g[3], g[4], g[5]);
    double gt[6];
    tif->GetGeoTransform(gt);
    // The source gives the centre of the first cell where GDAL gives its outer corner, hence the
    // half cell added in x and y.
    EXPECT_DOUBLE_EQ(g[0], gt[1]);
    EXPECT_DOUBLE_EQ(g[2], gt[0] + gt[1] / 2);
    EXPECT_DOUBLE_EQ(g[4], gt[5]);
    EXPECT_DOUBLE_EQ(g[5], gt[3] + gt[5] / 2);

    // 400 reads the image at full size and 150 makes the source reduce it.
    for (long size : {400L, 150L}) {
        TOruRef<COruRQueryImpl> q = kellgdalTestQuery(size, size);
        int status = 0;
        TOruRef<IOruRaster> raster(ds->search(q.get(), status));
        ASSERT_TRUE(raster);
        TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
        TOruRef<IOruRasterDataBlock> block(stream->getData());
        ASSERT_TRUE(block);
        const int bw = int(block->getWidth()), bh = int(block->getHeight());
        std::vector<unsigned char> got = kellgdalTestBytes(block.get());
        ASSERT_EQ(got.size(), std::size_t(bw) * bh * 4);
        GDALDataset* j = kellgdalTestOpen(dir.file("rgb.jp2"));
        for (int b = 1; b <= 3; ++b) {
            // GDAL reads the whole image into a buffer of the block's own size, so both sides are
            // reduced to the same grid.
            std::vector<unsigned char> viaJp2 =
                kellgdalTestRead(j, b, 0, 0, 400, 300, bw, bh, GDT_Byte);
            std::vector<unsigned char> viaTif =
                kellgdalTestRead(tif, b, 0, 0, 400, 300, bw, bh, GDT_Byte);
            for (std::size_t i = 0; i < viaJp2.size(); ++i) {
                // The block holds four bytes a pixel, interleaved: band 2 of pixel 10 is at 10 * 4
                // + 2 - 1 = 41.
                ASSERT_EQ(got[i * 4 + b - 1], viaJp2[i]) << "band " << b << " pixel " << i;
                // Only the full-size read must equal the TIFF; reduced pixels may be resampled
                // differently in the two formats.
                if (size == 400) {
                    ASSERT_EQ(viaJp2[i], viaTif[i]) << "band " << b << " pixel " << i;
                }
            }
        }
        GDALClose(j);
    }
    GDALClose(tif);
}
