// Temporary files for large values: made exclusively in a private directory,
// written and read back, and gone after every path.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_io.h"
#include "zeltypes.h"

namespace {

// Widens byte by byte, which is right for the ASCII paths used here.
std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Returns -1 for a directory that cannot be opened, so a missing directory is not taken for an
// empty one.
int entries(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ++n;
    closedir(d);
    return n;
}

class TempIo : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zel_tempio_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        chmod(base_.c_str(), 0777); // a shared directory, as a configured one may be
        // The address of ext_ is kept beyond this call: a later failing open writes its errno
        // there. The variable must therefore live until finish_temporary_files.
        ASSERT_EQ(initialize_temporary_files(wide(base_).c_str(), &ext_), 0);
        priv_ = temporary_files_directory();
    }
    void TearDown() override {
        finish_temporary_files();
        rmdir(base_.c_str());
    }
    std::string base_, priv_;
    LONG ext_ = 0;
};

TEST_F(TempIo, PrivateDirectoryIsOwnedAndClosedToOthers) {
    ASSERT_EQ(priv_.compare(0, base_.size() + 1, base_ + "/"), 0) << priv_;
    struct stat st {};
    ASSERT_EQ(lstat(priv_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 also covers the set-id and sticky bits, so the mode must be 0700 and nothing
    // more.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    // TearDown calls this again, so a second finish has to be harmless.
    finish_temporary_files();
    EXPECT_NE(access(priv_.c_str(), F_OK), 0);
    EXPECT_EQ(entries(base_), 0);
}

TEST_F(TempIo, FileIsMadeWrittenReadBackAndRemoved) {
    char* path = nullptr;
    int fd = -1;
    ASSERT_EQ(open_temporary_file(&path, &fd), 0);
    ASSERT_NE(path, nullptr);
    ASSERT_GE(fd, 0);
    // A copy, because the path is handed to cleanup_temporary_file below and the name is still
    // needed after that.
    std::string p = path;
    EXPECT_EQ(p.compare(0, priv_.size() + 4, priv_ + "/zel"), 0) << p;
    struct stat st {};
    ASSERT_EQ(lstat(path, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(st.st_size, 0);

    // 150,000 bytes, as a large value would be spilled.
    std::string value(150000, '\0');
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<char>(i * 7 + 3);
    // Written and read at explicit offset 0, so no seek is needed between the two.
    ASSERT_EQ(pwrite(fd, value.data(), value.size(), 0), static_cast<ssize_t>(value.size()));
    std::string back(value.size(), '\0');
    ASSERT_EQ(pread(fd, &back[0], back.size(), 0), static_cast<ssize_t>(back.size()));
    EXPECT_EQ(back, value);

    // A second file is a different one.
    char* path2 = nullptr;
    int fd2 = -1;
    ASSERT_EQ(open_temporary_file(&path2, &fd2), 0);
    EXPECT_STRNE(path, path2);
    EXPECT_EQ(entries(priv_), 2);

    cleanup_temporary_file(path, fd);
    cleanup_temporary_file(path2, fd2);
    EXPECT_NE(access(p.c_str(), F_OK), 0);
    EXPECT_EQ(entries(priv_), 0);
}

TEST_F(TempIo, FailuresLeaveNothingAndReportErrno) {
    // The private directory vanished under the server: -59 with errno.
    ASSERT_EQ(rmdir(priv_.c_str()), 0);
    // Neither null nor -1 to begin with, so the checks below show that a failing open resets both
    // outputs.
    char* path = reinterpret_cast<char*>(0x1);
    int fd = 42;
    EXPECT_EQ(open_temporary_file(&path, &fd), -59);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(fd, -1);
    // The open has no parameter for the system error; it arrives through the address given at
    // initialisation.
    EXPECT_EQ(ext_, ENOENT);
    EXPECT_EQ(entries(base_), 0);

    // A configured directory that does not exist: -59, the old state kept.
    ext_ = 0;
    EXPECT_EQ(initialize_temporary_files(wide(base_ + "/missing").c_str(), &ext_), -59);
    EXPECT_EQ(ext_, ENOENT);
    EXPECT_EQ(initialize_temporary_files(nullptr, &ext_), -59);
    EXPECT_EQ(open_temporary_file(nullptr, &fd), -59);
    EXPECT_EQ(entries(base_), 0);
}

TEST_F(TempIo, OwnedFileIsRemovedOnEveryPathOutOfItsScope) {
    std::string kept;
    auto failingStep = [&]() -> int {
        // The file belongs to this local object, whose destructor closes the lambda's returns
        // alike, early or late.
        DbTempFile tmp;
        if (tmp.open() != 0)
            return -59;
        // Copied out because the object and its path are gone once the lambda returns.
        kept = tmp.path();
        if (write(tmp.fd(), "abc", 3) != 3)
            return -59;
        return -51; // a later step fails: the file must still go
    };
    // The value -51 shows that the last step was reached; a failed open or write would give -59.
    EXPECT_EQ(failingStep(), -51);
    // Without a recorded path the access check below would succeed for a file that was never made.
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(access(kept.c_str(), F_OK), 0);
    EXPECT_EQ(entries(priv_), 0);
}

} // namespace
