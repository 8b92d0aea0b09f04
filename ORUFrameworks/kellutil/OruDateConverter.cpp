/*
 * Rewrites the brace escapes of a where clause as date literals of one database kind. convert
 * scans the clause and hands the text inside each pair of braces to convertDate, which lets
 * parseDate check it into the member parts and makeDate print those parts. The parts are the only
 * state kept between calls, and they hold the last date that parsed. When a later escape fails,
 * convert leaves its output alone, but the parts keep the date of the escape before it.
 */
#include "OruDateConverter.h"

#include <cstdio>

namespace {

const UChar kQuote = u'\'';
const UChar kOpenBrace = u'{';
const UChar kCloseBrace = u'}';

bool isBlank(UChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be within 1..12, as it indexes the table directly.
int daysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    return kDays[month - 1];
}

// One field of [start, end): 1 to maxDigits ASCII digits, nothing else.
bool readNumber(const icu::UnicodeString& s, int32_t start, int32_t end, int maxDigits,
                int& value) {
    int32_t n = end - start;
    // Besides rejecting empty fields, the length limit bounds the sum: the callers allow at most 4
    // digits, so it stays at or below 9999 and cannot overflow.
    if (n < 1 || n > maxDigits)
        return false;
    int v = 0;
    for (int32_t i = start; i < end; ++i) {
        UChar c = s.charAt(i);
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    value = v;
    return true;
}

// Splits [start, end) at `sep` into at most maxFields fields, each stored as
// a [begin, end) pair. Empty fields make the split fail. Answers the number
// of fields, or -1.
int splitFields(const icu::UnicodeString& s, int32_t start, int32_t end, UChar sep, int maxFields,
                int32_t (*fields)[2]) {
    int count = 0;
    int32_t from = start;
    // The loop runs one step past the last character so that the end closes the final field like a
    // separator does. "2024-01-05" split at "-" gives [0,4), [5,7) and [8,10).
    for (int32_t i = start; i <= end; ++i) {
        if (i == end || s.charAt(i) == sep) {
            // Checked before the store, so a surplus field cannot be written past the caller's
            // array. A leading, doubled or trailing separator leaves an empty field and fails here
            // as well.
            if (i == from || count == maxFields)
                return -1;
            fields[count][0] = from;
            fields[count][1] = i;
            ++count;
            from = i + 1;
        }
    }
    return count;
}

} // namespace

OruDateConverter::OruDateConverter()
    : m_year(2000), m_month(1), m_day(1), m_hours(0), m_minutes(0), m_seconds(0) {}

int OruDateConverter::parseDate(const COruUString& text) {
    // Text outside the first quoted pair is ignored, so the d or ts in front of the date has no
    // influence on the result.
    int32_t open = text.indexOf(kQuote);
    if (open < 0)
        return 0;
    int32_t close = text.indexOf(kQuote, open + 1);
    if (close < 0)
        return 0;

    // At most two blank-separated pieces between the quotes: date and time.
    int32_t pieces[2][2];
    int npieces = 0;
    int32_t i = open + 1;
    while (i < close) {
        while (i < close && isBlank(text.charAt(i)))
            ++i;
        // Only blanks were left before the closing quote, so no further piece is recorded.
        if (i >= close)
            break;
        int32_t from = i;
        while (i < close && !isBlank(text.charAt(i)))
            ++i;
        // A third piece fails the parse before it could be stored beyond the two slots.
        if (npieces == 2)
            return 0;
        pieces[npieces][0] = from;
        pieces[npieces][1] = i;
        ++npieces;
    }
    if (npieces == 0)
        return 0;

    int32_t fields[3][2];
    if (splitFields(text, pieces[0][0], pieces[0][1], u'-', 3, fields) != 3)
        return 0;
    int year = 0, month = 0, day = 0;
    if (!readNumber(text, fields[0][0], fields[0][1], 4, year) ||
        !readNumber(text, fields[1][0], fields[1][1], 2, month) ||
        !readNumber(text, fields[2][0], fields[2][1], 2, day))
        return 0;
    // The order matters: daysInMonth runs last, once the month is known to be a valid table index.
    // It rejects 2023-02-29 and accepts 2024-02-29.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return 0;

    // Parts that are not given keep their zero: "7:30" yields 7, 30, 0, and a date alone yields
    // midnight.
    int hms[3] = {0, 0, 0};
    if (npieces == 2) {
        int n = splitFields(text, pieces[1][0], pieces[1][1], u':', 3, fields);
        if (n < 1)
            return 0;
        for (int k = 0; k < n; ++k)
            if (!readNumber(text, fields[k][0], fields[k][1], 2, hms[k]))
                return 0;
        if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59)
            return 0;
    }

