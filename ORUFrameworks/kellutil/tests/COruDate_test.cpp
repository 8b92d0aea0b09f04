/*
 * Checks COruDate against ICU's Gregorian calendar in GMT, over ordinary dates, fields that roll
 * over and the calendar changeover of 1582. The fixture moves the default time zone away from GMT
 * for each test and puts it back afterwards. Most tests build a date from fields and compare its
 * millisecond count or the fields read back; the rest cover comparison, text in both directions,
 * the packed byte form and copying. Months count from 1 in COruDate but from 0 in ICU, so the
 * helpers convert at that border.
 */
#include "COruDate.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "OruTestText.h"
#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace {

// ICU's own lenient GMT calendar, the reference for every computation here.
std::unique_ptr<icu::GregorianCalendar> gmtCalendar() {
    UErrorCode st = U_ZERO_ERROR;
    // The calendar adopts the time zone passed to its constructor, so the zone must not be deleted
    // here.
    auto cal = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString(u"GMT")), st);
    EXPECT_TRUE(U_SUCCESS(st));
    return cal;
}

// Gives milliseconds since 1970 for fields that may lie outside their usual range. Month 13
// becomes ICU month 12, which the lenient calendar reads as January of the next year.
double icuTime(int y, int mo, int d, int h, int mi, int s) {
    auto cal = gmtCalendar();
    // A new calendar holds the current time. Clearing it first keeps fields that are not set below
    // from leaking into the result.
    cal->clear();
    cal->set(y, mo - 1, d, h, mi, s);
    cal->set(UCAL_MILLISECOND, 0);
    UErrorCode st = U_ZERO_ERROR;
    return cal->getTime(st);
}

// Runs every test with a local zone far from GMT, so that a computation
// that slips into local time shows.
class COruDateTest : public ::testing::Test {
  protected:
    // createDefault hands over a copy that saved owns, while adoptDefault takes ownership of the
    // zone given to it.
    void SetUp() override {
        saved.reset(icu::TimeZone::createDefault());
        icu::TimeZone::adoptDefault(
            icu::TimeZone::createTimeZone(icu::UnicodeString(u"Pacific/Kiritimati")));
    }
    // setDefault copies its argument, so saved still owns its zone and frees it with the fixture.
    void TearDown() override { icu::TimeZone::setDefault(*saved); }
    std::unique_ptr<icu::TimeZone> saved;
};

struct FieldsCase {
    int y, mo, d, h, mi, s;
};

// Rolled over, 30 February 2004 is 1 March, day 0 of January is 31 December 2003 and hour -1 on 1
// March is 23:00 on 29 February. In the last entry month 25 gives January 2006, day 100 moves that
// to 10 April, and the 50 hours, 100 minutes and 1000 seconds end at 03:56:40 on 12 April. 1500
// has a 29 February only in the Julian calendar.
const FieldsCase kFieldCases[] = {
    {1970, 1, 1, 0, 0, 0},
    {2004, 1, 1, 0, 0, 0},
    {2004, 3, 1, 12, 30, 15},
    {1969, 12, 31, 23, 59, 59},
    {2000, 2, 29, 6, 7, 8},
    {2100, 2, 28, 23, 0, 0},
    {1583, 1, 1, 0, 0, 0},
    {9999, 12, 31, 23, 59, 59},
    {1600, 2, 29, 12, 0, 0},
    // Before the 1582 changeover ICU counts Julian days.
    {1582, 10, 4, 0, 0, 0},
    {1582, 10, 15, 0, 0, 0},
    {1500, 2, 29, 0, 0, 0},
    {1, 1, 1, 0, 0, 0},
    {0, 6, 15, 0, 0, 0},
    {10000, 1, 1, 0, 0, 0},
    // Lenient fields roll over.
    {2004, 13, 1, 0, 0, 0},
    {2004, 2, 30, 0, 0, 0},
    {2004, 1, 1, 24, 0, 0},
    {2004, 1, 1, 0, 0, 60},
    {2004, 1, 0, 0, 0, 0},
    {2004, 0, 1, 0, 0, 0},
    {2004, 3, 1, -1, 0, 0},
    {2004, 3, 1, 0, -30, 0},
    {2003, 2, 29, 0, 0, 0},
    {2004, 25, 100, 50, 100, 1000},
};

