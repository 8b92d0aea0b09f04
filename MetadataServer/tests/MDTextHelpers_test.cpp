// The metadata service's character classes, noise words, Base64 decoding,
// identifier check, date reading and number test.

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "MDTextHelpers.h"

// No row is true in both classes: Hangul (0xAC00) and the Arabic-Indic digit 0x0660 count as word
// letters, while the full-width digit 0xFF11 counts as Asian. The surrogate halves 0xD83D and
// 0xDE00 belong to neither, so a character outside the basic plane separates words.
TEST(MetadataTextHelpers, CharacterClasses) {
    const struct {
        char16_t c;
        bool asian, word;
    } cases[] = {
        {u'a', false, true},    {u'Z', false, true},    {u'7', false, true},
        {0x00E4, false, true},  {0x0436, false, true},  {u'-', false, false},
        {u' ', false, false},   {0xFF11, true, false},  {0x3042, true, false},
        {0x4E2D, true, false},  {0x0E01, true, false},  {0x0E00, false, false},
        {0x3001, false, false}, {0xD83D, false, false}, {0xDE00, false, false},
        {0x0660, false, true},  {0xAC00, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAsianLetter(c.c), c.asian) << std::hex << int(c.c);
        EXPECT_EQ(IsWordLetter(c.c), c.word) << std::hex << int(c.c);
    }
    // A joining mark is judged by both neighbours. The hyphen and underscore join word letters,
    // while the full stop, comma and colon need a digit on both sides: "1.2" joins, "a.b" and
    // "1.a" do not. An Asian letter does not serve as a neighbour.
    const struct {
        const char16_t* three; // previous, unit, next
        bool part;
    } joins[] = {
        {u"a-b", true},  {u" -b", false}, {u"a_b", true},       {u"a_ ", false}, {u"1.2", true},
        {u"a.b", false}, {u"1,2", true},  {u"1:2", true},       {u"a:b", false}, {u"1-2", true},
        {u"a/b", false}, {u"1.a", false}, {u"\u3042-a", false},
    };
    for (const auto& j : joins)
        EXPECT_EQ(IsPartOfWord(j.three[0], j.three[1], j.three[2]), j.part)
            << std::u16string(j.three).size();
}

TEST(MetadataTextHelpers, NoiseWords) {
    // The comparison ignores case but covers the whole word, so "The" is noise while "th" and
    // "theory" below are not.
    for (const char16_t* w : {u"and", u"The", u"NOT", u"from", u"For", u"UNKNOWN", u"none"})
        EXPECT_TRUE(IsNoise(w));
    for (const char16_t* w : {u"an", u"nothing", u"", u"th", u"theory"})
        EXPECT_FALSE(IsNoise(w));
}

TEST(MetadataTextHelpers, Base64) {
    EXPECT_EQ(DecodeBase64Char(u'A'), 0);
    EXPECT_EQ(DecodeBase64Char(u'z'), 51);
    EXPECT_EQ(DecodeBase64Char(u'9'), 61);
    EXPECT_EQ(DecodeBase64Char(u'+'), 62);
    EXPECT_EQ(DecodeBase64Char(u'/'), 63);
    // Padding (64) and characters outside the alphabet (128) lie above the largest digit value 63,
    // so a decoder can tell them from data.
    EXPECT_EQ(DecodeBase64Char(u'='), 64);
    EXPECT_EQ(DecodeBase64Char(u'\n'), 128);
    EXPECT_EQ(DecodeBase64Char(u'-'), 128);
    // Characters are taken in groups of four, with foreign ones such as line breaks and blanks
    // skipped. "TWFuTWE=" gives three bytes and then two. "/+/+" has the values 63, 62, 63, 62,
    // whose 24 bits are the bytes ff ef fe.
    const struct {
        const char16_t* text;
        std::string bytes;
    } cases[] = {
        {u"TWFu", "Man"},          {u"TW\r\nFu", "Man"},
        {u"TWFuTWE=", "ManMa"},    {u"TWFuTQ==", "ManM"},
        {u"TWFuTW", "Man"},   // a cut group yields nothing
        {u"=WFuTWFu", "Man"}, // "=WFu" yields nothing, "TWFu" is read
        {u"T=FuTWFu", "Man"}, // a group with "=" second yields nothing
        {u" T W F u ", "Man"},     {u"", ""},
        {u"/+/+", "\xff\xef\xfe"},
    };
    for (const auto& c : cases) {
        // The decoder allocates the buffer and the caller releases it with delete[]. The length
        // has to be used, as the bytes are binary and may hold zeros.
        unsigned char* out = nullptr;
        int length = -1;
        ASSERT_TRUE(DecodeBinaryFromBase64(c.text, &out, &length));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), c.bytes)
            << std::u16string(c.text).size();
        delete[] out;
    }
    // The pointer starts at an address that was never allocated, so the delete[] below is valid
    // only if the call replaces it even for a null text.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int length = 5;
    ASSERT_TRUE(DecodeBinaryFromBase64(nullptr, &out, &length));
    EXPECT_EQ(length, 0);
    delete[] out;
}

