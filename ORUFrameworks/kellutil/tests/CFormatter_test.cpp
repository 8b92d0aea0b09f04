/*
 * Checks how CFormatter turns text into numbers and numbers into text under English, German,
 * French and default locale rules. The readers return 1 or 0 and write the number through a
 * reference, so the tests preset that variable and expect it unchanged after a failure. The
 * readers also trim the text they are given, which is why each call gets its own copy where
 * several are compared. The remaining tests cover ownership: the number format passed in, the
 * reference count, and init on an object already in use.
 */
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>

#include "CFormatter.h"
#include "COruUString.h"
#include "OruTestText.h"

namespace {

// A formatter for a locale, held by scope.
TOruRef<CFormatter> formatterFor(const char* language, const char* country) {
    COruUString l(language), c(country), v;
    return TOruRef<CFormatter>(new CFormatter(l, c, v));
}

struct ReadCase {
    const char* language;
    const char* country;
    const char* text;
    int ok;
    double value; // when ok
};

// Reading stops at the first character that cannot belong to the number, and what came before it
// counts. In "1,234.5" the English reader stops at the comma and gives 1; the German one stops at
// the dot of "1.5" and also gives 1.
TEST(CFormatter, ReadsDoubles) {
    const ReadCase cases[] = {
        {"en", "US", "  12.5 ", 1, 12.5}, {"en", "US", "12abc", 1, 12},
        {"en", "US", "abc", 0, 0},        {"en", "US", "", 0, 0},
        {"en", "US", "   ", 0, 0},        {"en", "US", "1,234.5", 1, 1}, // no grouping accepted
        {"en", "US", "-0.25", 1, -0.25},  {"en", "US", "9000000000", 1, 9000000000.0},
        {"de", "DE", "1,5", 1, 1.5},      {"de", "DE", "1.5", 1, 1},
        {"fr", "FR", "-3,75", 1, -3.75},
    };
    for (const ReadCase& c : cases) {
        TOruRef<CFormatter> f = formatterFor(c.language, c.country);
        COruUString text(c.text);
        // A value no case expects, so a failed read that still writes its output is noticed.
        double value = -99.0;
        EXPECT_EQ(f->str2double(text, value), c.ok) << c.language << " '" << c.text << "'";
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99.0) << c.language << " '" << c.text << "'";
    }
}

// Not-a-number and infinities are no numbers: ICU reads "NaN" and the
// infinity sign, and an exponent beyond the double range comes out infinite;
// each is refused and leaves the output alone, in every reader.
TEST(CFormatter, RefusesNonFiniteNumbers) {
    const char* texts[] = {"nan", "NaN", "NAN", "\u221E", "-\u221E", "1E999", "-1e999"};
    for (const char* lang : {"en", "de"}) {
        TOruRef<CFormatter> f = formatterFor(lang, lang[0] == 'e' ? "US" : "DE");
        for (const char* t : texts) {
            // One copy for each reader, because a reader changes the text it is given.
            COruUString d = U(t), i = U(t), l = U(t), ll = U(t);
            double dv = -99.0;
            int iv = 17;
            long lv = 17;
            long long llv = 17;
            EXPECT_EQ(f->str2double(d, dv), 0) << lang << " " << t;
            EXPECT_EQ(dv, -99.0) << lang << " " << t;
            EXPECT_EQ(f->str2int(i, iv), 0) << lang << " " << t;
            EXPECT_EQ(f->str2long(l, lv), 0) << lang << " " << t;
            EXPECT_EQ(f->str2longlong(ll, llv), 0) << lang << " " << t;
            // The three integers still hold 17 each, 51 together.
            EXPECT_EQ(iv + lv + llv, 51) << lang << " " << t;
        }
    }
}

TEST(CFormatter, TrimsTheCallersTextEvenWhenParsingFails) {
    TOruRef<CFormatter> f = formatterFor("en", "US");
    COruUString text("  12.5 ");
    double v = 0;
    ASSERT_EQ(f->str2double(text, v), 1);
    EXPECT_EQ(S(text), "12.5");
    // The trimmed text stays with the caller although no number was found in it.
    COruUString bad("  abc ");
    EXPECT_EQ(f->str2double(bad, v), 0);
    EXPECT_EQ(S(bad), "abc");
}

