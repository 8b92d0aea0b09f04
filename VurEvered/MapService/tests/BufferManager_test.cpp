/*
 * Checks the slot array of BufferManager first, through its capacity and count after buffers are
 * created and destroyed, and then Display, which hands out the buffer it draws in by index. The
 * BufferManager cases use a GIGraphic directly, while the Display cases build an Output and pass
 * it to the Display. The last case fills a buffer by hand, lets the display lay it over a colour
 * and compares the bytes with a plain per-pixel calculation.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "BufferManager.h"
#include "Display.h"
#include "GIGraphic.h"
#include "IMapBuffer.h"
#include "Output.h"

namespace {

TEST(BufferManager, GrowsByDoublingAndShrinksByHalves) {
    TOruRef<GIGraphic> graphic(CreateGraphic());
    {
        BufferManager m(graphic.get());
        // Index 9 needs ten slots. Doubling passes 8 and stops at 16, while the count is the
        // highest index used plus one, 10.
        TOruRef<IMapBuffer> b(m.createBufferAt(9, 10, 10, 32));
        ASSERT_NE(b.get(), nullptr);
        b.reset();
        EXPECT_EQ(m.getCapacity(), 16);
        EXPECT_EQ(m.getCount(), 10);
        EXPECT_EQ(m.getBufferAt(10), nullptr);
        EXPECT_EQ(m.getBufferAt(3), nullptr); // within the count, an empty slot
    }
    {
        BufferManager m(graphic.get());
        for (int i = 0; i < 3; ++i) {
            TOruRef<IMapBuffer> b(m.createBufferAt(i, 5, 5, 32));
        }
        // Skips slots 3 and 4, so the later destroyBufferAt(4) meets a slot that was never filled.
        TOruRef<IMapBuffer> far(m.createBufferAt(5, 5, 5, 32));
        far.reset();
        m.destroyBufferAt(5);
        m.destroyBufferAt(4);
        EXPECT_EQ(m.getCapacity(), 8);
        m.clear(3);
        EXPECT_EQ(m.getCount(), 3);
        // Removing the last slot leaves a count of 2, and the capacity of 8 seen above has come
        // down to 4.
        m.destroyBufferAt(2);
        EXPECT_EQ(m.getCount(), 2);
        EXPECT_EQ(m.getCapacity(), 4);
    }
}

TEST(BufferManager, TheSameSizeKeepsTheBufferAndItsPixels) {
    TOruRef<GIGraphic> graphic(CreateGraphic());
    BufferManager m(graphic.get());
    TOruRef<IMapBuffer> a(m.createBufferAt(0, 8, 6, 32));
    a->getPixels()[0] = 77;
    TOruRef<IMapBuffer> b(m.createBufferAt(0, 8, 6, 32));
    // Both references are still held, so equal addresses mean one buffer and not memory used
    // again.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(b->getPixels()[0], 77);
    TOruRef<IMapBuffer> c(m.createBufferAt(0, 9, 6, 32));
    EXPECT_NE(c.get(), nullptr);
    EXPECT_EQ(c->getWidth(), 9);
    EXPECT_EQ(m.createBufferAt(-1, 9, 6, 32), nullptr);
}

TEST(Display, StartsWithAnEightBitMapBufferAndDrawsAtThirtyTwo) {
    TOruRef<Output> output(new Output());
    TOruRef<Display> display(new Display(output.get()));
    TOruRef<IMapBuffer> first(display->getBufferForIndex(0));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first->getWidth(), 400);
    EXPECT_EQ(first->getHeight(), 300);
    EXPECT_EQ(first->getColorDepth(), 8);
    first.reset();
    ASSERT_EQ(display->setBuffer(20, 10), 1);
    TOruRef<IMapBuffer> sized(display->getBufferForIndex(0));
    EXPECT_EQ(sized->getColorDepth(), 32);
    GColor red(255, 0, 0);
    display->setMapTransColor(red);
    // The reference taken before the colour was set shows the change: the display marks the buffer
    // itself, not a copy.
    EXPECT_EQ(sized->hasTransparency(), 1);
    display->clearMapTransparency();
    EXPECT_EQ(sized->hasTransparency(), 0);
    sized.reset();
    EXPECT_EQ(display->outputBufferForIndex(7, 0), 0);
}

// Laid over its background, every pixel of every width becomes opaque: the
// background where nothing was drawn, drawn pixels as they are, partly
// covering ones blended over the background; runs of each kind broken at
// every place of the display's steps of four, and steps of one kind after
// a step of a mix.
TEST(Display, ABufferLaidOverItsBackgroundAsPixelByPixel) {
    TOruRef<Output> output(new Output());
    TOruRef<Display> display(new Display(output.get()));
    const GColor background(190, 215, 240);
    // The widths, then every alpha (row) over every channel value (column).
    std::vector<std::pair<int, int>> sizes;
    // Widths 1 to 29 leave every remainder of a division by four, after none to seven whole steps.
    for (int w = 1; w <= 29; ++w)
        sizes.emplace_back(w, 5);
    sizes.emplace_back(256, 256);
    for (const auto& [w, h] : sizes) {
        const bool all = h == 256;
        ASSERT_EQ(display->setBuffer(w, h), 1);
        TOruRef<IMapBuffer> buffer(display->getBufferForIndex(0));
        ASSERT_EQ(buffer->getColorDepth(), 32);
        unsigned char* px = buffer->getPixels();
        const int stride = buffer->getBytesPerRow();
        std::vector<unsigned char> before;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = px + size_t(y) * stride + 4 * size_t(x);
                // The pattern repeats after 11 pixels, which shares no factor with four, and moves
                // on with the row, so the kinds fall at different places of a step.
                const int k = (x * 7 + y * 3) % 11;
                // The partial alphas stay within 1 to 254, so they never turn into the clear or
                // the opaque case.
                const unsigned char a =
                    k < 4 ? 255 : (k == 4 ? (unsigned char)(1 + (x * 37 + y * 91) % 254) : 0);
                p[0] = (unsigned char)(all ? x : 20 * x);
                p[1] = (unsigned char)(all ? 255 - x : 40 * y + 255 * (x & 1));
                p[2] = (unsigned char)(90 + 165 * (k & 1));
                p[3] = all ? (unsigned char)y : a;
                // Kept because the display overwrites the pixels in place. The copy has no row
                // padding, hence its index by width where the buffer uses its stride.
                before.insert(before.end(), p, p + 4);
            }
        display->layBufferOver(0, background);
        const unsigned under[3] = {background.red, background.green, background.blue};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = px + size_t(y) * stride + 4 * size_t(x);
                const unsigned char* was = &before[(size_t(y) * w + x) * 4];
                const unsigned a = was[3];
                for (int c = 0; c < 3; ++c) {
                    // Adding 127 rounds to the nearest value: 255 at alpha 128 over 190 gives
                    // 56897 / 255 = 223, where plain truncation would give 222.
                    const unsigned want =
                        a == 0 ? under[c] : (was[c] * a + under[c] * (255 - a) + 127) / 255;
                    EXPECT_EQ(p[c], want) << "width " << w << " at " << x << "," << y;
                }
                EXPECT_EQ(p[3], 255) << "width " << w << " at " << x << "," << y;
            }
    }
}

} // namespace
