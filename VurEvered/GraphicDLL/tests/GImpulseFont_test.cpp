#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "COruUString.h"
#include "FakeErrorHandler.h"
#include "GImpulseFont.h"
#include "GPoint.h"
#include "GlTestUtil.h"
#include "GraphicGlobals.h"
#include "OruMutex.h"
#include "hsGFaceCache.h"
#include "hsGFontList.h"
#include "hsGGlobalFontList.h"

using namespace gltest;

namespace {

// A font directory of copies of the system's DejaVu faces (Sans, Sans Bold,
// Serif), so that the test sees these faces and no others.
class Fonts : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"}) {
            if (!fileExists(dejavu(f)))
                GTEST_SKIP() << "DejaVu fonts are not installed";
            writeFile(dir.file(f), readFile(dejavu(f)));
        }
        unsetenv("OVIN_FONT_DIR");
        hsGGlobalFontList::SetSystemDirectories(COruUString(dir.path.c_str(), "UTF-8"));
        initFontFileLocations(COruUString(""));
        g.reset(CreateGraphic());
    }
    void TearDown() override {
        g.reset(); // before the font directories are put back
        hsGGlobalFontList::ResetSystemDirectories();
        initFontFileLocations(COruUString(""));
    }
    TOruRef<GImpulseFont> font() {
        return TOruRef<GImpulseFont>(static_cast<GImpulseFont*>(g->createFont()));
    }
    static unsigned long id(const char16_t* full) {
        return hsGFontList::Find(hsGFontList::kFullName, full, hsGFontList::kAnyStyle, 0);
    }

    TempDir dir;
    TOruRef<GIGraphic> g;
};

int timesReported(const FakeErrorHandler& h, const char* key) {
    int n = 0;
    for (const auto& m : h.messages)
        if (m.key == key)
            ++n;
    return n;
}
bool reported(const FakeErrorHandler& h, const char* key) {
    return timesReported(h, key) > 0;
}

TEST_F(Fonts, ConstructionFallsBackToTheDefaultFace) {
    ScopedFakeHandler h;
    TOruRef<GImpulseFont> f(font());
    EXPECT_TRUE(reported(h.handler, "msgMS_E_INVALIDFONT"));
    EXPECT_EQ(f->fullName(), u"DejaVu Sans");
    EXPECT_EQ(f->getFontSize(), 12);
    EXPECT_EQ(f->getFontColor(), GColor(0, 0, 0));
    EXPECT_EQ(f->getFontCount(), 3);
}

TEST_F(Fonts, UnknownNameKeepsTheDefaultAndDoesNotApplyTheSize) {
    TOruRef<GImpulseFont> f(font());
    ScopedFakeHandler h;
    EXPECT_FALSE(f->setFont(u"No Such Face", 10, 0, ES_NONE));
    EXPECT_EQ(timesReported(h.handler, "msgMS_E_INVALIDFONT"), 1); // once, not twice
    EXPECT_EQ(f->fullName(), u"DejaVu Sans");
    EXPECT_EQ(f->getFontSize(), 12);
    EXPECT_TRUE(f->setFont(u"dejavu serif", 20, FS_ANTIALIAS, ES_GLOW));
    EXPECT_EQ(f->fullName(), u"DejaVu Serif");
    EXPECT_EQ(f->getFontSize(), 20);
    EXPECT_EQ(f->getFontStyle(), FS_ANTIALIAS);
    EXPECT_EQ(f->getFontEffect(), ES_GLOW);
}

TEST_F(Fonts, StylesPickRealFacesOrSynthesise) {
    TOruRef<GImpulseFont> f(font());
    ASSERT_TRUE(f->setFontName(u"DejaVu Sans"));
    f->setFontStyle(FS_BOLD);
    EXPECT_EQ(f->fontId(), id(u"DejaVu Sans Bold"));
    hsGTextFace face;
    ASSERT_TRUE(f->style().GetTextFace(&face));
    EXPECT_EQ(face.boldness, 1.0f);
    // Bold italic: no italic face of the family, so bold with a synthetic skew.
    f->setFontStyle(FS_BOLD | FS_ITALIC);
    EXPECT_EQ(f->fontId(), id(u"DejaVu Sans Bold"));
    f->style().GetTextFace(&face);
    EXPECT_EQ(face.boldness, 1.0f);
    EXPECT_EQ(face.skew, -0.25f);
    f->setFontStyle(0);
    EXPECT_EQ(f->fontId(), id(u"DejaVu Sans"));

    // A family with only a regular face: both synthesised.
    ASSERT_TRUE(f->setFontName(u"DejaVu Serif"));
    f->setFontStyle(FS_BOLD | FS_ITALIC);
    EXPECT_EQ(f->fontId(), id(u"DejaVu Serif"));
    f->style().GetTextFace(&face);
    uint32_t bits;
    std::memcpy(&bits, &face.boldness, 4);
    EXPECT_EQ(bits, 0x3FAA9FBEu);
    std::memcpy(&bits, &face.skew, 4);
    EXPECT_EQ(bits, 0xBE800000u);

    // A face chosen by a full name unlike its family's stays and is synthesised.
    ASSERT_TRUE(f->setFontName(u"DejaVu Sans Bold"));
    f->setFontStyle(FS_ITALIC);
    EXPECT_EQ(f->fontId(), id(u"DejaVu Sans Bold"));
    f->style().GetTextFace(&face);
    EXPECT_EQ(face.skew, -0.25f);
}

