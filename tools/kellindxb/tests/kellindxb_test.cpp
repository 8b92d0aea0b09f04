// The index builder run for real: the built program, started as a child
// process on map configurations over the census streets, checked by its
// standard output, its exit status and the index it leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "COruGCQueryImpl.h"
#include "CShpWorkspaceImpl.h"
#include "IOruCursor.h"
#include "IOruDataset.h"
#include "IOruFeatureClass.h"
#include "IOruGCIndexService.h"
#include "IOruRow.h"
#include "OruTestText.h"
#include "kellins.h"

namespace {

// An unset variable becomes an empty string, since a std::string must not be made from a null
// pointer. Callers cannot tell unset from empty.
std::string kbEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A file that cannot be opened gives an empty string, the same as an empty file. Tests that
// compare contents have to check for that first. Binary mode keeps each \r\n as it is on disk.
std::string kbRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An empty part is found in any text, which the table of refused layers relies on for its row
// without a message.
bool kbHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class KbTempDir {
  public:
    KbTempDir() {
        char pattern[] = "/tmp/kellindxbXXXXXX";
        const char* d = mkdtemp(pattern);
        m_path = d ? d : "";
    }
    // The directory goes with the object, also when a failed ASSERT leaves the test early.
    ~KbTempDir() {
        std::string cmd = "rm -rf '" + m_path + "'";
        // The result is looked at and then dropped: a directory that cannot be removed does not
        // fail the test.
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }
    // The name may lead into a subdirectory, such as idx/, but that directory must exist already.
    // The stream closes with the statement, so a program started next sees the full text.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }

  private:
    std::string m_path;
};

struct KbRun {
    // Stays -1 when the pipe cannot be made, and is set to -1 when the child ends by a signal
    // instead of exiting.
    int status = -1;
    std::string out;
};

// Runs `program` with `args` (argv[0] is `program` as given); standard
// output and error together.
KbRun kbRun(const std::string& program, const std::vector<std::string>& args,
            const std::string& cwd = "") {
    KbRun r;
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        // The child does not inherit the test runner's sharding settings.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        // Both streams share one pipe, so the text arrives in the order in which the child writes
        // it.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // The child leaves with _exit, so it neither flushes the test's copied output buffers nor
        // runs its exit handlers. The codes 126 and 127 stay apart from the 255 that the tests
        // expect of the program itself.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        // The pointers lead into program and args, which live until execv replaces the process.
        // The list has to end with a null pointer.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails, since it does not return otherwise.
        _exit(127);
    }
    // The parent must close its own writing end, or read would never report the end of the output
    // and the loop below would hang.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    // All output is read before waitpid. The other way round, a child that fills the pipe would
    // wait for a reader while the parent waits for the child.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        r.out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit status keeps only eight bits, so a program that returns -1 is seen here as 255.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Pairs of a style's field id and the layer's own column. StreetName, LeftZip and RightZip show up
// again as FENAME, ZIPL and ZIPR in the index definition that the first test compares.
const char* const kGcFields = "<GCFIELD id=\"PreDir\" name=\"FEDIRP\" />"
                              "<GCFIELD id=\"PreType\" name=\"FEPRETYP\" />"
                              "<GCFIELD id=\"StreetName\" name=\"FENAME\" />"
                              "<GCFIELD id=\"StreetType\" name=\"FETYPE\" />"
                              "<GCFIELD id=\"SufDir\" name=\"FEDIRS\" />"
                              "<GCFIELD id=\"LeftFrom\" name=\"LFROMHN\" />"
                              "<GCFIELD id=\"LeftTo\" name=\"LTOHN\" />"
                              "<GCFIELD id=\"RightFrom\" name=\"RFROMHN\" />"
                              "<GCFIELD id=\"RightTo\" name=\"RTOHN\" />"
                              "<GCFIELD id=\"LeftZip\" name=\"ZIPL\" />"
                              "<GCFIELD id=\"RightZip\" name=\"ZIPR\" />";

// A map configuration with the given workspaces and layers.
std::string kbMap(const std::string& workspaces, const std::string& layers) {
    // The pieces are put in as they are, without escaping, so callers pass finished XML.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELXML version=\"1.1\"><CONFIG><MAP>"
           "<PROPERTIES><ENVELOPE minx=\"-111.5\" miny=\"46.1\" maxx=\"-110.2\" maxy=\"47.0\" />"
           "</PROPERTIES><WORKSPACES>" +
           workspaces + "</WORKSPACES>" + layers + "</MAP></CONFIG></VELXML>\n";
}

// The defaults describe a layer that can be indexed. Each parameter lets a test spoil one thing
// and leave the rest valid.
std::string kbStreetsLayer(const std::string& id, const std::string& style = "us_streets",
                           const std::string& type = "featureclass",
                           const std::string& fields = kGcFields) {
    // The workspace is always "census", so the map must define one of that name, as census() in
    // the fixture does. One test replaces the text type="line" and stops if it no longer finds it.
    return "<LAYER type=\"" + type + "\" name=\"Streets\" id=\"" + id +
           "\"><DATASET name=\"meagher_streets\" type=\"line\" workspace=\"census\" />"
           "<EXTENSION type=\"geocode\"><GCSTYLE name=\"" +
           style + "\">" + fields + "</GCSTYLE></EXTENSION></LAYER>";
}

// Starts the built program against a map written for each run. GoogleTest makes a new object for
// each test, so no test sees the directory or the index files of another.
class IndexBuilderProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    void SetUp() override {
        program = kbEnv("KELLINDXB");
        // A failed ASSERT in SetUp keeps the test body from running, so a missing KELLINDXB shows
        // as one clear failure.
        ASSERT_FALSE(program.empty());
        fixtures = kbEnv("KELLINS_FIXTURES");
        // The index directory is made beforehand and is empty at the start, which lets a test tell
        // whether the program wrote anything.
        mkdir(dir.file("idx").c_str(), 0755);
    }
    // extra lands directly behind the last attribute, so it has to begin with a space.
    std::string census(const std::string& extra = "") const {
        return "<SHAPEWORKSPACE name=\"census\" directory=\"" + fixtures + "\" geoindexdir=\"" +
               dir.file("idx") + "\"" + extra + " />";
    }
    // Overwrites map.xml on each call, so one test can run several maps in turn.
    KbRun build(const std::string& map, const std::string& layer) {
        dir.write("map.xml", map);
        return kbRun(program, {dir.file("map.xml"), layer});
    }
    std::string program, fixtures;
    KbTempDir dir;
};

