// The in-process memory transport's hand-off between two threads: postings
// consumed by several copies, copies across postings, the peer's postings
// waiting, the string pair chosen, and a side that ends while the other
// waits on it. Every wait in these tests is bounded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "zelcmem.h"

namespace {

using namespace std::chrono_literals;

// A linked pair of records, destroyed at the end of the scope.
struct CmtPair {
    CMEM_RECORD* a = CMEM_create(nullptr);
    CMEM_RECORD* b = CMEM_create(nullptr);
    CmtPair() { CMEM_readjust_chanlsys(a, b); }
    ~CmtPair() {
        CMEM_destroy(a);
        CMEM_destroy(b);
    }
    CmtPair(const CmtPair&) = delete;
    CmtPair& operator=(const CmtPair&) = delete;
};

// Waits at most two seconds for a future.
template <class T> bool cmtReady(std::future<T>& f) {
    return f.wait_for(2s) == std::future_status::ready;
}

TEST(ZelCmem, LinkingMakesEachTheOthersPeer) {
    CMEM_RECORD* a = CMEM_create(nullptr);
    CMEM_RECORD* b = CMEM_create(nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Unlinked: transfers fail at once instead of waiting for a peer.
    unsigned char c = 7;
    EXPECT_EQ(CMEM_writen(a, &c, 1), 0);
    EXPECT_EQ(CMEM_readn(a, &c, 1), 0);
    EXPECT_EQ(CMEM_data_waiting(a), 0);
    EXPECT_EQ(CMEM_readjust_chanlsys(a, b), b);
    // Linked both ways: each reads what the other posts.
    auto fa = std::async(std::launch::async, [&] { return CMEM_writen(a, "ab", 2); });
    char got[2] = {};
    EXPECT_EQ(CMEM_readn(b, got, 2), 2);
    ASSERT_TRUE(cmtReady(fa));
    EXPECT_EQ(fa.get(), 2);
    auto fb = std::async(std::launch::async, [&] { return CMEM_writen(b, "cd", 2); });
    EXPECT_EQ(CMEM_readn(a, got, 2), 2);
    ASSERT_TRUE(cmtReady(fb));
    EXPECT_EQ(std::memcmp(got, "cd", 2), 0);
    EXPECT_EQ(CMEM_flush(a), 0);
    CMEM_destroy(a);
    CMEM_destroy(b);
    CMEM_destroy(nullptr);
}

TEST(ZelCmem, ZeroBytesMoveWithoutAPeer) {
    CMEM_RECORD* a = CMEM_create(nullptr);
    EXPECT_EQ(CMEM_writen(a, nullptr, 0), 0);
    EXPECT_EQ(CMEM_readn(a, nullptr, 0), 0);
    CMEM_destroy(a);
}

// The writer stays blocked until the last byte of its posting is copied.
TEST(ZelCmem, OnePostingConsumedByTwoCopies) {
    CmtPair p;
    const unsigned char msg[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::atomic<bool> returned{false};
    auto w = std::async(std::launch::async, [&] {
        long n = CMEM_writen(p.a, msg, sizeof msg);
        returned = true;
        return n;
    });
    unsigned char head[4], body[8];
    EXPECT_EQ(CMEM_readn(p.b, head, 4), 4);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(CMEM_data_waiting(p.b), 1);
    EXPECT_EQ(CMEM_readn(p.b, body, 8), 8);
    ASSERT_TRUE(cmtReady(w));
    EXPECT_EQ(w.get(), 12);
    EXPECT_EQ(std::memcmp(head, msg, 4), 0);
    EXPECT_EQ(std::memcmp(body, msg + 4, 8), 0);
    EXPECT_EQ(CMEM_data_waiting(p.b), 0);
}

// A copy larger than the posting takes it, releases its writer and goes on
// with the next posting, as a stream read does.
TEST(ZelCmem, ACopyGoesOnWithTheNextPosting) {
    CmtPair p;
    auto w = std::async(std::launch::async, [&] {
        long first = CMEM_writen(p.a, "abcd", 4);
        long second = CMEM_writen(p.a, "efgh", 4);
        return first + second;
    });
    char got[8] = {};
    EXPECT_EQ(CMEM_readn(p.b, got, 6), 6);
    EXPECT_EQ(CMEM_readn(p.b, got + 6, 2), 2);
    ASSERT_TRUE(cmtReady(w));
    EXPECT_EQ(w.get(), 8);
    EXPECT_EQ(std::memcmp(got, "abcdefgh", 8), 0);
}

TEST(ZelCmem, DataWaitingFollowsThePeersPosting) {
    CmtPair p;
    EXPECT_EQ(CMEM_data_waiting(p.a), 0);
    EXPECT_EQ(CMEM_data_waiting(p.b), 0);
    auto w = std::async(std::launch::async, [&] { return CMEM_writen(p.a, "xy", 2); });
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (CMEM_data_waiting(p.b) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(CMEM_data_waiting(p.b), 1);
    // Only the reading side sees it.
    EXPECT_EQ(CMEM_data_waiting(p.a), 0);
    char got[2];
    EXPECT_EQ(CMEM_readn(p.b, got, 2), 2);
    ASSERT_TRUE(cmtReady(w));
    EXPECT_EQ(CMEM_data_waiting(p.b), 0);
}

// A reader waiting for a posting and a writer waiting for its posting to be
// copied are woken when the other side ends, and fail.
TEST(ZelCmem, EndingOneSideReleasesTheOther) {
    {
        CMEM_RECORD* a = CMEM_create(nullptr);
        CMEM_RECORD* b = CMEM_create(nullptr);
        CMEM_readjust_chanlsys(a, b);
        char got[4];
        auto r = std::async(std::launch::async, [&] { return CMEM_readn(b, got, 4); });
        std::this_thread::sleep_for(20ms);
        CMEM_destroy(a);
        ASSERT_TRUE(cmtReady(r));
        EXPECT_EQ(r.get(), 0);
        // And stays failed without waiting.
        EXPECT_EQ(CMEM_readn(b, got, 4), 0);
        EXPECT_EQ(CMEM_writen(b, "x", 1), 0);
        CMEM_destroy(b);
    }
    {
        CMEM_RECORD* a = CMEM_create(nullptr);
        CMEM_RECORD* b = CMEM_create(nullptr);
        CMEM_readjust_chanlsys(a, b);
        auto w = std::async(std::launch::async, [&] { return CMEM_writen(a, "abcd", 4); });
        std::this_thread::sleep_for(20ms);
        CMEM_destroy(b);
        ASSERT_TRUE(cmtReady(w));
        EXPECT_EQ(w.get(), 0);
        CMEM_destroy(a);
    }
    {
        // A peer that ends after part of a copy: the copy fails with what
        // came in its destination.
        CMEM_RECORD* a = CMEM_create(nullptr);
        CMEM_RECORD* b = CMEM_create(nullptr);
        CMEM_readjust_chanlsys(a, b);
        char got[8] = {};
        auto r = std::async(std::launch::async, [&] { return CMEM_readn(b, got, 8); });
        EXPECT_EQ(CMEM_writen(a, "abcd", 4), 4);
        CMEM_destroy(a);
        ASSERT_TRUE(cmtReady(r));
        EXPECT_EQ(r.get(), 0);
        EXPECT_EQ(std::memcmp(got, "abcd", 4), 0);
        CMEM_destroy(b);
    }
}

TEST(ZelCmem, StringPairBySideAndRelease) {
    struct Case {
        int flag;
        LONG release;
        int codepage;
    };
    const Case cases[] = {{1, 92006, 1}, {1, 92007, 0}, {1, 89106, 1},
                          {0, 92006, 0}, {0, 89000, 0}, {0, 92011, 0}};
    for (const Case& c : cases) {
        CMEM_RECORD* a = CMEM_create(nullptr);
        CMEM_set_release(a, c.release);
        CMEM_set_isclient(a, c.flag);
        EXPECT_EQ(CMEM_get_release(a), c.release);
        EXPECT_EQ(CMEM_get_isclient(a), c.flag);
        EXPECT_EQ(CMEM_set_converter(a, c.flag, nullptr, nullptr), 0);
        EXPECT_EQ(CMEM_uses_codepage(a), c.codepage) << c.flag << " " << c.release;
        CMEM_destroy(a);
    }
}

TEST(ZelCmem, CreationFailsWhenMemoryIsExhausted) {
    CMEM_fail_next_creates(1);
    EXPECT_EQ(CMEM_create(nullptr), nullptr);
    CMEM_RECORD* a = CMEM_create(nullptr);
    EXPECT_NE(a, nullptr);
    CMEM_destroy(a);
}

// Typed values between the two records.
TEST(ZelCmem, TypedValuesBetweenTwoThreads) {
    CmtPair p;
    CMEM_set_converter(p.a, 0, nullptr, nullptr);
    CMEM_set_converter(p.b, 0, nullptr, nullptr);
    auto w = std::async(std::launch::async, [&] {
        int rc = CMEM_write_long(p.a, -5);
        rc |= CMEM_write_short(p.a, 300);
        rc |= CMEM_write_int64(p.a, INT64_C(-1234567890123));
        rc |= CMEM_write_lfloat(p.a, 0.5);
        rc |= CMEM_write_astring(p.a, "abc");
        const SHORT units[3] = {1, -2, 3};
        rc |= CMEM_write_short_array(p.a, 3, units);
        return rc;
    });
    LONG l = 0;
    SHORT s = 0;
    ZE_INT64 i = 0;
    LFLOAT d = 0;
    char text[8];
    SHORT n = 0, units[4] = {};
    EXPECT_EQ(CMEM_read_long(p.b, &l), 0);
    EXPECT_EQ(CMEM_read_short(p.b, &s), 0);
    EXPECT_EQ(CMEM_read_int64(p.b, &i), 0);
    EXPECT_EQ(CMEM_read_lfloat(p.b, &d), 0);
    EXPECT_EQ(CMEM_read_astring(p.b, text, sizeof text), 0);
    EXPECT_EQ(CMEM_read_short_array(p.b, &n, units, 4), 0);
    ASSERT_TRUE(cmtReady(w));
    EXPECT_EQ(w.get(), 0);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(s, 300);
    EXPECT_EQ(i, INT64_C(-1234567890123));
    EXPECT_EQ(d, 0.5);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(units[1], -2);
}

} // namespace
