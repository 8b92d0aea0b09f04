// Oracle NUMBER bytes and text conversions.

#include <gtest/gtest.h>

#include "OraStmtCore.h"

using namespace oradrv;

TEST(OraNumber, EncodesAsOracleDoes) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0", {0x80}},
        {"1", {0xC1, 0x02}},
        {"100", {0xC2, 0x02}},
        {"0.01", {0xC0, 0x02}},
        {"-1", {0x3E, 0x64, 0x66}},
        {"123.45", {0xC2, 0x02, 0x18, 0x2E}},
        {"-123.45", {0x3D, 0x64, 0x4E, 0x38, 0x66}},
        {"2147483647", {0xC5, 0x16, 0x30, 0x31, 0x25, 0x30}},
    };
    for (const Case& c : cases) {
        uint8_t out[21];
        size_t n = 0;
        ASSERT_TRUE(numberFromText(c.text, out, n)) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.text;
        EXPECT_EQ(numberToText(c.bytes.data(), c.bytes.size()), c.text);
    }
}

TEST(OraNumber, RoundTripsAndRefuses) {
    for (const char* t : {"9223372036854775807", "-9223372036854775808", "0.000123", "1e20",
                          "123456789012345678901234567890123456789", "-0.5", "1000000"}) {
        uint8_t out[21];
        size_t n = 0;
        ASSERT_TRUE(numberFromText(t, out, n)) << t;
        std::string back = numberToText(out, n);
        EXPECT_DOUBLE_EQ(std::stod(back), std::stod(t)) << t << " -> " << back;
    }
    // The smallest positive exponent shares its byte with zero.
    const uint8_t tiny[] = {0x80, 0x02};
    EXPECT_DOUBLE_EQ(std::stod(numberToText(tiny, sizeof tiny)), 1e-130);
    for (const char* bad : {"", "abc", "1.2.3", "1e500", "--1"}) {
        uint8_t out[21];
        size_t n = 0;
        EXPECT_FALSE(numberFromText(bad, out, n)) << bad;
    }
}

TEST(OraText, Utf16AndUtf8) {
    std::u16string w = u"Stra\u00dfe \U0001F600";
    EXPECT_EQ(toUtf8(w), "Stra\xc3\x9f"
                         "e \xf0\x9f\x98\x80");
    EXPECT_EQ(toUtf16(toUtf8(w)), w);
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

// Texts of plain ASCII of every length from none to forty units, alone and
// with a character beyond it (two, three and four bytes in UTF-8, and a lone
// surrogate, which becomes U+FFFD) at every place: the ASCII before and after
// it as it is, the character in its bytes.
TEST(OraText, Utf8OfAsciiWithACharacterBeyondItAnywhere) {
    struct Beyond {
        std::u16string units;
        std::string utf8;
    };
    const Beyond beyonds[] = {{u"\u00df", "\xc3\x9f"},
                              {u"\u20ac", "\xe2\x82\xac"},
                              {u"\U0001F600", "\xf0\x9f\x98\x80"},
                              {std::u16string(1, char16_t(0xDC00)), "\xef\xbf\xbd"}};
    auto ascii = [](size_t n, size_t from) {
        std::string a;
        for (size_t i = 0; i < n; ++i)
            a += static_cast<char>(' ' + (from + i) * 5 % 95);
        return a;
    };
    auto wide = [](const std::string& a) { return std::u16string(a.begin(), a.end()); };
    for (size_t len = 0; len <= 40; ++len) {
        const std::string plain = ascii(len, 0);
        EXPECT_EQ(toUtf8(wide(plain)), plain) << len;
        for (const Beyond& b : beyonds)
            for (size_t at = 0; at <= len; ++at) {
                const std::string before = ascii(at, 0), after = ascii(len - at, at + 1);
                EXPECT_EQ(toUtf8(wide(before) + b.units + wide(after)), before + b.utf8 + after)
                    << len << " " << at;
            }
    }
}
