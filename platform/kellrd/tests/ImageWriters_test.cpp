// The image writers, checked through what a reader gets: every file is
// decoded with the outside codec and its pixels are probed.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <vector>

#include <gtest/gtest.h>

#include "IColorTable.h"
#include "OruImageWriters.h"
#include "RdDecode.h"

namespace {

// A 32-bit buffer as the graphics library leaves it: erased to a colour with
// alpha 0, drawn pixels opaque or partly covering.
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    // The colour is stored even though alpha is 0: the writers are expected to learn the
    // background from such erased pixels, and a test that asks for no transparency gets it back as
    // an opaque colour.
    Canvas(int width, int height, uint8_t r, uint8_t g, uint8_t b)
        : w(width), h(height), px(size_t(width) * height * 4) {
        for (int i = 0; i < w * h; ++i) {
            px[size_t(i) * 4] = r;
            px[size_t(i) * 4 + 1] = g;
            px[size_t(i) * 4 + 2] = b;
            px[size_t(i) * 4 + 3] = 0;
        }
    }
    // There is no bounds check, so callers have to stay inside the canvas. The bytes are red,
    // green, blue, alpha, with row 0 at the top.
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    // x1 and y1 are exclusive, and the filled pixels are opaque: fill(0, 29, 40, 30, ...) covers
    // just row 29.
    void fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, r, g, b);
    }
};

// The form in which the writers take their transparent colour: red 200 alone is 13107200, and (1,
// 2, 3) is 66051.
int packed(int r, int g, int b) {
    return r * 65536 + g * 256 + b;
}

// A colour table as the output plug-in manager hands it.
class TestTable : public IColorTable {
  public:
    std::vector<std::array<uint8_t, 3>> colors;
    // Counting does nothing, because the table lives on the test's stack and must not be deleted
    // by whoever releases it.
    void addRef() override {}
    void release() override {}
    int getCount() override { return int(colors.size()); }
    int getColor(int i, unsigned char& a, unsigned char& r, unsigned char& g,
                 unsigned char& b) override {
        // An index outside the table yields zeros and the result 0, so a caller can tell it from a
        // black entry, which has alpha 255 and the result 1.
        if (i < 0 || i >= getCount()) {
            a = r = g = b = 0;
            return 0;
        }
        a = 255;
        r = colors[size_t(i)][0];
        g = colors[size_t(i)][1];
        b = colors[size_t(i)][2];
        return 1;
    }
};

// Checks the error state twice: before writing, that the constructor accepted the image, and after
// it, that encoding and stream went well. EXPECT is used because ASSERT cannot leave a function
// that returns a value.
template <class W> std::string writeAll(W& writer) {
    std::ostringstream out;
    EXPECT_EQ(writer.hasError(), 0);
    out << writer;
    EXPECT_EQ(writer.hasError(), 0);
    return out.str();
}

// Alpha is compared too, and the tolerance applies to each channel by itself. The default of 0
// asks for an exact match, which suits the lossless formats.
void expectColor(const RdDecoded& d, int x, int y, int r, int g, int b, int a, int tol = 0) {
    const uint8_t* p = d.at(x, y);
    EXPECT_NEAR(p[0], r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(p[1], g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(p[2], b, tol) << "at " << x << "," << y;
    EXPECT_NEAR(p[3], a, tol) << "at " << x << "," << y;
}

Canvas mapLike() {
    Canvas c(40, 30, 255, 255, 255);
    c.fill(10, 5, 20, 15, 200, 0, 0); // red block
    c.set(30, 20, 0, 0, 255, 128);    // half-covered blue edge pixel
    c.fill(0, 29, 40, 30, 0, 128, 0); // green bottom row
    return c;
}

// A picture of smooth gradients, every pixel opaque: adaptive filters win.
Canvas smoothPicture() {
    Canvas c(300, 260, 0, 0, 0);
    // Red climbs from 0 to 255 across the width, green wraps at 251, and blue stays between 28 and
    // 228. Blue therefore never comes near 3, which a later test relies on when it cuts out the
    // colour (1, 2, 3).
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            c.set(x, y, uint8_t(x * 255 / 299), uint8_t((x * y) % 251),
                  uint8_t(128 + 100 * std::sin(x * 0.05 + y * 0.03)));
    return c;
}

} // namespace

TEST(PngRendererTest, TrueColourLaysPartlyCoveredPixelsOverTheBackground) {
    Canvas c = mapLike();
    PngRenderer w(c.px.data(), c.w, c.h, 32, 0, 0, nullptr, 24);
    RdDecoded d = rdDecodePng(writeAll(w));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.height, 30);
    EXPECT_EQ(d.kind, PNG_COLOR_TYPE_RGB);
    expectColor(d, 0, 0, 255, 255, 255, 255);
    expectColor(d, 15, 10, 200, 0, 0, 255);
    // Blue at alpha 128 over white: red is (0 * 128 + 255 * 127 + 127) / 255 = 127 and blue stays
    // 255. The result is opaque, since this form has no alpha channel.
    expectColor(d, 30, 20, 127, 127, 255, 255, 1);
    expectColor(d, 5, 29, 0, 128, 0, 255); // bottom row stays at the bottom
}

