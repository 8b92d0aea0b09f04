// DBMS information, dates and the Oracle error map, without a database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbconn.h"
#include "dbmisc_io.h"

namespace dbmisc_io_test {

// Each byte becomes one unit, which is right for ASCII text only.
std::u16string w(const char* s) {
    return std::u16string(s, s + std::strlen(s));
}

TEST(DbMiscError, OracleNumbersMapToEngineCodes) {
    struct Case {
        int oracle;
        int engine;
        int stored;
    };
    // The sign counts for some numbers and not for others: -3114 maps to -409 just as 3114 does,
    // but -1403 falls to the general code -51 where 1403 gives -4. The stored number is positive
    // in either case. A number with no mapping of its own, such as 20001, also gives -51.
    const Case cases[] = {
        {1403, -4, 1403},    {955, -89, 955},     {0, 0, 0},          {28, -409, 28},
        {1012, -409, 1012},  {1089, -409, 1089},  {1092, -409, 1092}, {3113, -409, 3113},
        {3114, -409, 3114},  {-3114, -409, 3114}, {904, -42, 904},    {-920, -42, 920},
        {942, -20, 942},     {1405, -4, 1405},    {1430, -4, 1430},   {1418, -64, 1418},
        {1, -51, 1},         {12152, -51, 12152}, {-1403, -51, 1403}, {-955, -51, 955},
        {20001, -51, 20001},
    };
    for (const Case& c : cases) {
        _DB_ConnectionRecord conn{};
        // The old value 777 makes the zero case meaningful, since success has to overwrite the
        // stored number with 0.
        conn.xerr.ext_error = 777;
        EXPECT_EQ(db_oracle_to_zel_error(&conn, c.oracle), c.engine) << c.oracle;
        EXPECT_EQ(conn.xerr.ext_error, c.stored) << c.oracle;
        EXPECT_EQ(db_oracle_error_code(c.oracle), c.engine);
    }
    // The connection is optional. Without one the code is still returned and there is nowhere to
    // store the number.
    EXPECT_EQ(db_oracle_to_zel_error(nullptr, 3113), -409);
}

TEST(DbMiscDate, SevenBytesToBrokenDownTimeAndBack) {
    struct Case {
        uint8_t bytes[7];
        int year, mon, mday, hour, min, sec, wday, yday;
    };
    // The first two bytes are century and year within the century, both plus 100; hour, minute and
    // second are stored plus one. So 120, 126 reads as 20 * 100 + 26 = 2026, which is tm_year 126,
    // and hour byte 17 means 16. Month and day are stored as they are, but tm_mon counts from 0.
    const Case cases[] = {
        {{120, 126, 12, 17, 17, 31, 60}, 126, 11, 17, 16, 30, 59, 4, 350},  // 2026-12-17 16:30:59
        {{120, 100, 1, 1, 1, 1, 1}, 100, 0, 1, 0, 0, 0, 6, 0},              // 2000-01-01 00:00:00
        {{120, 100, 2, 29, 24, 60, 60}, 100, 1, 29, 23, 59, 59, 2, 59},     // 2000-02-29 23:59:59
        {{119, 170, 1, 1, 1, 1, 1}, 70, 0, 1, 0, 0, 0, 4, 0},               // 1970-01-01
        {{199, 199, 12, 31, 24, 60, 60}, 8099, 11, 31, 23, 59, 59, 5, 364}, // 9999-12-31
        {{119, 100, 3, 1, 13, 1, 1}, 0, 2, 1, 12, 0, 0, 4, 59},             // 1900-03-01
    };
    for (const Case& c : cases) {
        struct tm t;
        db_dbms_to_zel_date(c.bytes, &t);
        EXPECT_EQ(t.tm_year, c.year);
        EXPECT_EQ(t.tm_mon, c.mon);
        EXPECT_EQ(t.tm_mday, c.mday);
        EXPECT_EQ(t.tm_hour, c.hour);
        EXPECT_EQ(t.tm_min, c.min);
        EXPECT_EQ(t.tm_sec, c.sec);
        EXPECT_EQ(t.tm_isdst, -1);
        EXPECT_EQ(t.tm_wday, c.wday) << c.year;
        EXPECT_EQ(t.tm_yday, c.yday) << c.year;
        uint8_t back[7];
        db_zel_date_to_dbms(&t, back);
        EXPECT_EQ(std::memcmp(back, c.bytes, 7), 0) << c.year;
        // The calendar agrees with the C library's.
        struct tm n = t;
        n.tm_isdst = 0;
        // Only years 1970 to 2999 are compared with the C library, so the 1900 and 9999 cases rest
        // on the table alone. timegm works in UTC, so the machine's time zone cannot shift the
        // day. It may also change its argument, hence the copy.
        if (c.year >= 70 && c.year < 1100) {
            time_t s = timegm(&n);
            struct tm u;
            gmtime_r(&s, &u);
            EXPECT_EQ(u.tm_wday, c.wday);
            EXPECT_EQ(u.tm_yday, c.yday);
        }
    }
}

TEST(DbMiscInfo, FixedAnswers) {
    EXPECT_STREQ(DB_dbms_get_name(), "Oracle");
    EXPECT_STREQ(DB_dbms_get_nlsenv(), "NLS_LANG");
    EXPECT_EQ(DB_dbms_get_properties(), 3604591);
    _DB_ConnectionRecord conn{};
    EXPECT_EQ(DB_dbms_is_case_sensitive(&conn), 0);

    LONG rules = 0;
    // Nonzero filling proves that the terminator is written: three separators and the terminator
    // use all four units.
    WCHAR sep[4] = {1, 1, 1, 1};
    EXPECT_EQ(DB_dbms_get_qualify_rules(&rules, sep), 0);
    EXPECT_EQ(rules, 53);
    EXPECT_EQ(std::u16string(sep), u" ..");
    EXPECT_EQ(DB_dbms_get_qualify_rules(nullptr, sep), -66);
    EXPECT_EQ(DB_dbms_get_qualify_rules(&rules, nullptr), -66);

    WCHAR name[8] = {u'X', 0};
    EXPECT_EQ(DB_database_get_current(&conn, name), 0);
    EXPECT_EQ(name[0], 0);
    LONG count = 5;
    // The pointer starts as a non-null dummy that must not be followed. It shows that an empty
    // list is reported by setting the pointer to null.
    WCHAR** list = reinterpret_cast<WCHAR**>(&count);
    EXPECT_EQ(DB_database_list(&conn, &count, &list), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(DB_database_use(&conn, u"OTHER"), -1008);
    EXPECT_EQ(DB_database_use(&conn, nullptr), -1008);

    LONG n = -1, size = -1;
    WCHAR table[DB_SHAPE_ATTR_COUNT][DB_SHAPE_ATTR_UNITS];
    // Filling the whole table first shows that the first unit of every row is cleared, even though
    // the number of names comes back as 0.
    for (auto& e : table)
        for (auto& u : e)
            u = u'Z';
    EXPECT_EQ(DB_dbms_shape_attr_name(&n, &size, table), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(size, 14);
    for (auto& e : table)
        EXPECT_EQ(e[0], 0);

    db_set_zel_id(&conn, 12);
    EXPECT_EQ(conn.zel_id, 12);
}

TEST(DbMiscInfo, FunctionAndKeywordLists) {
    struct Probe {
        int index;
        const char* text;
    };
    LONG count = 0;
    WCHAR** names = nullptr;
    // These checks are fatal because the probes below index the array and would read past its end
    // if the count were smaller.
    ASSERT_EQ(DB_dbms_get_function_name(&count, &names), 0);
    ASSERT_EQ(count, 57);
    // Position matters in this list, so entries reading NONE and the empty last one still take up
    // an index. That is why probes are made by index and the count includes them.
    const Probe functions[] = {
        {0, "UPPER"},  {11, "SOUNDEX"}, {12, "NONE"}, {13, "NONE"}, {17, "LN"},  {18, "NONE"},
        {23, "TRUNC"}, {30, "NONE"},    {31, "SIN"},  {36, "NONE"}, {37, "ABS"}, {44, "SUM"},
        {47, "CAST"},  {48, "USER"},    {49, "%"},    {50, "_"},    {51, "\""},  {52, "\""},
        {54, "NONE"},  {55, "ESCAPE"},  {56, ""}};
    for (const Probe& p : functions)
        EXPECT_EQ(std::u16string(names[p.index]), w(p.text)) << p.index;
    // The caller owns the result: each string is freed first and then the array that holds the
    // pointers. This must happen before names is reused for the keyword list, or the first list
    // would be lost.
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);

    ASSERT_EQ(DB_dbms_get_reserved_keyword_list(&count, &names), 0);
    ASSERT_EQ(count, 115);
    const Probe words[] = {{0, "ACCESS"},   {19, "CONNECT"}, {56, "MAXEXTENT"},
                           {75, "PCTFREE"}, {88, "SELECT"},  {114, "WITH"}};
    for (const Probe& p : words)
        EXPECT_EQ(std::u16string(names[p.index]), w(p.text)) << p.index;
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);

    // Each function is tried with one of its two output pointers null, and both answer -66.
    EXPECT_EQ(DB_dbms_get_function_name(&count, nullptr), -66);
    EXPECT_EQ(DB_dbms_get_reserved_keyword_list(nullptr, &names), -66);
}

} // namespace dbmisc_io_test
