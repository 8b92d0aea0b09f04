/*
 * Tests the helpers around the process environment: version strings, world files of six numbers,
 * the search for a file along a path variable, adding a directory to such a variable, and setting
 * variables. Variables and the current directory belong to the whole process, so the path tests
 * start with their variable unset and return to the old directory. Path helpers rewrite the
 * caller's string in place, turning backslashes into slashes, so the tests check that string as
 * well as the return value.
 */
#include "kellenv.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "OruTestText.h"
#include "kellstreamio.h"

namespace fs = std::filesystem;

namespace {

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/oru_env_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& content) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST(Version, Strings) {
    EXPECT_STREQ(veloru_versionString(), "9.2.3");
    EXPECT_STREQ(veloru_buildString(), "580");
    EXPECT_STREQ(veloru_servicePackString(), "");
}

using WorldFile = TempDir;

TEST_F(WorldFile, ReadsSixNumbers) {
    // The result is 6 or 0, never a partial count: five numbers give 0, and so does a word in
    // fifth place. Either a point or a comma may mark decimals.
    struct Case {
        const char* content;
        int result;
    };
    const Case cases[] = {
        {"2.5\r\n0\r\n0\r\n-2.5\r\n100.5\r\n200.5\r\n", 6},
        {"2,5\n0\n0\n-2,5\n100,5\n200,5", 6},
        {"  \t 2.5 0 0 -2.5 100.5 200.5 7 8\n", 6}, // further numbers are ignored
        {"2.5\n0\n0\n-2.5\n100.5\n", 0},
        {"2.5 0 0 -2.5 x 200.5", 0},
        {"", 0},
        {" \r\n \t", 0},
    };
    const double expected[6] = {2.5, 0, 0, -2.5, 100.5, 200.5};
    for (const Case& c : cases) {
        std::string path = write("w.tfw", c.content);
        OruFile* f = veloru_fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        double values[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(veloru_read_world_file(f, values), c.result) << c.content;
        if (c.result == 6) {
            for (int i = 0; i < 6; ++i)
                EXPECT_DOUBLE_EQ(values[i], expected[i]) << c.content << " #" << i;
        }
        veloru_fclose(f);
    }
    double values[6];
    // A null file, as a failed open would give, counts as a file without numbers.
    EXPECT_EQ(veloru_read_world_file(nullptr, values), 0);
}

// Runs each test with its own search variable and current directory.
class PathTest : public TempDir {
  protected:
    void SetUp() override {
        TempDir::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        cwd = buf;
        unsetenv(kVar);
    }
    void TearDown() override {
        // Leave the temporary directory before the base class removes it, and so that later tests
        // start where this one did.
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        unsetenv(kVar);
        TempDir::TearDown();
    }
    static constexpr const char* kVar = "ORU_TEST_SEARCH_PATH";
    std::string cwd;
};

TEST_F(PathTest, FindFileInPath) {
    write("one/other.txt", "x");
    write("two/wanted.txt", "x");
    // The list mixes a missing directory, an empty entry, the current directory, a directory
    // without the file and one with a trailing slash, which must not lead to a double slash in the
    // result.
    std::string value = (dir / "none").string() + "::.:" + (dir / "one").string() + ":" +
                        (dir / "two").string() + "/";
    setenv(kVar, value.c_str(), 1);

    // The file lies directly in two, not in two/sub, so the search has to drop the directory part
    // of the name.
    COruUString file = U("sub\\wanted.txt");
    EXPECT_TRUE(veloru_findFileInPath(file, kVar));
    EXPECT_EQ(S(file), (dir / "two" / "wanted.txt").string());

    file = U("/no/such/file.txt"); // absolute: taken as it is
    EXPECT_TRUE(veloru_findFileInPath(file, kVar));
    EXPECT_EQ(S(file), "/no/such/file.txt");

    file = U("missing.txt");
    EXPECT_FALSE(veloru_findFileInPath(file, kVar));
    file = U("a\\missing.txt");
    EXPECT_FALSE(veloru_findFileInPath(file, kVar));
    EXPECT_EQ(S(file), "a/missing.txt"); // the corrected form stays

    COruUString empty;
    EXPECT_FALSE(veloru_findFileInPath(empty, kVar));

    // The current directory comes first.
    write("here.txt", "x");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char buf[4096];
    // Ask for the directory again instead of using dir, since getcwd resolves symbolic links and
    // the two may differ.
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    file = U("here.txt");
    EXPECT_TRUE(veloru_findFileInPath(file, kVar));
    EXPECT_EQ(S(file), std::string(buf) + "/here.txt");

    unsetenv(kVar);
    // Only the current directory is left to search, and wanted.txt lies one level below it.
    file = U("wanted.txt");
    EXPECT_FALSE(veloru_findFileInPath(file, kVar));
}

TEST_F(PathTest, AddDirToPath) {
    // Append 1 adds at the end, 0 at the front. An entry that differs only in case, /OPT/X, counts
    // as present and nothing is added. Backslashes already in the variable are corrected too, so
    // C:\bin becomes C:/bin.
    struct Case {
        const char* before; // null: unset
        int append;
        const char* after;
    };
    const Case cases[] = {
        {"/usr/bin:/OPT/X", 1, "/usr/bin:/OPT/X"},
        {"/usr/bin", 1, "/usr/bin:/opt/x"},
        {"/usr/bin", 0, "/opt/x:/usr/bin"},
        {"C:\\bin", 1, "C:/bin:/opt/x"},
        {nullptr, 1, "/opt/x"},
        {"", 0, "/opt/x"},
    };
    for (const Case& c : cases) {
        if (c.before)
            setenv(kVar, c.before, 1);
        else
            unsetenv(kVar);
        COruUString d = U("\\opt\\x");
        veloru_addDirToPath(d, kVar, c.append);
        EXPECT_EQ(S(d), "/opt/x");
        const char* now = std::getenv(kVar);
        ASSERT_NE(now, nullptr);
        EXPECT_STREQ(now, c.after) << (c.before ? c.before : "(unset)");
    }
    setenv(kVar, "/usr/bin", 1);
    // An empty directory must not add an entry, as the helper would otherwise leave a stray colon
    // in the list.
    COruUString empty;
    veloru_addDirToPath(empty, kVar, 1);
    EXPECT_STREQ(std::getenv(kVar), "/usr/bin");
}

TEST(Environment, Putenv) {
    // Left set at the end: after veloru_clearEnvList only the environment
    // refers to the last value.
    const char* kVar = "ORU_TEST_PUTENV";
    // The two bytes C3 A9 are one character in UTF-8, so this checks that wide text reaches the
    // environment as UTF-8.
    COruUString value = U("caf\xC3\xA9");
    veloru_putenv(value, kVar);
    EXPECT_STREQ(std::getenv(kVar), "caf\xC3\xA9");
    COruUString empty;
    // An empty value sets the variable to an empty string and does not remove it, hence the check
    // for null before the comparison.
    veloru_putenv(empty, kVar);
    ASSERT_NE(std::getenv(kVar), nullptr);
    EXPECT_STREQ(std::getenv(kVar), "");
    veloru_putenv("x", kVar);
    EXPECT_STREQ(std::getenv(kVar), "x");
    // The cast selects the narrow overload. A null value acts like an empty one.
    veloru_putenv(static_cast<const char*>(nullptr), kVar);
    EXPECT_STREQ(std::getenv(kVar), "");

    // No name, or a name that would set another variable: nothing happens.
    veloru_putenv(value, "");
    veloru_putenv(value, static_cast<const char*>(nullptr));
    // Joined as name=value, this would set the variable itself to "y=" and the text, so the value
    // must still be empty afterwards.
    std::string sneaky = std::string(kVar) + "=y";
    veloru_putenv(value, sneaky.c_str());
    EXPECT_STREQ(std::getenv(kVar), "");
    veloru_clearEnvList();
    EXPECT_STREQ(std::getenv(kVar), ""); // the strings stay in the environment
}

// Shut-down frees the list, never a string: a pointer that getenv handed out
// stays readable after a later value replaced the variable and the list was
// cleared (AddressSanitizer would see a read of freed memory here).
TEST(Environment, GetenvPointersOutliveTheListAndLaterValues) {
    const char* kVar = "ORU_TEST_PUTENV_KEPT";
    veloru_putenv("first", kVar);
    const char* first = std::getenv(kVar);
    ASSERT_NE(first, nullptr);
    veloru_putenv("second", kVar);
    veloru_clearEnvList();
    EXPECT_STREQ(first, "first");
    EXPECT_STREQ(std::getenv(kVar), "second");
}

} // namespace
