/*
 * The engine's UTF-16 string functions are checked against fixed results and, for comparison and
 * formatting, against ICU called with the same arguments. Comparison tests run pairs of texts
 * through both libraries, while expectAsIcu formats into two buffers and compares length and text.
 * The other tests cover parsing, case mapping, trimming, quote-aware search, paths and UTF-8
 * conversion, with buffers that are too small among the cases. The case option is state kept
 * outside the strings, so the test that sets it also puts it back.
 */
#include <gtest/gtest.h>
#include <unicode/ustdio.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstdint>

#include <cstdlib>
#include <string>

#include "zelerror.h"
#include "zelwstr.h"

namespace {
// Copies up to the first terminator, so that EXPECT_EQ compares the contents and not two pointers.
std::u16string WS(const char16_t* s) {
    return std::u16string(s);
}

// What ICU's own formatter writes for the same call, the engine's "%U" and
// "%K" given in ICU's form ("%S", "%C").
template <typename... A> void expectAsIcu(const char* ours, const char16_t* icu, A... args) {
    // Being an array, got gives ZES_wsprintf its capacity without a size argument. Expected texts
    // must stay below 128 units.
    WCHAR got[128], want[128];
    const int n = ZES_wsprintf(got, ours, args...);
    const int m = u_snprintf_u(want, 128, icu, args...);
    // Stops before m is cast to size_t below, where a negative value would become a huge length.
    ASSERT_GE(m, 0) << ours;
    EXPECT_EQ(n, m) << ours;
    EXPECT_EQ(WS(got), std::u16string(want, static_cast<size_t>(m))) << ours;
}
} // namespace

