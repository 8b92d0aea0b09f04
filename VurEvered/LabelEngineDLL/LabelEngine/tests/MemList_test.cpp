/*
 * Exercises a record store that hands out memory by running byte offset and spills whole blocks to
 * a file once more than a set number would be in memory. A test typically opens a store with a
 * block size and a block limit, puts records, fills them through the returned pointers, gets them
 * back by id and closes the store. A probe between store and file counts the transfers or makes a
 * chosen one fail. The fixture gives the store a fresh directory, so tests can see which files
 * exist before and after closing.
 */
#include "MemList.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Counts the transfers of a store and fails the Nth write or read (1-based).
struct IoProbe {
    // The counters include the call that is made to fail. A fail number of 0 never matches,
    // because the count is raised before the comparison.
    int writes = 0;
    int reads = 0;
    int failWrite = 0;
    int failRead = 0;

    static int write(void* ctx, int fd, const void* data, int32_t size, int64_t offset) {
        IoProbe* p = static_cast<IoProbe*>(ctx);
        if (++p->writes == p->failWrite)
            return 1;
        // Only a transfer of the full size gives 0; a short one counts as a failure too.
        return ::pwrite(fd, data, size, offset) == size ? 0 : 1;
    }
    static int read(void* ctx, int fd, void* data, int32_t size, int64_t offset) {
        IoProbe* p = static_cast<IoProbe*>(ctx);
        if (++p->reads == p->failRead)
            return 1;
        return ::pread(fd, data, size, offset) == size ? 0 : 1;
    }
    // The store gets the probe's address as context, so the probe must live until the store's last
    // transfer. Transfers made before attaching are not counted.
    void attach(_MemHandleRec* h) {
        MemIoHooks hooks{&IoProbe::write, &IoProbe::read, this};
        MEM_setIoHooks(h, &hooks);
    }
};

class MemListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/labeng-memXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        MEM_setTempDirectory(m_dir.c_str());
    }
    void TearDown() override {
        MEM_setTempDirectory(nullptr);
        // rmdir removes only an empty directory, so files left by a failed test, or put there by a
        // test itself, have to go first.
        for (const std::string& f : files())
            ::unlink((m_dir + "/" + f).c_str());
        ::rmdir(m_dir.c_str());
    }
    // Gives bare names in no particular order, without the entries for the directory itself and
    // its parent.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        DIR* d = ::opendir(m_dir.c_str());
        if (!d)
            return out;
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                out.push_back(e->d_name);
        ::closedir(d);
        return out;
    }
    // Fills a record with a pattern derived from its id.
    static void fill(void* p, int size, int id) {
        // The pattern needs only the id and the position, so check can recompute it without a
        // stored copy: id 40 starts with 1240 & 0xFF = 216, followed by 223.
        unsigned char* b = static_cast<unsigned char*>(p);
        for (int i = 0; i < size; ++i)
            b[i] = static_cast<unsigned char>((id * 31 + i * 7) & 0xFF);
    }
    static bool check(const void* p, int size, int id) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (int i = 0; i < size; ++i)
            if (b[i] != static_cast<unsigned char>((id * 31 + i * 7) & 0xFF))
                return false;
        return true;
    }
    std::string m_dir;
};

