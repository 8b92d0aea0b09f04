// The JPEG and GIF readers over files written by the renderer library's
// writers, and over broken and hostile files.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "GIFImage.h"
#include "GImage.h"
#include "JPGImage.h"
#include "OruImageWriters.h"

// Gives each test its own temporary directory. Files written through save are remembered and
// deleted in TearDown before the directory, since rmdir removes only an empty one.
class ImageReadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kellimgio-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        for (const std::string& f : m_files)
            std::remove(f.c_str());
        rmdir(m_dir.c_str());
    }
    std::string save(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

namespace {

// Left half blue, right half white; row 0 has a red mark at x = 3.
std::vector<uint8_t> testPixels(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const bool left = x < w / 2;
            p[0] = left ? 20 : 255;
            p[1] = left ? 40 : 255;
            p[2] = left ? 220 : 255;
            p[3] = 255;
        }
    // Byte offset 12 is pixel 3 of row 0, so the picture must be at least 4 pixels wide. From a
    // width of 8 on, the mark lies in the blue half.
    uint8_t* mark = &px[3 * 4];
    mark[0] = 230;
    mark[1] = mark[2] = 0;
    return px;
}

// Collects in memory what a writer streams out, so that a test can save it, cut it or pass it
// straight to a reader.
template <class W> std::string encoded(W& writer) {
    std::ostringstream out;
    out << writer;
    return out.str();
}

// Steps by the image's own bytes per row, which need not equal width times 4.
const uint8_t* pixelAt(GImage* img, int x, int y) {
    return img->getImage() + size_t(y) * img->getBytesPerRow() + size_t(x) * 4;
}

} // namespace

TEST_F(ImageReadersTest, JpegFileBecomesAnOpaqueImage) {
    std::vector<uint8_t> px = testPixels(32, 16);
    JpegRenderer w(px.data(), 32, 16, 32, 0, 0, nullptr);
    w.setQuality(98);
    const std::string path = save("a.jpg", encoded(w));
    JPGImage jpg(COruUString(path.c_str()));
    TOruRef<GImage> img(jpg.GetImage());
    ASSERT_NE(img.get(), nullptr);
    EXPECT_EQ(img->getWidth(), 32);
    EXPECT_EQ(img->getHeight(), 16);
    const uint8_t* blue = pixelAt(img.get(), 5, 10);
    // JPEG is lossy, so colours are compared within 8 levels; alpha is set by the reader and must
    // match exactly.
    EXPECT_NEAR(blue[0], 20, 8);
    EXPECT_NEAR(blue[2], 220, 8);
    EXPECT_EQ(blue[3], 255);
    EXPECT_NEAR(pixelAt(img.get(), 28, 12)[1], 255, 8);
    // Gives back the test's reference first, so the second GetImage succeeds only if the reader
    // still holds its own.
    img.reset();
    // The reader keeps its own reference.
    img.reset(jpg.GetImage());
    ASSERT_NE(img.get(), nullptr);
    img.reset();
    // Covers the constructor that takes a UTF-8 path.
    JPGImage byName(path.c_str());
    EXPECT_EQ(byName.getWidth(), 32);
}

TEST_F(ImageReadersTest, BrokenJpegFilesGiveNoImageOrWhatTheyHold) {
    // Busy enough that the scan is most of the file.
    std::vector<uint8_t> px = testPixels(64, 64);
    // Varies only the green byte, in a pattern that compresses badly: i = 4 gives 119 and i = 8
    // gives 239.
    for (size_t i = 0; i < px.size(); i += 4)
        px[i + 1] = uint8_t((i * 7919) >> 3);
    JpegRenderer w(px.data(), 64, 64, 32, 0, 0, nullptr);
    const std::string whole = encoded(w);
    // Cut inside the header: nothing.
    JPGImage head(reinterpret_cast<const uint8_t*>(whole.data()), 100);
    EXPECT_EQ(head.GetImage(), nullptr);
    // Cut inside the scan: the image, its missing part filled.
    JPGImage half(reinterpret_cast<const uint8_t*>(whole.data()), whole.size() / 2);
    TOruRef<GImage> img(half.GetImage());
    ASSERT_NE(img.get(), nullptr);
    EXPECT_EQ(img->getHeight(), 64);
    img.reset();
    // At 22 bytes this passes the reader's minimum length, so it is the JPEG library that rejects
    // it.
    const std::string junk = "not a jpeg file at all";
    JPGImage bad(reinterpret_cast<const uint8_t*>(junk.data()), junk.size());
    EXPECT_EQ(bad.GetImage(), nullptr);
    JPGImage missing(COruUString((m_dir + "/none.jpg").c_str()));
    EXPECT_EQ(missing.GetImage(), nullptr);
    // The cast selects the path constructor, which must skip reading when the pointer is null.
    JPGImage nothing(static_cast<const char*>(nullptr));
    EXPECT_EQ(nothing.GetImage(), nullptr);
}

