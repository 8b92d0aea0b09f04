/*
 * Converts between a millisecond count and calendar fields, both ways in GMT. set turns fields
 * into m_time and get turns m_time back into fields; both use integer day arithmetic for the years
 * 1583 to 9999 and a temporary ICU calendar outside them. The constructors that take fields or a
 * text store their time through set. Both toString forms write into the one m_text member and
 * return a reference to it, so a later call changes what an earlier reference shows.
 */
#include "COruDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "OruDateConverter.h"

namespace {

const double kMsPerDay = 86400000.0;

// The calendar arithmetic below is exact for the proleptic Gregorian
// calendar. It is used from 1583 on, where it agrees with ICU's calendar
// (Julian before the 1582 changeover); earlier dates, dates past 9999 and
// out-of-range fields go through ICU.
const int kFastFirstYear = 1583;
const int kFastLastYear = 9999;
// 1583-01-01 and 10000-01-01 in days since 1970-01-01.
const int64_t kFastFirstDay = -141349;
const int64_t kFastEndDay = 2932897;

bool isLeapYear(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, since it indexes the table directly; set tests the month before it calls
// this.
int daysInMonth(int64_t y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && isLeapYear(y)) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so the leap day is the last day of its year and January and
    // February belong to the year before: 1970-01-01 gives y = 1969.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is first moved down by 399: y = -1 gives
    // era -1 and yoe 399, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The fraction gives the days before the month, counted from 1 March: 0 for March, 31 for
    // April, 61 for May. It needs no leap test because February comes last.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01, era is 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, working in the same March-based years and 400-year eras.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections remove the leap days before dividing by 365. On the last day of an era, doe
    // = 146096 gives 145999 / 365 = 399; without them it would give year 400, outside the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get the year added back.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// A lenient Gregorian calendar in GMT; null when ICU cannot make one.
std::unique_ptr<icu::GregorianCalendar> makeGmtCalendar(UErrorCode& status) {
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString(u"GMT"));
    if (!zone) {
        status = U_MEMORY_ALLOCATION_ERROR;
        return nullptr;
    }
    std::unique_ptr<icu::GregorianCalendar> cal(
        new icu::GregorianCalendar(zone, icu::Locale::getRoot(), status));
    if (!cal) {
        status = U_MEMORY_ALLOCATION_ERROR;
        delete zone; // never adopted
        return nullptr;
    }
    if (U_FAILURE(status))
        return nullptr;
    cal->setLenient(true);
    return cal;
}

} // namespace

COruDate::COruDate() : m_time(0.0) {}

COruDate::COruDate(const COruDate& other) : m_time(other.m_time), m_bValid(other.m_bValid) {}

COruDate::COruDate(int year, int month, int day) : m_time(0.0) {
    set(year, month, day, 0, 0, 0);
}

COruDate::COruDate(int year, int month, int day, int hours, int minutes, int seconds)
    : m_time(0.0) {
    set(year, month, day, hours, minutes, seconds);
}

COruDate::COruDate(const COruUString& text) : m_time(0.0) {
    OruDateConverter converter;
    bool parsed = converter.parseDate(text) != 0;
    // A text that does not parse keeps the converter's initial parts
    // (2000-01-01 00:00:00); the failure stays visible through isValid().
    set(converter.getYear(), converter.getMonth(), converter.getDay(), converter.getHours(),
        converter.getMinutes(), converter.getSeconds());
    // Must come after set, which marks the date valid whatever the parser answered.
    m_bValid = parsed;
}

COruDate::~COruDate() {}

COruDate& COruDate::operator=(const COruDate& other) {
    if (this != &other) {
        m_time = other.m_time;
        m_bValid = other.m_bValid;
        m_text.remove();
    }
    return *this;
}