TEST_F(IndexBuilderProgram, BuildsTheIndexesOfALayer) {
    // The map says "STREETS" and the command line "streets": the case of a layer id does not
    // matter.
    KbRun r = build(kbMap(census(), kbStreetsLayer("STREETS")), "streets");
    ASSERT_EQ(r.status, 0) << r.out;
    // rfind with position 0 looks only at the start, so nothing may be printed before this line.
    EXPECT_EQ(r.out.rfind("*** Index Builder started ***\n", 0), 0u) << r.out;
    EXPECT_TRUE(kbHas(r.out, "Indexing 666 records of meagher_streets")) << r.out;
    EXPECT_TRUE(kbHas(r.out, "Indexing: 666 of 666 records (100%)")) << r.out;
    EXPECT_TRUE(kbHas(r.out, "INFO1] The geocoding indexes were built:")) << r.out;
    // Both files are named by the dataset followed directly by the style: meagher_streets and
    // us_streets.
    std::string xrf = dir.file("idx/meagher_streetsus_streets.xrf");
    std::string gci = dir.file("idx/meagher_streetsus_streets.gci");
    EXPECT_TRUE(kbHas(r.out, xrf)) << r.out;
    EXPECT_TRUE(kbHas(r.out, gci)) << r.out;
    // Compared byte for byte, line ends included. The two indexes come from the style, with its
    // field ids already replaced by columns of the layer.
    EXPECT_EQ(kbRead(xrf),
              "<FILE indexfile=\"" + gci +
                  "\" featureclass=\"meagher_streets\" style=\"us_streets\">\r\n"
                  "<INDEX name=\"SN\" seqnumber=\"1\" hash=\"soundex\" duplicate=\"true\">\r\n"
                  "<FIELD name=\"FENAME\" />\r\n</INDEX>\r\n"
                  "<INDEX name=\"ZN\" seqnumber=\"2\" hash=\"random\" duplicate=\"true\">\r\n"
                  "<FIELD name=\"ZIPL\" />\r\n<FIELD name=\"ZIPR\" />\r\n</INDEX>\r\n</FILE>\r\n");
    // The index answers a search through the index service.
    TOruRef<CShpWorkspaceImpl> ws(
        new CShpWorkspaceImpl(U("census"), U(fixtures), COruUString(), COruUString(), 1, 0));
    TOruRef<IOruDataset> ds(ws->getDataset(U("meagher_streets")));
    ASSERT_TRUE(ds);
    TOruRef<IOruFeatureClass> fc(
        static_cast<IOruFeatureClass*>(ds->queryInterface(ORU_IID_FEATURECLASS)));
    // The service gets the directory and the style name but no file path, so the files must lie
    // under the names it looks for.
    TOruRef<IOruGCIndexService> service(
        createGCIndexService(fc.get(), U(dir.file("idx")), "us_streets", 0));
    ASSERT_TRUE(service);
    // SN in the condition is the name of the index, not of a column; the column behind it is
    // FENAME.
    TOruRef<COruGCQueryImpl> q(
        new COruGCQueryImpl(U("FENAME"), COruUString(), U("SN=\"MAIN\""), COruUString()));
    TOruRef<IOruCursor> c(service->findCandidates(q.get(), 720.0));
    int n = 0;
    // Each row is held by a temporary and let go within the condition. A null cursor leaves n at
    // 0, which the check below then reports.
    while (c && c->hasMore() && TOruRef<IOruRow>(c->next()))
        ++n;
    EXPECT_EQ(n, 25);
    // No build directory is left.
    EXPECT_NE(std::system(("ls -A '" + dir.file("idx") + "' | grep -q kellins-build").c_str()), 0);
}

