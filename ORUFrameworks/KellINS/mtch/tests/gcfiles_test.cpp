// The file and XML helpers of the geocoding deliverables: no symbolic link
// is followed, sizes are bounded, replacements are atomic, index files stay
// inside their directory, and XML never reaches outside its own text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "gcfiles.h"
#include "gcxml.h"

namespace {

// Each test makes its own directory, so leftovers of one test cannot satisfy another. The
// destructor removes the whole tree, links and pipes included; rm takes away a link itself and
// leaves what it points to.
class GcTempDir {
  public:
    GcTempDir() {
        // mkdtemp fills in the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal. The returned pointer refers to this local array, hence the
        // copy into m_path.
        char pattern[] = "/tmp/gcfilesXXXXXX";
        const char* d = mkdtemp(pattern);
        m_path = d ? d : "";
    }
    ~GcTempDir() {
        std::string cmd = "rm -rf '" + m_path + "'";
        // A failed removal does not fail the test; the directory then stays in /tmp.
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next call looks at it.
        std::ofstream(file(name), std::ios::binary) << text;
    }
    // Follows links, and gives "" for a file that cannot be opened just as for an empty one.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::string m_path;
};

// The test creates none of these directories, so the answers have to come from the text of the
// paths. A bare name is joined to the directory; a name with a path must have that same directory
// and one plain file name after it.
TEST(GcFilesTest, IndexFilesResolveInsideTheirDirectory) {
    struct Case {
        const char* dir;
        const char* named;
        const char* resolved; // null: refused
    } cases[] = {
        {"/data/idx", "roads.gci", "/data/idx/roads.gci"},
        {"/data/idx/", "/data/idx/roads.gci", "/data/idx/roads.gci"},
        {"/data/idx", "/data/idx//roads.gci", "/data/idx/roads.gci"},
        {"idx", "idx/roads.gci", "idx/roads.gci"},
        {"/", "/roads.gci", "/roads.gci"},
        {"/data/idx", "/tmp/roads.gci", nullptr},
        {"/data/idx", "../idx/roads.gci", nullptr},
        {"/data/idx", "/data/idx/../secret/roads.gci", nullptr},
        {"/data/idx", "/data/idx/sub/roads.gci", nullptr},
        {"/data/idx", "..", nullptr},
        {"/data/idx", "/data/idx/..", nullptr},
        {"/data/idx", "", nullptr},
        {"/data/idx", "/data/idx/", nullptr},
    };
    for (const Case& c : cases) {
        // Preset so that the message of a wrongly accepted name shows what the call stored.
        std::string out = "unset";
        bool ok = gcResolveIndexFile(c.dir, c.named, out);
        if (c.resolved) {
            EXPECT_TRUE(ok) << c.dir << " " << c.named;
            EXPECT_EQ(out, c.resolved) << c.named;
        } else {
            EXPECT_FALSE(ok) << c.dir << " " << c.named << " -> " << out;
        }
    }
}

TEST(GcFilesTest, SymbolicLinksAreNotFollowed) {
    GcTempDir dir;
    dir.write("real.txt", "secret");
    // Asserted, because without the link the refusals below would also succeed, for a missing
    // file.
    ASSERT_EQ(symlink(dir.file("real.txt").c_str(), dir.file("link.txt").c_str()), 0);
    std::string text, error;
    EXPECT_TRUE(gcReadFile(dir.file("real.txt"), 100, text, error));
    EXPECT_EQ(text, "secret");
    // The target was read just above with the same limit, so the refusal can come from the link
    // alone.
    EXPECT_FALSE(gcReadFile(dir.file("link.txt"), 100, text, error));
    EXPECT_FALSE(gcReadFile(dir.file("missing.txt"), 100, text, error));
    // Too large.
    EXPECT_FALSE(gcReadFile(dir.file("real.txt"), 3, text, error));
    // Not a regular file (a directory, a pipe that nobody writes).
    EXPECT_FALSE(gcReadFile(dir.path(), 100, text, error));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // A plain blocking open of a pipe for reading waits for a writer, so a regression here would
    // hang the test instead of failing it.
    EXPECT_FALSE(gcReadFile(dir.file("pipe"), 100, text, error));
    // The engine's file callback refuses the link for reading and writing,
    // and does not write through it.
    EXPECT_EQ(gcFopenNoFollow(nullptr, dir.file("link.txt").c_str(), "rb"), nullptr);
    EXPECT_EQ(gcFopenNoFollow(nullptr, dir.file("link.txt").c_str(), "r+b"), nullptr);
    EXPECT_EQ(gcFopenNoFollow(nullptr, dir.file("link.txt").c_str(), "wb"), nullptr);
    // Mode "wb" truncates what it opens, so a followed link would have left this file empty.
    EXPECT_EQ(dir.read("real.txt"), "secret");
    EXPECT_EQ(gcFopenNoFollow(nullptr, dir.file("pipe").c_str(), "rb"), nullptr);
    void* f = gcFopenNoFollow(nullptr, dir.file("new.gci").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(static_cast<FILE*>(f));
    // "r+b" does not create files; it relies on the "wb" call above having made new.gci.
    f = gcFopenNoFollow(nullptr, dir.file("new.gci").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fclose(static_cast<FILE*>(f));
}

TEST(GcFilesTest, ReplacementsAreAtomicAndBuildDirectoriesVanish) {
    GcTempDir dir;
    dir.write("a.xrf", "old");
    std::string error;
    ASSERT_TRUE(gcWriteFileAtomically(dir.file("a.xrf"), "new text", error)) << error;
    EXPECT_EQ(dir.read("a.xrf"), "new text");
    struct stat st;
    ASSERT_EQ(stat(dir.file("a.xrf").c_str(), &st), 0);
    // The mask drops the file type that st_mode also carries. A file made by mkstemp starts as
    // 0600, which would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // A link in the target's place is replaced, not written through.
    dir.write("victim.txt", "keep");
    ASSERT_EQ(symlink(dir.file("victim.txt").c_str(), dir.file("b.xrf").c_str()), 0);
    ASSERT_TRUE(gcWriteFileAtomically(dir.file("b.xrf"), "mine", error));
    // This check tells replacing from writing through: read() follows links, so b.xrf would give
    // "mine" in both cases.
    EXPECT_EQ(dir.read("victim.txt"), "keep");
    EXPECT_EQ(dir.read("b.xrf"), "mine");
    // A directory that cannot be written: the target is unchanged.
    EXPECT_FALSE(gcWriteFileAtomically("/nonexistent-dir/x.xrf", "t", error));
    std::string build = gcMakeBuildDir(dir.file("roads.gci"));
    // An empty string reports failure; going on with it would write to /roads.gci.
    ASSERT_FALSE(build.empty());
    // The build directory sits beside the target, which keeps both on one file system, as an
    // atomic rename requires.
    EXPECT_EQ(gcDirName(build), dir.path());
    std::ofstream(build + "/roads.gci") << "index";
    ASSERT_TRUE(gcCommitFile(build + "/roads.gci", dir.file("roads.gci")));
    EXPECT_EQ(dir.read("roads.gci"), "index");
    gcRemoveBuildDir(build);
    EXPECT_NE(access(build.c_str(), F_OK), 0);
}

// Xerces must be initialised before any parser is made, so tests that parse belong to this
// fixture.
class GcXmlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
};

TEST_F(GcXmlTest, ReadsElementsAttributesAndText) {
    GcTempDir dir;
    dir.write("s.xml", "<GEOSTYLE><INPUT><TAG id=\"A\" b=\"x &amp; y\"/><X><TAG id=\"B\"/></X>"
                       "<ADDTAG>STREET</ADDTAG></INPUT></GEOSTYLE>");
    GCXmlDocument doc;
    ASSERT_TRUE(doc.parseFile(dir.file("s.xml"))) << doc.getError();
    xercesc::DOMElement* root = doc.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(gcXmlIsNamed(root, "geostyle", true));
    EXPECT_FALSE(gcXmlIsNamed(root, "geostyle", false));
    // The search goes below direct children and keeps document order: A lies in INPUT, B one level
    // deeper in X.
    std::vector<xercesc::DOMElement*> tags = gcXmlDescendants(root, "TAG");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(gcXmlAttr(tags[0], "b"), "x & y");
    // Starts as true so that the false below must come from the call. The empty result alone
    // cannot tell a missing attribute from an empty one.
    bool present = true;
    EXPECT_EQ(gcXmlAttr(tags[1], "b", &present), "");
    EXPECT_FALSE(present);
    EXPECT_EQ(gcXmlAttrs(tags[0]).size(), 2u);
    EXPECT_EQ(gcXmlFirstText(gcXmlFirst(root, "ADDTAG")), "STREET");
    // Direct children only: INPUT counts, the elements inside it do not.
    EXPECT_EQ(gcXmlChildren(root).size(), 1u);
}

TEST_F(GcXmlTest, RefusesWhatReachesOutside) {
    GcTempDir dir;
    dir.write("secret.txt", "SECRET");
    // In order: broken nesting, empty text, an external entity, an external DTD and nested
    // entities. In the last, a is 10 characters, b 100, c 1,000 and d 10,000, so twelve uses of d
    // would expand to 120,000 characters from a few hundred.
    const std::string cases[] = {
        "<A><B></A>",
        "",
        "<!DOCTYPE A [<!ENTITY e SYSTEM \"file://" + dir.file("secret.txt") + "\">]><A>&e;</A>",
        "<!DOCTYPE A SYSTEM \"http://127.0.0.1:1/a.dtd\"><A/>",
        "<!DOCTYPE A [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;"
        "&c;\">]><A>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</A>",
    };
    for (const std::string& text : cases) {
        // A new document for each text, so that neither the error nor the root can be left over
        // from the case before.
        GCXmlDocument doc;
        EXPECT_FALSE(doc.parseText(text)) << text;
        EXPECT_FALSE(doc.getError().empty());
        EXPECT_EQ(doc.getRoot(), nullptr);
    }
    GCXmlDocument doc;
    EXPECT_FALSE(doc.parseFile(dir.file("none.xml")));
    EXPECT_NE(doc.getError().find("none.xml"), std::string::npos);
}

} // namespace
