/*
 * Checks a reference-counted variant and a slotted collection of variants through the values, type
 * codes, texts and reference counts they report. Tables of small functions fill fresh variants for
 * the text tests, while the later tests follow ownership: blobs are copied, and geometries,
 * objects and converters are shared by reference. Narrow text gets the closest look, because it
 * stays as bytes until it is first read and only then goes through its converter, possibly on
 * several threads. Counting converters and counted fakes make those hidden steps visible, so many
 * checks depend on the exact order of the lines before them.
 */
#include "COruVariant.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "COruDate.h"
#include "COruNarrowTextConverter.h"
#include "COruUString.h"
#include "FakeErrorHandler.h"
#include "OruAllocHook.h"
#include "OruTestText.h"

// The geometry interface belongs to the geometry library; the variant only
// needs it to derive from IOruObject.
class IOruFeatureGeometry : public IOruObject {};

namespace {

// A bare counted object. The tests read its reference count to see when a variant takes a
// reference and when it lets one go.
class FakeGeometry : public TOruObject<IOruFeatureGeometry> {};
class FakeObject : public TOruObject<IOruObject> {};

// Right-aligns a text to 15 characters with leading blanks, so "42" gets 13 of them. A longer text
// passes unchanged, which is why the 27 characters expected for 1e20 are written out in full in
// the table.
std::string pad15(const std::string& s) {
    return s.size() >= 15 ? s : std::string(15 - s.size(), ' ') + s;
}

struct TextCase {
    const char* name;
    // Receives an empty variant, so that a case can choose between constructing with a copy and
    // assigning a number directly. The two ways leave different precisions, and so different
    // texts, for doubles and floats.
    std::function<void(COruVariant&)> make;
    long type;
    std::string plain;
};

// The returned holder takes over the single reference that comes with new, so the variant goes
// away with the holder.
TOruRef<COruVariant> made(const std::function<void(COruVariant&)>& make) {
    TOruRef<COruVariant> v(new COruVariant());
    make(*v.get());
    return v;
}

const std::vector<TextCase>& textCases() {
    // The C++ type of each literal picks the kind: a plain int such as 1 becomes a boolean (11),
    // while -7L is a long (3) and 5LL a long long (4). Changing a suffix or dropping a cast to
    // short therefore tests something else. Dates are written as milliseconds from 1970, so one
    // second before it is -1000.
    static const std::vector<TextCase> cases = {
        {"empty", [](COruVariant&) {}, 0, ""},
        {"string", [](COruVariant& v) { v = COruVariant(COruUString("abc  ", nullptr)); }, 1,
         "abc  "},
        {"narrow", [](COruVariant& v) { v = COruVariant("x y"); }, 1, "x y"},
        {"short", [](COruVariant& v) { v = COruVariant(static_cast<short>(42)); }, 2, pad15("42")},
        {"short min", [](COruVariant& v) { v = COruVariant(static_cast<short>(SHRT_MIN)); }, 2,
         pad15("-32768")},
        {"short assigned", [](COruVariant& v) { v = static_cast<short>(-5); }, 2, pad15("-5")},
        {"long", [](COruVariant& v) { v = COruVariant(-7L); }, 3, pad15("-7")},
        {"long max", [](COruVariant& v) { v = COruVariant(2147483647L); }, 3, pad15("2147483647")},
        {"long min", [](COruVariant& v) { v = static_cast<long>(INT_MIN); }, 3,
         pad15("-2147483648")},
        {"long long", [](COruVariant& v) { v = COruVariant(5LL); }, 4, "5"},
        {"long long max", [](COruVariant& v) { v = 9223372036854775807LL; }, 4,
         "9223372036854775807"},
        {"double constructed", [](COruVariant& v) { v = COruVariant(3.14159); }, 6,
         pad15("3.14159")},
        {"double assigned", [](COruVariant& v) { v = 3.14159; }, 6, pad15("3")},
        {"double assigned, precision set",
         [](COruVariant& v) {
             // The assignment must come first, because assigning a double sets the precision back
             // to 0 and would undo an earlier setPrecision.
             v = 3.14159;
             // The plain text still has five decimals with a precision of 2. With the precision
             // left at 0, the case above writes the same value as 3.
             v.setPrecision(2);
         },
         6, pad15("3.14159")},
        {"double rounds", [](COruVariant& v) { v = COruVariant(2.000006); }, 6, pad15("2.00001")},
        {"double negative", [](COruVariant& v) { v = -0.75; }, 6, pad15("-1")},
        {"double wide", [](COruVariant& v) { v = COruVariant(1e20); }, 6,
         "100000000000000000000.00000"},
        {"float constructed", [](COruVariant& v) { v = COruVariant(2.5f); }, 5, pad15("2.50000")},
        {"float assigned", [](COruVariant& v) { v = 2.75f; }, 5, pad15("3")},
        {"blob", [](COruVariant& v) { v.setBlobValue("abc", 3); }, 7, "[BLOB]"},
        {"empty blob", [](COruVariant& v) { v.setBlobValue(nullptr, 0); }, 7, "[BLOB]"},
        {"date", [](COruVariant& v) { v = COruDate(2004, 1, 1); }, 10, "1072915200000"},
        {"date before 1970", [](COruVariant& v) { v = COruDate(1969, 12, 31, 23, 59, 59); }, 10,
         "-1000"},
        {"true", [](COruVariant& v) { v = 1; }, 11, "true"},
        {"true non-zero", [](COruVariant& v) { v = COruVariant(-3); }, 11, "true"},
        {"false", [](COruVariant& v) { v = 0; }, 11, "false"},
    };
    return cases;
}

TEST(COruVariant, PlainTextOfEveryKind) {
    for (const TextCase& c : textCases()) {
        // A fresh variant for each case keeps one case's precision from reaching the next, since
        // assigning other kinds leaves the precision as it was.
        TOruRef<COruVariant> v = made(c.make);
        EXPECT_EQ(v->type(), c.type) << c.name;
        EXPECT_EQ(utf8(v->toString()), c.plain) << c.name;
        // A copy writes the same text.
        COruVariant copy(*v.get());
        EXPECT_EQ(copy.type(), c.type) << c.name;
        EXPECT_EQ(utf8(copy.toString()), c.plain) << c.name;
    }
}

TEST(COruVariant, GeometryAndObjectTexts) {
    TOruRef<FakeGeometry> g(new FakeGeometry());
    TOruRef<FakeObject> o(new FakeObject());
    {
        // The static type of the pointer decides the kind: this one is a geometry, while the
        // pointer cast to the plain object interface below is an object, which has no text.
        COruVariant geometry(g.get());
        COruVariant object(static_cast<IOruObject*>(o.get()));
        EXPECT_EQ(geometry.type(), ORU_VT_GEOMETRY);
        EXPECT_EQ(object.type(), ORU_VT_OBJECT);
        EXPECT_EQ(utf8(geometry.toString()), "[Geometry]");
        EXPECT_EQ(utf8(object.toString()), "");
        EXPECT_EQ(utf8(geometry.toString(icu::Locale::getUS())), "[Geometry]");
    }
    // Read after the block has ended, when both variants are gone and only the test's own
    // reference is left.
    EXPECT_EQ(g->getRefCount(), 1);
    EXPECT_EQ(o->getRefCount(), 1);
}

TEST(COruVariant, BooleanUsesTheCatalogueWhenAHandlerIsInstalled) {
    // Must stay alive through all three checks. Without it the same booleans read "true" and
    // "false", as the text table expects.
    ScopedFakeHandler scope;
    EXPECT_EQ(utf8(COruVariant(1).toString()), "msgTRUE");
    EXPECT_EQ(utf8(COruVariant(0).toString()), "msgFALSE");
    EXPECT_EQ(utf8(COruVariant(1).toString(icu::Locale::getUS())), "msgTRUE");
}

// Unlike the plain texts, these are not padded to 15 characters, and they use the locale's decimal
// mark.
struct LocaleCase {
    const char* name;
    std::function<void(COruVariant&)> make;
    icu::Locale locale;
    std::string text;
};

TEST(COruVariant, LocaleTextOfNumbers) {
    // Here the precision is the most decimals written, not a fixed number: a constructed double
    // has 25 and still reads 1234.25. The long long case is 2^53 + 1, which a double cannot hold,
    // so a detour through double would show up as a last digit of 2.
    const std::vector<LocaleCase> cases = {
        {"double", [](COruVariant& v) { v = COruVariant(1234.25); }, icu::Locale::getUS(),
         "1234.25"},
        {"double, precision 0",
         [](COruVariant& v) {
             v = COruVariant(1234.25);
             v.setPrecision(0);
         },
         icu::Locale::getUS(), "1234"},
        {"double, precision 1",
         [](COruVariant& v) {
             // 1234.25 lies exactly halfway between 1234.2 and 1234.3, and the tie goes to the
             // even digit, giving 1234.2.
             v = COruVariant(1234.25);
             v.setPrecision(1);
         },
         icu::Locale::getUS(), "1234.2"},
        {"double German", [](COruVariant& v) { v = COruVariant(1234.25); },
         icu::Locale::getGermany(), "1234,25"},
        {"long without grouping", [](COruVariant& v) { v = COruVariant(1234567L); },
         icu::Locale::getUS(), "1234567"},
        {"short", [](COruVariant& v) { v = COruVariant(static_cast<short>(-42)); },
         icu::Locale::getUS(), "-42"},
        {"long long past 2^53", [](COruVariant& v) { v = COruVariant(9007199254740993LL); },
         icu::Locale::getUS(), "9007199254740993"},
        {"float", [](COruVariant& v) { v = COruVariant(0.5f); }, icu::Locale::getUS(), "0.5"},
        {"string unchanged", [](COruVariant& v) { v = COruVariant("  a b "); },
         icu::Locale::getUS(), "  a b "},
        {"blob", [](COruVariant& v) { v.setBlobValue("x", 1); }, icu::Locale::getUS(), "[BLOB]"},
        {"empty", [](COruVariant&) {}, icu::Locale::getUS(), ""},
        {"false", [](COruVariant& v) { v = 0; }, icu::Locale::getUS(), "false"},
    };
    for (const LocaleCase& c : cases) {
        TOruRef<COruVariant> v = made(c.make);
        EXPECT_EQ(utf8(v->toString(c.locale)), c.text) << c.name;
    }
}

TEST(COruVariant, LocaleTextOfADate) {
    COruVariant v(COruDate(2004, 1, 1, 0, 0, 0));
    std::string text = utf8(v.toString(icu::Locale::getUS()));
    // Looks only for the date part, because the layout of the rest depends on the locale data of
    // the ICU library in use.
    EXPECT_NE(text.find("Jan 1, 2004"), std::string::npos) << text;
}

TEST(COruVariant, PrecisionByWayOfMaking) {
    EXPECT_EQ(COruVariant(1.5).getPrecision(), 25);
    EXPECT_EQ(COruVariant(1.5f).getPrecision(), 25);
    EXPECT_EQ(COruVariant(3L).getPrecision(), 0);
    COruVariant v(1.5);
    // Assigning a double does not keep the precision of 25 that construction gave; it drops to 0,
    // and the plain text then has no decimals.
    v = 2.5;
    EXPECT_EQ(v.getPrecision(), 0);
    v.setPrecision(3);
    v = COruUString("s", nullptr); // other kinds leave it
    EXPECT_EQ(v.getPrecision(), 3);
    COruVariant copy(COruVariant(1.5));
    EXPECT_EQ(copy.getPrecision(), 25);
}

TEST(COruVariant, ConversionsReadTheHeldNumber) {
    // One variant for each numeric kind, with the int 1 making the boolean. 1LL << 40 does not fit
    // in 32 bits, so it would come back changed if it passed through the long kind.
    COruVariant s(static_cast<short>(-3)), l(70000L), ll(1LL << 40), f(2.5f), d(-7.75), b(1);
    EXPECT_EQ(static_cast<short>(s), -3);
    EXPECT_EQ(static_cast<long>(l), 70000);
    EXPECT_EQ(static_cast<long long>(ll), 1LL << 40);
    EXPECT_EQ(static_cast<float>(f), 2.5f);
    EXPECT_EQ(static_cast<double>(d), -7.75);
    EXPECT_EQ(static_cast<int>(b), 1);
    // Another numeric kind is converted rather than reinterpreted.
    EXPECT_EQ(static_cast<double>(l), 70000.0);
    EXPECT_EQ(static_cast<long long>(s), -3);
    // Converting to a whole number cuts the fraction off towards zero, so -7.75 gives -7 and not
    // -8.
    EXPECT_EQ(static_cast<long>(d), -7);
    // Text is not parsed as a number, so "12" reads as 0.
    EXPECT_EQ(static_cast<double>(COruVariant("12")), 0.0);
    // The long kind is 32 bits.
    EXPECT_EQ(static_cast<long>(COruVariant(0x100000005L)), 5);
}

TEST(COruVariant, DateAndStringConversions) {
    COruVariant date(COruDate(2004, 1, 1));
    COruVariant number(5L);
    COruVariant text("hello");
    EXPECT_TRUE(static_cast<COruDate>(date) == COruDate(2004, 1, 1));
    // A variant that holds no date answers with 1 January 1970 instead of failing, so a caller who
    // must tell the two apart has to look at the type.
    EXPECT_TRUE(static_cast<COruDate>(number) == COruDate(1970, 1, 1));
    EXPECT_EQ(utf8(static_cast<COruUString>(text)), "hello");
    // The string conversion hands out only held text. A date gives the empty string here although
    // toString writes its milliseconds.
    EXPECT_EQ(utf8(static_cast<COruUString>(date)), "");
}

TEST(COruVariant, LongLongCopy) {
    COruVariant v(5LL);
    // The clone arrives with one reference, which the holder takes over; the count of 1 below
    // confirms that no second one was added.
    TOruRef<COruVariant> copy(static_cast<COruVariant*>(v.clone()));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->type(), ORU_VT_LONGLONG);
    EXPECT_EQ(static_cast<long long>(*copy.get()), 5);
    EXPECT_EQ(copy->getRefCount(), 1);
}