TEST_F(Fonts, FaceSettersNeedTheirStyleBits) {
    TOruRef<GImpulseFont> f(font());
    hsGTextFace face;
    f->setUnderlineOffset(0.5f);
    f->setBoldness(3);
    f->setOutlineWidth(0.2f);
    f->style().GetTextFace(&face);
    EXPECT_EQ(face.underlineOffset, 0.0f);
    EXPECT_EQ(face.boldness, 1.0f);
    EXPECT_EQ(face.outlineWidth, 0.0f);
    f->setFontStyle(FS_UNDERLINE | FS_OUTLINE | FS_LINEARWIDTHS);
    f->style().GetTextFace(&face);
    EXPECT_EQ(face.underlineThickness, 0.0625f);
    EXPECT_EQ(face.underlineOffset, 0.04f);
    EXPECT_EQ(face.outlineWidth, 0.0625f);
    EXPECT_EQ(face.xOffset, 0.0625f);
    EXPECT_EQ(f->style().GetFlags() & 0x40, 0x40u);
    f->setUnderlineThickness(0.1f);
    f->setUnderlineOffset(0.3f);
    f->style().GetTextFace(&face);
    EXPECT_EQ(face.underlineThickness, 0.1f);
    EXPECT_EQ(face.underlineOffset, 0.3f);
    f->setGlowRadius(-3, 2);
    EXPECT_EQ(f->getGlowWidth(), 2.0f);
    f->setGlowRadius(5, 2);
    EXPECT_EQ(f->getGlowWidth(), 5.0f);
}

TEST_F(Fonts, MeasuredExtents) {
    TOruRef<GImpulseFont> f(font());
    ASSERT_TRUE(f->setFont(u"DejaVu Sans", 20, 0, ES_NONE));
    double w = 0, h = 0, x = 0, y = 0;
    f->getTextSize(u"Hello", &w, &h, &x, &y);
    // DejaVu Sans: "Hello" advances about 5191 of 2048 units; H starts 201 units in,
    // l rises 1556 units: at 20 pixels about 48 x 16 from (2, -16).
    EXPECT_NEAR(w, 48, 1.5);
    EXPECT_NEAR(h, 16, 1.5);
    EXPECT_NEAR(x, 2, 1);
    EXPECT_NEAR(y, -16, 1);
    double w2 = 0;
    f->setFontSize(40);
    f->getTextSize(u"Hello", &w2, nullptr, nullptr, nullptr);
    EXPECT_NEAR(w2, 2 * w, 2);
    double e = -1, eh = -1;
    f->getTextSize(u"", &e, &eh, nullptr, nullptr);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(eh, 0);
    // Effects are not measured.
    f->setFontEffect(ES_SHADOW);
    double ws = 0;
    f->getTextSize(u"Hello", &ws, nullptr, nullptr, nullptr);
    EXPECT_EQ(ws, w2);
}

TEST_F(Fonts, MeasuresKeptByTheThreadFollowEverySettingTheBoxDependsOn) {
    // Each case differs from the first in one thing the box depends on.
    struct Case {
        const char16_t* font;
        int size;
        int style;
        const char16_t* text;
    } cases[] = {
        {u"DejaVu Sans", 20, 0, u"Hello"},          {u"DejaVu Sans", 20, 0, u"Hell"},
        {u"DejaVu Sans", 20, 0, u"Hellœ"},          {u"DejaVu Sans", 21, 0, u"Hello"},
        {u"DejaVu Serif", 20, 0, u"Hello"},         {u"DejaVu Sans", 20, FS_BOLD, u"Hello"},
        {u"DejaVu Serif", 20, FS_BOLD, u"Hello"},   {u"DejaVu Sans", 20, FS_ITALIC, u"Hello"},
        {u"DejaVu Sans", 20, FS_OUTLINE, u"Hello"}, {u"DejaVu Sans", 20, FS_UNDERLINE, u"Hello"}};
    struct Box {
        double w = 0, h = 0, x = 0, y = 0;
        bool operator==(const Box& o) const { return w == o.w && h == o.h && x == o.x && y == o.y; }
    };
    TOruRef<GImpulseFont> f(font());
    auto measure = [&](const Case& c) {
        EXPECT_TRUE(f->setFont(c.font, c.size, c.style, ES_NONE));
        Box b;
        f->getTextSize(c.text, &b.w, &b.h, &b.x, &b.y);
        return b;
    };
    // Each measured afresh (the faces dropped first, and every kept box with them).
    std::vector<Box> fresh;
    for (const Case& c : cases) {
        hsGFaceCache::Clear();
        fresh.push_back(measure(c));
    }
    for (size_t i = 1; i < fresh.size(); ++i)
        EXPECT_FALSE(fresh[i] == fresh[0]) << "case " << i << " measures as the first";
    // Then one after the other, twice: the second round only from kept boxes.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < fresh.size(); ++i)
            EXPECT_TRUE(measure(cases[i]) == fresh[i]) << "round " << round << ", case " << i;
}

