// The value buffers of the cursor and the error functions: the mapping of
// engine column types to field types, the text buffers, the typed reads,
// and which engine codes count as a lost connection.

#include <gtest/gtest.h>

#include "COruDate.h"
#include "COruUString.h"
#include "CZelCursorImpl.h"
#include "CZelValue.h"
#include "zelerrors.h"

TEST(CZelValue, EngineTypesMapToTheirFieldTypes) {
    const struct {
        int zel, field;
    } cases[] = {{1, 5},   {2, 4},   {3, 6},   {4, 8},   {5, 12},  {6, 2005},
                 {7, 91},  {8, -98}, {9, 56},  {10, 56}, {11, 56}, {12, 12},
                 {13, 13}, {14, 12}, {15, 15}, {0, 56},  {16, 56}, {-1, 56}};
    for (const auto& c : cases)
        EXPECT_EQ(CZelValue::getORUtypeFromZELtype(c.zel), c.field) << "engine type " << c.zel;
}

TEST(CZelValue, TextBuffersKeepTheirSizeWhileTheTypeStays) {
    const struct {
        int type;
        long size;
        int field;
        size_t units;
    } cases[] = {
        {5, 21, 12, 21},                   // a string column of 20 and its end mark
        {14, 11, 12, 11}, {12, 5, 12, 40}, // a UUID's text whatever the column says
        {9, 0, 56, 0},                     // rasters are not read
        {2, 0, 4, 0},
    };
    for (const auto& c : cases) {
        CZelValue v;
        v.setZELType(c.type, c.size);
        EXPECT_EQ(v.getFieldType(), c.field) << c.type;
        EXPECT_EQ(v.textCapacity(), c.units) << c.type;
    }
    CZelValue v;
    v.setZELType(5, 21);
    v.setZELType(5, 40);
    EXPECT_EQ(v.textCapacity(), 21u);
    v.setZELType(4, 0);
    EXPECT_EQ(v.textCapacity(), 0u);
    EXPECT_EQ(v.getFieldType(), 8);
}

TEST(CZelValue, TypedReadsNeedTheTypeAndAPresentValue) {
    CZelValue rowId;
    rowId.setZELTypeToRowID();
    EXPECT_EQ(rowId.getFieldType(), -99);
    CZelValue small;
    small.setZELType(1, 0);
    long l = 7;
    short s = 9;
    double d = 3;
    // Nothing present yet.
    EXPECT_EQ(rowId.getValue(l), 0);
    rowId.setIndicator(CZelValue::kPresent);
    small.setIndicator(CZelValue::kPresent);
    EXPECT_EQ(rowId.getValue(l), 1);
    EXPECT_EQ(small.getValue(l), 0) << "a 16-bit value read as 32 bits";
    EXPECT_EQ(small.getValue(s), 1);
    EXPECT_EQ(small.getValue(d), 0);
    small.setIndicator(CZelValue::kNull);
    EXPECT_EQ(small.getValue(s), 0);
}

TEST(ZelErrors, OnlyALostConnectionIsFatal) {
    for (long code : {-10L, -92L, -409L})
        EXPECT_TRUE(isZELErrorFatal(code)) << code;
    for (long code : {0L, -4L, -42L, -51L, -188L, -1004L, -1L})
        EXPECT_FALSE(isZELErrorFatal(code)) << code;
}

TEST(ZelErrors, TextsOfEngineCodes) {
    // An invalid where clause keeps the offending text inside the message.
    COruUString text("NAME === 'x'");
    getZELErrorMsg("ZE_stream_query_with_info", -42, text);
    EXPECT_NE(text.toUTF8().find("NAME === 'x'"), std::string::npos) << text.toUTF8();
    // Any other code: the call's name and the engine's own text.
    COruUString other("kept");
    getZELErrorMsg("ZE_stream_fetch", -10, other);
    EXPECT_NE(other.toUTF8().find("ZE_stream_fetch"), std::string::npos) << other.toUTF8();
    EXPECT_EQ(other.toUTF8().find("kept"), std::string::npos);
    EXPECT_FALSE(zelErrorText(-10).isEmpty());
    // The database's message is only read for database failures; the text
    // stays otherwise, and when it cannot be read.
    for (long code : {-10L, -4L, 0L, -42L}) {
        COruUString same("unchanged");
        getExtendedZELerror(code, same, nullptr, nullptr);
        EXPECT_EQ(same.toUTF8(), "unchanged") << code;
    }
}

TEST(CZelCursorImpl, WhereClausesForTheDatabaseBehindTheEngine) {
    const struct {
        int dbms, format;
    } formats[] = {{2, 2}, {3, 3}, {4, 4}, {8, 4}, {5, 5}, {6, 6}, {1, 1}, {7, 1}, {-1, 1}};
    for (const auto& f : formats)
        EXPECT_EQ(DBMSIDToDateFormatID(f.dbms), f.format) << f.dbms;
    const struct {
        const char* in;
        const char* out;
    } clauses[] = {
        {"NAME like 'A%'", "NAME lk 'A*'"},
        {"NAME LIKE '%b%' AND X = 1", "NAME lk '*b*' AND X = 1"},
        {"NAME Like 'A%'", "NAME Like 'A*'"},
        {"UNLIKE = 2", "UNLIKE = 2"},
        {"", ""},
    };
    for (const auto& c : clauses)
        EXPECT_EQ(convert2ZELforCovr(COruUString(c.in)).toUTF8(), c.out) << c.in;
}
