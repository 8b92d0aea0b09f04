/*
 * Exercises a single attribute value: text is parsed by a requested type, read back through typed
 * getters, and can be escaped, prefixed, compared or copied. The set call with a type parses and
 * may refuse the text, whereas the setters without a type take the value as it is. Refused text
 * stays readable, so isSet, not the string, tells whether a value is valid. The tests share a
 * fixture that supplies the formatter which parsing needs.
 */
#include <gtest/gtest.h>

#include "CFormatter.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "OruTestText.h"
#include "VxlEscape.h"

namespace {

// The fixture owns the formatter and lends it to the attributes as a plain pointer. The order of
// the two members matters, because m_f is initialised from m_formatter, which must therefore be
// declared first. The attributes are locals of the test bodies, so they are gone before the
// formatter is.
class AttrTest : public ::testing::Test {
  protected:
    TOruRef<CFormatter> m_formatter{new CFormatter()};
    CFormatter* const m_f = m_formatter.get();
};

// Checks for each type both whether the value counts as set and which text remains. A refused text
// is kept as given, for instance 'yes' for a boolean.
TEST_F(AttrTest, ParsesByType) {
    struct Case {
        const char16_t* text;
        CVxlAttr::AttrType type;
        bool set;
        const char16_t* stored; // text afterwards
    };
    // Booleans ignore case but not blanks, so ' true' is refused. A colour needs three numbers and
    // a point two, so '255,0' and '3.5' are too short. A single character keeps just the first
    // one, and there the stored text shrinks as well, from 'ab' to 'a'.
    const Case cases[] = {
        {u"", CVxlAttr::BOOL, false, u""},
        {u"TRUE", CVxlAttr::BOOL, true, u"TRUE"},
        {u"False", CVxlAttr::BOOL, true, u"False"},
        {u"yes", CVxlAttr::BOOL, false, u"yes"},
        {u" true", CVxlAttr::BOOL, false, u" true"},
        {u"", CVxlAttr::STRING, false, u""},
        {u"abc", CVxlAttr::STRING, true, u"abc"},
        {u"12.7", CVxlAttr::INT, true, u"12.7"},
        {u"abc", CVxlAttr::INT, false, u"abc"},
        {u"ab", CVxlAttr::UCHAR, true, u"a"},
        {u"255,0", CVxlAttr::COLOR, false, u"255,0"},
        {u"3.5", CVxlAttr::XY, false, u"3.5"},
        {u"", CVxlAttr::DOUBLE, false, u""},
        // Not-a-number and infinity are no numbers here, however the
        // number reader would spell them.
        {u"nan", CVxlAttr::INT, false, u"nan"},
        {u"NaN", CVxlAttr::INT, false, u"NaN"},
        {u"inf", CVxlAttr::INT, false, u"inf"},
        {u"\u221E", CVxlAttr::INT, false, u"\u221E"},
        {u"-\u221E", CVxlAttr::INT, false, u"-\u221E"},
        {u"nan", CVxlAttr::DOUBLE, false, u"nan"},
        {u"NaN", CVxlAttr::DOUBLE, false, u"NaN"},
        {u"inf", CVxlAttr::DOUBLE, false, u"inf"},
        {u"\u221E", CVxlAttr::DOUBLE, false, u"\u221E"},
        {u"-\u221E", CVxlAttr::DOUBLE, false, u"-\u221E"},
        {u"1,nan", CVxlAttr::XY, false, u"1,nan"},
    };
    for (const Case& c : cases) {
        CVxlAttrImpl a(m_f);
        a.set(c.text, c.type, false);
        EXPECT_EQ(a.isSet(), c.set ? 1 : 0) << static_cast<int>(c.type) << " " << utf8(c.text);
        EXPECT_EQ(a.getString(), COruUString(c.stored));
    }
}

// Goes through the typed getters, with most inputs chosen so that rounding, wrapping or strict
// parsing would give another result.
TEST_F(AttrTest, Values) {
    CVxlAttrImpl b(m_f), i(m_f), neg(m_f), lead(m_f), c(m_f), c2(m_f), xy(m_f), u(m_f), d(m_f);
    b.set(u"TRUE", CVxlAttr::BOOL, false);
    EXPECT_EQ(b.getBool(), 1);
    EXPECT_EQ(b.getInt(), 0); // a boolean has no integer
    i.set(u"12.7", CVxlAttr::INT, false);
    EXPECT_EQ(i.getInt(), 12);
    EXPECT_EQ(i.toString(nullptr), COruUString(u"12.7"));
    neg.set(u"-3.9", CVxlAttr::INT, false);
    // Cut towards zero: rounding down or to the nearest would both give -4.
    EXPECT_EQ(neg.getInt(), -3);
    // Leading digits are enough for an integer and the rest is ignored; 'abc' in the table above
    // fails because it has none.
    lead.set(u"12abc", CVxlAttr::INT, false);
    EXPECT_EQ(lead.isSet(), 1);
    EXPECT_EQ(lead.getInt(), 12);
    // Wrapped into a byte, these three would become 44, 255 and 0, so the expected 255, 0 and 255
    // tell holding apart from wrapping.
    c.set(u"300,-1,256", CVxlAttr::COLOR, false);
    unsigned char r, g, bl;
    c.getColor(r, g, bl);
    EXPECT_EQ(r, 255); // out-of-range colour values are held, never wrapped
    EXPECT_EQ(g, 0);
    EXPECT_EQ(bl, 255);
    // The empty part between the two commas is skipped, not read as zero. The colour is therefore
    // 255, 0, 128; counting the gap as a value would give 255, 0, 0.
    c2.set(u"255,,0,128", CVxlAttr::COLOR, false);
    c2.getColor(r, g, bl);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(bl, 128);
    CVxlAttrImpl bad(m_f);
    bad.set(u"255,0,x", CVxlAttr::COLOR, false);
    EXPECT_EQ(bad.isSet(), 0);
    // An unset colour still fills all three outputs, with zeros. That looks the same as real
    // black, so callers need isSet to tell them apart.
    bad.getColor(r, g, bl);
    EXPECT_EQ(r + g + bl, 0);
    // Numbers after the second are ignored, so the 9 does no damage.
    xy.set(u"3.5,4.5,9", CVxlAttr::XY, false);
    double x, y;
    xy.getXY(x, y);
    EXPECT_EQ(x, 3.5);
    EXPECT_EQ(y, 4.5);
    u.set(u"ab", CVxlAttr::UCHAR, false);
    EXPECT_EQ(u.getUChar(), u'a');
    d.set(u"1.50", CVxlAttr::DOUBLE, false);
    EXPECT_EQ(d.getDouble(), 1.5);
    // A double is printed anew from its value and loses the trailing zero, unlike the integer
    // above, which keeps the text 12.7.
    EXPECT_EQ(d.toString(nullptr), COruUString(u"1.5"));
}

// Escaping happens while the value is set, so getString already returns the escaped form.
TEST_F(AttrTest, EscapeAndNoFormatter) {
    CVxlAttrImpl a(m_f);
    a.set(u"a<b & 'c'", CVxlAttr::STRING, true);
    EXPECT_EQ(a.getString(), COruUString(u"a&lt;b &amp; &apos;c&apos;"));
    CVxlAttrImpl none; // without a formatter nothing is set
    none.set(u"abc", CVxlAttr::STRING, false);
    EXPECT_EQ(none.isSet(), 0);
    EXPECT_TRUE(none.getString().isEmpty());
    // A null text is accepted and leaves the attribute unset.
    none.set(static_cast<const UChar*>(nullptr), CVxlAttr::STRING, false);
    EXPECT_EQ(none.isSet(), 0);
}

// TAB, LF and CR are kept as character references in escaped texts, so that
// the text written back reads as the same value; unescaping gives it again.
TEST_F(AttrTest, EscapedLineBreaksAreCharacterReferences) {
    // In the third row the ampersand itself is escaped. Otherwise the literal characters &#9;
    // would turn into a real TAB when unescaped, and the value would not survive the way back.
    const struct {
        const char16_t* text;
        const char16_t* stored;
    } rows[] = {
        {u"A = 'x\ty'", u"A = &apos;x&#9;y&apos;"},
        {u"a\r\nb\n", u"a&#13;&#10;b&#10;"},
        {u"&#9; stays text", u"&amp;#9; stays text"},
        {u"plain", u"plain"},
    };
    for (const auto& row : rows) {
        CVxlAttrImpl a(m_f);
        a.set(row.text, CVxlAttr::STRING, true);
        EXPECT_EQ(a.getString(), COruUString(row.stored));
        // vxlUnescape changes its argument in place, so it works on a copy and the attribute keeps
        // its text.
        COruUString back(a.getString());
        vxlUnescape(back);
        EXPECT_EQ(back, COruUString(row.text));
    }
}

// The untyped setters skip parsing, so they set the attribute even for an empty string. Getters
// still convert on demand: 42abc gives the integer 42.
TEST_F(AttrTest, DirectSettersAndGetters) {
    CVxlAttrImpl s(m_f);
    COruUString empty;
    s.set(empty);
    EXPECT_EQ(s.isSet(), 1); // unlike a parsed empty text
    COruUString t(u"42abc");
    s.set(t);
    EXPECT_EQ(s.getInt(), 42);
    COruString narrow("xyz");
    s.set(narrow);
    EXPECT_EQ(s.getString(), COruUString(u"xyz"));
    CVxlAttrImpl i(m_f);
    i.set(7);
    EXPECT_EQ(i.getType(), CVxlAttr::INT);
    EXPECT_EQ(i.getString(), COruUString(u"7"));
    CVxlAttrImpl b(m_f);
    b.set(true);
    EXPECT_EQ(b.getString(), COruUString(u"true"));
    UChar ch = u'Q';
    CVxlAttrImpl c(m_f);
    c.set(ch);
    EXPECT_EQ(c.getString(), COruUString(u"Q"));
    // A character read as a double gives its code, which is 81 for Q.
    EXPECT_EQ(c.getDouble(), static_cast<double>(u'Q'));
}

// The text is treated as a list of names split at blanks. NAME and AREA get the prefix,
// OWNERS.NAME already has one and stays, and the double blank shrinks to one. Removing cuts up to
// the last dot, so A.B.D leaves D. An integer attribute is not touched by a prefix.
TEST_F(AttrTest, Prefixes) {
    CVxlAttrImpl a(m_f);
    a.set(u"NAME  OWNERS.NAME AREA", CVxlAttr::STRING, false);
    COruUString prefix(u"PARCELS");
    a.addPrefix(prefix);
    EXPECT_EQ(a.getString(), COruUString(u"PARCELS.NAME OWNERS.NAME PARCELS.AREA"));
    CVxlAttrImpl b(m_f);
    b.set(u"A.B.D", CVxlAttr::STRING, false);
    b.removePrefix();
    EXPECT_EQ(b.getString(), COruUString(u"D"));
    CVxlAttrImpl n(m_f);
    n.set(u"5", CVxlAttr::INT, false);
    n.addPrefix(prefix);
    EXPECT_EQ(n.getString(), COruUString(u"5"));
}

// Equality goes by type and parsed value, not by text: the fourth number of '1,2,3,99' is ignored,
// so the colours match, while the same text as a string does not. Assignment takes a pointer to
// the source and carries over both value and text.
TEST_F(AttrTest, EqualityAndCopy) {
    CVxlAttrImpl a(m_f), b(m_f), c(m_f);
    a.set(u"1,2,3", CVxlAttr::COLOR, false);
    b.set(u"1,2,3,99", CVxlAttr::COLOR, false);
    EXPECT_EQ(a.isEqualTo(&b), 1);
    c.set(u"1,2,3", CVxlAttr::STRING, false);
    EXPECT_EQ(a.isEqualTo(&c), 0);
    CVxlAttrImpl copy(m_f);
    copy = &a;
    EXPECT_EQ(copy.isEqualTo(&a), 1);
    EXPECT_EQ(copy.getString(), COruUString(u"1,2,3"));
}

} // namespace