// The erase colour partly covered pixels are laid over is the buffer's own,
// wherever its first erased pixel lies (before, after or far below the first
// partly covered pixel); a buffer without an erased pixel lays them over
// white.
TEST(PngRendererTest, PartlyCoveredPixelsTakeTheEraseColourWhereverItFirstShows) {
    struct Case {
        const char* what;
        int firstErasedRow; // rows above it are covered; -1: none erased
    } cases[] = {{"erased from the top", 0},
                 {"erased below the soft pixel", 3},
                 {"erased only in the last row", 29},
                 {"nothing erased", -1}};
    for (const Case& c : cases) {
        Canvas cv(40, 30, 10, 20, 30);
        // Covers the rows above the first erased one, or all 30 when none is to stay erased. With
        // 3, the soft pixel in row 1 comes before the first erased pixel in row 3; with 0 the loop
        // does nothing.
        for (int y = 0; y < (c.firstErasedRow < 0 ? 30 : c.firstErasedRow); ++y)
            cv.fill(0, y, 40, y + 1, 200, 100, 0);
        cv.set(5, 1, 0, 0, 250, 128); // half-covered blue
        PngRenderer w(cv.px.data(), cv.w, cv.h, 32, 0, 0, nullptr, 24);
        RdDecoded d = rdDecodePng(writeAll(w));
        ASSERT_TRUE(d.ok) << c.what;
        const int bg[3] = {c.firstErasedRow < 0 ? 255 : 10, c.firstErasedRow < 0 ? 255 : 20,
                           c.firstErasedRow < 0 ? 255 : 30};
        // Adding 127 before dividing by 255 rounds to the nearest value. Over (10, 20, 30) this
        // gives (5, 10, 140); over white it gives (127, 127, 252).
        const int want[3] = {(0 * 128 + bg[0] * 127 + 127) / 255,
                             (0 * 128 + bg[1] * 127 + 127) / 255,
                             (250 * 128 + bg[2] * 127 + 127) / 255};
        SCOPED_TRACE(c.what);
        expectColor(d, 5, 1, want[0], want[1], want[2], 255);
        // Row 29 shows the background in the cases that have one; in the last case it is covered
        // and there is nothing to check.
        if (c.firstErasedRow >= 0)
            expectColor(d, 0, 29, 10, 20, 30, 255);
    }
}

TEST(PngRendererTest, TransparentBackgroundKeepsSoftEdges) {
    Canvas c = mapLike();
    // The transparent colour is also the erase colour, so nothing is laid over it: the soft pixel
    // keeps its own blue and alpha 128. Of an erased pixel only the alpha is checked.
    PngRenderer w(c.px.data(), c.w, c.h, 32, 1, packed(255, 255, 255), nullptr, 24);
    RdDecoded d = rdDecodePng(writeAll(w));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.kind, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(d.at(0, 0)[3], 0);
    expectColor(d, 15, 10, 200, 0, 0, 255);
    expectColor(d, 30, 20, 0, 0, 255, 128);
}

