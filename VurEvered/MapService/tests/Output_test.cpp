/*
 * Drives image output from a map buffer through a plug-in to a file or a stream, and checks names,
 * file contents and what stays on disk. The fixture joins a real graphic buffer to a fake plug-in
 * and a temporary directory, so the bytes are known and failures can be forced. A write asks the
 * plug-in for the image, and the tests then read the name, the directory listing or the collected
 * stream. The plug-in can also call back in mid-write, which lets a test see the directory at that
 * moment.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <functional>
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
    // The extension comes without a dot, and an unknown type gives an empty string.
    COruUString getDefaultExt(const char* t) override {
        return supportedType(t) ? U("png") : COruUString();
    }
    void setJpegQuality(int) override {}
    void setPngCompression(int level) override { compression = level; }
    void setInterlacedGIF(int) override {}
    // Writes in two pieces, 5 bytes and then 12, with the hook between them. A forced failure
    // returns after the first piece, so the caller has a truncated image to clean up. The flush
    // hands the first piece on before the hook looks at the directory.
    int process(const char* type, IMapBuffer*, std::ostream& out) override {
        lastType = type;
        out << "IMAGE";
        out.flush();
        if (whileWriting)
            whileWriting();
        if (fail)
            return 0;
        out << "-BYTES-12345";
        return 1;
    }
    std::function<void()> whileWriting;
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
    // The length is given, so the bytes need no terminating zero.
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
        // From here the fixture reaches the pixel buffer only through the MapBuffer.
        raw.reset();
        output.setOutputPlugins(&plugins);
        output.setService(U("world"));
        output.setType("PNG8");
        output.setDir(ustr(dir.path()));
        output.setBaseUrl(U("http://x/out"));
    }
    hosttest::TempDir dir;
    // Declared before the output, which is given its address, so it is destroyed after it.
    FakePlugins plugins;
    Output output;
    TOruRef<GIGraphic> graphic;
    TOruRef<IMapBuffer> buffer; // released before its graphic
};

TEST_F(OutputTest, WritesGeneratedFilesThatNeverShareAName) {
    ASSERT_EQ(output.writeMapBuffer(buffer.get()), 1);
    COruUString first, url;
    // Read before the second write, because getName reports the latest one.
    output.getName(first);
    output.getUrl(url);
    ASSERT_EQ(output.writeMapBuffer(buffer.get()), 1);
    COruUString second;
    output.getName(second);
    EXPECT_NE(utf8(first), utf8(second));
    std::ifstream in(utf8(first));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "IMAGE-BYTES-12345");
    EXPECT_EQ(utf8(first).rfind(dir.path() + "/world_", 0), 0u);
    EXPECT_EQ(utf8(url).rfind("http://x/out/world_", 0), 0u);
    EXPECT_EQ(plugins.lastType, "PNG8");
}

TEST_F(OutputTest, AnExplicitNameIsABareNameInTheDirectoryCreatedExclusively) {
    // The directory parts are dropped and the extension follows the current type, so this becomes
    // "escape.png" inside the output directory.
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

// The files of a directory, hidden ones too.
std::vector<std::string> filesOf(const std::string& path) {
    std::vector<std::string> names;
    // A directory that can't be opened gives an empty list, the same as an empty one.
    if (DIR* d = opendir(path.c_str())) {
        while (struct dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so sorting makes listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(OutputTest, AFailedWriteLeavesNoFile) {
    plugins.fail = true;
    output.setName(U("broken.png"));
    EXPECT_EQ(output.writeMapBuffer(buffer.get()), 0);
    EXPECT_FALSE(dir.exists("broken.png"));
    // The full listing also catches a leftover hidden partial file, which the check by name would
    // miss.
    EXPECT_EQ(filesOf(dir.path()), std::vector<std::string>{});
}

// While an image is written its name does not exist: the bytes go to a
// hidden partial file beside it, which takes the name when complete (so a
// crash mid-write leaves no truncated image under the name); a partial file
// a crash left behind goes with the expired images.
TEST_F(OutputTest, AnImageTakesItsNameOnlyWhenComplete) {
    const struct {
        const char* name; // empty: generated
        bool fail;
    } cases[] = {{"whole.png", false}, {"", false}, {"cut.png", true}, {"", true}};
    // The directory carries over between cases. The file counts before, during and after a write
    // run 0, 1, 1, then 1, 2, 2, then 2, 3, 2 and again 2, 3, 2, since the failed writes add
    // nothing.
    for (const auto& c : cases) {
        plugins.fail = c.fail;
        std::vector<std::string> during;
        plugins.whileWriting = [&] { during = filesOf(dir.path()); };
        // Without setName the entry must fall back to a generated name. Had "whole.png" stuck from
        // the first case, the second would fail because that file already exists.
        if (*c.name)
            output.setName(ustr(c.name));
        const std::vector<std::string> before = filesOf(dir.path());
        EXPECT_EQ(output.writeMapBuffer(buffer.get()), c.fail ? 0 : 1) << c.name;
        // Exactly one extra entry may exist in mid-write, so the loop below finds the partial file
        // and nothing else.
        ASSERT_EQ(during.size(), before.size() + 1) << c.name;
        std::string partial;
        for (const std::string& f : during)
            if (std::find(before.begin(), before.end(), f) == before.end())
                partial = f;
        EXPECT_EQ(partial[0], '.') << partial;
        const std::vector<std::string> after = filesOf(dir.path());
        EXPECT_EQ(std::find(after.begin(), after.end(), partial), after.end()) << partial;
        EXPECT_EQ(after.size(), before.size() + (c.fail ? 0 : 1)) << c.name;
        // Only a finished write has a final name to compare with. For "whole.png" the partial name
        // has to begin with ".whole.png.".
        if (!c.fail) {
            COruUString written;
            output.getName(written);
            std::ifstream in(utf8(written));
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, "IMAGE-BYTES-12345");
            // The name of an explicit image, or a generated one.
            EXPECT_EQ(
                partial.rfind(
                    "." + (*c.name ? std::string(c.name) : utf8(Output::baseName(written))) + ".",
                    0),
                0u)
                << partial;
        }
    }
    // The hook refers to a listing local to the loop body, which is gone by now, so the write
    // further down must not call it.
    plugins.whileWriting = nullptr;
    // A partial file of a crashed write is swept with the old images; one
    // of another extension, or a file of the user's, stays.
    plugins.fail = false;
    output.setLifetime(60);
    dir.write(".crashed.png.Ab12Cd", "IMA");
    dir.write(".crashed.txt.Ab12Cd", "keep");
    // Hidden and with the current extension, but with no further part after it, so it doesn't have
    // the form of a partial file.
    dir.write(".keep.png", "keep");
    ASSERT_EQ(output.writeMapBuffer(buffer.get()), 1);
    // A clock 120 seconds ahead makes files written just now older than the lifetime of 60, so the
    // test needn't wait.
    EXPECT_GT(output.expireOld(long(std::time(nullptr)) + 120, true), 0);
    const std::vector<std::string> left = filesOf(dir.path());
    EXPECT_EQ(std::count(left.begin(), left.end(), ".crashed.png.Ab12Cd"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), ".crashed.txt.Ab12Cd"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), ".keep.png"), 1);
}

TEST_F(OutputTest, UnknownTypesKeepTheTypeAndExtension) {
    // The fake plug-in doesn't know this type, so the "PNG8" from the fixture has to survive.
    output.setType("TIFF");
    EXPECT_EQ(utf8(output.getType()), "PNG8");
    EXPECT_EQ(utf8(output.getExtension()), ".png");
}

TEST_F(OutputTest, AMissingDirectoryFailsThePathCheck) {
    EXPECT_EQ(output.checkPath(), 1);
    // Setting a directory that doesn't exist is not where the failure is looked for; the path
    // check and the write report it.
    output.setDir(ustr(dir.file("missing")));
    EXPECT_EQ(output.checkPath(), 0);
    EXPECT_EQ(output.writeMapBuffer(buffer.get()), 0);
}

TEST_F(OutputTest, StreamedImagesAreWholeBase64WithNoFile) {
    TOruRef<Collect> stream(new Collect());
    output.setOutputMethod(1);
    output.setStream(stream.get());
    // The plug-in's first piece of 5 bytes is not a multiple of 3, so the encoder has to carry 2
    // bytes over to the next piece. Encoding the pieces separately would put padding in the
    // middle. The last 2 of the 17 bytes become three characters and one "=", 24 characters in all
    // before the line end.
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
    // The path check passes again because the temporary directory came back along with the type.
    EXPECT_EQ(output.checkPath(), 1);
    // A blank state clears what the fixture set up too, leaving no type and no directory that
    // passes the check.
    output.restoreState(Output::blankState());
    EXPECT_TRUE(output.getType().isEmpty());
    EXPECT_EQ(output.checkPath(), 0);
}

} // namespace
