/*
 * Checks the wrappers around file descriptors: first the arguments they refuse, then transfers of
 * length zero, and last a full round on a real file. Failures are read in the POSIX way, as a
 * result of -1 with the cause in errno. The round shares one descriptor, so its steps depend on
 * the file position left by the step before.
 */
#include "kellhandleio.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "COruUString.h"

namespace fs = std::filesystem;

namespace {

class HandleIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/oru_handleio_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir;
};

TEST_F(HandleIoTest, ArgumentChecks) {
    // The buffer is static so that the lambdas can use it without a capture; only a lambda without
    // captures converts to the plain function pointer in Case.
    static char buf[4];
    struct Case {
        const char* what;
        long (*call)();
        int err;
    } cases[] = {
        {"read -1", [] { return long(veloru_read(-1, buf, 4)); }, EBADF},
        {"read null", [] { return long(veloru_read(0, nullptr, 4)); }, EINVAL},
        {"write -1", [] { return long(veloru_write(-1, buf, 4)); }, EBADF},
        {"write null", [] { return long(veloru_write(1, nullptr, 4)); }, EINVAL},
        {"close -1", [] { return long(veloru_close(-1)); }, EBADF},
        {"tell -1", [] { return veloru_tell(-1); }, EBADF},
        {"lseek -1", [] { return veloru_lseek(-1, 0, SEEK_SET); }, EBADF},
        {"writeStr -1", [] { return long(veloru_writeStr(-1, "x")); }, EBADF},
        {"open empty", [] { return long(veloru_open("", O_RDONLY)); }, ENOENT},
        {"open null", [] { return long(veloru_open(static_cast<const char*>(nullptr), O_RDONLY)); },
         ENOENT},
        {"open empty string", [] { return long(veloru_open(COruUString(), O_RDONLY)); }, ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
    }
}

TEST_F(HandleIoTest, ZeroLengthMakesNoSystemCall) {
    char buf[1];
    // Descriptor 12345 is not open: a system call would fail with EBADF.
    EXPECT_EQ(veloru_read(12345, buf, 0), 0);
    EXPECT_EQ(veloru_write(12345, buf, 0), 0);
    EXPECT_EQ(veloru_writeStr(12345, ""), 0);
    // A null or empty string counts as length zero, so it succeeds even on a descriptor that is
    // not open.
    EXPECT_EQ(veloru_writeStr(12345, static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(veloru_writeStr(12345, COruUString()), 0);
}

TEST_F(HandleIoTest, WriteReadSeekAndSizes) {
    std::string p = dir + "/f.bin";
    int fd = veloru_open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With a
    // mask of 022 the expected mode would be 0664 less 022, which is 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0664u & ~static_cast<unsigned>(mask));
    EXPECT_EQ(veloru_writeStr(fd, "hello "), 6);
    COruUString w;
    static_cast<icu::UnicodeString&>(w) = icu::UnicodeString::fromUTF8("world");
    EXPECT_EQ(veloru_writeStr(fd, w), 5);
    // The two writes of 6 and 5 bytes leave the position at 11, which is also the file size.
    EXPECT_EQ(veloru_tell(fd), 11);
    EXPECT_EQ(veloru_handleSize(fd), 11);
    // The comma expression repeats fstat first, because st was filled before the writes and may
    // hold an older time.
    EXPECT_EQ(veloru_handleTime(fd), static_cast<long>((fstat(fd, &st), st.st_mtime)));
    EXPECT_EQ(veloru_lseek(fd, 6, SEEK_SET), 6);
    char buf[16] = {};
    // Only 5 bytes remain after offset 6, so the read comes back short of the 16 asked for. The
    // zero-filled buffer supplies the terminator for the comparison.
    EXPECT_EQ(veloru_read(fd, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(veloru_close(fd), 0);
    EXPECT_EQ(veloru_handleSize(fd), -1);
    EXPECT_EQ(veloru_handleSize(-1), -1);
    EXPECT_EQ(veloru_handleTime(-1), -1);
}

} // namespace