#if defined(__SANITIZE_ADDRESS__)
// The bytes the address sanitizer's allocator holds for the program.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Boxes kept for long texts (a label of a long attribute value) hold no
// more than a bounded amount of memory: a worker thread measuring many of
// them does not keep them all.
TEST_F(Fonts, MeasuresKeptForLongTextsStayWithinABound) {
#if defined(__SANITIZE_ADDRESS__)
    TOruRef<GImpulseFont> f(font());
    ASSERT_TRUE(f->setFont(u"DejaVu Sans", 10, 0, ES_NONE));
    size_t kept = 0;
    double width = 0;
    std::thread worker([&] {
        double w = 0;
        f->getTextSize(u"warm", &w, nullptr, nullptr, nullptr);
        std::u16string text(64 * 1024, u' ');
        const size_t before = __sanitizer_get_current_allocated_bytes();
        for (int i = 0; i < 64; ++i) {
            text[0] = char16_t(u'A' + i % 26);
            text[1] = char16_t(u'A' + i / 26);
            f->getTextSize(text.c_str(), &w, nullptr, nullptr, nullptr);
            width = std::max(width, w);
        }
        const size_t after = __sanitizer_get_current_allocated_bytes();
        kept = after > before ? after - before : 0;
    });
    worker.join();
    EXPECT_GT(width, 0);
    EXPECT_LT(kept, size_t(2) << 20);
#else
    GTEST_SKIP() << "needs the address sanitizer's allocation count";
#endif
}

TEST_F(Fonts, DrawnTextLiesInItsMeasuredBox) {
    Scene s(120, 60);
    TOruRef<GImpulseFont> f(font());
    ASSERT_TRUE(f->setFont(u"DejaVu Sans", 20, 0, ES_NONE));
    s.g->setFont(f.get());
    double w, h, x, y;
    f->getTextSize(u"Hello", &w, &h, &x, &y);
    s.g->drawText(10, 20, u"Hello", 0); // buffer (10, 20): device (10, 40)
    int x0, y0, x1, y1;
    ASSERT_TRUE(s.inkBox(x0, y0, x1, y1));
    EXPECT_GE(x0, 10 + int(x) - 1);
    EXPECT_LE(x1, 10 + int(x + w));
    EXPECT_GE(y0, 40 + int(y) - 1);
    EXPECT_LE(y1, 40 + int(y + h));
    EXPECT_NEAR(x1 - x0 + 1, w, 2);
    // Without antialiasing the text is one colour.
    EXPECT_EQ(s.count([](const unsigned char* p) { return p[0] > 0 && p[0] < 255; }), 0);
}

TEST_F(Fonts, RotatedTextRunsUpwardsInBothModes) {
    for (int mode = 0; mode < 2; ++mode) {
        Scene s(60, 120);
        TOruRef<GImpulseFont> f(font());
        ASSERT_TRUE(f->setFont(u"DejaVu Sans", 20, 0, ES_NONE));
        s.g->setFont(f.get());
        if (mode == 0) {
            s.g->setExtent(0, 0, 60, 120); // one map unit a pixel
            s.g->setMappingMode(MM_MAP);
        }
        s.g->drawText(40, 10, u"Hello", 90); // device anchor (40, 110)
        int x0, y0, x1, y1;
        ASSERT_TRUE(s.inkBox(x0, y0, x1, y1)) << mode;
        // Upwards from the anchor, glyph tops to the left of it.
        EXPECT_LE(y1, 110 - 1) << mode;
        EXPECT_NEAR(110 - y0, 50, 3) << mode;
        EXPECT_LE(x1, 40 + 1) << mode;
        EXPECT_GE(x0, 40 - 17) << mode;
    }
}

TEST_F(Fonts, SyntheticBoldAndOutlineChangeTheInk) {
    auto draw = [this](Scene& s, int style, int size, const char16_t* text) {
        TOruRef<GImpulseFont> f(font());
        f->setFont(u"DejaVu Serif", size, style, ES_NONE);
        s.g->setFont(f.get());
        s.g->drawText(5, 20, text, 0);
    };
    Scene plain(200, 60), bold(200, 60);
    draw(plain, 0, 30, u"Mammoth");
    draw(bold, FS_BOLD, 30, u"Mammoth");
    EXPECT_GT(bold.countNonWhite(), plain.countNonWhite() + plain.countNonWhite() / 10);
    // Outlined glyphs are hollow: the middle of a wide stem stays clear.
    Scene solid(120, 140), hollow(120, 140);
    draw(solid, 0, 120, u"I");
    draw(hollow, FS_OUTLINE, 120, u"I");
    int x0, y0, x1, y1;
    ASSERT_TRUE(solid.inkBox(x0, y0, x1, y1));
    const int cy = (y0 + y1) / 2;
    // Across the stem: clear, ink, clear; hollow: clear, ink, clear, ink, clear.
    EXPECT_EQ(gltest::runs(solid.row(cy, x0 - 3, x1 + 4)).size(), 3u);
    EXPECT_EQ(gltest::runs(hollow.row(cy, x0 - 3, x1 + 4)).size(), 5u);
}

TEST_F(Fonts, GlowAndShadowDrawAroundTheText) {
    Scene s(120, 60);
    TOruRef<GImpulseFont> f(font());
    f->setFont(u"DejaVu Sans", 24, 0, ES_GLOW);
    GColor glow(255, 255, 0, 0);
    f->setGlowColor(glow);
    s.g->setFont(f.get());
    s.g->drawText(10, 20, u"Glow", 0);
    const int reddish = s.count([](const unsigned char* p) { return p[0] > 200 && p[1] < 200; });
    EXPECT_GT(reddish, 50);
    EXPECT_FALSE(s.is(0, 0, 0, 0, 0));

    Scene t(120, 60);
    f->setFontEffect(ES_SHADOW);
    GColor shadow(255, 0, 0, 255);
    f->setShadowColor(shadow);
    t.g->setFont(f.get());
    t.g->drawText(10, 20, u"Shade", 0);
    const int blue = t.count([](const unsigned char* p) { return p[2] == 255 && p[0] == 0; });
    EXPECT_GT(blue, 20); // the shadow shows to the right of and below the glyphs
}