TEST_F(IndexBuilderProgram, ArgumentsAndConfiguration) {
    // No argument and only one: both stop at the usage text.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"map.xml"}}) {
        KbRun r = kbRun(program, args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "*** Index Builder started ***\nUsage : kellindxb.exe [vxl] [layerid]\n");
    }
    // The program in a directory of its own with another configuration:
    // missing, not XML, another root, no catalogues.
    KbTempDir home;
    std::string copy = home.file("kellindxb");
    // The program is started through this link, and the messages checked below name the
    // configuration beside the link. It therefore goes by the path it was called with, not by the
    // file the link leads to.
    ASSERT_EQ(symlink(program.c_str(), copy.c_str()), 0);
    struct Case {
        const char* what;
        const char* config; // null: no file
        const char* expected;
        int status;
    } cases[] = {
        {"missing", nullptr, "ERROR - parser error: ", 255},
        {"not XML", "<KELLINDEXBUILDER>", "ERROR - parser error: ", 255},
        {"another root", "<BUILDER />", "ERROR - root tag must be KELLINDEXBUILDER\n", 255},
        {"no RESOURCES", "<kellindexbuilder />",
         "WARNING - tag RESOURCES not found, system resource bundles will not be available\n", 255},
        {"no RESOURCEBUNDLE", "<KELLINDEXBUILDER><RESOURCES /></KELLINDEXBUILDER>",
         "WARNING - no one RESOURCEBUNDLE is found, system resource bundles will not be "
         "available\n",
         255},
    };
    dir.write("map.xml", kbMap(census(), kbStreetsLayer("streets")));
    for (const Case& c : cases) {
        // Takes away the configuration of the case before, so that a row with a null config runs
        // without one.
        unlink(home.file("kellindxb.cfg").c_str());
        if (c.config)
            home.write("kellindxb.cfg", c.config);
        // The layer id is in no map, so the run ends with 255 even where the configuration gives
        // only a warning, and no index is built.
        KbRun r = kbRun(copy, {dir.file("map.xml"), "nosuchlayer"});
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_TRUE(kbHas(r.out, c.expected)) << c.what << "\n" << r.out;
        // Only rows whose text begins with ERROR must also name the file that could not be read;
        // after a warning the program goes on.
        if (c.status == 255 && std::string(c.expected).rfind("ERROR", 0) == 0) {
            EXPECT_TRUE(kbHas(r.out, "ERROR - can't read " + home.file("kellindxb.cfg") + "\n"))
                << c.what << "\n"
                << r.out;
        }
    }
    // Without catalogues a message is its key followed by its arguments.
    KbRun r = kbRun(copy, {dir.file("map.xml"), "nosuchlayer"});
    // The configuration of the last row is still in place and names no bundle, so the key is
    // printed with the id right behind it.
    EXPECT_TRUE(kbHas(r.out, "ERROR] msgLRNOTFNDnosuchlayer\n")) << r.out;
}

