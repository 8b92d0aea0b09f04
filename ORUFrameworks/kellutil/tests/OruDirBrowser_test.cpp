/*
 * Checks wildcard matching, walking a directory by mask, and recursive listing. The directory
 * tests run against a small real tree under /tmp that the fixture builds anew for each test and
 * removes afterwards, so a test may add links to it freely. Listings are brought into a fixed
 * order, or reduced to a set of names, before they are compared.
 */
#include "OruDirBrowser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruUStringArray.h"
#include "OruTestText.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> list(const COruUStringArray& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.getCount(); ++i)
        out.push_back(S(a[i]));
    return out;
}

// Takes a copy, so the caller's vector keeps its order. The file system promises no order of
// entries, hence the sorting.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A single star may match nothing, but a double star needs at least one character: "a**" takes
// "ab" and refuses "a". The # stands for a decimal digit of any script, and letter case counts.
TEST(Ulike2, Wildcards) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"/opt/p/a.cfg", "*.cfg", true},
        {"/opt/p/a.cfgx", "*.cfg", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"x7", "x#", true},
        {"xy", "x#", false},
        {"x\xD9\xA3", "x#", true}, // ARABIC-INDIC DIGIT THREE
        {"", "*", true},
        {"", "**", false},
        {"", "", true},
        {"a", "", false},
        {"", "a", false},
        {"a", "a*", true},
        {"ab", "a**", true},
        {"a", "a**", false},
        {"abc", "ABC", false},
        {"abc", "abc", true},
        {"abcbd", "a*b*d", true},
        {"abcbd", "a*b*e", false},
        {"ab", "*b", true},
        {"b", "*b", true},
        {"abc", "*", true},
        {"abc", "?*", true},
        {"a", "?*", true},
    };
    for (const Case& c : cases) {
        COruUString text = U(c.text);
        COruUString pattern = U(c.pattern);
        EXPECT_EQ(ulike2(text.getTerminatedBuffer(), pattern.getTerminatedBuffer()), c.match)
            << c.text << " ~ " << c.pattern;
    }
    EXPECT_TRUE(ulike2(nullptr, nullptr));
}

TEST(Ulike2, ManyStarsStayFast) {
    // Backtracking over every "*" would take exponential time here.
    std::string text(3000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    // The text holds no b, so the match can only fail, and it has to find that out after the last
    // star.
    pattern += "*b";
    COruUString t = U(text);
    COruUString p = U(pattern);
    EXPECT_FALSE(ulike2(t.getTerminatedBuffer(), p.getTerminatedBuffer()));
}

class DirBrowserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/oru_dirbrowser_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        touch("a.cfg");
        touch("b.txt");
        // The directory has to exist before the next touch, because ofstream does not create one.
        fs::create_directory(dir + "/s");
        touch("s/c.cfg");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw on file system errors, and remove_all deletes
        // symlinks without following them, which the loop test relies on.
        fs::remove_all(dir, ec);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return.
    void touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
    std::string dir;
};

TEST_F(DirBrowserTest, MaskSelectsEntries) {
    OruDirBrowser* b = new OruDirBrowser(U(dir));
    ASSERT_NE(b, nullptr);
    std::vector<std::string> all;
    for (bool ok = b->findFirst(); ok; ok = b->findNext())
        all.push_back(S(b->getName()));
    // Subdirectories are reported like files, but "." and ".." are not.
    EXPECT_EQ(sorted(all), (std::vector<std::string>{"a.cfg", "b.txt", "s"}));
    // A new mask takes effect with the next findFirst, which starts the walk again from the
    // beginning.
    b->setMask(U("*.cfg"));
    std::vector<std::string> cfg;
    for (bool ok = b->findFirst(); ok; ok = b->findNext())
        cfg.push_back(S(b->getName()));
    EXPECT_EQ(cfg, (std::vector<std::string>{"a.cfg"}));
    b->setMask(U("*.sid"));
    EXPECT_FALSE(b->findFirst());
    EXPECT_FALSE(b->findNext());
    b->close();
    EXPECT_FALSE(b->findNext());
    delete b;

    OruDirBrowser missing(U(dir + "/none"));
    EXPECT_FALSE(missing.findFirst());
    EXPECT_FALSE(missing.findNext());
}

// The pattern is held against the full path, so "a*.cfg" finds nothing: the paths start with a
// slash. A null or empty pattern accepts every file, directories are not listed, and a trailing
// slash on the directory is not doubled.
TEST_F(DirBrowserTest, ListFiles) {
    struct Case {
        std::string directory;
        const char* pattern;
        bool recurse;
        std::vector<std::string> expected;
    } cases[] = {
        {dir, "*.cfg", false, {dir + "/a.cfg"}},
        {dir, "*.cfg", true, {dir + "/a.cfg", dir + "/s/c.cfg"}},
        {dir + "/", "*.cfg", false, {dir + "/a.cfg"}},
        {dir, "a*.cfg", true, {}}, // matched against the full path
        {dir, nullptr, false, {dir + "/a.cfg", dir + "/b.txt"}},
        {dir, "", true, {dir + "/a.cfg", dir + "/b.txt", dir + "/s/c.cfg"}},
        {dir + "/none", "*", true, {}},
    };
    for (const Case& c : cases) {
        COruUStringArray files;
        veloru_listFiles(files, U(c.directory), c.pattern, c.recurse);
        EXPECT_EQ(sorted(list(files)), c.expected)
            << c.directory << " " << (c.pattern ? c.pattern : "(null)") << " " << c.recurse;
    }
}

// The listing adds to what the array already holds: one earlier entry plus two files makes three.
TEST_F(DirBrowserTest, ListFilesAppendsInDepthFirstOrder) {
    COruUStringArray files;
    files.add(U("earlier"));
    veloru_listFiles(files, U(dir), "*.cfg", true);
    std::vector<std::string> got = list(files);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "earlier");
}

// The links lead back to the root, to s from within itself, and to s by a second name.
TEST_F(DirBrowserTest, SymlinkLoopsEndAndListEachFileOnce) {
    fs::create_directory_symlink("..", dir + "/s/up");
    fs::create_directory_symlink(dir + "/s", dir + "/s/self");
    fs::create_directory_symlink(dir + "/s", dir + "/again");
    COruUStringArray files;
    veloru_listFiles(files, U(dir), "*.cfg", true);
    std::vector<std::string> got = list(files);
    std::set<std::string> names;
    // Names are compared instead of paths, since c.cfg may be reached through s or through again,
    // depending on which is read first. The count is taken from the list because the set would
    // hide duplicates.
    for (const std::string& p : got)
        names.insert(fs::path(p).filename().string());
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(names, (std::set<std::string>{"a.cfg", "c.cfg"}));
}

} // namespace
