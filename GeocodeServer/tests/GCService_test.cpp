// Geocoding services and layers in process: a map configuration over the
// census streets becomes a service whose layers are bound to their style,
// their index files and their index service; layers that cannot geocode are
// dropped with their messages; the service describes itself.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "COruUString.h"
#include "GCLayer.h"
#include "GCService.h"
#include "GCStyle.h"
#include "GcTestKit.h"
#include "IOruFeatureClass.h"
#include "IOruGCIndexService.h"
#include "IVxlMap.h"
#include "OruTestText.h"
#include "ScaleHandler.h"
#include "VxlModelTestKit.h"
#include "kellthread.h"

namespace {

// The indexes of the census streets, built once for the test program.
class GcIndexes {
  public:
    // The local static is built on the first call and handed back on later calls, so the styles
    // are copied and the indexes built once, however many tests ask for them.
    static GcIndexes& get() {
        static GcIndexes indexes;
        return indexes;
    }
    std::string indexDir() const { return dir.file("idx"); }
    std::string stylesDir() const { return dir.file("styles"); }
    bool ready = false;
    // Filled by buildIndexes; SetUp prints it when ready is false.
    std::string log;

  private:
    GcIndexes() {
        // The body can use dir although it is declared last, because members are initialised
        // before the constructor body runs. The styles come first: if copying them fails, && skips
        // the index build, ready stays false and log stays empty.
        ready = gctest::copyStyles(stylesDir()) && gctest::buildIndexes(indexDir(), log);
    }
    gctest::Dir dir;
};

} // namespace

// Shared ground for the service tests: each test writes a map as text, build turns it into a
// service, and warned looks through the messages that were logged on the way.
class GCServiceTest : public vxltest::VxlModelTest {
  protected:
    void SetUp() override {
        VxlModelTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against missing indexes. The base SetUp goes first.
        ASSERT_TRUE(GcIndexes::get().ready) << GcIndexes::get().log;
    }
    // A service read from the map; null (with `error` set) when read fails.
    TOruRef<GCService> build(const std::string& map, std::string* error = nullptr) {
        TOruRef<IVxlMap> parsed(parseMap(map));
        // A map that does not parse also gives null, but error is left untouched. A test that
        // expects a certain error text therefore also proves that parsing succeeded and that read
        // was what failed.
        if (!parsed)
            return TOruRef<GCService>();
        TOruRef<GCService> service(
            new GCService(controller.get(), U(GcIndexes::get().stylesDir())));
        const bool read = service->read(parsed.get());
        // The text is taken before the result of read is looked at, because on failure the service
        // is let go with the local reference when null is returned.
        if (error)
            *error = utf8(service->getError());
        if (!read)
            return TOruRef<GCService>();
        return service;
    }
    std::string indexDir() const { return GcIndexes::get().indexDir(); }
    std::string streetsMap(const std::string& layers) const {
        return gctest::censusMap(indexDir(), layers);
    }
    // True when at least one message has the key, level -2 and exactly these arguments in this
    // order. The same key at another level, or with one argument more, does not count.
    bool warned(const std::string& key, const std::vector<std::string>& args) const {
        for (const auto& m : messages->withKey(key))
            if (m.level == -2 && m.args == args)
                return true;
        return false;
    }
    // Some messages carry the computer name as their last argument, so the expected value is asked
    // for at run time and the tests hold on any host.
    std::string machine() const {
        COruUString name;
        getCompName(name);
        return utf8(name);
    }
};