TEST(CFormatter, IntegerReadersTruncateAndPin) {
    TOruRef<CFormatter> f = formatterFor("en", "US");
    struct Case {
        const char* text;
        int i;
        long long ll;
    } cases[] = {
        {"-2.7", -2, -2},
        {"3.999", 3, 3},
        {"9000000000", INT_MAX, 9000000000LL},
        {"-9000000000", INT_MIN, -9000000000LL},
        {"1e30", INT_MAX, LLONG_MAX},
    };
    for (const Case& c : cases) {
        COruUString t1(c.text), t2(c.text), t3(c.text);
        int i = 0;
        long l = 0;
        long long ll = 0;
        EXPECT_EQ(f->str2int(t1, i), 1) << c.text;
        EXPECT_EQ(i, c.i) << c.text;
        EXPECT_EQ(f->str2long(t2, l), 1) << c.text;
        // This takes long to be as wide as long long, as on 64-bit Linux, so both readers share
        // the same limits.
        EXPECT_EQ(l, static_cast<long>(c.ll)) << c.text;
        EXPECT_EQ(f->str2longlong(t3, ll), 1) << c.text;
        EXPECT_EQ(ll, c.ll) << c.text;
    }
    COruUString bad("x");
    int untouched = 17;
    EXPECT_EQ(f->str2int(bad, untouched), 0);
    EXPECT_EQ(untouched, 17);
    COruUString nan("NaN");
    EXPECT_EQ(f->str2int(nan, untouched), 0); // no integer for not-a-number
    EXPECT_EQ(untouched, 17);
}

TEST(CFormatter, WritesDoubles) {
    struct Case {
        const char* language;
        const char* country;
        double value;
        const char* text;
    } cases[] = {
        {"en", "US", 1234567.25, "1234567.25"},
        {"de", "DE", 1234567.25, "1234567,25"},
        {"en", "US", 2.0, "2"},
        {"en", "US", -0.5, "-0.5"},
        {"en", "US", 1.0 / 3.0, "0.333333333333333"},
    };
    for (const Case& c : cases) {
        TOruRef<CFormatter> f = formatterFor(c.language, c.country);
        // Filled beforehand to show that double2str replaces the content and does not append to
        // it.
        COruUString out("earlier content");
        f->double2str(c.value, out);
        EXPECT_EQ(S(out), c.text) << c.language << " " << c.value;
    }
}

TEST(CFormatter, DefaultLocaleFormatterWorks) {
    TOruRef<CFormatter> f(new CFormatter);
    COruUString out;
    // 42 needs neither a decimal nor a grouping sign, so those signs of the machine's default
    // locale do not matter here.
    f->double2str(42.0, out);
    EXPECT_EQ(S(out), "42");
    double v = 0;
    EXPECT_EQ(f->str2double(out, v), 1);
    EXPECT_EQ(v, 42.0);
}

TEST(CFormatter, GivenNumberFormatIsCopied) {
    UErrorCode st = U_ZERO_ERROR;
    icu::NumberFormat* nf = icu::NumberFormat::createInstance(icu::Locale("de", "DE"), st);
    ASSERT_TRUE(U_SUCCESS(st));
    TOruRef<CFormatter> f(new CFormatter(nf));
    // Had this reached the formatter, the text below would be "1234" without its decimals.
    nf->setMaximumFractionDigits(0); // later changes do not reach the copy
    delete nf;                       // and the caller still owns it
    COruUString out;
    f->double2str(1234.125, out);
    // A German number format groups by default and would write "1.234,125", so the formatter
    // switches grouping off in its copy.
    EXPECT_EQ(S(out), "1234,125");
}

TEST(CFormatter, InitRetargetsTheSameObject) {
    TOruRef<CFormatter> f = formatterFor("en", "US");
    // The second reference stands for another holder of the object: init must change the locale in
    // place and leave the count at 2. The release at the end balances this call.
    f->addRef();
    COruUString l("de"), c("DE"), v;
    f->init(l, c, v);
    EXPECT_EQ(f->getRefCount(), 2);
    COruUString out;
    f->double2str(0.5, out);
    EXPECT_EQ(S(out), "0,5");
    f->release();
}

TEST(CFormatter, QueryInterfaceAnswers24Only) {
    TOruRef<CFormatter> f = formatterFor("en", "US");
    // A successful query accounts for one more reference, which `q` gives back on reset.
    TOruRef<IOruObject> q(f->queryInterface(24));
    EXPECT_EQ(q.get(), static_cast<IOruObject*>(f.get()));
    EXPECT_EQ(f->getRefCount(), 2);
    q.reset();
    // An id that is not answered gives null and must leave the count as it was, since there is no
    // pointer to release.
    EXPECT_EQ(f->queryInterface(59), nullptr);
    EXPECT_EQ(f->getRefCount(), 1);
}

} // namespace
