/*
 * Drives the error log through real files in throwaway directories and compares the bytes that
 * arrive there. Messages have two destinations here: a file opened by ZES_errlog_open_io into a
 * ZE_ERRLOG, or standard error when the log is null or its file was refused. TEMP, ZELVERBOSE and
 * ZELLOGMAXBYTES belong to the whole process, so the tests that set them unset them at the end to
 * keep later tests independent. The last tests cover the banner, the assertion and the zero-filled
 * buffers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ZelTestDir.h"
#include "cpgcnv.h"
#include "zelconfig.h"
#include "zelerrlog.h"

namespace {

// Opens a log under home/etc and closes it again. The etc directory has to exist before the open,
// because a log that cannot be placed there goes to TEMP instead. The destructor body closes the
// log before the member home is destroyed.
struct ZelLogFixture {
    ZelTestDir home;
    ZE_ERRLOG log = {};
    ZelLogFixture() {
        std::filesystem::create_directories(home.path() + "/etc");
        ZES_errlog_open_io(&log, home.path().c_str(), "test.log", "a+");
    }
    ~ZelLogFixture() { ZES_errlog_close(&log); }
    // The log is still open when this reads its file, so the tests hold only if a message has
    // reached the file by the time ZES_print_zelerr returns.
    std::string text() { return ZelTestDir::read(home.file("etc/test.log")); }
};

} // namespace

TEST(ZelErrlog, NewFileBeginsWithMarkAndPrefixesFollowFlags) {
    ZelLogFixture f;
    ASSERT_NE(f.log.file, nullptr);
    std::snprintf(f.log.name, sizeof f.log.name, "srv");
    f.log.process_id = 4242;
    f.log.prefix_flags = ZE_ERRLOG_PREFIX_TIME | ZE_ERRLOG_PREFIX_PID | ZE_ERRLOG_PREFIX_NAME;
    ZES_print_zelerr(&f.log, 0, "hello %d\n", 7);
    std::string t = f.text();
    // The mark is the three bytes EF BB BF and a newline, so the first message starts at offset 4.
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t.substr(0, 4), "\xEF\xBB\xBF\n");
    std::string line = t.substr(4);
    ASSERT_EQ(line[0], '[');
    // The time differs from run to run, so only its brackets are checked; the comparison starts at
    // the first "] " and covers the process id, the name and the message.
    size_t close = line.find("] ");
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(line.substr(close), "] [4242] [srv] hello 7\n");

    // With the timestamp disabled the other two prefixes are gone as well: "plain" must follow
    // directly on the newline of the message before it.
    ZES_disable_zelerr_timestamp(&f.log);
    ZES_print_zelerr(&f.log, 0, "plain\n");
    EXPECT_NE(f.text().find("hello 7\nplain\n"), std::string::npos);
}

TEST(ZelErrlog, ExistingFileGetsNoMark) {
    ZelTestDir home;
    // The file already has text, so a mark written now would land in the middle of it, between the
    // two lines.
    home.write("etc/old.log", "before\n");
    ZE_ERRLOG log = {};
    ZES_errlog_open_io(&log, home.path().c_str(), "old.log", "a+");
    ZES_print_zelerr(&log, 0, "after\n");
    ZES_errlog_close(&log);
    EXPECT_EQ(ZelTestDir::read(home.file("etc/old.log")), "before\nafter\n");
}

// The engine's log is its owner's alone, an older one open to others
// included, and past its size it goes to name.1 and begins again.
TEST(ZelErrlog, TheLogIsPrivateAndBoundedInSize) {
    ZelTestDir home;
    // These 301 bytes exceed the limit of 200 set below, so opening big.log has to move it aside,
    // while new.log does not exist yet.
    home.write("etc/big.log", std::string(300, 'x') + "\n");
    // Widened on purpose, so that the check for 0600 below cannot pass merely because the file was
    // private from the start.
    chmod(home.file("etc/big.log").c_str(), 0644);
    setenv("ZELLOGMAXBYTES", "200", 1);
    const struct {
        const char* name;
        std::string before; // "" for none
    } cases[] = {{"new.log", ""}, {"big.log", std::string(300, 'x') + "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZE_ERRLOG log = {};
        ZES_errlog_open_io(&log, home.path().c_str(), c.name, "a+");
        ASSERT_NE(log.file, nullptr);
        ZES_print_zelerr(&log, 0, "after\n");
        ZES_errlog_close(&log);
        const std::string path = home.file(std::string("etc/") + c.name);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Begun again, with the mark of a new file.
        EXPECT_EQ(ZelTestDir::read(path).substr(0, 4), "\xEF\xBB\xBF\n");
        // The old text must arrive whole in big.log.1, all 301 bytes of it, not cut to the limit.
        if (!c.before.empty()) {
            EXPECT_EQ(ZelTestDir::read(path + ".1"), c.before);
        }
    }
    // A log within its size is appended to.
    ZE_ERRLOG log = {};
    // By now new.log holds 10 bytes, 4 of mark and 6 of "after" with its newline. That is below
    // 200, so this open must neither move it nor write a second mark.
    ZES_errlog_open_io(&log, home.path().c_str(), "new.log", "a+");
    ZES_print_zelerr(&log, 0, "more\n");
    ZES_errlog_close(&log);
    EXPECT_NE(ZelTestDir::read(home.file("etc/new.log")).find("after\nmore\n"), std::string::npos);
    unsetenv("ZELLOGMAXBYTES");
}

TEST(ZelErrlog, FallsBackToTempDirectory) {
    ZelTestDir home, temp;
    ZES_setenv("TEMP", temp.path().c_str());
    ZE_ERRLOG log = {};
    // There is no etc directory under home/missing, so the log cannot be opened there and lands in
    // TEMP itself, with no etc level in between.
    ZES_errlog_open_io(&log, (home.path() + "/missing").c_str(), "fb.log", "w");
    ZES_print_zelerr(&log, 0, "x\n");
    ZES_errlog_close(&log);
    ZES_unsetenv("TEMP");
    EXPECT_EQ(ZelTestDir::read(temp.file("fb.log")), "\xEF\xBB\xBF\nx\n");
}

TEST(ZelErrlog, FallBackFileIsPrivateAndFollowsNoPlantedName) {
    // What another user of the temporary directory may have put under the
    // log's name, and whether the log may use it.
    enum Plant { None, OwnFile, Symlink, HardLink };
    // One row pairs what already sits under the log's name with an open mode. An own file opened
    // with "a+" keeps "old" and gets no mark, while "w" empties it, so it begins with the mark
    // like a new one. Both kinds of link are refused in either mode.
    struct Case {
        Plant plant;
        const char* mode;
        bool opens;
        const char* expected; // the fall-back file's text after one message
    };
    const Case cases[] = {
        {None, "a+", true, "\xEF\xBB\xBF\nx\n"}, {None, "w", true, "\xEF\xBB\xBF\nx\n"},
        {OwnFile, "a+", true, "old\nx\n"},       {OwnFile, "w", true, "\xEF\xBB\xBF\nx\n"},
        {Symlink, "a+", false, nullptr},         {Symlink, "w", false, nullptr},
        {HardLink, "a+", false, nullptr},        {HardLink, "w", false, nullptr},
    };
    for (const Case& c : cases) {
        // The plant appears as its enum number, so a symbolic link opened with "w" is reported as
        // "2w".
        SCOPED_TRACE(std::to_string(c.plant) + c.mode);
        ZelTestDir home, temp, elsewhere;
        // The victim lies outside TEMP and is the target of both links. Its text is compared after
        // each case, so a write or a truncation through a link would show.
        std::string victim = elsewhere.write("victim", "precious\n");
        std::string name = temp.file("fb.log");
        if (c.plant == OwnFile)
            temp.write("fb.log", "old\n");
        else if (c.plant == Symlink)
            std::filesystem::create_symlink(victim, name);
        else if (c.plant == HardLink)
            std::filesystem::create_hard_link(victim, name);
        ZES_setenv("TEMP", temp.path().c_str());
        ZE_ERRLOG log = {};
        std::string err;
        {
            // The open and the print both run under the capture, because a refused file leaves two
            // texts on standard error: the notice naming the file and the message itself.
            ZelStderrCapture cap;
            ZES_errlog_open_io(&log, (home.path() + "/missing").c_str(), "fb.log", c.mode);
            ZES_print_zelerr(&log, 0, "x\n");
            err = cap.text();
        }
        ZES_errlog_close(&log);
        ZES_unsetenv("TEMP");
        EXPECT_EQ(ZelTestDir::read(victim), "precious\n");
        if (c.opens) {
            EXPECT_EQ(ZelTestDir::read(name), c.expected);
            struct stat st;
            // lstat does not follow links, so the check for a regular file speaks of the name
            // itself and not of something it points to.
            ASSERT_EQ(lstat(name.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // The mode is compared only where the log created the file; a file planted by the test
            // has whatever mode the test gave it.
            if (c.plant == None) {
                EXPECT_EQ(st.st_mode & 0777, 0600u);
            }
            EXPECT_EQ(err, "");
        } else {
            // Refused: the message goes to standard error instead.
            EXPECT_EQ(err, "Unable to open error log file " + name + " \nx\n\n");
        }
    }
}

TEST(ZelErrlog, VerboseOnlyMessages) {
    // Cleared first, so that a value inherited from the shell cannot make the hidden message
    // appear. The second argument of ZES_print_zelerr decides: 0 prints in any case, 1 only when
    // verbose.
    ZES_unsetenv("ZELVERBOSE");
    {
        ZelStderrCapture err;
        ZES_print_zelerr(nullptr, 1, "hidden");
        ZES_print_zelerr(nullptr, 0, "shown %s", "now");
        // The format had no newline; on standard error one is added after the message. Files get
        // the text as it is given.
        EXPECT_EQ(err.text(), "shown now\n");
    }
    ZelLogFixture f;
    ZES_print_zelerr(&f.log, 1, "quiet\n");
    // For a log with a file its own verbose field is enough, and it takes effect between two
    // messages of an open log. For a null log the test switches the environment variable instead.
    f.log.verbose = 1;
    ZES_print_zelerr(&f.log, 1, "loud\n");
    EXPECT_EQ(f.text(), "\xEF\xBB\xBF\nloud\n");
    ZES_setenv("ZELVERBOSE", "1");
    {
        ZelStderrCapture err;
        ZES_print_zelerr(nullptr, 1, "verbose");
        EXPECT_EQ(err.text(), "verbose\n");
    }
    ZES_unsetenv("ZELVERBOSE");
}

TEST(ZelErrlog, FormatterConversions) {
    ZelLogFixture f;
    const WCHAR name[] = u"Gr\u00fc\u00dfe";
    // Arguments are consumed strictly in order, so a conversion that takes too many or too few
    // spoils those after it. %K prints just the first character of its wide string, %*d takes 4 as
    // the width and 9 as the value, and null strings print as nothing. The unknown %q is copied
    // and takes no argument, and a backslash keeps %d from being expanded, so the 11 goes unused.
    ZES_print_zelerr(&f.log, 0, "%s|%5d|%-3c|%x|%.2f|%lld|%I64d|%U|%K|%%|%*d|%s|%U|%q|\\%d\n",
                     "abc", 42, 'z', 255u, 3.14159, 1234567890123LL, -5LL, name, name, 4, 9,
                     static_cast<const char*>(nullptr), static_cast<const WCHAR*>(nullptr), 11);
    // The literal is split after \x9F because the following "e" is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    EXPECT_EQ(f.text(), "\xEF\xBB\xBF\nabc|   42|z  |ff|3.14|1234567890123|-5|Gr\xC3\xBC\xC3\x9F"
                        "e|G|%|   9|||%q|\\%d\n");
}

TEST(ZelErrlog, UnicodeOnStandardErrorUsesTheCodePage) {
    ZelStderrCapture err;
    const WCHAR name[] = u"\u00e9";
    ZES_print_zelerr(nullptr, 0, "[%U]", name);
    // The process code page of the test run is ISO8859-1 unless LANG names
    // another; either way the text is not UTF-8 unless the code page is.
    std::string t = err.text();
    // The character U+00E9 is the two bytes C3 A9 in UTF-8 and the single byte E9 in ISO8859-1, so
    // the output shows which conversion was used.
    if (std::strcmp(ZES_process_codepage(), "UTF-8") == 0)
        EXPECT_EQ(t, "[\xC3\xA9]\n");
    else
        EXPECT_EQ(t, "[\xE9]\n");
}

TEST(ZelErrlog, Banner) {
    ZelTestDir d;
    std::string p = d.file("banner");
    FILE* f = std::fopen(p.c_str(), "w");
    ZES_print_banner(f, "release", "zeladmin");
    // A null release prints as empty text, but the space before it stays, which is why the
    // expected line ends in "9.2 " with a blank.
    ZES_print_banner(f, nullptr, "zeladmin");
    // Closing flushes the stream; the text is read back through the file name and could be
    // incomplete before that.
    std::fclose(f);
    std::string rule(53, '-');
    EXPECT_EQ(ZelTestDir::read(p),
              "\nVelZEL 9.2 release\nzeladmin \t Administration Utility\n" + rule +
                  "\n\nVelZEL 9.2 \nzeladmin \t Administration Utility\n" + rule + "\n");
}

TEST(ZelErrlogDeathTest, AssertAborts) {
    // The statement runs in a child process, whose standard error is matched against the text as a
    // regular expression. GoogleTest runs suites named with DeathTest before the others, so the
    // fork happens before other tests have started threads.
    EXPECT_DEATH(_ZE_Assert("x > 0", 17), "Assertion failed: x > 0 line: 17");
}

TEST(ZelBuffer, HeapAndMappedBlocks) {
    EXPECT_EQ(ZES_buffer_alloc(0), nullptr);
    // 4095 and 4096 lie on either side of a boundary, so a block just below it and one exactly on
    // it are both tried.
    for (size_t size : {size_t(1), size_t(4095), size_t(4096), size_t(100000)}) {
        unsigned char* p = static_cast<unsigned char*>(ZES_buffer_alloc(size));
        ASSERT_NE(p, nullptr) << size;
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(p[i], 0) << size;
        // Writing the last byte shows that the block is writable over its full size, not only
        // readable as zeros.
        p[size - 1] = 1;
        EXPECT_EQ(ZES_buffer_free(p, size), 0) << size;
    }
    EXPECT_EQ(ZES_buffer_free(nullptr, 10), -65);
    int x;
    // The address is of a local variable and not of an allocated block, so the zero size has to be
    // refused before anything is released.
    EXPECT_EQ(ZES_buffer_free(&x, 0), -66);
}
