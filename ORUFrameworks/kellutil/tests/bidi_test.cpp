/*
 * Checks the conversion of UTF-16 text from logical to display order, and the process-wide switch
 * that turns it on. initBidiSupport sets the switch after consulting ICU's default locale, so a
 * test first picks a locale, then calls it, then converts. Locale and switch both outlive a test,
 * so the guard class and the fixture put them back.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "COruUString.h"
#include "bidi.h"

namespace {

// Sets the default locale for one test and restores the previous one.
class DefaultLocale {
  public:
    // The member initializer runs before the body, so m_saved holds the old default by the time
    // set replaces it.
    explicit DefaultLocale(const char* id) : m_saved(icu::Locale::getDefault()) { set(id); }
    ~DefaultLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_saved, status);
    }
    // Static, so a test can change locale several times under one guard, which still restores the
    // locale found at its construction.
    static void set(const char* id) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(id), status);
    }

  private:
    icu::Locale m_saved;
};

// Converts a private copy of the zero-terminated text. The result is built with an explicit length
// because ICU's getBuffer does not promise a terminating zero.
std::u16string corrected(const char16_t* text) {
    COruUString s(reinterpret_cast<const UChar*>(text));
    correctBidiString(s);
    const icu::UnicodeString& u = s;
    return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()),
                          static_cast<size_t>(u.length()));
}

TEST(Bidi, SwitchFollowsTheDefaultLocale) {
    DefaultLocale guard("en_US");
    const struct {
        const char* locale;
        int on;
    } cases[] = {{"he_IL", 1}, {"he", 1}, {"he_IL_X", 0}, {"en_US", 0}, {"ar_EG", 0}, {"iw_IL", 0}};
    for (const auto& c : cases) {
        // Switch off before each case: a locale that does not qualify leaves an earlier 1 in
        // place, so he_IL_X would otherwise inherit the result of he.
        initBidiSupport(0);
        DefaultLocale::set(c.locale);
        initBidiSupport(1);
        EXPECT_EQ(c.on, needBiDi()) << c.locale;
    }
    // Another locale keeps a switch that is on.
    DefaultLocale::set("he_IL");
    initBidiSupport(1);
    DefaultLocale::set("en_US");
    initBidiSupport(1);
    EXPECT_EQ(1, needBiDi());
    initBidiSupport(0);
    EXPECT_EQ(0, needBiDi());
}

TEST(Bidi, OffLeavesTextUnchanged) {
    initBidiSupport(0);
    EXPECT_EQ(u"\u05E9\u05DC\u05D5\u05DD 123", corrected(u"\u05E9\u05DC\u05D5\u05DD 123"));
}

class BidiOn : public ::testing::Test {
  protected:
    void SetUp() override { initBidiSupport(1); }
    void TearDown() override { initBidiSupport(0); }
    // Constructed with the fixture, hence before SetUp, because initBidiSupport looks at the
    // default locale at the moment it is called.
    DefaultLocale m_locale{"he_IL"};
};

TEST_F(BidiOn, ReordersIntoDisplayOrder) {
    // With the switch off, text comes back unchanged and the right-to-left cases would all fail
    // for that one reason, so stop here.
    ASSERT_EQ(1, needBiDi());
    const struct {
        const char16_t* logical;
        const char16_t* display;
    } cases[] = {
        // Hebrew letters only: reversed.
        {u"\u05E9\u05DC\u05D5\u05DD", u"\u05DD\u05D5\u05DC\u05E9"},
        // The number keeps its reading order and moves to the left.
        {u"\u05E9\u05DC\u05D5\u05DD 123", u"123 \u05DD\u05D5\u05DC\u05E9"},
        // A Latin word keeps its letter order.
        {u"\u05E9\u05DC\u05D5\u05DD abc \u05E2\u05D5\u05DC\u05DD",
         u"\u05DD\u05DC\u05D5\u05E2 abc \u05DD\u05D5\u05DC\u05E9"},
        // Brackets in a right-to-left run are mirrored.
        {u"(\u05E9\u05DC\u05D5\u05DD)", u"(\u05DD\u05D5\u05DC\u05E9)"},
        {u"\u05D0 [\u05D1] \u05D2", u"\u05D2 [\u05D1] \u05D0"},
        // Separators join digits into one number.
        {u"\u05DE\u05D7\u05D9\u05E8 12.5", u"12.5 \u05E8\u05D9\u05D7\u05DE"},
        {u"\u05D0 1,000 \u05D1", u"\u05D1 1,000 \u05D0"},
        {u"\u05D0 $12 \u05D1", u"\u05D1 $12 \u05D0"},
        // Arabic letters, a number in Arabic-Indic digits, and a Latin word.
        {u"\u0645\u0631\u062D\u0628\u0627", u"\u0627\u0628\u062D\u0631\u0645"},
        {u"\u0634\u0627\u0631\u0639 \u0661\u0662", u"\u0661\u0662 \u0639\u0631\u0627\u0634"},
        {u"\u0634\u0627\u0631\u0639 Main", u"Main \u0639\u0631\u0627\u0634"},
        // Left-to-right text stays, in a right-to-left paragraph.
        {u"abc", u"abc"},
        {u"Main St 5", u"Main St 5"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        const std::u16string got = corrected(c.logical);
        EXPECT_TRUE(got == c.display) << "case " << (&c - cases);
    }
}

// Each line is reordered by itself and its separator keeps its place: in the second case "12"
// moves to the left of gimel but stays between CR LF and the final LF. U+2029 ends a line too.
TEST_F(BidiOn, LinesStayInOrder) {
    const struct {
        const char16_t* logical;
        const char16_t* display;
    } cases[] = {
        {u"\u05D0\u05D1\n\u05D2\u05D3", u"\u05D1\u05D0\n\u05D3\u05D2"},
        {u"\u05D0\u05D1\r\n\u05D2 12\n", u"\u05D1\u05D0\r\n12 \u05D2\n"},
        {u"\n\n\u05D0\u05D1", u"\n\n\u05D1\u05D0"},
        {u"abc\u2029\u05D0\u05D1", u"abc\u2029\u05D1\u05D0"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(corrected(c.logical) == c.display) << "case " << (&c - cases);
}

// Hebrew letters and spaces alone are simply reversed, so a second pass restores the input.
TEST_F(BidiOn, DisplayOrderOfDisplayOrderIsTheLogicalTextForPlainHebrew) {
    COruUString text(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    COruUString once, twice;
    ASSERT_TRUE(oruBidiToDisplayOrder(text, once));
    ASSERT_TRUE(oruBidiToDisplayOrder(once, twice));
    EXPECT_TRUE(static_cast<const icu::UnicodeString&>(text) == twice);
}

// Four threads convert the same text 500 times each. Working storage shared between calls without
// protection could show up here as wrong text.
TEST_F(BidiOn, ManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    // One counter per thread, so the increments need no lock. They are read only after the joins.
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            for (int i = 0; i < 500; ++i) {
                if (corrected(u"\u05E9\u05DC\u05D5\u05DD 123") != u"123 \u05DD\u05D5\u05DC\u05E9")
                    ++bad[t];
                needBiDi();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(0, bad[t]);
}

} // namespace
