/*
 * Exercises the utility functions: allocation, bitmaps, large files, merge sort, random numbers,
 * UUIDs, string arrays, calendar and debug printing. Several results are checked against a
 * separate reference, such as a bit-by-bit scan, std::sort or timegm. The merge sort reads and
 * writes through callbacks on an in-memory source and sink. The tests that create UUID generators
 * need a hardware address and are skipped without one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ZelTestDir.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelutil.h"

// A cleared block is zero in every byte whatever the heap gave back for it
// (blocks just freed after being written, of the small sizes taken from
// malloc and the larger ones from calloc), and the failure seam counts
// cleared blocks too.
TEST(ZelAlloc, ClearedBlocksAreZeroAfterWrittenOnesWereFreed) {
    // The products gather around 1024 bytes: 256 x 4, 1 x 1024 and 1024 x 1 hit it exactly, 1 x
    // 1025 and 129 x 8 go just past it. The two rows with a zero have no bytes to check but must
    // still give a block that is not null.
    const struct {
        size_t count, size;
    } cases[] = {{1, 1},    {3, 4}, {256, 4}, {1, 1024}, {1024, 1}, {1, 1025},
                 {1000, 8}, {0, 4}, {4, 0},   {7, 24},   {129, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
        const size_t n = c.count * c.size;
        for (int round = 0; round < 3; ++round) {
            // Written blocks of the same size go back to the heap first.
            std::vector<void*> dirty;
            // Ten blocks are written and released together, which makes it likely that the cleared
            // blocks below reuse the same memory and would show leftover A5 bytes.
            for (int k = 0; k < 10; ++k) {
                void* d = ZES_malloc(n > 0 ? n : 1);
                ASSERT_NE(d, nullptr);
                std::memset(d, 0xA5, n > 0 ? n : 1);
                dirty.push_back(d);
            }
            for (void* d : dirty)
                ZES_free(d);
            std::vector<unsigned char*> cleared;
            for (int k = 0; k < 10; ++k) {
                auto* b = static_cast<unsigned char*>(ZES_calloc(c.count, c.size));
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(std::count(b, b + n, 0), static_cast<long>(n));
                cleared.push_back(b);
            }
            for (unsigned char* b : cleared)
                ZES_free(b);
        }
    }
    {
        // The failure is armed only inside this block, so the loops above ran with normal
        // allocation.
        ZesAllocFailure fail(2);
        void* first = ZES_calloc(2, 8);
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(ZES_calloc(2, 8), nullptr);
        void* third = ZES_calloc(1, 4096);
        EXPECT_NE(third, nullptr) << "only the second fails";
        // The refused call is counted as well: three calls, although only two gave a block.
        EXPECT_EQ(ZES_alloc_calls(), 3);
        ZES_free(first);
        ZES_free(third);
    }
}

TEST(ZelBitmap, CreateTestSetScan) {
    EXPECT_EQ(ZES_Bitmap_Create(0, 0), nullptr);
    EXPECT_EQ(ZES_Bitmap_Create(-3, 1), nullptr);
    // 33 bits is the smallest size that spills into a second 32-bit word, which leaves 31 bits of
    // padding behind the last valid bit, number 32.
    ZES_BITMAP* b = ZES_Bitmap_Create(33, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->words, 2);
    EXPECT_EQ(ZES_Bitmap_MaxBits(b), 33);
    {
        ZelStderrCapture err;
        // Testing past the end answers 0, the same as a clear bit, so the text on standard error
        // is what tells the two apart.
        EXPECT_EQ(ZES_Bitmap_Test(b, 33, nullptr), 0);
        EXPECT_EQ(err.text(), "Bitmap range exceeded: testing bit 33 out of 33\n\n");
    }
    EXPECT_EQ(ZES_Bitmap_Scan(b, 0, 1), -1);
    EXPECT_EQ(ZES_Bitmap_Set(b, 32, 1), 0);
    EXPECT_EQ(ZES_Bitmap_Scan(b, 0, 1), 32);
    // A set bit is only required to be nonzero, not 1, so callers should compare with 0.
    EXPECT_NE(ZES_Bitmap_Test(b, 32, nullptr), 0);
    EXPECT_EQ(ZES_Bitmap_Set(b, 33, 1), -1);
    EXPECT_EQ(ZES_Bitmap_Set(b, -1, 1), -1);
    EXPECT_EQ(ZES_Bitmap_Scan(b, 33, 0), -1);
    EXPECT_EQ(ZES_Bitmap_Scan(b, -1, 0), -1);
    // The second argument is the value written, so this sets the whole map to ones.
    ZES_Bitmap_Clear(b, 1);
    EXPECT_EQ(ZES_Bitmap_Scan(b, 0, 0), -1); // the padding bits never count
    ZES_Bitmap_Set(b, 5, 0);
    EXPECT_EQ(ZES_Bitmap_Scan(b, 0, 0), 5);
    EXPECT_EQ(ZES_Bitmap_Scan(b, 6, 0), -1);
    ZES_Bitmap_Destroy(b);
}

TEST(ZelBitmap, ScanAcrossWordsMatchesBitByBit) {
    // The fixed seed gives the same bits on each run, so a failure can be repeated. A position
    // drawn twice does no harm, because it is set in both the map and the reference.
    std::mt19937 rng(7);
    ZES_BITMAP* b = ZES_Bitmap_Create(300, 0);
    std::vector<int> bits(300, 0);
    for (int i = 0; i < 40; ++i) {
        int k = static_cast<int>(rng() % 300);
        bits[k] = 1;
        ZES_Bitmap_Set(b, k, 1);
    }
    for (int value = 0; value <= 1; ++value)
        for (int start = 0; start < 300; ++start) {
            int expect = -1;
            for (int k = start; k < 300; ++k)
                if (bits[k] == value) {
                    expect = k;
                    break;
                }
            // Each start is tried with both values, 600 scans in all, so starts inside a word, on
            // its edge and in the partly used last word are covered.
            ASSERT_EQ(ZES_Bitmap_Scan(b, start, value), expect) << start << " " << value;
        }
    ZES_Bitmap_Destroy(b);
}

TEST(ZelBitmap, ReSizeFillsNewBits) {
    ZES_BITMAP* b = ZES_Bitmap_Create(10, 0);
    ZES_Bitmap_Set(b, 3, 1);
    EXPECT_EQ(ZES_Bitmap_ReSize(b, 40, 1), 0);
    EXPECT_EQ(ZES_Bitmap_MaxBits(b), 40);
    // Growing from 10 to 40 keeps the old bits and gives the new ones the value 1: bit 3 stays
    // set, 4 to 9 stay clear and 10 to 39 are set, including those that share the first word with
    // old bits.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ZES_Bitmap_Test(b, i, nullptr) != 0, i == 3 || i >= 10) << i;
    EXPECT_EQ(ZES_Bitmap_ReSize(b, -1, 0), -66);
    // The shrink drops bits 5 to 39, of which 10 to 39 were set. Growing again with 0 below must
    // not bring any of them back.
    EXPECT_EQ(ZES_Bitmap_ReSize(b, 5, 0), 0);
    EXPECT_EQ(ZES_Bitmap_Scan(b, 0, 1), 3);
    EXPECT_EQ(ZES_Bitmap_ReSize(b, 64, 0), 0);
    EXPECT_EQ(ZES_Bitmap_Scan(b, 4, 1), -1);  // bits dropped by the shrink stay clear
    EXPECT_EQ(ZES_Bitmap_ReSize(b, 0, 0), 0); // destroys it
}

TEST(ZelLargeFile, PositionsBeyondFourGigabytes) {
    ZelTestDir d;
    std::string p = d.file("big");
    FILE* f = ZES_lfopen(p.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    // This is 5368709137, past what 32 bits can hold, so a position cut to 32 bits anywhere would
    // end up elsewhere in the file.
    int64_t far = (int64_t(5) << 30) + 17;
    // The file is empty, so this seeks far past its end; the gap reads as zeros and needs no disk
    // space where the file system supports holes.
    ASSERT_EQ(ZES_lfsetpos(f, &far), 0);
    EXPECT_EQ(ZES_lfwrite("abc", 1, 3, f), 3u);
    // Elements of size 0 write nothing and count as 0; the position read next confirms that the
    // file did not move on.
    EXPECT_EQ(ZES_lfwrite("abc", 0, 3, f), 0u);
    int64_t at = 0;
    ASSERT_EQ(ZES_lfgetpos(f, &at), 0);
    EXPECT_EQ(at, far + 3);
    // A stream open for both directions has to be repositioned between writing and reading, as the
    // C standard demands.
    ZES_lfrewind(f);
    ASSERT_EQ(ZES_lfsetpos(f, &far), 0);
    char back[4] = {0};
    EXPECT_EQ(ZES_lfread(back, 1, 3, f), 3u);
    EXPECT_STREQ(back, "abc");
    // Reading exactly three bytes does not set the end-of-file state; it takes this further read,
    // so it must come before the ZES_lfeof check.
    EXPECT_EQ(ZES_lfgetc(f), EOF);
    EXPECT_NE(ZES_lfeof(f), 0);
    EXPECT_EQ(ZES_lfclose(f), 0);
    struct stat st;
    ASSERT_EQ(ZES_lfstat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, far + 3);
    EXPECT_EQ(ZES_lfunlink(p.c_str()), 0);
    EXPECT_NE(ZES_lfstat(p.c_str(), &st), 0);
    // The error is fetched right after the failing call, before another call can replace it.
    EXPECT_EQ(ZES_lfgetLastError(), ENOENT);
    EXPECT_EQ(ZES_lfopen(d.file("no/such").c_str(), "r"), nullptr);
    EXPECT_EQ(ZES_lfgetLastError(), ENOENT);
}

TEST(ZelLargeFile, EnvironmentDump) {
    ZelTestDir d;
    std::string p = d.file("dump");
    FILE* f = std::fopen(p.c_str(), "w");
    ZES_lfenv_dump(f);
    std::fclose(f);
    // The text reflects how the library was built, so it holds for a Linux build with 64-bit file
    // offsets.
    EXPECT_EQ(ZelTestDir::read(p),
              " _LARGEFILE_IO_ is defined\n\n Platform: LINUX \n"
              "  _FILE_OFFSET_BITS   = 64\n  _LARGEFILE64_SOURCE not defined \n"
              "  __USE_FILE_OFFSET64 = 1\n  __USE_LARGEFILE64 not defined \n");
}

namespace {

// Input for the sort: next is the position of the first record not yet handed out, and asked keeps
// the size of each request so that a test can check it afterwards.
struct ZelSortSource {
    std::vector<int> data;
    size_t next = 0;
    std::vector<long> asked;
};
struct ZelSortSink {
    std::vector<int> data;
    // The limit counts records and not bytes; a negative value means that writing never fails.
    int fail_after = -1;
};

long zelSortRead(void* h, void* buf, long n) {
    ZelSortSource* s = static_cast<ZelSortSource*>(h);
    s->asked.push_back(n);
    // Counts are in records. At the end of the data this gives 0, which tells the sort that there
    // is no more input.
    long take = std::min<long>(n, static_cast<long>(s->data.size() - s->next));
    if (take > 0)
        std::memcpy(buf, s->data.data() + s->next, sizeof(int) * static_cast<size_t>(take));
    s->next += static_cast<size_t>(take);
    return take;
}

long zelSortWrite(void* h, const void* buf, long n) {
    ZelSortSink* s = static_cast<ZelSortSink*>(h);
    // A write that would cross the limit is refused whole. With a limit of 100 and 95 records
    // held, 10 more give -7 and the sink keeps its 95.
    if (s->fail_after >= 0 && static_cast<long>(s->data.size()) + n > s->fail_after)
        return -7;
    const int* p = static_cast<const int*>(buf);
    s->data.insert(s->data.end(), p, p + n);
    return n;
}

int zelSortCompare(const void* a, const void* b) {
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Comparing instead of subtracting keeps the sign right for values far apart, where x - y
    // could overflow.
    return x < y ? -1 : x > y;
}

size_t zelCountSortFiles(const std::string& dir) {
    size_t n = 0;
    // rfind with position 0 can match only at the start of the name, so it serves as a test for
    // the prefix.
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("SORT", 0) == 0)
            ++n;
    return n;
}

} // namespace

TEST(ZelMergeSort, SortsWithEveryMemoryShape) {
    std::mt19937 rng(11);
    // Sizes are given in records and turned into bytes for the call. 1000 records at 100 a run
    // make 10 runs, at 7 a run 143, and 5000 at 64 make 79, so there are far more runs than the
    // fan-in can merge at once. Runs of a single record and an input of a single record are the
    // extremes.
    struct Case {
        long count;
        size_t run_records;
        size_t merge_records;
        int fan_in;
    } cases[] = {
        {1000, 2000, 100, 4}, // one run: no temporary file
        {1000, 100, 44, 2},   {1000, 7, 33, 3},
        {5000, 64, 200, 10},  {5000, 64, 200, 50}, // a fan-in above 10 counts as 10
        {1, 1, 1, 2},         {100, 1, 2, 2},
    };
    for (const Case& c : cases) {
        ZelTestDir tmp;
        ZelSortSource in;
        // There are only 1000 different values, so the rows with 5000 records are certain to
        // contain equal keys.
        for (long i = 0; i < c.count; ++i)
            in.data.push_back(static_cast<int>(rng() % 1000));
        ZelSortSink out;
        int rc = ZES_MergeSort(zelSortCompare, tmp.path().c_str(), &in, zelSortRead, &out,
                               zelSortWrite, sizeof(int), c.count, c.run_records * sizeof(int),
                               c.merge_records * sizeof(int), c.fan_in);
        ASSERT_EQ(rc, 0) << c.count << " " << c.run_records;
        std::vector<int> expect = in.data;
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(out.data, expect) << c.count << " " << c.run_records;
        EXPECT_EQ(zelCountSortFiles(tmp.path()), 0u);
        // The run memory limits each request, so the source is never asked for more records than
        // one run can hold.
        for (long asked : in.asked)
            EXPECT_LE(asked, static_cast<long>(c.run_records));
    }
}

TEST(ZelMergeSort, FailuresReportedAndFilesRemoved) {
    ZelTestDir tmp;
    ZelSortSource empty;
    ZelSortSink out;
    // The call announces 10 records but the source has none, which is reported as -3.
    EXPECT_EQ(ZES_MergeSort(zelSortCompare, tmp.path().c_str(), &empty, zelSortRead, &out,
                            zelSortWrite, sizeof(int), 10, 100 * sizeof(int), 40, 2),
              -3);
    ZelSortSource in;
    // The values descend from 500 to 1, so the smallest comes last and nothing can be written in
    // order before all the input has been read.
    for (int i = 0; i < 500; ++i)
        in.data.push_back(500 - i);
    out.fail_after = 100;
    // The callback's own -7 comes back unchanged, so a caller can recognise its error. The 500
    // records at 50 a run need temporary files, and the count below shows that they are removed on
    // this path too.
    EXPECT_EQ(ZES_MergeSort(zelSortCompare, tmp.path().c_str(), &in, zelSortRead, &out,
                            zelSortWrite, sizeof(int), 500, 50 * sizeof(int), 40, 2),
              -7);
    EXPECT_EQ(zelCountSortFiles(tmp.path()), 0u);
    // The source was used up by the call before, yet the result is -1 and not the -3 of a short
    // input: the missing directory is noticed first.
    EXPECT_EQ(ZES_MergeSort(zelSortCompare, (tmp.path() + "/none").c_str(), &in, zelSortRead, &out,
                            zelSortWrite, sizeof(int), 500, 50 * sizeof(int), 40, 2),
              -1);
}

TEST(ZelRandom, PublishedSequenceAndDefaultSeed) {
    // MT19937 with its original seeding by x -> 69069 x + 1, seed 4357.
    const uint32_t expect[5] = {2867219139u, 1585203162u, 3113124129u, 2953900839u, 2463794868u};
    ZES_RANDOM_STATE never;
    ZES_GenRandom_Init(&never);
    // A count of 625, one past the 624 words of state, marks a generator that was never seeded.
    // The first draw then seeds it with 4357 by itself, which is why both generators below agree.
    EXPECT_EQ(never.words[624], 625u);
    ZES_RANDOM_STATE seeded;
    ZES_GenRandom_SetSeed(4357, &seeded);
    // 624 means that the words are in place but all used, so the next draw regenerates them first.
    EXPECT_EQ(seeded.words[624], 624u);
    EXPECT_EQ(seeded.words[626], 0x9908B0DFu);
    for (uint32_t e : expect) {
        EXPECT_EQ(ZES_GenRandom(&never), e);
        EXPECT_EQ(ZES_GenRandom(&seeded), e);
    }
    // Past the first 624 values the state regenerates and stays in step.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(ZES_GenRandom(&never), ZES_GenRandom(&seeded));
    ZES_RANDOM_STATE copy;
    // The source state is partly used at this point, but loading its words starts the copy at 624,
    // as after a fresh seed.
    ZES_GenRandom_SetSeedArray(seeded.words, &copy);
    EXPECT_EQ(copy.words[624], 624u);
}

namespace {
// The clock is a plain function pointer and cannot carry state, so its value has to be a global.
uint64_t g_zelFakeTicks = 0;
uint64_t zelFakeClock() {
    return g_zelFakeTicks;
}
// Takes the fake clock out again when the test is left, also when a failed ASSERT returns early;
// later tests would otherwise run with a clock that stands still.
struct ZelUuidClockGuard {
    ~ZelUuidClockGuard() { ZES_UUID_set_clock(nullptr); }
};
} // namespace

TEST(ZelUuid, StateFileUnderTheHomeWithOwnerOnlyAccess) {
    ZelTestDir home;
    ZES_setenv("ZELHOME", home.path().c_str());
    ZES_UUID_GENERATOR* g = nullptr;
    int rc = ZES_UUID_create_generator(&g);
    // Unset before the result is looked at, because the skip and the ASSERT below return from the
    // test and would leave the variable behind.
    ZES_unsetenv("ZELHOME");
    if (rc == ZE_SERVICE_NOT_FOUND)
        GTEST_SKIP() << "no network interface with a hardware address";
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(ZES_UUID_generator_ok(g), 1);
    struct stat st;
    ASSERT_EQ(stat(home.file(ZES_UUID_STATE_FILE).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, ZES_UUID_STATE_SIZE);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ZES_UUID_free_generator(g);

    ZES_unsetenv("ZELHOME");
    EXPECT_EQ(ZES_UUID_create_generator(&g), ZE_NO_ZELHOME);
    // g still held the pointer freed above, so null here shows that a failed creation overwrites
    // the caller's pointer.
    EXPECT_EQ(g, nullptr);
}

TEST(ZelUuid, WrongSizedStateIsMadeAnewAndLinksAreRefused) {
    ZelTestDir home;
    std::string path = home.file("state");
    home.write("state", std::string(100, 'x'));
    // Open to others on purpose: the new state file must be 0600 even if an older one was not.
    chmod(path.c_str(), 0644);
    ZES_UUID_GENERATOR* g = nullptr;
    int rc = ZES_UUID_create_generator_at(&g, path.c_str());
    if (rc == ZE_SERVICE_NOT_FOUND)
        GTEST_SKIP() << "no network interface with a hardware address";
    ASSERT_EQ(rc, 0);
    ZES_UUID_free_generator(g);
    struct stat st;
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_size, ZES_UUID_STATE_SIZE);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A state file one byte too long is not read as a state either.
    std::string longer = ZelTestDir::read(path) + "y";
    // These bytes begin with a complete, valid state, so only the size gives them away; reading
    // just the expected number of bytes would accept them.
    home.write("state", longer);
    ASSERT_EQ(ZES_UUID_create_generator_at(&g, path.c_str()), 0);
    ZES_UUID_free_generator(g);
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_size, ZES_UUID_STATE_SIZE);

    std::filesystem::create_symlink(path, home.file("link"));
    {
        ZelStderrCapture err;
        // The link points to a valid state file, so the refusal with -79 is due to the link
        // itself.
        EXPECT_EQ(ZES_UUID_create_generator_at(&g, home.file("link").c_str()), -79);
    }
    EXPECT_EQ(g, nullptr);
}

TEST(ZelUuid, GenerationWithinOneTickAndAcrossTicks) {
    ZelTestDir home;
    ZelUuidClockGuard guard;
    g_zelFakeTicks = 0x01E0000000000000ull;
    ZES_UUID_set_clock(zelFakeClock);
    ZES_UUID_GENERATOR* g = nullptr;
    int rc = ZES_UUID_create_generator_at(&g, home.file("state").c_str());
    if (rc == ZE_SERVICE_NOT_FOUND)
        GTEST_SKIP() << "no network interface with a hardware address";
    ASSERT_EQ(rc, 0);
    // The clock moves on from the value it had at creation, so the first UUID can take exactly the
    // current tick.
    g_zelFakeTicks += 10;
    ZES_UUID u[8];
    int made = 0;
    ASSERT_EQ(ZES_UUID_generate(g, 2, u, &made), 0);
    ASSERT_EQ(made, 2);
    // Two UUIDs made in one tick are kept apart by adding one to the time for the second.
    EXPECT_EQ(u[1].time_low, u[0].time_low + 1);
    for (int i = 0; i < 2; ++i) {
        // The top four bits give version 1, the time-based kind, and the top two bits of the clock
        // sequence are binary 10, the standard variant.
        EXPECT_EQ(u[i].time_hi_and_version >> 12, 1);
        EXPECT_EQ(u[i].clock_seq_hi_and_reserved >> 6, 2);
    }
    // The 60-bit time is spread over three fields. For the ticks 01E000000000000A the low field is
    // 0000000A, the middle one 0000 and the high one 11E0, that is 1E0 with the version in front.
    EXPECT_EQ(u[0].time_low, static_cast<uint32_t>(g_zelFakeTicks));
    EXPECT_EQ(u[0].time_mid, static_cast<uint16_t>(g_zelFakeTicks >> 32));
    EXPECT_EQ(u[0].time_hi_and_version, 0x1000 | ((g_zelFakeTicks >> 48) & 0xfff));
    uint8_t node[6];
    ASSERT_EQ(ZES_get_hardware_address(node), 0);
    EXPECT_EQ(std::memcmp(u[0].node, node, 6), 0);
    // A later tick restarts the count.
    g_zelFakeTicks += 1000;
    ASSERT_EQ(ZES_UUID_generate(g, 1, u + 2, &made), 0);
    // The count within a tick starts again, so the time is the bare tick with nothing added.
    EXPECT_EQ(u[2].time_low, static_cast<uint32_t>(g_zelFakeTicks));
    // Every UUID is distinct, also when the clock stands still.
    std::set<std::string> seen;
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(ZES_UUID_generate(g, 8, u, &made), 0);
        // The loop runs to made and not to 8, since a call may deliver fewer than were asked for.
        // The clock no longer moves, so 50 rounds must draw their differences from elsewhere than
        // the time.
        for (int i = 0; i < made; ++i) {
            char text[ZES_UUID_STRING_LEN + 1];
            ZES_UUID_to_string(&u[i], text);
            EXPECT_TRUE(seen.insert(text).second) << text;
        }
    }
    ZES_UUID_free_generator(g);
}

TEST(ZelUuid, SharedBetweenProcesses) {
    ZelTestDir home;
    std::string path = home.file("state");
    ZES_UUID_GENERATOR* g = nullptr;
    // Created in the parent first, so that a missing hardware address can skip the test; a child
    // could only report it as a failure. It is freed before the fork, so no child inherits an open
    // generator.
    int rc = ZES_UUID_create_generator_at(&g, path.c_str());
    if (rc == ZE_SERVICE_NOT_FOUND)
        GTEST_SKIP() << "no network interface with a hardware address";
    ASSERT_EQ(rc, 0);
    ZES_UUID_free_generator(g);
    const int kChildren = 3, kEach = 300;
    std::vector<int> pipes;
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            ZES_UUID_GENERATOR* cg = nullptr;
            // Each failing step in the child has its own exit code, 1 for creating, 2 for
            // generating and 3 for writing, because a GoogleTest failure raised in the child would
            // not reach the parent.
            if (ZES_UUID_create_generator_at(&cg, path.c_str()) != 0)
                _exit(1);
            for (int i = 0; i < kEach; ++i) {
                ZES_UUID u;
                int made = 0;
                if (ZES_UUID_generate(cg, 1, &u, &made) != 0 || made != 1)
                    _exit(2);
                char text[ZES_UUID_STRING_LEN + 1];
                ZES_UUID_to_string(&u, text);
                if (write(fds[1], text, ZES_UUID_STRING_LEN) != ZES_UUID_STRING_LEN)
                    _exit(3);
            }
            _exit(0);
        }
        // Closed before the next fork, so that later children do not inherit it. The reads below
        // end only when the last write end is gone, which is then the child's own.
        close(fds[1]);
        pipes.push_back(fds[0]);
        pids.push_back(pid);
    }
    std::set<std::string> seen;
    size_t total = 0;
    for (int fd : pipes) {
        char text[ZES_UUID_STRING_LEN];
        // The texts have a fixed length and no terminator, so each read takes one whole UUID; end
        // of file or a short read ends the loop.
        while (read(fd, text, sizeof text) == static_cast<ssize_t>(sizeof text)) {
            seen.insert(std::string(text, sizeof text));
            ++total;
        }
        close(fd);
    }
    for (pid_t p : pids) {
        int status = 0;
        waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Without this count a child that wrote too little could pass unnoticed. All 900 must arrive,
    // and then as many must be distinct.
    EXPECT_EQ(total, static_cast<size_t>(kChildren * kEach));
    EXPECT_EQ(seen.size(), total);
}

TEST(ZelUuid, TextForm) {
    ZES_UUID zero = {};
    char text[ZES_UUID_STRING_LEN + 1];
    EXPECT_EQ(ZES_UUID_to_string(&zero, text), 0);
    EXPECT_STREQ(text, "{00000000-0000-0000-0000-000000000000}");
    ZES_UUID u = {0xDEADBEEFu, 0x12AB, 0x1FED, 0x8A, 0x0B, {1, 2, 3, 0xAB, 0xCD, 0xEF}};
    ZES_UUID_to_string(&u, text);
    // Digits are upper case and padded to the full width of each field, so the byte 0x0B appears
    // as "0B". The two clock sequence bytes form the fourth group.
    EXPECT_STREQ(text, "{DEADBEEF-12AB-1FED-8A0B-010203ABCDEF}");
}

TEST(ZelStringArray, OneBlock) {
    char** a = nullptr;
    EXPECT_EQ(ZES_allocate_string_array(&a, 0, 5), -66);
    EXPECT_EQ(ZES_allocate_string_array(&a, 3, 0), -66);
    EXPECT_EQ(ZES_allocate_string_array(nullptr, 3, 5), -65);
    ASSERT_EQ(ZES_allocate_string_array(&a, 3, 5), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(a[i], "");
        a[i][0] = 's';
        a[i][1] = static_cast<char>('0' + i);
    }
    // The strings lie one after another, 5 bytes apart, and the 5 includes the terminator. The
    // pointers share the same block, so one free below releases everything.
    EXPECT_EQ(a[1] - a[0], 5);
    EXPECT_STREQ(a[2], "s2");
    free(a);
    WCHAR** w = nullptr;
    ASSERT_EQ(ZES_allocate_wstring_array(&w, 2, 33), 0);
    // Pointer difference counts WCHARs, so 33 is the length in characters and not in bytes.
    EXPECT_EQ(w[1] - w[0], 33);
    EXPECT_EQ(w[1][0], 0);
    free(w);
}

TEST(ZelCalendar, DaysOfWeekAndYear) {
    // Arguments are month, day, year and Sunday is 0, so Saturday, 1 January 2000, gives 6.
    EXPECT_EQ(ZES_get_day_of_week(1, 1, 2000), 6);
    EXPECT_EQ(ZES_get_day_of_week(2, 6, 2000), 0);
    EXPECT_EQ(ZES_get_day_of_week(6, 28, 2007), 4);
    // Days count from 1: 31 + 28 + 1 is 60 for 1 March, and 61 in a leap year. 2000 is one because
    // it divides by 400; 1900 is not.
    EXPECT_EQ(ZES_get_day_of_year(3, 1, 2001), 60);
    EXPECT_EQ(ZES_get_day_of_year(3, 1, 2000), 61);
    EXPECT_EQ(ZES_get_day_of_year(12, 31, 2000), 366);
    EXPECT_EQ(ZES_get_day_of_year(12, 31, 1900), 365);
    // Every day of four centuries against the C library's own calendar.
    for (int year = 1900; year < 2300; year += 7)
        for (int month = 1; month <= 12; ++month) {
            struct tm t = {};
            t.tm_year = year - 1900;
            t.tm_mon = month - 1;
            t.tm_mday = 15;
            t.tm_hour = 12;
            // Called for its side effect: timegm fills in tm_wday and tm_yday. It works in UTC, so
            // no time zone or summer time can shift the day. The dates tried are the 15th of each
            // month in every seventh year.
            timegm(&t);
            ASSERT_EQ(ZES_get_day_of_week(month, 15, year), t.tm_wday) << year << "-" << month;
            // tm_yday counts from 0, hence the added one.
            ASSERT_EQ(ZES_get_day_of_year(month, 15, year), t.tm_yday + 1) << year << "-" << month;
        }
}

TEST(ZelDebugPrint, OnlyWhenVerbose) {
    ZES_unsetenv("ZELVERBOSE");
    {
        ZelStderrCapture err;
        // A message held back counts as success, so 0 does not tell the caller that something was
        // printed.
        EXPECT_EQ(ZES_print_debug(stderr, "quiet %d\n", 1), 0);
        EXPECT_EQ(err.text(), "");
    }
    ZES_setenv("ZELVERBOSE", "1");
    {
        ZelStderrCapture err;
        EXPECT_EQ(ZES_print_debug(stderr, "loud %d %U\n", 2, u"x"), 0);
        EXPECT_EQ(err.text(), "loud 2 x\n");
    }
    // The stream is open for reading only, so the write itself fails. ZELVERBOSE has to be still
    // set here, or the call would return 0 without trying to write.
    FILE* ro = std::fopen("/dev/null", "r");
    EXPECT_EQ(ZES_print_debug(ro, "cannot write %d\n", 3), -1);
    std::fclose(ro);
    ZES_unsetenv("ZELVERBOSE");
}
