/*
 * Checks the choice of code page for a table's text and the conversions, matching and comparison
 * built on it. The first tests look pages up by language driver id, by language and from loosely
 * written settings, some of which depend on the default locale. The later ones select a converter
 * with setDbfConverter and then call functions that use that shared selection, so they hold
 * g_DbfMutex from the selection to the last use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unicode/locid.h>

#include "COruNarrowTextConverter.h"
#include "COruVariant.h"
#include "OruTestText.h"
#include "XbExpr.h"
#include "dbfcodepage.h"

namespace {

// Sets the default locale for one test and restores it.
class ScopedLocale {
  public:
    // ICU's default locale belongs to the whole process, so the old one is kept in m_old before
    // the new one is set. The destructor puts it back even when a failed ASSERT leaves the test
    // early.
    explicit ScopedLocale(const char* name) : m_old(icu::Locale::getDefault()) {
        UErrorCode st = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), st);
    }
    ~ScopedLocale() {
        UErrorCode st = U_ZERO_ERROR;
        icu::Locale::setDefault(m_old, st);
    }

  private:
    icu::Locale m_old;
};

TEST(CodePage, LanguageDriverIds) {
    // The last row, 256 + 3, must give the same page as 3, so only the low byte of the id counts.
    // Ids without a page give an empty name.
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {1, "cp437"},      {27, "cp437"},   {2, "cp850"},    {55, "cp850"},   {3, "cp1252"},
        {89, "cp1252"},    {102, "cp865"},  {19, "ms932"},   {108, "cp863"},  {135, "cp852"},
        {32, "cp867"},     {36, "cp860"},   {101, "cp866"},  {122, "cp936"},  {121, "cp949"},
        {79, "big5hkscs"}, {124, "cp874"},  {103, "cp861"},  {134, "cp737"},  {136, "cp857"},
        {123, "cp932"},    {200, "cp1250"}, {201, "cp1251"}, {202, "cp1254"}, {203, "cp1253"},
        {204, "cp1257"},   {87, ""},        {0, ""},         {255, ""},       {256 + 3, "cp1252"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(codePageFromLdid(c.id)), c.name) << c.id;
    // The table ends at a row whose id is 0, which is not counted. A new row must go before that
    // one, and the expected count must change with it.
    int rows = 0;
    for (const LdidCodePage* r = LDID2CODEPAGE; r->id != 0; ++r)
        ++rows;
    EXPECT_EQ(rows, 59);
}

TEST(CodePage, PagesOfALanguage) {
    // ISO pages are written as plain digits, so 8859-15 is 885915; this is the form
    // normalizeCodePage returns too. Where a language has no separate page, the columns repeat a
    // number, as with 949 for Korean.
    const struct {
        uint32_t lcid;
        int oem, ansi, iso;
    } cases[] = {
        {0x409, 437, 1252, 88591},  // English (United States)
        {0x809, 850, 1252, 88591},  // English (United Kingdom)
        {0x407, 850, 1252, 885915}, // German
        {0x401, 720, 1256, 88596},  // Arabic
        {0x419, 866, 1251, 88595},  // Russian
        {0x804, 936, 936, 936},     // Chinese (PRC)
        {0x404, 950, 950, 885950},  // Chinese (Taiwan)
        {0x405, 852, 1250, 88592},  // Czech
        {0x408, 737, 1253, 88597},  // Greek
        {0x40D, 862, 1255, 88598},  // Hebrew
        {0x411, 932, 932, 885932},  // Japanese
        {0x412, 949, 949, 949},     // Korean
        {0x41E, 874, 874, 874},     // Thai
        {0x41F, 857, 1254, 88593},  // Turkish
        {0x425, 775, 1257, 885913}, // Estonian
        {0x42A, 437, 1258, 1258},   // Vietnamese
        {0x7F, 437, 1252, 885915},  // invariant
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getOemCodePage(c.lcid), c.oem) << std::hex << c.lcid;
        EXPECT_EQ(getAnsiCodePage(c.lcid), c.ansi) << std::hex << c.lcid;
        EXPECT_EQ(getIsoCodePage(c.lcid), c.iso) << std::hex << c.lcid;
    }
}

TEST(CodePage, NormalizeLooseSettings) {
    // The rows for a bare OEM, ISO or ANSI take their number from the default locale, so it is
    // fixed here; otherwise the results would vary with the machine.
    ScopedLocale us("en_US");
    // Digits are gathered across other characters: "ISO 8859-1" gives 88591 and "cp 1 2 5 0" gives
    // 1250. A number that is no known page, such as 436, gives an empty result, and the very long
    // one must not overflow into the valid 437 at its end. A zero, as in "oem 0", falls back to
    // the locale's page.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ANSI 1252", "1252"},  {"ISO 8859-1", "88591"},
        {"OEM", "437"},         {"ISO", "88591"},
        {"ANSI", "1252"},       {"EUC", "88591"},
        {"ALARABI", "448"},     {"alarabi", "448"},
        {"UTF-8", ""},          {"", ""},
        {"437", "437"},         {"436", ""},
        {"885950", "885950"},   {"885951", ""},
        {"cp 1 2 5 0", "1250"}, {"99999999999999999999437", ""},
        {"oem 0", "437"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(normalizeCodePage(COruUString(c.in))), c.out) << c.in;
}

TEST(CodePage, IsoDependsOnTheLocale) {
    {
        // The inner block ends before the next ScopedLocale is made, so the German locale is
        // undone first and each object restores what it found.
        ScopedLocale de("de_DE");
        EXPECT_EQ(utf8(normalizeCodePage(COruUString("ISO"))), "885915");
        EXPECT_EQ(utf8(normalizeCodePage(COruUString("OEM"))), "850");
    }
    ScopedLocale us("en_US");
    EXPECT_EQ(utf8(normalizeCodePage(COruUString("ISO"))), "88591");
}

TEST(CodePage, ConverterAndConversions) {
    OruMutexLock lock(g_DbfMutex);
    setDbfConverter("latin1");
    EXPECT_TRUE(dbfConverterValid());
    icu::UnicodeString u;
    // The literal is split because a hex escape takes in every hex digit that follows: in
    // "\xd1and" the letter a would join the escape. The length of 5 counts two accented bytes and
    // the three letters between them.
    ASSERT_TRUE(dbfToUnicode("\xd1"
                             "and\xfa",
                             5, u));
    EXPECT_EQ(utf8(u), "\xc3\x91"
                       "and\xc3\xba");
    std::string back;
    ASSERT_TRUE(dbfFromUnicode(u, back));
    EXPECT_EQ(back, "\xd1"
                    "and\xfa");

    // An unknown name does not keep the previous converter in use. The variable u still holds the
    // text converted above, so the check that it is empty proves that a failed conversion clears
    // its output.
    setDbfConverter("no-such-page");
    EXPECT_FALSE(dbfConverterValid());
    EXPECT_FALSE(dbfToUnicode("temp", 4, u));
    EXPECT_TRUE(u.isEmpty());

    setDbfConverter(nullptr); // the default
    EXPECT_TRUE(dbfConverterValid());
    EXPECT_TRUE(dbfToUnicode("temp", 4, u));
    EXPECT_EQ(utf8(u), "temp");
}

// The converter layer has no table of ISO 8859-16: the library's own
// upper half over Latin-1, both ways; characters the page lacks are
// substituted.
TEST(CodePage, Iso885916BothWays) {
    OruMutexLock lock(g_DbfMutex);
    for (const char* name : {"ISO-8859-16", "iso8859_16", "latin10"}) {
        SCOPED_TRACE(name);
        setDbfConverter(name);
        ASSERT_TRUE(dbfConverterValid());
        EXPECT_TRUE(dbfConverterFitsTables());
        icu::UnicodeString u;
        // Byte A4 is the euro sign here but the currency sign in Latin-1, so this text tells the
        // two upper halves apart.
        ASSERT_TRUE(dbfToUnicode("A\xa4\xa6\xe9\xaa\xfe", 6, u));
        EXPECT_EQ(utf8(u), "A\xe2\x82\xac\xc5\xa0\xc3\xa9\xc8\x98\xc8\x9b"); // A€Šé Șț
        std::string back;
        ASSERT_TRUE(dbfFromUnicode(u, back));
        EXPECT_EQ(back, "A\xa4\xa6\xe9\xaa\xfe");
        ASSERT_TRUE(dbfFromUnicode(U("\xc2\xa4"), back)); // ¤ is not in the page
        // The substitute is a single byte and must not be A4, which would read back as a euro
        // sign.
        EXPECT_EQ(back.size(), 1u);
        EXPECT_NE(back, "\xa4");
    }
    setDbfConverter(nullptr);
}

// Text handed out narrow reads as the table's converter reads it: every byte
// of every page the language drivers name, the library's own pages, UTF-8 and
// the CJK pages, alone and in runs, including bytes a page does not map.
TEST(CodePage, NarrowTextReadsAsTheConverterReads) {
    OruMutexLock lock(g_DbfMutex);
    std::vector<std::string> pages = {"",         "latin1", "ISO-8859-16", "UTF-8",
                                      "US-ASCII", "cp1255", "ISO-8859-7"};
    for (const LdidCodePage* p = LDID2CODEPAGE; p->id; ++p)
        pages.push_back(p->name);
    // The second text needs its explicit length of 5, since building it from the pointer alone
    // would stop at the leading NUL. It also covers byte 0, which the loop below leaves out.
    std::vector<std::string> texts = {"plain ASCII", std::string("\0mid\0", 5)};
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
        // Each byte is tried alone and between two letters, because in a multi-byte page a lead
        // byte may take the next byte with it.
        texts.push_back(std::string(1, static_cast<char>(b)));
        texts.push_back("x" + std::string(1, static_cast<char>(b)) + "y");
    }
    texts.push_back(all);
    // The fixed seed makes the same 200 texts on each run, so a failure can be repeated. Lengths
    // run from 1 to 23, and the bytes come from bits 16 to 23 because the low bits of such a
    // generator repeat after short periods.
    uint32_t seed = 12345;
    for (int i = 0; i < 200; ++i) {
        std::string t;
        for (int k = 0; k < 1 + i % 23; ++k) {
            seed = seed * 1103515245u + 12345u;
            t += static_cast<char>((seed >> 16) & 0xFF);
        }
        texts.push_back(t);
    }
    // Twice: the second time single-byte pages take the byte tables kept
    // from the first (pages sharing a converter but not its upper half,
    // latin1 and ISO-8859-16, each their own).
    for (int round = 0; round < 2; ++round)
        for (const std::string& page : pages) {
            SCOPED_TRACE(page + (round ? " (again)" : ""));
            setDbfConverter(page.empty() ? nullptr : page.c_str());
            if (!dbfConverterValid())
                continue; // a page the converter layer does not know by this name
            // Made after setDbfConverter, since it must stand for the page selected at that
            // moment.
            TOruRef<COruNarrowTextConverter> c(makeDbfTextConverter());
            ASSERT_NE(c.get(), nullptr);
            // Declared after c and so destroyed before it, while the converter passed to
            // setNarrowText is still held. The same variant takes one text after another, so
            // nothing of the previous text may show in the next.
            COruVariant v;
            for (const std::string& t : texts) {
                icu::UnicodeString expected;
                // The result is recorded rather than required to be true: for bytes the page does
                // not map, both routes must agree on failure as well as on the text.
                const bool ok = dbfToUnicode(t.data(), t.size(), expected);
                COruUString got;
                EXPECT_EQ(c->toUnicode(t.data(), static_cast<int32_t>(t.size()), got), ok);
                EXPECT_TRUE(got == expected) << "bytes " << t.size();
                ASSERT_EQ(v.setNarrowText(t.data(), static_cast<int32_t>(t.size()), c.get()), 1);
                EXPECT_TRUE(COruUString(v) == expected);
            }
        }
    setDbfConverter("no-such-page");
    EXPECT_EQ(makeDbfTextConverter(), nullptr);
    setDbfConverter(nullptr);
}

TEST(TextHooks, LikeCases) {
    OruMutexLock lock(g_DbfMutex);
    setDbfConverter("latin1");
    // The table puts the pattern first, but xbaseLike takes the text first. The rows show % and *
    // matching a run of characters, even an empty one, ? needing exactly one character, and #
    // needing a digit. Case matters: "a%" does not match "ABC".
    const struct {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"A%", "ABC", true},        {"#?", "1X", true},     {"#?", "XX", false},
        {"%C", "ABC", true},        {"A*C", "ABBBC", true}, {"a%", "ABC", false},
        {"?", "", false},           {"%", "", true},        {"A%", "ABC   ", true},
        {"%\xe9", "caf\xe9", true}, {"_", "_", true},       {"##", "1", false},
        {"A%%", "A", true},         {"", "", true},         {"", "A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xbaseLike(c.text, std::strlen(c.text), c.pattern, std::strlen(c.pattern)) != 0,
                  c.match)
            << c.pattern << " / " << c.text;
}

TEST(TextHooks, LikeStaysLinear) {
    OruMutexLock lock(g_DbfMutex);
    setDbfConverter("latin1");
    // The text has no b, so the match must fail, yet the 30 "%a" pairs can be laid over 20000
    // letters in an enormous number of ways. Changing the last letter to b then makes the same
    // pattern match.
    std::string text(20000, 'a');
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "%a";
    pattern += "%b";
    // A backtracking matcher would not come back from this.
    EXPECT_EQ(xbaseLike(text.data(), text.size(), pattern.data(), pattern.size()), 0);
    text.back() = 'b';
    EXPECT_EQ(xbaseLike(text.data(), text.size(), pattern.data(), pattern.size()), 1);
}

TEST(TextHooks, CompareAndUpper) {
    OruMutexLock lock(g_DbfMutex);
    installDbfTextHooks();
    setDbfConverter("latin1");
    // Blanks at both ends do not count in a comparison.
    EXPECT_EQ(xbaseCompare(" abc ", 5, "abc", 3), 0);
    EXPECT_LT(xbaseCompare("abc", 3, "abd", 3), 0);
    EXPECT_GT(xbaseCompare1("b", "a", 1), 0);
    // By bytes E9 (233) would sort after f (102); in collation é sorts with e, before f.
    EXPECT_LT(xbaseCompare("\xe9t\xe9", 3, "f", 1), 0); // collated, not by bytes

    // xbaseUpper changes the text in place, so it needs a writable array and not a literal. Text
    // of blanks alone shrinks to an empty string.
    char text[] = "\xe9t\xe9 a";
    xbaseUpper(text);
    EXPECT_STREQ(text, "\xc9T\xc9 A");
    char blank[] = "   ";
    xbaseUpper(blank);
    EXPECT_STREQ(blank, "");

    // The hooks are those of the expression layer now.
    EXPECT_EQ(xb::xbTextHooks().like, &xbaseLike);
    EXPECT_EQ(xb::xbTextHooks().upper, &xbaseUpper);
}

} // namespace
