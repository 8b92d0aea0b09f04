/*
 * Checks code page selection from locale names and the conversions between byte strings and UTF-16
 * built on it. The tests go from named converters through the thin ICU wrappers to the copies and
 * comparisons that take a null converter and use a shared default, then to the string converter
 * that keeps its own buffers. Much of the checking concerns the edges: exact-fit capacities,
 * explicit against terminated lengths, and whether a returned length counts the terminator, which
 * differs between the function families. Tests with a named code page hold it in ScopedCnv, while
 * the ICU and string converters are closed by hand.
 */
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>
#include <thread>
#include <vector>

#include "cpgcnv.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {
std::u16string CW(const WCHAR* s) {
    return std::u16string(s);
}

// Opens a named code page for one scope. The constructor can't report failure, so the result is
// kept in rc for the test to check. The destructor closes in either case, which means close must
// also cope with an object that was initialised but whose open failed.
struct ScopedCnv {
    ZES_CPGCNV cnv;
    int rc;
    explicit ScopedCnv(const char* cp) {
        rc = ZES_cpgcnv_open_named(ZES_cpgcnv_initialize(&cnv), cp);
    }
    ~ScopedCnv() { ZES_cpgcnv_close(&cnv); }
};
} // namespace

// Each row pairs a locale name with the code page expected for it. Several rows differ only in a
// detail that changes the answer: "zh_TW" and "Zh_TW" differ in case, and "iso885910", "iso885913"
// and "iso885915" all begin with "iso88591", so a match on the shorter name must not win. An empty
// result is expected for one row and is distinct from the ISO8859-1 fallback.
TEST(ZelCodepage, ChosenFromLang) {
    struct Case {
        const char* lang;
        const char* cp;
    } cases[] = {
        {nullptr, "ISO8859-1"},
        {"", "ISO8859-1"},
        {"C", "ISO8859-1"},
        {"ja_JP.eucJP", "EUCJP"},
        {"ja_JP.SJIS", "SJIS"},
        {"japanese", "SJIS"},
        {"JA_JP", "ISO8859-1"}, // the Asian rules compare case-sensitively
        {"ko_KR.eucKR", "EUCKR"},
        {"xx.utf8", "UTF-8"},
        {"ru_RU.KOI8-R", "ISO8859-5"},
        {"zh_TW.Big5", "BIG5HKSCS"},
        {"zh_TW", "EUCTW"},
        {"Zh_TW", "BIG5HKSCS"},
        {"zh_TW.dechanyu", ""},
        {"zh_CN.GB2312", "EUCCN"},
        {"chinese-t.big5", "BIG5HKSCS"},
        {"th_TH", "TIS620"},
        {"et_EE.iso885913", "ISO8859-13"},
        {"el_GR.iso88597", "ISO8859-7"},
        {"tr_TR.iso88599", "ISO8859-3"},
        {"de_DE", "ISO8859-1"},
        {"de_DE@euro.iso885915", "ISO8859-15"},
        {"xx.iso88591", "ISO8859-1"},
        {"xx.iso885910", "ISO8859-10"},
        {"pl_PL", "ISO8859-2"},
        {"he_IL", "ISO8859-8"},
        {"lt_LT", "ISO8859-13"},
        {"xx", "ISO8859-1"},
        // A locale that names UTF-8 gets UTF-8, whatever its language.
        {"de_DE.UTF-8", "UTF-8"},
        {"en_US.UTF-8", "UTF-8"},
        {"fr_FR.utf8", "UTF-8"},
        {"ko_KR.UTF-8", "UTF-8"},
        {"ja_JP.UTF-8", "UTF-8"},
        {"C.UTF-8", "UTF-8"},
    };
    // The label replaces a null lang, which can't be streamed as a C string.
    for (const Case& c : cases)
        EXPECT_STREQ(ZES_codepage_for_lang(c.lang), c.cp) << (c.lang ? c.lang : "(null)");
}