TEST_F(COruDateTest, SetAgreesWithTheGmtCalendar) {
    for (const FieldsCase& c : kFieldCases) {
        COruDate date;
        // Fields outside their range are not an error: set still returns 1 and normalises them.
        EXPECT_EQ(date.set(c.y, c.mo, c.d, c.h, c.mi, c.s), 1) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(date.getTime(), icuTime(c.y, c.mo, c.d, c.h, c.mi, c.s))
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
}

TEST_F(COruDateTest, KnownInstants) {
    // 12418 days lie between 1970 and 2004, and 12418 * 86400000 gives this count.
    EXPECT_EQ(COruDate(2004, 1, 1).getTime(), 1072915200000.0);
    EXPECT_EQ(COruDate(2004, 3, 1, 12, 30, 15).getTime(), 1078144215000.0);
    EXPECT_EQ(COruDate(1969, 12, 31, 23, 59, 59).getTime(), -1000.0);
    // A date constructed without arguments is the epoch, not the current time.
    EXPECT_TRUE(COruDate() == COruDate(1970, 1, 1));
    EXPECT_EQ(COruDate().getTime(), 0.0);
}

TEST_F(COruDateTest, GetAgreesWithTheGmtCalendar) {
    auto cal = gmtCalendar();
    // Days from year 1422 to 10180, odd times of day, a few hundred points.
    for (double day = -200000; day < 3000000; day += 9973) {
        // 45296789 ms is 12:34:56.789. The remainder has the sign of day, so the shift runs from
        // -6 to +6 hours and the time stays within the same day.
        double t = day * 86400000.0 + 45296789.0 + (static_cast<int64_t>(day) % 7) * 3600000.0;
        COruDate date;
        // Reach the instant through the calendar: set() from ICU's fields.
        UErrorCode st = U_ZERO_ERROR;
        cal->setTime(t, st);
        // The extended year goes on through 0 to negative numbers, where the plain year field
        // would need an era beside it.
        int y = cal->get(UCAL_EXTENDED_YEAR, st), mo = cal->get(UCAL_MONTH, st) + 1,
            d = cal->get(UCAL_DATE, st), h = cal->get(UCAL_HOUR_OF_DAY, st),
            mi = cal->get(UCAL_MINUTE, st), s = cal->get(UCAL_SECOND, st);
        ASSERT_TRUE(U_SUCCESS(st));
        date.set(y, mo, d, h, mi, s);
        // set takes whole seconds, so the 789 ms in t are lost and have to be subtracted from the
        // expectation.
        EXPECT_EQ(date.getTime(), t - 789.0) << y << "-" << mo << "-" << d;
        int gy, gmo, gd, gh, gmi, gs;
        ASSERT_EQ(date.get(&gy, &gmo, &gd, &gh, &gmi, &gs), 1);
        EXPECT_EQ(gy, y);
        EXPECT_EQ(gmo, mo);
        EXPECT_EQ(gd, d);
        EXPECT_EQ(gh, h);
        EXPECT_EQ(gmi, mi);
        EXPECT_EQ(gs, s);
    }
}

// Instants around the ends of the range the date computes without ICU, and
// around the 1582 changeover.
TEST_F(COruDateTest, GetAroundCalendarEdges) {
    auto cal = gmtCalendar();
    const FieldsCase edges[] = {
        {1583, 1, 1, 0, 0, 0},     {1582, 12, 31, 23, 59, 59}, {1582, 10, 15, 0, 0, 0},
        {1582, 10, 4, 23, 59, 59}, {9999, 12, 31, 23, 59, 59}, {10000, 1, 1, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0},     {1969, 12, 31, 23, 59, 59},
    };
    for (const FieldsCase& c : edges) {
        // -1 steps into the previous second, 999 is the last millisecond of the same one and 1000
        // begins the next. At the epoch, -1 gives 23:59:59 on 31 December 1969 with a millisecond
        // field of 999, so the expected whole-second time is -1 - 999 = -1000.
        for (double offset : {-1.0, 0.0, 1.0, 999.0, 1000.0}) {
            double t = icuTime(c.y, c.mo, c.d, c.h, c.mi, c.s) + offset;
            UErrorCode st = U_ZERO_ERROR;
            cal->setTime(t, st);
            COruDate date;
            date.set(cal->get(UCAL_EXTENDED_YEAR, st), cal->get(UCAL_MONTH, st) + 1,
                     cal->get(UCAL_DATE, st), cal->get(UCAL_HOUR_OF_DAY, st),
                     cal->get(UCAL_MINUTE, st), cal->get(UCAL_SECOND, st));
            int y, mo, d, h, mi, s;
            date.get(&y, &mo, &d, &h, &mi, &s);
            EXPECT_EQ(y, cal->get(UCAL_EXTENDED_YEAR, st)) << c.y << " " << offset;
            EXPECT_EQ(mo, cal->get(UCAL_MONTH, st) + 1) << c.y << " " << offset;
            EXPECT_EQ(d, cal->get(UCAL_DATE, st)) << c.y << " " << offset;
            EXPECT_EQ(h, cal->get(UCAL_HOUR_OF_DAY, st)) << c.y << " " << offset;
            EXPECT_EQ(s, cal->get(UCAL_SECOND, st)) << c.y << " " << offset;
            // Whole seconds survive the round trip.
            EXPECT_EQ(date.getTime(), t - cal->get(UCAL_MILLISECOND, st)) << c.y << " " << offset;
            ASSERT_TRUE(U_SUCCESS(st));
        }
    }
}

TEST_F(COruDateTest, GetAnswersFieldsInGmt) {
    COruDate date(2004, 2, 30, 0, 0, 0);
    int y = 0, mo = 0, d = 0;
    // Null is accepted for fields the caller does not want. 30 February was already normalised by
    // the constructor, so get answers 1 March.
    ASSERT_EQ(date.get(&y, &mo, &d, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(y, 2004);
    EXPECT_EQ(mo, 3);
    EXPECT_EQ(d, 1);

    // In the fixture's zone, 14 hours ahead, this would read 05:30 on 2 June.
    COruDate afternoon(2004, 6, 1, 15, 30, 0);
    int h = -1, mi = -1, s = -1;
    afternoon.get(&y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(mi, 30);
    EXPECT_EQ(s, 0);

    // A negative time is before 1970, not folded into it.
    COruDate before(1969, 12, 31, 23, 59, 59);
    before.get(&y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(y, 1969);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(s, 59);
}

TEST_F(COruDateTest, SameFieldsGiveEqualDates) {
    COruDate a(2004, 3, 1, 12, 30, 15);
    COruDate b;
    b.set(2004, 3, 1, 12, 30, 15);
    EXPECT_TRUE(a == b);
}

TEST_F(COruDateTest, Comparisons) {
    COruDate early(2004, 1, 1), late(2004, 1, 2), same(2004, 1, 1);
    EXPECT_TRUE(early < late);
    EXPECT_FALSE(late < early);
    EXPECT_TRUE(late > early);
    EXPECT_TRUE(early <= same);
    EXPECT_TRUE(early >= same);
    // The right side is one second before early, so a comparison by day alone would not do.
    EXPECT_FALSE(early <= COruDate(2003, 12, 31, 23, 59, 59));
    EXPECT_TRUE(early == same);
    EXPECT_FALSE(early == late);
}

TEST_F(COruDateTest, PlainTextIsTheMillisecondCount) {
    COruDate epoch;
    EXPECT_EQ(utf8(epoch.toString()), "0");
    COruDate d(2004, 1, 1);
    // Without a locale the count is written as plain digits, with no grouping and with a minus
    // sign before 1970.
    EXPECT_EQ(utf8(d.toString()), "1072915200000");
    COruDate before(1969, 12, 31, 23, 59, 59);
    EXPECT_EQ(utf8(before.toString()), "-1000");
}

TEST_F(COruDateTest, LocaleTextUsesMediumStylesInGmt) {
    COruDate d(2004, 1, 1, 0, 0, 0);
    // In the local zone midnight GMT would show as 2 PM. Time and AM are looked for separately, so
    // the kind of space ICU puts between them does not matter.
    std::string text = utf8(d.toString(icu::Locale::getUS()));
    // The local zone (14 hours ahead) must not show.
    EXPECT_NE(text.find("Jan 1, 2004"), std::string::npos) << text;
    EXPECT_NE(text.find("12:00:00"), std::string::npos) << text;
    EXPECT_NE(text.find("AM"), std::string::npos) << text;

    std::string german = utf8(COruDate(2004, 3, 1, 12, 30, 15).toString(icu::Locale::getGermany()));
    EXPECT_NE(german.find("01.03.2004"), std::string::npos) << german;
    EXPECT_NE(german.find("12:30:15"), std::string::npos) << german;
}

// The packed double is only a container for a 64-bit integer. Its numeric value means nothing, so
// the tests copy out the bytes and compare those.
TEST_F(COruDateTest, PackedTimeCarriesTheCountInItsBytes) {
    auto bytesOf = [](double packed) {
        unsigned char b[8];
        std::memcpy(b, &packed, 8);
        return std::string(reinterpret_cast<char*>(b), 8);
    };
    const int64_t count = 1072915200000;
    unsigned char expect[8];
    for (int i = 0; i < 8; ++i)
        expect[i] = static_cast<unsigned char>(static_cast<uint64_t>(count) >> (8 * i));
    EXPECT_EQ(bytesOf(COruDate(2004, 1, 1).getPackedTime()),
              std::string(reinterpret_cast<char*>(expect), 8));

    // -1000 in two's complement is 0xfffffffffffffc18, stored here with the low byte first.
    const unsigned char minus1000[8] = {0x18, 0xfc, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(bytesOf(COruDate(1969, 12, 31, 23, 59, 59).getPackedTime()),
              std::string(reinterpret_cast<const char*>(minus1000), 8));

    const unsigned char zero[8] = {0};
    EXPECT_EQ(bytesOf(COruDate().getPackedTime()),
              std::string(reinterpret_cast<const char*>(zero), 8));

    // Beyond 2^32 milliseconds both words are used.
    COruDate far(2400, 1, 1);
    int64_t v;
    double packed = far.getPackedTime();
    std::memcpy(&v, &packed, 8);
    EXPECT_EQ(static_cast<double>(v), far.getTime());
}

TEST_F(COruDateTest, CopyHasTheSameTime) {
    COruDate d(2004, 3, 1, 12, 30, 15);
    // Formats the date before copying, so the copy is taken from an object that has already
    // produced text.
    d.toString();
    COruDate copy(d);
    EXPECT_TRUE(copy == d);
    EXPECT_EQ(copy.getTime(), d.getTime());
    COruDate assigned;
    assigned = d;
    EXPECT_TRUE(assigned == d);
}

TEST_F(COruDateTest, TextThatParses) {
    COruDate d(u("ts '2004-01-31 12:30:15'"));
    EXPECT_TRUE(d.isValid());
    EXPECT_TRUE(d == COruDate(2004, 1, 31, 12, 30, 15));

    // The day form accepts single-digit months and days and gives midnight.
    COruDate day(u("d '2004-8-9'"));
    EXPECT_TRUE(day.isValid());
    EXPECT_TRUE(day == COruDate(2004, 8, 9));
}

TEST_F(COruDateTest, TextThatDoesNotParseIsVisible) {
    // Text is stricter than set: 30 February is refused here and does not roll over to March.
    for (const char* bad :
         {"2004-01-31", "ts '2004-01-31", "d '2004-02-30'", "d 'yesterday'", ""}) {
        COruDate d(u(bad));
        EXPECT_FALSE(d.isValid()) << bad;
        // The fallback date that callers have always received.
        EXPECT_TRUE(d == COruDate(2000, 1, 1)) << bad;
        // A copy keeps the mark; a successful set clears it.
        EXPECT_FALSE(COruDate(d).isValid()) << bad;
        d.set(2004, 1, 1, 0, 0, 0);
        EXPECT_TRUE(d.isValid());
    }

    COruDate kept(2004, 5, 6);
    // On a date that already exists, a failed parse returns 0 and keeps the old value. Only the
    // constructor falls back to 1 January 2000.
    EXPECT_EQ(kept.setFromText(u("no date")), 0);
    EXPECT_TRUE(kept == COruDate(2004, 5, 6));
    EXPECT_EQ(kept.setFromText(u("ts '2005-06-07 08:09:10'")), 1);
    EXPECT_TRUE(kept == COruDate(2005, 6, 7, 8, 9, 10));
}

} // namespace
