/*
 * Fixes the behaviour of the narrow string class and its growable array: construction, assignment,
 * growth, comparison, trimming, splitting and path editing. The text is compared through the
 * string's conversion to const char*, and where it matters the length and capacity kept beside it
 * are checked too, since they could drift from the text. Null pointers, positions out of range and
 * arguments that point into the string's own buffer get special attention; they are expected to
 * give empty text, zero, no change or the same result as a separate copy.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruString.h"
#include "COruStringArray.h"
#include "COruUString.h"

namespace {

std::vector<std::string> items(const COruStringArray& a) {
    std::vector<std::string> v;
    for (int i = 0; i < a.getCount(); ++i)
        v.push_back(static_cast<const char*>(a.get(i)));
    return v;
}

TEST(COruString, Construction) {
    COruString e;
    EXPECT_EQ(e.length(), 0);
    EXPECT_STREQ(e, "");
    EXPECT_STREQ(COruString(static_cast<const char*>(nullptr)), "");
    EXPECT_STREQ(COruString("abc"), "abc");
    COruString part("abcdef", 3);
    EXPECT_STREQ(part, "abc");
    EXPECT_EQ(part.length(), 3);
    COruString shortText("ab", 10); // stops at the text's end
    EXPECT_STREQ(shortText, "ab");
    EXPECT_EQ(shortText.length(), 2);
    shortText += "c";
    EXPECT_STREQ(shortText, "abc");
    // Neither a null text with a positive length nor a negative length reads anything; both give
    // the empty string.
    EXPECT_STREQ(COruString(nullptr, 3), "");
    EXPECT_STREQ(COruString("abc", -1), "");
    COruString copy(part);
    EXPECT_STREQ(copy, "abc");
    // A copy gets just the room its text needs.
    EXPECT_EQ(copy.capacity(), 3);
    EXPECT_STREQ(COruString(COruUString("wide")), "wide");
    EXPECT_STREQ(COruString(COruUString()), "");
}

TEST(COruString, FromUStringLeavesItsBufferAlone) {
    COruUString u("text");
    char* held = u.getCharBuffer();
    // Converted while u has a buffer handed out. Were the conversion to go through that same
    // buffer, held could be replaced or freed under its user.
    COruString n(u);
    EXPECT_STREQ(n, "text");
    EXPECT_STREQ(held, "text"); // still valid
    u.releaseCharBuffer();
}

TEST(COruString, AssignmentAndInit) {
    COruString s("first");
    s = COruString("second");
    EXPECT_STREQ(s, "second");
    EXPECT_EQ(s.capacity(), s.length());
    const COruString& self = s;
    s = self; // self-assignment changes nothing
    EXPECT_STREQ(s, "second");
    s = static_cast<const char*>(nullptr);
    EXPECT_STREQ(s, "");
    s = COruUString("wide");
    EXPECT_STREQ(s, "wide");
    // The source lies inside the buffer being replaced, so the text must be copied before the old
    // buffer is freed or overwritten.
    s = static_cast<const char*>(s) + 1; // a part of itself
    EXPECT_STREQ(s, "ide");
    s.init();
    EXPECT_EQ(s.length(), 0);
    EXPECT_STREQ(s, "");
}

// A full string grows to twice its size plus the length being added; as long as the text fits, the
// buffer stays.
TEST(COruString, AppendGrowth) {
    COruString s("ab");
    EXPECT_EQ(s.capacity(), 2);
    s += "cd"; // no room: 2 x 2 + 2
    EXPECT_STREQ(s, "abcd");
    EXPECT_EQ(s.capacity(), 6);
    s += "e"; // room: in place
    EXPECT_EQ(s.capacity(), 6);
    EXPECT_STREQ(s, "abcde");
    s += 'f'; // capacity equals length... not yet: 5 < 6
    EXPECT_EQ(s.capacity(), 6);
    s += 'g'; // 6 == 6: 2 x 6 + 1
    EXPECT_EQ(s.capacity(), 13);
    EXPECT_STREQ(s, "abcdefg");
    // A zero character is not appended; counting it would make the length disagree with the
    // terminated text.
    s += '\0';
    EXPECT_EQ(s.length(), 7);
    s += COruUString();
    s += static_cast<const char*>(nullptr);
    EXPECT_STREQ(s, "abcdefg");
    s += COruUString("h");
    s += COruString("i");
    s += s; // itself
    EXPECT_STREQ(s, "abcdefghiabcdefghi");
    // Index 17 is the last of 18 characters, so a single i is added. The argument points into the
    // buffer that may be moved by growing, so it must be read before the old one goes.
    s += static_cast<const char*>(s) + 17; // its own tail
    EXPECT_STREQ(s, "abcdefghiabcdefghii");
}

TEST(COruString, Concatenation) {
    COruString a("ab");
    EXPECT_STREQ(a + COruString("c"), "abc");
    EXPECT_STREQ(a + COruUString("c"), "abc");
    EXPECT_STREQ(a + "c", "abc");
    EXPECT_STREQ(a + static_cast<const char*>(nullptr), "ab");
    EXPECT_STREQ(a, "ab");
}

TEST(COruString, EqualityIgnoresCaseUnlessAsked) {
    COruString abc("abc");
    EXPECT_TRUE(abc == COruString("ABC"));
    EXPECT_TRUE(abc == "AbC");
    EXPECT_FALSE(abc != "ABC");
    // A second argument of 1 asks for a comparison that respects case.
    EXPECT_FALSE(abc.equals(COruString("ABC"), 1));
    EXPECT_TRUE(abc.equals(COruString("abc"), 1));
    // A common beginning is not enough: the lengths must agree as well.
    EXPECT_FALSE(abc == "abcd");
    EXPECT_FALSE(abc == COruString("ab"));
    EXPECT_TRUE(COruString() == "");
    EXPECT_TRUE(COruString() == static_cast<const char*>(nullptr));
}

TEST(COruString, At) {
    COruString s("abc");
    EXPECT_EQ(s.at(0), 'a');
    EXPECT_EQ(s.at(2), 'c');
    // The position just behind the text, negative ones and those far outside all answer 0.
    EXPECT_EQ(s.at(s.length()), 0);
    EXPECT_EQ(s.at(-1), 0);
    EXPECT_EQ(s.at(99), 0);
}

TEST(COruString, TrimmingAndQuotes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // trim takes the character off both ends only: the x inside axb stays, and a text made of
    // nothing else becomes empty.
    for (const Case& c : {Case{"xxaxbxx", "axb"}, Case{"xxx", ""}, Case{"", ""}, Case{"a", "a"}}) {
        COruString s(c.in);
        s.trim('x');
        EXPECT_STREQ(s, c.out) << c.in;
        EXPECT_EQ(s.length(), static_cast<int>(std::string(c.out).size()));
    }
    // Given a character, trimAt cuts at its first occurrence and leaves the text alone if there is
    // none.
    for (const Case& c : {Case{"a,b,c", "a"}, Case{",a", ""}, Case{"abc", "abc"}}) {
        COruString s(c.in);
        s.trimAt(',');
        EXPECT_STREQ(s, c.out) << c.in;
    }
    COruString t("abcdef");
    // Given a number, trimAt keeps that many characters; the length itself and negative values
    // change nothing.
    t.trimAt(6);
    t.trimAt(-1);
    EXPECT_STREQ(t, "abcdef");
    t.trimAt(2);
    EXPECT_STREQ(t, "ab");
    EXPECT_EQ(t.length(), 2);
    // Quotes go only as a pair. A single quote character is not its own partner, and an opening
    // quote without a closing one stays.
    for (const Case& c : {Case{"\"abc\"", "abc"}, Case{"\"", "\""}, Case{"\"abc", "\"abc"},
                          Case{"\"\"", ""}, Case{"abc", "abc"}}) {
        COruString s(c.in);
        s.stripQuotes();
        EXPECT_STREQ(s, c.out) << c.in;
    }
}

TEST(COruString, ParseReplacesWithUntrimmedPieces) {
    struct Case {
        const char* in;
        std::vector<std::string> out;
    } cases[] = {
        {",a,,b,", {"a", "b"}}, {"", {}}, {",,", {}}, {"a , b", {"a ", " b"}},
        {"single", {"single"}},
    };
    for (const Case& c : cases) {
        COruStringArray out;
        // Put in beforehand to show that parse replaces what the array held; the wide string's
        // parse appends instead.
        out.add(COruString("old"));
        COruString(c.in).parse(',', out);
        EXPECT_EQ(items(out), c.out) << c.in;
    }
}

TEST(COruString, SubtractFile) {
    // The cut is at the last separator, slash or backslash. One at the very start is kept with its
    // name, and a drive keeps its separator, the one case here that answers true: C:\x becomes
    // C:\.
    struct Case {
        const char* in;
        const char* out;
        bool result;
    } cases[] = {
        {"a/b/c", "a/b", false}, {"C:\\x", "C:\\", true}, {"/abc", "/abc", false},
        {"abc", "abc", false},   {"a\\b", "a", false},    {"/", "/", false},
    };
    for (const Case& c : cases) {
        COruString s(c.in);
        EXPECT_EQ(s.subtractFile(), c.result) << c.in;
        EXPECT_STREQ(s, c.out) << c.in;
        EXPECT_EQ(s.length(), static_cast<int>(std::string(c.out).size())) << c.in;
    }
}

TEST(COruString, AddFile) {
    // A separator goes between the two parts unless one is there already. Empty and one-character
    // texts get none, so d becomes df while dir becomes dir/f.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"dir", "dir/f"}, {"d", "df"}, {"dir/", "dir/f"}, {"", "f"}};
    for (const Case& c : cases) {
        COruString s(c.in);
        s.addFile(COruString("f"));
        EXPECT_STREQ(s, c.out) << c.in;
    }
}

TEST(COruString, StreamsItsText) {
    COruString s("out");
    const COruString& cs = s;
    std::ostringstream os;
    // Const and non-const strings must both print as text.
    os << s << cs;
    EXPECT_EQ(os.str(), "outout");
}

// Nothing is allocated until the first add; the 33rd string then takes the capacity from 32 to 64.
TEST(COruStringArray, GrowsBy32) {
    COruStringArray a;
    EXPECT_EQ(a.getCapacity(), 0);
    a.add(COruString("0"));
    EXPECT_EQ(a.getCapacity(), 32);
    for (int i = 1; i < 32; ++i)
        a.add(COruString(std::to_string(i).c_str()));
    EXPECT_EQ(a.getCapacity(), 32);
    a.add(COruString("32"));
    EXPECT_EQ(a.getCapacity(), 64);
    EXPECT_EQ(a.getCount(), 33);
    EXPECT_STREQ(a.get(32), "32");
    EXPECT_STREQ(a[0], "0");
    a.add(a.get(0));
    EXPECT_STREQ(a[33], "0");
}

TEST(COruStringArray, OutOfRangeAndSetters) {
    COruStringArray a(4);
    EXPECT_EQ(a.getCapacity(), 4);
    a.add(COruString("one"));
    a.add(COruString("Two"));
    // Reading outside the count gives an empty string, even for an index the array has yet to
    // reach.
    EXPECT_STREQ(a.get(5), "");
    EXPECT_STREQ(a[-1], "");
    COruString x("x");
    a.setString(x, 1);
    a.setString(x, 2); // outside: nothing
    EXPECT_EQ(items(a), (std::vector<std::string>{"one", "x"}));
    COruString find("ONE");
    // The search ignores case, so ONE finds one at index 0; a text that is absent gives -1.
    EXPECT_EQ(a.find(find), 0);
    COruString missing("zzz");
    EXPECT_EQ(a.find(missing), -1);

    COruString three[] = {COruString("a"), COruString("b"), COruString("c")};
    // set replaces the contents and fits the capacity to them, here from 4 down to 3.
    a.set(three, 3);
    EXPECT_EQ(a.getCount(), 3);
    EXPECT_EQ(a.getCapacity(), 3);
    COruStringArray copy(a);
    EXPECT_EQ(items(copy), (std::vector<std::string>{"a", "b", "c"}));
    a.set(three, 0);
    EXPECT_EQ(a.getCount(), 0);
    // The copy has strings of its own, so emptying the source leaves it alone.
    EXPECT_EQ(copy.getCount(), 3);
}

} // namespace
