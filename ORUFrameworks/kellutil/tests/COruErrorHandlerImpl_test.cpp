/*
 * Checks the lines COruErrorHandlerImpl prints and the texts it builds from a message key and up
 * to three arguments. The fixture fixes the default locale, since numbers are formatted by its
 * rules, and captures standard output around a call. Assertions look mainly at the end of a line,
 * after its bracketed prefix.
 */
#include "COruErrorHandlerImpl.h"

#include <string>

#include <gtest/gtest.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>

#include "COruUString.h"
#include "OruTestText.h"

namespace {

class ErrorHandlerTest : public ::testing::Test {
  protected:
    // The locale is set before the handler exists, and TearDown releases the handler before
    // restoring it, so the handler lives entirely under US English.
    void SetUp() override {
        saved = icu::Locale::getDefault();
        UErrorCode st = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), st);
        handler.reset(new COruErrorHandlerImpl);
    }
    void TearDown() override {
        handler.reset();
        UErrorCode st = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, st);
    }
    // What one call prints on standard output.
    template <class F> std::string captured(F f) {
        ::testing::internal::CaptureStdout();
        f();
        return ::testing::internal::GetCapturedStdout();
    }
    static bool endsWith(const std::string& s, const std::string& tail) {
        // The size check comes first because the unsigned subtraction would wrap for a string
        // shorter than the tail.
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    icu::Locale saved;
    TOruRef<COruErrorHandlerImpl> handler;
};

TEST_F(ErrorHandlerTest, ObjectModel) {
    EXPECT_EQ(handler->getRefCount(), 1);
    TOruRef<IOruObject> o(handler->queryInterface(ORU_IID_ERRORHANDLER));
    EXPECT_EQ(o.get(), handler.get());
    // queryInterface returns the same object with one more reference, which o takes over and gives
    // back on reset.
    EXPECT_EQ(handler->getRefCount(), 2);
    o.reset();
    EXPECT_EQ(handler->queryInterface(18), nullptr);
    EXPECT_EQ(handler->clone(), nullptr);
}

TEST_F(ErrorHandlerTest, CatalogueMessageIsTheKeyFollowedByItsArguments) {
    Formattable size(static_cast<int32_t>(1000));
    std::string out = captured([&] {
        handler->printMsg(1, "kellutil", "msg_UTIL_E_NOTENOUGHMEMORY", &size, nullptr, nullptr);
    });
    // The printed line puts the argument directly after the key, with no space between them, and
    // groups the digits as US English does.
    EXPECT_TRUE(endsWith(out, " ERROR] msg_UTIL_E_NOTENOUGHMEMORY1,000\n")) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1); // one line

    out = captured([&] { handler->printMsg(2, "kellutil", "msgTRUE", nullptr, nullptr, nullptr); });
    EXPECT_TRUE(endsWith(out, " WARNING] msgTRUE\n")) << out;
    // sendMsg prints with the same tag as level 1, and sendWarning with that of level 2.
    out = captured([&] { handler->sendMsg("b", "k", nullptr, nullptr, nullptr); });
    EXPECT_TRUE(endsWith(out, " ERROR] k\n")) << out;
    out = captured([&] { handler->sendWarning("b", "k", nullptr, nullptr, nullptr); });
    EXPECT_TRUE(endsWith(out, " WARNING] k\n")) << out;
    out = captured([&] { handler->printMsg(16, "b", nullptr, nullptr, nullptr, nullptr); });
    EXPECT_TRUE(endsWith(out, " INFO1]\n")) << out; // a null key prints nothing
}

TEST_F(ErrorHandlerTest, ReadyTextLine) {
    // The cast gives the null a definite pointer type, which selects the constructor overload.
    COruUString text("plain text", static_cast<const char*>(nullptr));
    std::string out = captured([&] { handler->printMsg(64, text); });
    EXPECT_TRUE(endsWith(out, " INFO3] plain text\n")) << out;
    EXPECT_EQ(out[0], '[');
}

TEST_F(ErrorHandlerTest, GetMsg) {
    Formattable five(static_cast<int32_t>(5)), seven(static_cast<int32_t>(7));
    COruUString text("old", static_cast<const char*>(nullptr));
    // The old text is replaced, not extended. Here a space separates the key from the arguments,
    // unlike in the printed line.
    EXPECT_EQ(handler->getMsg(text, "b", "msg_KEY", &five, &seven, nullptr), 1);
    EXPECT_EQ(S(text), "msg_KEY 5 7");
    EXPECT_EQ(handler->getMsg(text, "b", "msg_KEY", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(S(text), "msg_KEY");
}

TEST_F(ErrorHandlerTest, FormatParameters) {
    Formattable seven(static_cast<int32_t>(7)), word(icu::UnicodeString(u"abc"));
    Formattable big(static_cast<int64_t>(1234567));
    struct Case {
        Formattable *a, *b, *c;
        bool result;
        const char* text;
    };
    // Output runs up to the last argument given, and a null before it shows as 0, so a null, 7,
    // null becomes "0 7". With no argument at all the result is false.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false, ""},    {&seven, nullptr, nullptr, true, "7"},
        {nullptr, &seven, nullptr, true, "0 7"}, // slot 0 keeps ICU's default value
        {&word, nullptr, &seven, true, "abc 0 7"}, {&big, &word, &seven, true, "1,234,567 abc 7"},
    };
    for (const Case& c : cases) {
        // Starting with text in the string proves that it is replaced, and in the case without
        // arguments emptied.
        COruUString out("junk", static_cast<const char*>(nullptr));
        EXPECT_EQ(COruErrorHandlerImpl::formatParameters(out, c.a, c.b, c.c), c.result);
        EXPECT_EQ(S(out), c.text);
    }
}

} // namespace
