// Allocator reports and the process message functions.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "COruVariant.h"
#include "FakeErrorHandler.h"
#include "GenPtrArray.h"
#include "OruAllocHook.h"
#include "kellutil.h"

// A failed allocation must come back as null, also under AddressSanitizer.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// Hides the size from the compiler so that it does not warn about it.
volatile std::size_t g_hugeSize = SIZE_MAX;

TEST(Allocator, FailedMallocReportsTheSizeAndAnswersNull) {
    ScopedFakeHandler scope;
    void* p = oruMalloc(g_hugeSize);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(scope.handler.messages.size(), 1u);
    const auto& m = scope.handler.messages[0];
    EXPECT_EQ(m.level, ORU_LEVEL_ERROR);
    EXPECT_EQ(m.key, "msg_UTIL_E_NOTENOUGHMEMORY");
    ASSERT_TRUE(m.hasFirst);
    EXPECT_EQ(static_cast<std::size_t>(m.first), static_cast<std::size_t>(g_hugeSize));
}

TEST(Allocator, FailedCallocReportsTheElementSize) {
    ScopedFakeHandler scope;
    void* p = oruCalloc(g_hugeSize / 4, 8);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(scope.handler.messages.size(), 1u);
    EXPECT_EQ(scope.handler.messages[0].key, "msg_UTIL_E_NOTENOUGHMEMORY");
    EXPECT_EQ(scope.handler.messages[0].first, 8);
}

TEST(Allocator, FailedReallocKeepsTheOldBlock) {
    ScopedFakeHandler scope;
    char* p = static_cast<char*>(oruMalloc(16));
    ASSERT_NE(p, nullptr);
    p[0] = 'x';
    void* q = oruRealloc(p, g_hugeSize);
    EXPECT_EQ(q, nullptr);
    ASSERT_EQ(scope.handler.messages.size(), 1u);
    EXPECT_EQ(static_cast<std::size_t>(scope.handler.messages[0].first),
              static_cast<std::size_t>(g_hugeSize));
    EXPECT_EQ(p[0], 'x'); // still ours
    oruDelete(p);
}

TEST(Allocator, ReallocToZeroIsNotReported) {
    ScopedFakeHandler scope;
    void* p = oruMalloc(16);
    ASSERT_NE(p, nullptr);
    void* q = oruRealloc(p, 0);
    oruDelete(q); // null or a minimal block
    EXPECT_TRUE(scope.handler.messages.empty());
}

TEST(Allocator, SuccessIsSilentAndDeleteTakesNull) {
    ScopedFakeHandler scope;
    void* p = oruMalloc(1000);
    void* c = oruCalloc(10, 8);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(c)[79], 0);
    oruDelete(p);
    oruDelete(c);
    oruDelete(nullptr);
    EXPECT_TRUE(scope.handler.messages.empty());
}

TEST(Allocator, FailureWithoutHandlerAnswersNull) {
    ASSERT_EQ(g_pOruErrorHandler, nullptr);
    EXPECT_EQ(oruMalloc(g_hugeSize), nullptr);
}

TEST(Messages, DoNothingWithoutHandler) {
    ASSERT_EQ(g_pOruErrorHandler, nullptr);
    COruUString text("unchanged", static_cast<const char*>(nullptr));
    printMsg(ORU_LEVEL_ERROR, text);
    printMsg(ORU_LEVEL_ERROR, "kellutil", "msgTRUE");
    sendMsg("kellutil", "msgTRUE");
    sendWarning("kellutil", "msgTRUE");
    printFmt(ORU_LEVEL_INFO1, "%d", 5);
    EXPECT_EQ(getMsg(text, "kellutil", "msgTRUE"), 0);
    EXPECT_EQ(text, COruUString("unchanged", static_cast<const char*>(nullptr)));
    EXPECT_FALSE(isMsgLogged(ORU_LEVEL_ERROR));
}

