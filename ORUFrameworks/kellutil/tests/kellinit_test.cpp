/*
 * Starts and shuts down the library and checks the process-wide state that this sets up: the error
 * handler, the mutexes, the log formats, the SIGPIPE handler and the bidi switch.
 * OruFrameworksInit may be called again to change the handler, and OruFrameworksFree takes
 * everything down. A fake handler records the messages that reach it, and its reference count
 * shows whether the library still holds it. The resource bundle tests at the end run without
 * start-up.
 */
#include "kellinit.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/ures.h>

#include "COruUString.h"
#include "FakeErrorHandler.h"
#include "OruMutex.h"
#include "OruTestText.h"
#include "bidi.h"
#include "kelllog.h"
#include "kellutil.h"

namespace {

// Every test leaves the library shut down.
class FrameworkTest : public ::testing::Test {
  protected:
    // The shut-down sits here so that it also runs after a failed ASSERT; otherwise the next test
    // would begin with the old handler and formats in place.
    void TearDown() override {
        OruFrameworksFree();
        ASSERT_EQ(g_pOruErrorHandler, nullptr);
    }
};

TEST_F(FrameworkTest, DefaultHandlerIsInstalledAndReplaced) {
    EXPECT_EQ(g_InitMutex, nullptr);
    OruFrameworksInit(nullptr);
    ASSERT_NE(g_pOruErrorHandler, nullptr);
    TOruRef<IOruObject> asHandler(g_pOruErrorHandler->queryInterface(ORU_IID_ERRORHANDLER));
    EXPECT_NE(asHandler.get(), nullptr);
    asHandler.reset();
    ASSERT_NE(g_InitMutex, nullptr);
    ASSERT_NE(g_envMutex, nullptr);
    ASSERT_NE(g_pLogDateFormat, nullptr);
    ASSERT_NE(g_pLogTimeFormat, nullptr);
    OruMutex* initMutex = g_InitMutex;
    icu::DateFormat* dateFormat = g_pLogDateFormat;

    TOruRef<FakeErrorHandler> fake(new FakeErrorHandler);
    OruFrameworksInit(fake.get()); // replaces the default handler, keeps mutexes and formats
    EXPECT_EQ(g_pOruErrorHandler, fake.get());
    // One reference belongs to the test and one to the library.
    EXPECT_EQ(fake->getRefCount(), 2);
    EXPECT_EQ(g_InitMutex, initMutex);
    EXPECT_EQ(g_pLogDateFormat, dateFormat);

    OruFrameworksInit(fake.get()); // the installed handler again: it survives
    // Installing the same handler again must leave the count balanced: a lost reference could
    // destroy a handler in use, and an extra one would keep it alive after shut-down.
    EXPECT_EQ(fake->getRefCount(), 2);
    printMsg(ORU_LEVEL_WARNING, "kellutil", "msgTRUE");
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_EQ(fake->messages[0].key, "msgTRUE");

    OruFrameworksInit(nullptr);
    // Going back to the default handler gives up the library's reference, and only the one in fake
    // remains.
    EXPECT_EQ(fake->getRefCount(), 1);
    EXPECT_NE(g_pOruErrorHandler, fake.get());
}

TEST_F(FrameworkTest, FreeReleasesEverything) {
    TOruRef<FakeErrorHandler> fake(new FakeErrorHandler);
    OruFrameworksInit(fake.get());
    OruFrameworksFree();
    EXPECT_EQ(fake->getRefCount(), 1);
    EXPECT_EQ(g_pOruErrorHandler, nullptr);
    EXPECT_EQ(g_pLogDateFormat, nullptr);
    EXPECT_EQ(g_pLogTimeFormat, nullptr);
    EXPECT_EQ(g_InitMutex, nullptr);
    EXPECT_EQ(g_envMutex, nullptr);
    printMsg(ORU_LEVEL_ERROR, "kellutil", "msgTRUE"); // no handler: nothing
    EXPECT_TRUE(fake->messages.empty());
    OruFrameworksFree(); // a second shut-down does nothing
}

TEST_F(FrameworkTest, SetDateTimeFormats) {
    OruFrameworksInit(nullptr);
    icu::DateFormat* dateFormat = g_pLogDateFormat;
    // A pattern of blanks is empty once trimmed and leaves the current format in place, which the
    // unchanged pointer confirms below.
    COruUString datePattern("  ", static_cast<const char*>(nullptr));
    COruUString timePattern(" HH:mm ", static_cast<const char*>(nullptr));
    OruFrameworksSetDateTimeFmt(datePattern, timePattern);
    EXPECT_EQ(S(timePattern), "HH:mm"); // trimmed in place
    EXPECT_EQ(g_pLogDateFormat, dateFormat);
    // The month counts from zero, so 2 is March, as the date "2024/03/05" further down shows.
    DateTime when = {2024, 2, 5, 13, 4, 5, 0};
    COruUString date, time;
    // With null formats the call falls back on the library's log formats, which makes the new
    // pattern visible: "13:04" has no seconds.
    veloru_getDateAndTime(date, time, &when, nullptr, nullptr);
    EXPECT_EQ(S(time), "13:04");

    COruUString empty;
    COruUString dateOnly("yyyy/MM/dd", static_cast<const char*>(nullptr));
    // The two patterns are independent: the empty time pattern keeps "HH:mm" while the date
    // changes.
    OruFrameworksSetDateTimeFmt(dateOnly, empty);
    veloru_getDateAndTime(date, time, &when, nullptr, nullptr);
    EXPECT_EQ(S(date), "2024/03/05");
    EXPECT_EQ(S(time), "13:04");
}

TEST_F(FrameworkTest, LinesAreFormattedWhileTheFormatsAreReplaced) {
    OruFrameworksInit(nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> lines{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&] {
            // Each writer has its own strings, so the library's formats are what the writers share
            // with the thread that replaces them.
            COruUString line, tmpl, message("m", static_cast<const char*>(nullptr));
            // A writer stops only when told to and when 100 lines exist in total. The final check
            // therefore holds even if the 60 replacements finish before the writers get going.
            while (!stop || lines < 100) {
                veloru_logFormatLine(line, 1, tmpl, message, nullptr, nullptr, nullptr);
                ++lines;
            }
        });
    }
    const char* patterns[] = {"HH:mm", "HH:mm:ss", "hh:mm a"};
    for (int i = 0; i < 60; ++i) {
        // The strings are built anew in each round because the call trims its arguments in place.
        // The empty date leaves the date format alone.
        COruUString date, time(patterns[i % 3], static_cast<const char*>(nullptr));
        OruFrameworksSetDateTimeFmt(date, time);
    }
    stop = true;
    for (auto& t : writers)
        t.join();
    EXPECT_GE(lines, 100);
}