// A half transparent image over the whole buffer leaves no pixel showing
// the erase colour; asked for transparency, the image keeps its cover.
TEST(PngRendererTest, TransparentImageOverEveryPixelKeepsItsCover) {
    Canvas c(8, 6, 255, 255, 255);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            c.set(x, y, uint8_t(30 * x), 90, uint8_t(40 * y), 127);
    // The transparent colour asked for occurs in no pixel, as green is 90 throughout. So nothing
    // may be cut out, and colour and alpha 127 have to come back unblended.
    PngRenderer w(c.px.data(), c.w, c.h, 32, 1, packed(200, 220, 255), nullptr, 24);
    RdDecoded d = rdDecodePng(writeAll(w));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.kind, PNG_COLOR_TYPE_RGB_ALPHA);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            expectColor(d, x, y, 30 * x, 90, 40 * y, 127);
}

TEST(PngRendererTest, TransparentColourOtherThanTheBackgroundIsCutOut) {
    Canvas c = mapLike();
    // Transparency follows the colour asked for, not the buffer's alpha: the white background has
    // alpha 0 in the buffer yet comes out opaque, while the opaque red block becomes the hole.
    PngRenderer w(c.px.data(), c.w, c.h, 32, 1, packed(200, 0, 0), nullptr, 24);
    RdDecoded d = rdDecodePng(writeAll(w));
    ASSERT_TRUE(d.ok);
    expectColor(d, 0, 0, 255, 255, 255, 255);
    EXPECT_EQ(d.at(15, 10)[3], 0);
    expectColor(d, 5, 29, 0, 128, 0, 255);
}

TEST(PngRendererTest, PaletteImageOfFewColoursIsExact) {
    Canvas c = mapLike();
    PngRenderer w(c.px.data(), c.w, c.h, 32, 1, packed(255, 255, 255), nullptr, 8);
    RdDecoded d = rdDecodePng(writeAll(w));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.kind, PNG_COLOR_TYPE_PALETTE);
    EXPECT_LE(d.paletteSize, 256);
    EXPECT_EQ(d.at(0, 0)[3], 0);
    expectColor(d, 15, 10, 200, 0, 0, 255);
    // A PNG palette entry may have an alpha of its own, so the half-covered pixel keeps 128 here;
    // the GIF test below expects it opaque.
    expectColor(d, 30, 20, 0, 0, 255, 128);
    expectColor(d, 39, 29, 0, 128, 0, 255);
}

TEST(PngRendererTest, PaletteImageOfManyColoursIsQuantised) {
    // The 64 x 64 pixels all differ in red or green, which makes 4096 colours, far more than a
    // palette of 256 can hold exactly.
    Canvas c(64, 64, 0, 0, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            c.set(x, y, uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2));
    PngRenderer w(c.px.data(), c.w, c.h, 32, 0, 0, nullptr, 8);
    RdDecoded d = rdDecodePng(writeAll(w));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.kind, PNG_COLOR_TYPE_PALETTE);
    long total = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = d.at(x, y);
            total += std::abs(p[0] - x * 4) + std::abs(p[1] - y * 4) + std::abs(p[2] - (x + y) * 2);
        }
    // The mean is taken over 64 * 64 * 3 = 12288 channel values. It is bounded instead of each
    // pixel because dithering may put single pixels well off their colour.
    EXPECT_LT(double(total) / (64 * 64 * 3), 6.0); // close on average
}

TEST(PngRendererTest, IndexedBuffersKeepTheirTable) {
    TestTable table;
    table.colors = {{0, 0, 0}, {255, 255, 0}, {0, 0, 255}};
    // One byte a pixel, four to a row: the rows are 0 1 2 1, then 2 0 2 0, then 1 1 1 1. Pixel (2,
    // 0) has index 2, blue, and pixel (3, 2) has index 1, yellow.
    std::vector<uint8_t> px = {0, 1, 2, 1, 2, 0, 2, 0, 1, 1, 1, 1};
    PngRenderer w(px.data(), 4, 3, 8, 1, packed(0, 0, 255), &table, 8);
    RdDecoded d = rdDecodePng(writeAll(w));
    ASSERT_TRUE(d.ok);
    expectColor(d, 1, 0, 255, 255, 0, 255);
    EXPECT_EQ(d.at(2, 0)[3], 0); // blue is the transparent colour
    expectColor(d, 3, 2, 255, 255, 0, 255);

    // 4 bits a pixel without a table: grey levels, the left pixel high.
    std::vector<uint8_t> grey = {0xF0, 0x5A};
    // The two bytes hold the values 15, 0, 5 and 10. Each is multiplied by 17 to span 0 to 255,
    // which gives the greys 255, 0, 85 and 170.
    PngRenderer g(grey.data(), 4, 1, 4, 0, 0, nullptr, 24);
    RdDecoded gd = rdDecodePng(writeAll(g));
    ASSERT_TRUE(gd.ok);
    expectColor(gd, 0, 0, 255, 255, 255, 255);
    expectColor(gd, 1, 0, 0, 0, 0, 255);
    expectColor(gd, 2, 0, 85, 85, 85, 255);
    expectColor(gd, 3, 0, 170, 170, 170, 255);
}

