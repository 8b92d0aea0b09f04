#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "COruString.h"
#include "GIGraphic.h"
#include "HostTestKit.h"
#include "IMapBuffer.h"
#include "IOruServerOutputStream.h"
#include "MapBuffer.h"
#include "OruTestText.h"
#include "Output.h"
#include "OutputPlugins.h"

namespace {

// Plug-ins that know "PNG" and "PNG8" (extension "png") and write a fixed
// text, or fail when told to.
class FakePlugins : public OutputPlugins {
  public:
    int init(const COruUString&) override { return 1; }
    int supportedType(const char* t) override {
        std::string s = t;
        return s == "PNG" || s == "PNG8" || s == "png";
    }
    COruUString getDefaultExt(const char* t) override {
        return supportedType(t) ? U("png") : COruUString();
    }
    void setJpegQuality(int) override {}
    void setPngCompression(int level) override { compression = level; }
    void setInterlacedGIF(int) override {}
    int process(const char* type, IMapBuffer*, std::ostream& out) override {
        lastType = type;
        if (fail)
            return 0;
        out << "IMAGE-BYTES-12345";
        return 1;
    }
    void bindResponse(COruUString*, IOruServerOutputStream*) override {}
    void clearContext() override {}
    COruUString getPluginPath() override { return COruUString(); }
    bool fail = false;
    int compression = -2;
    std::string lastType;
};

class Collect : public TOruObject<IOruServerOutputStream>, public COruAllocated {
  public:
    int write(const COruString& t) override {
        text += static_cast<const char*>(t);
        return 1;
    }
    int write(const char* t) override {
        text += t;
        return 1;
    }
    int write(const void* b, unsigned long n) override {
        text.append(static_cast<const char*>(b), n);
        return 1;
    }
    int finish() override { return 1; }
    std::string text;
};

class OutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        graphic.reset(CreateGraphic());
        TOruRef<GIBuffer> raw(graphic->createBuffer(4, 4, 32));
        buffer.reset(new MapBuffer(raw.get()));
        raw.reset();
        output.setOutputPlugins(&plugins);
        output.setService(U("world"));
        output.setType("PNG8");
        output.setDir(ustr(dir.path()));
        output.setBaseUrl(U("http://x/out"));
    }
    hosttest::TempDir dir;
    FakePlugins plugins;
    Output output;
    TOruRef<GIGraphic> graphic;
    TOruRef<IMapBuffer> buffer; // released before its graphic
};

TEST_F(OutputTest, WritesGeneratedFilesThatNeverShareAName) {
    ASSERT_EQ(output.writeMapBuffer(buffer.get()), 1);
    COruUString first, url;
    output.getName(first);
    output.getUrl(url);
    ASSERT_EQ(output.writeMapBuffer(buffer.get()), 1);
    COruUString second;
    output.getName(second);
    EXPECT_NE(utf8(first), utf8(second));
    std::ifstream in(utf8(first));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "IMAGE-BYTES-12345");
    EXPECT_EQ(utf8(first).rfind(dir.path() + "/world_", 0), 0u);
    EXPECT_EQ(utf8(url).rfind("http://x/out/world_", 0), 0u);
    EXPECT_EQ(plugins.lastType, "PNG8");
}

TEST_F(OutputTest, AnExplicitNameIsABareNameInTheDirectoryCreatedExclusively) {
    output.setName(U("../../escape.gif"));
    ASSERT_EQ(output.writeMapBuffer(buffer.get()), 1);
    EXPECT_TRUE(dir.exists("escape.png"));
    // The next write of the entry gets a generated name again.
    ASSERT_EQ(output.writeMapBuffer(buffer.get()), 1);
    COruUString name;
    output.getName(name);
    EXPECT_NE(utf8(name), dir.file("escape.png"));
    // An existing file is never replaced.
    dir.write("taken.png", "OLD");
    output.setName(U("taken.png"));
    EXPECT_EQ(output.writeMapBuffer(buffer.get()), 0);
    EXPECT_EQ(dir.read("taken.png"), "OLD");
}

TEST_F(OutputTest, AFailedWriteLeavesNoFile) {
    plugins.fail = true;
    output.setName(U("broken.png"));
    EXPECT_EQ(output.writeMapBuffer(buffer.get()), 0);
    EXPECT_FALSE(dir.exists("broken.png"));
}

TEST_F(OutputTest, UnknownTypesKeepTheTypeAndExtension) {
    output.setType("TIFF");
    EXPECT_EQ(utf8(output.getType()), "PNG8");
    EXPECT_EQ(utf8(output.getExtension()), ".png");
}

TEST_F(OutputTest, AMissingDirectoryFailsThePathCheck) {
    EXPECT_EQ(output.checkPath(), 1);
    output.setDir(ustr(dir.file("missing")));
    EXPECT_EQ(output.checkPath(), 0);
    EXPECT_EQ(output.writeMapBuffer(buffer.get()), 0);
}

TEST_F(OutputTest, StreamedImagesAreWholeBase64WithNoFile) {
    TOruRef<Collect> stream(new Collect());
    output.setOutputMethod(1);
    output.setStream(stream.get());
    ASSERT_EQ(output.writeMapBuffer(buffer.get()), 1);
    // "IMAGE-BYTES-12345" is 17 bytes: 5 groups and a partial one.
    EXPECT_EQ(stream->text, "SU1BR0UtQllURVMtMTIzNDU=\r\n");
    struct stat st;
    EXPECT_NE(stat(dir.file("world_").c_str(), &st), 0);
}

TEST_F(OutputTest, SavedStatePutsNamesAndTypeBack) {
    Output::State before = output.saveState();
    output.setName(U("x.png"));
    output.setType("PNG");
    output.setDir(U("/elsewhere"));
    output.restoreState(before);
    EXPECT_EQ(utf8(output.getType()), "PNG8");
    EXPECT_EQ(output.checkPath(), 1);
    output.restoreState(Output::blankState());
    EXPECT_TRUE(output.getType().isEmpty());
    EXPECT_EQ(output.checkPath(), 0);
}

} // namespace