int COruDate::set(int year, int month, int day, int hours, int minutes, int seconds) {
    m_bValid = true;
    // The month is tested before daysInMonth is called. A field out of range, such as 30 February,
    // is not an error here: it goes to the lenient calendar below, which rolls it over.
    if (year >= kFastFirstYear && year <= kFastLastYear && month >= 1 && month <= 12 && day >= 1 &&
        day <= daysInMonth(year, month) && hours >= 0 && hours <= 23 && minutes >= 0 &&
        minutes <= 59 && seconds >= 0 && seconds <= 59) {
        int64_t days = daysFromCivil(year, month, day);
        // days is 64 bits wide, so the sum and the product are too: 2000-01-01 is day 10957 and
        // gives 946684800000.
        m_time = static_cast<double>((days * 86400 + hours * 3600 + minutes * 60 + seconds) * 1000);
        return 1;
    }

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::GregorianCalendar> cal = makeGmtCalendar(status);
    if (!cal) {
        m_time = 0.0;
        return 0;
    }
    // A new ICU calendar starts at the current time; clearing it keeps those fields out of the
    // result.
    cal->clear();
    // ICU counts months from 0.
    cal->set(year, month - 1, day, hours, minutes, seconds);
    cal->set(UCAL_MILLISECOND, 0);
    m_time = cal->getTime(status);
    return U_SUCCESS(status) ? 1 : 0;
}

int COruDate::setFromText(const COruUString& text) {
    OruDateConverter converter;
    if (!converter.parseDate(text))
        return 0;
    return set(converter.getYear(), converter.getMonth(), converter.getDay(), converter.getHours(),
               converter.getMinutes(), converter.getSeconds());
}

int COruDate::get(int* year, int* month, int* day, int* hours, int* minutes, int* seconds) const {
    int y = 1970, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    // floor, not truncation, puts times before 1970 in the right day: -1 ms is day -1 with
    // 86399999 ms left, which reads 1969-12-31 23:59:59. A NaN fails both comparisons below and
    // goes to ICU.
    double days = std::floor(m_time / kMsPerDay);
    if (days >= static_cast<double>(kFastFirstDay) && days < static_cast<double>(kFastEndDay)) {
        int64_t iday = static_cast<int64_t>(days);
        int64_t msOfDay = static_cast<int64_t>(std::floor(m_time - days * kMsPerDay));
        civilFromDays(iday, y, mo, d);
        int64_t secOfDay = msOfDay / 1000;
        h = static_cast<int>(secOfDay / 3600);
        mi = static_cast<int>(secOfDay / 60 % 60);
        s = static_cast<int>(secOfDay % 60);
    } else {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::GregorianCalendar> cal = makeGmtCalendar(status);
        if (cal) {
            cal->setTime(m_time, status);
            // The extended year runs on through 0 and negative numbers, so no separate era is
            // needed: 1 BC is 0.
            y = cal->get(UCAL_EXTENDED_YEAR, status);
            mo = cal->get(UCAL_MONTH, status) + 1;
            d = cal->get(UCAL_DATE, status);
            h = cal->get(UCAL_HOUR_OF_DAY, status);
            mi = cal->get(UCAL_MINUTE, status);
            s = cal->get(UCAL_SECOND, status);
        }
    }
    *year = y;
    *month = mo;
    *day = d;
    if (hours)
        *hours = h;
    if (minutes)
        *minutes = mi;
    if (seconds)
        *seconds = s;
    return 1;
}

double COruDate::getPackedTime() const {
    int64_t v = 0;
    // Both limits are tested before the cast, because converting a double outside the integer's
    // range is undefined. A NaN passes none of the tests and leaves 0.
    if (m_time >= 9223372036854775807.0)
        v = std::numeric_limits<int64_t>::max();
    else if (m_time <= -9223372036854775808.0)
        v = std::numeric_limits<int64_t>::min();
    else if (m_time == m_time)            // not NaN
        v = static_cast<int64_t>(m_time); // toward zero
    double packed;
    static_assert(sizeof packed == sizeof v, "a double carries 8 bytes");
    std::memcpy(&packed, &v, sizeof packed);
    return packed;
}

COruUString& COruDate::toString() {
    // Large enough for any double: the longest has a sign and 309 digits.
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%.0f", m_time);
    m_text.setLatin1(buf, n);
    return m_text;
}

COruUString& COruDate::toString(const icu::Locale& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale));
    if (!format)
        return toString(); // no format data: the plain millisecond form
    // Without an explicit zone the format would use the process's default time zone.
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString(u"GMT"));
    if (zone)
        format->adoptTimeZone(zone);
    // format appends to its target, so the previous text has to go first.
    m_text.remove();
    format->format(m_time, m_text);
    return m_text;
}