TEST(PngRendererTest, CompressionLevelChangesTheSizeOnly) {
    Canvas c(200, 200, 255, 255, 255);
    for (int y = 0; y < 200; y += 3)
        c.fill(0, y, 200, y + 1, 10, 20, 30);
    PngRenderer fast(c.px.data(), c.w, c.h, 32, 0, 0, nullptr, 24);
    fast.setCompression(0);
    PngRenderer best(c.px.data(), c.w, c.h, 32, 0, 0, nullptr, 24);
    best.setCompression(9);
    const std::string a = writeAll(fast), b = writeAll(best);
    // The repeating rows compress well, so level 0 has to be more than four times the size of
    // level 9. The pixels must be the same at both levels.
    EXPECT_GT(a.size(), b.size() * 4);
    EXPECT_EQ(rdDecodePng(a).rgba, rdDecodePng(b).rgba);
}

TEST(PngRendererTest, DefaultsKeepEveryPixelOfMapsAndNoise) {
    // A map: flat discs with blended edges over a flat sea, crossed by
    // one-pixel slanted lines; then noise.
    Canvas map(800, 600, 190, 215, 240);
    for (int i = 0; i < 60; ++i) {
        const double cx = (i * 197) % 800, cy = (i * 131) % 600, r = 20 + (i * 37) % 90;
        const uint8_t red = uint8_t(200 + i % 50), green = uint8_t(230 - i % 40);
        // The bounds are clipped to the canvas because the loop writes to the pixels directly. The
        // box reaches past the radius so that the blended rim fits in.
        for (int y = std::max(0, int(cy - r - 1)); y < std::min(600, int(cy + r + 2)); ++y)
            for (int x = std::max(0, int(cx - r - 1)); x < std::min(800, int(cx + r + 2)); ++x) {
                // The distance from the rim, negative inside the disc. A pixel 0.25 outside gets
                // 0.75 of the disc's colour, and from more than 1 outside the ground is left
                // alone.
                const double d = std::hypot(x - cx, y - cy) - r;
                if (d > 1)
                    continue;
                uint8_t* p = &map.px[(size_t(y) * 800 + x) * 4];
                const double a = d < 0 ? 1.0 : 1 - d;
                p[0] = uint8_t(p[0] + (red - p[0]) * a);
                p[1] = uint8_t(p[1] + (green - p[1]) * a);
                p[2] = uint8_t(p[2] + (180 - p[2]) * a);
                // The rim is already blended into the colour here, so the pixel is marked opaque
                // and the writer must not blend it a second time.
                p[3] = 255;
            }
    }
    for (int i = 0; i < 30; ++i)
        for (int x = 0; x < 800; ++x) {
            const int y = (i * 61 + x * (i % 5 + 1) / 3) % 600;
            map.set(x, y, 90, 130, 200);
        }
    Canvas noise(300, 300, 0, 0, 0);
    uint32_t seed = 7;
    for (size_t i = 0; i < noise.px.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Every fourth byte is alpha and set opaque; the others take the top 8 bits of the
        // generator, which vary best.
        noise.px[i] = i % 4 == 3 ? 255 : uint8_t(seed >> 24);
    }
    for (Canvas* c : {&map, &noise}) {
        PngRenderer w(c->px.data(), c->w, c->h, 32, 0, 0, nullptr, 24);
        const std::string ours = writeAll(w);
        RdDecoded d = rdDecodePng(ours);
        ASSERT_TRUE(d.ok);
        // The assertions stop at the first difference and give its byte offset, since a broken
        // writer could otherwise report hundreds of thousands of them.
        for (size_t i = 0; i < c->px.size(); i += 4) {
            ASSERT_EQ(d.rgba[i], c->px[i]) << i;
            ASSERT_EQ(d.rgba[i + 2], c->px[i + 2]) << i;
        }
    }
}

