// Symbol pictures: read only from the directories of the service being
// read, chosen by the text of their path, and made transparent on request.

#include <sys/stat.h>
#include <unistd.h>

#include "GImage.h"
#include "HostTestKit.h"
#include "IOruMapperSymbol.h"
#include "IVxlSymbol.h"
#include "ModelTestKit.h"
#include "OruTestText.h"
#include "RasterMarkerSymbol.h"
#include "SymbolParser.h"

using namespace modeltest;

namespace {

// Checks which picture files the symbol parser will read and what it makes of them. Each test
// starts with a temporary folder holding an allowed and an outside directory, plus a link from the
// first into the second. Pictures are loaded directly through load or as part of a whole raster
// marker through marker; both obey the ImageDirectoryScope alive at that moment, and without one
// nothing is read.
class SymbolPicturesTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        mkdir(dir.file("allowed").c_str(), 0750);
        mkdir(dir.file("outside").c_str(), 0750);
        // The two PNGs differ in colour, so the first byte tells them apart: 255 for this red one,
        // 0 for the green one outside.
        ASSERT_TRUE(writePng(dir.file("allowed/pin.png"), 4, 3, 255, 0, 0));
        ASSERT_TRUE(writePng(dir.file("outside/pin.png"), 4, 3, 0, 255, 0));
        ASSERT_TRUE(writeJpeg(dir.file("allowed/pin.jpg.old"), 5, 5, 0, 0, 255));
        // The same picture as the one above under another name, so a different outcome can only
        // come from the name.
        ASSERT_TRUE(writeJpeg(dir.file("allowed/pin.Jpg"), 5, 5, 0, 0, 255));
        // The link's target exists, so a refusal of the link is not just a missing file.
        ASSERT_EQ(
            symlink(dir.file("outside/pin.png").c_str(), dir.file("allowed/link.png").c_str()), 0);
    }
    // A raster marker of the picture through a simple renderer's parser.
    IOruMapperSymbol* marker(const std::string& attrs) {
        TOruRef<IVxlSymbol> element(symbol("<RASTERMARKERSYMBOL " + attrs + " />"));
        EXPECT_TRUE(element) << attrs;
        SymbolParser parser;
        return element ? parser.parse(*display.get(), element.get(), nullptr, 1) : nullptr;
    }
    GImage* load(const std::string& path) { return SymbolParser::loadImage(ustr(path)); }

    hosttest::TempDir dir;
};

TEST_F(SymbolPicturesTest, OnlyTheServiceDirectoriesAreRead) {
    // No service directory: nothing is read.
    TOruRef<GImage> none(load(dir.file("allowed/pin.png")));
    EXPECT_FALSE(none);

    SymbolParser::ImageDirectoryScope scope({ustr(dir.file("allowed"))});
    TOruRef<GImage> pin(load(dir.file("allowed/pin.png")));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->getWidth(), 4);
    EXPECT_EQ(pin->getHeight(), 3);
    EXPECT_EQ(pin->getImage()[0], 255); // red first
    struct Case {
        std::string path;
        const char* why;
    } refused[] = {
        {dir.file("outside/pin.png"), "another directory"},
        {dir.file("allowed/../outside/pin.png"), "a way out through .."},
        {dir.file("allowed/link.png"), "a link leading out"},
        {dir.file("allowed"), "the directory itself"},
        {"/etc/passwd.png", "a system file"},
        {"", "no path"},
    };
    for (const Case& c : refused) {
        TOruRef<GImage> image(load(c.path));
        EXPECT_FALSE(image) << c.why;
    }
    {
        // A nested scope (another service) replaces the outer one.
        SymbolParser::ImageDirectoryScope inner({ustr(dir.file("outside"))});
        TOruRef<GImage> inOuter(load(dir.file("allowed/pin.png")));
        TOruRef<GImage> inInner(load(dir.file("outside/pin.png")));
        EXPECT_FALSE(inOuter);
        EXPECT_TRUE(inInner);
    }
    // The end of the inner scope must bring back the outer one's directories, not leave the list
    // empty.
    TOruRef<GImage> again(load(dir.file("allowed/pin.png")));
    EXPECT_TRUE(again);
}

TEST_F(SymbolPicturesTest, TheKindComesFromTheTextOfThePath) {
    SymbolParser::ImageDirectoryScope scope({ustr(dir.file("allowed"))});
    // ".jpg" inside the name is enough, even though the name ends in ".old"; "pin.Jpg" is refused
    // because the letter case counts.
    TOruRef<GImage> jpeg(load(dir.file("allowed/pin.jpg.old")));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->getWidth(), 5);
    TOruRef<GImage> mixed(load(dir.file("allowed/pin.Jpg")));
    EXPECT_FALSE(mixed);
    TOruRef<IOruMapperSymbol> refused(marker("image=\"" + dir.file("allowed/pin.Jpg") + "\""));
    EXPECT_FALSE(refused);
    // The file was refused twice, by load and by marker, but only one message is expected.
    EXPECT_EQ(countLogged("msgMS_W_CANNOTOPENRMSYMBOLIMAGE"), 1);
}

TEST_F(SymbolPicturesTest, RasterMarkersNeedAReadablePicture) {
    TOruRef<IOruMapperSymbol> noImage(marker("size=\"3,3\""));
    EXPECT_FALSE(noImage);
    // A missing attribute has its own message, separate from that of a picture that cannot be
    // opened.
    EXPECT_EQ(countLogged("msgMS_W_RMSYMBOLNOIMAGEATTRIBUTE"), 1);

    // Outside the service's directories: refused like a missing file.
    TOruRef<IOruMapperSymbol> outside(marker("image=\"" + dir.file("outside/pin.png") + "\""));
    EXPECT_FALSE(outside);
    EXPECT_EQ(countLogged("msgMS_W_CANNOTOPENRMSYMBOLIMAGE"), 1);

    SymbolParser::ImageDirectoryScope scope({ustr(dir.file("allowed"))});
    TOruRef<IOruMapperSymbol> half(
        marker("image=\"" + dir.file("allowed/pin.png") + "\" transparency=\"0.5\""));
    ASSERT_TRUE(half);
    auto* raster = dynamic_cast<RasterMarkerSymbol*>(half.get());
    ASSERT_TRUE(raster);
    ASSERT_TRUE(raster->getImage());
    // Byte 3 is the alpha of the first pixel, after red, green and blue: 0.5 * 255 = 127.5, cut to
    // 127 rather than rounded up.
    EXPECT_EQ(raster->getImage()->getImage()[3], 127); // every visible pixel's alpha
}

} // namespace