// Each row spoils one part of a map, and three things must hold: status 255, the expected message,
// and an index directory that is still empty.
TEST_F(IndexBuilderProgram, LayersThatCannotBeIndexed) {
    struct Case {
        const char* what;
        std::string map;
        const char* layer;
        const char* expected;
    } cases[] = {
        {"unknown id", kbMap(census(), kbStreetsLayer("streets")), "roads",
         "No feature-class layer with the id roads"},
        {"not a feature class", kbMap(census(), kbStreetsLayer("streets", "us_streets", "image")),
         "streets", "No feature-class layer with the id streets"},
        {"no geocoding extension",
         kbMap(census(), "<LAYER type=\"featureclass\" name=\"S\" id=\"streets\"><DATASET "
                         "name=\"meagher_streets\" type=\"line\" workspace=\"census\" /></LAYER>"),
         "streets", "No feature-class layer with the id streets"},
        {"unknown style", kbMap(census(), kbStreetsLayer("streets", "no_such_style")), "streets",
         "no_such_style.stl cannot be read"},
        {"style name naming other directories",
         kbMap(census(), kbStreetsLayer("streets", "../Styles/us_streets")), "streets",
         "cannot name index files"},
        {"a style field without a layer field",
         kbMap(census(), kbStreetsLayer("streets", "us_streets", "featureclass",
                                        "<GCFIELD id=\"PreDir\" name=\"X\" />")),
         "streets", "The style field StreetName is not given a layer field"},
        {"unknown workspace",
         kbMap("<SHAPEWORKSPACE name=\"other\" directory=\"" + fixtures + "\" />",
               kbStreetsLayer("streets")),
         "streets", "The workspace census is not in the map configuration."},
        {"missing dataset",
         kbMap("<SHAPEWORKSPACE name=\"census\" directory=\"" + dir.path() + "\" />",
               kbStreetsLayer("streets")),
         "streets", "The dataset meagher_streets cannot be opened in the workspace census."},
        {"unknown dataset type",
         kbMap(census(), "<LAYER type=\"featureclass\" name=\"S\" id=\"streets\"><DATASET "
                         "name=\"meagher_streets\" type=\"raster\" workspace=\"census\" />"
                         "<EXTENSION type=\"geocode\"><GCSTYLE name=\"us_streets\">" +
                             std::string(kGcFields) + "</GCSTYLE></EXTENSION></LAYER>"),
         "streets", "of a type other than polygon, line or point"},
        // An engine workspace must name its index directory: no shared
        // temporary directory is taken.
        {"engine workspace without index directory",
         kbMap("<ZELWORKSPACE name=\"census\" server=\"s\" instance=\"5151\" user=\"u\" "
               "password=\"p\" />",
               kbStreetsLayer("streets")),
         "streets", "names no geocoding index directory"},
        {"engine workspace",
         kbMap("<ZELWORKSPACE name=\"census\" server=\"s\" instance=\"5151\" "
               "user=\"u\" password=\"p\" geoindexdir=\"" +
                   dir.file("idx") + "\" />",
               kbStreetsLayer("streets")),
         "streets", "cannot be indexed by this build"},
        {"a request, not a configuration",
         "<VELXML version=\"1.1\"><REQUEST><GET_SERVICE_INFO /></REQUEST></VELXML>", "streets", ""},
        {"not a map configuration", "<VELXML><CONFIG>", "streets", "cannot be read"},
    };
    for (const Case& c : cases) {
        KbRun r = build(c.map, c.layer);
        EXPECT_EQ(r.status, 255) << c.what << "\n" << r.out;
        EXPECT_TRUE(kbHas(r.out, c.expected)) << c.what << "\n" << r.out;
        // The row with a request expects no message, so the search above proves nothing for it.
        // The whole output must then be the starting line.
        if (!*c.expected) {
            EXPECT_EQ(r.out, "*** Index Builder started ***\n") << c.what;
        }
        // grep succeeds as soon as ls names one entry, so a result other than 0 means an empty
        // directory. The rows share it, so the first one reported is the one that wrote.
        EXPECT_NE(std::system(("ls -A '" + dir.file("idx") + "' | grep -q .").c_str()), 0)
            << c.what << ": something was written";
    }
}

TEST_F(IndexBuilderProgram, AShapefileWorkspaceWithoutIndexDirectoryIndexesBesideItsFiles) {
    // A copy of the streets, so that the index files can go beside them;
    // the dataset type is written with a capital (its case is ignored).
    KbTempDir data;
    // The shapefile's parts are copied into a directory of the test's own, so the fixtures stay as
    // they are.
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        data.write(std::string("meagher_streets") + ext,
                   kbRead(fixtures + "/meagher_streets" + ext));
    std::string layer = kbStreetsLayer("streets");
    std::string::size_type at = layer.find("type=\"line\"");
    ASSERT_NE(at, std::string::npos);
    // 11 is the length of type="line", quotes included.
    layer.replace(at, 11, "type=\"Line\"");
    KbRun r =
        build(kbMap("<SHAPEWORKSPACE name=\"census\" directory=\"" + data.path() + "\" />", layer),
              "streets");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(kbHas(r.out, data.file("meagher_streetsus_streets.xrf"))) << r.out;
    EXPECT_TRUE(kbHas(r.out, data.file("meagher_streetsus_streets.gci"))) << r.out;
    // Also fails when the file is missing, since kbRead gives an empty string for that.
    EXPECT_FALSE(kbRead(data.file("meagher_streetsus_streets.gci")).empty());
    EXPECT_TRUE(kbHas(kbRead(data.file("meagher_streetsus_streets.xrf")),
                      "<FILE indexfile=\"" + data.file("meagher_streetsus_streets.gci") + "\""));
}