// A handler that does not say which levels it leaves out logs them all; one
// that says is asked for each level.
TEST(Messages, AreLoggedAsTheHandlerSays) {
    struct Picky : FakeErrorHandler {
        int levels = ORU_LEVEL_ERROR | ORU_LEVEL_INFO1;
        int isLevelLogged(int level) override { return (level & levels) != 0 ? 1 : 0; }
    };
    const int all[] = {ORU_LEVEL_ERROR, ORU_LEVEL_WARNING, ORU_LEVEL_STAT1, ORU_LEVEL_STAT2,
                       ORU_LEVEL_INFO1, ORU_LEVEL_INFO2,   ORU_LEVEL_INFO3};
    {
        ScopedFakeHandler scope;
        for (int level : all)
            EXPECT_TRUE(isMsgLogged(level)) << level;
    }
    Picky picky;
    picky.install();
    for (int level : all)
        EXPECT_EQ(isMsgLogged(level), level == ORU_LEVEL_ERROR || level == ORU_LEVEL_INFO1)
            << level;
    picky.uninstall();
    EXPECT_TRUE(picky.messages.empty());
}

TEST(Messages, ReachTheInstalledHandler) {
    ScopedFakeHandler scope;
    Formattable arg(int32_t(7));
    printMsg(ORU_LEVEL_INFO2, "kellutil", "msgTRUE", &arg);
    sendMsg("kellutil", "msgFALSE");
    sendWarning("kellutil", "msgTRUE");
    COruUString out;
    EXPECT_EQ(getMsg(out, "kellutil", "msgTRUE"), 1);
    EXPECT_EQ(out, COruUString("msgTRUE", static_cast<const char*>(nullptr)));
    ASSERT_EQ(scope.handler.messages.size(), 3u);
    EXPECT_EQ(scope.handler.messages[0].level, ORU_LEVEL_INFO2);
    EXPECT_EQ(scope.handler.messages[0].first, 7);
    EXPECT_EQ(scope.handler.messages[1].key, "msgFALSE");
    EXPECT_EQ(scope.handler.messages[2].level, ORU_LEVEL_WARNING);
}

TEST(Messages, PrintFmtFormatsAndCutsAt1023Bytes) {
    ScopedFakeHandler scope;
    printFmt(ORU_LEVEL_STAT1, "%s=%d", "count", 42);
    std::string longText(3000, 'a');
    printFmt(ORU_LEVEL_STAT1, "%s", longText.c_str());
    ASSERT_EQ(scope.handler.messages.size(), 2u);
    EXPECT_EQ(scope.handler.messages[0].level, ORU_LEVEL_STAT1);
    EXPECT_EQ(scope.handler.messages[0].text, "count=42");
    EXPECT_EQ(scope.handler.messages[1].text, std::string(1023, 'a'));
}

// Blocks of every kept size and beyond, written over their whole size,
// given back and taken again: a size's blocks come back as they went, the
// others from the heap, and none is handed out twice at once.
TEST(AllocatorBlocks, ABlockGivenBackIsTakenAgainForItsSize) {
    for (std::size_t size : {1u, 15u, 16u, 17u, 40u, 200u, 255u, 256u, 257u, 1000u}) {
        std::vector<void*> taken;
        for (int i = 0; i < 50; ++i) {
            void* block = oruTakeBlock(size);
            ASSERT_NE(block, nullptr) << size;
            std::memset(block, 0xA5, size);
            taken.push_back(block);
        }
        EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), taken.size()) << size;
        const std::set<void*> given(taken.begin(), taken.end());
        for (void* block : taken)
            oruGiveBlock(block, size);
        std::vector<void*> again;
        for (int i = 0; i < 50; ++i)
            again.push_back(oruTakeBlock(size));
        int reused = 0;
        for (void* block : again) {
            ASSERT_NE(block, nullptr) << size;
            std::memset(block, 0x5A, size);
            reused += given.count(block) ? 1 : 0;
        }
        if (size <= 256) {
            EXPECT_EQ(reused, 50) << size;
        }
        for (void* block : again)
            oruGiveBlock(block, size);
    }
    oruGiveBlock(nullptr, 40);
}

