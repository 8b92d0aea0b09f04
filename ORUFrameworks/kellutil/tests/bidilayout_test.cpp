// Byte-level layout of single-byte Hebrew text.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "bidi.h"

namespace {

// Hebrew letters alef, bet, gimel in the single-byte Hebrew code page.
const std::string A = "\xE0", B = "\xE1", G = "\xE2";

// Takes the string by value, so the caller's text survives the conversion in place. The size is
// not adjusted afterwards, so the converted text must be as long as the input.
std::string convert(std::string s) {
    convert_text(&s[0]);
    return s;
}

TEST(BidiLayout, ConvertText) {
    struct Case {
        const char* name;
        std::string logical;
        std::string display;
        bool simpleDigits;
    };
    const Case cases[] = {
        {"letters only", A + B + G, G + B + A, false},
        {"number keeps its order, shaped", A + B + " 123", "\xB1\xB2\xB3 " + B + A, false},
        {"number keeps its order, plain", A + B + " 123", "123 " + B + A, true},
        {"latin word keeps its order", A + " abc " + B, B + " abc " + A, false},
        {"brackets mirrored", A + "(" + B + ")", "(" + B + ")" + A, false},
        {"decimal stays whole", A + " 12.5", "12.5 " + A, true},
        {"grouped stays whole", A + " 1,000", "1,000 " + A, true},
        {"currency joins the number", A + " $12", "$12 " + A, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A global that convert_text obeys: at 0 the digit 1 (0x31) comes out shaped as 0xB1, at 1
        // it stays plain. It is reset after the loop so that later tests see the default.
        _HSimpleDigits = c.simpleDigits ? 1 : 0;
        EXPECT_EQ(convert(c.logical), c.display);
    }
    _HSimpleDigits = 0;
}

// The second call gets the same length and direction as the first and has to restore both the
// order of the characters and the plain digits.
TEST(BidiLayout, VisualToImplicitUndoesShaping) {
    std::string s = A + B + " 123";
    HImplicitToVisual(&s[0], static_cast<int>(s.size()), true, nullptr, 0);
    HVisualToImplicit(&s[0], static_cast<int>(s.size()), true, nullptr, 0);
    EXPECT_EQ(s, A + B + " 123");
}

TEST(BidiLayout, PositionsFollowTheCharacters) {
    // Left-to-right paragraph with a Hebrew run in the middle: "x" alef bet "y".
    std::string s = "x" + A + B + "y";
    // Five positions for four characters: 4 is the place behind the last one and has to map onto
    // itself.
    int positions[] = {0, 1, 2, 3, 4};
    HImplicitToVisual(&s[0], 4, false, positions, 5);
    EXPECT_EQ(s, "x" + B + A + "y");
    // A run of two maps its only inner position onto itself.
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions[1], 1);
    // The run is [1, 3), so 2 maps to 1 + 3 - 2 = 2.
    EXPECT_EQ(positions[2], 2);
    EXPECT_EQ(positions[3], 3);
    EXPECT_EQ(positions[4], 4);
    // With three letters an inner position really moves, which the run of two cannot show.
    std::string t = "x" + A + B + G + "y";
    int p2[] = {2};
    HImplicitToVisual(&t[0], 5, false, p2, 1);
    EXPECT_EQ(p2[0], 3); // the run is [1, 4): 2 maps to 1 + 4 - 2
}

// Classes and text are separate outputs. With a null destination the call fills only the classes,
// 3 for alef and 5 for each digit; with null classes it writes only dest.
TEST(BidiLayout, ClassesOnlyLeaveTheSource) {
    const std::string src = A + " 12";
    unsigned char classes[4] = {1, 1, 1, 1};
    EXPECT_EQ(BiDiLayout(src.data(), 4, nullptr, 0, classes, 0, 0, 0, 1), 1);
    EXPECT_EQ(src, A + " 12");
    EXPECT_EQ(classes[0], 3);
    EXPECT_EQ(classes[2], 5);
    EXPECT_EQ(classes[3], 5);
    char dest[5] = {};
    EXPECT_EQ(BiDiLayout(src.data(), 4, dest, 0, nullptr, 0, 0, 0, 1), 1);
    EXPECT_NE(std::string(dest, 4), src);
}

TEST(BidiLayout, ReverseAndExpand) {
    char t[] = "ab\ncd";
    // The length 5 includes the newline, which stays at index 2 while the letters on either side
    // are swapped.
    HReverseText(t, 5);
    EXPECT_STREQ(t, "ba\ndc");

    char out[32] = {};
    // At tab size 4 the tab fills columns 0 to 3, x lands in column 4, and three spaces pad the
    // line to width 8.
    EXPECT_EQ(HExpandString("\tx", 2, out, 8, 4), 8);
    EXPECT_EQ(std::string(out, 8), "    x   ");
    EXPECT_EQ(HExpandString("", 0, out, 8, 4), 0); // an empty line is not padded

    // The first line is padded to width 3, the newline counts 1, and the second line is a tab of 2
    // plus one letter.
    EXPECT_EQ(HExpandedTextLen("a\n\tb", 3, 2), 3 + 1 + 3);
    // Padding goes to the left of the reversed text. The result is heap memory that the caller
    // releases with free.
    char* r = HReverseAndExpand("ab\nc", 3, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, " ba\n  c");
    std::free(r);
}

TEST(BidiLayout, ConvertBetweenLayouts) {
    char logical[] = "\xE0\xE1 x";
    HTextLayout from = {logical, 1, 1};
    // A null text asks HConvertText to allocate the result, which then belongs to the caller.
    HTextLayout to = {nullptr, 1, 1};
    HConvertText(&from, &to, 0, 0, false);
    ASSERT_NE(to.text, nullptr);
    EXPECT_STREQ(to.text, logical); // same layout: a plain copy
    std::free(to.text);

    // Only the last field differs from the source. The text in between is not checked itself, only
    // that converting back yields the original bytes.
    HTextLayout visual = {nullptr, 1, 0};
    HConvertText(&from, &visual, 0, 0, false);
    ASSERT_NE(visual.text, nullptr);
    std::string v = visual.text;
    std::free(visual.text);
    HTextLayout back = {nullptr, 1, 1};
    HTextLayout fromVisual = {&v[0], 1, 0};
    HConvertText(&fromVisual, &back, 0, 0, false);
    ASSERT_NE(back.text, nullptr);
    EXPECT_STREQ(back.text, logical);
    std::free(back.text);
}

// Runs 5002 characters and then two, so a work area that has grown must still serve a short text
// correctly.
TEST(BidiLayout, WorkAreaGrowsForLongText) {
    std::string longText(5000, '\xE0');
    longText += " 1";
    EXPECT_EQ(HMicrosoftAlgorithm(&longText[0], static_cast<int>(longText.size()), true, nullptr, 0,
                                  true, 0, nullptr, false, false),
              1);
    std::string shortText = A + B;
    EXPECT_EQ(convert(shortText), B + A);
    EXPECT_EQ(HIsMicrosoftAlgorithm(), 1);
    EXPECT_EQ(HIsHebm(), 0);
}

} // namespace