TEST_F(GCServiceTest, ALayerWithItsStyleIndexesAndParameters) {
    auto service = build(
        streetsMap(gctest::streetsLayer("streets", "Streets",
                                        " spellingsensitivity=\"70\" sideoffset=\"0.0002\" "
                                        "sideoffsetunits=\"decimal_degrees\" endoffset=\"10\"") +
                   "<LAYER type=\"featureclass\" name=\"Plain\" id=\"plain\"><DATASET "
                   "name=\"meagher_streets\" type=\"line\" workspace=\"census\" /></LAYER>"));
    ASSERT_TRUE(service);
    // The map has two layers, but the one without a geocode extension is not counted.
    ASSERT_EQ(service->getLayerCount(), 1);
    // Found by its id whatever the letter case; the plain layer is no
    // geocoding layer.
    TOruRef<GCLayer> layer(service->getLayer(U("STREETS")));
    ASSERT_TRUE(layer);
    EXPECT_FALSE(TOruRef<GCLayer>(service->getLayer(U("plain"))));
    EXPECT_EQ(utf8(layer->getName()), "Streets");
    EXPECT_EQ(utf8(layer->getUniqueID()), "streets");
    EXPECT_EQ(layer->getSpellingSensitivity(), 70);
    // The endoffset attribute is what getSqueeze returns: "10" in the map, 10.0 here.
    EXPECT_DOUBLE_EQ(layer->getSqueeze(), 10.0);
    // An offset given in decimal degrees comes back unchanged.
    EXPECT_DOUBLE_EQ(layer->getSideOffset(), 0.0002);
    EXPECT_TRUE(layer->isGeoUnits());
    EXPECT_EQ(utf8(layer->getIndexDirectory()), indexDir());
    ASSERT_TRUE(layer->getStyle());
    // Wrapped in a std::string so that the characters are compared and not two pointers.
    EXPECT_EQ(std::string(static_cast<const char*>(layer->getStyle()->getName())), "us_streets");
    TOruRef<IOruFeatureClass> featureClass(layer->getFeatureClass());
    ASSERT_TRUE(featureClass);
    EXPECT_TRUE(TOruRef<IOruGCIndexService>(layer->getIndexService()));
    EXPECT_EQ(messages->count("msgNOGCINDEX"), 0);
}

TEST_F(GCServiceTest, SideOffsetInTheLayersMapUnits) {
    auto service = build(streetsMap(gctest::streetsLayer(
        "streets", "Streets", " sideoffset=\"15\" sideoffsetunits=\"meters\"")));
    ASSERT_TRUE(service);
    TOruRef<GCLayer> layer(service->getLayer(U("streets")));
    ASSERT_TRUE(layer);
    EXPECT_DOUBLE_EQ(layer->getConfiguredSideOffset(), 15.0);
    // The expected value uses the same conversion as a reference, so the two bounds below check
    // the size independently. Fifteen meters are about 0.000135 degrees of latitude, which lies
    // between 0 and 0.001; an unconverted 15 would break the upper bound.
    EXPECT_DOUBLE_EQ(layer->getSideOffset(), ScaleHandler::convert(15.0, layer->getOffsUnits(), 1));
    EXPECT_GT(layer->getSideOffset(), 0.0);
    EXPECT_LT(layer->getSideOffset(), 0.001);
}

TEST_F(GCServiceTest, ALayerWithoutIdIsFoundByItsName) {
    auto service = build(streetsMap(gctest::streetsLayer("", "Main Streets")));
    ASSERT_TRUE(service);
    TOruRef<GCLayer> layer(service->getLayer(U("main streets")));
    ASSERT_TRUE(layer);
    // The name stands in for the empty id and keeps its capitals, though the lookup above was in
    // lower case.
    EXPECT_EQ(utf8(layer->getUniqueID()), "Main Streets");
}

TEST_F(GCServiceTest, NoGeocodingLayerNoService) {
    std::string error;
    EXPECT_FALSE(build(streetsMap("<LAYER type=\"featureclass\" name=\"Plain\" id=\"plain\">"
                                  "<DATASET name=\"meagher_streets\" type=\"line\" "
                                  "workspace=\"census\" /></LAYER>"),
                       &error));
    EXPECT_EQ(error, "msgNOGCLR");
}

