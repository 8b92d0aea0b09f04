// What a client learns of the database behind its connection: the names of
// its SQL functions under the engine's function codes, its reserved words,
// and the names by which a statement reads a shape's attributes (the
// minimum x of each shape, read back through a statement that names it).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelTestProduct.h"
#include "zelconninfo.h"
#include "zelschemaapi.h"

namespace cldbmsnames {

const char16_t* const kTable = u"cl_dbmsn";

class ClDbmsNames : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ZE_table_deleteW(c_, kTable);
        const ZE_COLUMN_DEFW defs[] = {
            zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
            zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1),
        };
        ASSERT_EQ(ZE_table_createW(c_, kTable, 2, defs, nullptr), 0);
    }
    void TearDown() override {
        if (c_ != nullptr)
            ZE_table_deleteW(c_, kTable);
        ClStreamFixture::TearDown();
    }
    std::vector<std::u16string> keywords() {
        LONG count = 0;
        WCHAR** words = nullptr;
        EXPECT_EQ(ZE_connection_get_keyword_infoW(c_, &count, &words), 0);
        std::vector<std::u16string> all;
        for (LONG i = 0; i < count; ++i)
            all.emplace_back(words[i]);
        ZE_connection_free_keyword_infoW(count, words);
        return all;
    }
};

TEST_F(ClDbmsNames, FunctionsWordsAndShapeAttributesAreTheDatabasesOwn) {
    const bool db2 = zelproduct::onDb2();
    // Functions by code: a code the database lacks answers -1008, a code
    // past the last -1009.
    struct Code {
        LONG id;
        const char16_t* oracle;
        const char16_t* db2;
    };
    const Code codes[] = {{0, u"UPPER", u"UPPER"},   {5, u"LENGTHB", nullptr},
                          {9, u"SUBSTR", u"SUBSTR"}, {10, u"SUBSTRB", nullptr},
                          {17, u"LN", u"LN"},        {19, u"LOG", nullptr},
                          {55, u"ESCAPE", u"ESCAPE"}};
    for (const Code& k : codes) {
        WCHAR name[ZE_NAME_LEN] = {0};
        const char16_t* want = db2 ? k.db2 : k.oracle;
        const int rc = ZE_connection_get_sql_infoW(c_, k.id, name);
        if (want == nullptr) {
            EXPECT_EQ(rc, -1008) << k.id;
        } else {
            ASSERT_EQ(rc, 0) << k.id;
            EXPECT_EQ(std::u16string(name), want) << k.id;
        }
    }
    WCHAR name[ZE_NAME_LEN] = {0};
    EXPECT_EQ(ZE_connection_get_sql_infoW(c_, 57, name), -1009);

    // Reserved words: the database's own.
    const std::vector<std::u16string> words = keywords();
    auto has = [&](const char16_t* w) {
        return std::find(words.begin(), words.end(), std::u16string(w)) != words.end();
    };
    EXPECT_TRUE(has(u"SELECT"));
    EXPECT_TRUE(has(u"TABLE"));
    EXPECT_EQ(has(u"VARCHAR2"), !db2);
    EXPECT_EQ(has(u"ROWNUM"), !db2);
    EXPECT_EQ(has(u"FETCH"), true);
    EXPECT_EQ(has(u"DB2SQL"), db2);

    // A shape attribute's name, as a statement of the database names it.
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000000), 0);
    ASSERT_NO_FATAL_FAILURE(createSquaresLayer(kTable, ref));
    ASSERT_NO_FATAL_FAILURE(insertSquares(kTable, ref, 5));
    ZE_coordref_free(ref);
    WCHAR attr[ZE_LAYER_ATTR_NAME_LEN] = {0};
    ASSERT_EQ(ZE_layer_shape_attribute_nameW(c_, kTable, u"shape", 2, attr), 0);
    // DB2 names the extender's function of the column; Oracle the feature
    // table's column, joined under the spatial column's name.
    EXPECT_EQ(std::u16string(attr), db2 ? u"DB2GSE.ST_MinX(shape)" : u"SHAPE.EMINX");
    if (!db2)
        return; // (read in the layer tests of the feature table)
    const std::u16string sql = u"SELECT min(" + std::u16string(attr) + u") FROM cl_dbmsn";
    ZE_STREAM s = select(sql.c_str());
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    LFLOAT minx = 0;
    ASSERT_EQ(ZE_stream_get_double(s, 1, &minx), 0);
    EXPECT_NEAR(minx, -109.9, 1e-6);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // Every attribute's name is a function of the database that a condition
    // calls: the squares have points, an entity, an envelope, an area and a
    // length, and no z, measures or annotation.
    for (LONG code = 0; code <= 12; ++code) {
        SCOPED_TRACE("attribute " + std::to_string(code));
        ASSERT_EQ(ZE_layer_shape_attribute_nameW(c_, kTable, u"shape", code, attr), 0);
        const std::u16string ids =
            u"SELECT id FROM cl_dbmsn WHERE " + std::u16string(attr) + u" IS NOT NULL";
        ZE_STREAM q = select(ids.c_str());
        int rows = 0, rc = 0;
        while ((rc = ZE_stream_fetch(q)) == 0)
            ++rows;
        EXPECT_EQ(rc, ZE_FINISHED);
        EXPECT_EQ(rows, code >= 6 && code != 10 && code != 11 ? 0 : 5);
        EXPECT_EQ(ZE_stream_free(q), 0);
    }
    // The entity of an area and the point count of a closed square.
    for (const auto& [code, value] : {std::pair<LONG, LONG>{1, 8}, {0, 5}}) {
        ASSERT_EQ(ZE_layer_shape_attribute_nameW(c_, kTable, u"shape", code, attr), 0);
        const std::u16string sql = u"SELECT min(" + std::u16string(attr) + u"), max(" +
                                   std::u16string(attr) + u") FROM cl_dbmsn";
        ZE_STREAM q = select(sql.c_str());
        ASSERT_EQ(ZE_stream_fetch(q), 0);
        LONG low = -1, high = -1;
        EXPECT_EQ(ZE_stream_get_integer(q, 1, &low), 0);
        EXPECT_EQ(ZE_stream_get_integer(q, 2, &high), 0);
        EXPECT_EQ(low, value) << code;
        EXPECT_EQ(high, value) << code;
        EXPECT_EQ(ZE_stream_free(q), 0);
    }
}

} // namespace cldbmsnames