// "plain" must survive the round trip in each of these code pages. The EUCJP part then covers
// multibyte text, a short buffer, a broken sequence and an unknown name.
TEST(ZelCodepage, IcuAndIconvForms) {
    for (const char* cp : {"ISO8859-1", "UTF-8", "ISO8859-2", "EUCJP", "SJIS", "EUCKR", "EUCCN",
                           "EUCTW", "BIG5HKSCS", "TIS620", "ISO8859-15"}) {
        ScopedCnv c(cp);
        ASSERT_EQ(c.rc, 0) << cp;
        WCHAR w[32];
        int n = -1;
        ASSERT_EQ(ZES_cpgcnv_toWChars(&c.cnv, w, 32, "plain", -1, &n), 0) << cp;
        EXPECT_EQ(CW(w), u"plain") << cp;
        char back[32];
        ASSERT_EQ(ZES_cpgcnv_fromWChars(&c.cnv, back, 32, w, -1, &n), 0) << cp;
        EXPECT_STREQ(back, "plain") << cp;
    }
    ScopedCnv jp("EUCJP");
    WCHAR w[8];
    int n = 0;
    // Four bytes make two characters of two bytes each, so n is 2 units plus the terminator.
    ASSERT_EQ(ZES_cpgcnv_toWChars(&jp.cnv, w, 8, "\xc6\xfc\xcb\xdc", -1, &n), 0); // "Japan"
    EXPECT_EQ(CW(w), u"\u65e5\u672c");
    EXPECT_EQ(n, 3); // terminator included
    char back[8];
    ASSERT_EQ(ZES_cpgcnv_fromWChars(&jp.cnv, back, 8, w, -1, &n), 0);
    EXPECT_STREQ(back, "\xc6\xfc\xcb\xdc");
    // The text needs 4 bytes and a terminator. Capacity 3 must fail and leave an empty string
    // rather than a cut character.
    EXPECT_EQ(ZES_cpgcnv_fromWChars(&jp.cnv, back, 3, w, -1, &n), ZE_STRING_TOO_SMALL);
    EXPECT_STREQ(back, "");
    // A lead byte with its second byte missing is a conversion error, not a character to be
    // replaced.
    EXPECT_EQ(ZES_cpgcnv_toWChars(&jp.cnv, w, 8, "\xc6", -1, &n), ZE_CODEPAGE_CONVERSION);
    ScopedCnv bad("NO-SUCH-CODEPAGE");
    EXPECT_EQ(bad.rc, ZE_OPEN_CODEPAGE);
}

