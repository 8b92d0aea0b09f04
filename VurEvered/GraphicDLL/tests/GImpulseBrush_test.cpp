/*
 * Draws with each kind of brush into small white buffers and checks which pixels were inked. Most
 * tests select a brush into a scene, fill a box given in device rows and compare rows or columns
 * as text, where '#' is ink and '.' is background. Others only require that odd intervals, scales
 * or images let the drawing call return.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GImage.h"
#include "GImpulseBrush.h"
#include "GRect.h"
#include "GlTestUtil.h"

using gltest::Scene;

namespace {
// The scene keeps the reference; the returned pointer is only lent, for further settings on the
// selected brush.
GIBrush* hatch(Scene& s, EBrushHType type, int interval) {
    s.brush.reset(s.g->createBrush());
    GColor black(0, 0, 0);
    s.brush->setHatched(type, black, interval);
    s.g->setBrush(s.brush.get());
    return s.brush.get();
}
// Fills device box (x0, y0)-(x1, y1) of a buffer of height h.
void box(Scene& s, int h, int x0, int y0, int x1, int y1) {
    // Drawing coordinates count y from the bottom, so rows are subtracted from the height: with h
    // = 60, rows 10 to 45 become y 50 to 15.
    s.g->drawRect(x0, h - y0, x1, h - y1);
}
} // namespace

TEST(GImpulseBrush, FreshBrushFillsOpaqueBlue) {
    Scene s(10, 10);
    s.brush.reset(s.g->createBrush());
    s.g->setBrush(s.brush.get());
    s.g->drawRect(0, 10, 10, 0);
    EXPECT_TRUE(s.is(5, 5, 0, 0, 255));
    EXPECT_EQ(s.px(5, 5)[3], 255);
    EXPECT_EQ(s.brush->getColor(), GColor(0, 0, 255));
}

TEST(GImpulseBrush, ColoursAndFlags) {
    GImpulseBrush b;
    GColor c1(10, 20, 30), c2(40, 50, 60);
    b.setGradient(GR_HORIZONTAL, c1, c2);
    // A gradient leaves getColor at opaque black (alpha comes first) instead of either of its two
    // colours.
    EXPECT_EQ(b.getColor(), GColor(255, 0, 0, 0));
    b.setSolid(c1, true);
    EXPECT_TRUE(b.getAntialiasing());
    b.setSolid(c2, false);
    EXPECT_TRUE(b.getAntialiasing()); // false leaves the flag
    b.setAntialiasing(false);
    EXPECT_FALSE(b.getAntialiasing());
    b.setHatched(BH_CROSS, c1, 5);
    EXPECT_EQ(b.getColor(), c1);
    EXPECT_FALSE(b.getAntialiasing());
    EXPECT_EQ(b.getInterval(), 5);
    b.setScale(2.5);
    EXPECT_EQ(b.getScale(), 2.5);
    EXPECT_EQ(b.getImage(), nullptr);
}

TEST(GImpulseBrush, HorizontalHatchPeriod) {
    const int H = 60;
    Scene s(60, H);
    hatch(s, BH_HORIZONTAL, 10);
    box(s, H, 10, 10, 40, 45); // 35 pixels high
    // The first line lies one interval below the box's top edge, not on it: rows 20, 30 and 40 are
    // inked, and the next, 50, would be past the end at 45.
    EXPECT_EQ(s.column(25, 0, 60), std::string(20, '.') + "#" + std::string(9, '.') + "#" +
                                       std::string(9, '.') + "#" + std::string(19, '.'));
    EXPECT_EQ(s.row(20, 0, 60), std::string(10, '.') + std::string(30, '#') + std::string(20, '.'));
}

TEST(GImpulseBrush, VerticalAndCrossPeriods) {
    const int H = 40;
    Scene s(40, H);
    hatch(s, BH_VERTICAL, 7);
    box(s, H, 0, 0, 40, 40);
    // Columns 7, 14, 21, 28 and 35 are inked; as above, the starting edge itself gets no line.
    EXPECT_EQ(s.row(3, 0, 40), ".......#......#......#......#......#....");
    Scene c(40, H);
    hatch(c, BH_CROSS, 7);
    box(c, H, 0, 0, 40, 40);
    // Row 7 is itself a horizontal line and so fully inked, while row 3 shows the vertical lines
    // alone.
    EXPECT_EQ(c.row(7, 0, 40), std::string(40, '#'));
    EXPECT_EQ(c.row(3, 0, 40), s.row(3, 0, 40));
}

TEST(GImpulseBrush, DiagonalHatchStartsAlongTheTopEdge) {
    const int H = 40;
    Scene s(40, H);
    hatch(s, BH_FDIAGONAL, 10);
    box(s, H, 10, 10, 30, 20); // 20 x 10
    // Unlike the straight hatches, the first diagonal starts in the box's corner. It moves one
    // pixel right per row, so five rows down the ink is at offsets 5 and 15.
    EXPECT_EQ(s.row(10, 10, 30), "#.........#.........");
    EXPECT_EQ(s.row(15, 10, 30), ".....#.........#....");
    Scene b(40, H);
    hatch(b, BH_BDIAGONAL, 10);
    box(b, H, 10, 10, 30, 20);
    // Rising lines: the ink of each row moves one pixel left per row down.
    EXPECT_EQ(b.row(19, 10, 30), ".#.........#........");
    EXPECT_EQ(b.row(18, 10, 30), "..#.........#.......");
}

TEST(GImpulseBrush, DitherPatternsLeaveTheBackground) {
    struct Case {
        EBrushHType type;
        // Pixels expected out of the 8 x 8 = 64 drawn: a quarter, a half and three quarters.
        int inked;
    } cases[] = {{BH_DOTS25, 16}, {BH_DOTS50, 32}, {BH_DOTS75, 48}};
    for (const Case& c : cases) {
        Scene s(8, 8);
        hatch(s, c.type, 10);
        box(s, 8, 0, 0, 8, 8);
        EXPECT_EQ(s.countNonWhite(), c.inked) << c.type;
    }
    Scene s(8, 8);
    hatch(s, BH_DOTS25, 10);
    box(s, 8, 0, 0, 8, 8);
    EXPECT_FALSE(s.isWhite(0, 1));
    EXPECT_TRUE(s.isWhite(0, 0));
    EXPECT_TRUE(s.isWhite(1, 1));
}

TEST(GImpulseBrush, UnknownHatchDrawsNothing) {
    Scene s(20, 20);
    hatch(s, EBrushHType(9), 5);
    box(s, 20, 0, 0, 20, 20);
    EXPECT_EQ(s.countNonWhite(), 0);
}

TEST(GImpulseBrush, PatternFillsOutsideTheClipDrawNothing) {
    // Kind 1 is a hatch, 2 an image, 3 a gradient.
    for (int kind = 1; kind <= 3; ++kind) {
        Scene s(40, 40);
        s.brush.reset(s.g->createBrush());
        GColor a(0, 0, 0), b(255, 0, 0);
        TOruRef<GImage> img(new GImage(2, 2));
        // Makes the image opaque black: every fourth byte is alpha.
        for (int i = 0; i < img->getSize(); ++i)
            img->getImage()[i] = (i % 4 == 3) ? 255 : 0;
        if (kind == 1)
            s.brush->setHatched(BH_CROSS, a, 3);
        else if (kind == 2)
            s.brush->setImage(img.get(), false, false);
        else
            s.brush->setGradient(GR_HORIZONTAL, a, b);
        // Drops the test's own reference before drawing, so the image brush has to rely on the one
        // it holds.
        img.reset();
        s.g->setBrush(s.brush.get());
        // Covers device columns 0 to 10 and rows 0 to 10, well away from the box at 20 to 35.
        GRect clip(0, 40, 10, 30);
        s.g->setClipRect(clip);
        box(s, 40, 20, 20, 35, 35);
        EXPECT_EQ(s.countNonWhite(), 0) << kind;
        // The same box without the clip must leave ink; otherwise the empty result above could
        // come from a brush that never draws.
        s.g->setClipFull();
        box(s, 40, 20, 20, 35, 35);
        EXPECT_GT(s.countNonWhite(), 0) << kind;
    }
}

TEST(GImpulseBrush, WalksWithoutStepStillEnd) {
    // A walk advancing by zero or backwards would not reach the far edge, so these intervals must
    // give no lines.
    for (int interval : {0, -5}) {
        Scene s(20, 20);
        hatch(s, BH_CROSS, interval);
        box(s, 20, 0, 0, 20, 20);
        EXPECT_EQ(s.countNonWhite(), 0);
    }
    Scene tiny(20, 20);
    hatch(tiny, BH_FDIAGONAL, 1)->setScale(0.01); // below a pixel: one line a pixel
    box(tiny, 20, 0, 0, 20, 20);                  // must return

    TOruRef<GImage> img(new GImage(2, 2));
    for (double scale : {0.0, -1.0, 1e-9}) {
        Scene s(20, 20);
        s.brush.reset(s.g->createBrush());
        s.brush->setImage(img.get(), false, false);
        s.brush->setScale(scale);
        s.g->setBrush(s.brush.get());
        box(s, 20, 0, 0, 20, 20); // must return
    }
    // Declared before its scene so that it is destroyed after it, and the brush never outlives the
    // image it was given.
    GImage empty;
    Scene e(20, 20);
    e.brush.reset(e.g->createBrush());
    e.brush->setImage(&empty, false, false);
    e.g->setBrush(e.brush.get());
    box(e, 20, 0, 0, 20, 20);
    EXPECT_EQ(e.countNonWhite(), 0);
}

TEST(GImpulseBrush, ImageTilesFromTheBoxCorner) {
    TOruRef<GImage> img(new GImage(2, 2));
    // A checkerboard of opaque black and fully transparent red.
    const unsigned char px[16] = {0, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255};
    std::memcpy(img->getImage(), px, 16);
    Scene s(20, 20);
    s.brush.reset(s.g->createBrush());
    s.brush->setImage(img.get(), false, false);
    s.g->setBrush(s.brush.get());
    box(s, 20, 3, 3, 13, 13);
    EXPECT_EQ(s.row(3, 3, 13), "#.#.#.#.#.");
    EXPECT_EQ(s.row(4, 3, 13), ".#.#.#.#.#");
    // Half of the 10 x 10 box: the transparent pixels leave the background showing.
    EXPECT_EQ(s.countNonWhite(), 50);
    // The wrapper gives back the reference that getImage handed to the caller.
    TOruRef<GImage> held(s.brush->getImage());
    EXPECT_EQ(held.get(), img.get());
    held.reset();
    // Without antialiasing the image loses its alpha handling too.
    s.brush->setAntialiasing(false);
    box(s, 20, 3, 3, 13, 13);
    EXPECT_EQ(s.countNonWhite(), 100);
}

TEST(GImpulseBrush, GradientRunsBetweenItsColours) {
    Scene s(101, 10);
    s.brush.reset(s.g->createBrush());
    GColor c1(0, 0, 0), c2(255, 255, 255);
    s.brush->setGradient(GR_HORIZONTAL, c1, c2);
    s.g->setBrush(s.brush.get());
    // With 101 columns the ramp has an exact middle pixel, number 50.
    box(s, 10, 0, 0, 101, 10);
    EXPECT_LT(s.px(0, 5)[0], 5);
    EXPECT_GT(s.px(100, 5)[0], 250);
    EXPECT_NEAR(s.px(50, 5)[0], 128, 6);
    EXPECT_EQ(s.px(30, 0)[0], s.px(30, 9)[0]); // horizontal ramp
    // Vertical: top to bottom.
    Scene v(10, 101);
    v.brush.reset(v.g->createBrush());
    v.brush->setGradient(GR_VERTICAL, c1, c2);
    v.g->setBrush(v.brush.get());
    box(v, 101, 0, 0, 10, 101);
    EXPECT_LT(v.px(5, 0)[0], 5);
    EXPECT_GT(v.px(5, 100)[0], 250);
}
