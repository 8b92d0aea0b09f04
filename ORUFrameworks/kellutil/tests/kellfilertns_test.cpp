/*
 * Runs the path and file helpers against real files and checks how paths turn into the bytes the
 * file system sees. The fixture gives its tests a private directory under /tmp, while the name and
 * code-page tests need none. Paths go in both as const char* and as COruUString, so both routes
 * into the library are run. The file-system code page and the current directory belong to the
 * whole process, so a test that changes one puts it back before it ends.
 */
#include "kellfilertns.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "OruTestText.h"

namespace fs = std::filesystem;

namespace {

class FileRtnsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/oru_filertns_XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array and is copied into dir only afterwards.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The code page outlives a test, and a failed ASSERT returns before the reset at the end
        // of a test body. Resetting here and in TearDown keeps one failure from spreading.
        veloru_setFileSystemCodepage(nullptr);
    }
    void TearDown() override {
        veloru_setFileSystemCodepage(nullptr);
        std::error_code ec;
        // The error_code form reports a failed removal through ec instead of throwing out of
        // TearDown.
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name, const std::string& content = "abc") {
        std::string p = dir + "/" + name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::string dir;
};

TEST_F(FileRtnsTest, DeleteFileOfMissingOrEmptyPath) {
    // A file that is already gone counts as deleted and gives 0, whereas an empty or null path is
    // an error and gives -1.
    EXPECT_EQ(veloru_deleteFile((dir + "/missing").c_str()), 0);
    EXPECT_EQ(veloru_deleteFile(""), -1);
    EXPECT_EQ(veloru_deleteFile(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(veloru_deleteFile(COruUString()), -1);
    std::string p = file("a.txt");
    EXPECT_EQ(veloru_deleteFile(U(p)), 0);
    EXPECT_FALSE(fs::exists(p));
}

// A symbolic link is an entry of its own: deleting it removes the link, also
// when its target is gone, and never the target.
TEST_F(FileRtnsTest, DeleteFileRemovesTheLinkNotItsTarget) {
    std::string dangling = dir + "/dangling";
    ASSERT_EQ(symlink((dir + "/gone").c_str(), dangling.c_str()), 0);
    EXPECT_EQ(veloru_deleteFile(dangling.c_str()), 0);
    // symlink_status looks at the link itself. fs::exists follows links and would report a
    // dangling link as absent even if it were still there.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dangling)));

    std::string target = file("target.txt");
    std::string link = dir + "/link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(veloru_deleteFile(U(link)), 0);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(target));

    // A dangling link in a directory the process may not change is a real
    // failure, not a missing file.
    if (geteuid() != 0) {
        // Root is not held back by directory permission bits, so this part runs only for ordinary
        // users.
        std::string locked = dir + "/locked";
        ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
        ASSERT_EQ(symlink((dir + "/gone").c_str(), (locked + "/l").c_str()), 0);
        // Removing an entry needs write permission on its directory, and 0555 takes that away.
        ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
        EXPECT_EQ(veloru_deleteFile((locked + "/l").c_str()), -1);
        // Write permission has to come back before TearDown, or remove_all could not delete the
        // link inside.
        chmod(locked.c_str(), 0755);
    }
}

TEST_F(FileRtnsTest, StatWrappers) {
    std::string p = file("a.bin", "12345");
    EXPECT_EQ(veloru_fileSize(p.c_str()), 5);
    // Size and time report failure as -1, which keeps a missing file apart from an empty one of
    // size 0.
    EXPECT_EQ(veloru_fileSize((dir + "/none").c_str()), -1);
    EXPECT_EQ(veloru_fileSize(""), -1);
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(veloru_fileTime(U(p)), static_cast<long>(st.st_mtime));
    EXPECT_EQ(veloru_fileTime((dir + "/none").c_str()), -1);
    EXPECT_TRUE(veloru_fileExists(p.c_str()));
    EXPECT_TRUE(veloru_fileExists(dir.c_str())); // directories count
    EXPECT_FALSE(veloru_fileExists((dir + "/none").c_str()));
    EXPECT_FALSE(veloru_fileExists(""));
    EXPECT_TRUE(veloru_dirExists(dir.c_str()));
    EXPECT_FALSE(veloru_dirExists(p.c_str()));
    // This wrapper answers like access(), with 0 for success and -1 for failure, not with a bool
    // like its neighbours.
    EXPECT_EQ(veloru_accessFile(p.c_str(), R_OK), 0);
    EXPECT_EQ(veloru_accessFile((dir + "/none").c_str(), R_OK), -1);
    EXPECT_EQ(veloru_accessFile("", R_OK), -1);
}

TEST_F(FileRtnsTest, RenameAndDirectories) {
    std::string a = file("a");
    EXPECT_EQ(veloru_renameFile(a.c_str(), (dir + "/b").c_str()), 0);
    EXPECT_TRUE(fs::exists(dir + "/b"));
    EXPECT_EQ(veloru_renameFile("", (dir + "/c").c_str()), -1);
    EXPECT_EQ(veloru_renameFile((dir + "/b").c_str(), ""), -1);

    // The umask cuts bits from the mode of a new directory and belongs to the process. It is fixed
    // at 022 for this one call so that the expected mode is known, then restored.
    mode_t old = umask(022);
    std::string d = dir + "/sub";
    EXPECT_EQ(veloru_makeDir(d.c_str()), 0);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(d.c_str(), &st), 0);
    // With 022 the group digit 7 loses its write bit and becomes 5, while the last digit 4 has no
    // write bit to lose: 0774 becomes 0754.
    EXPECT_EQ(st.st_mode & 0777, 0754u); // 0774 less the umask
    EXPECT_EQ(veloru_makeDir(""), -1);

    // Deleting something that is not a directory succeeds and leaves it.
    EXPECT_EQ(veloru_deleteDir((dir + "/b").c_str()), 0);
    EXPECT_TRUE(fs::exists(dir + "/b"));
    // A missing directory counts as deleted, in line with veloru_deleteFile.
    EXPECT_EQ(veloru_deleteDir((dir + "/none").c_str()), 0);
    EXPECT_EQ(veloru_deleteDir(d.c_str()), 0);
    EXPECT_FALSE(fs::exists(d));
    EXPECT_EQ(veloru_deleteDir(""), -1);
}

TEST_F(FileRtnsTest, CurrentDirectory) {
    // The starting directory is kept so that the process can leave dir before TearDown removes it.
    // Otherwise later tests would run in a directory that no longer exists.
    COruUString before;
    veloru_getCWD(before);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(veloru_setCWD(dir.c_str()), 0);
    COruUString now;
    veloru_getCWD(now);
    // The system reports the current directory with links resolved, so dir is made canonical too,
    // in case /tmp is itself a link.
    EXPECT_EQ(S(now), fs::canonical(dir).string());
    EXPECT_EQ(veloru_setCWD(before), 0);
    EXPECT_EQ(veloru_setCWD(""), -1);
    EXPECT_EQ(veloru_setCWD((dir + "/none").c_str()), -1);
}

// The current directory is a name from the file system like any other: read
// in the file-system code page, it gives back the path that was set.
TEST_F(FileRtnsTest, CurrentDirectoryFollowsTheCodepage) {
    COruUString before;
    veloru_getCWD(before);
    veloru_setFileSystemCodepage("ISO-8859-1");
    // The accented letter is the two bytes C3 A9 in UTF-8 but the single byte E9 in ISO-8859-1, so
    // the name on disk shows which code page was applied.
    COruUString named = U(dir + "/caf\xC3\xA9");
    ASSERT_EQ(veloru_makeDir(named), 0);
    ASSERT_TRUE(fs::exists(dir + "/caf\xE9")); // one byte on disk
    ASSERT_EQ(veloru_setCWD(named), 0);
    COruUString now;
    veloru_getCWD(now);
    EXPECT_EQ(S(now), fs::canonical(dir).string() + "/caf\xC3\xA9");
    EXPECT_TRUE(veloru_dirExists(now)); // and it opens again
    // The code page goes back first: the starting directory was read under the default one and has
    // to be converted under the same one to give the same bytes.
    veloru_setFileSystemCodepage(nullptr);
    EXPECT_EQ(veloru_setCWD(before), 0);
}

// A secret file is read only when it is a plain file of this user that no
// one else may read or write, and never through a link.
TEST_F(FileRtnsTest, SecretFilesAreReadOnlyWhenPrivate) {
    const std::string secret = dir + "/secret", open = dir + "/open", link = dir + "/link";
    std::ofstream(secret) << "first line\r\nsecond\n";
    std::ofstream(open) << "x\n";
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    // Read permission for the group alone is enough to have the file refused.
    ASSERT_EQ(chmod(open.c_str(), 0640), 0);
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    // The two error codes separate an entry that is not a private plain file from one that cannot
    // be opened. The directory falls in the first group. The link falls in the second, although
    // the file it points to is accepted under its own name.
    struct Case {
        std::string path;
        int rc;
        const char* line;
    } cases[] = {
        {secret, 0, "first line"},
        {open, ORU_SECRET_NOT_PRIVATE, "kept"},
        {dir, ORU_SECRET_NOT_PRIVATE, "kept"},
        {link, ORU_SECRET_CANNOT_OPEN, "kept"},
        {dir + "/missing", ORU_SECRET_CANNOT_OPEN, "kept"},
    };
    for (const Case& c : cases) {
        // The preset text shows that a refused read leaves the caller's string as it was. On
        // success it is replaced by the first line without its CR LF.
        std::string line = "kept";
        EXPECT_EQ(veloru_readSecretFileLine(c.path.c_str(), line), c.rc) << c.path;
        EXPECT_EQ(line, c.line) << c.path;
    }
}

// Only a leading slash makes a path absolute; drive-letter forms count as relative.
TEST(FileRtnsNames, IsPathAbsolute) {
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {{"/x/y", true}, {"x/y", false}, {"C:/x", false}, {"C:\\x", false}, {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(veloru_isPathAbsolute(c.path), c.absolute) << c.path;
        EXPECT_EQ(veloru_isPathAbsolute(U(c.path)), c.absolute) << c.path;
    }
    EXPECT_FALSE(veloru_isPathAbsolute(static_cast<const char*>(nullptr)));
}

TEST(FileRtnsNames, Extensions) {
    // The extension follows the last dot after the last slash, so the dot in directory a.b is
    // ignored. A dot that opens the whole string starts no extension, so ".profile" stays whole,
    // yet "/home/.profile" yields "profile" and is cleared to "/home/". For "a." the extension is
    // empty, but clearing still drops the dot.
    struct Case {
        const char* path;
        const char* extension;
        const char* cleared;
    } cases[] = {
        {"/x/a.b/c.cfg", "cfg", "/x/a.b/c"},
        {"/x/a.b/c", "", "/x/a.b/c"},
        {"/home/.profile", "profile", "/home/"},
        {".profile", "", ".profile"},
        {"/x/y.tar.gz", "gz", "/x/y.tar"},
        {"a.", "", "a"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Starting from old text proves that a path without an extension empties the output
        // instead of leaving it alone.
        COruUString ext = U("old");
        veloru_getFilenameExtension(U(c.path), ext);
        EXPECT_EQ(S(ext), c.extension) << c.path;
        COruUString p = U(c.path);
        veloru_clrFilenameExtension(p);
        EXPECT_EQ(S(p), c.cleared) << c.path;
    }
}

TEST(FileRtnsNames, SetExtensionAppends) {
    COruUString p = U("a.txt");
    veloru_setFilenameExtension(p, "log");
    EXPECT_EQ(S(p), "a.txt.log");
    // An empty or null extension adds nothing, not even a dot.
    veloru_setFilenameExtension(p, "");
    veloru_setFilenameExtension(p, static_cast<const char*>(nullptr));
    veloru_setFilenameExtension(p, COruUString());
    EXPECT_EQ(S(p), "a.txt.log");
    veloru_setFilenameExtension(p, U("gz"));
    EXPECT_EQ(S(p), "a.txt.log.gz");
}

TEST(FileRtnsCodepage, FileSystemFormFollowsCodepage) {
    char out[ORU_FS_PATH_MAX];
    COruUString path = U("/tmp/caf\xC3\xA9");
    struct Case {
        const char* codepage;
        const char* expected;
    } cases[] = {{nullptr, "/tmp/caf\xC3\xA9"},
                 {"UTF-8", "/tmp/caf\xC3\xA9"},
                 {"ISO-8859-1", "/tmp/caf\xE9"}};
    // Each path goes out to bytes and back again. Without a code page the bytes are the same as
    // with UTF-8, and the way back restores the original text in all three cases.
    for (const Case& c : cases) {
        veloru_setFileSystemCodepage(c.codepage);
        ASSERT_EQ(veloru_getFileSystemPath(path, out), 0);
        EXPECT_STREQ(out, c.expected) << (c.codepage ? c.codepage : "(null)");
        COruUString back;
        veloru_setFileSystemPath(back, out);
        EXPECT_EQ(S(back), "/tmp/caf\xC3\xA9") << (c.codepage ? c.codepage : "(null)");
    }
    veloru_setFileSystemCodepage(nullptr);
}

TEST(FileRtnsCodepage, UnrepresentableCharacterIsRefused) {
    // A character the code page lacks must not turn into a substitute byte
    // that names another file.
    veloru_setFileSystemCodepage("ISO-8859-1");
    char out[ORU_FS_PATH_MAX];
    errno = 0;
    // The three bytes are one Chinese character, which ISO-8859-1 cannot hold. The output is left
    // as an empty string, so no partial path remains in it.
    EXPECT_EQ(veloru_getFileSystemPath(U("/tmp/\xE4\xB8\xAD"), out), -1);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(veloru_fileExists(U("/tmp/\xE4\xB8\xAD")));
    veloru_setFileSystemCodepage(nullptr);
}

TEST(FileRtnsCodepage, TooLongPathIsRefused) {
    char out[ORU_FS_PATH_MAX];
    // The slash and 1022 letters make 1023 bytes, which with the terminator fill 1024. One more
    // letter is refused with ENAMETOOLONG.
    std::string fits = "/" + std::string(1022, 'a');
    EXPECT_EQ(veloru_getFileSystemPath(U(fits), out), 0);
    EXPECT_EQ(std::strlen(out), 1023u);
    std::string tooLong = "/" + std::string(1023, 'a');
    errno = 0;
    EXPECT_EQ(veloru_getFileSystemPath(U(tooLong), out), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(veloru_fileSize(tooLong.c_str()), -1);
    // Two bytes per character in UTF-8: 600 characters do not fit either.
    std::string wide = "/";
    // The limit counts converted bytes, not characters: 1 + 600 * 2 = 1201 bytes.
    for (int i = 0; i < 600; ++i)
        wide += "\xC3\xA9";
    EXPECT_EQ(veloru_getFileSystemPath(U(wide), out), -1);
}

TEST(FileRtnsCodepage, LongCodepageNameIsRefused) {
    EXPECT_EQ(veloru_setFileSystemCodepage("ISO-8859-1"), 0);
    std::string name(128, 'x');
    // A refused name leaves the earlier code page in force, as the next check shows.
    EXPECT_EQ(veloru_setFileSystemCodepage(name.c_str()), -1);
    EXPECT_STREQ(veloru_getFileSystemCodepage(), "ISO-8859-1");
    veloru_setFileSystemCodepage(nullptr);
    // After a reset the getter gives an empty string, not null.
    EXPECT_STREQ(veloru_getFileSystemCodepage(), "");
}

} // namespace

namespace {

TEST(FileRtnsCodepage, PathsAreNeverSilentlyChanged) {
    // Invalid UTF-8 is refused rather than replaced.
    const char* bad = "/tmp/a\xFF";
    // The byte FF cannot occur in valid UTF-8. errno is cleared before each call so that EILSEQ
    // must come from that call.
    errno = 0;
    EXPECT_EQ(veloru_fileSize(bad), -1);
    EXPECT_EQ(errno, EILSEQ);
    errno = 0;
    EXPECT_EQ(veloru_makeDir(bad), -1);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_FALSE(veloru_fileExists(bad));
    COruUString p;
    EXPECT_EQ(veloru_pathFromUTF8(p, bad), -1);
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(veloru_pathFromUTF8(p, "/tmp/caf\xC3\xA9"), 0);
    EXPECT_EQ(S(p), "/tmp/caf\xC3\xA9");

    // A zero character would cut "/tmp/x\0/../etc" short to "/tmp/x".
    const UChar withZero[] = {u'/', u't', u'm', u'p', 0, u'/', u'x'};
    // The explicit length carries the zero character into the string; reading up to a terminator
    // would stop after "/tmp".
    COruUString z(withZero, 7);
    char out[ORU_FS_PATH_MAX];
    errno = 0;
    EXPECT_EQ(veloru_getFileSystemPath(z, out), -1);
    EXPECT_EQ(errno, EINVAL);
    // /tmp does exist, so a path cut at the zero character would wrongly give true here.
    EXPECT_FALSE(veloru_dirExists(z));
}

} // namespace