TEST(ZelCodepage, EmptyAndExplicitLengths) {
    ScopedCnv c("ISO8859-1");
    WCHAR w[8] = u"junk";
    int n = 7;
    // Length 0 means no input at all, so the old content must give way to an empty string. The
    // count is 0, with no terminator added to it as there is for length -1.
    EXPECT_EQ(ZES_cpgcnv_toWChars(&c.cnv, w, 8, "ignored", 0, &n), 0);
    EXPECT_EQ(CW(w), u"");
    EXPECT_EQ(n, 0);
    // An explicit length converts exactly those bytes.
    w[3] = u'Z';
    // Capacity and length are both 3, so there is no room for a terminator. The 'Z' in w[3] shows
    // that nothing is written past the capacity.
    EXPECT_EQ(ZES_cpgcnv_toWChars(&c.cnv, w, 3, "abcdef", 3, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(w[3], u'Z');
}

TEST(ZelCodepage, IcuWrapperCapacity) {
    // Starts at 1 so that the 0 checked below must have been stored by the call.
    int code = 1;
    UConverter* u = ZES_ucnv_open("ISO-8859-1", &code);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(code, 0);
    char out[4] = {'x', 'x', 'x', 'x'};
    int n = 0;
    // The output exactly fills the capacity: no terminator, 0 for an explicit
    // source length, -394 for a terminated one.
    EXPECT_EQ(ZES_ucnv_fromWChars(u, out, 3, u"abc", 3, &n), 0);
    // The fourth byte keeps its 'x', which proves that no terminator was written beyond the
    // capacity of 3.
    EXPECT_EQ(std::string(out, 4), "abcx");
    EXPECT_EQ(ZES_ucnv_fromWChars(u, out, 3, u"abc", -1, &n), ZE_CODEPAGE_CONVERSION);
    EXPECT_EQ(ZES_ucnv_fromWChars(u, out, 2, u"abc", 3, &n), ZE_STRING_TOO_SMALL);
    EXPECT_EQ(ZES_ucnv_fromWChars(u, out, 4, u"abc", -1, &n), 0);
    EXPECT_STREQ(out, "abc");
    // With length -1 the count includes the terminator: three letters plus one.
    EXPECT_EQ(n, 4);
    ZES_ucnv_close(u);
    EXPECT_EQ(ZES_ucnv_open("no-such-converter", &code), nullptr);
    EXPECT_EQ(code, -1);
}

// The wrappers give ICU's own bytes and texts, whatever the converter and
// the text: printable ASCII, which several converters carry as it is, and
// texts with other characters; explicit and terminated lengths.
TEST(ZelCodepage, IcuWrappersGiveTheConvertersOwnResults) {
    const char* const converters[] = {"SCSU",     "UTF-8",  "ISO-8859-1", "US-ASCII",
                                      "UTF-16BE", "IBM037", "UTF-7"};
    const std::u16string texts[] = {
        u"Main St",      u"", u"A+B~C-1.5e3 (x)", u"tab\there", u"Caf\u00e9 Ren\u00e9",
        u"\u65e5\u672c", u"~"};
    for (const char* name : converters) {
        int code = 0;
        UConverter* u = ZES_ucnv_open(name, &code);
        ASSERT_NE(u, nullptr) << name;
        for (const std::u16string& text : texts) {
            SCOPED_TRACE(std::string(name) + " text of " + std::to_string(text.size()));
            // Each text is converted twice, once with its length given and once with -1 for a
            // terminated source.
            for (int length : {static_cast<int>(text.size()), -1}) {
                char want[64] = {}, got[64] = {};
                UErrorCode err = U_ZERO_ERROR;
                // Calling ICU directly gives the reference result. ICU's count leaves the
                // terminator out, so the wrapper is expected to report one more when the length is
                // -1.
                const int wantBytes =
                    ucnv_fromUChars(u, want, sizeof want, text.c_str(), length, &err);
                ASSERT_TRUE(U_SUCCESS(err));
                int n = -1;
                ASSERT_EQ(ZES_ucnv_fromWChars(u, got, sizeof got, text.c_str(), length, &n), 0);
                EXPECT_EQ(n, wantBytes + (length < 0 ? 1 : 0));
                // Compares all 64 bytes, not just the converted ones. Both arrays start zeroed, so
                // a stray write after the end of the text would show up.
                EXPECT_EQ(std::string(got, sizeof got), std::string(want, sizeof want));
                // Read back as ICU reads the bytes (a code page without a
                // character gives its substitute).
                UChar wantBack[64] = {};
                err = U_ZERO_ERROR;
                const int wantUnits = ucnv_toUChars(u, wantBack, 64, want, wantBytes, &err);
                ASSERT_TRUE(U_SUCCESS(err));
                WCHAR back[64] = {};
                int units = -1;
                ASSERT_EQ(ZES_ucnv_toWChars(u, back, 64, want, wantBytes, &units), 0);
                EXPECT_EQ(std::u16string(back), std::u16string(wantBack));
                EXPECT_EQ(units, wantUnits);
                // A terminated source of a converter without zero bytes.
                if (std::string(name) != "UTF-16BE") {
                    // want was zeroed and the texts are short, so it is terminated and can be read
                    // with length -1. UTF-16BE is left out because ASCII letters contain a zero
                    // byte there: 'M' is 00 4D, and the source would seem to end at once.
                    WCHAR again[64] = {};
                    ASSERT_EQ(ZES_ucnv_toWChars(u, again, 64, want, -1, &units), 0);
                    EXPECT_EQ(std::u16string(again), std::u16string(wantBack));
                    EXPECT_EQ(units, wantUnits + 1);
                }
            }
        }
        ZES_ucnv_close(u);
    }
}

// A null converter selects the default one. The counted copies are tried with a limit above the
// text length and with limits below it.
TEST(ZelCodepage, DefaultConverterCopies) {
    WCHAR w[64];
    EXPECT_EQ(ZES_wastrcpy(w, "hello", nullptr), 0);
    EXPECT_EQ(CW(w), u"hello");
    char a[64];
    EXPECT_EQ(ZES_awstrcpy(a, u"world", nullptr), 0);
    EXPECT_STREQ(a, "world");
    char n1[8] = {0};
    EXPECT_EQ(ZES_awstrncpy(n1, u"ab", 5, nullptr), 0);
    EXPECT_STREQ(n1, "ab");
    char n2[8] = {'q', 'q', 'q', 0};
    EXPECT_EQ(ZES_awstrncpy(n2, u"ab", 1, nullptr), 0);
    // The limit of 1 cuts "ab" to 'a'. Only that byte is checked, so the test makes no demand on
    // what follows it.
    EXPECT_EQ(n2[0], 'a');
    WCHAR n3[8] = {0};
    EXPECT_EQ(ZES_wastrncpy(n3, "abcdef", 3, nullptr), 0);
    // Reads exactly three units, so it doesn't depend on a terminator after a cut copy.
    EXPECT_EQ(std::u16string(n3, 3), u"abc");
}

// Compares UTF-16 text with byte text. Exact and case-blind, full and counted forms are covered,
// some of them with both values of the last argument.
TEST(ZelCodepage, MixedComparisons) {
    EXPECT_EQ(ZES_wa_strcmp(u"abc", "abc", nullptr, 1), 0);
    EXPECT_EQ(ZES_wa_strcmp(u"abc", "abc", nullptr, 0), 0);
    EXPECT_LT(ZES_wa_strcmp(u"abc", "abd", nullptr, 0), 0);
    EXPECT_EQ(ZES_wa_strcasecmp(u"ABC", "abc", nullptr, 0), 0);
    // The strings differ only in the fourth character, which the limit of 3 keeps out of the
    // comparison.
    EXPECT_EQ(ZES_wa_strncmp(u"abcX", "abcY", 3, nullptr, 0), 0);
    EXPECT_EQ(ZES_wa_strncasecmp(u"ABCX", "abcY", 3, nullptr, 1), 0);
    std::string long_b(151, 'q');
    std::u16string long_a(151, u'q');
    EXPECT_EQ(ZES_wa_strcmp(long_a.c_str(), long_b.c_str(), nullptr, 0), 0);
    EXPECT_EQ(ZES_wa_strcmp(long_a.c_str(), long_b.c_str(), nullptr, 1), 0);
    const WCHAR* hay = u"find the needle";
    // "needle" starts at index 9. The result must point into hay itself, not into a converted
    // copy.
    EXPECT_EQ(ZES_wa_strstr(hay, "needle", nullptr, 0), hay + 9);
    EXPECT_EQ(ZES_wa_strstr(hay, "pin", nullptr, 1), nullptr);
    WCHAR cat[32] = u"ab";
    EXPECT_EQ(ZES_wa_strcat(cat, "cd", nullptr, 0), 0);
    EXPECT_EQ(CW(cat), u"abcd");
}

TEST(ZelCodepage, SharedDefaultConverterAcrossThreads) {
    // The mutex has to exist before the threads start, since all eight use the same default
    // converter.
    ZES_InitCpgMutex();
    std::vector<std::thread> threads;
    // Sized before any thread runs, and each thread counts in its own element, so no lock is
    // needed. The counts are read only after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                WCHAR w[32];
                char a[32];
                if (ZES_wastrcpy(w, "thread text", nullptr) != 0 || CW(w) != u"thread text")
                    ++failures[t];
                if (ZES_awstrcpy(a, u"back", nullptr) != 0 || std::string(a) != "back")
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
    // The default converter must go on working after its mutex has been freed; only one thread is
    // left by then.
    ZES_FreeCpgMutex();
    WCHAR w[8];
    EXPECT_EQ(ZES_wastrcpy(w, "after", nullptr), 0);
    EXPECT_EQ(CW(w), u"after");
}

// Passing null as the destination makes these calls return converter-owned storage, which later
// calls may reuse. The converter must therefore outlive the results, and a text needed longer has
// to be copied.
TEST(ZelCodepage, StringConverter) {
    ZEW_STRCNV* c = nullptr;
    ASSERT_EQ(ZEW_strcnv_create(&c), 0);
    int len = 0, code = 1;
    char* a = ZEW_awstrcpy(c, nullptr, &len, u"converted", &code);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "converted");
    // Here the length leaves the terminator out: "converted" has 9 characters.
    EXPECT_EQ(len, 9);
    EXPECT_EQ(code, 0);
    WCHAR* w = ZEW_wastrncpy(c, nullptr, &len, "abcdef", 3, &code);
    EXPECT_EQ(CW(w), u"abc");
    EXPECT_EQ(len, 3);
    // SCSU: plain ASCII compresses to itself, one byte a character.
    char* z = ZEW_wstrcompress(c, nullptr, &len, u"plain text", &code);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::string(z, len), "plain text");
    // Mixes Latin letters with umlauts, Japanese characters and one character outside the basic
    // plane, which takes two UTF-16 units.
    const char16_t* mixed = u"gr\u00fc\u00dfe \u65e5\u672c \U0001F600";
    z = ZEW_wstrcompress(c, nullptr, &len, mixed, &code);
    ASSERT_EQ(code, 0);
    // Copied by length, because the compressed bytes are binary and the next call works on the
    // same converter.
    std::string packed(z, len);
    WCHAR* back =
        ZEW_wstrdecompress(c, nullptr, &len, packed.data(), static_cast<int>(packed.size()), &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(CW(back), mixed);
    // Buffers grow for a long text and come back to 256 on reset.
    std::u16string big(10000, u'x');
    a = ZEW_awstrcpy(c, nullptr, &len, big.c_str(), &code);
    EXPECT_EQ(len, 10000);
    w = ZEW_wastrcpy(c, nullptr, &len, std::string(10000, 'y').c_str(), &code);
    EXPECT_EQ(len, 10000);
    z = ZEW_wstrcompress(c, nullptr, &len, big.c_str(), &code);
    // len is both the input length, passed by value, and the output, passed by address. The call
    // receives the compressed length before it stores the new one.
    back = ZEW_wstrdecompress(c, nullptr, &len, z, len, &code);
    EXPECT_EQ(len, 10000);
    // The long texts above made the buffers grow, so the sizes checked next come from the reset
    // and not from a converter that never grew.
    EXPECT_EQ(ZEW_strcnv_reset(c), 0);
    size_t sizes[4];
    ZEW_strcnv_buffer_sizes(c, sizes);
    EXPECT_EQ(sizes[0], 256u);
    EXPECT_EQ(sizes[1], 512u);
    EXPECT_EQ(sizes[2], 256u);
    EXPECT_EQ(sizes[3], 512u);
    EXPECT_EQ(ZEW_strcnv_get_errcode(nullptr), ZE_INVALID_POINTER);
    // Without a converter there is nowhere to keep an error, so it is reported through the code
    // argument alone.
    EXPECT_EQ(ZEW_awstrcpy(nullptr, nullptr, &len, u"x", &code), nullptr);
    EXPECT_EQ(code, ZE_INVALID_POINTER);
    ZEW_strcnv_free(c);
    EXPECT_EQ(ZEW_strcnv_create(nullptr), ZE_INVALID_POINTER);
}

TEST(ZelCodepage, Utf8AndCodepage) {
    ScopedCnv c("ISO8859-1");
    char out[16];
    int n = 0;
    // The single byte E9 becomes the two bytes C3 A9, so 4 input bytes give 5. The count leaves
    // out the terminator although the source length is -1, unlike ZES_cpgcnv_toWChars.
    EXPECT_EQ(ZEW_UTF8FromAstr(out, &n, sizeof out, "caf\xe9", -1, &c.cnv), 0);
    EXPECT_STREQ(out, "caf\xc3\xa9");
    EXPECT_EQ(n, 5);
    EXPECT_EQ(ZEW_AstrFromUTF8(out, &n, sizeof out, "caf\xc3\xa9", -1, &c.cnv), 0);
    EXPECT_STREQ(out, "caf\xe9");
    // A longer text whose letters take one byte in both encodings, so the length must come back as
    // 3000.
    std::string big(3000, 'z');
    std::string res(4000, '\0');
    EXPECT_EQ(ZEW_UTF8FromAstr(&res[0], &n, 4000, big.c_str(), -1, &c.cnv), 0);
    EXPECT_EQ(n, 3000);
    EXPECT_NE(ZES_icu_getDefaultLocaleID(), nullptr);
}