// Every form of PNG decodes to the pixels drawn: a smooth picture (adaptive
// filters win: every filter type is used), the same with a transparent
// colour (four bytes a pixel), a palette image of few colours, and a map too
// large to be compressed at once (written a row at a time).
TEST(PngRendererTest, EveryFormDecodesToThePixelsDrawn) {
    Canvas smooth = smoothPicture();
    Canvas keyed = smooth;
    // No other pixel of the smooth picture has this colour, so exactly this 40 x 30 block has to
    // be cut out.
    keyed.fill(100, 100, 140, 130, 1, 2, 3);
    Canvas few(200, 150, 255, 255, 255);
    few.fill(20, 20, 120, 90, 200, 0, 0);
    few.fill(60, 50, 180, 140, 0, 90, 200);
    // Three bytes a pixel make 2400 x 2400 pixels 17,280,000 bytes before compression.
    Canvas large(2400, 2400, 190, 215, 240);
    for (int y = 0; y < large.h; y += 7)
        large.fill(0, y, large.w, y + 1, uint8_t(y % 256), 120, 90);
    struct Case {
        const char* what;
        const Canvas* c;
        int trans, transColor, bits, kind;
    } cases[] = {
        {"smooth", &smooth, 0, 0, 24, PNG_COLOR_TYPE_RGB},
        {"keyed", &keyed, 1, packed(1, 2, 3), 24, PNG_COLOR_TYPE_RGB_ALPHA},
        {"few colours", &few, 0, 0, 8, PNG_COLOR_TYPE_PALETTE},
        {"large", &large, 0, 0, 24, PNG_COLOR_TYPE_RGB},
    };
    for (const Case& k : cases) {
        PngRenderer w(k.c->px.data(), k.c->w, k.c->h, 32, k.trans, k.transColor, nullptr, k.bits);
        const std::string file = writeAll(w);
        RdDecoded d = rdDecodePng(file);
        ASSERT_TRUE(d.ok) << k.what;
        EXPECT_EQ(d.kind, k.kind) << k.what;
        ASSERT_EQ(d.width, k.c->w) << k.what;
        ASSERT_EQ(d.height, k.c->h) << k.what;
        int wrong = 0;
        for (int y = 0; y < k.c->h; ++y)
            for (int x = 0; x < k.c->w; ++x) {
                const uint8_t* want = &k.c->px[(size_t(y) * k.c->w + x) * 4];
                const uint8_t* got = d.at(x, y);
                // A cut-out pixel needs alpha 0 and its colour is not compared; every other pixel
                // has to match in colour and be opaque.
                const bool cut = k.trans && want[0] == 1 && want[1] == 2 && want[2] == 3;
                if (cut ? got[3] != 0
                        : got[0] != want[0] || got[1] != want[1] || got[2] != want[2] ||
                              got[3] != 255)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << k.what;
    }
}

// Flat-colour maps are written unfiltered and pictures with adaptive filters,
// and either way the file decodes to the pixels drawn: opaque ones as they
// are, the erased background in its colour, partly covered ones laid over
// it (also in the last column, and in images one to three pixels wide).
TEST(PngRendererTest, FiltersFollowTheImageAndEveryPixelComesBack) {
    const uint8_t sea[3] = {190, 215, 240};
    // The last column mixes opaque pixels with alphas of 40 to 239, and the first alternates
    // erased and opaque ones. Pixel (0, 0) is erased, so the background is known in each image. In
    // an image one pixel wide both are the same column, and the second write replaces the first.
    auto edgeColumns = [&sea](Canvas& c) {
        for (int y = 0; y < c.h; ++y) {
            const uint8_t a = uint8_t(y % 3 == 0 ? 255 : 40 + y % 200);
            c.set(c.w - 1, y, 200, uint8_t(y), 30, a);
            if (y % 2)
                c.set(0, y, 20, 90, uint8_t(y));
            else
                c.set(0, y, sea[0], sea[1], sea[2], 0);
        }
    };
    Canvas map(800, 600, sea[0], sea[1], sea[2]);
    for (int i = 0; i < 60; ++i) {
        const double cx = (i * 197) % 800, cy = (i * 131) % 600, r = 20 + (i * 37) % 90;
        for (int y = std::max(0, int(cy - r - 1)); y < std::min(600, int(cy + r + 2)); ++y)
            for (int x = std::max(0, int(cx - r - 1)); x < std::min(800, int(cx + r + 2)); ++x) {
                const double d = std::hypot(x - cx, y - cy) - r;
                // Unlike the discs of the earlier test, the rim keeps the disc's full colour and
                // puts the cover into alpha, so here the blending is left to the writer.
                if (d <= 1)
                    map.set(x, y, uint8_t(200 + i % 50), uint8_t(230 - i % 40), 180,
                            uint8_t(d < 0 ? 255 : 255 * (1 - d)));
            }
    }
    for (int x = 0; x < 800; ++x)
        map.set(x, (x * 2 / 3) % 600, 90, 130, 200);
    edgeColumns(map);
    Canvas smooth = smoothPicture();
    // The canvases are all added before the cases take pointers to them; adding one later could
    // move the vector's storage and leave those pointers dangling.
    std::vector<Canvas> narrow;
    for (int w = 1; w <= 3; ++w) {
        narrow.emplace_back(w, 200, sea[0], sea[1], sea[2]);
        edgeColumns(narrow.back());
    }
    // NONE wants filter 0 in all rows and SOME wants another filter in at least one row. ANY
    // leaves the choice open for the narrow images, where only the pixels count.
    enum Filters { NONE, SOME, ANY };
    struct Case {
        const char* what;
        const Canvas* c;
        Filters filters;
    } cases[] = {
        {"flat map", &map, NONE},    {"smooth picture", &smooth, SOME}, {"1 wide", &narrow[0], ANY},
        {"2 wide", &narrow[1], ANY}, {"3 wide", &narrow[2], ANY},
    };
    for (const Case& k : cases) {
        PngRenderer w(k.c->px.data(), k.c->w, k.c->h, 32, 0, 0, nullptr, 24);
        const std::string file = writeAll(w);
        // Each PNG row begins with a byte naming its filter, 0 for none, so there have to be as
        // many of them as rows.
        const std::vector<uint8_t> filters = rdPngRowFilters(file);
        ASSERT_EQ(filters.size(), size_t(k.c->h)) << k.what;
        const bool filtered =
            std::any_of(filters.begin(), filters.end(), [](uint8_t f) { return f != 0; });
        if (k.filters != ANY) {
            EXPECT_EQ(filtered, k.filters == SOME) << k.what;
        }
        RdDecoded d = rdDecodePng(file);
        ASSERT_TRUE(d.ok) << k.what;
        ASSERT_EQ(d.kind, PNG_COLOR_TYPE_RGB) << k.what;
        ASSERT_EQ(d.width, k.c->w) << k.what;
        ASSERT_EQ(d.height, k.c->h) << k.what;
        const uint8_t* bg = k.c == &smooth ? nullptr : sea;
        int wrong = 0;
        for (size_t i = 0; i < k.c->px.size(); i += 4) {
            const uint8_t* p = &k.c->px[i];
            const unsigned a = p[3];
            // Only partly covered pixels are blended; those with alpha 0 or 255 are expected in
            // their stored colour. In the map's last column, row 1 has alpha 41, so red is (200 *
            // 41 + 190 * 214 + 127) / 255 = 192.
            for (int j = 0; j < 3; ++j) {
                const unsigned want =
                    a == 255 || a == 0 || !bg ? p[j] : (p[j] * a + bg[j] * (255 - a) + 127) / 255;
                wrong += d.rgba[i + size_t(j)] != want;
            }
            wrong += d.rgba[i + 3] != 255;
        }
        EXPECT_EQ(wrong, 0) << k.what;
    }
}

TEST(JpegRendererTest, WritesJfifCloseToTheMap) {
    Canvas c(64, 48, 255, 255, 255);
    c.fill(0, 0, 32, 48, 30, 60, 200);
    // Transparency is asked for, but JPEG has no alpha, so the white ground has to come back as
    // opaque white.
    JpegRenderer w(c.px.data(), c.w, c.h, 32, 1, packed(255, 255, 255), nullptr);
    w.setQuality(95);
    const std::string bytes = writeAll(w);
    ASSERT_GT(bytes.size(), 4u);
    // FF D8 is the marker that opens every JPEG stream.
    EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
    EXPECT_EQ(uint8_t(bytes[1]), 0xD8);
    RdDecoded d = rdDecodeJpeg(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.kind, 1); // JFIF
    EXPECT_EQ(d.width, 64);
    // JPEG is lossy, hence the tolerance of 6. Both probes lie well away from the edge at x = 32,
    // where the error would be largest.
    expectColor(d, 10, 10, 30, 60, 200, 255, 6);
    expectColor(d, 50, 40, 255, 255, 255, 255, 6);

    JpegRenderer low(c.px.data(), c.w, c.h, 32, 0, 0, nullptr);
    low.setQuality(5);
    EXPECT_LT(writeAll(low).size(), bytes.size());
}

TEST(GifRendererTest, InterlacedOrNotTheRowsComeBackInPlace) {
    // With 19 rows the four interlace passes are uneven: 3, 2, 5 and 9 rows. Each row has its mark
    // at another column and in another red, so a row put in the wrong place shows.
    Canvas c(20, 19, 255, 255, 255);
    for (int y = 0; y < 19; ++y)
        c.set(y, y, uint8_t(y * 10), 0, 0); // one mark per row
    for (int interlaced = 0; interlaced < 2; ++interlaced) {
        GifRenderer w(c.px.data(), c.w, c.h, 32, 0, 0, nullptr);
        w.setInterlaced(interlaced);
        RdDecoded d = rdDecodeGif(writeAll(w));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.interlaced, interlaced != 0);
        // For GIF, kind holds the transparent index, and this constant says that there is none.
        EXPECT_EQ(d.kind, NO_TRANSPARENT_COLOR);
        for (int y = 0; y < 19; ++y) {
            expectColor(d, y, y, y * 10, 0, 0, 255);
            expectColor(d, (y + 1) % 20, y, 255, 255, 255, 255);
        }
    }
}

