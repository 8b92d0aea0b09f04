// Engine column types and DB2 types, both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Db2Cli.h"
#include "dbcoltype.h"
#include "dbconn.h"
#include "zel_schema.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Gathers the return code and the three outputs of one db_map_dbms_to_zel_type call, so that a
// case can check them together.
struct Described {
    int rc;
    ZE_COLUMN_DEFW def;
    int32_t bytes;
    int16_t ctype;
};

// Describes a column named COL with one size passed for both size arguments, and with null for the
// last two. The result starts zeroed, so an output that a refused type leaves unwritten reads as 0
// instead of stack garbage.
Described dctDescribe(_DB_ConnectionRecord* conn, int16_t sql_type, int32_t size, int16_t scale,
                      int16_t nullable = 1) {
    Described d{};
    d.rc = db_map_dbms_to_zel_type(conn, u"COL", sql_type, size, size, scale, nullable, &d.def,
                                   &d.bytes, &d.ctype, nullptr, nullptr);
    return d;
}

TEST(Db2ColType, DescribedTypesToEngineTypes) {
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    // Needed for the ZE_INT64_TYPE rows of the table. The end of the test clears the flag and
    // expects doubles for the same columns.
    conn->int64_types = 1;
    struct Case {
        int16_t sql_type;
        int32_t size;
        int16_t scale;
        LONG engine_type;
        LONG engine_size;
        int32_t bytes;
        int16_t ctype;
    };
    // Strings expect one unit more than their size, so VARCHAR 20 gives 21, while LOB types expect
    // 60000 whatever their size. The decimals sit on the edges of the ranges: at scale 0, size 4
    // is a 16-bit integer, 9 a 32-bit one, 10 and 18 are 64-bit and 19 is a double. With a scale,
    // size 6 still fits a float and 7 needs a double. Dates report engine size 0, and their buffer
    // length follows the C type.
    const Case cases[] = {
        {SQL_VARCHAR, 20, 0, ZE_STRING_TYPE, 20, 21, SQL_C_WCHAR},
        {SQL_CHAR, 8, 0, ZE_STRING_TYPE, 8, 9, SQL_C_WCHAR},
        {SQL_LONGVARCHAR, 100, 0, ZE_STRING_TYPE, 100, 101, SQL_C_WCHAR},
        {SQL_CLOB, 4096, 0, ZE_CLOB_TYPE, 4096, 60000, SQL_C_WCHAR},
        {SQL_WVARCHAR, 30, 0, ZE_NSTRING_TYPE, 30, 31, SQL_C_WCHAR},
        {SQL_VARGRAPHIC, 30, 0, ZE_NSTRING_TYPE, 30, 31, SQL_C_WCHAR},
        {SQL_GRAPHIC, 4, 0, ZE_NSTRING_TYPE, 4, 5, SQL_C_WCHAR},
        {SQL_DBCLOB, 1000, 0, ZE_NCLOB_TYPE, 1000, 60000, SQL_C_WCHAR},
        {SQL_WLONGVARCHAR, 1000, 0, ZE_NCLOB_TYPE, 1000, 60000, SQL_C_WCHAR},
        {SQL_LONGVARGRAPHIC, 1000, 0, ZE_NCLOB_TYPE, 1000, 60000, SQL_C_WCHAR},
        {SQL_DECIMAL, 4, 0, ZE_INT16_TYPE, 4, 2, SQL_C_SHORT},
        {SQL_DECIMAL, 9, 0, ZE_INT32_TYPE, 9, 4, SQL_C_LONG},
        {SQL_NUMERIC, 10, 0, ZE_INT64_TYPE, 10, 8, SQL_C_SBIGINT},
        {SQL_DECIMAL, 18, 0, ZE_INT64_TYPE, 18, 8, SQL_C_SBIGINT},
        {SQL_DECIMAL, 19, 0, ZE_FLOAT64_TYPE, 19, 8, SQL_C_DOUBLE},
        {SQL_DECIMAL, 6, 2, ZE_FLOAT32_TYPE, 6, 4, SQL_C_FLOAT},
        {SQL_DECIMAL, 7, 2, ZE_FLOAT64_TYPE, 7, 8, SQL_C_DOUBLE},
        {SQL_REAL, 24, 0, ZE_FLOAT64_TYPE, 24, 8, SQL_C_DOUBLE},
        {SQL_SMALLINT, 5, 0, ZE_INT16_TYPE, 5, 2, SQL_C_SHORT},
        {SQL_INTEGER, 10, 0, ZE_INT32_TYPE, 10, 4, SQL_C_LONG},
        {SQL_BIGINT, 19, 0, ZE_INT64_TYPE, 19, 8, SQL_C_SBIGINT},
        {SQL_DOUBLE, 15, 0, ZE_FLOAT64_TYPE, 15, 8, SQL_C_DOUBLE},
        {SQL_FLOAT, 15, 0, ZE_FLOAT64_TYPE, 15, 8, SQL_C_DOUBLE},
        {SQL_TYPE_DATE, 10, 0, ZE_DATE_TYPE, 0, 6, SQL_C_DATE},
        {SQL_TIME, 8, 0, ZE_DATE_TYPE, 0, 6, SQL_C_TIME},
        {SQL_TYPE_TIMESTAMP, 26, 6, ZE_DATE_TYPE, 0, 16, SQL_C_TIMESTAMP},
        {SQL_BLOB, 1048576, 0, ZE_BLOB_TYPE, 1048576, 60000, SQL_C_BINARY},
        {SQL_VARBINARY, 200, 0, ZE_BLOB_TYPE, 200, 60000, SQL_C_BINARY},
    };
    for (const Case& c : cases) {
        const Described d = dctDescribe(conn.get(), c.sql_type, c.size, c.scale);
        // A failed mapping ends the test here, since the fields compared below would mean nothing.
        ASSERT_EQ(d.rc, 0) << c.sql_type;
        EXPECT_EQ(d.def.zel_type, c.engine_type) << c.sql_type << " " << c.size;
        EXPECT_EQ(d.def.size, c.engine_size) << c.sql_type;
        EXPECT_EQ(d.bytes, c.bytes) << c.sql_type;
        EXPECT_EQ(d.ctype, c.ctype) << c.sql_type;
        EXPECT_EQ(std::u16string(d.def.column_name), u"COL");
        EXPECT_EQ(d.def.nulls_allowed, 1);
    }
    // The scale comes back as the decimal digits, and on the next line a nullable argument of 0
    // reaches nulls_allowed.
    EXPECT_EQ(dctDescribe(conn.get(), SQL_DECIMAL, 7, 2).def.decimal_digits, 2);
    EXPECT_EQ(dctDescribe(conn.get(), SQL_INTEGER, 10, 0, 0).def.nulls_allowed, 0);

    // A client without 64-bit integers gets doubles.
    conn->int64_types = 0;
    EXPECT_EQ(dctDescribe(conn.get(), SQL_DECIMAL, 18, 0).def.zel_type, ZE_FLOAT64_TYPE);
    EXPECT_EQ(dctDescribe(conn.get(), SQL_BIGINT, 19, 0).def.zel_type, ZE_FLOAT64_TYPE);
    // Only the engine type falls back to a double. The bound C type stays a 64-bit integer, so
    // code that fetches such a column must still expect an integer in the buffer.
    EXPECT_EQ(dctDescribe(conn.get(), SQL_BIGINT, 19, 0).ctype, SQL_C_SBIGINT);

    // Types without an engine type.
    for (int16_t t : {SQL_BIT, SQL_TINYINT, SQL_GUID, int16_t(-360)})
        EXPECT_EQ(dctDescribe(conn.get(), t, 1, 0).rc, -55) << t;
}