// Parsing takes one optional sign and then digits up to the first other character. Leading blanks
// are not skipped, so " 12" gives 0. Too large a number wraps instead of stopping at the limit:
// 4294967297 is 2^32 + 1 and gives 1.
TEST(ZelWstr, DecimalParsing) {
    struct Case {
        const char16_t* text;
        int32_t value;
    } cases[] = {{u"12abc", 12},
                 {u"+7", 7},
                 {u" 12", 0},
                 {u"-", 0},
                 {u"--1", 0},
                 {u"4294967297", 1},
                 {u"-2147483648", INT32_MIN},
                 {u"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ZES_wtoi(c.text), c.value);
    // The long form covers the full 64-bit range, down to the lowest value, whose positive
    // counterpart does not fit.
    EXPECT_EQ(ZES_wtol(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(ZES_wtol(u"9223372036854775807"), INT64_MAX);
}

TEST(ZelWstr, DigitTest) {
    // The digit's value comes back through v even when the base refuses it: '9' in base 8 returns
    // 0 but sets 9. Letters beyond f are unknown in base 36 too and set -1.
    int v = 0;
    EXPECT_EQ(ZES_WCharIsDigit(u'f', 16, &v), 1);
    EXPECT_EQ(v, 15);
    EXPECT_EQ(ZES_WCharIsDigit(u'g', 36, &v), 0);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(ZES_WCharIsDigit(u'9', 8, &v), 0);
    EXPECT_EQ(v, 9);
}

TEST(ZelWstr, CaseMappingWithOption) {
    WCHAR s[32] = u"istanbul";
    int len = 0;
    // The option stays in force for later calls, so it is set back to 0 below.
    ZES_set_caseoption(1);
    EXPECT_EQ(ZES_wtoupper(s, 32, &len), 0);
    EXPECT_EQ(WS(s), u"ISTANBUL");
    EXPECT_EQ(len, 8);
    EXPECT_EQ(ZES_wtolower(s, 32, &len), 0);
    EXPECT_EQ(WS(s), u"istanbul");
    ZES_set_caseoption(0);
    // German sharp s grows when upper-cased: a buffer that is too small.
    WCHAR t[4] = u"\u00dfab";
    // The sharp s becomes "SS", so three units turn into the four of "SSAB". On failure len still
    // tells the length that is needed.
    EXPECT_EQ(ZES_wtoupper(t, 3, &len), ZE_STRING_TOO_SMALL);
    EXPECT_EQ(len, 4);
}

TEST(ZelWstr, CopyCompareSearch) {
    WCHAR buf[32];
    ZES_wstrcpy(buf, u"abc");
    ZES_wstrcat(buf, u"def");
    EXPECT_EQ(WS(buf), u"abcdef");
    EXPECT_EQ(ZES_wstrlen(buf), 6u);
    // Appends at most two units of the source and then terminates: "xy" is added and z is not.
    ZES_wstrncat(buf, u"xyz", 2);
    EXPECT_EQ(WS(buf), u"abcdefxy");
    EXPECT_EQ(ZES_wstrcmp(u"a", u"b") < 0, true);
    EXPECT_EQ(ZES_wstrcasecmp(u"ABC", u"abc"), 0);
    EXPECT_EQ(ZES_wstrncasecmp(u"ABCx", u"abcy", 3), 0);
    const WCHAR* s = u"a.b.c";
    EXPECT_EQ(ZES_wstrrchr(s, u'.'), s + 3);
    // Searching for 0 finds the terminator itself, at index 5, as the C function strrchr does.
    EXPECT_EQ(ZES_wstrrchr(s, 0), s + 5);
    EXPECT_EQ(ZES_wstrrchr(nullptr, u'.'), nullptr);
    EXPECT_EQ(ZES_wstrchr(s, 0x10000 + u'.'), s + 1); // low 16 bits
    // Counts code points, not units: the emoji takes two units, so four units give 3. The length
    // -1 means up to the terminator.
    EXPECT_EQ(ZES_wstrcount(u"a\U0001F600b", -1), 3);
    WCHAR* dup = ZES_wstrdup(u"copy");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(WS(dup), u"copy");
    // The copy belongs to the caller and is released with free.
    std::free(dup);
    EXPECT_EQ(ZES_wstrdup(nullptr), nullptr);
}

// Case-blind comparison: the sign of ICU's full case folding in every
// case, ASCII or not, equal prefixes or not.
TEST(ZelWstr, CaseBlindOrderIsFullFoldingOrder) {
    // Texts where a shortcut for ASCII could differ from full folding. The sharp s folds to "ss",
    // U+0130 to i plus U+0307, and the Kelvin sign U+212A to k. The underscore lies between the
    // upper-case and lower-case letters, so its order depends on which case is folded to. "[" and
    // "{" differ by 0x20 just as letters do, but must stay different.
    const std::u16string texts[] = {u"",
                                    u"a",
                                    u"A",
                                    u"b",
                                    u"ZEL.S1",
                                    u"zel.s1",
                                    u"zel.s1x",
                                    u"zel_s1",
                                    u"Zel.S2",
                                    u"stra\u00DFe",
                                    u"STRASSE",
                                    u"strasse",
                                    u"Stra\u00DFE",
                                    u"\u0130",
                                    u"i\u0307",
                                    u"i",
                                    u"\u212Aelvin",
                                    u"kelvin",
                                    u"KELVIN",
                                    u"\u00C9t\u00E9",
                                    u"\u00E9T\u00C9",
                                    u"abc\u00E9",
                                    u"ABC\u00C9",
                                    u"abc{",
                                    u"ABC[",
                                    u"a\U0001F600b",
                                    u"A\U0001F600B",
                                    u"a\U0001F600c",
                                    u"_",
                                    u"@",
                                    u"~",
                                    u"\u0080"};
    // The size of the result is left open for case-blind comparison, so both sides are cut to -1,
    // 0 or 1.
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    const size_t n = sizeof texts / sizeof texts[0];
    // Goes through every ordered pair, a text with itself included, so both directions are
    // covered.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const WCHAR* a = texts[i].c_str();
            const WCHAR* b = texts[j].c_str();
            EXPECT_EQ(sign(ZES_wstrcasecmp(a, b)), sign(u_strcasecmp(a, b, U_FOLD_CASE_DEFAULT)))
                << i << " " << j;
            // The limits cover 0, where nothing is compared, lengths past the end of short texts,
            // and cuts inside a surrogate pair: 2 units of "a\U0001F600b" end after the high
            // surrogate.
            for (int k = 0; k <= 8; ++k)
                EXPECT_EQ(sign(ZES_wstrncasecmp(a, b, k)),
                          sign(u_strncasecmp(a, b, k, U_FOLD_CASE_DEFAULT)))
                    << i << " " << j << " " << k;
        }
}

// Exact comparison: code-unit order with ICU's value (the difference of the
// first units that differ), so a supplementary character's high surrogate
// sorts below U+E000..U+FFFF, and a text ends at its first terminator.
TEST(ZelWstr, ExactOrderIsCodeUnitOrder) {
    struct Case {
        std::u16string a, b;
        int sign;
    };
    // Cases with an explicit length hold a zero or a lone surrogate. The length keeps the units
    // after the zero in the string, so the comparison really has something behind the terminator
    // to ignore. U+10000 is stored as D800 DC00, which is why it sorts below U+E000.
    const Case cases[] = {
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"ZEL.STREETS", u"ZEL.STREETS", 0},
        {u"ZEL.STREETS", u"ZEL.STREETSX", -1},
        {u"ZEL.STREETS", u"ZEL.STREETR", 1},
        {u"zel.s1", u"ZEL.S1", 1},
        {u"\u00e9", u"e", 1},
        {u"\u00ff", u"\u0100", -1},
        {u"\ud7ff", u"\U00010000", -1},
        {u"\U00010000", u"\ue000", -1},
        {u"\U0010FFFF", u"\uffff", -1},
        {u"\ufffd", u"\U0001F600", 1},
        {u"a\U0001F600b", u"a\U0001F600c", -1},
        {u"a\U0001F600", u"a\U0001F601", -1},
        {std::u16string(u"\xd800", 1), std::u16string(u"\xdc00", 1), -1},
        {std::u16string(u"x\xdfff", 2), std::u16string(u"x\xd800y", 3), 1},
        {std::u16string(u"abc\0x", 5), std::u16string(u"abc\0y", 5), 0},
        {std::u16string(u"abc\0x", 5), u"abc", 0},
        {std::u16string(u"ab\0", 3), u"abc", -1},
        {u"\uffff", u"\u0001", 1},
    };
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        const WCHAR* a = c.a.c_str();
        const WCHAR* b = c.b.c_str();
        EXPECT_EQ(sign(ZES_wstrcmp(a, b)), c.sign) << std::u16string(a).size();
        EXPECT_EQ(sign(ZES_wstrcmp(b, a)), -c.sign);
        // Here the value itself must match and not just the sign. U+FFFF against U+0001 gives
        // 65534, which would turn negative if it were cut to 16 bits.
        EXPECT_EQ(ZES_wstrcmp(a, b), u_strcmp(a, b));
        EXPECT_EQ(ZES_wstrcmp(b, a), u_strcmp(b, a));
    }
}

TEST(ZelWstr, Trimming) {
    // Trimming changes the text in place, so these are writable arrays and not pointers to
    // literals.
    WCHAR a[] = u"ab  ";
    EXPECT_EQ(WS(ZES_wstr_remove_trailing_blank(a)), u"ab");
    WCHAR b[] = u"   ";
    // A text of blanks keeps its first one: the first unit is not removed.
    EXPECT_EQ(WS(ZES_wstr_remove_trailing_blank(b)), u" ");
    WCHAR c[] = u"a\t ";
    // Only blanks count here, so the tab stays and ends the trimming.
    EXPECT_EQ(WS(ZES_wstr_remove_trailing_blank(c)), u"a\t");
    WCHAR d[] = u" \ta b\n";
    // This one takes tabs and newlines too, at both ends, and leaves inner blanks alone. A text of
    // nothing else becomes empty.
    EXPECT_EQ(WS(ZES_RemoveSpaces(d)), u"a b");
    WCHAR e[] = u"\t\n ";
    EXPECT_EQ(WS(ZES_RemoveSpaces(e)), u"");
    EXPECT_EQ(ZES_RemoveSpaces(nullptr), nullptr);
    char f[] = "  x y \n";
    EXPECT_STREQ(ZES_RemoveSpacesA(f), "x y");
}

TEST(ZelWstr, QuoteAwareSearch) {
    const WCHAR* name = u"\"my.db\".owner";
    // The dot at index 3 lies between the quotes and is skipped; the one at index 7 follows the
    // closing quote. Both search directions must agree on it.
    EXPECT_EQ(ZES_dstrchr(name, u'.', u'"', u'"'), name + 7);
    EXPECT_EQ(ZES_dstrrchr(name, u'.', u'"', u'"'), name + 7);
    const WCHAR* plain = u"a.b.c";
    EXPECT_EQ(ZES_dstrchr(plain, u'.', u'"', u'"'), plain + 1);
    EXPECT_EQ(ZES_dstrrchr(plain, u'.', u'"', u'"'), plain + 3);
    const WCHAR* quoted = u"\"a.b\"";
    EXPECT_EQ(ZES_dstrchr(quoted, u'.', u'"', u'"'), nullptr);
    // c equal to the opening marker finds the marker itself.
    EXPECT_EQ(ZES_dstrchr(quoted, u'"', u'"', u'"'), quoted);
}

TEST(ZelWstr, NameCheckAndCase) {
    // With 0 as the second argument 15 characters are too many and the byte 0xE9 is refused; with
    // 1 both pass. A blank, an empty name and a null pointer fail with 1 as well.
    EXPECT_EQ(ZES_name_check("abcdefghijklmno", 0), -1); // 15 characters
    EXPECT_EQ(ZES_name_check("abcdefghijklmno", 1), 0);
    EXPECT_EQ(ZES_name_check("a b", 1), -1);
    EXPECT_EQ(ZES_name_check("caf\xe9", 1), 0);
    EXPECT_EQ(ZES_name_check("caf\xe9", 0), -1);
    EXPECT_EQ(ZES_name_check("", 1), -1);
    EXPECT_EQ(ZES_name_check(nullptr, 1), -1);
    char up[] = "Mixed_1";
    EXPECT_STREQ(ZES_UpperCase(up), "MIXED_1");
    // Works on the text that the call before has already turned to upper case, as both change the
    // buffer in place.
    EXPECT_STREQ(ZES_LowerCase(up), "mixed_1");
}

TEST(ZelWstr, Paths) {
    char dir[64] = "/tmp";
    // A separator is added unless the directory already ends in one. An empty directory also gets
    // it, so the result is "/x".
    EXPECT_STREQ(ZES_pathcat(dir, "x"), "/tmp/x");
    char dir2[64] = "/tmp/";
    EXPECT_STREQ(ZES_pathcat(dir2, "x"), "/tmp/x");
    char empty[64] = "";
    EXPECT_STREQ(ZES_pathcat(empty, "x"), "/x");
    char small[8] = "/tmp";
    // "/tmp/long" needs 10 bytes with its terminator and the buffer has 8. The refusal must leave
    // the buffer as it was, since the next call appends to it.
    EXPECT_EQ(ZES_pathcat_n(small, sizeof small, "long"), nullptr);
    EXPECT_STREQ(small, "/tmp");
    // "/tmp/ab" with its terminator takes exactly 8 bytes, the largest result that fits.
    EXPECT_STREQ(ZES_pathcat_n(small, sizeof small, "ab"), "/tmp/ab");
    WCHAR wdir[32] = u"/opt";
    EXPECT_EQ(WS(ZES_wpathcat(wdir, "bin")), u"/opt/bin");
    // The part before the last slash is the directory. The slash itself stays where it follows the
    // root or a drive, as in "/" and "c:/". A path without a slash comes back whole.
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {{"/usr/local/etc/file", "/usr/local/etc"},
                 {"file", "file"},
                 {"/file", "/"},
                 {"", ""},
                 {"c:/x", "c:/"},
                 {"a/b", "a"}};
    for (const Case& c : cases) {
        char out[64];
        EXPECT_STREQ(ZES_pathdir(c.path, out), c.dir) << c.path;
    }
    // Filled beforehand, to show that a null path writes an empty text and does not leave the
    // buffer alone.
    char out[8] = "junk";
    EXPECT_STREQ(ZES_pathdir(nullptr, out), "");
}

// Plain formats are written without ICU's formatter, anything else through
// it: both give what ICU gives.
TEST(ZelWstr, FormattedTextsEqualIcusForEveryDirective) {
    expectAsIcu("SELECT %U FROM %U.%U WHERE x = %d", u"SELECT %S FROM %S.%S WHERE x = %d", u"a",
                u"OWNER", u"T", -7);
    expectAsIcu("%d %d %d %d %i", u"%d %d %d %d %i", INT_MIN, -1, 0, INT_MAX, 12);
    expectAsIcu("%u %x %X", u"%u %x %X", 0xffffffffu, 0xbeefu, 0xbeefu);
    // The casts fix the argument type that %lld reads, whatever type int64_t stands for on the
    // platform.
    expectAsIcu("%lld %lld %llx", u"%lld %lld %llx", static_cast<long long>(INT64_MIN),
                static_cast<long long>(INT64_MAX), 0x123456789abcull);
    // ICU writes an unsigned 64-bit value above the signed range as negative.
    WCHAR big[32];
    // The largest value has 20 digits. It is checked against a fixed text because ICU's output
    // differs here.
    EXPECT_EQ(ZES_wsprintf(big, "%llu", static_cast<unsigned long long>(UINT64_MAX)), 20);
    EXPECT_EQ(WS(big), u"18446744073709551615");
    // A char16_t would be promoted in a variable argument list, so the characters are passed as
    // int.
    expectAsIcu("%K%K %s", u"%C%C %s", static_cast<int>(u'\u00e9'), static_cast<int>(u'x'), "text");
    expectAsIcu("100%% %%U %%d", u"100%% %%U %%d");
    expectAsIcu("%U%s|", u"%S%s|", u"", "");
    expectAsIcu("", u"");
    // Through ICU: widths, precisions, flags, a lone "l", floats, characters,
    // 8-bit texts outside ASCII.
    expectAsIcu("%5d|%-4d|%05d", u"%5d|%-4d|%05d", 42, 7, -3);
    expectAsIcu("%.2f %g %c", u"%.2f %g %c", 2.5, 0.125, 'q');
    expectAsIcu("%ld %lu", u"%ld %lu", 5L, 6UL);
    expectAsIcu("%s", u"%s", "caf\xc3\xa9");
    // The precision cuts "abcdef" to three units, and the width fills "ab" up to ten.
    expectAsIcu("%.3U|%10U", u"%.3S|%10S", u"abcdef", u"ab");
}

TEST(ZelWstr, FormattedPrintAndScan) {
    WCHAR out[64];
    // The result is the number of units without the terminator: 5 + 1 + 5.
    EXPECT_EQ(ZES_wsprintf(out, "%U.%U", u"owner", u"table"), 11);
    EXPECT_EQ(WS(out), u"owner.table");
    EXPECT_EQ(ZES_wsprintf(out, "%U:%U.%U", u"db", u"o", u"t"), 6);
    EXPECT_EQ(WS(out), u"db:o.t");
    EXPECT_GT(ZES_wsprintf(out, "%s=%d %K %.2f %%U", "n", 42, static_cast<int>(u'x'), 2.5), 0);
    EXPECT_EQ(WS(out), u"n=42 x 2.50 %U");
    // The capacity is honoured: the text is cut and the call says so.
    WCHAR small[6];
    // Six units leave room for five and the terminator. The error code replaces the length, but
    // the cut text is still usable.
    EXPECT_EQ(ZES_wsprintf(small, "%U", u"much too long"), ZE_STRING_TOO_SMALL);
    EXPECT_EQ(WS(small), u"much ");
    WCHAR* heap = static_cast<WCHAR*>(std::malloc(4 * sizeof(WCHAR)));
    // A plain pointer carries no size, so the capacity is given: three digits and the terminator
    // fit into 4.
    EXPECT_EQ(ZES_wsprintf(heap, 4, "%d", 123456), ZE_STRING_TOO_SMALL);
    EXPECT_EQ(WS(heap), u"123");
    std::free(heap);
    int a = 0;
    double d = 0;
    // Returns the number of values stored, as sscanf does.
    EXPECT_EQ(ZES_wsscanf(u"17 2.25", "%d %lf", &a, &d), 2);
    EXPECT_EQ(a, 17);
    EXPECT_DOUBLE_EQ(d, 2.25);
}

TEST(ZelWstr, InvariantAndUtf8) {
    WCHAR w[16];
    EXPECT_EQ(ZES_WCharsFromAChars(w, "abc", -1), 0);
    EXPECT_EQ(WS(w), u"abc");
    char a[16];
    EXPECT_EQ(ZES_ACharsFromWChars(a, u"xyz", -1), 0);
    EXPECT_STREQ(a, "xyz");
    char utf8[16];
    int n = 0;
    // The two accented letters take two bytes and the t one, so n is 5, without the terminator.
    // The next read uses this buffer to convert back.
    EXPECT_EQ(ZES_wstrtoUTF8(utf8, sizeof utf8, u"\u00e9t\u00e9", -1, &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_STREQ(utf8, "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(ZES_wstrfromUTF8(w, 16, utf8, -1, &n), 0);
    EXPECT_EQ(WS(w), u"\u00e9t\u00e9");
    EXPECT_EQ(ZES_wstrtoUTF8(utf8, 3, u"\u00e9t\u00e9", -1, &n), ZE_STRING_TOO_SMALL);
    // The bytes FF and FE do not occur in UTF-8. They give an error and not a replacement
    // character.
    EXPECT_EQ(ZES_wstrfromUTF8(w, 16, "\xff\xfe", -1, &n), ZE_CODEPAGE_CONVERSION);
}