TEST_F(MemListTest, SpillFileIsPrivateInTheTemporaryDirectoryAndRemovedAtClose) {
    _MemHandleRec* h = MEM_open(1024, 2, nullptr);
    ASSERT_NE(h, nullptr);
    // No record has been put yet, so the file must come from MEM_open itself.
    std::vector<std::string> f = files();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].rfind("list", 0), 0u);
    EXPECT_EQ(f[0].substr(f[0].size() - 4), ".mem");
    EXPECT_EQ(std::string(h->fileName), m_dir + "/" + f[0]);
    struct stat st;
    ASSERT_EQ(::stat(h->fileName, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GT(MEM_close(h), 0);
    EXPECT_TRUE(files().empty());
}

TEST_F(MemListTest, TwoStoresGetDistinctFiles) {
    _MemHandleRec* a = MEM_open(1024, 2, nullptr);
    _MemHandleRec* b = MEM_open(1024, 2, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_STRNE(a->fileName, b->fileName);
    MEM_close(a);
    MEM_close(b);
    EXPECT_TRUE(files().empty());
}

// Name callback that reports failure by a nonzero return; MEM_open then has to give null and leave
// no file.
int failingName(const char*, const char*, char*, int) {
    return 1;
}

// The callback has no context argument, so the path reaches it through this global, which must be
// set before MEM_open is called.
std::string g_fixedName;
int fixedName(const char*, const char*, char* out, int size) {
    std::snprintf(out, size, "%s", g_fixedName.c_str());
    return 0;
}

TEST_F(MemListTest, OpenRefusesBadSizesAndFailedNamesAndExistingFiles) {
    EXPECT_EQ(MEM_open(0, 2, nullptr), nullptr);
    EXPECT_EQ(MEM_open(1024, 0, nullptr), nullptr);
    EXPECT_EQ(MEM_open(-5, 2, nullptr), nullptr);
    EXPECT_EQ(MEM_open(1024, 2, failingName), nullptr);
    EXPECT_TRUE(files().empty());

    // A predictable name is created exclusively: an existing file or a link
    // planted there is neither followed nor truncated.
    std::string target = m_dir + "/victim";
    FILE* f = std::fopen(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
    g_fixedName = m_dir + "/planted.mem";
    ASSERT_EQ(::symlink(target.c_str(), g_fixedName.c_str()), 0);
    // The link already occupies the name, so opening must fail. The target's size is checked
    // afterwards: still the 4 bytes of "keep".
    EXPECT_EQ(MEM_open(1024, 2, fixedName), nullptr);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);

    // A fresh predictable name works and is removed at close.
    g_fixedName = m_dir + "/fresh.mem";
    _MemHandleRec* h = MEM_open(1024, 2, fixedName);
    ASSERT_NE(h, nullptr);
    MEM_close(h);
    EXPECT_NE(::access(g_fixedName.c_str(), F_OK), 0);
}

TEST_F(MemListTest, StandardNameRespectsTheBufferSize) {
    char small[8];
    // Eight bytes cannot hold even the directory's path, so the callback reports 1.
    EXPECT_EQ(MEM_callBackStandardTempFileName("list", "mem", small, sizeof small), 1);
    char out[256];
    ASSERT_EQ(MEM_callBackStandardTempFileName("good", "lab", out, sizeof out), 0);
    // The result is a template, not a finished name: the six X's are still in it.
    EXPECT_EQ(std::string(out), m_dir + "/goodXXXXXX.lab");
}

TEST_F(MemListTest, IdsAreRunningByteOffsetsAndRecordsShareBlocks) {
    _MemHandleRec* h = MEM_open(100, 4, nullptr);
    ASSERT_NE(h, nullptr);
    int id = -1;
    const int sizes[] = {40, 40, 30, 10, 200};
    // Ids add up the record sizes and skip the unused rest of a block. After 40 + 40, a record of
    // 30 would need 110 of 100 bytes, so it opens a new block, yet its id is 80 and not 100.
    const int ids[] = {0, 40, 80, 110, 120};
    for (int i = 0; i < 5; ++i) {
        void* p = MEM_put(h, sizes[i], &id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(id, ids[i]);
        fill(p, sizes[i], id);
    }
    // 40 + 40 fit one block; 30 opens the second, 10 joins it; 200 (larger
    // than a block) gets a block of its own of exactly its size.
    EXPECT_EQ(h->count, 3);
    bool sawBig = false;
    // The block is looked up by its start offset, so the test does not depend on the order of the
    // entries.
    for (int i = 0; i < h->count; ++i)
        if (h->blocks[i].start == 120) {
            EXPECT_EQ(h->blocks[i].bufferSize, 200);
            EXPECT_EQ(h->blocks[i].end, 320);
            sawBig = true;
        }
    EXPECT_TRUE(sawBig);
    for (int i = 0; i < 5; ++i) {
        void* p = MEM_get(h, ids[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(check(p, sizes[i], ids[i]));
    }
    // An id inside a record gives the storage at that byte.
    EXPECT_EQ(static_cast<char*>(MEM_get(h, 45)), static_cast<char*>(MEM_get(h, 40)) + 5);
    // 320 is the sum of all sizes and the last block's exclusive end, hence the first offset that
    // belongs to no record.
    EXPECT_EQ(MEM_get(h, 320), nullptr);
    EXPECT_EQ(MEM_get(h, -1), nullptr);
    MEM_close(h);
}

TEST_F(MemListTest, OldestBlockIsSpilledOnceAndReadBackUnchanged) {
    _MemHandleRec* h = MEM_open(64, 2, nullptr);
    ASSERT_NE(h, nullptr);
    IoProbe probe;
    probe.attach(h);
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) { // three blocks of two 32-byte records
        int id;
        void* p = MEM_put(h, 32, &id);
        ASSERT_NE(p, nullptr);
        // The record is filled before the next call on the store, because a later put or get may
        // spill its block and give the buffer to another one.
        fill(p, 32, id);
        ids.push_back(id);
    }
    EXPECT_EQ(probe.writes, 1); // the first block made room for the third
    EXPECT_EQ(probe.reads, 0);

    // Call the blocks A (ids 0, 32), B (64, 96) and C (128, 160). A was written when C came in, so
    // B and C are in memory; bringing A back pushes out B, the older of the two.
    void* first = MEM_get(h, ids[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(check(first, 32, ids[0]));
    EXPECT_EQ(probe.reads, 1);
    EXPECT_EQ(probe.writes, 2); // the least recently used block went out

    // Its neighbour in the same block needs no further read.
    ASSERT_NE(MEM_get(h, ids[1]), nullptr);
    EXPECT_TRUE(check(MEM_get(h, ids[1]), 32, ids[1]));
    EXPECT_EQ(probe.reads, 1);

    // Every record survives repeated spills; blocks are written only once.
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < ids.size(); ++i) {
            void* p = MEM_get(h, ids[i]);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(check(p, 32, ids[i])) << "record " << i;
        }
    // The third write is C's, pushed out when B returns in the first round. From then on the file
    // holds a copy of all three blocks, and further evictions cost no write.
    EXPECT_EQ(probe.writes, 3);
    MEM_close(h);
    EXPECT_TRUE(files().empty());
}

TEST_F(MemListTest, RecordsInMemoryDoNotTouchTheFile) {
    _MemHandleRec* h = MEM_open(64, 4, nullptr);
    ASSERT_NE(h, nullptr);
    IoProbe probe;
    probe.attach(h);
    // 60 + 60 exceeds 64, so the two records lie in separate blocks, which is still below the
    // limit of four blocks in memory.
    int a, b;
    {
        void* p_ = MEM_put(h, 60, &a);
        ASSERT_NE(p_, nullptr);
        fill(p_, 60, a);
    }
    {
        void* p_ = MEM_put(h, 60, &b);
        ASSERT_NE(p_, nullptr);
        fill(p_, 60, b);
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(check(MEM_get(h, a), 60, a));
        EXPECT_TRUE(check(MEM_get(h, b), 60, b));
    }
    EXPECT_EQ(probe.writes + probe.reads, 0);
    MEM_close(h);
}

TEST_F(MemListTest, RandomRecordsRoundTripAcrossTheSpillBoundary) {
    _MemHandleRec* h = MEM_open(1000, 3, nullptr);
    ASSERT_NE(h, nullptr);
    // A fixed seed repeats the same sequence on each run with the same C library.
    std::srand(12345);
    std::vector<std::pair<int, int>> recs; // id, size
    for (int i = 0; i < 2000; ++i) {
        // Every 50th record, beginning with the first, may have up to 2500 bytes and so exceed the
        // block size of 1000; the others have 1 to 300 and can share blocks.
        int size = 1 + std::rand() % (i % 50 == 0 ? 2500 : 300);
        int id;
        void* p = MEM_put(h, size, &id);
        ASSERT_NE(p, nullptr);
        fill(p, size, id);
        recs.push_back({id, size});
        if (i % 7 == 0) { // interleave reads of older records
            // May also pick the record just added. These reads change which block was used last,
            // and with it the order in which blocks are spilled.
            const auto& r = recs[std::rand() % recs.size()];
            void* q = MEM_get(h, r.first);
            ASSERT_NE(q, nullptr);
            ASSERT_TRUE(check(q, r.second, r.first));
        }
    }
    // Makes sure that the run did spill, since otherwise the passes below would test memory only.
    EXPECT_GT(h->fileEnd, 0);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < recs.size(); ++k) {
            // The second pass runs backwards, so blocks are asked for in the opposite order as
            // well.
            const auto& r = recs[pass ? recs.size() - 1 - k : k];
            void* q = MEM_get(h, r.first);
            ASSERT_NE(q, nullptr);
            ASSERT_TRUE(check(q, r.second, r.first)) << r.first;
        }
    MEM_close(h);
}

TEST_F(MemListTest, FailingWriteIsReportedAndTheStoreOnlyCloses) {
    // Two records of 48 bytes do not fit one block of 64, so each put opens a block. The first two
    // stay in memory and the third put causes the first write; write n therefore fails at put n +
    // 2, well within the 40 tries.
    for (int n = 1; n <= 3; ++n) {
        _MemHandleRec* h = MEM_open(64, 2, nullptr);
        ASSERT_NE(h, nullptr);
        IoProbe probe;
        probe.failWrite = n;
        probe.attach(h);
        int id = 0;
        bool failed = false;
        for (int i = 0; i < 40 && !failed; ++i) {
            void* p = MEM_put(h, 48, &id);
            if (!p)
                failed = true;
            else
                fill(p, 48, id);
        }
        EXPECT_TRUE(failed) << "write " << n;
        // Equal to n because the store stops at the failed write and does not try it again.
        EXPECT_EQ(probe.writes, n);
        // Nothing more is handed out, not even records still in memory.
        EXPECT_EQ(MEM_put(h, 8, &id), nullptr);
        EXPECT_EQ(MEM_get(h, 0), nullptr);
        MEM_close(h);
        // The file must be removed at close even after a failed write.
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(MemListTest, FailingReadIsReported) {
    _MemHandleRec* h = MEM_open(64, 1, nullptr);
    ASSERT_NE(h, nullptr);
    IoProbe probe;
    // Writes still succeed. With only one block in memory, putting b sends a to the file, so
    // getting a needs the first read, which fails here.
    probe.failRead = 1;
    probe.attach(h);
    int a, b;
    {
        void* p_ = MEM_put(h, 64, &a);
        ASSERT_NE(p_, nullptr);
        fill(p_, 64, a);
    }
    {
        void* p_ = MEM_put(h, 64, &b);
        ASSERT_NE(p_, nullptr);
        fill(p_, 64, b);
    }
    EXPECT_EQ(MEM_get(h, a), nullptr);
    MEM_close(h);
    EXPECT_TRUE(files().empty());
}

TEST_F(MemListTest, ShortSpillFileIsAFailedRead) {
    // No probe is attached: the store's own transfer has to notice that bytes are missing.
    _MemHandleRec* h = MEM_open(64, 1, nullptr);
    ASSERT_NE(h, nullptr);
    int a, b, c;
    {
        void* p_ = MEM_put(h, 64, &a);
        ASSERT_NE(p_, nullptr);
        fill(p_, 64, a);
    }
    {
        void* p_ = MEM_put(h, 64, &b);
        ASSERT_NE(p_, nullptr);
        fill(p_, 64, b);
    } // a goes to the file
    {
        void* p_ = MEM_put(h, 64, &c);
        ASSERT_NE(p_, nullptr);
        fill(p_, 64, c);
    } // b goes to the file
    ASSERT_TRUE(check(MEM_get(h, a), 64, a));
    // The get before this left a in the only buffer, so b has to come from the file. Its bytes
    // start at 64, and cutting at 70 leaves 6 of 64.
    ASSERT_EQ(::ftruncate(h->fd, 70), 0); // b's bytes are cut short
    EXPECT_EQ(MEM_get(h, b), nullptr);
    MEM_close(h);
}

TEST_F(MemListTest, RefusesBadSizesAndIdOverflow) {
    _MemHandleRec* h = MEM_open(64, 2, nullptr);
    ASSERT_NE(h, nullptr);
    int id = 7;
    EXPECT_EQ(MEM_put(h, 0, &id), nullptr);
    EXPECT_EQ(MEM_put(h, -3, &id), nullptr);
    // A refused put leaves the caller's id as it was.
    EXPECT_EQ(id, 7);
    ASSERT_NE(MEM_put(h, 8, &id), nullptr); // the store still works
    // Ids are int byte offsets, so the running total must not pass INT32_MAX; 8 more bytes would
    // exceed it by 4. Setting the field directly spares the test from storing that much data.
    h->total = INT32_MAX - 4;               // as after 2 GB of records
    EXPECT_EQ(MEM_put(h, 8, &id), nullptr);
    MEM_close(h);
}

TEST_F(MemListTest, EntryArrayGrowsPastTheLimit) {
    _MemHandleRec* h = MEM_open(16, 2, nullptr);
    ASSERT_NE(h, nullptr);
    std::vector<int> ids;
    for (int i = 0; i < 100; ++i) {
        int id;
        void* p = MEM_put(h, 16, &id);
        ASSERT_NE(p, nullptr);
        fill(p, 16, id);
        ids.push_back(id);
    }
    // Each 16-byte record fills a block, and count includes the spilled ones, while inMemory stays
    // at the limit of 2.
    EXPECT_EQ(h->count, 100);
    EXPECT_GE(h->capacity, 100);
    EXPECT_EQ(h->inMemory, 2);
    for (int id : ids)
        ASSERT_TRUE(check(MEM_get(h, id), 16, id));
    MEM_close(h);
}

TEST(MemList, CloseOfNullIsZero) {
    EXPECT_EQ(MEM_close(nullptr), 0);
}

// The figure of a closed store: 20 bytes per entry allocated, 296 for the
// handle, and the buffers still in memory (a spilled block's buffer is
// counted once, by the block that holds it now).
TEST_F(MemListTest, CloseCountsEntriesHandleAndBuffersInMemory) {
    _MemHandleRec* empty = MEM_open(1024, 2, nullptr);
    ASSERT_NE(empty, nullptr);
    // Room for 2 entries is allocated at opening, but no buffer yet: 40 + 296 = 336.
    EXPECT_EQ(MEM_close(empty), 20 * 2 + 296);

    _MemHandleRec* h = MEM_open(1024, 2, nullptr);
    ASSERT_NE(h, nullptr);
    int id;
    ASSERT_NE(MEM_put(h, 10, &id), nullptr);
    ASSERT_NE(MEM_put(h, 3000, &id), nullptr); // a block of its own, as large as the record
    // The first buffer counts in full although only 10 of its bytes are used: 40 + 296 + 1024 +
    // 3000 = 4360.
    EXPECT_EQ(MEM_close(h), 20 * 2 + 296 + 1024 + 3000);

    _MemHandleRec* s = MEM_open(1024, 2, nullptr);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(MEM_put(s, 1024, &id), nullptr); // five blocks, two buffers
    EXPECT_EQ(s->capacity, 8);
    // Entries count by capacity and not by use, so five blocks cost 8 * 20; with the handle and
    // two buffers that makes 2504.
    EXPECT_EQ(MEM_close(s), 20 * 8 + 296 + 2 * 1024);
}

} // namespace