TEST_F(FrameworkTest, BrokenPipeIsReportedAndDoesNotEndTheProcess) {
    struct sigaction before;
    sigaction(SIGPIPE, nullptr, &before);
    // The test needs the default action at the start, since it checks at the end that shut-down
    // brings it back.
    ASSERT_EQ(before.sa_handler, SIG_DFL);

    TOruRef<FakeErrorHandler> fake(new FakeErrorHandler);
    OruFrameworksInit(fake.get());
    struct sigaction during;
    sigaction(SIGPIPE, nullptr, &during);
    EXPECT_EQ(during.sa_handler, veloru_SIGPIPE_handler);
    raise(SIGPIPE);
    raise(SIGPIPE);
    // The write meets the closed pipe and says so itself.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the read end closed, the write raises SIGPIPE and, once the handler returns, fails with
    // EPIPE.
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
    EXPECT_TRUE(fake->messages.empty()); // nothing is formatted in a signal handler

    // Reported once per signal (the write's own signal included) with the
    // next message, before it.
    printMsg(ORU_LEVEL_INFO1, "kellutil", "msgTRUE");
    const std::string text =
        "Broken pipe encountered. Check your network and/or datasource connections.";
    // Two raised signals and the one from the write give three reports; the message itself comes
    // fourth.
    ASSERT_EQ(fake->messages.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake->messages[i].level, ORU_LEVEL_ERROR);
        EXPECT_EQ(fake->messages[i].text, text);
    }
    EXPECT_EQ(fake->messages[3].key, "msgTRUE");
    printMsg(ORU_LEVEL_INFO1, "kellutil", "msgTRUE");
    EXPECT_EQ(fake->messages.size(), 5u); // reported once only

    // One more before shut-down is reported by the shut-down.
    raise(SIGPIPE);
    OruFrameworksFree();
    // The shut-down still reaches the handler: the pending signal is reported before the library
    // lets go of it.
    ASSERT_EQ(fake->messages.size(), 6u);
    EXPECT_EQ(fake->messages[5].text, text);
    struct sigaction after;
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
}

