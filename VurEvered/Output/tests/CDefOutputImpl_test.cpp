// The built-in output plug-in and the image view of the raster reprojection.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "CDefOutputImpl.h"
#include "COutputPluginContext.h"
#include "GImage.h"
#include "OruTestText.h"
#include "OutputTestKit.h"
#include "RdDecode.h"
#include "TImageImpl.h"

using namespace outtest;

namespace {

// An 8 by 4 image of 4-byte pixels, all white at first. Clearing bytes 1 and 2 of pixels 0 to 7
// leaves 255, 0, 0, 255 in the top row, so a test can tell top from bottom.
std::vector<uint8_t> smallMap() {
    std::vector<uint8_t> px(8 * 4 * 4, 255);
    for (int i = 0; i < 8; ++i) {
        px[i * 4 + 1] = px[i * 4 + 2] = 0; // top row red
    }
    return px;
}

} // namespace

TEST(CDefOutputImplTest, TypesExtensionsAndIdentity) {
    TOruRef<CDefOutputImpl> p(
        static_cast<CDefOutputImpl*>(static_cast<IOutputPlugin*>(createPlugin(nullptr))));
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(initPlugin(), 1);
    TOruRef<ITypeEnum> t(p->getSupportedTypes());
    EXPECT_EQ(t->getCount(), 5);
    const char* want[] = {"JPG", "GIF", "PNG8", "PNG24", "PNG"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(t->getType(i), want[i]);
    EXPECT_EQ(t->getType(5), nullptr);
    EXPECT_EQ(t->getType(-1), nullptr);
    EXPECT_STREQ(t->getDefaultExt("jpg"), "jpg");
    EXPECT_STREQ(t->getDefaultExt("Gif"), "gif");
    EXPECT_STREQ(t->getDefaultExt("png8"), "png");
    EXPECT_STREQ(t->getDefaultExt("PnG"), "png");
    EXPECT_EQ(t->getDefaultExt("BMP"), nullptr);
    EXPECT_EQ(t->getDefaultExt(nullptr), nullptr);
    // The list's reference has to go before the count at the end, which expects p to be the sole
    // holder.
    t.reset();
    // Each answer carries a reference that o releases at the end of its pass; one left over would
    // show in the final count.
    for (long id : {68219380L, 68219381L, 24L}) {
        TOruRef<IOruObject> o(p->queryInterface(id));
        EXPECT_NE(o.get(), nullptr) << id;
    }
    // 3000 is ORU_IID_KEYVALUE, which a plug-in does not answer to.
    EXPECT_EQ(p->queryInterface(3000), nullptr);
    EXPECT_EQ(p->getRefCount(), 1);
}

TEST(CDefOutputImplTest, EveryTypeWritesItsFormat) {
    std::vector<uint8_t> px = smallMap();
    TOruRef<CDefOutputImpl> p(new CDefOutputImpl(nullptr));
    struct Case {
        const char* type;
        int pngColorType; // -1: not a PNG
        const char* magic;
    } cases[] = {
        {"png", PNG_COLOR_TYPE_RGB, "\x89PNG"},
        {"PNG24", PNG_COLOR_TYPE_RGB, "\x89PNG"},
        {"Png8", PNG_COLOR_TYPE_PALETTE, "\x89PNG"},
        {"gif", -1, "GIF89a"},
        {"JPG", -1, "\xFF\xD8\xFF"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        ASSERT_EQ(p->process(c.type, out, px.data(), 8, 4, 32, 0, 0, nullptr), 1) << c.type;
        const std::string bytes = out.str();
        // Only the leading strlen(magic) bytes are compared: 3 for JPG, 4 for the PNG types, 6 for
        // GIF.
        EXPECT_EQ(bytes.compare(0, std::strlen(c.magic), c.magic), 0) << c.type;
        if (c.pngColorType >= 0) {
            RdDecoded d = rdDecodePng(bytes);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.kind, c.pngColorType) << c.type;
            // Green at column 3 is 0 in the red row 0 and 255 in the white row 2; an image written
            // bottom row first would fail here.
            EXPECT_EQ(d.at(3, 0)[1], 0);
            EXPECT_EQ(d.at(3, 2)[1], 255);
        }
    }
    std::ostringstream none;
    EXPECT_EQ(p->process("BMP", none, px.data(), 8, 4, 32, 0, 0, nullptr), 0);
    EXPECT_EQ(p->process(nullptr, none, px.data(), 8, 4, 32, 0, 0, nullptr), 0);
    EXPECT_TRUE(none.str().empty());
}

TEST(CDefOutputImplTest, PendingTextGoesOutOnlyBeforeAnImage) {
    std::vector<uint8_t> px = smallMap();
    TOruRef<RecordingStream> stream(new RecordingStream());
    COruUString pending = U("<OUTPUT type=\"PNG\">");
    TOruRef<COutputPluginContext> ctx(new COutputPluginContext(U("/plugins")));
    EXPECT_STREQ(ctx->getCFGPath(), "/plugins");
    // The context keeps the address of pending and empties the text through it, so pending has to
    // outlive the writes below.
    ctx->setup_beforeWritingEvent(&pending, stream.get());
    TOruRef<CDefOutputImpl> p(new CDefOutputImpl(ctx.get()));
    // From here the plug-in's own reference keeps the context alive.
    ctx.reset();
    std::ostringstream out;
    // A buffer the writer refuses: nothing is written, the text stays.
    EXPECT_EQ(p->process("PNG", out, nullptr, 8, 4, 32, 0, 0, nullptr), 0);
    EXPECT_EQ(utf8(pending), "<OUTPUT type=\"PNG\">");
    EXPECT_TRUE(stream->data.empty());
    // An unknown type does not touch the context either.
    EXPECT_EQ(p->process("XYZ", out, px.data(), 8, 4, 32, 0, 0, nullptr), 0);
    EXPECT_TRUE(stream->data.empty());
    // The first accepted image sends the text to the response stream, while the image bytes go to
    // out. The text is emptied so that a second image would not send it again.
    EXPECT_EQ(p->process("PNG", out, px.data(), 8, 4, 32, 0, 0, nullptr), 1);
    EXPECT_EQ(stream->data, "<OUTPUT type=\"PNG\">");
    EXPECT_EQ(utf8(pending), "");
}

TEST(TImageImplTest, PixelsInsideTheImageOnly) {
    TOruRef<GImage> img(new GImage(3, 2));
    std::memset(img->getImage(), 0, size_t(img->getSize()));
    TImageImpl* view = new TImageImpl(img.get());
    // One reference is the test's, the other the view's.
    EXPECT_EQ(img->getRefCount(), 2);
    EXPECT_EQ(view->getWidth(), 3);
    EXPECT_EQ(view->getHeight(), 2);
    view->setPixel(1, 2, 0x11223344);
    EXPECT_EQ(view->getPixel(1, 2), 0x11223344);
    // Row 1, column 2 starts one stride plus 8 bytes in; on a little-endian machine the low byte,
    // 0x44, comes first.
    EXPECT_EQ(img->getImage()[1 * img->getBytesPerRow() + 2 * 4], 0x44);
    view->setPixel(2, 0, 7); // row = height: ignored
    EXPECT_EQ(view->getPixel(2, 0), 0);
    EXPECT_EQ(view->getPixel(0, -1), 0);
    // IImage's destructor is protected, so the view is deleted as a TImageImpl, which gives its
    // image reference back.
    delete view;
    EXPECT_EQ(img->getRefCount(), 1);
    img.reset();
    // With width and height 0 even (0, 0) lies outside, so the read answers 0 without touching
    // pixels.
    TImageImpl empty(nullptr);
    EXPECT_EQ(empty.getWidth(), 0);
    EXPECT_EQ(empty.getPixel(0, 0), 0);
}