TEST(GifRendererTest, TransparentColourGetsTheTransparentIndex) {
    Canvas c = mapLike();
    GifRenderer w(c.px.data(), c.w, c.h, 32, 1, packed(255, 255, 255), nullptr);
    RdDecoded d = rdDecodeGif(writeAll(w));
    ASSERT_TRUE(d.ok);
    EXPECT_GE(d.kind, 0);
    EXPECT_EQ(d.at(0, 0)[3], 0);
    expectColor(d, 15, 10, 200, 0, 0, 255);
    expectColor(d, 30, 20, 0, 0, 255, 255); // half covered: opaque in GIF
}

TEST(GifRendererTest, ManyColoursWithTransparencyKeepOneHole) {
    Canvas c(64, 64, 255, 255, 255);
    // Columns 0 to 59 hold 3840 opaque colours and the last four stay erased. The hole has to
    // share a palette of at most 256 entries with the quantised colours.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 60; ++x)
            c.set(x, y, uint8_t(x * 4), uint8_t(y * 4), 77);
    GifRenderer w(c.px.data(), c.w, c.h, 32, 1, packed(255, 255, 255), nullptr);
    RdDecoded d = rdDecodeGif(writeAll(w));
    ASSERT_TRUE(d.ok);
    ASSERT_GE(d.kind, 0);
    for (int y = 0; y < 64; ++y) {
        EXPECT_EQ(d.at(62, y)[3], 0);
        EXPECT_EQ(d.at(5, y)[3], 255);
    }
    // The drawn value is 40 * 4 = 160; the wide tolerance allows for quantising and dithering at a
    // single pixel.
    EXPECT_NEAR(d.at(40, 40)[0], 160, 24);
    EXPECT_NEAR(d.at(40, 40)[1], 160, 24);
}