TEST_F(ImageReadersTest, GifTellsItsTransparentColourAndKeepsPixelsOpaque) {
    std::vector<uint8_t> px = testPixels(20, 11);
    // The colour argument works out to 0xFFFFFF, white, which is the right half of the test
    // picture.
    GifRenderer w(px.data(), 20, 11, 32, 1, 255 * 65536 + 255 * 256 + 255, nullptr);
    // Eleven rows put lines into all four interlace passes, so a wrong start or step would show as
    // misplaced rows.
    w.setInterlaced(1);
    const std::string path = save("a.gif", encoded(w));
    GIFImage gif(COruUString(path.c_str()));
    TOruRef<GImage> img(gif.GetImage());
    ASSERT_NE(img.get(), nullptr);
    EXPECT_EQ(img->getWidth(), 20);
    EXPECT_EQ(img->getHeight(), 11);
    ASSERT_TRUE(gif.hasTransparency());
    uint8_t r = 0, g = 0, b = 0;
    ASSERT_TRUE(gif.getColor(gif.getTransparentIndex(), r, g, b));
    // Only white adds up to 765, so the sum checks all three channels at once.
    EXPECT_EQ(r + g + b, 3 * 255);
    // The colour count is one past the last valid index.
    EXPECT_FALSE(gif.getColor(gif.getColorCount(), r, g, b));
    // Interlaced rows in place; every pixel opaque, the mark in row 0.
    for (int y = 0; y < 11; ++y) {
        // Columns 2 and 15 lie on either side of the colour change at x = 10. The few colours fit
        // in a palette, so the values are compared exactly.
        EXPECT_EQ(pixelAt(img.get(), 2, y)[2], 220) << y;
        EXPECT_EQ(pixelAt(img.get(), 15, y)[0], 255) << y;
        EXPECT_EQ(pixelAt(img.get(), 15, y)[3], 255) << y;
    }
    EXPECT_EQ(pixelAt(img.get(), 3, 0)[0], 230);
}

TEST_F(ImageReadersTest, HostileGifsAreRefusedWithoutHugeAllocations) {
    // A 10 x 10 screen whose image claims 65535 x 65535 pixels.
    const uint8_t hugeFrame[] = {
        'G',  'I', 'F', '8', '9', 'a',  10,   0,    10,   0, 0x80, 0, 0,    0, 0, 0,
        255,  255, 255, // global map of 2
        0x2C, 0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0, 2,    2, 0x4C, 1, 0, 0x3B};
    GIFImage huge(hugeFrame, sizeof hugeFrame);
    EXPECT_EQ(huge.GetImage(), nullptr);
    // A screen of 60000 x 60000.
    const uint8_t hugeScreen[] = {'G',  'I',  'F',  '8', '9', 'a', 0x60,
                                  0xEA, 0x60, 0xEA, 0,   0,   0,   0x3B};
    GIFImage screen(hugeScreen, sizeof hugeScreen);
    EXPECT_EQ(screen.GetImage(), nullptr);
    // Header only, and a file cut inside the pixels.
    std::vector<uint8_t> px = testPixels(16, 16);
    GifRenderer w(px.data(), 16, 16, 32, 0, 0, nullptr);
    const std::string whole = encoded(w);
    // Six bytes hold just the signature and 13 add the screen descriptor. The last cut loses the
    // end of the file; unlike the JPEG reader, this one gives no partial image, because a failed
    // line ends the decode before a GImage is made.
    for (size_t cut : {size_t(6), size_t(13), whole.size() - 8}) {
        GIFImage part(reinterpret_cast<const uint8_t*>(whole.data()), cut);
        EXPECT_EQ(part.GetImage(), nullptr) << cut;
    }
}