TEST_F(Fonts, UnderlineAndAntialiasing) {
    Scene s(120, 60);
    TOruRef<GImpulseFont> f(font());
    f->setFont(u"DejaVu Sans", 20, FS_UNDERLINE | FS_ANTIALIAS, ES_NONE);
    s.g->setFont(f.get());
    s.g->drawText(10, 20, u"under", 0); // baseline at device row 40
    EXPECT_GT(s.count([](const unsigned char* p) { return p[0] > 0 && p[0] < 255; }), 10);
    // The underline: a dark run below the baseline across the word.
    int longest = 0;
    for (int y = 40; y < 44; ++y) {
        int run = 0;
        for (int x = 0; x < 120; ++x) {
            run = s.px(x, y)[0] < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GT(longest, 40);
}

TEST_F(Fonts, StyleMeasuresTextAndUnderline) {
    TOruRef<GImpulseFont> f(font());
    ASSERT_TRUE(f->setFont(u"DejaVu Sans", 20, FS_UNDERLINE, ES_NONE));
    float ascent = 0, descent = 0;
    const hsGAttribute a = f->attribute();
    const float advance = f->style().MeasureText(5, u"Hello", &a, &ascent, &descent);
    EXPECT_NEAR(advance, 5191.0 * 20 / 2048, 0.1); // about 5191 of 2048 units
    EXPECT_GT(ascent, 15);
    EXPECT_GT(descent, 3);
    float r[4];
    hsGDrawTextParam param;
    ASSERT_TRUE(f->style().GetUnderline(5, u"Hello", &a, &param, r));
    EXPECT_EQ(r[0], 0);
    EXPECT_NEAR(r[1], 0.04 * 20, 1e-5);
    EXPECT_NEAR(r[2], advance, 1e-5);
    EXPECT_NEAR(r[3], (0.04 + 0.0625) * 20, 1e-5);
    f->setFontStyle(0);
    EXPECT_FALSE(f->style().GetUnderline(5, u"Hello", &a, nullptr, r));
    // Antialiasing and effects do not change the advance.
    hsGAttribute smooth = a;
    smooth.flags = hsGAttribute::kAntialias;
    smooth.effect = hsGAttribute::kGlow;
    EXPECT_EQ(f->style().MeasureText(5, u"Hello", &smooth, nullptr, nullptr), advance);
    EXPECT_EQ(f->style().MeasureText(5, u"Hello", nullptr, nullptr, nullptr), advance);
    hsGStyle none;
    EXPECT_EQ(none.MeasureText(5, u"Hello", &a, nullptr, nullptr), 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    EXPECT_FALSE(none.GetTextContext(nullptr, &a, cr));
    {
        OruMutexLock lock(g_Mutex);
        // A text context of a doubled drawing matrix measures twice as wide.
        const double twice[6] = {2, 0, 0, 2, 7, 9};
        ASSERT_TRUE(f->style().GetTextContext(twice, &a, cr));
        cairo_text_extents_t te;
        cairo_text_extents(cr, "Hello", &te);
        EXPECT_NEAR(te.x_advance, 2 * advance, 0.01);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST_F(Fonts, TextWithoutAntialiasingKeepsEveryGlyphWhole) {
    // Small text at any sub-pixel position: each glyph drawn alone has ink
    // about as much as its antialiased coverage, the text's pixels are those
    // of its glyphs drawn alone, and the text moved by a pixel is the same
    // pixels moved (halos drawn as offset copies stay even).
    struct Ink {
        std::vector<bool> on;
        int count = 0;
        double coverage = 0; // antialiased: the sum of the darkness
    };
    const int W = 140, H = 40;
    auto draw = [&](const std::u16string& text, int size, int style, double x, double y,
                    GImpulseFont* same = nullptr) {
        Scene s(W, H);
        TOruRef<GImpulseFont> fresh(font());
        GImpulseFont* f = same ? same : fresh.get(); // or a font that drew before
        f->setFont(u"DejaVu Sans", size, style, ES_NONE);
        s.g->setFont(f);
        s.g->drawText(x, y, text.c_str(), 0);
        Ink ink;
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) {
                const bool dark = !s.isWhite(px, py);
                ink.on.push_back(dark);
                ink.count += dark ? 1 : 0;
                ink.coverage += (255 - s.px(px, py)[0]) / 255.0;
            }
        return ink;
    };
    for (const std::u16string text : {u"Casablanca", u"Tehran", u"Oslo"})
        for (int size = 8; size <= 13; ++size)
            for (double sub : {0.0, 0.25, 0.5, 0.75}) {
                const double x = 3 + sub, y = 12.3;
                const Ink whole = draw(text, size, 0, x, y);
                std::vector<bool> joined(whole.on.size(), false);
                TOruRef<GImpulseFont> f(font());
                f->setFont(u"DejaVu Sans", size, 0, ES_NONE);
                const hsGAttribute a = f->attribute();
                for (size_t i = 0; i < text.size(); ++i) {
                    const double at =
                        x + f->style().MeasureText(int(i), text.c_str(), &a, nullptr, nullptr);
                    const std::u16string glyph = text.substr(i, 1);
                    const Ink alone = draw(glyph, size, 0, at, y);
                    const Ink smooth = draw(glyph, size, FS_ANTIALIAS, at, y);
                    EXPECT_GE(alone.count, 0.6 * smooth.coverage)
                        << COruUString(text.c_str()).toUTF8() << " " << size << " " << sub << " "
                        << i;
                    for (size_t p = 0; p < joined.size(); ++p)
                        joined[p] = joined[p] || alone.on[p];
                }
                EXPECT_TRUE(joined == whole.on)
                    << COruUString(text.c_str()).toUTF8() << " " << size << " " << sub;
                const Ink moved = draw(text, size, 0, x + 1, y - 1); // a pixel right and down
                int same = 0;
                for (int py = 0; py + 1 < H; ++py)
                    for (int px = 0; px + 1 < W; ++px)
                        same +=
                            whole.on[size_t(py * W + px)] == moved.on[size_t((py + 1) * W + px + 1)]
                                ? 1
                                : 0;
                EXPECT_EQ(same, (W - 1) * (H - 1));
                // The same font drawing the text again a pixel away (as a
                // halo's copies are drawn) gives the pixels drawn afresh.
                TOruRef<GImpulseFont> again(font());
                draw(text, size, 0, x, y, again.get());
                EXPECT_TRUE(draw(text, size, 0, x + 1, y - 1, again.get()).on == moved.on);
            }
}

// Text without antialiasing along the screen's axes is hinted for a one-bit
// target: its pixels are FreeType's own monochrome hinting and rendering of
// each glyph (read here from the font file by FreeType alone), each at the
// whole pixel nearest its place along the unhinted advances, for every size
// of map labels, face and fraction of a pixel, drawn once and again. Turned
// by a hair (a turn of 1e-300 degrees moves nothing) the same text is drawn
// from its outlines, unhinted, and inks between 0.4 and 1.6 times as many
// pixels.
TEST_F(Fonts, TextWithoutAntialiasingIsHintedForOneBit) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const double fractions[] = {0, 1.0 / 512, 0.1, 0.25, 0.37, 0.5, 0.77, 255.0 / 256};
    const std::u16string text = u"Wagadugu, Qom";
    int compared = 0;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"}) {
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, dejavu(file).c_str(), 0, &face), 0) << file;
        const char16_t* name = std::string(file) == "DejaVuSans.ttf"        ? u"DejaVu Sans"
                               : std::string(file) == "DejaVuSans-Bold.ttf" ? u"DejaVu Sans Bold"
                                                                            : u"DejaVu Serif";
        for (int size = 7; size <= 13; ++size) {
            ASSERT_EQ(FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 72, 72), 0);
            for (int round = 0; round < 2; ++round)
                for (double fx : fractions) {
                    const double fy = fractions[(compared + 3) % 8];
                    ++compared;
                    const double x = 4 + fx, y = 30 + fy;
                    const int W = 160, H = 50;
                    Scene s(W, H);
                    TOruRef<GImpulseFont> f(font());
                    ASSERT_TRUE(f->setFont(name, size, 0, ES_NONE));
                    s.g->setFont(f.get());
                    s.g->drawText(x, y, text.c_str(), 0);
                    std::vector<bool> want(size_t(W) * H, false);
                    const hsGAttribute a = f->attribute();
                    for (size_t i = 0; i < text.size(); ++i) {
                        const double at =
                            x + f->style().MeasureText(int(i), text.c_str(), &a, nullptr, nullptr);
                        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(text[i]));
                        ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO), 0);
                        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
                        const FT_Bitmap& bm = face->glyph->bitmap;
                        const int ox = int(std::floor(at + 0.5)) + face->glyph->bitmap_left;
                        // The scene's y runs up: the baseline's device row is H - y.
                        const int oy = int(std::floor(H - y + 0.5)) - face->glyph->bitmap_top;
                        for (int r = 0; r < int(bm.rows); ++r)
                            for (int c = 0; c < int(bm.width); ++c)
                                if (bm.buffer[r * bm.pitch + (c >> 3)] & (0x80 >> (c & 7)) &&
                                    ox + c >= 0 && ox + c < W && oy + r >= 0 && oy + r < H)
                                    want[size_t(oy + r) * W + size_t(ox + c)] = true;
                    }
                    int differ = 0, inked = 0;
                    for (int py = 0; py < H; ++py)
                        for (int px = 0; px < W; ++px) {
                            const bool on = !s.isWhite(px, py);
                            inked += on;
                            differ += on != want[size_t(py) * W + size_t(px)];
                        }
                    EXPECT_EQ(differ, 0) << file << " size " << size << " at " << x << ", " << y;
                    EXPECT_GT(inked, 20);
                    if (round == 0 && fx == 0.25) {
                        Scene turned(W, H);
                        turned.g->setFont(f.get());
                        turned.g->drawText(x, y, text.c_str(), 1e-300);
                        const int n = turned.countNonWhite();
                        EXPECT_GT(n, inked * 4 / 10) << file << " size " << size;
                        EXPECT_LT(n, inked * 16 / 10) << file << " size " << size;
                    }
                }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

