// Allocator reports and the process message functions.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "FakeErrorHandler.h"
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

} // namespace