TEST(Db2ColType, EngineTypesToBuffers) {
    struct Case {
        LONG type;
        LONG size;
        int rc;
        int32_t bytes;
        int16_t ctype;
    };
    // The sizing here differs from the describe direction in places. An NSTRING of 20 needs 84
    // bytes, which is (20 + 1) * 4, while a STRING of 20 needs 21. A CLOB is bound as SQL_C_CHAR,
    // and a date takes the 16-byte timestamp form. The last three rows are refused with -53.
    const Case cases[] = {
        {ZE_INT16_TYPE, 4, 0, 2, SQL_C_SHORT},
        {ZE_INT32_TYPE, 9, 0, 4, SQL_C_LONG},
        {ZE_FLOAT32_TYPE, 6, 0, 4, SQL_C_FLOAT},
        {ZE_FLOAT64_TYPE, 15, 0, 8, SQL_C_DOUBLE},
        {ZE_STRING_TYPE, 20, 0, 21, SQL_C_WCHAR},
        {ZE_BLOB_TYPE, 0, 0, 60000, SQL_C_BINARY},
        {ZE_DATE_TYPE, 0, 0, 16, SQL_C_TIMESTAMP},
        {ZE_SHAPE_TYPE, 0, 0, 4, SQL_C_BINARY},
        {ZE_RASTER_TYPE, 0, 0, 4, SQL_C_LONG},
        {ZE_XML_TYPE, 0, 0, 4, SQL_C_LONG},
        {ZE_INT64_TYPE, 19, 0, 8, SQL_C_SBIGINT},
        {ZE_UUID_TYPE, 38, 0, 39, SQL_C_WCHAR},
        {ZE_CLOB_TYPE, 4096, 0, 60000, SQL_C_CHAR},
        {ZE_NSTRING_TYPE, 20, 0, 84, SQL_C_WCHAR},
        {ZE_NCLOB_TYPE, 0, -53, 0, 0},
        {0, 0, -53, 0, 0},
        {16, 0, -53, 0, 0},
    };
    for (const Case& c : cases) {
        ZE_COLUMNINFO column;
        // Only the type and the size are filled in, so the mapping sees zeros in the rest of the
        // record.
        std::memset(&column, 0, sizeof column);
        column.column_type = c.type;
        column.size = c.size;
        // Both outputs are reset for each case, because the refused types are expected to leave 0
        // in them.
        int32_t bytes = 0;
        int16_t ctype = 0;
        EXPECT_EQ(db_map_dbtype_and_dbsize(column, &bytes, &ctype), c.rc) << c.type;
        EXPECT_EQ(bytes, c.bytes) << c.type;
        EXPECT_EQ(ctype, c.ctype) << c.type;
    }
}