TEST_F(GCServiceTest, ALayerWithoutItsIndexFileIsDropped) {
    // A second index directory holding the definition but not the index.
    gctest::Dir other;
    // Index files are named by the dataset followed directly by the style, here meagher_streets
    // and us_streets. The leading slash lets the name be appended to a directory.
    const std::string base = "/meagher_streetsus_streets";
    {
        std::ifstream in(indexDir() + base + ".xrf", std::ios::binary);
        // The temporary stream is flushed and closed at the end of this statement, so the copy is
        // complete before the service looks for it.
        std::ofstream(other.path() + base + ".xrf", std::ios::binary) << in.rdbuf();
    }
    // Both workspaces read the same shape directory and differ only in geoindexdir, so the loss of
    // the bare layer comes down to its index files.
    const std::string map =
        "<MAP><PROPERTIES><ENVELOPE minx=\"-111.5\" miny=\"46.1\" maxx=\"-110.2\" maxy=\"47.0\" "
        "/><MAPUNITS units=\"decimal_degrees\" /></PROPERTIES><WORKSPACES>"
        "<SHAPEWORKSPACE name=\"census\" directory=\"" +
        gctest::fixtures() + "\" geoindexdir=\"" + indexDir() +
        "\" /><SHAPEWORKSPACE name=\"bare\" directory=\"" + gctest::fixtures() +
        "\" geoindexdir=\"" + other.path() + "\" /></WORKSPACES>" + gctest::streetsLayer("good") +
        "<LAYER type=\"featureclass\" name=\"Bare\" id=\"bare\"><DATASET "
        "name=\"meagher_streets\" type=\"line\" workspace=\"bare\" /><EXTENSION "
        "type=\"geocode\"><GCSTYLE name=\"us_streets\">" +
        gctest::kGcFields + "</GCSTYLE></EXTENSION></LAYER></MAP>";
    auto service = build(map);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->getLayerCount(), 1);
    EXPECT_TRUE(TOruRef<GCLayer>(service->getLayer(U("good"))));
    EXPECT_FALSE(TOruRef<GCLayer>(service->getLayer(U("bare"))));
    auto missing = messages->withKey("msgNOFILE");
    // Only the .gci file is reported, since the .xrf was copied. This must be a fatal check
    // because missing[0] is read next.
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].level, 1);
    EXPECT_EQ(missing[0].args, std::vector<std::string>{other.path() + base + ".gci"});
    EXPECT_TRUE(warned("msgNOGCINDEX", {"bare"}));
    EXPECT_TRUE(warned("msgBADLAYER_GENERALFAILURE", {"bare", machine()}));
}