TEST(COruVariant, BlobsAreOwnedCopies) {
    unsigned char bytes[10];
    for (int i = 0; i < 10; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    COruVariant v(bytes, 10);
    long length = 0;
    // Gives a pointer to the variant's own buffer, not a copy, and writes the length through the
    // argument.
    void* held = v.getBlobValue(length);
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, static_cast<void*>(bytes));
    EXPECT_EQ(length, 10);

    COruVariant copy(v);
    long copyLength = 0;
    void* copied = copy.getBlobValue(copyLength);
    EXPECT_NE(copied, held);
    EXPECT_EQ(copyLength, 10);
    EXPECT_EQ(std::memcmp(copied, bytes, 10), 0);

    // Re-setting a variant from its own bytes.
    EXPECT_EQ(v.setBlobValue(held, 4), 1);
    // The buffer may have been replaced by the call above, so the pointer is fetched again instead
    // of reusing held. The first four bytes, 0, 7, 14 and 21, must survive although they came from
    // the value being replaced.
    void* again = v.getBlobValue(length);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::memcmp(again, bytes, 4), 0);

    // A length of zero is a success and leaves a blob without bytes: a null pointer, length 0 and
    // still the blob type.
    EXPECT_EQ(v.setBlobValue(bytes, 0), 1);
    EXPECT_EQ(v.getBlobValue(length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(v.type(), ORU_VT_BLOB);

    // Bytes that cannot be had give an empty blob and a visible failure.
    EXPECT_EQ(v.setBlobValue(nullptr, 5), 0);
    EXPECT_EQ(v.getBlobValue(length), nullptr);
    EXPECT_EQ(length, 0);
    // This length is 2147483648, one more than a signed 32-bit number can hold. It has to be
    // refused before any byte is read, since the array has only ten.
    EXPECT_EQ(v.setBlobValue(bytes, 0x80000000L), 0);
    EXPECT_EQ(length, 0);

    // Not a blob: nothing.
    COruVariant number(3L);
    // Starts from a value that cannot be the answer, so the 0 below proves that the call wrote it.
    length = 99;
    EXPECT_EQ(number.getBlobValue(length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST(COruVariant, GeometryReferences) {
    TOruRef<FakeGeometry> g(new FakeGeometry());
    TOruRef<COruVariant> v(new COruVariant(g.get()));
    EXPECT_EQ(v->type(), ORU_VT_GEOMETRY);
    // One reference belongs to the test and one to the variant; a copy of the variant adds a
    // third.
    EXPECT_EQ(g->getRefCount(), 2);
    TOruRef<COruVariant> copy(new COruVariant(*v.get()));
    EXPECT_EQ(g->getRefCount(), 3);
    copy.reset();
    EXPECT_EQ(g->getRefCount(), 2);

    // getGeometry returns a pointer with a reference already added for the caller. The holder
    // takes it over; a raw pointer that is simply dropped would leak it.
    TOruRef<IOruFeatureGeometry> back(v->getGeometry());
    EXPECT_EQ(back.get(), static_cast<IOruFeatureGeometry*>(g.get()));
    EXPECT_EQ(g->getRefCount(), 3);
    back.reset();
    // A geometry also answers as a plain object, with the same identity. The reverse does not
    // hold: an object variant gives no geometry.
    TOruRef<IOruObject> object(v->getObject());
    EXPECT_EQ(object.get(), static_cast<IOruObject*>(g.get()));
    object.reset();

    // Assigning another value releases the geometry.
    *v.get() = 3L;
    EXPECT_EQ(g->getRefCount(), 1);
    EXPECT_EQ(v->getGeometry(), nullptr);
    EXPECT_EQ(v->getObject(), nullptr);
}

TEST(COruVariant, ObjectReferences) {
    TOruRef<FakeObject> o(new FakeObject());
    TOruRef<COruVariant> v(new COruVariant(static_cast<IOruObject*>(o.get())));
    EXPECT_EQ(v->type(), ORU_VT_OBJECT);
    EXPECT_EQ(o->getRefCount(), 2);
    EXPECT_EQ(v->getGeometry(), nullptr);
    COruVariant other;
    other = *v.get();
    // The three holders are the test, the first variant and this one.
    EXPECT_EQ(o->getRefCount(), 3);
    // Assigning through a reference makes a real self-assignment without the literal form that
    // compilers may warn about.
    COruVariant& alias = other;
    other = alias; // self-assignment keeps the reference
    EXPECT_EQ(o->getRefCount(), 3);
    {
        // Any other object type, passed as its own pointer type, is an object.
        COruVariant plain(o.get());
        EXPECT_EQ(plain.type(), ORU_VT_OBJECT);
        EXPECT_EQ(o->getRefCount(), 4);
    }
    v.reset();
    EXPECT_EQ(o->getRefCount(), 2);
    // Assigning an empty variant is enough to let the held object go.
    other = COruVariant();
    EXPECT_EQ(o->getRefCount(), 1);
}

TEST(COruVariant, AssignmentsReplaceTheValue) {
    COruVariant v("text");
    v = COruDate(2004, 1, 1);
    EXPECT_EQ(v.type(), ORU_VT_DATE);
    v = static_cast<const char*>("again");
    EXPECT_EQ(v.type(), ORU_VT_STRING);
    EXPECT_EQ(utf8(v.toString()), "again");
    v = 7LL;
    EXPECT_EQ(v.type(), ORU_VT_LONGLONG);
    // A null text pointer still makes a string variant, with empty text, and not an empty variant.
    // The cast gives the null a type, so that the text assignment is chosen.
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.type(), ORU_VT_STRING);
    EXPECT_EQ(utf8(v.toString()), "");
}

namespace {

// Latin-1 to UTF-16, counting its conversions; "!" does not convert.
class CountingLatin1 : public COruNarrowTextConverter {
  public:
    // Counts the attempt before looking at the text, so a refused conversion counts too, and
    // clears the output first, so a refusal leaves no earlier text in it.
    bool toUnicode(const char* text, int32_t length, COruUString& out) const override {
        ++calls;
        out.remove();
        if (length == 1 && text[0] == '!')
            return false;
        out.setLatin1(text, length);
        return true;
    }
    // Mutable because the conversion is const, and atomic because several readers may convert at
    // the same time.
    mutable std::atomic<int> calls{0};

  protected:
    // Protected, so the object ends through its last release and not by a direct delete. It writes
    // through the pointer without a null test, so a test must set destroyed before the last
    // reference goes.
    ~CountingLatin1() override { ++*destroyed; }

  public:
    int* destroyed = nullptr;
};

} // namespace

TEST(COruVariant, NarrowTextIsConvertedOnFirstReadOnly) {
    int destroyed = 0;
    TOruRef<CountingLatin1> latin1(new CountingLatin1());
    latin1->destroyed = &destroyed;
    {
        COruVariant v;
        // The length counts bytes, with \xE9 as one of the 12. In the UTF-8 results that character
        // takes two bytes, C3 A9.
        ASSERT_EQ(v.setNarrowText("caf\xE9 au lait", 12, latin1.get()), 1);
        EXPECT_EQ(v.type(), ORU_VT_STRING);
        EXPECT_EQ(latin1->calls, 0);
        // Copies of unread text stay unread.
        COruVariant copy(v);
        COruVariant assigned;
        assigned = v;
        EXPECT_EQ(latin1->calls, 0);
        // The first read converts the bytes and keeps the result, so the toString after it does
        // not call the converter and the count stays at 1.
        EXPECT_EQ(utf8(COruUString(v)), "caf\xC3\xA9 au lait");
        EXPECT_EQ(utf8(v.toString()), "caf\xC3\xA9 au lait");
        EXPECT_EQ(latin1->calls, 1);
        // A copy of read text copies the UTF-16 form.
        COruVariant later(v);
        EXPECT_EQ(utf8(later.toString()), "caf\xC3\xA9 au lait");
        EXPECT_EQ(latin1->calls, 1);
        EXPECT_EQ(utf8(copy.toString(icu::Locale::getUS())), "caf\xC3\xA9 au lait");
        EXPECT_EQ(utf8(assigned.toString()), "caf\xC3\xA9 au lait");
        // The two copies made before the first read hold bytes of their own and convert
        // separately, which adds two calls to the one made for v. The copy made after it adds
        // none.
        EXPECT_EQ(latin1->calls, 3);

        // The room is reused for the next value, which replaces the read form.
        ASSERT_EQ(v.setNarrowText("tea", 3, latin1.get()), 1);
        EXPECT_EQ(utf8(v.toString()), "tea");
        // Text that does not convert, no converter, no bytes: the empty text.
        for (COruNarrowTextConverter* c : {static_cast<COruNarrowTextConverter*>(latin1.get()),
                                           static_cast<COruNarrowTextConverter*>(nullptr)}) {
            // Setting succeeds even for text that cannot be converted, because nothing is
            // converted yet; the failure appears only as an empty text when it is read. The second
            // pass gets the same result with no converter at all.
            ASSERT_EQ(v.setNarrowText("!", 1, c), 1);
            EXPECT_EQ(v.type(), ORU_VT_STRING);
            EXPECT_EQ(utf8(v.toString()), "");
        }
        ASSERT_EQ(v.setNarrowText(nullptr, 5, latin1.get()), 1);
        EXPECT_EQ(utf8(v.toString()), "");
        // A longer value than the room, and the variant's own bytes again.
        const std::string longer(300, 'x');
        ASSERT_EQ(v.setNarrowText(longer.data(), 300, latin1.get()), 1);
        EXPECT_EQ(COruUString(v).length(), 300);
        v = 5L;
        EXPECT_EQ(v.type(), ORU_VT_LONG);
        EXPECT_EQ(static_cast<long>(v), 5);
        // The test still holds its own reference here, so a 1 would mean that a variant had
        // released the converter once too often.
        EXPECT_EQ(destroyed, 0);
    }
    latin1.reset();
    EXPECT_EQ(destroyed, 1); // every variant let its reference go
}

namespace {

// Latin-1, which reads the bytes below 0x80 as themselves.
class AsciiLatin1 : public CountingLatin1 {
  public:
    // This answer is what lets asciiText hand out the stored bytes. The base class does not
    // override it, and its texts are refused further down.
    bool readsAsciiAsItself() const override { return true; }
};

} // namespace

// A text of ASCII bytes read by a converter that keeps them is its own
// bytes, trimmed as the converted text trims; anything else goes the
// converter's way.
TEST(COruVariant, AsciiTextIsItsBytesTrimmedAsTheConvertedText) {
    TOruRef<AsciiLatin1> keeps(new AsciiLatin1());
    TOruRef<CountingLatin1> other(new CountingLatin1());
    int destroyed = 0;
    keeps->destroyed = other->destroyed = &destroyed;
    // Every ASCII character at both ends, and a few whole texts.
    std::vector<std::string> cases = {"plain", "", " \t\r\n in side \x1c\x1f\x0b", "&<>\"'"};
    // Starts at 1 because a zero byte does not count as ASCII text. The character stands at both
    // ends of "a b", so trimming shows on both sides while the inner blank must stay.
    for (int c = 1; c < 0x80; ++c)
        cases.push_back(std::string(1, static_cast<char>(c)) + "a b" + static_cast<char>(c));
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        COruVariant v;
        ASSERT_EQ(v.setNarrowText(text.data(), static_cast<int32_t>(text.size()), keeps.get()), 1);
        // Both passes use the same variant. The first one's toString has already converted the
        // text, so the second also checks that the bytes remain available after a read.
        for (bool trimmed : {false, true}) {
            const char* bytes = nullptr;
            int32_t length = -1;
            ASSERT_TRUE(v.asciiText(bytes, length, trimmed));
            COruUString wide = v.toString();
            if (trimmed)
                wide.trim();
            EXPECT_EQ(std::string(bytes, static_cast<size_t>(length)), utf8(wide));
            // Copied, the same bytes.
            std::string copy(text.size() + 1, '#');
            int32_t copied = -1;
            ASSERT_TRUE(
                v.copyAsciiText(copy.data(), static_cast<int32_t>(copy.size()), copied, trimmed));
            EXPECT_EQ(copy.substr(0, static_cast<size_t>(copied)), utf8(wide));
        }
    }
    const char* bytes = nullptr;
    int32_t length = 0;
    COruVariant v;
    for (const char* notAscii : {"caf\xE9", "nul\0x"}) {
        // The length is passed explicitly because measuring would stop at the zero inside the
        // second text. For the first, five bytes are its four characters and the closing zero.
        ASSERT_EQ(v.setNarrowText(notAscii, 5, keeps.get()), 1);
        EXPECT_FALSE(v.asciiText(bytes, length));
    }
    // A zero or a byte above 0x7F anywhere in a longer text (in the words
    // read eight bytes at a time and in the bytes after them), beside
    // bytes on both sides of the ASCII range's ends.
    // The copy tests them alike, at every length up to 20.
    for (int size : {20, 1, 7, 8, 9, 15, 17}) {
        // With 20 bytes, positions 0 to 15 fall into two words of eight and 16 to 19 into the
        // rest; with 7 there is no full word at all.
        for (int at = 0; at < size; ++at) {
            for (int byte : {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF}) {
                std::string text(static_cast<size_t>(size), 'a');
                text[static_cast<size_t>(at)] = static_cast<char>(byte);
                SCOPED_TRACE(testing::Message() << size << " " << at << " " << byte);
                ASSERT_EQ(v.setNarrowText(text.data(), size, keeps.get()), 1);
                // 0x01 and 0x7F are the two ends of the accepted range; the other four values lie
                // outside it.
                const bool ascii = byte == 0x01 || byte == 0x7F;
                EXPECT_EQ(v.asciiText(bytes, length), ascii);
                char copy[20];
                int32_t copied = -1;
                EXPECT_EQ(v.copyAsciiText(copy, size, copied), ascii);
                // The length is reported even when the copy is refused for a byte outside the
                // range, so only the returned bool tells whether the buffer holds the text.
                EXPECT_EQ(copied, size);
                if (ascii) {
                    EXPECT_EQ(std::string(copy, static_cast<size_t>(size)), text);
                }
                // Too little room: no copy, the length it needs.
                EXPECT_FALSE(v.copyAsciiText(copy, size - 1, copied));
                EXPECT_EQ(copied, size);
            }
        }
    }
    char copy[8];
    ASSERT_EQ(v.setNarrowText("tea", 3, other.get()), 1);
    EXPECT_FALSE(v.asciiText(bytes, length));
    EXPECT_FALSE(v.copyAsciiText(copy, 8, length));
    // A length of -1 means that there are no bytes to copy this way, so a larger buffer would not
    // help. Too little room reports the needed length instead.
    EXPECT_EQ(length, -1);
    v = static_cast<const char*>("wide");
    EXPECT_FALSE(v.asciiText(bytes, length));
    EXPECT_FALSE(v.copyAsciiText(copy, 8, length));
    EXPECT_EQ(length, -1);
}

TEST(COruVariant, NarrowTextReadOnSeveralThreadsAtOnce) {
    TOruRef<CountingLatin1> latin1(new CountingLatin1());
    int destroyed = 0;
    latin1->destroyed = &destroyed;
    for (int round = 0; round < 20; ++round) {
        // A new variant in each round makes the text unread again, so the first read is contested
        // 20 times and not just once.
        COruVariant v;
        v.setNarrowText("shared text", 11, latin1.get());
        std::vector<std::thread> readers;
        std::atomic<int> good{0};
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&] {
                // Checks the text alone. The number of conversions is not asserted, so this test
                // does not promise that only one thread converts.
                if (utf8(COruUString(v)) == "shared text")
                    ++good;
            });
        // All readers must be joined before good is read and before the variant they refer to
        // leaves its scope.
        for (std::thread& t : readers)
            t.join();
        EXPECT_EQ(good, 4);
    }
    latin1.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(COruVariant, NarrowTextWithoutMemoryLeavesTheVariantEmpty) {
    // Starts with a number, so the empty type at the end shows that a failed set also discards the
    // old value.
    COruVariant v(3L);
    {
        // Kept in its own block so that the forced allocation failure is over before the type is
        // checked.
        COruAllocFailure fail(1);
        EXPECT_EQ(v.setNarrowText("abc", 3, nullptr), 0);
    }
    EXPECT_EQ(v.type(), ORU_VT_EMPTY);
}

TEST(COruVariant, AnswersOnlyTheObjectInterface) {
    TOruRef<COruVariant> v(new COruVariant(1L));
    // The holder takes over the reference that comes with the answer, so it must be released like
    // any other.
    TOruRef<IOruObject> same(v->queryInterface(ORU_IID_OBJECT));
    EXPECT_EQ(same.get(), static_cast<IOruObject*>(v.get()));
    same.reset();
    EXPECT_EQ(v->queryInterface(25), nullptr);
}

TEST(COruVariantCollection, SlotsAndReferences) {
    TOruRef<COruVariantCollection> c(new COruVariantCollection(3));
    EXPECT_EQ(c->getCount(), 3);
    // An unset slot and an index outside the range both give null, so get alone cannot tell them
    // apart.
    EXPECT_EQ(c->get(0), nullptr);
    EXPECT_EQ(c->get(3), nullptr);
    EXPECT_EQ(c->get(-1), nullptr);

    TOruRef<COruVariant> v(new COruVariant(5L));
    EXPECT_EQ(c->set(3, v.get()), 0);
    EXPECT_EQ(c->set(-1, v.get()), 0);
    // A refused set takes no reference, so the caller has nothing to undo.
    EXPECT_EQ(v->getRefCount(), 1);
    EXPECT_EQ(c->set(1, v.get()), 1);
    EXPECT_EQ(v->getRefCount(), 2);

    TOruRef<COruVariant> got(c->get(1));
    EXPECT_EQ(got.get(), v.get());
    EXPECT_EQ(v->getRefCount(), 3);
    got.reset();

    // Setting the same variant again keeps one reference for the slot.
    EXPECT_EQ(c->set(1, v.get()), 1);
    EXPECT_EQ(v->getRefCount(), 2);

    TOruRef<COruVariantCollection> copy(static_cast<COruVariantCollection*>(c->clone()));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->getCount(), 3);
    TOruRef<COruVariant> shared(copy->get(1));
    EXPECT_EQ(shared.get(), v.get()); // the very same object
    shared.reset();
    // The holders are the test, the collection and its clone. Cloning copies the slots but not the
    // variants, so a change to a variant is seen through both.
    EXPECT_EQ(v->getRefCount(), 3);
    copy.reset();
    EXPECT_EQ(v->getRefCount(), 2);

    // Setting null is a success that empties the slot and releases what it held.
    EXPECT_EQ(c->set(1, nullptr), 1);
    EXPECT_EQ(v->getRefCount(), 1);
    EXPECT_EQ(c->get(1), nullptr);

    c->set(2, v.get());
    c.reset();
    EXPECT_EQ(v->getRefCount(), 1);
}

