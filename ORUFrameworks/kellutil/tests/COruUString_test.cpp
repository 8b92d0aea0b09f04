/*
 * Covers the wide string class, which also exposes ICU's string operations: construction,
 * formatter sharing, conversion to narrow buffers, path editing, splitting, comparison, XML
 * escaping and number parsing. Many tests run through a table of inputs and expected texts in
 * UTF-8. Two kinds of state matter throughout: a reference-counted formatter, which travels with
 * copies, moves, concatenations and parsed pieces, and a narrow buffer, which belongs to the
 * string until releaseCharBuffer or the destructor frees it. Tests that expect an error report
 * install a ScopedFakeHandler before they touch the string and then read the messages it
 * collected.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFormatter.h"
#include "COruString.h"
#include "COruUString.h"
#include "COruUStringArray.h"
#include "FakeErrorHandler.h"
#include "OruTestText.h"

namespace {

// UTF-8 in, UTF-8 out: readable test tables and failure messages.
std::vector<std::string> items(const COruUStringArray& a) {
    std::vector<std::string> v;
    for (int i = 0; i < a.getCount(); ++i)
        v.push_back(S(a[i]));
    return v;
}

// Gives number tests a fixed locale, as the decimal sign depends on it: with de and DE the text
// 1,5 reads as 1.5.
TOruRef<CFormatter> makeFormatter(const char* language, const char* country) {
    COruUString l(language), c(country), v;
    return TOruRef<CFormatter>(new CFormatter(l, c, v));
}

// ---- construction ---------------------------------------------------------

TEST(COruUString, Constructors) {
    EXPECT_TRUE(COruUString().isEmpty());
    COruUString withRoom(100);
    EXPECT_TRUE(withRoom.isEmpty());
    EXPECT_GE(withRoom.getCapacity(), 100);
    // The type of the argument decides the meaning: an int above only reserved room, while a UChar
    // becomes one character of text.
    EXPECT_EQ(S(COruUString(UChar(u'x'))), "x");
    EXPECT_EQ(S(COruUString(u"abc")), "abc");
    EXPECT_EQ(S(COruUString(u"abcdef", 3)), "abc");
    EXPECT_EQ(S(COruUString("plain")), "plain");
    // The literal is split because a hex escape takes in all hex digits that follow, and the e
    // would become part of it.
    EXPECT_EQ(S(COruUString("gr\xc3\xbc\xc3\x9f"
                            "e",
                            "UTF-8")),
              "grüße");
    EXPECT_EQ(S(COruUString("abcdef", 2, nullptr)), "ab");
    EXPECT_EQ(S(COruUString("\xe4", 1, "ISO-8859-1")), "ä");
    EXPECT_TRUE(COruUString(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(COruUString(static_cast<const UChar*>(nullptr)).isEmpty());
}

TEST(COruUString, ReadOnlyAliasCopiesOnChange) {
    UChar text[] = {u'a', u'b', u'c', u'd'}; // not terminated
    COruUString alias(0, text, 3);
    EXPECT_EQ(S(alias), "abc");
    // A terminated text needs a copy here: the unit behind the three is d in the caller's array,
    // and it must stay d.
    const UChar* buf = alias.getBuffer();
    EXPECT_EQ(buf[3], 0); // a terminated text, whatever the caller gave
    // Writing must go to the string's own copy, which the checks of text below confirm.
    alias.setCharAt(0, u'X');
    EXPECT_EQ(S(alias), "Xbc");
    EXPECT_EQ(text[0], u'a');
    EXPECT_EQ(text[3], u'd');
}

TEST(COruUString, CharAssignment) {
    COruUString s("old");
    // Assigning a null char pointer keeps the old text, whereas setUTF8String with null empties
    // the string.
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(S(s), "old");
    s = "new text";
    EXPECT_EQ(S(s), "new text");
    s = u"utf16";
    EXPECT_EQ(S(s), "utf16");
}

// ---- formatter sharing ------------------------------------------------------

TEST(COruUString, FormatterTravelsWithCopiesAndConcatenation) {
    TOruRef<CFormatter> f(new CFormatter);
    {
        COruUString s("1");
        EXPECT_EQ(s.getFormatter(), nullptr);
        s.setFormatter(f.get());
        // One reference is the creator's, the other that of s.
        EXPECT_EQ(f->getRefCount(), 2);

        COruUString copy(s);
        EXPECT_EQ(copy.getFormatter(), f.get());
        COruUString assigned;
        assigned = s;
        EXPECT_EQ(assigned.getFormatter(), f.get());
        COruString narrow("n");
        // The four results are temporaries that hold the formatter until the loop ends, so they no
        // longer show in the count taken further down.
        for (const COruUString& r : {s + COruUString("x"), s + "x", s + u"x", s + narrow}) {
            EXPECT_EQ(r.getFormatter(), f.get());
            EXPECT_EQ(S(r).substr(0, 1), "1");
        }
        // Built from char text: no formatter; char assignment keeps it.
        COruUString fromChars("abc");
        EXPECT_EQ(fromChars.getFormatter(), nullptr);
        s = "2";
        EXPECT_EQ(s.getFormatter(), f.get());
        EXPECT_EQ(f->getRefCount(), 4); // creator, s, copy, assigned

        const COruUString& self = s;
        // Releasing the old formatter before taking the new one would be wrong here, as both are
        // the same.
        s = self; // self-assignment changes nothing
        EXPECT_EQ(f->getRefCount(), 4);
        // Setting null gives the reference of s back, from 4 to 3.
        s.setFormatter(nullptr);
        EXPECT_EQ(f->getRefCount(), 3);
    }
    EXPECT_EQ(f->getRefCount(), 1);
}

TEST(COruUString, MoveTakesTextAndFormatter) {
    TOruRef<CFormatter> f(new CFormatter);
    // Too long for ICU's inline storage, so the move has an allocated buffer to take over.
    COruUString a("a long text that does not fit into the inline buffer of ICU");
    a.setFormatter(f.get());
    COruUString b(std::move(a));
    EXPECT_EQ(b.getFormatter(), f.get());
    // The formatter's reference moves along with the text: still the creator and one string.
    EXPECT_EQ(f->getRefCount(), 2);
    EXPECT_EQ(S(b).substr(0, 6), "a long");
    // The source stays a usable empty string.
    EXPECT_TRUE(a.isEmpty());
    // ICU's own move may leave its source bogus, and a bogus string ignores appends. The append
    // below works only because the source was put back to a plain empty string.
    EXPECT_FALSE(a.isBogus());
    EXPECT_EQ(a.getFormatter(), nullptr);
    a += "again";
    EXPECT_EQ(S(a), "again");
    COruUString c;
    // Move assignment keeps the same rules: no extra reference, and a source that is not bogus.
    c = std::move(b);
    EXPECT_EQ(c.getFormatter(), f.get());
    EXPECT_FALSE(b.isBogus());
    EXPECT_EQ(f->getRefCount(), 2);
    c.setFormatter(nullptr);
}

TEST(COruUString, ConcatenationLeavesTheLeftSide) {
    COruUString a("ab");
    COruString n("cd");
    EXPECT_EQ(S(a + n), "abcd");
    EXPECT_EQ(S(a + "cd"), "abcd");
    EXPECT_EQ(S(a + static_cast<const char*>(nullptr)), "ab");
    EXPECT_EQ(S(a + u"cd"), "abcd");
    EXPECT_EQ(S(a), "ab");
}

// ---- narrow buffers ---------------------------------------------------------

TEST(COruUString, EmptyStringAnswersTheAlignedEmptyText) {
    // An empty string answers one and the same empty text for wide and narrow requests. It
    // therefore has to be aligned for UChar and to hold two zero bytes, enough to end either kind.
    COruUString s;
    const UChar* u = s.getBuffer();
    char* c = s.getCharBuffer();
    ASSERT_NE(u, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(u[0], 0);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(u) % alignof(UChar), 0u);
    EXPECT_EQ(static_cast<const void*>(c), static_cast<const void*>(u));
    EXPECT_EQ(static_cast<const void*>(s.getUTF8EncodedBuffer()), static_cast<const void*>(u));
    // The variant that hands over ownership answers null for an empty string, so the caller gets
    // nothing to delete.
    EXPECT_EQ(s.getCharBuffer_internal(), nullptr);
    // No narrow buffer was allocated, so neither this release nor the repeated one may try to free
    // the empty text.
    s.releaseCharBuffer();
    s.releaseCharBuffer();
}

TEST(COruUString, SecondBufferWithoutReleaseIsReported) {
    // Has to be in place before the calls below, so that their reports end up in its list.
    ScopedFakeHandler scope;
    COruUString s("abc");
    char* first = s.getCharBuffer();
    EXPECT_STREQ(first, "abc");
    EXPECT_TRUE(scope.handler.messages.empty());
    // Asking again without a release is reported, but the caller still gets the right text.
    char* second = s.getCharBuffer();
    EXPECT_STREQ(second, "abc");
    char* third = s.getUTF8EncodedBuffer();
    EXPECT_STREQ(third, "abc");
    // The first request was silent and each of the two later ones reported once, naming the kind
    // of buffer asked for.
    ASSERT_EQ(scope.handler.messages.size(), 2u);
    EXPECT_EQ(scope.handler.messages[0].level, ORU_LEVEL_ERROR);
    EXPECT_EQ(scope.handler.messages[0].text,
              "COruUString::getCharBuffer() - previous buffer was not released");
    EXPECT_EQ(scope.handler.messages[1].text,
              "COruUString::getCharUTF8EncodedBuffer() - previous buffer was not released");
    s.releaseCharBuffer();
    s.getCharBuffer();
    EXPECT_EQ(scope.handler.messages.size(), 2u); // released: no report
    // Left outstanding on purpose: the destructor frees it.
}

TEST(COruUString, CharBufferFromAStartUnit) {
    COruUString s("abcdef");
    // The second argument is the first unit to convert. The length itself or more gives empty
    // text, and a negative start counts as 0.
    EXPECT_STREQ(s.getCharBuffer(nullptr, 2), "cdef");
    s.releaseCharBuffer();
    EXPECT_STREQ(s.getCharBuffer(nullptr, 6), "");
    s.releaseCharBuffer();
    EXPECT_STREQ(s.getCharBuffer(nullptr, 99), "");
    s.releaseCharBuffer();
    EXPECT_STREQ(s.getCharBuffer(nullptr, -3), "abcdef");
    s.releaseCharBuffer();
}

TEST(COruUString, Utf8BufferAndOwnedCopy) {
    COruUString s = U("grüße €");
    EXPECT_STREQ(s.getUTF8EncodedBuffer(), "grüße €");
    s.releaseCharBuffer();
    // This buffer belongs to the caller, who frees it with delete[]; releaseCharBuffer has no part
    // in it.
    char* mine = s.getCharBuffer_internal("UTF-8");
    EXPECT_STREQ(mine, "grüße €");
    delete[] mine;
    // ISO-8859-1 has no euro sign, so the converter puts its substitute byte 1A there instead of
    // failing.
    EXPECT_STREQ(s.getCharBuffer("ISO-8859-1", 0), "gr\xfc\xdf"
                                                   "e \x1a");
    s.releaseCharBuffer();
}

TEST(COruUString, UnpairedSurrogateBecomesASubstitute) {
    // D800 is the first half of a surrogate pair without its second half. It comes out as EF BF
    // BD, which is U+FFFD in UTF-8.
    const UChar text[] = {u'a', 0xD800, u'b', 0};
    COruUString s(text);
    EXPECT_STREQ(s.getUTF8EncodedBuffer(), "a\xef\xbf\xbd"
                                           "b");
    s.releaseCharBuffer();
}

// Code pages that need more than 3 bytes per UTF-16 unit still convert whole.
TEST(COruUString, MultiByteCodePagesNeverOverflowTheBuffer) {
    struct Case {
        const char* codepage;
        const char* utf8;
    };
    // A buffer of 3 bytes per unit would do for UTF-8 but not here: the 16 letters of the first
    // case take 64 bytes rather than 48, and abc in UTF-32 takes at least 12 rather than 9.
    const Case cases[] = {
        // Latin letters outside GBK take 4 bytes each in GB18030.
        {"GB18030", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ"},
        // Every switch between ASCII and kana costs escape sequences.
        {"ISO-2022-JP", "aあaいaうaえaお"},
        {"UTF-8", "€€€€"},
        {"UTF-32", "abc"},
    };
    for (const Case& c : cases) {
        COruUString s = U(c.utf8);
        // Without a target ICU only counts, so this gives the exact number of bytes the conversion
        // needs.
        int32_t need = s.extract(0, s.length(), nullptr, 0, c.codepage);
        // At least as long as the text's 3 bytes per unit (so the cases bite).
        EXPECT_GE(need, 3 * s.length()) << c.codepage;
        // One byte more than needed leaves room for the terminating zero.
        char* expected = new char[need + 1];
        s.extract(0, s.length(), expected, need + 1, c.codepage);
        char* got = s.getCharBuffer(c.codepage, 0);
        ASSERT_NE(got, nullptr);
        // Compared as raw bytes because UTF-32 text contains zero bytes, at which a string
        // comparison would stop.
        EXPECT_EQ(0, std::memcmp(got, expected, static_cast<std::size_t>(need))) << c.codepage;
        EXPECT_EQ(got[need], 0) << c.codepage;
        // And back.
        EXPECT_EQ(S(COruUString(got, need, c.codepage)), c.utf8) << c.codepage;
        s.releaseCharBuffer();
        char* owned = s.getCharBuffer_internal(c.codepage, 0);
        // One byte more than above, so the terminator of the owned buffer is compared as well.
        EXPECT_EQ(0, std::memcmp(owned, expected, static_cast<std::size_t>(need) + 1))
            << c.codepage;
        delete[] owned;
        delete[] expected;
    }
}

TEST(COruUString, UnknownCodePageGivesTheEmptyText) {
    COruUString s("abc");
    // A failed conversion still answers a readable pointer, so callers need not expect null.
    char* p = s.getCharBuffer("no-such-code-page", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "");
    s.releaseCharBuffer();
}

TEST(COruUString, SetUtf8String) {
    COruUString s("old");
    s.setUTF8String("gr\xc3\xbc\xc3\x9f"
                    "e");
    EXPECT_EQ(S(s), "grüße");
    s.setUTF8String("abcdef", 3);
    EXPECT_EQ(S(s), "abc");
    s.setUTF8String("abc", 0); // below 1: the terminated length
    EXPECT_EQ(S(s), "abc");
    // One invalid byte discards the whole text; the valid ab before it is not kept.
    s.setUTF8String("ab\xff"
                    "cd"); // invalid UTF-8
    EXPECT_TRUE(s.isEmpty());
    // Filled again before each of the following calls, so that an empty result can only come from
    // the call itself.
    s = "x";
    s.setUTF8String("\xc3", 1); // truncated sequence
    EXPECT_TRUE(s.isEmpty());
    s = "x";
    s.setUTF8String(nullptr);
    EXPECT_TRUE(s.isEmpty());
    s = "x";
    s.setUTF8String("");
    EXPECT_TRUE(s.isEmpty());
}

// ---- paths ------------------------------------------------------------------

TEST(COruUString, SubtractFile) {
    // The text is cut at the last slash. A slash at the very start stays with its name, and a
    // drive keeps its slash, the only case here that answers true: C:/x becomes C:/.
    struct Case {
        const char* in;
        const char* out;
        bool result;
    } cases[] = {
        {"a/b/c", "a/b", false}, {"/abc", "/abc", false}, {"abc", "abc", false},
        {"C:/x", "C:/", true},   {"a/", "a", false},      {"", "", false},
    };
    for (const Case& c : cases) {
        COruUString s(c.in);
        EXPECT_EQ(s.subtractFile(), c.result) << c.in;
        EXPECT_EQ(S(s), c.out) << c.in;
    }
}

TEST(COruUString, SubtractPath) {
    // Keeps what follows the last slash. A text without a slash is already a plain name and
    // answers true; a slash at the very start is left alone and answers false; a slash at the end
    // leaves nothing.
    struct Case {
        const char* in;
        const char* out;
        bool result;
    } cases[] = {
        {"dir/lib.so", "lib.so", true},
        {"/lib.so", "/lib.so", false},
        {"lib.so", "lib.so", true},
        {"a/b/", "", true},
    };
    for (const Case& c : cases) {
        COruUString s(c.in);
        EXPECT_EQ(s.subtractPath(), c.result) << c.in;
        EXPECT_EQ(S(s), c.out) << c.in;
    }
}

TEST(COruUString, AddFileAndCorrectPath) {
    struct Case {
        // A slash is added unless the text already ends in one. The empty string gets one too and
        // becomes /x, whereas the narrow string's addFile adds none there.
        const char* in;
        const char* out;
    } cases[] = {{"", "/x"}, {"dir/", "dir/x"}, {"dir", "dir/x"}};
    for (const Case& c : cases) {
        COruUString s(c.in);
        s.addFile(COruUString("x"));
        EXPECT_EQ(S(s), c.out) << c.in;
        COruUString t(c.in);
        // Only the first unit of xyz is taken, so the expected result is that of the call above.
        t.addFile(u"xyz", 1);
        EXPECT_EQ(S(t), c.out) << c.in;
    }
    COruUString p("a\\b\\c");
    p.correctPath();
    EXPECT_EQ(S(p), "a/b/c");
}

// ---- splitting, comparison, cleaning ------------------------------------------

TEST(COruUString, ParseAppendsTrimmedNonEmptyPieces) {
    // Pieces are dropped for being empty before they are trimmed. Nothing between two commas
    // disappears, but two blanks between them survive as an empty string.
    struct Case {
        const char* in;
        std::vector<std::string> out;
    } cases[] = {
        {",a,,b ,", {"a", "b"}},
        {"", {}},
        {",,,", {}},
        {"one", {"one"}},
        {" a , b ", {"a", "b"}},
        {"a,  ,b", {"a", "", "b"}}, // only blanks: kept, trimmed to empty
    };
    for (const Case& c : cases) {
        COruUStringArray out;
        COruUString(c.in).parse(u',', out);
        EXPECT_EQ(items(out), c.out) << c.in;
    }
    COruUStringArray out;
    // Unlike the narrow string's parse, this one adds to what the array already holds.
    out.add(COruUString("earlier"));
    COruUString("x,y").parse(u',', out);
    EXPECT_EQ(items(out), (std::vector<std::string>{"earlier", "x", "y"}));
}

TEST(COruUString, ParseAtAnyOfSeveralSeparators) {
    COruUStringArray out;
    // Each character of the argument separates by itself, and the two semicolons in a row leave no
    // empty piece.
    COruUString("1 2,3;;4").parse(COruUString(" ,;"), out);
    EXPECT_EQ(items(out), (std::vector<std::string>{"1", "2", "3", "4"}));
    COruUStringArray one;
    COruUString("a|b").parse(COruUString("|"), one);
    EXPECT_EQ(items(one), (std::vector<std::string>{"a", "b"}));
}

TEST(COruUString, ParsedPiecesShareTheFormatter) {
    TOruRef<CFormatter> f = makeFormatter("de", "DE");
    COruUString s("1,5;2,5");
    s.setFormatter(f.get());
    COruUStringArray out;
    s.parse(u';', out);
    ASSERT_EQ(out.getCount(), 2);
    EXPECT_EQ(out[0].getFormatter(), f.get());
    // The piece 2,5 reads as 2.5 only because it took over the German formatter from s.
    EXPECT_DOUBLE_EQ(out[1].toDouble(), 2.5);
    // The pieces and s each hold the formatter, so all must let go before the count can be back at
    // 1.
    out.clear();
    s.setFormatter(nullptr);
    EXPECT_EQ(f->getRefCount(), 1);
}

TEST(COruUString, IsEqualToIgnoresCase) {
    // Case is folded one character to one character: Ä matches ä, but ß does not match SS.
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"ABC", "abc", true},  {"abc", "abd", false}, {"abc", "abcd", false},
        {"", "", true},        {"ÄBC", "äbc", true},  {"Straße", "STRASSE", false},
        {"ÄBc", "äbd", false}, {"a", "A", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(c.a).isEqualTo(U(c.b)), c.equal) << c.a << " / " << c.b;

    COruUString s("xxHELLOyy");
    // Start 2 and length 5 select HELLO; with length 4 it is HELL, which no longer matches.
    EXPECT_TRUE(s.isEqualTo(2, 5, COruUString("hello")));
    EXPECT_FALSE(s.isEqualTo(2, 4, COruUString("hello")));
    // Only two units are left from position 7, so the length of 100 is cut to 2.
    EXPECT_TRUE(s.isEqualTo(7, 100, COruUString("YY"))); // pinned to the string
    // A start beyond the end is moved to the end, which leaves an empty range equal to an empty
    // string.
    EXPECT_TRUE(s.isEqualTo(50, 3, COruUString()));
    // The start is moved up to 0 but the length stays 4, so xxHE is compared.
    EXPECT_TRUE(s.isEqualTo(-5, 4, COruUString("xxhe")));
}

TEST(COruUString, Strip) {
    // Only trailing white space goes, and the first unit is not removed even if it is blank: three
    // blanks leave one.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"ab  ", "ab"}, {"   ", " "}, {"", ""}, {" a b \t\n", " a b"}, {"x", "x"}};
    for (const Case& c : cases) {
        COruUString s(c.in);
        s.strip();
        EXPECT_EQ(S(s), c.out) << "'" << c.in << "'";
    }
}

TEST(COruUString, EscapeAndUnescape) {
    // The five characters special to XML become entities, and the ampersands brought in by that
    // are not escaped again. Unescaping must lead back to exactly the plain text.
    struct Case {
        const char* plain;
        const char* escaped;
    } cases[] = {
        {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
        {"\"q\" > p", "&quot;q&quot; &gt; p"},
        {"&lt;", "&amp;lt;"},
        {"none", "none"},
        {"", ""},
    };
    for (const Case& c : cases) {
        COruUString s(c.plain);
        s.Escape();
        EXPECT_EQ(S(s), c.escaped) << c.plain;
        s.unEscape();
        EXPECT_EQ(S(s), c.plain) << c.plain;
    }
    COruUString once("&amp;lt;");
    // A single pass undoes a single level: the ampersand just produced must not be joined with lt;
    // into a new entity.
    once.unEscape();
    EXPECT_EQ(S(once), "&lt;"); // goes no further
}

TEST(COruUString, EscapeReplacesWhatXmlCannotCarry) {
    using namespace std::string_literals;
    // Strings with a stored length, since one case has a zero character inside that would end a
    // plain literal. Control characters, lone surrogates, U+FFFE and U+FFFF become U+FFFD, while
    // tab, newline, carriage return and a complete surrogate pair stay.
    struct Case {
        std::u16string plain;
        std::u16string escaped;
    } cases[] = {
        {u"UTF\x02<"s, u"UTF\uFFFD&lt;"s},
        {u"a\x00"s
         u"b\x1F"s,
         u"a\uFFFDb\uFFFD"s},
        {u"\t\n\r kept"s, u"\t\n\r kept"s},
        {u"\xD800x\xDC00"s, u"\uFFFDx\uFFFD"s},
        {u"pair \xD83D\xDE00"s, u"pair \xD83D\xDE00"s},
        {u"\xFFFE\xFFFF"s, u"\uFFFD\uFFFD"s},
    };
    for (const Case& c : cases) {
        // The length is passed along so that the text does not end at its zero character.
        COruUString s(c.plain.data(), static_cast<int32_t>(c.plain.size()));
        s.Escape();
        EXPECT_EQ(std::u16string(s.getBuffer(), static_cast<size_t>(s.length())), c.escaped);
    }
}

// ---- numbers ------------------------------------------------------------------

TEST(COruUString, NumbersWithoutFormatter) {
    // Reading stops at the first character that does not belong to the number; a text without
    // leading digits gives 0.
    EXPECT_EQ(COruUString("12abc").toInt(), 12);
    EXPECT_EQ(COruUString("abc").toInt(), 0);
    EXPECT_EQ(COruUString("").toInt(), 0);
    EXPECT_EQ(COruUString(" -7").toLong(), -7);
    // Nine thousand million does not fit 32 bits, so this must not pass through a 32-bit integer.
    EXPECT_EQ(COruUString("9000000000").toLongLong(), 9000000000LL);
    EXPECT_EQ(COruUString("-9000000000x").toLongLong(), -9000000000LL);
    EXPECT_DOUBLE_EQ(COruUString("2.5e3").toDouble(), 2500.0);
    EXPECT_DOUBLE_EQ(COruUString("").toDouble(), 0.0);
    // Beyond int: the nearest int rather than a wrapped value.
    EXPECT_EQ(COruUString("99999999999").toInt(), INT32_MAX);
    // A long text (beyond the on-stack copy) parses the same.
    std::string longText = "42" + std::string(500, ' ');
    EXPECT_EQ(COruUString(longText.c_str()).toInt(), 42);
}

// Narrow text in a code page that has no converter is reported; the string
// stays usable (ICU alone would leave it bogus and drop every later append).
TEST(COruUString, UnknownCodePageIsReportedAndTheStringStaysUsable) {
    ScopedFakeHandler scope;
    COruUString s("abc", "no-such-codepage-42");
    EXPECT_FALSE(s.isBogus());
    EXPECT_TRUE(s.isEmpty());
    s += COruUString("later");
    s.append(u'!');
    EXPECT_EQ(S(s), "later!");
    // The constructor with a length has to report and recover in the same way, which makes the
    // second message.
    COruUString t("abcdef", 3, "no-such-codepage-42");
    t += COruUString("x");
    EXPECT_EQ(S(t), "x");
    ASSERT_EQ(scope.handler.messages.size(), 2u);
    EXPECT_EQ(scope.handler.messages[0].level, 1);
    // The report must name the code page, or its reader could not tell which one was meant.
    EXPECT_NE(scope.handler.messages[0].text.find("no-such-codepage-42"), std::string::npos);
    // A known code page is silent.
    COruUString ok("caf\xE9", "ISO-8859-1");
    EXPECT_EQ(S(ok), "caf\xC3\xA9");
    EXPECT_EQ(scope.handler.messages.size(), 2u);
}

// Not-a-number, infinities and numbers beyond the double range read as 0,
// with or without a formatter: they are no numbers.
TEST(COruUString, NonFiniteNumbersReadAsZero) {
    TOruRef<CFormatter> f = makeFormatter("en", "US");
    // The forms reach infinity or not-a-number in different ways: words that C's number parsing
    // accepts, a number too large for a double, and the infinity sign that ICU's formats use.
    for (const char* t : {"nan", "NaN", "inf", "-Infinity", "1e999", "\u221E"}) {
        COruUString plain = U(t);
        EXPECT_EQ(plain.toDouble(), 0.0) << t;
        COruUString formatted = U(t);
        formatted.setFormatter(f.get());
        EXPECT_EQ(formatted.toDouble(), 0.0) << t;
        // Converting a non-finite double to an integer is undefined in C++, so 0 must be put in
        // its place before any such conversion.
        EXPECT_EQ(formatted.toInt(), 0) << t;
        EXPECT_EQ(formatted.toLongLong(), 0) << t;
    }
}

TEST(COruUString, NumbersThroughTheFormatter) {
    TOruRef<CFormatter> f = makeFormatter("de", "DE");
    COruUString s(" 1,5 ");
    s.setFormatter(f.get());
    EXPECT_DOUBLE_EQ(s.toDouble(), 1.5);
    // The fraction is dropped, not rounded: 1.5 gives 1.
    EXPECT_EQ(s.toInt(), 1);
    EXPECT_EQ(s.toLong(), 1);
    EXPECT_EQ(s.toLongLong(), 1);
    EXPECT_EQ(S(s), " 1,5 "); // the string itself is not trimmed
    COruUString big("9000000000");
    big.setFormatter(f.get());
    // Larger than 32 bits, so the formatter's result must be fetched as a 64-bit value or a
    // double.
    EXPECT_EQ(big.toLongLong(), 9000000000LL);
    COruUString bad("abc");
    bad.setFormatter(f.get());
    // Text that the formatter cannot read gives 0, the same answer as without a formatter.
    EXPECT_EQ(bad.toInt(), 0);
}

TEST(COruUString, AllocatedThroughTheLibraryAllocator) {
    COruUString* p = new COruUString("heap");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(S(*p), "heap");
    delete p;
    COruUString* a = new COruUString[3];
    ASSERT_NE(a, nullptr);
    a[2] = "x";
    delete[] a;
}

} // namespace