    // The members change only after every check has passed, which keeps the previous date whole
    // when parsing fails.
    m_year = year;
    m_month = month;
    m_day = day;
    m_hours = hms[0];
    m_minutes = hms[1];
    m_seconds = hms[2];
    return 1;
}

void OruDateConverter::makeDate(COruUString& out, int kind) const {
    // The longest literal, the Oracle one, takes 54 characters with checked parts, well within the
    // buffer.
    char buf[96];
    int n;
    switch (kind) {
    case ORU_DATEFMT_DBASE:
        // This form and the coverages form carry no time of day, so parsed hours, minutes and
        // seconds are dropped.
        n = std::snprintf(buf, sizeof buf, "CTOD(\"%04d%02d%02d\")", m_year, m_month, m_day);
        break;
    case ORU_DATEFMT_INFORMIX:
    case ORU_DATEFMT_SQL:
    case ORU_DATEFMT_SQL2:
        n = std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", m_year, m_month,
                          m_day, m_hours, m_minutes, m_seconds);
        break;
    case ORU_DATEFMT_DB2:
        n = std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d-%02d.%02d.%02d.00'", m_year, m_month,
                          m_day, m_hours, m_minutes, m_seconds);
        break;
    case ORU_DATEFMT_COVERAGES:
        n = std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m_month, m_day, m_year);
        break;
    default: // Oracle
        n = std::snprintf(buf, sizeof buf,
                          "TO_DATE('%04d-%02d-%02d %02d:%02d:%02d','YYYY-MM-DD HH24:MI:SS')",
                          m_year, m_month, m_day, m_hours, m_minutes, m_seconds);
        break;
    }
    // A cut text never carries its terminator into the literal.
    if (n >= static_cast<int>(sizeof buf))
        n = static_cast<int>(sizeof buf) - 1;
    out.setLatin1(buf, n);
}

void OruDateConverter::makeDBaseDate(COruUString& out) const {
    makeDate(out, ORU_DATEFMT_DBASE);
}
void OruDateConverter::makeOracleDate(COruUString& out) const {
    makeDate(out, ORU_DATEFMT_ORACLE);
}
void OruDateConverter::makeSqlDate(COruUString& out) const {
    makeDate(out, ORU_DATEFMT_SQL);
}
void OruDateConverter::makeInformixDate(COruUString& out) const {
    makeDate(out, ORU_DATEFMT_INFORMIX);
}
void OruDateConverter::makeDB2Date(COruUString& out) const {
    makeDate(out, ORU_DATEFMT_DB2);
}
void OruDateConverter::makeZEL4CoveragesDate(COruUString& out) const {
    makeDate(out, ORU_DATEFMT_COVERAGES);
}

int OruDateConverter::convertDate(COruUString& out, const COruUString& text, int kind) {
    // Parsing is finished before out is written, which is what lets out and text be the same
    // string.
    if (!parseDate(text))
        return 0;
    makeDate(out, kind);
    return 1;
}

// Copies the clause in runs: copyFrom marks where the pending run starts, and each escape flushes
// that run and adds its literal. For the SQL kind, "d < {d '2024-1-5'}" becomes "d < '2024-01-05
// 00:00:00'".
int OruDateConverter::convert(COruUString& out, const COruUString& clause, int kind) {
    const int32_t len = clause.length();
    icu::UnicodeString result;
    COruUString literal;
    int32_t copyFrom = 0; // start of the run not yet appended
    int32_t i = 0;
    while (i < len) {
        UChar c = clause.charAt(i);
        // Skipping strings as a unit keeps braces inside them from being read as escapes. A
        // doubled quote, as in 'it''s', is seen as two adjacent strings and comes through
        // unchanged.
        if (c == kQuote) {
            int32_t close = clause.indexOf(kQuote, i + 1);
            // A quoted string is copied whole; a lone quote is an ordinary character.
            i = close < 0 ? i + 1 : close + 1;
        } else if (c == kOpenBrace) {
            int32_t close = clause.indexOf(kCloseBrace, i + 1);
            // An opening brace without a partner is plain text; scanning goes on behind it, so
            // later quotes are still recognised.
            if (close < 0) {
                ++i;
                continue;
            }
            COruUString escape;
            escape.setTo(clause, i + 1, close - i - 1);
            if (!convertDate(literal, escape, kind))
                return 0;
            result.append(clause, copyFrom, i - copyFrom);
            result.append(literal);
            i = close + 1;
            // The next run starts behind the closing brace, so the escape itself is left out of
            // the result.
            copyFrom = i;
        } else {
            ++i;
        }
    }
    // Appends the tail after the last escape, or the whole clause when there was none.
    result.append(clause, copyFrom, len - copyFrom);
    // Assigned only at the end, because out may be the clause that the loop is still reading.
    out.setTo(result);
    return 1;
}
