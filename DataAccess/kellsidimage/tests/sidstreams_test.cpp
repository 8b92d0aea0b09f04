/*
 * Compares the blocks that the image streams deliver with the same windows read directly through
 * GDAL. The band and RGB streams are built on a file name, a window and a magnification, and also
 * reached through a connected manager, its image and the image's stream collection. In each case
 * sidRead turns one getData call into a plain SidBlock, so that layout, position and end of stream
 * can be checked after the stream's own memory is gone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <gdal_priv.h>

#include "CIIBandStreamImpl.h"
#include "CIIRGBStreamImpl.h"
#include "CIIStreamCollectionImpl.h"
#include "CIsInternalIManagerImpl.h"
#include "DirectMemoryHolder.h"
#include "IInternalImage.h"
#include "IInternalRStreamCollection.h"
#include "OruTestText.h"
#include "SidTestKit.h"

namespace {

// One delivered block, copied out of the stream. `made` tells a missing block from an empty one,
// and the -1 values show up if a stream leaves a position or size unset.
struct SidBlock {
    std::vector<unsigned char> bytes;
    long x = -1, y = -1, w = -1, h = -1;
    bool made = false;
};

SidBlock sidRead(IInternalRStream& stream) {
    SidBlock block;
    TOruRef<DirectMemoryHolder> holder(stream.getData(&block.x, &block.y, &block.w, &block.h));
    if (!holder)
        return block;
    block.made = true;
    long length = 0;
    auto* p = static_cast<unsigned char*>(holder->getBlobValue(length));
    // The bytes are copied because the holder, which gives access to them, is let go when this
    // function returns.
    block.bytes.assign(p, p + length);
    return block;
}

} // namespace

TEST(CIIBandStreamImpl, ChosenBandsPixelByPixel) {
    SidTempDir dir;
    GDALClose(sidMakeJp2(dir.file("rgb.jp2"), 40, 30, 3, GDT_Byte));
    GDALClose(sidMakeJp2(dir.file("rgb16.jp2"), 40, 30, 3, GDT_UInt16));
    // The bands are out of order on purpose: the block has to follow this list, not the order in
    // the file.
    const unsigned short bands[2] = {3, 1};
    for (const char* name : {"rgb.jp2", "rgb16.jp2"}) {
        const int type = std::string(name) == "rgb.jp2" ? GDT_Byte : GDT_UInt16;
        const int bytes = GDALGetDataTypeSizeBytes(static_cast<GDALDataType>(type));
        TOruRef<CIIBandStreamImpl> stream(
            new CIIBandStreamImpl(U(dir.file(name)), 5, 7, 10, 10, 1, bands, 2));
        EXPECT_EQ(stream->getPixelDepth(), 3);
        EXPECT_EQ(stream->getFetchModes(), 4);
        EXPECT_EQ(stream->setFetchMode(1), 0);
        SidBlock block = sidRead(*stream.get());
        ASSERT_TRUE(block.made) << name;
        // 10 by 10 pixels of 2 bands are 200 samples, hence 200 bytes for the byte image and 400
        // for the 16-bit one.
        EXPECT_EQ(block.bytes.size(), std::size_t(200 * bytes));
        EXPECT_EQ(std::vector<long>({block.x, block.y, block.w, block.h}),
                  (std::vector<long>{5, 7, 10, 10}));
        std::vector<unsigned char> blue =
            sidGdalRead(dir.file(name), 3, 5, 7, 10, 10, 10, 10, type);
        std::vector<unsigned char> red = sidGdalRead(dir.file(name), 1, 5, 7, 10, 10, 10, 10, type);
        // Samples are interleaved by pixel: pixel i starts at sample i * 2 with band 3, and band 1
        // follows at i * 2 + 1. For i = 4 in the 16-bit image these are bytes 16 and 18.
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(0, std::memcmp(&block.bytes[(i * 2) * bytes], &blue[i * bytes], bytes));
            EXPECT_EQ(0, std::memcmp(&block.bytes[(i * 2 + 1) * bytes], &red[i * bytes], bytes));
        }
        // One block covers the whole window, so the stream is at its end after it; reset has to
        // give the same block again.
        EXPECT_EQ(stream->hasMore(), 0);
        EXPECT_FALSE(sidRead(*stream.get()).made);
        stream->reset();
        EXPECT_EQ(sidRead(*stream.get()).bytes, block.bytes);
    }
    // A band the image does not have gives no block (and reads nothing).
    const unsigned short missing[1] = {4};
    TOruRef<CIIBandStreamImpl> beyond(
        new CIIBandStreamImpl(U(dir.file("rgb.jp2")), 0, 0, 10, 10, 1, missing, 1));
    EXPECT_FALSE(sidRead(*beyond.get()).made);
    // The refused read also ends the stream, so a loop on hasMore stops instead of trying again
    // for ever.
    EXPECT_EQ(beyond->hasMore(), 0);
}

TEST(CIIRGBStreamImpl, ColourAndGreyAtAMagnification) {
    SidTempDir dir;
    GDALClose(sidMakeJp2(dir.file("rgb.jp2"), 40, 30, 3, GDT_Byte));
    GDALClose(sidMakeJp2(dir.file("grey.jp2"), 40, 30, 1, GDT_Byte));
    TOruRef<CIIRGBStreamImpl> rgb(new CIIRGBStreamImpl(U(dir.file("rgb.jp2")), 0, 0, 40, 30, 0.5));
    long w = 0, h = 0;
    rgb->getBlockSize(&w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(rgb->getPixelDepth(), 7);
    SidBlock block = sidRead(*rgb.get());
    ASSERT_TRUE(block.made);
    // The block's size counts magnified cells: 40 by 30 at 0.5 gives 20 by 15.
    EXPECT_EQ(std::vector<long>({block.x, block.y, block.w, block.h}),
              (std::vector<long>{0, 0, 20, 15}));
    // GDAL's own reduction of the 40 by 30 window to 20 by 15 gives the expected values, so both
    // have to choose the same source cells.
    for (int b = 1; b <= 3; ++b) {
        std::vector<unsigned char> expected =
            sidGdalRead(dir.file("rgb.jp2"), b, 0, 0, 40, 30, 20, 15, GDT_Byte);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(block.bytes[i * 4 + b - 1], expected[i]) << b << " " << i;
    }
    // Each pixel takes four bytes; the fourth is 255 throughout.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(block.bytes[i * 4 + 3], 255);
    TOruRef<CIIRGBStreamImpl> grey(new CIIRGBStreamImpl(U(dir.file("grey.jp2")), 0, 0, 40, 30, 1));
    block = sidRead(*grey.get());
    ASSERT_TRUE(block.made);
    std::vector<unsigned char> expected =
        sidGdalRead(dir.file("grey.jp2"), 1, 0, 0, 40, 30, 40, 30, GDT_Byte);
    // The single grey band is repeated in the three colour bytes, so grey and colour images share
    // one block layout.
    for (int i = 0; i < 1200; ++i) {
        ASSERT_EQ(block.bytes[i * 4], expected[i]);
        ASSERT_EQ(block.bytes[i * 4 + 1], expected[i]);
        ASSERT_EQ(block.bytes[i * 4 + 2], expected[i]);
        ASSERT_EQ(block.bytes[i * 4 + 3], 255);
    }
    // The size follows from the arguments alone, as no such file was made. 750 * 0.25 = 187.5
    // comes out as 188, so a half is not cut off.
    TOruRef<CIIRGBStreamImpl> sized(new CIIRGBStreamImpl(U("x.jp2"), 0, 0, 1000, 750, 0.25));
    sized->getBlockSize(&w, &h);
    EXPECT_EQ(w, 250);
    EXPECT_EQ(h, 188);
}

TEST(CIIRGBStreamImpl, FileGoneAfterTheImageWasMade) {
    SidTempDir dir;
    GDALClose(sidMakeJp2(dir.file("gone.jp2"), 8, 8, 1, GDT_Byte));
    TOruRef<IInternalImageManager> m(getManager());
    ASSERT_EQ(m->connect(U(dir.path()), U("gone.jp2")), 1);
    TOruRef<IInternalImage> image(m->getImage(0));
    TOruRef<IInternalRStream> stream(image->getRGBStream());
    // The stream is obtained while the file exists and read after it is gone; the failure has to
    // appear as a missing block and an ended stream.
    std::remove(dir.file("gone.jp2").c_str());
    EXPECT_FALSE(sidRead(*stream.get()).made);
    EXPECT_EQ(stream->hasMore(), 0);
}

TEST(CIIStreamCollectionImpl, OneStreamPerBand) {
    TOruRef<CIIStreamCollectionImpl> c(new CIIStreamCollectionImpl(U("a.jp2"), 0, 0, 10, 10, 1));
    EXPECT_EQ(c->addStream(2), 1);
    // A band can be added once only, so the second 2 is refused and does not count.
    EXPECT_EQ(c->addStream(2), 0);
    EXPECT_EQ(c->addStream(5), 1);
    EXPECT_EQ(c->addStream(-1), 0);
    // Bands are handed to the band stream as unsigned short; 70000 does not fit and would turn
    // into 70000 - 65536 = 4464.
    EXPECT_EQ(c->addStream(70000), 0);
    EXPECT_EQ(c->getCount(), 2);
    EXPECT_EQ(c->getBandNumber(1), 5);
    EXPECT_EQ(c->getBandNumber(2), -1);
    EXPECT_EQ(c->getBandNumber(-1), -1);
    EXPECT_FALSE(TOruRef<IInternalRStream>(c->get(2)));
    TOruRef<IInternalRStream> s(c->get(0));
    EXPECT_TRUE(s);
}

TEST(CIImageImpl, StreamsOfTheClipRectangle) {
    SidTempDir dir;
    GDALClose(sidMakeJp2(dir.file("rgb.jp2"), 40, 30, 3, GDT_Byte));
    TOruRef<IInternalImageManager> m(getManager());
    ASSERT_EQ(m->connect(U(dir.path()), U("rgb.jp2")), 1);
    TOruRef<IInternalImage> image(m->getImage(0));
    // The clip rectangle is x, y, width and height. It is set before getStreams, and the block
    // below has to carry exactly this window.
    image->setClipRect(10, 5, 20, 10);
    int bands[2] = {2, 3};
    TOruRef<IInternalRStreamCollection> streams(image->getStreams(bands, 2));
    ASSERT_EQ(streams->getCount(), 2);
    EXPECT_EQ(streams->getBandNumber(0), 2);
    // A second request with another band list still returns the first collection, so the band list
    // counts only when the collection is made.
    int other[1] = {1};
    TOruRef<IInternalRStreamCollection> again(image->getStreams(other, 1));
    EXPECT_EQ(again.get(), streams.get()); // the kept collection
    TOruRef<IInternalRStream> band3(streams->get(1));
    SidBlock block = sidRead(*band3.get());
    ASSERT_TRUE(block.made);
    EXPECT_EQ(std::vector<long>({block.x, block.y, block.w, block.h}),
              (std::vector<long>{10, 5, 20, 10}));
    EXPECT_EQ(block.bytes, sidGdalRead(dir.file("rgb.jp2"), 3, 10, 5, 20, 10, 20, 10, GDT_Byte));
    // No band list and a negative count still have to give a collection, not null.
    EXPECT_TRUE(TOruRef<IInternalRStreamCollection>(image->getStreams(nullptr, -3)));
}
