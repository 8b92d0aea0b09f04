/*
 * Loads a test module through OruSharedLib and through the library functions of kellutil, and
 * checks that both work on one registry that counts loads per file, whatever the spelling of its
 * path. The counts seen here therefore add up the loads of OruSharedLib objects and direct
 * loadSharedLibrary calls. Each test gets its own temporary directory for copies and links, and
 * the registry is emptied after it.
 */
#include "OruSharedLib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruString.h"
#include "COruUString.h"
#include "FakeErrorHandler.h"
#include "OruTestText.h"
#include "kellutil.h"

namespace fs = std::filesystem;

namespace {

// Must match the real signature of oru_testlib_answer, as the cast from a symbol address is not
// checked.
typedef int (*AnswerFn)();

class OruSharedLibTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lib = ORU_TESTLIB_PATH;
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/oru_sharedlib_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp = tmpl;
    }
    void TearDown() override {
        // The tests load the same module again and again; a count left in the registry would spoil
        // the exact counts expected by the next test.
        unloadLibraries();
        // With an error code remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }
    // A copy of the test module at dir/name (a different file).
    std::string copyTo(const std::string& dir, const std::string& name) {
        fs::create_directories(tmp / dir);
        fs::path target = tmp / dir / name;
        fs::copy_file(lib, target, fs::copy_options::overwrite_existing);
        return target.string();
    }

    std::string lib;
    fs::path tmp;
};