TEST(Db2ColType, DatesBothWays) {
    // A leap day, so the derived fields are tested where they are easy to get wrong: the year is
    // 2024 - 1900 = 124, February is month 1, and the day of the year is 31 + 29 - 1 = 59.
    SQL_TIMESTAMP_STRUCT ts{2024, 2, 29, 13, 45, 30, 123456000};
    struct tm t;
    db_dbms_to_zel_date(&ts, &t, SQL_C_TIMESTAMP);
    EXPECT_EQ(t.tm_year, 124);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_mday, 29);
    EXPECT_EQ(t.tm_hour, 13);
    EXPECT_EQ(t.tm_sec, 30);
    EXPECT_EQ(t.tm_wday, 4); // a Thursday
    EXPECT_EQ(t.tm_yday, 59);
    // In the C library a negative value means that daylight saving is undecided.
    EXPECT_EQ(t.tm_isdst, -1);
    SQL_TIMESTAMP_STRUCT back{};
    db_zel_date_to_dbms(&t, &back, SQL_C_TIMESTAMP);
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.minute, 45);
    // struct tm has no field below the second, so the 123456000 of the source is lost on the way
    // and comes back as 0.
    EXPECT_EQ(back.fraction, 0u);

    SQL_TIME_STRUCT time{7, 8, 9};
    db_dbms_to_zel_date(&time, &t, SQL_C_TIME);
    // The three fields are packed into one number, so 7:08:09 reads as 70809.
    EXPECT_EQ(t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec, 70809);
    // t still holds the 2024 date of the conversion above, so zeros here show that a time without
    // a date clears those fields as well.
    EXPECT_EQ(t.tm_year + t.tm_mday + t.tm_wday + t.tm_yday, 0);

    SQL_DATE_STRUCT date{1999, 12, 31};
    db_dbms_to_zel_date(&date, &t, SQL_C_DATE);
    // Packed the same way with the offsets of struct tm: year 99, month 11 and day 31 give 991131.
    EXPECT_EQ(t.tm_year * 10000 + t.tm_mon * 100 + t.tm_mday, 991131);
    EXPECT_EQ(t.tm_hour, 0);
    // 1999 has 365 days, so its last day has the zero-based index 364.
    EXPECT_EQ(t.tm_yday, 364);
}

