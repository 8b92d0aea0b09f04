/*
 * Checks an image of four-byte pixels, alpha last, against byte lists small enough to follow by
 * hand. Helpers write and read the whole pixel block; the tests then cover sizes, alpha and colour
 * changes, ownership of adopted memory, copying and flipping.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GImage.h"

namespace {
// Does no size check: the list must not be longer than the image's getSize().
void fill(GImage& img, const std::vector<uint8_t>& pixels) {
    std::memcpy(img.getImage(), pixels.data(), pixels.size());
}
std::vector<uint8_t> bytes(const GImage& img) {
    return std::vector<uint8_t>(img.getImage(), img.getImage() + img.getSize());
}
} // namespace

TEST(GImage, Sizes) {
    TOruRef<GImage> img(new GImage(3, 2));
    // Rows carry no padding here: 3 pixels * 4 bytes = 12, times 2 rows = 24.
    EXPECT_EQ(img->getBytesPerRow(), 12);
    EXPECT_EQ(img->getSize(), 24);
    EXPECT_EQ(img->getColorDepth(), 32);
    EXPECT_TRUE(img->ownsPixels());
    EXPECT_EQ(img->getRefCount(), 1);
    img.reset();
    GImage empty;
    EXPECT_EQ(empty.getImage(), nullptr);
    EXPECT_EQ(empty.getSize(), 0);
}

TEST(GImage, BadSizesGiveNoPixels) {
    // The last pair asks for 2^42 bytes, which does not fit a 32-bit size.
    for (auto wh : {std::pair<int, int>{-1, 5}, {5, 0}, {1 << 20, 1 << 20}}) {
        GImage img(wh.first, wh.second);
        EXPECT_EQ(img.getImage(), nullptr);
        EXPECT_EQ(img.getSize(), 0);
    }
}

TEST(GImage, TransparencyOperations) {
    GImage img(3, 1);
    fill(img, {1, 2, 3, 0, 1, 2, 3, 9, 7, 7, 7, 5});
    img.setTransparencyForColor(100, 1, 2, 3);
    EXPECT_EQ(bytes(img), (std::vector<uint8_t>{1, 2, 3, 100, 1, 2, 3, 100, 7, 7, 7, 5}));
    // Only bytes 0 to 2 are compared: a pixel differing in alpha alone still matches.
    fill(img, {1, 2, 3, 0, 1, 2, 4, 0, 7, 7, 7, 5});
    img.setTransparencyForColor(50, 1, 2, 3);
    EXPECT_EQ(bytes(img), (std::vector<uint8_t>{1, 2, 3, 50, 1, 2, 4, 0, 7, 7, 7, 5}));
    // Visible means alpha other than zero: the middle pixel has alpha 0 and stays as it was, also
    // in the colour change below.
    img.setTransparencyForVisible(9);
    EXPECT_EQ(bytes(img), (std::vector<uint8_t>{1, 2, 3, 9, 1, 2, 4, 0, 7, 7, 7, 9}));
    img.setColorForVisible(200, 4, 5, 6);
    EXPECT_EQ(bytes(img), (std::vector<uint8_t>{4, 5, 6, 200, 1, 2, 4, 0, 4, 5, 6, 200}));
    img.setTransparency(1);
    // Byte 7 is the alpha of that middle pixel; the plain setter reaches it too.
    EXPECT_EQ(bytes(img)[7], 1);
}

TEST(GImage, AdoptedPixelsStayTheCallers) {
    std::vector<uint8_t> mine(2 * 2 * 4, 42);
    {
        TOruRef<GImage> img(new GImage());
        img->setImage(mine.data(), 2, 2);
        EXPECT_EQ(img->getBytesPerRow(), 8);
        EXPECT_FALSE(img->ownsPixels());
        img->setTransparency(0);
        img.reset(); // must not free the vector's storage
    }
    // The change of alpha went through to the caller's memory, and the colour bytes kept their 42.
    EXPECT_EQ(mine[3], 0);
    EXPECT_EQ(mine[0], 42);
}

TEST(GImage, AdoptingOnAnOwningImageFreesTheOldPixelsOnce) {
    std::vector<uint8_t> mine(4, 1);
    TOruRef<GImage> img(new GImage(10, 10));
    img->setImage(mine.data(), 1, 1); // the sanitiser sees a leak or double free otherwise
}

TEST(GImage, CopyAndFlips) {
    GImage img(2, 2);
    fill(img, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4});
    TOruRef<GImage> c(img.Copy());
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(bytes(*c.get()), bytes(img));
    EXPECT_TRUE(c->ownsPixels());
    c.reset();
    img.FlipVertical();
    EXPECT_EQ(bytes(img), (std::vector<uint8_t>{3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2}));
    // Distinct bytes show that whole pixels trade places within their row, while the four bytes
    // inside each pixel keep their order.
    fill(img, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    img.FlipHorizontal();
    EXPECT_EQ(bytes(img),
              (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4, 13, 14, 15, 16, 9, 10, 11, 12}));
}