TEST_F(OruSharedLibTest, LoadsAndFindsSymbols) {
    OruSharedLib so;
    EXPECT_FALSE(so.isLoaded());
    EXPECT_EQ(so.getProcAddr("oru_testlib_answer"), nullptr); // nothing loaded
    ASSERT_TRUE(so.loadLib(U(lib), 0));
    EXPECT_TRUE(so.isLoaded());
    auto answer = reinterpret_cast<AnswerFn>(so.getProcAddr("oru_testlib_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(so.getProcAddr(""), nullptr);
    EXPECT_EQ(so.getProcAddr(nullptr), nullptr);
    EXPECT_EQ(so.getProcAddr("no_such_symbol"), nullptr);
    EXPECT_EQ(getLibraryProcAddress(nullptr, "oru_testlib_answer"), nullptr);
}

TEST_F(OruSharedLibTest, OneFileUnderSeveralSpellingsIsOneLibrary) {
    fs::path p(lib);
    // Gives a path with an extra "/./" in it: other text, same file.
    std::string dotted = (p.parent_path() / "." / p.filename()).string();
    fs::path link = tmp / "link.so";
    fs::create_symlink(lib, link);

    COruString error;
    void* h1 = loadSharedLibrary(U(lib), 0, error);
    ASSERT_NE(h1, nullptr) << static_cast<const char*>(error);
    EXPECT_EQ(loadSharedLibrary(U(dotted), 0, error), h1);
    EXPECT_EQ(loadSharedLibrary(U(link.string()), 0, error), h1);
    // Three loads under three spellings gave one handle, so the count is 3.
    EXPECT_EQ(getLibraryLoadCount(h1), 3);
}

TEST_F(OruSharedLibTest, SameBaseNameInAnotherDirectoryIsAnotherLibrary) {
    // /a/libx.so and /b/LIBX.SO are two files: each must get its own handle.
    std::string a = copyTo("a", "libx.so");
    std::string b = copyTo("b", "LIBX.SO");
    COruString error;
    void* ha = loadSharedLibrary(U(a), 0, error);
    void* hb = loadSharedLibrary(U(b), 0, error);
    ASSERT_NE(ha, nullptr);
    ASSERT_NE(hb, nullptr);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(getLibraryLoadCount(ha), 1);
    EXPECT_EQ(getLibraryLoadCount(hb), 1);
    Dl_info ia, ib;
    // dladdr tells which file an address was loaded from. This proves that each handle reaches its
    // own copy, which differing handle values alone would not show.
    ASSERT_NE(dladdr(getLibraryProcAddress(ha, "oru_testlib_answer"), &ia), 0);
    ASSERT_NE(dladdr(getLibraryProcAddress(hb, "oru_testlib_answer"), &ib), 0);
    EXPECT_EQ(fs::path(ia.dli_fname).filename(), "libx.so");
    EXPECT_EQ(fs::path(ib.dli_fname).filename(), "LIBX.SO");
}

TEST_F(OruSharedLibTest, FreeLibLowersTheCountOnceAndNeverBelowZero) {
    OruSharedLib first, second;
    ASSERT_TRUE(first.loadLib(U(lib), 0));
    ASSERT_TRUE(second.loadLib(U(lib), 0));
    COruString error;
    void* handle = loadSharedLibrary(U(lib), 0, error); // count 3
    ASSERT_EQ(getLibraryLoadCount(handle), 3);
    first.freeLib();
    // The second call on the same object must do nothing: the count goes from 3 to 2, not to 1, so
    // the load held by second is not taken away.
    first.freeLib();
    EXPECT_FALSE(first.isLoaded());
    EXPECT_EQ(getLibraryLoadCount(handle), 2);
    second.freeLib();
    EXPECT_EQ(getLibraryLoadCount(handle), 1);
    // The library stays open while it is in the registry.
    EXPECT_NE(getLibraryProcAddress(handle, "oru_testlib_answer"), nullptr);
}

TEST_F(OruSharedLibTest, MapDocumentServiceLibraryIsOpenedGlobal) {
    // The copy has the same content as lib, so only its name can make usesMainWin answer
    // differently for the two.
    std::string path = copyTo("svc", "kellvmsrv.dll");
    EXPECT_TRUE(usesMainWin(path.c_str()));
    EXPECT_FALSE(usesMainWin(lib.c_str()));
    EXPECT_FALSE(usesMainWin(nullptr));
    OruSharedLib so;
    ASSERT_TRUE(so.loadLib(U(path), RTLD_LAZY)); // asked local: opened global all the same
    void* own = so.getProcAddr("oru_testlib_name");
    ASSERT_NE(own, nullptr);
    // RTLD_DEFAULT searches the global scope, where the symbols of a library opened local are not
    // found. Comparing with own also shows that the symbol comes from this copy.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "oru_testlib_name"), own);
}

TEST_F(OruSharedLibTest, FailedLoadIsReportedAtLevelOne) {
    std::string missing = (tmp / "missing.so").string();
    // Has to be in place before the load, since it collects the messages reported while it exists.
    ScopedFakeHandler fake;
    OruSharedLib so;
    EXPECT_FALSE(so.loadLib(U(missing), 0));
    EXPECT_FALSE(so.isLoaded());
    const auto& lines = fake.handler.messages;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    std::string expected = "Error loading library \"" + missing + "\": ";
    // Only the fixed start is compared, because the reason after it is worded by the system's
    // loader.
    EXPECT_EQ(lines[0].text.compare(0, expected.size(), expected), 0) << lines[0].text;
    EXPECT_GT(lines[0].text.size(), expected.size()); // the loader's reason follows
}

TEST_F(OruSharedLibTest, UnloadLibrariesEmptiesTheRegistry) {
    OruSharedLib so;
    ASSERT_TRUE(so.loadLib(U(lib), 0));
    COruString error;
    // Kept past the unload only as a key to ask the registry with; -1 then means that the handle
    // is not listed, as opposed to a count.
    void* handle = loadSharedLibrary(U(lib), 0, error);
    // Closes the library without going through so, which must find out by itself that its handle
    // is no longer valid.
    unloadLibraries();
    EXPECT_EQ(getLibraryLoadCount(handle), -1);
    EXPECT_EQ(findLibInListByName(U(lib)), nullptr);
    // The object's handle is closed now: it is not handed to the loader.
    EXPECT_EQ(so.getProcAddr("oru_testlib_answer"), nullptr);
    EXPECT_FALSE(so.isLoaded());
    // A later load opens the library again.
    ASSERT_TRUE(so.loadLib(U(lib), 0));
    EXPECT_NE(so.getProcAddr("oru_testlib_answer"), nullptr);
}

} // namespace