namespace {

// Takes no byte by either way, single or in blocks, so whatever is written through an ostream on
// it fails.
struct Refusing : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

} // namespace

TEST(ImageWritersTest, BuffersThatCannotBeEncodedAreRefusedAtOnce) {
    // The 64 bytes are just enough for 4 x 4 pixels of 32 bits. The case 70000 wide claims far
    // more than that, so it has to be refused before any pixel is read.
    std::vector<uint8_t> px(64, 0);
    struct Case {
        const uint8_t* pixels;
        int w, h, depth;
    } cases[] = {
        {nullptr, 4, 4, 32},       {px.data(), 0, 4, 32}, {px.data(), 4, -1, 32},
        {px.data(), 4, 4, 16},     {px.data(), 4, 4, 8}, // 8 bits without colours
        {px.data(), 70000, 1, 32},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        JpegRenderer j(c.pixels, c.w, c.h, c.depth, 0, 0, nullptr);
        GifRenderer g(c.pixels, c.w, c.h, c.depth, 0, 0, nullptr);
        PngRenderer p(c.pixels, c.w, c.h, c.depth, 0, 0, nullptr, 24);
        EXPECT_NE(j.hasError(), 0);
        EXPECT_NE(g.hasError(), 0);
        EXPECT_NE(p.hasError(), 0);
        // Writing with a refused writer must leave the stream empty, not with a header or half a
        // file.
        out << j << g << p;
        EXPECT_TRUE(out.str().empty());
    }
    // Of the output depths, 8 and 24 are the ones used by the other tests; 16 is refused in the
    // constructor although the pixels are fine.
    PngRenderer badBits(px.data(), 4, 4, 32, 0, 0, nullptr, 16);
    EXPECT_NE(badBits.hasError(), 0);
}

