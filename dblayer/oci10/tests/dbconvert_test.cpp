// Binary storage converted to LOB storage on the test cluster: a layer of
// the LONG RAW kind with a LONG RAW attribute column, and a table without a
// layer; the bytes of every value, read before and after, are the same.

#include <gtest/gtest.h>

#include <string>

#include "LayerTestEnv.h"
#include "dbconvert.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "zellayer.h"

using namespace insttest;

namespace {

// fid (or id) and the digest of its bytes, per row ("1:ab..,2:NULL").
std::string digests(const char* table, const char* key, const char* column) {
    return one((std::string("SELECT string_agg(") + key + " || ':' || coalesce(md5(" + column +
                "::bytea), 'NULL'), ',' ORDER BY " + key + ") FROM " + table)
                   .c_str());
}

int typeOf(Layer& c, const char16_t* table, const char16_t* column) {
    DB_COLUMN_PARAMS* columns = nullptr;
    int count = 0;
    int type = -1;
    if (db_oci_describe_all_columns(c.get(), u"ZEL", table, &columns, &count) != 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (std::u16string(columns[i].name) == column)
            type = columns[i].type;
    std::free(columns);
    return type;
}

} // namespace

TEST(BinaryConversion, ALayerAndATableKeepEveryValueInTheirNewColumns) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    roadsLayer(c);
    ASSERT_FALSE(HasFatalFailure());
    // 250 features (ranges 1-100, 101-200, 201-300) with points of many
    // lengths, one without; the business table with a LONG RAW column.
    ASSERT_EQ(featuresOfLayer1(250), 0);
    ASSERT_TRUE(
        raw("UPDATE zel.f1 SET points = decode(repeat(md5(fid::text), (fid % 40)::integer), 'hex') "
            "WHERE fid <> 7"));
    ASSERT_EQ(as(c, "ALTER TABLE roads ADD photo LONG RAW"), 0);
    ASSERT_TRUE(
        raw("INSERT INTO zel.roads SELECT 'road ' || i, i, decode(repeat('0a1b', i::integer), "
            "'hex') FROM generate_series(1, 30) i"));
    ASSERT_TRUE(raw("UPDATE zel.roads SET photo = NULL WHERE shape = 3"));
    const std::string points = digests("zel.f1", "fid", "points");
    const std::string photos = digests("zel.roads", "shape", "photo");
    EXPECT_EQ(typeOf(c, u"F1", u"POINTS"), 24);
    EXPECT_EQ(typeOf(c, u"ROADS", u"PHOTO"), 24);

    _ZE_LayerRecord layer{};
    layer.layer_id = 1;
    ZES_wstrcpy(layer.owner, u"ZEL");
    ZES_wstrcpy(layer.table, u"ROADS");
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    layer.eflags = 0x1000000 | 0x4;
    _ZE_Registration reg{};
    reg.id = 1;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"ROADS");
    LONG storage = 0;
    LONG attributes = 0, features = 0;
    ASSERT_EQ(DB_convert_binary_layer(c.get(), &layer, 1, &storage, &reg, &attributes, &features),
              0);
    EXPECT_EQ(storage, 0x10000000);
    EXPECT_EQ(attributes, 1);
    EXPECT_EQ(features, 1);
    EXPECT_EQ(typeOf(c, u"F1", u"POINTS"), 113);
    EXPECT_EQ(typeOf(c, u"ROADS", u"PHOTO"), 113);
    EXPECT_EQ(digests("zel.f1", "fid", "points"), points);
    EXPECT_EQ(digests("zel.roads", "shape", "photo"), photos);
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'zel' AND "
                  "table_name IN ('f1__bc', 'roads__bc')"),
              "0");

    // Nothing is left to convert.
    layer.eflags = 0x10000000 | 0x4;
    attributes = features = 0;
    EXPECT_EQ(DB_convert_binary_layer(c.get(), &layer, 1, &storage, &reg, &attributes, &features),
              -308);

    // A table without a layer; and the layer back: its feature table's
    // points become LONG RAW again with the same bytes.
    startWithout({"TABLE zel.cv_docs"});
    ASSERT_EQ(as(c, "CREATE TABLE cv_docs (id INTEGER, body LONG RAW)"), 0);
    ASSERT_TRUE(raw("INSERT INTO zel.cv_docs SELECT i, decode(repeat('ff00', i * 7), 'hex') FROM "
                    "generate_series(1, 12) i"));
    const std::string bodies = digests("zel.cv_docs", "id", "body");
    _ZE_Registration docs{};
    docs.id = 2;
    ZES_wstrcpy(docs.owner, u"ZEL");
    ZES_wstrcpy(docs.table, u"CV_DOCS");
    ASSERT_EQ(DB_convert_binary_table(c.get(), nullptr, 1, &docs), 0);
    EXPECT_EQ(typeOf(c, u"CV_DOCS", u"BODY"), 113);
    EXPECT_EQ(digests("zel.cv_docs", "id", "body"), bodies);
    attributes = features = 0;
    EXPECT_EQ(DB_convert_binary_layer(c.get(), &layer, 2, &storage, &reg, &attributes, &features),
              0);
    EXPECT_EQ(features, 1);
    EXPECT_EQ(typeOf(c, u"F1", u"POINTS"), 24);
    EXPECT_EQ(digests("zel.f1", "fid", "points"), points);
}