// Each thread keeps its own blocks and counts its own failed calls: the
// blocks one thread gave back are not taken by another, which takes its
// own from the heap and again its own once given back; a failure on one
// thread is not seen by the other's watch.
TEST(AllocatorBlocks, EachThreadKeepsItsOwnBlocksAndFailures) {
    std::vector<void*> mine;
    for (int i = 0; i < 20; ++i)
        mine.push_back(oruTakeBlock(72));
    const std::set<void*> given(mine.begin(), mine.end());
    for (void* block : mine)
        oruGiveBlock(block, 72);
    int theirsFromMine = -1, theirsAgain = -1;
    bool theirWatchFailed = false;
    std::thread other([&] {
        std::vector<void*> theirs;
        for (int i = 0; i < 20; ++i)
            theirs.push_back(oruTakeBlock(72));
        theirsFromMine = 0;
        for (void* block : theirs)
            theirsFromMine += given.count(block) ? 1 : 0;
        const std::set<void*> theirsGiven(theirs.begin(), theirs.end());
        for (void* block : theirs)
            oruGiveBlock(block, 72);
        theirsAgain = 0;
        for (int i = 0; i < 20; ++i) {
            void* block = oruTakeBlock(72);
            theirsAgain += theirsGiven.count(block) ? 1 : 0;
            theirs[static_cast<size_t>(i)] = block;
        }
        for (void* block : theirs)
            oruGiveBlock(block, 72);
        ScopedFakeHandler scope;
        const COruAllocWatch watch;
        COruAllocFailure fail(1);
        EXPECT_EQ(oruMalloc(10), nullptr);
        theirWatchFailed = watch.failed();
    });
    const COruAllocWatch watch;
    other.join();
    EXPECT_EQ(theirsFromMine, 0);
    EXPECT_EQ(theirsAgain, 20);
    EXPECT_TRUE(theirWatchFailed);
    EXPECT_FALSE(watch.failed());
    int again = 0;
    for (int i = 0; i < 20; ++i) {
        void* block = oruTakeBlock(72);
        again += given.count(block) ? 1 : 0;
        mine[static_cast<size_t>(i)] = block;
    }
    EXPECT_EQ(again, 20);
    for (void* block : mine)
        oruGiveBlock(block, 72);
}

// A kept block is an allocation like any other for the failure seam: the
// nth call fails whether or not a kept block could serve it, reported as an
// exhausted heap.
TEST(AllocatorBlocks, TheFailureSeamFailsKeptBlocksToo) {
    oruGiveBlock(oruTakeBlock(48), 48); // one kept
    for (long nth = 1; nth <= 3; ++nth) {
        COruAllocWatch watch;
        std::vector<void*> got;
        {
            COruAllocFailure fail(nth);
            for (int i = 0; i < 3; ++i)
                got.push_back(oruTakeBlock(48));
            EXPECT_TRUE(fail.fired()) << nth;
            EXPECT_EQ(fail.calls(), 3) << nth;
        }
        EXPECT_TRUE(watch.failed()) << nth;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[static_cast<size_t>(i)] == nullptr, i + 1 == nth) << nth << " " << i;
        for (void* block : got)
            oruGiveBlock(block, 48);
    }
}

// A text kept in a block is the variant's own like any other: copied,
// assigned over and given a narrow text, each frees what it held.
TEST(AllocatorBlocks, AVariantsTextInABlockIsItsOwn) {
    const COruUString text(u"Boulder Hill Road \u00e9 and a name past the short length");
    for (int round = 0; round < 3; ++round) {
        TOruRef<COruVariant> held(new COruVariant(text, COruVariant::TextInBlock()));
        ASSERT_EQ(held->type(), ORU_VT_STRING);
        EXPECT_EQ(static_cast<COruUString>(*held.get()), text);
        TOruRef<COruVariant> copy(new COruVariant(*held.get()));
        TOruRef<IOruObject> cloned(held->clone());
        *held.get() = COruUString(u"changed");
        EXPECT_EQ(static_cast<COruUString>(*copy.get()), text);
        EXPECT_EQ(static_cast<COruUString>(*dynamic_cast<COruVariant*>(cloned.get())), text);
        EXPECT_EQ(static_cast<COruUString>(*held.get()), COruUString(u"changed"));
        COruVariant other(text, COruVariant::TextInBlock());
        other = 5L;
        EXPECT_EQ(static_cast<long>(other), 5);
        COruVariant narrow(text, COruVariant::TextInBlock());
        EXPECT_EQ(narrow.setNarrowText("abc", 3, nullptr), 1);
        COruVariant copied(text, COruVariant::TextInBlock());
        copied = *copy.get();
        EXPECT_EQ(static_cast<COruUString>(copied), text);
    }
    {
        COruAllocFailure fail(1);
        COruVariant none(text, COruVariant::TextInBlock());
        EXPECT_EQ(none.type(), ORU_VT_EMPTY);
        EXPECT_TRUE(fail.fired());
    }
}

