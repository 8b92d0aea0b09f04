/*
 * Checks the pixel buffer directly and through a drawing scene: sizes, cut-out images, the colour
 * table, segment clipping and blending. The small cases compare single bytes with worked values.
 * The long blending tests produce the same picture along two or three routes and compare the
 * results byte by byte, counting mismatches so that a single expectation at the end reports them.
 * Drawing calls and getImage count y from the bottom, whereas pixel memory begins with the top
 * row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "GColorTable.h"
#include "GIColorTable.h"
#include "GImage.h"
#include "GImpulseBuffer.h"
#include "GPath.h"
#include "GRaster.h"
#include "GlTestUtil.h"

using gltest::Scene;

TEST(GImpulseBuffer, SizesByDepth) {
    GImpulseBuffer b32(100, 50, 32), b8(100, 50, 8), b4(100, 50, 4);
    // Rows are packed: 100 pixels take 400 bytes at 32 bits, 100 at 8 bits and 50 at 4 bits, where
    // two pixels share a byte.
    EXPECT_EQ(b32.getBytesPerRow(), 400);
    EXPECT_EQ(b32.getSize(), 20000);
    EXPECT_EQ(b8.getBytesPerRow(), 100);
    EXPECT_EQ(b8.getSize(), 5000);
    EXPECT_EQ(b4.getBytesPerRow(), 50);
    EXPECT_EQ(b32.getColorDepth(), 32);
}

TEST(GImpulseBuffer, UnsupportedDepthsAndSizesGiveNoBuffer) {
    TOruRef<GIGraphic> g(CreateGraphic());
    for (int depth : {0, 1, 16, 24, 64})
        EXPECT_EQ(g->createBuffer(10, 10, depth), nullptr) << depth;
    EXPECT_EQ(g->createBuffer(0, 10, 32), nullptr);
    EXPECT_EQ(g->createBuffer(-5, 10, 32), nullptr);
    EXPECT_EQ(g->createBuffer(7, 10, 4), nullptr); // odd width at 4 bits
    // Would need 4 * 10^10 bytes, more than a 32-bit size can express.
    EXPECT_EQ(g->createBuffer(100000, 100000, 32), nullptr);
}

TEST(GImpulseBuffer, SubImageBounds) {
    GImpulseBuffer b(100, 50, 32);
    // The arguments are left, top, right and bottom with y upwards, so the top equals the buffer
    // height for the whole picture.
    TOruRef<GImage> whole(b.getImage(0, 50, 100, 0));
    ASSERT_NE(whole.get(), nullptr);
    EXPECT_EQ(whole->getWidth(), 100);
    EXPECT_EQ(whole->getHeight(), 50);
    whole.reset();
    // A rectangle reaching even one unit outside gives no image; it is not trimmed to fit.
    EXPECT_EQ(b.getImage(0, 51, 100, 0), nullptr);
    EXPECT_EQ(b.getImage(-1, 50, 10, 0), nullptr);
    EXPECT_EQ(b.getImage(95, 50, 101, 0), nullptr);
}

TEST(GImpulseBuffer, SubImageRowsCountFromTheBottom) {
    GImpulseBuffer b(4, 4, 32);
    unsigned char* p = b.getPixels();
    for (int i = 0; i < b.getSize(); ++i)
        p[i] = uint8_t(i / 16);                  // each row holds its row number
    TOruRef<GImage> img(b.getImage(1, 3, 3, 1)); // buffer rows y 3 .. 1 up = device rows 1 .. 2
    ASSERT_NE(img.get(), nullptr);
    EXPECT_EQ(img->getWidth(), 2);
    EXPECT_EQ(img->getHeight(), 2);
    EXPECT_EQ(img->getImage()[0], 1);
    // The cut-out is 2 pixels wide, so its second row begins at byte 2 * 4 = 8 and comes from
    // device row 2.
    EXPECT_EQ(img->getImage()[8], 2);
}

TEST(GImpulseBuffer, EightBitImageHasTheSameChannelOrderAsThirtyTwo) {
    Scene s8(4, 2, 8), s32(4, 2, 32);
    GColor red(204, 51, 0); // a colour of the default table
    s8.g->Erase(red);
    s32.g->Erase(red);
    TOruRef<GImage> a(s8.buffer->getImage(0, 2, 4, 0));
    TOruRef<GImage> b(s32.buffer->getImage(0, 2, 4, 0));
    ASSERT_TRUE(a.get() && b.get());
    EXPECT_EQ(a->getImage()[0], 204);
    EXPECT_EQ(a->getImage()[1], 51);
    EXPECT_EQ(a->getImage()[2], 0);
    EXPECT_EQ(a->getImage()[3], 255);
    // Only the colour bytes are compared: erasing leaves alpha 0 in the 32-bit buffer, while the
    // image made from the indexed one is opaque.
    EXPECT_EQ(std::memcmp(a->getImage(), b->getImage(), 3), 0);
}

TEST(GImpulseBuffer, EraseLeavesAlphaZero) {
    Scene s(8, 8);
    GColor c(1, 2, 3);
    s.g->Erase(c);
    for (int i = 0; i < s.buffer->getSize(); i += 4) {
        ASSERT_EQ(s.buffer->getPixels()[i + 3], 0);
        ASSERT_EQ(s.buffer->getPixels()[i], 1);
    }
}

TEST(GImpulseBuffer, DefaultColourTable) {
    GImpulseBuffer b(4, 4, 8);
    GColorTable* t = b.getColorTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getCount(), 256);
    // Entries 0 to 215 form a 6 x 6 x 6 colour cube in steps of 51, red changing slowest: 36 * 5 +
    // 6 * 5 + 5 = 215 is white. The extra colours that follow include dark tints and greys.
    EXPECT_EQ(*t->getColorAt(215), GColor(255, 255, 255));
    EXPECT_EQ(*t->getColorAt(0), GColor(0, 0, 0));
    EXPECT_EQ(*t->getColorAt(246), GColor(17, 17, 17));
    EXPECT_EQ(*t->getColorAt(216), GColor(25, 0, 0));
    EXPECT_EQ(*t->getColorAt(221), GColor(0, 25, 25));
    EXPECT_EQ(*t->getColorAt(255), GColor(238, 238, 238));
    // Index 51 holds red step 1, green step 2 and blue step 3, each times 51.
    EXPECT_EQ(*t->getColorAt(36 * 1 + 6 * 2 + 3), GColor(51, 102, 153));
    GImpulseBuffer b32(4, 4, 32);
    EXPECT_EQ(b32.getColorTable(), nullptr);
    EXPECT_EQ(b32.getColorTable2(), nullptr);
}

TEST(GImpulseBuffer, ColourTableViewChangesTheBuffer) {
    GImpulseBuffer b(4, 4, 8);
    TOruRef<GIColorTable> view(b.getColorTable2());
    ASSERT_NE(view.get(), nullptr);
    GColor c(1, 2, 3);
    view->setColor(5, &c);
    EXPECT_EQ(*b.getColorTable()->getColorAt(5), GColor(1, 2, 3));
    EXPECT_EQ(view->ColorToIndex(&c), 5u);
    GColor near(250, 250, 250);
    // No entry is exactly 250 grey; white, 5 away per channel, beats the grey of 238, which is 12
    // away.
    EXPECT_EQ(view->ColorToIndex(&near), 215u);
    GColor out(0, 0, 0, 0);
    // Index 261 wraps round to 5 instead of failing.
    EXPECT_TRUE(view->IndexToColor(256 + 5, &out));
    EXPECT_EQ(out, GColor(0, 1, 2, 3)); // alpha untouched
    // Counts of 0 and 300 are refused and leave the old count in place.
    EXPECT_FALSE(view->setCount(0));
    EXPECT_FALSE(view->setCount(300));
    EXPECT_EQ(view->getCount(), 256);
    EXPECT_TRUE(view->setCount(16));
    EXPECT_EQ(b.getColorTable()->getCount(), 16);
    view->setDefault();
    EXPECT_EQ(view->getCount(), 256);
    view.reset(); // the buffer keeps its table
    EXPECT_EQ(b.getColorTable()->getCount(), 256);
}

// A segment, whether some of it lies in the buffer, and the clipped ends expected. A cx1 of -1
// marks a row whose ends are not compared, so a real expectation must not use that value there.
struct ClipCase {
    double x1, y1, x2, y2;
    bool accepted;
    double cx1, cy1, cx2, cy2;
};

TEST(GImpulseBuffer, SegmentClipping) {
    GImpulseBuffer b(100, 50, 32);
    const ClipCase cases[] = {
        {-10, 5, 10, 5, true, 0, 5, 10, 5},       {-10, -5, -1, 60, false, 0, 0, 0, 0},
        {10, 10, 20, 20, true, 10, 10, 20, 20},   {50, 25, 150, 25, true, 50, 25, 100, 25},
        {90, 40, 110, 60, true, 90, 40, 100, 50}, // leaves right and bottom at the corner
        {90, 30, 130, 70, true, 90, 30, 100, 40}, // the nearer exit (right edge) is kept
        {200, 10, 200, 10, false, 0, 0, 0, 0},    // one point outside
        {20, 10, 20, 10, true, 20, 10, 20, 10},   // one point inside
        {0, 0, 100, 50, true, 0, 0, 100, 50},     // edges count as inside
        {-5, 60, 105, -10, true, -1, -1, -1, -1}, // crosses: only acceptance checked
    };
    for (const ClipCase& c : cases) {
        double a, bb, cc, d;
        const bool r = b.GetIntersection(c.x1, c.y1, c.x2, c.y2, &a, &bb, &cc, &d);
        EXPECT_EQ(r, c.accepted) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // The yes-or-no query must agree with the clipping function on the same segment.
        EXPECT_EQ(b.isIntersect(c.x1, c.y1, c.x2, c.y2), c.accepted);
        if (r && c.cx1 != -1) {
            EXPECT_NEAR(a, c.cx1, 1e-9);
            EXPECT_NEAR(bb, c.cy1, 1e-9);
            EXPECT_NEAR(cc, c.cx2, 1e-9);
            EXPECT_NEAR(d, c.cy2, 1e-9);
        }
    }
}

TEST(GImpulseBuffer, DrawingIntoIndexedBuffers) {
    for (int depth : {8, 4}) {
        Scene s(20, 20, depth);
        s.useSolid(GColor(0, 0, 0));
        s.g->drawRect(5, 15, 15, 5);
        TOruRef<GImage> img(s.buffer->getImage(0, 20, 20, 0));
        ASSERT_NE(img.get(), nullptr);
        // Device pixel (10, 10) lies inside the drawn square of rows and columns 5 to 15, and (1,
        // 1) outside it. The image has four bytes a pixel whatever the buffer's depth.
        const unsigned char* in = img->getImage() + 10 * img->getBytesPerRow() + 10 * 4;
        const unsigned char* out = img->getImage() + 1 * img->getBytesPerRow() + 1 * 4;
        EXPECT_EQ(in[0], 0) << depth;
        EXPECT_EQ(out[0], 255) << depth;
    }
}

TEST(GImpulseBuffer, BlendingOverPartlyCoveredPixelsDividesExactly) {
    // Every coverage of an opaque colour over every alpha and channel value
    // of the pixel beneath, opaque or not (three colours): the blend is the
    // rounded weighted mean, its alpha the union's.
    GImpulseBuffer b(256, 1, 32);
    uint8_t* px = b.getPixels();
    GView view;
    view.x1 = 256;
    view.y1 = 1;
    std::vector<uint8_t> cov(256);
    int wrong = 0;
    for (unsigned c : {0u, 131u, 255u}) {
        // Coverage stops at 254, so that the colour and the pixel beneath both carry weight
        // throughout.
        for (unsigned a = 1; a < 255; ++a) {
            std::fill(cov.begin(), cov.end(), uint8_t(a));
            for (unsigned da = 1; da <= 255; ++da) {
                for (unsigned v = 0; v < 256; ++v) {
                    uint8_t* p = px + 4 * v;
                    p[0] = p[1] = p[2] = uint8_t(v);
                    p[3] = uint8_t(da);
                }
                // Blends all 256 channel values in one call, one per column, which keeps the
                // roughly 50 million pixel checks affordable.
                b.blendSpan(0, 0, 256, cov.data(), GColor(255, uint8_t(c), uint8_t(c), uint8_t(c)),
                            view);
                // The weights of the new colour and of the old pixel, both scaled by 255. With a =
                // 128, da = 255, c = 255 and v = 0 they are 32640 and 32385, the sum is 65025 and
                // the result 128. The sum cannot be zero, as a is at least 1.
                const unsigned fs = a * 255, fd = da * (255 - a), sum = fs + fd;
                for (unsigned v = 0; v < 256; ++v) {
                    const uint8_t* p = px + 4 * v;
                    const unsigned want = (c * fs + v * fd + sum / 2) / sum;
                    // Adds to a counter instead of expecting per pixel, which would be slow and
                    // flood the output on failure.
                    wrong +=
                        p[0] != want || p[1] != want || p[2] != want || p[3] != (sum + 127) / 255;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(GImpulseBuffer, RunsOfFullCoverInASpanTakeTheColourAndStopAtTheirEnd) {
    // Runs of full cover of every length from 1 to 20, starting at every
    // place within eight bytes, each between partly covered and uncovered
    // pixels, in spans cut by the view on either side: each pixel as one
    // blended alone.
    const GColor colour(200, 40, 90);
    const GColor under(0, 10, 20, 30);
    int wrong = 0;
    for (int len = 1; len <= 20; ++len)
        for (int start = 0; start < 8; ++start)
            for (int cut : {0, 3}) {
                const int w = 40;
                GImpulseBuffer run(w, 1, 32), alone(w, 1, 32);
                run.erase(under);
                alone.erase(under);
                std::vector<uint8_t> cov(w, 0);
                for (int x = 0; x < w; ++x)
                    cov[x] = x < start + 2 ? uint8_t(x % 3 ? 0 : 77)
                                           : (x < start + 2 + len ? 255 : uint8_t(x % 2 ? 130 : 0));
                GView view;
                view.x0 = cut;
                view.x1 = w - cut;
                view.y1 = 1;
                run.blendSpan(0, 0, w, cov.data(), colour, view);
                for (int x = 0; x < w; ++x)
                    alone.blendSpan(0, x, x + 1, &cov[x], colour, view);
                // Compares the whole row, so a write outside the view shows up as well.
                wrong += std::memcmp(run.getPixels(), alone.getPixels(), size_t(w) * 4) != 0;
            }
    EXPECT_EQ(wrong, 0);
}

// A shape made two-level over the box of its covered pixels alone gives the
// coverage making its whole scratch box two-level gives: thin lines across
// rows and columns (their dropouts kept), dots, a glyph-like ring, shapes
// cut at the buffer's sides; the coverage box is then the covered pixels'.
TEST(GImpulseBuffer, SharpShapesMadeOverTheirInkAloneMatchTheirWholeBox) {
    // The points are x, y pairs. The ring is a single contour: it returns to its outer start,
    // crosses to the inner loop, which runs the other way, and crosses back on closing, so the two
    // crossings cancel.
    struct Case {
        const char* what;
        std::vector<double> xy; // a closed ring
    } cases[] = {
        {"thin line across", {3.2, 5.3, 17.8, 5.3, 17.8, 5.6, 3.2, 5.6}},
        {"thin line down", {6.4, 2.1, 6.7, 2.1, 6.7, 14.9, 6.4, 14.9}},
        {"thin slant", {2.0, 2.0, 2.3, 2.0, 15.3, 13.0, 15.0, 13.0}},
        {"a dot", {8.45, 8.45, 8.6, 8.45, 8.6, 8.6, 8.45, 8.6}},
        {"a ring",
         {4, 4, 12, 4.5, 12.5, 12, 4.2, 11.6, 4, 4, 6, 6, 6.1, 10, 10, 10.2, 10.3, 6.2, 6, 6}},
        {"cut at the left and top", {-3.5, -2.5, 6.3, -2.5, 6.3, 7.7, -3.5, 7.7}},
        {"cut at the right and bottom", {14.2, 12.4, 23.5, 12.4, 23.5, 21.5, 14.2, 21.5}},
    };
    for (const Case& c : cases) {
        GBox box;
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (size_t i = 0; i + 1 < c.xy.size(); i += 2) {
            x0 = std::min(x0, c.xy[i]);
            x1 = std::max(x1, c.xy[i]);
            y0 = std::min(y0, c.xy[i + 1]);
            y1 = std::max(y1, c.xy[i + 1]);
        }
        // Two spare pixels on each side make the box clearly larger than the ink, so that the two
        // ways of merging really work over different areas.
        box.x0 = int(std::floor(x0)) - 2;
        box.y0 = int(std::floor(y0)) - 2;
        box.x1 = int(std::ceil(x1)) + 2;
        box.y1 = int(std::ceil(y1)) + 2;
        GImpulseBuffer whole(20, 18, 32), inked(20, 18, 32);
        GBox wholeBox, inkBox;
        for (GImpulseBuffer* b : {&whole, &inked}) {
            int stride = 0;
            uint8_t* mask = b->scratchMask(box, stride);
            ASSERT_NE(mask, nullptr) << c.what;
            // Read back after the request, since the box actually used may be smaller than the one
            // asked for where the shape leaves the buffer.
            const GBox cut = b->scratchBox();
            GBox local;
            // The raster writes into the mask from its own origin, so its box starts at 0, 0 and
            // the points are shifted to match: with cut.x0 at 4, an x of 6.4 becomes 2.4.
            local.x1 = cut.x1 - cut.x0;
            local.y1 = cut.y1 - cut.y0;
            GRaster& r = b->raster();
            r.begin(local);
            for (size_t i = 0; i + 1 < c.xy.size(); i += 2) {
                // Wraps to the first point after the last, which closes the ring.
                const size_t j = (i + 2) % c.xy.size();
                r.addLine(c.xy[i] - cut.x0, c.xy[i + 1] - cut.y0, c.xy[j] - cut.x0,
                          c.xy[j + 1] - cut.y0);
            }
            const GBox touched = r.finish(mask, stride, false);
            if (b == &whole) {
                b->mergeSharp();
                wholeBox = touched;
            } else {
                // The touched box is relative to the mask and must be moved back to buffer
                // coordinates before it is handed over.
                GBox ink = touched;
                ink.x0 += cut.x0;
                ink.x1 += cut.x0;
                ink.y0 += cut.y0;
                ink.y1 += cut.y0;
                b->mergeSharp(&ink);
                // Copied after the call, so any change mergeSharp makes to the box through the
                // pointer is included.
                inkBox = ink;
            }
        }
        // Without ink the comparison below would hold trivially; the count of covered pixels
        // guards against the same thing after merging.
        ASSERT_FALSE(wholeBox.empty()) << c.what;
        const uint8_t* a = whole.coverageData();
        const uint8_t* b = inked.coverageData();
        ASSERT_EQ(whole.coverageStride(), inked.coverageStride());
        int on = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 20; ++x) {
                const size_t k = size_t(y) * whole.coverageStride() + x;
                ASSERT_EQ(a[k], b[k]) << c.what << " at " << x << "," << y;
                on += a[k] != 0;
            }
        EXPECT_GT(on, 0) << c.what;
        const GBox kept = inked.coverageBox();
        EXPECT_EQ(kept.x0, inkBox.x0) << c.what;
        EXPECT_EQ(kept.y0, inkBox.y0) << c.what;
        EXPECT_EQ(kept.x1, inkBox.x1) << c.what;
        EXPECT_EQ(kept.y1, inkBox.y1) << c.what;
    }
}

// A shape blended as the raster sweeps it (its box inside the view) gives
// the pixels its coverage mask blended afterwards gives, and those the mask
// gives blended through a clip mask open everywhere: opaque and
// translucent colours over the background, over opaque and over translucent
// pixels, shapes with holes, curves and long runs inside, and shapes whose
// box the view cuts.
TEST(GImpulseBuffer, ShapesBlendedAsSweptMatchTheirCoverageBlended) {
    const int w = 90, h = 70;
    GPath star;
    for (int i = 0; i < 11; ++i) {
        // Alternates outer and inner corners. With an odd count the last and the first are both
        // outer, so one side of the star is a long straight edge. The outer radius of 33.7 round
        // (45, 35) keeps it inside 90 x 70.
        const double a = 2 * M_PI * i / 11, r = i % 2 ? 14.3 : 33.7;
        i == 0 ? star.moveTo(45 + r * std::cos(a), 35 + r * std::sin(a))
               : star.lineTo(45 + r * std::cos(a), 35 + r * std::sin(a));
    }
    star.close();
    const double c[6] = {70.2, 3.1, 88.8, 40.4, 60.5, 66.6};
    // A second contour overlapping the star, with one curved side whose control points are the
    // values above.
    star.moveTo(3.25, 3.5);
    star.curveTo(c[0], c[1], c[2], c[3], c[4], c[5]);
    star.lineTo(3.25, 60.75);
    star.close();
    star.moveTo(40.5, 30.5); // a hole, the other way round
    star.lineTo(40.5, 40.25);
    star.lineTo(50.75, 40.25);
    star.lineTo(50.75, 30.5);
    star.close();
    // The pixels beneath the shape; `erased` stores alpha 0 whatever the colour says, as erasing
    // does.
    struct Under {
        GColor colour;
        bool erased;
    };
    const Under unders[] = {{GColor(0, 10, 20, 30), true},
                            {GColor(255, 90, 60, 30), false},
                            {GColor(120, 200, 100, 0), false}};
    int wrong = 0, blended = 0;
    for (const GColor colour : {GColor(255, 200, 40, 90), GColor(140, 20, 160, 250)})
        for (const Under& under : unders)
            for (int cut : {0, 9}) {
                // One buffer per route: blended during the sweep, blended from a finished mask,
                // and blended from that mask through an open clip.
                GImpulseBuffer swept(w, h, 32), masked(w, h, 32), clipped(w, h, 32);
                const GColor& u = under.colour;
                const uint8_t before[4] = {u.red, u.green, u.blue,
                                           uint8_t(under.erased ? 0 : u.alpha)};
                for (GImpulseBuffer* b : {&swept, &masked, &clipped})
                    for (int i = 0; i < w * h; ++i)
                        std::memcpy(b->getPixels() + 4 * i, before, 4);
                GView view;
                view.x0 = cut;
                // The cut is uneven on purpose of coverage: 9 columns on the left and right, 9 / 2
                // = 4 rows at the top and none at the bottom.
                view.y0 = cut / 2;
                view.x1 = w - cut;
                view.y1 = h;
                GBox box;
                box.x1 = w;
                box.y1 = h;
                if (cut)
                    box.intersect(view.x0, view.y0, view.x1, view.y1);
                swept.raster().begin(box);
                swept.raster().addPath(star);
                // Takes the place of finish: the path is swept and blended in one go, with no mask
                // written in between.
                ASSERT_TRUE(swept.blendRaster(colour, view));
                // Must live until the blending is done, because the view only points to it; its
                // stride is the full buffer width.
                const std::vector<uint8_t> open(size_t(w) * h, 255);
                GView through = view;
                through.mask = open.data();
                through.stride = w;
                for (GImpulseBuffer* b : {&masked, &clipped}) {
                    GRaster& r = b->raster();
                    r.begin(box);
                    r.addPath(star);
                    // The order matters: finish writes the mask and returns the box it touched,
                    // the box is recorded, the mask is declared written, and only then is it
                    // blended.
                    b->addCoverageBox(r.finish(b->coverageData(), b->coverageStride(), false));
                    b->coverageWritten();
                    b->blendCoverage(colour, b == &masked ? view : through);
                }
                wrong += std::memcmp(swept.getPixels(), masked.getPixels(), size_t(w) * h * 4) != 0;
                wrong +=
                    std::memcmp(swept.getPixels(), clipped.getPixels(), size_t(w) * h * 4) != 0;
                for (int i = 0; i < w * h; ++i)
                    blended += std::memcmp(swept.getPixels() + 4 * i, before, 4) != 0;
            }
    EXPECT_EQ(wrong, 0);
    // Two colours, three backgrounds and two cuts make 12 rounds, so on average more than 1000 of
    // the 6300 pixels must have changed in each; three untouched buffers would otherwise match as
    // well.
    EXPECT_GT(blended, 12 * 1000);
}