// Antialiased text along the screen's axes is laid from glyph masks the
// thread keeps (each glyph's exact area at its position rounded to a
// sixteenth of a pixel); turned by a hair it is filled by cairo from the
// text's path at its exact position. Alone and as a halo of eight copies a
// pixel away (one blend of their union against eight blends), at any
// fraction of a pixel, every size of map labels, drawn once and again, the
// two differ by at most 32 in a channel, and by more than 8 in at most 10% of
// the pixels they ink (the rounding of the position moves an edge by at
// most 1/32 pixel; cairo samples rows where the masks take exact areas).
TEST_F(Fonts, AntialiasedTextFromKeptGlyphMasksMatchesCairosFill) {
    const double fractions[] = {0, 0.03, 0.25, 0.37, 0.5, 0.77, 0.97};
    const double off[8][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int compared = 0;
    for (int style : {int(FS_ANTIALIAS), int(FS_ANTIALIAS | FS_ITALIC)})
        for (int size : {7, 9, 10, 12, 14})
            for (int copies : {1, 8})
                for (double fx : fractions) {
                    const double fy = fractions[(compared + 3) % 7];
                    ++compared;
                    const double x = 4 + fx, y = 30 + fy;
                    Scene masks(170, 50), cairo(170, 50);
                    TOruRef<GImpulseFont> f(font());
                    ASSERT_TRUE(f->setFont(u"DejaVu Sans", size, style, ES_NONE));
                    for (int round = 0; round < 2; ++round)
                        for (Scene* s : {&masks, &cairo}) {
                            const double angle = s == &masks ? 0 : 1e-300;
                            s->g->setFont(f.get());
                            GColor halo(255, 255, 255, 255), ink(255, 40, 40, 40);
                            GColor back(255, 120, 160, 200);
                            s->g->Erase(back);
                            s->opaque();
                            if (copies == 8) {
                                f->setFontColor(halo);
                                double xy[16];
                                for (int i = 0; i < 8; ++i) {
                                    xy[2 * i] = x + off[i][0];
                                    xy[2 * i + 1] = y + off[i][1];
                                }
                                if (s == &masks) {
                                    s->g->drawTextCopies(xy, 8, u"Wagadugu, Qom", angle);
                                } else {
                                    for (int i = 0; i < 8; ++i)
                                        s->g->drawText(xy[2 * i], xy[2 * i + 1], u"Wagadugu, Qom",
                                                       angle);
                                }
                            }
                            f->setFontColor(ink);
                            s->g->drawText(x, y, u"Wagadugu, Qom", angle);
                        }
                    int most = 0, far = 0, inked = 0;
                    for (int py = 0; py < 50; ++py)
                        for (int px = 0; px < 170; ++px) {
                            int d = 0;
                            for (int c = 0; c < 4; ++c)
                                d = std::max(d, std::abs(int(masks.px(px, py)[c]) -
                                                         int(cairo.px(px, py)[c])));
                            most = std::max(most, d);
                            far += d > 8;
                            const unsigned char* p = cairo.px(px, py);
                            inked += p[0] != 120 || p[1] != 160 || p[2] != 200;
                        }
                    EXPECT_LE(most, 32) << "style " << style << " size " << size << " copies "
                                        << copies << " at " << fx << ", " << fy;
                    EXPECT_LE(far, inked / 10)
                        << "style " << style << " size " << size << " copies " << copies << " at "
                        << fx << ", " << fy;
                    EXPECT_GT(inked, 60);
                }
}

// A glyph drawn without antialiasing is kept by the thread as the pixels it
// turned on, an antialiased one as its coverage at its sixteenth of a
// pixel, and a whole text as its pixels or coverage, and
// merged or copied from there wherever the same fraction comes again, by
// any font of the same face, size and style: whole pixels away, and cut by
// the buffer's edge, the text gives the pixels of the same text drawn afresh
// (the thread's glyphs and texts dropped) at the same place.
TEST_F(Fonts, GlyphsAndTextsKeptAsTheirPixelsMatchTextDrawnAfreshWhereverItLies) {
    const double fractions[][2] = {{0.3, 0.6}, {0.0, 0.5}, {0.77, 0.01}};
    const double places[][2] = {{4, 30}, {57, 12}, {-9, 30}, {120, 47}, {31, 2}, {4, 30}};
    for (int size : {8, 10, 14})
        for (int style :
             {0, int(FS_BOLD), int(FS_ITALIC), int(FS_ANTIALIAS), int(FS_ANTIALIAS | FS_ITALIC)})
            for (const auto& fr : fractions)
                for (const auto& at : places) {
                    const double x = at[0] + fr[0], y = at[1] + fr[1];
                    Scene again(160, 50), fresh(160, 50);
                    TOruRef<GImpulseFont> f(font());
                    ASSERT_TRUE(f->setFont(u"DejaVu Sans", size, style, ES_NONE));
                    again.g->setFont(f.get());
                    again.g->drawText(x, y, u"Ouagadougou, Qom", 0);
                    hsGFaceCache::Clear();
                    TOruRef<GImpulseFont> g(font());
                    ASSERT_TRUE(g->setFont(u"DejaVu Sans", size, style, ES_NONE));
                    fresh.g->setFont(g.get());
                    fresh.g->drawText(x, y, u"Ouagadougou, Qom", 0);
                    int differ = 0;
                    for (int py = 0; py < 50; ++py)
                        for (int px = 0; px < 160; ++px)
                            differ += std::memcmp(again.px(px, py), fresh.px(px, py), 4) != 0;
                    EXPECT_EQ(differ, 0)
                        << "size " << size << " style " << style << " at " << x << ", " << y;
                    EXPECT_GT(fresh.countNonWhite(), 10) << x << ", " << y;
                }
}

// A text drawn at the same fraction of a pixel as one kept, but far outside
// the buffer (its whole pixel past an int), draws nothing there and leaves
// the buffer as it was; the same text near again is drawn as before.
TEST_F(Fonts, KeptTextFarOutsideTheBufferDrawsNothing) {
    TOruRef<GImpulseFont> f(font());
    ASSERT_TRUE(f->setFont(u"DejaVu Sans", 12, 0, ES_NONE));
    Scene near(120, 40);
    near.g->setFont(f.get());
    near.g->drawText(10.25, 20.5, u"Oslo", 0);
    ASSERT_GT(near.countNonWhite(), 20);
    const double far[][2] = {{1e12 + 0.25, 20.5},
                             {-1e12 + 0.25, 20.5},
                             {10.25, 3e11 + 0.5},
                             {10.25, -3e11 + 0.5},
                             {4e9 + 0.25, 2e9 + 0.5}};
    for (const auto& at : far) {
        Scene s(120, 40);
        s.g->setFont(f.get());
        s.g->drawText(at[0], at[1], u"Oslo", 0);
        const double xy[4] = {at[0], at[1], at[0] + 1, at[1]};
        s.g->drawTextCopies(xy, 2, u"Oslo", 0);
        EXPECT_EQ(s.countNonWhite(), 0) << at[0] << ", " << at[1];
    }
    Scene again(120, 40);
    again.g->setFont(f.get());
    again.g->drawText(10.25, 20.5, u"Oslo", 0);
    EXPECT_TRUE(std::memcmp(again.buffer->getPixels(), near.buffer->getPixels(),
                            size_t(near.buffer->getSize())) == 0);
}

// Opaque text without antialiasing, alone and as a halo's copies, lays its
// colour, opaque, over whatever lies below its pixels (pixels of every
// alpha) and leaves every other pixel as it was.
TEST_F(Fonts, OpaqueSharpTextLaysItsColourOverPixelsOfAnyAlpha) {
    const int W = 120, H = 40;
    const double halo[16] = {19, 21, 21, 21, 19, 19, 21, 19, 19, 20, 21, 20, 20, 19, 20, 21};
    for (int copies : {1, 8}) {
        Scene plain(W, H), mixed(W, H);
        unsigned char* p = mixed.buffer->getPixels();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                unsigned char* q = p + size_t(y) * mixed.buffer->getBytesPerRow() + 4 * x;
                q[0] = uint8_t(x * 7);
                q[1] = uint8_t(y * 11);
                q[2] = 90;
                q[3] = uint8_t(x * 37 + y * 13);
            }
        const std::vector<unsigned char> before(p, p + mixed.buffer->getSize());
        TOruRef<GImpulseFont> f(font());
        ASSERT_TRUE(f->setFont(u"DejaVu Sans", 12, 0, ES_NONE));
        GColor ink(255, 20, 160, 120);
        f->setFontColor(ink);
        for (Scene* s : {&plain, &mixed}) {
            s->g->setFont(f.get());
            if (copies == 1)
                s->g->drawText(20.4, 20.3, u"Halo Wg", 0);
            else
                s->g->drawTextCopies(halo, 8, u"Halo Wg", 0);
        }
        int inked = 0, wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const unsigned char* q = mixed.px(x, y);
                const unsigned char* b =
                    &before[size_t(y) * mixed.buffer->getBytesPerRow() + 4 * size_t(x)];
                const unsigned char want[4] = {20, 160, 120, 255};
                if (!plain.isWhite(x, y)) {
                    ++inked;
                    wrong += std::memcmp(q, want, 4) != 0;
                } else {
                    wrong += std::memcmp(q, b, 4) != 0;
                }
            }
        EXPECT_GT(inked, 60) << copies;
        EXPECT_EQ(wrong, 0) << copies;
    }
}