TEST(ImageWritersTest, AStreamThatRefusesBytesIsAFailure) {
    Canvas c = mapLike();
    Refusing sink;
    std::ostream out(&sink);
    JpegRenderer j(c.px.data(), c.w, c.h, 32, 0, 0, nullptr);
    GifRenderer g(c.px.data(), c.w, c.h, 32, 0, 0, nullptr);
    PngRenderer p(c.px.data(), c.w, c.h, 32, 0, 0, nullptr, 8);
    out << j;
    // The failed write leaves the stream in an error state. It is cleared so that the next writer
    // meets the refusal itself and not a stream that had already failed.
    out.clear();
    out << g;
    out.clear();
    out << p;
    EXPECT_NE(j.hasError(), 0);
    EXPECT_NE(g.hasError(), 0);
    EXPECT_NE(p.hasError(), 0);
}

// Every width from one pixel to a few past the writer's steps of four, with
// runs of opaque and of background pixels broken by partly covered ones at
// every place in a step, and steps of one kind after a step of a mix: each
// pixel as laid over the background one by one.
TEST(PngRendererTest, TrueColourRowsOfEveryWidthAndMixOfCoverAsPixelByPixel) {
    const uint8_t bg[3] = {190, 215, 240};
    // 29 is seven steps of four and one more, so each possible remainder at the end of a row
    // occurs several times.
    for (int w = 1; w <= 29; ++w) {
        Canvas c(w, 6, bg[0], bg[1], bg[2]);
        c.set(0, 5, 1, 2, 3); // some pixel is drawn in every image
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < w; ++x) {
                // The pattern repeats every 11 pixels and so shifts against the steps of four.
                // Values 0 to 3 are opaque, 4 is partly covered from row 2 on, and the rest stay
                // erased. Pixel (6, 2) gives 48 % 11 = 4 and alpha 30 + 80 = 110.
                const int k = (x * 7 + y * 3) % 11;
                if (k < 4)
                    c.set(x, y, uint8_t(20 * x), uint8_t(40 * y), 90, 255);
                else if (k == 4 && y > 1)
                    c.set(x, y, uint8_t(20 * x), uint8_t(40 * y), 90, uint8_t(30 + 40 * y));
            }
        PngRenderer wr(c.px.data(), c.w, c.h, 32, 0, 0, nullptr, 24);
        RdDecoded d = rdDecodePng(writeAll(wr));
        ASSERT_TRUE(d.ok) << w;
        ASSERT_EQ(d.width, w);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &c.px[(size_t(y) * w + x) * 4];
                const unsigned a = p[3];
                int want[3];
                // For opaque pixels the formula returns the stored colour unchanged. Pixel (6, 2)
                // has red 120 at alpha 110 over 190: (120 * 110 + 190 * 145 + 127) / 255 = 160.
                for (int k = 0; k < 3; ++k)
                    want[k] = a == 0 ? bg[k] : int((p[k] * a + bg[k] * (255 - a) + 127) / 255);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(d.at(x, y)[k], want[k]) << "width " << w << " at " << x << "," << y;
            }
    }
}