TEST_F(FrameworkTest, HebrewLocaleSwitchesBidiOn) {
    icu::Locale saved = icu::Locale::getDefault();
    struct Case {
        const char* locale;
        int expected;
    };
    // Plain "he" and "he_IL" switch bidi on, but the same locale with a variant added does not.
    const Case cases[] = {{"he_IL", 1}, {"he", 1}, {"he_IL_x", 0}, {"en_US", 0}};
    for (const Case& c : cases) {
        UErrorCode st = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(c.locale), st);
        // The switch is cleared before each start-up, or the rows that expect 0 would inherit the
        // 1 of an earlier row.
        initBidiSupport(0);
        OruFrameworksInit(nullptr);
        EXPECT_EQ(needBiDi(), c.expected) << c.locale;
        OruFrameworksFree();
    }
    initBidiSupport(0);
    UErrorCode st = U_ZERO_ERROR;
    // The default locale belongs to the process, so later tests need the old one back.
    icu::Locale::setDefault(saved, st);
}

TEST_F(FrameworkTest, LinkMode) {
    EXPECT_FALSE(veloru_getLinkMode());
    veloru_setLinkMode(true);
    EXPECT_TRUE(veloru_getLinkMode());
    veloru_setLinkMode(false);
    EXPECT_FALSE(veloru_getLinkMode());
}

TEST(ResourceBundle, OpensTheLibraryCatalogue) {
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* rb = oruOpenResourceBundle("kellutil", status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    ASSERT_NE(rb, nullptr);
    int32_t length = 0;
    // The text belongs to the bundle, so it has to be read before ures_close.
    const UChar* text = ures_getStringByKey(rb, "msgTRUE", &length, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    EXPECT_EQ(S(icu::UnicodeString(text, length)), "true");
    status = U_ZERO_ERROR;
    ures_getStringByKey(rb, "msg_UTIL_E_NOTENOUGHMEMORY", &length, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    ures_close(rb);
}

TEST(ResourceBundle, OnlyPlainNamesAreLookedUp) {
    // The name becomes a directory below res, so names with slashes, dots or blanks, and the empty
    // name, are refused as illegal arguments.
    const char* names[] = {"../kellutil", "kellutil/..", "/etc", "", "a b"};
    for (const char* name : names) {
        UErrorCode status = U_ZERO_ERROR;
        EXPECT_EQ(oruOpenResourceBundle(name, status), nullptr) << name;
        EXPECT_EQ(status, U_ILLEGAL_ARGUMENT_ERROR) << name;
    }
    UErrorCode status = U_ZERO_ERROR;
    EXPECT_EQ(oruOpenResourceBundle(nullptr, status), nullptr);

    status = U_ZERO_ERROR;
    // A well-formed name without a bundle gets past the name check and fails in the lookup, with a
    // failing status and a null result.
    UResourceBundle* rb = oruOpenResourceBundle("no_such_bundle", status);
    EXPECT_TRUE(U_FAILURE(status));
    EXPECT_EQ(rb, nullptr);

    char dir[4096];
    ASSERT_TRUE(oruResourceBundleDir("kellutil", dir, sizeof dir));
    std::string d(dir);
    EXPECT_NE(d.find("/../res/kellutil/"), std::string::npos) << d;
    EXPECT_FALSE(oruResourceBundleDir("kellutil", dir, 4)); // does not fit
}

} // namespace