TEST_F(Fonts, GraphicsOnSeveralThreadsDrawTextTogether) {
    // Each thread draws and measures with faces of its own and no lock: its
    // picture and measures are those of the same work done alone.
    struct Result {
        int inked = 0;
        double width = 0;
        std::string pixels;
    };
    auto work = [](int seed, Result* r) {
        Scene s(100, 40);
        TOruRef<GIFont> f(s.g->createFont());
        f->setFont(seed % 2 ? u"DejaVu Serif" : u"DejaVu Sans", 14 + seed % 4,
                   seed % 3 ? FS_ANTIALIAS : 0, ES_NONE);
        s.g->setFont(f.get());
        for (int i = 0; i < 20; ++i) {
            s.g->drawText(2, 10, u"Thread", double(i * 18));
            f->getTextSize(u"Thread", &r->width, nullptr, nullptr, nullptr);
        }
        r->inked = s.countNonWhite();
        r->pixels.assign(reinterpret_cast<const char*>(s.buffer->getPixels()),
                         size_t(s.buffer->getSize()));
    };
    const int kThreads = 8;
    std::vector<Result> alone(kThreads), together(kThreads);
    for (int t = 0; t < kThreads; ++t)
        work(t, &alone[size_t(t)]);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t, &together[size_t(t)]);
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_GT(together[size_t(t)].inked, 100) << t;
        EXPECT_EQ(together[size_t(t)].width, alone[size_t(t)].width) << t;
        EXPECT_TRUE(together[size_t(t)].pixels == alone[size_t(t)].pixels) << t;
    }
}

