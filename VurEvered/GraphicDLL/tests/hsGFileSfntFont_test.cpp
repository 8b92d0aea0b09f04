/*
 * Checks the face that reads its tables through an open stream, using the buffered reader as
 * reference, together with the chunk pool that both kinds of face offer. Small fonts are built in
 * memory, written to a temporary directory and opened through openFace, which hands the stream to
 * the face. Failure tests route the library's reads through injectedRead, steered by two globals
 * that OwnStreams arms and disarms. An OwnStreams object therefore has to exist before the face is
 * opened and outlive it. Errors are sticky state on the face, read back through LastError and
 * LastOSError.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "COruUString.h"
#include "GlTestUtil.h"
#include "hsGBufferSfntFont.h"
#include "hsGFileSfntFont.h"
#include "hsGFontList.h"
#include "kellstreamio.h"

using namespace gltest;

namespace {

std::u16string u16FileSfntFont(const std::string& s) {
    COruUString u(s.c_str(), "UTF-8");
    return std::u16string(u.getBuffer(), size_t(u.length()));
}

// The buffer starts uninitialised, so this relies on GetName writing a terminated string even when
// the lookup fails; callers then see an empty name.
std::u16string nameOfFileSfntFont(hsGFont& f, int kind) {
    UChar buf[hsGFontList::kNameUnits];
    f.GetName(kind, buf);
    return buf;
}

// The stream passes to the face, whose destructor closes it, so callers must not close it
// themselves. A file that cannot be opened gives null, which callers assert on.
hsGFileSfntFont* openFace(const std::string& path) {
    OruFile* file = veloru_fopen(path.c_str(), "rb");
    return file ? new hsGFileSfntFont(file) : nullptr;
}

// Builds a bold italic face with two tables. The 10000 bytes of "zbig" make it too large for a
// standard pool block and leave room for cuts inside it. Its bytes step by 7 modulo 256, so byte
// 37 is 259 - 256 = 3 and neighbouring bytes differ, which exposes data read from a wrong offset.
std::vector<uint8_t> smallFace() {
    std::vector<NameRec> recs = {{3, 1, 1033, 1, u"Small"},
                                 {3, 1, 1033, 2, u"Bold Italic"},
                                 {3, 1, 1033, 4, u"Small Bold Italic"},
                                 {3, 1, 1033, 6, u"Small-BoldItalic"}};
    std::vector<uint8_t> big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7);
    return sfnt({{"name", nameTable(recs)}, {"zbig", big}});
}

// Failure injection for the utility library's own streams: the Nth read(2)
// fails with EIO (or reports the end of the file when `eof` is set).
int gReadsLeft = -1;
// Read only when the counter fires; it chooses between an early end of file and EIO.
bool gReadEof = false;
ssize_t injectedRead(int fd, void* buf, size_t n) {
    // The counter is tested before it is decremented. Starting from 2, two reads pass, the third
    // fails and leaves -1, which turns injection off, so later reads reach the file again. A
    // negative start means no failure at all.
    if (gReadsLeft >= 0 && gReadsLeft-- == 0) {
        if (gReadEof)
            return 0;
        errno = EIO;
        return -1;
    }
    return ::read(fd, buf, n);
}

// Own (buffered) streams with the read seam installed for the scope.
struct OwnStreams {
    explicit OwnStreams(int failAt, bool eof = false) {
        // The library's own streams are selected first because the read seam applies to them. The
        // counters are set before the seam goes in, so the first injected read already sees them.
        veloru_useOrufileRtns(1, 1);
        gReadsLeft = failAt;
        gReadEof = eof;
        veloru_setStreamSysCalls(injectedRead, nullptr);
    }
    // Undoes the setup even when a fatal assertion leaves the test early, so later tests get plain
    // reads and the default stream routines.
    ~OwnStreams() {
        veloru_setStreamSysCalls(nullptr, nullptr);
        gReadsLeft = -1;
        veloru_useOrufileRtns(0, 1);
    }
};

} // namespace

TEST(hsGFileSfntFont, ReadsTheSameFaceAsTheBufferedReader) {
    const char* files[] = {"DejaVuSans.ttf", "DejaVuSerif-BoldItalic.ttf",
                           "DejaVuSansMono-Oblique.ttf"};
    // "nope" is deliberately absent: both readers have to agree on a failed lookup as well as on
    // the tables that exist.
    const char* tags[] = {"head", "hhea", "maxp", "name", "cmap", "glyf", "loca",
                          "OS/2", "post", "hmtx", "GSUB", "GPOS", "nope"};
    for (const char* name : files) {
        const std::string path = dejavu(name);
        if (!fileExists(path))
            GTEST_SKIP() << "DejaVu fonts are not installed";
        SCOPED_TRACE(name);
        hsGBufferSfntFont buffered(u16FileSfntFont(path));
        std::unique_ptr<hsGFileSfntFont> file(openFace(path));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->GetType(), buffered.GetType());
        EXPECT_EQ(file->GetDataLength(), buffered.GetDataLength());
        for (int kind = 0; kind < 4; ++kind)
            EXPECT_EQ(nameOfFileSfntFont(*file, kind), nameOfFileSfntFont(buffered, kind)) << kind;
        EXPECT_EQ(file->GetStyle(), buffered.GetStyle());
        EXPECT_TRUE(file->MatchName(hsGFontList::kFullName, buffered.FullName().c_str(), -1));
        for (const char* tag : tags) {
            std::vector<uint8_t> a, b;
            const uint32_t t = hsGSfntFont::Tag(tag);
            EXPECT_EQ(file->FindTable(t, a), buffered.FindTable(t, b)) << tag;
            EXPECT_EQ(a, b) << tag;
            EXPECT_EQ(file->FindTableSize(t), buffered.FindTableSize(t)) << tag;
        }
        hsGFont::Data d = file->GetData();
        ASSERT_TRUE(d);
        EXPECT_EQ(*d, readFile(path));
        // No error may be left standing at the end, although "nope" was looked up: a table that is
        // not there is an ordinary answer, not a read failure.
        EXPECT_EQ(file->LastError(), hsGChunkStorageSfntFont::kNoError);
    }
}

TEST(hsGChunkStorageSfntFont, PoolSharesBlocksAndIsEmptiedByReleaseSelf) {
    TempDir dir;
    const std::vector<uint8_t> bytes = smallFace();
    writeFile(dir.file("s.ttf"), bytes);
    std::unique_ptr<hsGFileSfntFont> f(openFace(dir.file("s.ttf")));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->PoolBlockCount(), 0u);

    // Small chunks share one block and hold the file's bytes.
    const uint8_t* a = f->ReadChunk(0, 12);
    const uint8_t* b = f->ReadChunk(100, 300);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 12),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
    EXPECT_EQ(std::vector<uint8_t>(b, b + 300),
              std::vector<uint8_t>(bytes.begin() + 100, bytes.begin() + 400));
    EXPECT_EQ(f->PoolBlockCount(), 1u);
    // 12 + 300 = 312: the count covers the bytes asked for, with no padding added for these two
    // chunks.
    EXPECT_EQ(f->PoolBytesInUse(), 312u);

    // A chunk larger than a block gets a block of its own; the next small
    // one still fits the first block.
    const uint8_t* big = f->ReadChunk(0, 9000);
    ASSERT_TRUE(big);
    EXPECT_EQ(big[8999], bytes[8999]);
    EXPECT_EQ(f->PoolBlockCount(), 2u);
    ASSERT_TRUE(f->ReadChunk(4, 4));
    EXPECT_EQ(f->PoolBlockCount(), 2u);
    // Filling the first block opens a second standard one.
    ASSERT_TRUE(f->ReadChunk(0, 4000));
    EXPECT_EQ(f->PoolBlockCount(), 3u);

    // ReleaseSelf empties the pool, keeping one block that is reused.
    f->ReleaseSelf();
    EXPECT_EQ(f->PoolBytesInUse(), 0u);
    EXPECT_EQ(f->PoolBlockCount(), 1u);
    const uint8_t* again = f->ReadChunk(0, 12);
    ASSERT_TRUE(again);
    EXPECT_EQ(again[0], bytes[0]);
    EXPECT_EQ(f->PoolBlockCount(), 1u);

    // A name lookup ends with the use count at zero, which empties it.
    EXPECT_EQ(nameOfFileSfntFont(*f, hsGFontList::kFullName), u"Small Bold Italic");
    EXPECT_EQ(f->PoolBytesInUse(), 0u);
}

TEST(hsGChunkStorageSfntFont, ChunksOutsideTheFileAllocateNothing) {
    TempDir dir;
    const std::vector<uint8_t> bytes = smallFace();
    writeFile(dir.file("s.ttf"), bytes);
    std::unique_ptr<hsGFileSfntFont> f(openFace(dir.file("s.ttf")));
    ASSERT_TRUE(f);
    const uint32_t n = uint32_t(bytes.size());
    // Ranges around the end of a file of n bytes. Zero bytes at offset n are accepted and give a
    // non-null pointer, while offset n + 1 is refused even for zero bytes. In the last case
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a check on the plain sum would let it
    // through.
    struct Case {
        uint32_t offset, length;
        bool ok;
    } cases[] = {{0, n, true},
                 {n, 0, true},
                 {n - 1, 1, true},
                 {n - 1, 2, false},
                 {n + 1, 0, false},
                 {0, n + 1, false},
                 {0, 0xFFFFFFFFu, false},
                 {0xFFFFFFFFu, 1, false},
                 {0xFFFFFFF0u, 0x20, false}};
    for (const Case& c : cases) {
        // Emptying the pool first gives each case a baseline of zero bytes in use, so a refused
        // chunk that still took memory would show.
        f->ReleaseSelf();
        const size_t blocks = f->PoolBlockCount();
        // Clears what the previous case left, so the error checked below belongs to this one.
        f->ClearError();
        const uint8_t* p = f->ReadChunk(c.offset, c.length);
        EXPECT_EQ(p != nullptr, c.ok) << c.offset << "+" << c.length;
        std::vector<uint8_t> dst(16);
        if (!c.ok) {
            EXPECT_EQ(f->LastError(), hsGChunkStorageSfntFont::kBadOffsetLength);
            EXPECT_EQ(f->PoolBlockCount(), blocks);
            EXPECT_EQ(f->PoolBytesInUse(), 0u);
            // GetChunk is tried only when the length fits the 16-byte destination, so that the
            // test itself stays in bounds should a range be wrongly accepted.
            if (c.length <= dst.size()) {
                EXPECT_FALSE(f->GetChunk(c.offset, c.length, dst.data()));
            }
        }
    }
    // The range is good here; the null destination alone makes the call fail.
    EXPECT_FALSE(f->GetChunk(0, 4, nullptr));
}

TEST(hsGChunkStorageSfntFont, BufferedFacesHaveThePoolToo) {
    TempDir dir;
    const std::vector<uint8_t> bytes = smallFace();
    writeFile(dir.file("s.ttf"), bytes);
    hsGBufferSfntFont f(u16FileSfntFont(dir.file("s.ttf")));
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.FullName(), u"Small Bold Italic");
    EXPECT_EQ(f.GetStyle(), hsGFontList::kBoldItalic);
    // The last eight bytes are readable, but nine from the same offset run one byte past the end
    // and are refused below.
    const uint8_t* p = f.ReadChunk(uint32_t(bytes.size()) - 8, 8);
    ASSERT_TRUE(p);
    EXPECT_EQ(p[7], bytes.back());
    EXPECT_FALSE(f.ReadChunk(uint32_t(bytes.size()) - 8, 9));
    f.ReleaseSelf();
    EXPECT_EQ(f.PoolBytesInUse(), 0u);
}

TEST(hsGFileSfntFont, TruncatedFilesGiveErrorsNotCrashes) {
    TempDir dir;
    const std::vector<uint8_t> good = smallFace();
    // Cut at every interesting place: inside the offset table, the
    // directory, the name table and the large table.
    const size_t cuts[] = {0, 5, 12, 20, 40, 60, 100, good.size() - 5000, good.size() - 1};
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        writeFile(dir.file("t.ttf"), std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
        std::unique_ptr<hsGFileSfntFont> f(openFace(dir.file("t.ttf")));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetDataLength(), long(cut));
        std::vector<uint8_t> t;
        // Even with a single byte missing the table is refused as a whole, and the vector stays
        // empty instead of receiving the part that exists.
        EXPECT_FALSE(f->FindTable(hsGSfntFont::Tag("zbig"), t));
        EXPECT_TRUE(t.empty() || cut == good.size());
        nameOfFileSfntFont(*f, hsGFontList::kFullName); // whatever is left, never out of bounds
        f->GetStyle();
    }

    // The file shrinks under an open face: later reads are refused.
    writeFile(dir.file("t.ttf"), good);
    std::unique_ptr<hsGFileSfntFont> f(openFace(dir.file("t.ttf")));
    ASSERT_TRUE(f);
    EXPECT_EQ(nameOfFileSfntFont(*f, hsGFontList::kFullName), u"Small Bold Italic");
    // The face stays open and has already answered one lookup, so a length remembered from then
    // would be wrong now. The checks below need the current size: 180 + 64 = 244 lies beyond 200.
    ASSERT_EQ(truncate(dir.file("t.ttf").c_str(), 200), 0);
    std::vector<uint8_t> t;
    EXPECT_FALSE(f->FindTable(hsGSfntFont::Tag("zbig"), t));
    EXPECT_EQ(f->GetDataLength(), 200);
    uint8_t buf[64];
    EXPECT_FALSE(f->GetChunk(180, 64, buf));
    EXPECT_EQ(f->LastError(), hsGChunkStorageSfntFont::kBadOffsetLength);
    // Either answer is accepted, no data or exactly the 200 bytes left, but not a buffer of the
    // old size.
    EXPECT_FALSE(f->GetData() && f->GetData()->size() != 200);
}

TEST(hsGFileSfntFont, FailedReadsAreOperatingSystemErrors) {
    TempDir dir;
    writeFile(dir.file("s.ttf"), smallFace());
    // The Nth read of the file fails (EIO) or ends early (a short read):
    // each time the failure is reported, and a lookup that gets past it
    // gives the right answer.
    for (bool eof : {false, true}) {
        bool reachedEnd = false;
        int failures = 0;
        // Each pass moves the failure one read further until a run finishes without meeting it.
        // The limit of 50 stops the loop if that never happens, and the check on reachedEnd then
        // fails.
        for (int n = 0; n < 50 && !reachedEnd; ++n) {
            SCOPED_TRACE(testing::Message() << "read " << n << (eof ? " ends early" : " fails"));
            // Declared before the face so that it is destroyed after it: the stream is closed
            // while the library's own routines are still selected.
            OwnStreams seam(n, eof);
            std::unique_ptr<hsGFileSfntFont> f(openFace(dir.file("s.ttf")));
            ASSERT_TRUE(f);
            const std::u16string full = nameOfFileSfntFont(*f, hsGFontList::kFullName);
            std::vector<uint8_t> big;
            const bool gotBig = f->FindTable(hsGSfntFont::Tag("zbig"), big);
            // A counter still at zero or above means the failing read was not reached. With n = 5
            // and three reads made it stands at 2; once the failure fires it is -1.
            if (gReadsLeft >= 0) { // the failure was never reached
                reachedEnd = true;
                EXPECT_EQ(full, u"Small Bold Italic");
                EXPECT_TRUE(gotBig);
                EXPECT_EQ(f->LastError(), hsGChunkStorageSfntFont::kNoError);
                continue;
            }
            ++failures;
            EXPECT_EQ(f->LastError(), hsGChunkStorageSfntFont::kOSError);
            // An early end of file sets no errno, so it is reported as -1, whereas a failed read
            // passes on its EIO.
            EXPECT_EQ(f->LastOSError(), eof ? -1 : EIO);
            // One failure may spoil one lookup and leave the other intact. Each result may be
            // missing or complete, but not partial.
            EXPECT_TRUE(full.empty() || full == u"Small Bold Italic");
            EXPECT_TRUE(!gotBig || big.size() == 10000);
        }
        EXPECT_TRUE(reachedEnd);
        EXPECT_GT(failures, 0);
    }
}

TEST(hsGFileSfntFont, FailedSeekAndTellAreOperatingSystemErrors) {
    // A pipe cannot seek: the length is unknown and nothing is read.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The bytes wait in the pipe and the write end is closed, so a plain read would succeed
    // without blocking. The refusals below thus come from the unknown length.
    ASSERT_EQ(write(fds[1], "true", 4), 4);
    close(fds[1]);
    OruFile* file = veloru_fdopen(fds[0], "rb");
    ASSERT_TRUE(file);
    hsGFileSfntFont f(file);
    EXPECT_EQ(f.GetDataLength(), -1);
    EXPECT_EQ(f.LastError(), hsGChunkStorageSfntFont::kOSError);
    EXPECT_EQ(f.LastOSError(), ESPIPE);
    uint8_t buf[4];
    EXPECT_FALSE(f.GetChunk(0, 4, buf));
    EXPECT_FALSE(f.ReadChunk(0, 4));
    EXPECT_EQ(nameOfFileSfntFont(f, hsGFontList::kFullName), u"");
    EXPECT_FALSE(f.GetData());

    // No file at all.
    hsGFileSfntFont none(nullptr);
    // A null stream is reported like a bad descriptor, and GetStyle still answers 0 instead of
    // using the pointer.
    EXPECT_EQ(none.GetDataLength(), -1);
    EXPECT_EQ(none.LastError(), hsGChunkStorageSfntFont::kOSError);
    EXPECT_EQ(none.LastOSError(), EBADF);
    EXPECT_EQ(none.GetStyle(), 0);
}

TEST(hsGFileSfntFont, DestructorClosesTheFile) {
    TempDir dir;
    writeFile(dir.file("s.ttf"), smallFace());
    // The raw descriptor is kept beside the stream so that fcntl can tell later whether it is
    // still open.
    const int fd = open(dir.file("s.ttf").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        // The face reports the type it was given, while its names still come from the same tables.
        hsGFileSfntFont f(veloru_fdopen(fd, "rb"), 0x4F54544Fu /* 'OTTO' */);
        EXPECT_EQ(f.GetType(), 0x4F54544Fu);
        EXPECT_EQ(nameOfFileSfntFont(f, hsGFontList::kFamilyName), u"Small");
        EXPECT_NE(fcntl(fd, F_GETFD), -1);
    }
    // Nothing may open a file between the end of the scope and this call, or the number could be
    // reused and look open. errno is read straight afterwards for the same reason.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}
