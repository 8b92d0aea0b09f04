// Binary storage converted to LOB storage on the test cluster: a layer of
// the LONG RAW kind with a LONG RAW attribute column, and a table without a
// layer; the bytes of every value, read before and after, are the same. A
// versioned layer with a multiversion view: its adds table converts too and
// the view, made again, reads the converted rows.

#include <gtest/gtest.h>

#include <string>

#include <libpq-fe.h>

#include <cstring>

#include "LayerTestEnv.h"
#include "OraToPg.h"
#include "VersionedInstanceEnv.h"
#include "dbconvert.h"
#include "dboci.h"
#include "dbregistry_imv.h"
#include "dbs_registry.h"
#include "dbsetup_tables.h"
#include "zellayer.h"

using namespace insttest;

namespace {

// fid (or id) and the digest of its bytes, per row ("1:ab..,2:NULL").
std::string digests(const char* table, const char* key, const char* column) {
    return one((std::string("SELECT string_agg(") + key + " || ':' || coalesce(md5(" + column +
                "::bytea), 'NULL'), ',' ORDER BY " + key + ") FROM " + table)
                   .c_str());
}

int typeOf(Layer& c, const char16_t* table, const char16_t* column,
           const char16_t* owner = u"ZEL") {
    DB_COLUMN_PARAMS* columns = nullptr;
    int count = 0;
    int type = -1;
    if (db_oci_describe_all_columns(c.get(), owner, table, &columns, &count) != 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (std::u16string(columns[i].name) == column)
            type = columns[i].type;
    std::free(columns);
    return type;
}

// The rows of bob's view PARCELS_MV as a session of the instance owner sees
// them in the DEFAULT version: "id:state:digest" by row id.
std::string viewRows() {
    insttest::settle();
    PGconn* pg = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                          oratest::PgTestDb::get().database.c_str());
    PGresult* r = PQexec(pg, "SET search_path TO bob, oracompat, public; SELECT "
                             "coalesce(string_agg(objectid || ':' || zel_state_id || ':' || "
                             "coalesce(md5(photo::bytea), 'NULL'), ',' ORDER BY objectid), '') "
                             "FROM bob.parcels_mv");
    std::string out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                          ? PQgetvalue(r, 0, 0)
                          : std::string("<") + PQerrorMessage(pg) + ">";
    PQclear(r);
    PQfinish(pg);
    return out;
}

// The same rows read from the tables: the base rows not deleted in the
// lineage 0-1 of the DEFAULT version's state 1, and the adds rows of that
// lineage.
std::string lineageRows() {
    return one("SELECT coalesce(string_agg(objectid || ':' || st || ':' || coalesce(md5(photo::"
               "bytea), 'NULL'), ',' ORDER BY objectid), '') FROM (SELECT objectid, 0 AS st, "
               "photo FROM bob.parcels b WHERE NOT EXISTS (SELECT 1 FROM bob.d10 d WHERE "
               "d.zel_deletes_row_id = b.objectid AND d.zel_state_id = 0 AND d.deleted_at IN "
               "(0, 1)) UNION ALL SELECT objectid, zel_state_id, photo FROM bob.a10 a WHERE "
               "a.zel_state_id IN (0, 1) AND NOT EXISTS (SELECT 1 FROM bob.d10 d WHERE "
               "d.zel_deletes_row_id = a.objectid AND d.zel_state_id = a.zel_state_id AND "
               "d.deleted_at IN (0, 1))) v");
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
    ZE_REGINFO reg{};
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
    ZE_REGINFO docs{};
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

TEST(BinaryConversion, AVersionedLayerKeepsItsMultiversionViewOverTheConvertedRows) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    vertest::emptySchema();
    Layer c;
    ASSERT_TRUE(connectAs(c, "bob"));
    ASSERT_NO_FATAL_FAILURE(vertest::makeInstance(c));
    // Layer 3 on PARCELS (registration 10) in binary storage. The base rows
    // 1-5; state 1 changed row 2, deleted row 3 and added row 6; every row
    // with photo bytes of its own but row 4.
    ASSERT_NO_FATAL_FAILURE(vertest::parcelsLayer(c, "(2, 2, 1), (6, 6, 1)"));
    const char* sql[] = {
        "INSERT INTO PARCELS VALUES (2, 2)",
        "INSERT INTO PARCELS VALUES (3, 3)",
        "INSERT INTO PARCELS VALUES (4, 4)",
        "INSERT INTO PARCELS VALUES (5, 5)",
        "INSERT INTO D10 VALUES (0, 2, 1)",
        "INSERT INTO D10 VALUES (0, 3, 1)",
        "ALTER TABLE PARCELS ADD photo LONG RAW",
        "ALTER TABLE A10 ADD photo LONG RAW",
        "INSERT INTO VERSIONS VALUES ('DEFAULT', 'BOB', 1, 1, 1, NULL, NULL, NULL, NULL, "
        "SYSDATE)",
        "UPDATE TABLE_REGISTRY SET object_flags = 143, imv_view_name = 'PARCELS_MV' WHERE "
        "registration_id = 10",
    };
    for (const char* s : sql)
        ASSERT_EQ(as(c, s), 0) << s;
    ASSERT_TRUE(raw("UPDATE bob.parcels SET photo = decode(repeat(md5(objectid::text), "
                    "objectid::integer * 3), 'hex') WHERE objectid <> 4"));
    ASSERT_TRUE(raw("UPDATE bob.a10 SET photo = decode(repeat('c0ffee', objectid::integer * 11 + "
                    "zel_state_id::integer), 'hex')"));
    ASSERT_EQ(DB_instance_package_entries_make(c.get()), 0);
    db_transaction_commit(c.get());

    ZE_REGINFO reg{};
    reg.id = 10;
    std::memcpy(reg.owner, u"BOB", sizeof u"BOB");
    std::memcpy(reg.table, u"PARCELS", sizeof u"PARCELS");
    std::memcpy(reg.rowid_column, u"OBJECTID", sizeof u"OBJECTID");
    std::memcpy(reg.view_name, u"PARCELS_MV", sizeof u"PARCELS_MV");
    reg.flags = 143;
    reg.minimum_id = 1;
    ASSERT_EQ(DB_registered_table_create_imv_view(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    const std::string rows = lineageRows();
    ASSERT_EQ(viewRows(), rows);
    ASSERT_NE(rows.find("6:1:"), std::string::npos) << rows;

    _ZE_LayerRecord layer{};
    layer.layer_id = 3;
    ZES_wstrcpy(layer.owner, u"BOB");
    ZES_wstrcpy(layer.table, u"PARCELS");
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    layer.eflags = 0x1000000 | 0x4;
    LONG storage = 0;
    LONG attributes = 0, features = 0;
    ASSERT_EQ(DB_convert_binary_layer(c.get(), &layer, 1, &storage, &reg, &attributes, &features),
              0);
    EXPECT_EQ(storage, 0x10000000);
    EXPECT_EQ(attributes, 1);
    EXPECT_EQ(features, 1);
    for (const char16_t* table : {u"PARCELS", u"A10"})
        EXPECT_EQ(typeOf(c, table, u"PHOTO", u"BOB"), 113) << "table " << table[0];
    EXPECT_EQ(typeOf(c, u"F3", u"POINTS", u"BOB"), 113);
    EXPECT_EQ(typeOf(c, u"PARCELS_MV", u"PHOTO", u"BOB"), 113);
    // The same rows with the same bytes, through the view and its triggers.
    EXPECT_EQ(lineageRows(), rows);
    EXPECT_EQ(viewRows(), rows);
    EXPECT_EQ(one("SELECT string_agg(t.tgname, ',' ORDER BY t.tgname) FROM pg_trigger t JOIN "
                  "pg_class k ON k.oid = t.tgrelid JOIN pg_namespace n ON n.oid = k.relnamespace "
                  "WHERE n.nspname = 'bob' AND k.relname = 'parcels_mv'"),
              "v10_delete,v10_insert,v10_update");

    // A registered table without its layer converts back, its view made
    // again as well.
    ASSERT_EQ(DB_convert_binary_table(c.get(), nullptr, 2, &reg), 0);
    for (const char16_t* table : {u"PARCELS", u"A10", u"PARCELS_MV"})
        EXPECT_EQ(typeOf(c, table, u"PHOTO", u"BOB"), 24) << "table " << table[0];
    EXPECT_EQ(viewRows(), rows);
    vertest::release(c);
    db_oci_set_session_factory(nullptr);
}