TEST(Db2ColType, PseudoColumns) {
    struct Case {
        const char16_t* text;
        int rc;
        LONG type;
        LONG size;
        BOOL nullable;
        int32_t bytes;
        int16_t ctype;
    };
    // Names match in any case. The x minimum is not nullable, while the z minimum and the area
    // are. NAME is an ordinary column and must be refused with -1.
    const Case cases[] = {
        {u"ZelNumPoints(SHAPE)", 0, ZE_INT32_TYPE, 10, 0, 4, SQL_C_LONG},
        {u"zelgeomtype(shape)", 0, ZE_INT32_TYPE, 10, 0, 4, SQL_C_LONG},
        {u"ST_MinX(SHAPE)", 0, ZE_FLOAT64_TYPE, 19, 0, 8, SQL_C_DOUBLE},
        {u"ST_MinZ(SHAPE)", 0, ZE_FLOAT64_TYPE, 19, 1, 8, SQL_C_DOUBLE},
        {u"ST_AREA(SHAPE)", 0, ZE_FLOAT64_TYPE, 19, 1, 8, SQL_C_DOUBLE},
        {u"ZelAnnotation(SHAPE)", 0, ZE_STRING_TYPE, 256, 1, 256, SQL_C_CHAR},
        {u"NAME", -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ZE_COLUMN_DEFW def{};
        int32_t bytes = 0, pseudo = 0;
        int16_t ctype = 0;
        // Narrows the name unit by unit for the failure messages, which is enough for the plain
        // ASCII names used here.
        const std::string label(c.text, c.text + ZES_wstrlen(c.text));
        ASSERT_EQ(db_describe_pseudo_shape_columns(c.text, &def, &bytes, &ctype, &pseudo), c.rc)
            << label;
        // The yes-or-no test must agree with the describe call, both for the known names and for
        // NAME.
        EXPECT_EQ(db_column_is_shape_attribute(c.text), c.rc == 0 ? 1 : 0) << label;
        if (c.rc != 0)
            continue;
        EXPECT_EQ(def.zel_type, c.type) << label;
        EXPECT_EQ(def.size, c.size) << label;
        EXPECT_EQ(def.nulls_allowed, c.nullable) << label;
        EXPECT_EQ(bytes, c.bytes) << label;
        EXPECT_EQ(ctype, c.ctype) << label;
        EXPECT_EQ(def.row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
        EXPECT_EQ(pseudo, 1);
    }
    EXPECT_STREQ(db_pseudo_shape_column_name(2), "ST_MinX");
    // An index without a name answers null, so a caller can use null as the end of the list.
    EXPECT_EQ(db_pseudo_shape_column_name(13), nullptr);

    auto conn = std::make_unique<_DB_ConnectionRecord>();
    ZE_COLUMN_DEFW def{};
    int32_t bytes = 0;
    int16_t ctype = 0;
    // The type of this column follows the connection's int64_types flag: a double while it is 0, a
    // 64-bit integer once it is 1. The C type checked here is a 64-bit integer even in the double
    // case.
    ZES_wstrcpy(def.column_name, u"ZEL_STATE_ID");
    db_set_zel_col_info(conn.get(), &def, &bytes, &ctype);
    EXPECT_EQ(def.zel_type, ZE_FLOAT64_TYPE);
    EXPECT_EQ(bytes, 8);
    EXPECT_EQ(ctype, SQL_C_SBIGINT);
    conn->int64_types = 1;
    db_set_zel_col_info(conn.get(), &def, &bytes, &ctype);
    EXPECT_EQ(def.zel_type, ZE_INT64_TYPE);
    ZES_wstrcpy(def.column_name, u"ZE_ROW_ID");
    db_set_zel_col_info(conn.get(), &def, &bytes, &ctype);
    EXPECT_EQ(def.zel_type, ZE_INT32_TYPE);
    EXPECT_EQ(def.size, 10);
    EXPECT_EQ(ctype, SQL_C_LONG);
    EXPECT_EQ(def.nulls_allowed, 0);
    ZES_wstrcpy(def.column_name, u"OTHER");
    // A type is planted first, so that the check below can tell an untouched definition from one
    // that was overwritten.
    def.zel_type = ZE_BLOB_TYPE;
    db_set_zel_col_info(conn.get(), &def, &bytes, &ctype);
    EXPECT_EQ(def.zel_type, ZE_BLOB_TYPE);
}

} // namespace