TEST_F(GCServiceTest, LayersThatCannotGeocodeAreDropped) {
    struct Case {
        const char* what;
        std::string layer;
        const char* key;
        std::vector<std::string> args;
    };
    // Each map holds just the one faulty layer, so dropping it leaves no service. The path
    // "../styles/us_streets" leads back to a style that does exist, which shows that the name
    // itself is refused and not a missing file.
    const std::vector<Case> cases = {
        {"unknown style",
         gctest::streetsLayer("s", "S", "", "no_such_style"),
         "msgNOGCINDEX",
         {"s"}},
        // A style name is a bare file name.
        {"style out of the styles directory",
         gctest::streetsLayer("s", "S", "", "../styles/us_streets"),
         "msgNOGCINDEX",
         {"s"}},
        {"style with a directory",
         gctest::streetsLayer("s", "S", "", "sub/us_streets"),
         "msgNOGCINDEX",
         {"s"}},
        {"dataset not found",
         "<LAYER type=\"featureclass\" name=\"S\" id=\"s\"><DATASET name=\"nothing\" "
         "type=\"line\" workspace=\"census\" /><EXTENSION type=\"geocode\"><GCSTYLE "
         "name=\"us_streets\">" +
             std::string(gctest::kGcFields) + "</GCSTYLE></EXTENSION></LAYER>",
         "msgBADLAYER_NODATASET",
         {"s", "nothing", machine()}},
        {"a required field unbound",
         "<LAYER type=\"featureclass\" name=\"S\" id=\"s\"><DATASET name=\"meagher_streets\" "
         "type=\"line\" workspace=\"census\" /><EXTENSION type=\"geocode\"><GCSTYLE "
         "name=\"us_streets\"><GCFIELD id=\"StreetName\" name=\"FENAME\" /></GCSTYLE>"
         "</EXTENSION></LAYER>",
         "msgNOGCINDEX",
         {"s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four of the five cases expect the same key and arguments, so a message left from an
        // earlier round would let a later case pass wrongly.
        messages->clear();
        std::string error;
        EXPECT_FALSE(build(streetsMap(c.layer), &error));
        EXPECT_EQ(error, "msgNOGCLR");
        EXPECT_TRUE(warned(c.key, c.args));
    }
}

TEST_F(GCServiceTest, ServiceInformation) {
    auto service = build(streetsMap(gctest::streetsLayer("streets", "Streets")));
    ASSERT_TRUE(service);
    COruUString language(u"en"), country(u"US"), variant;
    COruUString text;
    service->getInfo(text, language, country, variant);
    const std::string info = utf8(text);
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // when the text begins with this prefix and npos otherwise.
    EXPECT_EQ(info.rfind("<SERVICEINFO>\r\n<LAYERINFO name=\"Streets\" id=\"streets\" >\r\n"
                         "<EXTENSION type=\"geocode\">\r\n",
                         0),
              0u)
        << info;
    EXPECT_NE(info.find("<GCSTYLE"), std::string::npos) << info;
    const std::string tail = "\r\n</EXTENSION>\r\n</LAYERINFO>\r\n</SERVICEINFO>";
    // Without this check a shorter text would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(info.size(), tail.size());
    EXPECT_EQ(info.substr(info.size() - tail.size()), tail) << info;
    // A service without an environment says nothing of one.
    EXPECT_EQ(info.find("<ENVIRONMENT"), std::string::npos);
}

TEST(GCLayerFiles, IndexFileNames) {
    // Each colon becomes ".infmx.", not just the first, as the second name with its two colons
    // shows.
    EXPECT_EQ(utf8(GCLayer::indexBaseName(U("db:owner.streets"))), "db.infmx.owner.streets");
    EXPECT_EQ(utf8(GCLayer::indexBaseName(U("a:b:c"))), "a.infmx.b.infmx.c");
    gctest::Dir dir;
    dir.write("db.infmx.owner.streetsusaddr.xrf", "x");
    // The .xrf alone is not enough; this has to run before the .gci is written below. The file
    // name is the base name, the style and the extension joined without a separator.
    EXPECT_FALSE(GCLayer::checkXRFFile(U(dir.path()), U("db.infmx.owner.streets"), U("usaddr")));
    dir.write("db.infmx.owner.streetsusaddr.gci", "x");
    // With both files there the check passes, and a directory with a trailing slash is accepted
    // too.
    EXPECT_TRUE(
        GCLayer::checkXRFFile(U(dir.path() + "/"), U("db.infmx.owner.streets"), U("usaddr")));
    // Index files are opened without following a symbolic link.
    dir.write("real.gci", "x");
    // The link points to a file that exists and the .xrf beside it is a regular file, so the
    // refusal comes from the link and not from something missing.
    ASSERT_EQ(symlink(dir.file("real.gci").c_str(), dir.file("linkedusaddr.gci").c_str()), 0);
    dir.write("linkedusaddr.xrf", "x");
    EXPECT_FALSE(GCLayer::checkXRFFile(U(dir.path()), U("linked"), U("usaddr")));
}

TEST_F(GCServiceTest, ALayerWhoseWorkspaceCannotConnect) {
    // Must be set before build, since the layers are bound to their workspaces while the service
    // is read.
    controller->setFailing(true);
    std::string error;
    EXPECT_FALSE(build(streetsMap(gctest::streetsLayer("streets")), &error));
    EXPECT_EQ(error, "msgNOGCLR");
    // The arguments are the layer id and the computer name, without the dataset name that
    // msgBADLAYER_NODATASET carries between them.
    EXPECT_TRUE(warned("msgBADLAYER_NOCONNECTION", {"streets", machine()}));
}
