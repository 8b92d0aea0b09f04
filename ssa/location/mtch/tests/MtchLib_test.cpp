/*
 * Exercises the library through its C-style API: handle and callback table, message printing, text
 * and character routines, the page pool, the keyed lists and byte swapping. The fake callbacks
 * record what reached them in file-level globals that outlive a single test, so a test zeroes a
 * counter before relying on it. Tests that need to see printed text, count allocations or force
 * one to fail take their handle from QmLib; the others pair MTCH_LibInit with MTCH_LibExit
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MtchLib.h"
#include "QmTestUtil.h"

namespace {

// Arguments of the latest testSeek call, overwritten each time, so the test can check that the
// wrapper forwards all four unchanged.
struct SeekCall {
    _mtchHandle* h;
    void* file;
    int offset;
    int whence;
};
SeekCall g_seek;
int g_rewinds = 0;
int g_frees = 0;

int testSeek(_mtchHandle* h, void* file, int offset, int whence) {
    g_seek = {h, file, offset, whence};
    return 0;
}
void testRewind(_mtchHandle*, void*) {
    ++g_rewinds;
}
void testFree(_mtchHandle*, void*) {
    ++g_frees;
}

} // namespace

TEST(MtchLib, InitWithNullOutAllocatesNothing) {
    EXPECT_EQ(MTCH_LibInit(nullptr), 0);
}

TEST(MtchLib, ClientDataAndCallbackTable) {
    _mtchHandle* h = nullptr;
    ASSERT_EQ(MTCH_LibInit(&h), 1);
    EXPECT_EQ(MTCH_LibGetClientData(h), nullptr);
    int word = 0;
    MTCH_LibSetClientData(h, &word);
    EXPECT_EQ(MTCH_LibGetClientData(h), &word);

    // Saved before slot 8 is overridden, because the check after MTCH_cbReset needs the original
    // pointer to compare with.
    MTCH_Callback defRewind = MTCH_cbGet(h, MTCH_CB_REWIND);
    // The table stores one generic function pointer type, so the compiler cannot check the
    // signature; the fake's parameters must match what the wrapper passes.
    MTCH_cbSet(h, 7, reinterpret_cast<MTCH_Callback>(&testSeek));
    MTCH_cbSet(h, 8, reinterpret_cast<MTCH_Callback>(&testRewind));
    int fakeFile = 0;
    g_rewinds = 0;
    EXPECT_EQ(MTCHCB_Fseek(h, &fakeFile, 42, SEEK_END), 0);
    EXPECT_EQ(g_seek.h, h);
    EXPECT_EQ(g_seek.file, &fakeFile);
    EXPECT_EQ(g_seek.offset, 42);
    EXPECT_EQ(g_seek.whence, SEEK_END);
    // Still zero here, which shows that a seek does not also go through the rewind slot.
    EXPECT_EQ(g_rewinds, 0);
    MTCHCB_Rewind(h, &fakeFile);
    EXPECT_EQ(g_rewinds, 1);

    // Numbers outside the table are refused instead of written past it.
    MTCH_cbSet(h, 15, reinterpret_cast<MTCH_Callback>(&testRewind));
    MTCH_cbSet(h, -1, reinterpret_cast<MTCH_Callback>(&testRewind));
    EXPECT_EQ(MTCH_cbGet(h, 15), nullptr);

    EXPECT_EQ(MTCH_cbReset(h), h);
    EXPECT_EQ(MTCH_cbGet(h, MTCH_CB_REWIND), defRewind);
    MTCH_LibExit(h);
    MTCH_LibExit(nullptr);
}

TEST(MtchLib, FreeOfNullDoesNotCallTheCallback) {
    _mtchHandle* h = nullptr;
    ASSERT_EQ(MTCH_LibInit(&h), 1);
    MTCH_cbSet(h, MTCH_CB_FREE, reinterpret_cast<MTCH_Callback>(&testFree));
    g_frees = 0;
    MTCHCB_Free(h, nullptr);
    EXPECT_EQ(g_frees, 0);
    int x;
    // The address of a local is acceptable only because testFree just counts; a callback that
    // really released memory must not be given it.
    MTCHCB_Free(h, &x);
    EXPECT_EQ(g_frees, 1);
    MTCH_LibExit(h);
}

TEST(MtchLib, DefaultMallocClears) {
    _mtchHandle* h = nullptr;
    ASSERT_EQ(MTCH_LibInit(&h), 1);
    unsigned char* p = static_cast<unsigned char*>(MTCHCB_Malloc(h, 64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    MTCHCB_Free(h, p);
    MTCH_LibExit(h);
}

TEST(MtchLib, ErrMsgPrintsSubstitutedPercentSignsUnchanged) {
    QmLib lib;
    // The argument's own percent sign must survive, so substituted text may not be used as a
    // format string again.
    MTCH_ErrMsg(lib.h, "%s", "50%");
    EXPECT_EQ(lib.printed, "50%");
    lib.printed.clear();
    MTCH_ErrMsg(lib.h, "Page %ld of %s%%d", 7L, "x%s");
    EXPECT_EQ(lib.printed, "Page 7 of x%s%d");
    // A message past 1023 characters is cut, never written past the buffer.
    lib.printed.clear();
    std::string big(3000, 'a');
    MTCH_ErrMsg(lib.h, "%s", big.c_str());
    EXPECT_EQ(lib.printed.size(), 1023u);
}

TEST(MtchLib, CaseInsensitiveCompare) {
    // cmp is the result over the whole strings, ncmp over the first n characters. For "abc" and
    // "ABD" with n = 2 the difference lies in the third character, giving -1 and 0. Results are
    // compared exactly, so the routines must return -1, 0 or 1 and not just any signed difference.
    struct {
        const char* a;
        const char* b;
        int n;
        int cmp;
        int ncmp;
    } cases[] = {
        {"abc", "ABD", 3, -1, -1},
        {"ab", "AB", 2, 0, 0},
        {"ab", "a", 2, 1, 1},
        {"abc", "ABD", 2, -1, 0},
        {"x", "y", 0, -1, 0},
        {"", "", 1, 0, 0},
        {"\xe9t\xe9", "\xc9T\xc9", 3, 0, 0}, // Latin letters above 127 fold too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(STR_CmpI(c.a, c.b), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(STR_NCmpI(c.a, c.b, c.n), c.ncmp) << c.a << " " << c.b;
    }
}

TEST(MtchLib, TextRoutines) {
    // Inputs are writable arrays, since an edit in place on a string literal would be undefined
    // behaviour.
    char a[] = "  a b  ";
    EXPECT_STREQ(STR_StripBlanks(a), "a b");
    char b[] = "    ";
    EXPECT_STREQ(STR_StripBlanks(b), "");
    char c[] = "ab   cd";
    // Only the first 4 characters count: "ab  " loses its tail blanks and becomes "ab", and "cd"
    // is dropped.
    EXPECT_STREQ(STR_RemoveTailBlanks(c, 4), "ab");
    char d[] = "abc";
    EXPECT_STREQ(STR_Rev(d), "cba");
    char e[] = "main St \xe9";
    EXPECT_STREQ(STR_ToUpper(e), "MAIN ST \xc9");
    _mtchHandle* h = nullptr;
    ASSERT_EQ(MTCH_LibInit(&h), 1);
    char* dup = STR_Dup(h, "copy");
    EXPECT_STREQ(dup, "copy");
    // The copy came from this handle's allocator, so it goes back through the same handle before
    // that is closed.
    MTCHCB_Free(h, dup);
    MTCH_LibExit(h);
}

// The fixed single-byte table for codes above 127 (Windows-1252 letters),
// pinned so that no process locale can change what the engine classifies.
TEST(MtchLib, FixedCharacterTables) {
    EXPECT_EQ(TOUPPER(97), 65);
    // A code beyond the 256-entry range comes back unchanged instead of indexing past the table.
    EXPECT_EQ(TOUPPER(300), 300);
    EXPECT_EQ(TOLOWER('Q'), 'q');
    EXPECT_EQ(TOUPPER('1'), '1');
    // Covers cases a fixed offset would get wrong: 0x9A folds by 0x10 rather than 0x20, 0xFF folds
    // to 0x9F, 0xDF and 0xB5 are letters without a case partner, and 0xD7 and 0xF7 lie 0x20 apart
    // among letters but are not letters.
    struct {
        int c;
        int upper;
        int lower;
        int alpha;
    } table[] = {
        {0xE9, 0xC9, 0xE9, 1}, {0xC9, 0xC9, 0xE9, 1}, {0xF1, 0xD1, 0xF1, 1}, {0x9A, 0x8A, 0x9A, 1},
        {0xFF, 0x9F, 0xFF, 1}, {0xDF, 0xDF, 0xDF, 1}, {0xD7, 0xD7, 0xD7, 0}, {0xF7, 0xF7, 0xF7, 0},
        {0xA0, 0xA0, 0xA0, 0}, {0x80, 0x80, 0x80, 0}, {0xB5, 0xB5, 0xB5, 1}, {'z', 'Z', 'z', 1},
        {'5', '5', '5', 0},
    };
    for (const auto& t : table) {
        EXPECT_EQ(TOUPPER(t.c), t.upper) << t.c;
        EXPECT_EQ(TOLOWER(t.c), t.lower) << t.c;
        EXPECT_EQ(CHAR_IsCharAlpha(t.c), t.alpha) << t.c;
    }
    // Signed chars reach the same table.
    EXPECT_EQ(TOUPPER(static_cast<signed char>(0xE9)), 0xC9);
    EXPECT_EQ(CHAR_IsCharAlpha(static_cast<signed char>(0xE9)), 1);
    EXPECT_EQ(ASCII_UPPER[static_cast<unsigned char>('a')], 'A');
    EXPECT_EQ(ASCII_LOWER[static_cast<unsigned char>('A')], 'a');
    EXPECT_EQ(ASCII_UPPER[static_cast<unsigned char>('[')], '[');
    // Count the letters above 127: the whole table is pinned by its size too.
    int letters = 0;
    for (int c = 128; c < 256; ++c)
        letters += CHAR_IsCharAlpha(c);
    // The sum equals the number of letters only because CHAR_IsCharAlpha returns exactly 1 for a
    // letter.
    EXPECT_EQ(letters, 72);
    EXPECT_TRUE(CHAR_IsCharSpace('\t'));
    EXPECT_TRUE(CHAR_IsCharSpace(0xA0));
    EXPECT_FALSE(CHAR_IsCharSpace('x'));
}

TEST(MtchLib, MemBufPages) {
    QmLib lib;
    MemBuf* pool = nullptr;
    ASSERT_EQ(MemBufCreate(lib.h, &pool), 0);
    MemBufInit(pool);
    MemBufPage* first = pool->first;
    ASSERT_NE(first, nullptr);
    // 16384 bytes is the largest request and fills the first page exactly; one byte more is
    // refused, not given a bigger page.
    EXPECT_NE(MemBufAllocMem(pool, 16384), nullptr);
    EXPECT_EQ(pool->current, first);
    EXPECT_EQ(MemBufAllocMem(pool, 16385), nullptr);
    void* a = MemBufAllocMem(pool, 10);
    EXPECT_NE(pool->current, first);
    EXPECT_EQ(a, pool->current->data);
    // 10 + 16380 exceeds 16384, so another page is started and the block sits at its beginning.
    void* b = MemBufAllocMem(pool, 16380);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(b, pool->current->data); // did not fit behind the 10 bytes
    char* s = MemBufStrdup(pool, "hello");
    EXPECT_STREQ(s, "hello");
    // Reset keeps the first page and drops the rest, so a, b and s must not be used from here on.
    MemBufReset(pool);
    EXPECT_EQ(pool->first, first);
    EXPECT_EQ(pool->current, first);
    EXPECT_EQ(first->used, 0);
    EXPECT_EQ(first->next, nullptr);
    MemBufDelete(pool);
    MemBufDelete(nullptr);
    EXPECT_EQ(lib.liveBlocks, 0);
}

TEST(MtchLib, MemBufFailingPage) {
    QmLib lib;
    MemBuf* pool = nullptr;
    ASSERT_EQ(MemBufCreate(lib.h, &pool), 0);
    MemBufInit(pool);
    // Makes the next allocation fail. The 100 bytes still succeed because they fit in the page
    // already held; the 16384 bytes need a new page and get null.
    lib.failAt = lib.allocations + 1;
    EXPECT_NE(MemBufAllocMem(pool, 100), nullptr);
    EXPECT_EQ(MemBufAllocMem(pool, 16384), nullptr);
    MemBufDelete(pool);
    // Restarting the count makes the very first allocation inside MemBufCreate the failing one.
    lib.failAt = 1;
    lib.allocations = 0;
    EXPECT_EQ(MemBufCreate(lib.h, &pool), -1);
    EXPECT_EQ(lib.liveBlocks, 0);
}

TEST(MtchLib, SmartListChains) {
    QmLib lib;
    SmartList list;
    ASSERT_EQ(SmartListInit(&list, lib.h), 0);
    EXPECT_EQ(list.cacheKey, -1);
    unsigned char ref[8] = {0};
    ref[0] = 9;
    ref[5] = 3;
    // Keys are inserted out of order on purpose: SmartListFind adds a missing key and keeps the
    // chain ascending.
    int keys[] = {50, 10, 30, 70, 20};
    for (int k : keys)
        ASSERT_NE(SmartListFind(&list, 7, k, ref), nullptr);
    std::vector<int> order;
    for (SmartListItem* it = list.heads[7]; it; it = it->next)
        order.push_back(it->key);
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30, 50, 70}));

    int32_t counter = 0;
    unsigned char out[8] = {0};
    // Lookups have a side effect: the same call reports 4 and then 5, so adding or removing one
    // before these checks shifts the expected counter.
    ASSERT_EQ(SmartListGetPtr(&list, 7, 30, out, &counter), 0);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[5], 3);
    ASSERT_EQ(SmartListGetPtr(&list, 7, 30, out, &counter), 0);
    EXPECT_EQ(counter, 5);

    unsigned char upd[8] = {0};
    upd[0] = 44;
    upd[5] = 2;
    SmartListUpdatePtr(&list, 7, 30, upd);
    SmartListGetPtr(&list, 7, 30, out, &counter);
    EXPECT_EQ(out[0], 44);
    EXPECT_EQ(out[5], 2);

    // page is both input and output: on the first lookup of this key the 12 passed in is what
    // comes back.
    int32_t page = 12;
    ASSERT_EQ(SmartListGetBitmaskPtr(&list, 9, 1, &page, &counter), 0);
    EXPECT_EQ(page, 12);
    EXPECT_EQ(counter, 4);
    SmartListUpdateBitmaskPtr(&list, 9, 1, 99, 3);
    // Cleared so that the 99 can only come from the stored entry.
    page = 0;
    SmartListGetBitmaskPtr(&list, 9, 1, &page, &counter);
    EXPECT_EQ(page, 99);
    EXPECT_EQ(counter, 3);
    SmartListDelete(&list);
    EXPECT_EQ(lib.liveBlocks, 0);
}

TEST(MtchLib, ByteOrder) {
    unsigned char le[4] = {0x78, 0x56, 0x34, 0x12};
    int32_t v;
    // Building the value from bytes in memory keeps the expected results the same on little-endian
    // and big-endian hosts.
    std::memcpy(&v, le, 4);
    SWAP_IntLN(&v, 4, 1);
    EXPECT_EQ(v, 0x12345678);
    SWAP_IntNL(&v, 4, 1);
    EXPECT_EQ(std::memcmp(&v, le, 4), 0);
    unsigned char be[2] = {0x12, 0x34};
    int16_t s;
    std::memcpy(&s, be, 2);
    SWAP_IntBN(&s, 2, 1);
    EXPECT_EQ(s, 0x1234);
    unsigned char odd[3] = {1, 2, 3};
    // Width 3 is not a swappable size; a reversal would have put 3 in the first byte.
    SWAP_IntBN(odd, 3, 1);
    EXPECT_EQ(odd[0], 1);
}
