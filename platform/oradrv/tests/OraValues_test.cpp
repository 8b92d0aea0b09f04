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
