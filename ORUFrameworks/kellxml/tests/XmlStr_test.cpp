/*
 * Checks the widening of bytes to 16-bit units: plain names, empty and null text, high bytes,
 * lengths on both sides of the in-object limit, and the way back through CharStr.
 */
#include <string>

#include <gtest/gtest.h>

#include "CharStr.h"
#include "XmlStr.h"

namespace {

// Stops at the first zero unit and ignores length(), so the tests check the length separately.
std::u16string units(const XmlStr& s) {
    return std::u16string(s.c_str());
}

TEST(XmlStrTest, NameBecomesUnitsAndTerminator) {
    XmlStr s("coords");
    ASSERT_EQ(s.length(), 6u);
    EXPECT_EQ(units(s), u"coords");
    EXPECT_EQ(s.c_str()[6], 0);
    EXPECT_TRUE(s.isValid());
}

TEST(XmlStrTest, EmptyAndNullGiveLoneTerminator) {
    XmlStr empty("");
    XmlStr none(nullptr);
    EXPECT_EQ(empty.c_str()[0], 0);
    EXPECT_EQ(none.c_str()[0], 0);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(none.length(), 0u);
}

TEST(XmlStrTest, HighBytesKeepTheirValueWithoutSignExtension) {
    // "Zürich" in UTF-8: the conversion works byte by byte.
    const char text[] = "Z\xC3\xBCrich\xFF";
    // Eight units: Z, the two bytes C3 and BC, the four letters of "rich", and FF.
    XmlStr s(text);
    ASSERT_EQ(s.length(), 8u);
    EXPECT_EQ(s.c_str()[1], 0xC3);
    EXPECT_EQ(s.c_str()[2], 0xBC);
    EXPECT_EQ(s.c_str()[7], 0xFF);
}

// Lengths around the in-object room and far beyond: every byte arrives, in
// order, with a terminator after it.
TEST(XmlStrTest, LongTextIsKeptWhole) {
    // Lengths 254 and 255 stay in the object; 256, 257 and 100000 use the heap.
    for (std::size_t n : {XmlStr::INLINE_UNITS - 2, XmlStr::INLINE_UNITS - 1, XmlStr::INLINE_UNITS,
                          XmlStr::INLINE_UNITS + 1, std::size_t(100000)}) {
        std::string in(n, 'a');
        for (std::size_t i = 0; i < n; ++i)
            in[i] = static_cast<char>('a' + i % 26);
        XmlStr s(in.c_str());
        ASSERT_TRUE(s.isValid()) << n;
        ASSERT_EQ(s.length(), n);
        const XMLCh* p = s;
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(p[i], static_cast<XMLCh>(in[i])) << "n=" << n << " i=" << i;
        EXPECT_EQ(p[n], 0);
    }
}

TEST(XmlStrTest, RoundTripThroughCharStrKeepsEveryByte) {
    std::string all;
    // Starts at 1 because a zero byte would end the text. Three times the 255 bytes makes 765,
    // which takes both classes to the heap.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    for (const std::string& in : {std::string("LAYER"), all, all + all + all}) {
        XmlStr wide(in.c_str());
        CharStr back(wide);
        EXPECT_EQ(std::string(back.c_str()), in);
    }
}

} // namespace
