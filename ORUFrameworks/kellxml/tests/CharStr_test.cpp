#include <string>

#include <gtest/gtest.h>

#include "CharStr.h"

namespace {

TEST(CharStrTest, ValueBecomesBytesAndTerminator) {
    CharStr s(u"true");
    ASSERT_EQ(s.length(), 4u);
    EXPECT_STREQ(s.c_str(), "true");
    EXPECT_EQ(s.c_str()[4], 0);
}

TEST(CharStrTest, EmptyAndNullGiveEmptyText) {
    CharStr empty(u"");
    CharStr none(nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_STREQ(none, "");
}

struct UnitCase {
    char16_t unit;
    unsigned char expected;
};

// Latin-1 units keep their byte; a unit above 255 has no 8-bit form and must
// not fold onto an ASCII character of special meaning.
TEST(CharStrTest, UnitsAboveLatin1BecomeReplacement) {
    const UnitCase cases[] = {
        {u'A', 'A'},    {0x00FC, 0xFC}, // ü
        {0x00FF, 0xFF}, {0x0127, '?'},  // low byte is the apostrophe
        {0x0122, '?'},                  // low byte is the double quote
        {0x013C, '?'},                  // low byte is '<'
        {0x2F2F, '?'},                  // low byte is '/'
        {0xD83D, '?'},                  // lone surrogate
        {0xFFFF, '?'},
    };
    for (const UnitCase& c : cases) {
        const char16_t text[] = {u'x', c.unit, u'y', 0};
        CharStr s(text);
        ASSERT_EQ(s.length(), 3u);
        EXPECT_EQ(static_cast<unsigned char>(s.c_str()[1]), c.expected) << std::hex << c.unit;
        EXPECT_EQ(s.c_str()[2], 'y');
    }
}

TEST(CharStrTest, LongValueIsKeptWhole) {
    for (std::size_t n : {CharStr::INLINE_BYTES - 1, CharStr::INLINE_BYTES,
                          CharStr::INLINE_BYTES + 1, std::size_t(200000)}) {
        std::u16string in(n, u'x');
        for (std::size_t i = 0; i < n; i += 7)
            in[i] = u'\u4E2D'; // a CJK unit every seventh place
        CharStr s(in.c_str());
        ASSERT_TRUE(s.isValid());
        ASSERT_EQ(s.length(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(s.c_str()[i], i % 7 == 0 ? '?' : 'x') << i;
        EXPECT_EQ(s.c_str()[n], 0);
    }
}

} // namespace