TEST_F(IndexBuilderProgram, AFailedRebuildKeepsTheLiveIndex) {
    ASSERT_EQ(build(kbMap(census(), kbStreetsLayer("streets")), "streets").status, 0);
    std::string gci = dir.file("idx/meagher_streetsus_streets.gci");
    std::string live = kbRead(gci);
    // Without this check a missing index would read as empty both times, and the comparison at the
    // end would pass on nothing.
    ASSERT_FALSE(live.empty());
    // A dataset without records cannot be indexed: the run fails, and the
    // index built before is kept whole.
    KbTempDir empty;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        std::string from = fixtures + "/meagher_streets" + ext;
        std::string data = kbRead(from);
        if (std::string(ext) == ".shp" || std::string(ext) == ".shx") {
            data.resize(100); // the header only
            // Bytes 24 to 27 hold the file length, high byte first and counted in 16-bit words, so
            // 50 stands for the 100 bytes kept.
            data[24] = data[25] = data[26] = 0;
            data[27] = 50; // file length 100 bytes
        } else if (std::string(ext) == ".dbf") {
            // The header length is in bytes 8 and 9, low byte first: 0x41 and 0x01 give 65 + 256 =
            // 321. The casts keep a byte of 0x80 or more from turning negative.
            size_t header =
                static_cast<unsigned char>(data[8]) | (static_cast<unsigned char>(data[9]) << 8);
            data.resize(header);
            // Bytes 4 to 7 are the number of records. With that at zero and the rows cut off, only
            // the end mark 0x1A follows the header.
            data[4] = data[5] = data[6] = data[7] = 0;
            data += '\x1A';
        }
        empty.write(std::string("meagher_streets") + ext, data);
    }
    // Dataset, style and index directory are those of the first build, so this run aims at the
    // very files that are live.
    std::string map = kbMap("<SHAPEWORKSPACE name=\"census\" directory=\"" + empty.path() +
                                "\" geoindexdir=\"" + dir.file("idx") + "\" />",
                            kbStreetsLayer("streets"));
    // The definition that serves the live index is put back as it was (a
    // mark of its own shows that it is the old one).
    std::string xrf = dir.file("idx/meagher_streetsus_streets.xrf");
    std::string definition = kbRead(xrf) + "<!-- live -->\r\n";
    // Has to come after the first build, which writes this file, and before the second, which must
    // bring it back.
    dir.write("idx/meagher_streetsus_streets.xrf", definition);
    KbRun r = build(map, "streets");
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_TRUE(kbHas(r.out, "The geocoding indexes could not be built.")) << r.out;
    // Whole contents are compared, so a file written anew with other bytes would be noticed.
    EXPECT_EQ(kbRead(gci), live);
    EXPECT_EQ(kbRead(xrf), definition);
}

TEST_F(IndexBuilderProgram, EnginePasswordFilesMustBePrivate) {
    dir.write("password", "secret\n");
    // With 0644 the group and others may read the file, which is enough for a refusal.
    chmod(dir.file("password").c_str(), 0644);
    std::string ws = "<ZELWORKSPACE name=\"census\" server=\"s\" instance=\"5151\" user=\"u\" "
                     "passwordfile=\"" +
                     dir.file("password") + "\" geoindexdir=\"" + dir.file("idx") + "\" />";
    KbRun r = build(kbMap(ws, kbStreetsLayer("streets")), "streets");
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(kbHas(r.out, "no one else may read or write")) << r.out;
    // The password must not reach the output, whether its file is refused or accepted.
    EXPECT_FALSE(kbHas(r.out, "secret"));
    chmod(dir.file("password").c_str(), 0600);
    // Only the mode has changed. The run now gets as far as the refusal of engine workspaces,
    // which shows that the password file was accepted.
    r = build(kbMap(ws, kbStreetsLayer("streets")), "streets");
    EXPECT_TRUE(kbHas(r.out, "cannot be indexed by this build")) << r.out;
    EXPECT_FALSE(kbHas(r.out, "secret"));
}

} // namespace
