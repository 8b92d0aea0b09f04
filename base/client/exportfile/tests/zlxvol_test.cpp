// Export volumes: the bytes of a volume header, volume sets and their
// names, reading across volumes, and the refusal of bad headers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ZelTestDir.h"
#include "ZlxTestFile.h"

namespace {

// Byte i is (i * 7 + 3) mod 256, so the pattern repeats every 256 bytes. A volume of 4080 data
// bytes is not a multiple of 256, so neighbouring volumes start at different points of the pattern
// and a skipped or repeated volume shows up in a comparison.
std::vector<char> zvtData(size_t n) {
    std::vector<char> d(n);
    for (size_t i = 0; i < n; ++i)
        d[i] = static_cast<char>((i * 7 + 3) & 0xff);
    return d;
}

// Writes n bytes of data into a file and closes it.
void zvtWrite(const std::string& name, LONG release, int64_t volume_size, size_t n) {
    ZlxTestFile f;
    ASSERT_EQ(0, f.create(name, release, volume_size));
    std::vector<char> d = zvtData(n);
    if (n > 0) {
        // XDR pads opaque data to a multiple of four bytes. The callers pass multiples of four, so
        // the file sizes they expect contain no padding. Success is 1 here, while create and close
        // answer 0.
        ASSERT_EQ(1, XDRBUF_opaque(f.stream(), d.data(), static_cast<int>(n)));
    }
    ASSERT_EQ(0, f.close());
}

// The 20 bytes are the magic, the release digits 9, 2, 0, the variant 10, the kind at offset 8,
// the index order flag at 10, the build at 11 and the volume number ending at 19.
const std::string kZvtHeader =
    zlxBytes({'Z', 'E', 'L', 'X', 9, 2, 0, 10, 'S', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});

TEST(ZlxVolumes, ASingleFileIsItsHeaderAndTheStream) {
    ZelTestDir dir;
    std::string name = dir.file("one.zlx");
    {
        ZlxTestFile f;
        ASSERT_EQ(0, f.create(name, 920));
        // Four different bytes, so that the comparison below also proves the big-endian order in
        // the file.
        LONG v = 0x01020304;
        ASSERT_EQ(1, XDRBUF_long(f.stream(), &v));
        char text[] = "ab";
        char* p = text;
        // A string is stored as a four-byte length, its characters and zero padding up to four
        // bytes: "ab" becomes 0 0 0 2 'a' 'b' 0 0.
        ASSERT_EQ(0, ZLXVOL_xdr_string(f.vol(), &p, 2));
        ASSERT_EQ(0, f.close());
    }
    EXPECT_EQ(zlxBytes({'Z', 'E', 'L', 'X', 9, 2, 0, 10, 'S', 0, 0, 1, 0,   0,   0, 0,
                        0,   0,   0,   0,   1, 2, 3, 4,  0,   0, 0, 2, 'a', 'b', 0, 0}),
              ZelTestDir::read(name));
    ZlxTestFile r;
    ASSERT_EQ(0, r.open(name));
    EXPECT_EQ(920, r.vol()->version.release);
    // Release 920 followed by the two-digit build from the header: 920 * 100 + 1.
    EXPECT_EQ(92001, r.vol()->version.release_code);
    LONG v = 0;
    ASSERT_EQ(1, XDRBUF_long(r.stream(), &v));
    EXPECT_EQ(0x01020304, v);
    char text[8] = {};
    char* p = text;
    // The limit is 7 for a buffer of 8, which leaves room for the terminating zero.
    ASSERT_EQ(0, ZLXVOL_xdr_string(r.vol(), &p, 7));
    EXPECT_STREQ("ab", text);
    // The end of a single file: the read callback answers 0.
    char more[4];
    EXPECT_EQ(0, ZLXVOL_readn(r.vol(), more, 4));
    // Starting from -1 shows that the call really stores both results.
    int volume = -1;
    int64_t pos = -1;
    EXPECT_EQ(0, ZLXVOL_getpos(r.vol(), &volume, &pos));
    EXPECT_EQ(0, volume);
    EXPECT_EQ(0, pos);
}

TEST(ZlxVolumes, SpatialIndexOrderAndOlderReleasesInTheHeader) {
    ZelTestDir dir;
    struct Case {
        LONG release;
        std::string header;
    } cases[] = {
        {302, zlxBytes({'Z', 'E', 'L', 'X', 3, 0, 2, 10})},
        {812, zlxBytes({'Z', 'E', 'L', 'X', 8, 1, 2, 10, 'S', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0})},
        {900, zlxBytes({'Z', 'E', 'L', 'X', 9, 0, 0, 10, 'S', 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        std::string name = dir.file("f" + std::to_string(c.release));
        {
            ZlxTestFile f;
            // The option has to be set before create receives it. It appears as the 1 at offset 10
            // in the 20-byte headers; the 8-byte header of 302 has no place for it.
            ASSERT_EQ(0, ZE_zlxinfo_set_spatial_idxord(f.options(), 1));
            // A 3.0 file is one file even with a volume size.
            ASSERT_EQ(0, f.create(name, c.release, c.release == 302 ? 4096 : 0));
            LONG v = 7;
            ASSERT_EQ(1, XDRBUF_long(f.stream(), &v));
            ASSERT_EQ(0, f.close());
        }
        // The value 7 directly after the header shows where the data begins: at offset 8 for
        // release 302, at offset 20 for the others.
        EXPECT_EQ(c.header + zlxBytes({0, 0, 0, 7}), ZelTestDir::read(name));
    }
}

TEST(ZlxVolumes, AVolumeSetIsCutAtTheVolumeSizeAndReadsBackWhole) {
    ZelTestDir dir;
    std::string name = dir.file("dump.000");
    // 4097 becomes 4100: 20 header bytes and 4080 data bytes a volume.
    zvtWrite(name, 920, 4097, 10000);
    EXPECT_EQ(4100u, std::filesystem::file_size(dir.file("dump.000")));
    EXPECT_EQ(4100u, std::filesystem::file_size(dir.file("dump.001")));
    // Two full volumes take 8160 of the 10000 bytes, so the last one holds 1840 and is 1860 bytes
    // long with its header.
    EXPECT_EQ(20u + 10000 - 2 * 4080, std::filesystem::file_size(dir.file("dump.002")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("dump.003")));
    std::string second = ZelTestDir::read(dir.file("dump.001"));
    EXPECT_EQ(zlxBytes({'Z', 'E', 'L', 'X', 9, 2, 0, 10, 'V', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}),
              second.substr(0, 20));
    // The kind byte is 'M' in the first volume of a set, 'V' in the later ones and 'S' in a file
    // that stands alone.
    EXPECT_EQ('M', ZelTestDir::read(dir.file("dump.000"))[8]);

    ZlxTestFile r;
    // Opening the first volume is enough; the reader finds the following ones by their names as
    // the data runs out.
    ASSERT_EQ(0, r.open(name));
    EXPECT_TRUE(r.vol()->multi_volume);
    std::vector<char> got(10000);
    ASSERT_EQ(1, XDRBUF_opaque(r.stream(), got.data(), 10000));
    EXPECT_EQ(zvtData(10000), got);
    // Past the last volume of a set the read callback fails.
    char more[4];
    EXPECT_EQ(-1, ZLXVOL_readn(r.vol(), more, 4));
}

TEST(ZlxVolumes, DataEndingAtAVolumeBoundaryMakesNoEmptyVolume) {
    ZelTestDir dir;
    // 8160 bytes fill exactly two volumes, so reaching the boundary must not open a third one
    // until more data arrives.
    zvtWrite(dir.file("edge"), 920, 4100, 2 * 4080);
    EXPECT_TRUE(std::filesystem::exists(dir.file("edge.001")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("edge.002")));
}

TEST(ZlxVolumes, VolumeOneThousandHasFourDigits) {
    ZelTestDir dir;
    // 4096 is already a multiple of four and leaves 4076 data bytes a volume. Volumes 0 to 999 are
    // filled, and the extra 4 bytes force volume 1000.
    zvtWrite(dir.file("big"), 920, 4096, 1000 * 4076 + 4);
    EXPECT_TRUE(std::filesystem::exists(dir.file("big.999")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("big.1000")));
    ZlxTestFile r;
    // The set was created as "big" without a suffix, and its first volume got ".000" appended. A
    // name that already ends in ".000", like "dump.000" above, is kept.
    ASSERT_EQ(0, r.open(dir.file("big.000")));
    std::vector<char> got(1000 * 4076 + 4);
    ASSERT_EQ(1, XDRBUF_opaque(r.stream(), got.data(), static_cast<int>(got.size())));
    EXPECT_EQ(zvtData(got.size()), got);
}

TEST(ZlxVolumes, BadHeadersAreRefusedWithTheirCodes) {
    ZelTestDir dir;
    auto header = [](int major, int minor, int patch, int variant, char kind, int build,
                     int number) {
        return zlxBytes({'Z', 'E',   'L', 'X', major, minor, patch, variant, kind, 0,
                         0,   build, 0,   0,   0,     0,     0,     0,       0,    number});
    };
    // The rc is what open must answer, and the last rows expect 0: an unknown magic, release 2.1.1
    // and a development build are accepted. Kind 'V' gives -156 with volume number 0 but -315 with
    // number 1.
    struct Case {
        const char* what;
        std::string bytes;
        int rc;
    } cases[] = {
        {"three bytes", "ZEL", -156},
        {"seven bytes", zlxBytes({'Z', 'E', 'L', 'X', 9, 2, 0}), -156},
        {"no kind", zlxBytes({'Z', 'E', 'L', 'X', 9, 2, 0, 10, 'S', 0}), -156},
        {"no volume number", header(9, 2, 0, 10, 'S', 1, 0).substr(0, 18), -156},
        {"release 9.3", header(9, 3, 0, 10, 'S', 1, 0), -156},
        {"release 9.1", header(9, 1, 0, 10, 'S', 1, 0), -156},
        {"variant in house", header(9, 2, 0, 2, 'S', 1, 0), -156},
        {"variant 0", header(9, 2, 0, 0, 'S', 1, 0), -156},
        {"build 2 of 9.2", header(9, 2, 0, 10, 'S', 2, 0), -282},
        {"first volume of kind V", header(9, 2, 0, 10, 'V', 1, 0), -156},
        {"a single file numbered 1", header(9, 2, 0, 10, 'V', 1, 1), -315},
        {"release 3.0.3", zlxBytes({'Z', 'E', 'L', 'X', 3, 0, 3, 10}), -156},
        {"release 4.0", zlxBytes({'Z', 'E', 'L', 'X', 4, 0, 0, 10}), -156},
        {"release 3.0.2 invalid variant", zlxBytes({'Z', 'E', 'L', 'X', 3, 0, 2, 5}), -156},
        {"release 2.1.1", zlxBytes({'Z', 'E', 'L', 'X', 2, 1, 1, 10}), 0},
        {"another magic", header(9, 2, 0, 10, 'S', 1, 0).replace(0, 4, "ABCD"), 0},
        {"development 8.1.0", header(8, 1, 0, 1, 'S', 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file; the reader of the previous case has been destroyed
        // by then.
        std::string name = dir.write("bad", c.bytes);
        ZlxTestFile r;
        EXPECT_EQ(c.rc, r.open(name));
    }
    ZlxTestFile missing;
    EXPECT_EQ(-1, missing.open(dir.file("none")));
}

TEST(ZlxVolumes, ABrokenOrMissingLaterVolumeEndsTheData) {
    ZelTestDir dir;
    for (int broken = 0; broken < 3; ++broken) {
        SCOPED_TRACE(broken);
        // Writing the whole set again in each round restores what the previous round removed or
        // damaged.
        zvtWrite(dir.file("set.000"), 920, 4096, 3 * 4076);
        std::string v2 = ZelTestDir::read(dir.file("set.002"));
        if (broken == 0)
            std::filesystem::remove(dir.file("set.001"));
        else if (broken == 1)
            dir.write("set.002", v2.replace(19, 1, 1, '\3')); // says volume 3
        else
            dir.write("set.002", v2.replace(8, 1, 1, 'S'));
        ZlxTestFile r;
        // Open succeeds in all three rounds because the damage lies in later volumes, which are
        // checked when the reading reaches them.
        ASSERT_EQ(0, r.open(dir.file("set.000")));
        std::vector<char> got(3 * 4076);
        // The read asks for all three volumes at once and must fail as a whole, even though 4076
        // bytes in round 0, or 8152 in the others, were good.
        EXPECT_EQ(0, XDRBUF_opaque(r.stream(), got.data(), static_cast<int>(got.size())));
    }
}

TEST(ZlxVolumes, ReleasesAndModesTheObjectRefuses) {
    ZelTestDir dir;
    ZlxTestFile f;
    ZLXVOLINFO* vol = nullptr;
    // A null pointer argument gives -65; an empty name or an unknown mode gives -66.
    EXPECT_EQ(-65, ZLXVOLINFO_create(nullptr, "x", 0, 2, 65536, f.options()));
    EXPECT_EQ(-66, ZLXVOLINFO_create(&vol, "", 0, 2, 65536, f.options()));
    EXPECT_EQ(-66, ZLXVOLINFO_create(&vol, "x", 0, 4, 65536, f.options()));
    EXPECT_EQ(-65, ZLXVOLINFO_create(&vol, "x", 0, 2, 65536, nullptr));
    ASSERT_EQ(0, f.create(dir.file("w"), 920));
    ZLXVERSION v;
    ASSERT_EQ(0, ZES_zlxversion_make(&v, 920, 10));
    v.release = 301;
    EXPECT_EQ(-66, ZLXVOLINFO_set_zlxversion(f.vol(), &v));
    // Positioning is refused on a file being written; it needs update mode, as the next test
    // shows.
    EXPECT_EQ(-1, ZLXVOL_setpos(f.vol(), 0, 0));
    EXPECT_EQ(-66, ZES_zlxversion_make(&v, 910, 10));
    EXPECT_EQ(-66, ZES_zlxversion_make(&v, 920, 7));
    LONG x = 1;
    ASSERT_EQ(1, XDRBUF_long(f.stream(), &x));
    ASSERT_EQ(0, ZLXVOL_flush(f.vol()));
    // The version is made valid again, so the -1 below comes from the data already written and not
    // from the version itself, which would give -66.
    ASSERT_EQ(0, ZES_zlxversion_make(&v, 920, 10));
    EXPECT_EQ(-1, ZLXVOLINFO_set_zlxversion(f.vol(), &v));
    int volume = -1;
    int64_t pos = 0;
    EXPECT_EQ(0, ZLXVOL_getpos(f.vol(), &volume, &pos));
    // 20 header bytes and one long of 4.
    EXPECT_EQ(24, pos);
    EXPECT_STREQ("Final", ZES_zlxfile_decode_variant(10));
    EXPECT_STREQ("Spatial_Index_Order", ZES_zlxfile_decode_variant(3));
    for (int code : {0, 5, 9, 11, -1})
        EXPECT_STREQ("Invalid_variant_code", ZES_zlxfile_decode_variant(code));
}

TEST(ZlxVolumes, UpdateModeRewritesInPlace) {
    ZelTestDir dir;
    std::string name = dir.file("upd");
    ZlxTestFile f;
    ASSERT_EQ(0, f.create(name, 920));
    for (LONG v : {1, 2, 3}) {
        ASSERT_EQ(1, XDRBUF_long(f.stream(), &v));
    }
    EXPECT_EQ(-1, ZLXVOL_set_iomode(f.vol(), ZLX_IOMODE_READ)); // an encoding stream
    ASSERT_EQ(0, ZLXVOL_set_iomode(f.vol(), ZLX_IOMODE_UPDATE));
    // Offsets count from the start of the file, header included: 20 + 4 is the second long, so 9
    // replaces the 2 and its neighbours stay.
    ASSERT_EQ(0, ZLXVOL_setpos(f.vol(), 0, 24));
    LONG v = 9;
    ASSERT_EQ(1, XDRBUF_long(f.stream(), &v));
    int volume = 0;
    int64_t pos = 0;
    EXPECT_EQ(-1, ZLXVOL_getpos(f.vol(), &volume, &pos)); // not in update mode
    ASSERT_EQ(0, f.close());
    EXPECT_EQ(kZvtHeader + zlxBytes({0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 3}), ZelTestDir::read(name));
}

// Written to standard output ("-"), in a child whose standard output is a
// file: the header once before the data, and the stream left open.
TEST(ZlxVolumes, StandardOutputGetsTheHeaderOnce) {
    ZelTestDir dir;
    std::string out = dir.file("stdout");
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_NE(-1, child);
    // The child leaves through _exit, so it does not run the exit handlers and static destructors
    // inherited from the test process. Its exit code is 2 when the redirection fails and 1 when
    // writing fails.
    if (child == 0) {
        if (std::freopen(out.c_str(), "wb", stdout) == nullptr)
            _exit(2);
        int rc = 0;
        {
            ZlxTestFile f;
            // The 12000 data bytes exceed the volume size, yet standard output cannot be split:
            // the output must stay one stream with one header of kind 'S'.
            rc = f.create("-", 920, 4096);
            for (LONG v = 1; rc == 0 && v <= 3000; ++v)
                rc = XDRBUF_long(f.stream(), &v) == 1 ? 0 : 1;
            if (rc == 0)
                rc = f.close();
        }
        // Standard output is still open.
        std::fputs("end", stdout);
        // _exit does not flush stdio buffers, so without this the text could be lost.
        std::fflush(stdout);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // WEXITSTATUS has a meaning only after a normal exit, so this check comes first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    std::string got = ZelTestDir::read(out);
    ASSERT_EQ(20u + 4 * 3000 + 3, got.size());
    EXPECT_EQ(kZvtHeader, got.substr(0, 20));
    // The last long is 3000, which is 0x0bb8, at offset 20 + 11996.
    EXPECT_EQ(zlxBytes({0, 0, 0x0b, 0xb8}), got.substr(20 + 4 * 2999, 4));
    EXPECT_EQ("end", got.substr(got.size() - 3));
}

} // namespace