// A text kept in a block straight from a terminated buffer: the same text
// as its string's, of every length around the ones a string keeps in place,
// beyond Latin and empty; none without a block.
TEST(AllocatorBlocks, AVariantsTextFromABufferIsTheBuffersText) {
    const std::u16string texts[] = {u"",
                                    u"a",
                                    std::u16string(26, u'b'),
                                    std::u16string(27, u'c'),
                                    std::u16string(28, u'd'),
                                    std::u16string(100, u'e'),
                                    u"Caf\u00e9 \u5317\u4eac \U0001F600 road"};
    for (const std::u16string& t : texts) {
        SCOPED_TRACE(t.size());
        TOruRef<COruVariant> held(new COruVariant(t.c_str(), COruVariant::TextInBlock()));
        ASSERT_EQ(held->type(), ORU_VT_STRING);
        const COruUString want(t.c_str(), static_cast<int>(t.size()));
        EXPECT_EQ(static_cast<COruUString>(*held.get()), want);
        TOruRef<COruVariant> copy(new COruVariant(*held.get()));
        held.reset();
        EXPECT_EQ(static_cast<COruUString>(*copy.get()), want);
    }
    COruVariant none(static_cast<const char16_t*>(nullptr), COruVariant::TextInBlock());
    EXPECT_EQ(none.type(), ORU_VT_STRING);
    EXPECT_TRUE(static_cast<COruUString>(none).isEmpty());
    {
        COruAllocFailure fail(1);
        COruVariant failed(u"Main Street", COruVariant::TextInBlock());
        EXPECT_EQ(failed.type(), ORU_VT_EMPTY);
        EXPECT_TRUE(fail.fired());
    }
}

// The failure seam makes exactly the nth allocator call fail, reported as an
// exhausted heap, and leaves the others alone.
TEST(AllocatorSeam, FailsTheNthCallOnly) {
    ScopedFakeHandler scope;
    COruAllocFailure fail(2);
    void* a = oruMalloc(10);
    void* b = oruCalloc(3, 4);
    void* c = oruMalloc(12);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_TRUE(fail.fired());
    EXPECT_EQ(fail.calls(), 3);
    ASSERT_EQ(scope.handler.messages.size(), 1u);
    EXPECT_EQ(scope.handler.messages[0].key, "msg_UTIL_E_NOTENOUGHMEMORY");
    EXPECT_EQ(scope.handler.messages[0].first, 4); // calloc reports the element size
    oruDelete(a);
    oruDelete(c);
}

TEST(AllocatorSeam, AndLaterFailsEveryFollowingCallUntilDisarmed) {
    {
        COruAllocFailure fail(1, true);
        EXPECT_EQ(oruMalloc(8), nullptr);
        EXPECT_EQ(oruMalloc(8), nullptr);
        EXPECT_EQ(oruAllocFailures(), 2);
    }
    void* p = oruMalloc(8); // the scope disarmed the seam
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(oruAllocCalls(), 0);
    oruDelete(p);
}

TEST(AllocatorSeam, FailedReallocKeepsTheBlockAndShrinkToZeroIsNotCounted) {
    char* p = static_cast<char*>(oruMalloc(4));
    ASSERT_NE(p, nullptr);
    p[0] = 'k';
    {
        COruAllocFailure fail(1);
        EXPECT_EQ(oruRealloc(p, 64), nullptr);
        EXPECT_EQ(p[0], 'k');
    }
    {
        COruAllocFailure fail(1);
        void* q = oruRealloc(p, 0); // frees: nothing to fail
        oruDelete(q);
        EXPECT_FALSE(fail.fired());
    }
}

// The walk the seam is made for: every allocation of a routine fails once and
// the routine fails cleanly, until it runs with every allocation served.
TEST(AllocatorSeam, WalksEveryOutOfMemoryBranchOfARoutine) {
    auto fill = []() {
        GenPtrArray<int*> array(2);
        if (array.getRoom() == 0)
            return -1;
        for (int i = 0; i < 40; ++i)
            if (!array.add(nullptr))
                return i; // the elements stored before the failure stay
        return 40;
    };
    int failures = 0;
    for (long n = 1; n < 100; ++n) {
        COruAllocFailure fail(n);
        int stored = fill();
        if (!fail.fired()) {
            EXPECT_EQ(stored, 40);
            break;
        }
        EXPECT_LT(stored, 40);
        ++failures;
    }
    EXPECT_EQ(failures, 6); // the first block and five growths (2 -> 4 -> ... -> 64)
}

} // namespace