// Collections of one slot to many, across the few a collection keeps in
// itself: each slot holds its own variant with one reference, a copy shares
// them, recycling keeps only the variants no one else holds, and every
// reference goes with the collection.
TEST(COruVariantCollection, FewAndManySlotsHoldTheirOwn) {
    for (long count : {1L, 2L, 3L, 4L, 5L, 6L, 17L, 100L}) {
        SCOPED_TRACE(count);
        std::vector<TOruRef<COruVariant>> values;
        for (long i = 0; i < count; ++i)
            values.emplace_back(new COruVariant(i * 10));
        TOruRef<COruVariantCollection> c(new COruVariantCollection(count));
        ASSERT_EQ(c->getCount(), count);
        EXPECT_EQ(c->set(count, values[0].get()), 0);
        for (long i = 0; i < count; ++i) {
            EXPECT_EQ(c->peek(i), nullptr);
            EXPECT_EQ(c->set(i, values[static_cast<size_t>(i)].get()), 1);
        }
        for (long i = 0; i < count; ++i) {
            // One reference is held by values and one by the slot. The peek calls add none, unlike
            // get, so their result must not be released.
            EXPECT_EQ(values[static_cast<size_t>(i)]->getRefCount(), 2);
            EXPECT_EQ(static_cast<long>(*c->peek(i)), i * 10);
        }
        TOruRef<COruVariantCollection> copy(static_cast<COruVariantCollection*>(c->clone()));
        ASSERT_EQ(copy->getCount(), count);
        for (long i = 0; i < count; ++i) {
            EXPECT_EQ(copy->peek(i), values[static_cast<size_t>(i)].get());
            EXPECT_EQ(values[static_cast<size_t>(i)]->getRefCount(), 3);
        }
        // The copy's slots are its own.
        TOruRef<COruVariant> other(new COruVariant(-1L));
        // Replacing the last slot of the copy releases only the copy's reference to the old
        // variant; the original collection still shows it.
        copy->set(count - 1, other.get());
        EXPECT_EQ(c->peek(count - 1), values[static_cast<size_t>(count - 1)].get());
        copy.reset();
        for (long i = 0; i < count; ++i)
            EXPECT_EQ(values[static_cast<size_t>(i)]->getRefCount(), 2);
        EXPECT_EQ(other->getRefCount(), 1);
        // Held elsewhere only by the first: it leaves its slot.
        TOruRef<COruVariant> first(oruWithRef(values[0].get()));
        // Must come before recycling: while values still holds the variants, each of them is held
        // elsewhere and would leave its slot.
        values.clear();
        c->recycleSlots();
        EXPECT_EQ(c->peek(0), nullptr);
        EXPECT_EQ(first->getRefCount(), 1);
        for (long i = 1; i < count; ++i) {
            ASSERT_NE(c->peek(i), nullptr);
            // Now the slot is the only holder. With a count of 1 this loop does not run, as the
            // single slot has just been emptied.
            EXPECT_EQ(c->peek(i)->getRefCount(), 1);
        }
        c.reset();
        EXPECT_EQ(first->getRefCount(), 1);
    }
}

TEST(COruVariantCollection, NoSlots) {
    // The last count, 2^32, has 32 zero low bits. Like zero and the negative counts, it makes a
    // collection without slots.
    for (long count : {0L, -1L, -100L, 0x100000000L}) {
        COruVariantCollection c(count);
        EXPECT_EQ(c.getCount(), 0) << count;
        COruVariant v;
        // The refused set takes no reference, so the variant on the stack is not kept past its
        // scope.
        EXPECT_EQ(c.set(0, &v), 0);
        EXPECT_EQ(c.get(0), nullptr);
    }
    COruVariantCollection empty;
    EXPECT_EQ(empty.getCount(), 0);
}

} // namespace