// The copies of a halo drawn in one pass give the pixels of drawing each:
// opaque text without antialiasing (one blend of the copies' union; copies
// a pixel and a pixel and a half apart, the latter at other fractions of a
// pixel, so that a copy is drawn while others are in the coverage and only
// its own glyphs may be kept for the text after it), copies cut by the
// buffer's edge, and half transparent text (each copy blended on its own),
// turned and not; opaque antialiased copies whole pixels apart are one blend
// of their union, within two levels of eight.
TEST_F(Fonts, HaloCopiesInOnePassMatchOneByOne) {
    struct Case {
        uint8_t alpha;
        unsigned style;
        double x, y, angle, step;
    } cases[] = {
        {255, 0, 20.3, 30.6, 0, 1},
        {255, 0, 20.3, 30.6, 0, 1.5},
        {255, 0, -3.4, 8.2, 0, 1},
        {255, 0, 85.2, 3.1, 25, 1},
        {140, 0, 20.3, 30.6, 0, 1},
        {255, FS_ANTIALIAS, 20.3, 30.6, 0, 1},
        {140, FS_ANTIALIAS, 20.3, 30.6, 0, 1},
        {255, FS_ANTIALIAS, 20.3, 30.6, 0, 1.5},
        {255, FS_ANTIALIAS, 85.2, 3.1, 25, 1},
    };
    for (const Case& c : cases) {
        Scene one(120, 60), copies(120, 60);
        TOruRef<GImpulseFont> f(font());
        ASSERT_TRUE(f->setFont(u"DejaVu Sans", 14, c.style, ES_NONE));
        double xy[16];
        const double off[8][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1},
                                  {-1, 0}, {1, 0}, {0, -1},  {0, 1}};
        for (int i = 0; i < 8; ++i) {
            xy[2 * i] = c.x + off[i][0] * c.step;
            xy[2 * i + 1] = c.y + off[i][1] * c.step;
        }
        GColor halo(c.alpha, 255, 230, 40), ink(255, 20, 20, 120);
        for (Scene* s : {&one, &copies}) {
            s->g->setFont(f.get());
            f->setFontColor(halo);
            if (s == &one) {
                for (int i = 0; i < 8; ++i)
                    s->g->drawText(xy[2 * i], xy[2 * i + 1], u"Halo Wg", c.angle);
            } else {
                s->g->drawTextCopies(xy, 8, u"Halo Wg", c.angle);
            }
            f->setFontColor(ink);
            s->g->drawText(c.x, c.y, u"Halo Wg", c.angle);
        }
        int differ = 0, most = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) {
                differ += std::memcmp(one.px(x, y), copies.px(x, y), 4) != 0;
                for (int k = 0; k < 4; ++k)
                    most = std::max(most, std::abs(int(one.px(x, y)[k]) - int(copies.px(x, y)[k])));
            }
        // Opaque antialiased copies a pixel apart are blended as one union
        // of their coverage, which rounds once where eight blends round
        // eight times.
        if ((c.style & FS_ANTIALIAS) && c.alpha == 255 && c.angle == 0 && c.step == 1)
            EXPECT_LE(most, 2) << c.x << "," << c.y << " style " << c.style;
        else
            EXPECT_EQ(differ, 0) << c.x << "," << c.y << " alpha " << int(c.alpha) << " style "
                                 << c.style;
        EXPECT_GT(copies.countNonWhite(), 100) << c.x << "," << c.y;
    }
}