TEST(MetadataTextHelpers, Uuids) {
    // The accepted form is 38 characters with braces and hex digits of either case. The row with
    // the shifted hyphen keeps that length, so length alone does not decide.
    const struct {
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"{0A1B2C3D-4E5F-6a7b-8c9d-0123456789ef}", true},
        {u"{00000000-0000-0000-0000-000000000000}", true},
        {u"0A1B2C3D-4E5F-6a7b-8c9d-0123456789ef", false},
        {u"{0A1B2C3D-4E5F-6a7b-8c9d-0123456789eg}", false},
        {u"{0A1B2C3-D4E5F-6a7b-8c9d-0123456789ef}", false},
        {u"{0A1B2C3D-4E5F-6a7b-8c9d-0123456789ef}x", false},
        {u"(0A1B2C3D-4E5F-6a7b-8c9d-0123456789ef)", false},
        {u"{0A1B2C3D-4E5F-6a7b-8c9d-0123456789e\u00e9}", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUUID(COruUString(c.text)), c.valid) << COruUString(c.text).toUTF8();
}

TEST(MetadataTextHelpers, DatesAreLocalSeconds) {
    const long day = StrTimeToInt(COruUString(u"2024-01-15"));
    ASSERT_GT(day, 0);
    const time_t t = day;
    struct tm local = {};
    // Converting back in the process's own time zone lets the checks hold wherever the test runs.
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 are January 2024.
    EXPECT_EQ(local.tm_year, 124);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(local.tm_min, 0);
    EXPECT_EQ(StrTimeToInt(COruUString(u"2024-01-15 10:20")), day + 10 * 3600 + 20 * 60);
    EXPECT_EQ(StrTimeToInt(COruUString(u"2024-01-15 10:20:30")), day + 10 * 3600 + 20 * 60 + 30);
    // A difference of 86400 seconds assumes that the local clock is not changed between these two
    // midnights.
    EXPECT_EQ(StrTimeToInt(COruUString(u"2024-01-16")), day + 86400);
    // -1 reports failure; a missing day or text left after the time is enough to cause it.
    for (const char16_t* bad :
         {u"15.01.2024", u"", u"2024-01", u"2024-01-15 10:20 x", u"yesterday"})
        EXPECT_EQ(StrTimeToInt(COruUString(bad)), -1) << COruUString(bad).toUTF8();
}

TEST(MetadataTextHelpers, Numbers) {
    // Blanks around the number are ignored. It takes one leading minus, at most one point and at
    // least one digit, with no plus sign or exponent; a full-width digit counts as a digit.
    const struct {
        const char16_t* text;
        bool number;
    } cases[] = {
        {u"42", true},  {u"  -3.5  ", true}, {u"-.5", true},  {u"12.", true},    {u"\t7\n", true},
        {u"", false},   {u"-", false},       {u".", false},   {u"1-2", false},   {u"1.2.3", false},
        {u"+1", false}, {u"1e5", false},     {u"1 2", false}, {u"\uff11", true}, {u"abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumber(COruUString(c.text)), c.number) << COruUString(c.text).toUTF8();
}