// A halo drawn again at the same fractions of a pixel is laid from the
// union of its copies that the thread kept: whole pixels away, by the
// buffer's edge, after a halo of another step or face, its pixels are those
// of the same halo drawn afresh (the thread's texts dropped).
TEST_F(Fonts, HaloDrawnAgainMatchesTheSameHaloDrawnAfresh) {
    struct Case {
        int style;
        double x, y, step;
    } cases[] = {
        {0, 20.3, 30.6, 1},
        {0, 37.3, 21.6, 1},
        {0, 1.3, 30.6, 1},
        {0, 90.3, 55.6, 1},
        {0, 20.3, 30.6, 2},
        {int(FS_BOLD), 20.3, 30.6, 1},
        {0, 20.3, 30.6, 1},
        {int(FS_ANTIALIAS), 20.3, 30.6, 1},
        {int(FS_ANTIALIAS), 37.3, 21.6, 1},
        {int(FS_ANTIALIAS), 90.3, 55.6, 1},
        {int(FS_ANTIALIAS), 20.3, 30.6, 2},
    };
    const double off[8][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    auto draw = [&off](Scene& s, GImpulseFont* f, const Case& c) {
        double xy[16];
        for (int i = 0; i < 8; ++i) {
            xy[2 * i] = c.x + off[i][0] * c.step;
            xy[2 * i + 1] = c.y + off[i][1] * c.step;
        }
        GColor halo(255, 255, 230, 40), ink(255, 20, 20, 120);
        s.g->setFont(f);
        f->setFontColor(halo);
        s.g->drawTextCopies(xy, 8, u"Halo Wg", 0);
        f->setFontColor(ink);
        s.g->drawText(c.x, c.y, u"Halo Wg", 0);
    };
    for (const Case& c : cases) {
        TOruRef<GImpulseFont> f(font());
        ASSERT_TRUE(f->setFont(u"DejaVu Sans", 14, c.style, ES_NONE));
        Scene first(120, 60), again(120, 60), fresh(120, 60);
        draw(first, f.get(), Case{c.style, c.x + 7, c.y - 3, c.step});
        draw(again, f.get(), c);
        hsGFaceCache::Clear();
        TOruRef<GImpulseFont> g(font());
        ASSERT_TRUE(g->setFont(u"DejaVu Sans", 14, c.style, ES_NONE));
        draw(fresh, g.get(), c);
        int differ = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                differ += std::memcmp(again.px(x, y), fresh.px(x, y), 4) != 0;
        EXPECT_EQ(differ, 0) << c.x << "," << c.y << " step " << c.step << " style " << c.style;
        EXPECT_GT(fresh.countNonWhite(), 100) << c.x << "," << c.y;
    }
}

} // namespace
