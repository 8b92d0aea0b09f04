// Objects, LOBs, DBMS information and utilities of the Oracle database layer
// against the test database: what the rows hold after the layer wrote them,
// and what the layer reads back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "DbTestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbmisc_io.h"
#include "dbobject.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zellayer.h"
#include "zelwire.h"

namespace dbobject_db_test {

using dbtest::LayerConn;

// Runs one statement of the layer (DDL or DML): 0 or its engine code.
int run(LayerConn& c, const std::string& sql) {
    std::u16string w = oradrv::toUtf16(sql);
    return db_execute_ddlsql(c.get(), w.c_str(), 1, DB_EXEC_DEFAULT);
}

// The rows of a one-column query, as text (UTF-16 defines of 200 bytes).
std::vector<std::u16string> texts(LayerConn& c, const std::string& sql) {
    std::vector<std::u16string> out;
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.ndfn_cols = 1;
    std::u16string w = oradrv::toUtf16(sql);
    WCHAR buf[101] = {};
    int16_t ind = 0;
    uint16_t len = 0;
    EXPECT_EQ(db_sda_prepare_stmt(&sda, w.c_str()), 0) << sql;
    EXPECT_EQ(db_sda_define_by_pos(&sda, 1, buf, 200, 1, &ind, &len, nullptr), 0);
    int rc = db_sda_execute_and_fetch(&sda, 1);
    while (rc == 0) {
        out.push_back(ind == -1 ? u"<null>" : std::u16string(buf, len / 2));
        rc = db_sda_fetch(&sda, 1);
    }
    EXPECT_EQ(rc, 1403) << sql;
    db_sda_free(&sda);
    return out;
}

// Four column definitions of these names and types (nothing else set).
void nameColumns(ZE_COLUMN_DEFW (&cols)[4], const char16_t* const* names, const LONG* types) {
    for (int i = 0; i < 4; ++i) {
        std::char_traits<char16_t>::copy(cols[i].column_name, names[i],
                                         std::char_traits<char16_t>::length(names[i]) + 1);
        cols[i].zel_type = types[i];
    }
}

// A row's LOB columns through locators: the statement stays open while the
// locators are used.
struct LobRow {
    DB_SDA_DEF sda;
    OCILobLocator* blob = nullptr;
    OCILobLocator* clob = nullptr;
    LobRow(LayerConn& c, int id) {
        db_sda_init(c.get(), &sda);
        sda.ndfn_cols = 2;
        db_oci_LOB_alloc_descriptor(c.get(), &blob);
        db_oci_LOB_alloc_descriptor(c.get(), &clob);
        std::u16string sql = oradrv::toUtf16(
            "SELECT B, C FROM LOBT WHERE ID = " + std::to_string(id) + " FOR UPDATE");
        EXPECT_EQ(db_sda_prepare_stmt(&sda, sql.c_str()), 0);
        define(1, &blob, oradrv::ext::BLOB);
        define(2, &clob, oradrv::ext::CLOB);
        EXPECT_EQ(db_sda_execute_and_fetch(&sda, 1), 0);
    }
    // Through the layer's own define: a BLOB or CLOB define takes locators.
    void define(int pos, OCILobLocator** lob, uint16_t type) {
        ASSERT_EQ(db_sda_define_by_pos(&sda, pos, lob, sizeof(OCILobLocator*), type, nullptr,
                                       nullptr, nullptr),
                  0);
    }
    ~LobRow() {
        db_oci_LOB_free_descriptor(&blob);
        db_oci_LOB_free_descriptor(&clob);
        db_sda_free(&sda);
    }
};

struct DbObjectDb : ::testing::Test {
    LayerConn c;
    void SetUp() override {
        ORA_NEED_PG();
        ASSERT_EQ(dbtest::connectPg(c), 0);
    }
};

TEST_F(DbObjectDb, LobsAreWrittenReadCopiedAndMeasuredInTheirRows) {
    run(c, "DROP TABLE LOBT");
    ASSERT_EQ(run(c, "CREATE TABLE LOBT (ID INTEGER, B BLOB, C CLOB)"), 0);
    ASSERT_EQ(run(c, "INSERT INTO LOBT VALUES (1, EMPTY_BLOB(), 'x')"), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    {
        LobRow row(c, 1);
        uint32_t len = 99;
        ASSERT_EQ(db_oci_LOB_get_length(c.get(), row.blob, &len), 0);
        EXPECT_EQ(len, 0u);
        ASSERT_EQ(db_oci_LOB_get_length(c.get(), row.clob, &len), 0);
        EXPECT_EQ(len, 1u);

        uint32_t amount = 6;
        ASSERT_EQ(db_sda_LOB_write(&row.sda, row.blob, "abcdef", 6, 1, &amount, ZE_BLOB_TYPE), 0);
        EXPECT_EQ(amount, 6u);
        std::u16string text(100, u'\u00e9');
        text.replace(0, 5, u"h\u00e9llo");
        amount = 100;
        ASSERT_EQ(db_sda_LOB_write(&row.sda, row.clob, text.data(), 200, 1, &amount, ZE_CLOB_TYPE),
                  0);
        EXPECT_EQ(amount, 200u); // characters given back as bytes

        char bytes[8] = {};
        amount = 3;
        ASSERT_EQ(
            db_sda_LOB_read(&row.sda, row.blob, bytes, sizeof bytes, 2, &amount, ZE_BLOB_TYPE), 0);
        EXPECT_EQ(amount, 3u);
        EXPECT_EQ(std::string(bytes, 3), "bcd");
        amount = 0; // as much as the buffer holds, more to come
        ASSERT_EQ(db_sda_LOB_read(&row.sda, row.blob, bytes, 4, 1, &amount, ZE_BLOB_TYPE), 99);
        EXPECT_EQ(std::string(bytes, amount), "abcd");
        amount = 2; // past the end: no data, as the status rules give it
        EXPECT_EQ(db_sda_LOB_read(&row.sda, row.blob, bytes, 4, 10, &amount, ZE_BLOB_TYPE), 1403);
        EXPECT_EQ(amount, 0u);
        EXPECT_EQ(row.sda.status, 1403);
        EXPECT_EQ(db_sda_oci_error(&row.sda).code, 1403);

        WCHAR chars[120] = {};
        amount = 100;
        ASSERT_EQ(
            db_sda_LOB_read(&row.sda, row.clob, chars, sizeof chars, 1, &amount, ZE_CLOB_TYPE), 0);
        EXPECT_EQ(amount, 200u);
        EXPECT_EQ(std::u16string(chars, 100), text);
        ASSERT_EQ(db_oci_LOB_get_length(c.get(), row.clob, &len), 0);
        EXPECT_EQ(len, 100u);

        // A temporary LOB copied into the row.
        OCILobLocator* temp = nullptr;
        ASSERT_EQ(db_oci_LOB_alloc_descriptor(c.get(), &temp), 0);
        ASSERT_EQ(db_sda_LOB_create_temp(&row.sda, temp, OCI_TEMP_BLOB), 0);
        amount = 3;
        ASSERT_EQ(db_sda_LOB_write(&row.sda, temp, "XYZ", 3, 1, &amount, ZE_BLOB_TYPE), 0);
        ASSERT_EQ(db_oci_LOB_copy(c.get(), temp, row.blob, 3, 1, 3), 0);
        ASSERT_EQ(db_sda_LOB_free_temp(&row.sda, temp), 0);
        ASSERT_EQ(db_oci_LOB_free_descriptor(&temp), 0);
        EXPECT_EQ(temp, nullptr);
    }
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    // The rows hold what was written.
    EXPECT_EQ(texts(c, "SELECT RAWTOHEX(B) FROM LOBT"),
              std::vector<std::u16string>{u"616258595A66"});
    EXPECT_EQ(texts(c, "SELECT SUBSTR(C, 1, 7) FROM LOBT"),
              std::vector<std::u16string>{u"h\u00e9llo\u00e9\u00e9"});
    EXPECT_EQ(texts(c, "SELECT LENGTH(C) FROM LOBT"), std::vector<std::u16string>{u"100"});
}

TEST_F(DbObjectDb, PollingReadsHandLongLobsOverInPieces) {
    run(c, "DROP TABLE LOBT");
    ASSERT_EQ(run(c, "CREATE TABLE LOBT (ID INTEGER, B BLOB, C CLOB)"), 0);
    ASSERT_EQ(run(c, "INSERT INTO LOBT VALUES (2, EMPTY_BLOB(), 'y')"), 0);
    std::string value(150000, '\0');
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<char>(i * 7 % 251);
    {
        LobRow row(c, 2);
        uint32_t amount = static_cast<uint32_t>(value.size());
        ASSERT_EQ(
            db_sda_LOB_write(&row.sda, row.blob, value.data(), amount, 1, &amount, ZE_BLOB_TYPE),
            0);
        std::string got;
        std::vector<char> buf(60000);
        uint64_t offset = 1;
        std::vector<int> results;
        for (int i = 0; i < 5; ++i) {
            uint64_t piece = value.size() - got.size();
            int rc = db_sda_LOB_read2(&row.sda, row.blob, buf.data(), buf.size(), offset, &piece,
                                      ZE_BLOB_TYPE);
            results.push_back(rc);
            got.append(buf.data(), piece);
            offset += piece;
            if (rc != 99)
                break;
        }
        EXPECT_EQ(results, (std::vector<int>{99, 99, 0}));
        EXPECT_TRUE(got == value);
        // Past the end: no data, no error.
        uint64_t piece = 10;
        EXPECT_EQ(db_sda_LOB_read2(&row.sda, row.blob, buf.data(), buf.size(), 150001, &piece,
                                   ZE_BLOB_TYPE),
                  0);
        EXPECT_EQ(piece, 0u);
    }
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(texts(c, "SELECT LENGTH(B) FROM LOBT"), std::vector<std::u16string>{u"150000"});
}

TEST(DbObjectLob, DescriptorsAndBindRecords) {
    EXPECT_EQ(db_oci_LOB_free_descriptors(nullptr, 5), 0);
    EXPECT_EQ(db_oci_LOB_free_descriptor(nullptr), -65);
    _DB_ConnectionRecord conn{};
    OCILobLocator** locs = nullptr;
    ASSERT_EQ(db_oci_LOB_alloc_descriptors(&conn, &locs, 3), 0);
    locs[1]->bytes = "data";
    locs[1]->rowId = "(0,1)";
    ASSERT_EQ(db_oci_LOB_set_descriptors(&conn, locs, 3), 0);
    EXPECT_TRUE(locs[1]->bytes.empty());
    EXPECT_TRUE(locs[1]->rowId.empty());
    EXPECT_EQ(db_oci_LOB_free_descriptors(locs, 3), 0);

    DB_LOB_BIND_ARRAYS rec;
    db_LOB_initialize(&conn, &rec);
    EXPECT_EQ(rec.column, -1);
    EXPECT_EQ(rec.locators, nullptr);
    EXPECT_EQ(std::memcmp(rec.sda.tag, "SdA", 4), 0);
    ASSERT_EQ(db_LOB_alloc_bind_arrays(&conn, &rec, 5), 0);
    EXPECT_EQ(rec.rows, 5);
    EXPECT_EQ(rec.count, 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(rec.locators[i], nullptr);
        EXPECT_EQ(oradrv::lobLength(*rec.locators[i]), 0u);
        for (int k = 0; k < DB_LOB_ROWID_UNITS; ++k)
            EXPECT_EQ(rec.row_ids[i][k], 0);
    }
    rec.locators[2]->bytes = "x";
    ASSERT_EQ(db_oci_LOB_initialize_descriptors(&conn, &rec, 5), 0);
    EXPECT_EQ(oradrv::lobLength(*rec.locators[2]), 0u);
    rec.values[0] = std::malloc(16);
    EXPECT_EQ(db_LOB_free_bind_arrays(&rec, 5), 0);
    EXPECT_EQ(rec.locators, nullptr);
    EXPECT_EQ(rec.values[0], nullptr);

    DB_BLOBTYPE summary;
    db_BLOBTYPE_initialize(&summary);
    db_BLOBTYPE_free(&summary);
    DB_BLOBTYPE zero{};
    EXPECT_EQ(std::memcmp(&summary, &zero, sizeof zero), 0);
}

TEST_F(DbObjectDb, BlobTypesOfAStreamsColumns) {
    run(c, "DROP TABLE LOBCOLS");
    ASSERT_EQ(run(c, "CREATE TABLE LOBCOLS (ID INTEGER, LR LONG RAW, B BLOB, C CLOB, N NUMBER)"),
              0);
    ZE_COLUMN_DEFW cols[4] = {};
    const char16_t* names[] = {u"ID", u"lr", u"B", u"LR"};
    const LONG types[] = {ZE_INT32_TYPE, ZE_BLOB_TYPE, ZE_BLOB_TYPE, ZE_STRING_TYPE};
    nameColumns(cols, names, types);
    DB_BLOBTYPE summary;
    db_BLOBTYPE_initialize(&summary);
    ASSERT_EQ(db_oci_describe_blob_types(c.get(), &summary,
                                         c->session_user[0] ? c->session_user : u"POSTGRES",
                                         u"LOBCOLS", cols, 4),
              0);
    EXPECT_EQ(summary.described, 1);
    EXPECT_EQ(summary.lob_count, 2);
    EXPECT_EQ(summary.column_count, 4);
    ASSERT_NE(summary.types, nullptr);
    EXPECT_EQ(std::vector<int32_t>(summary.types, summary.types + 4),
              (std::vector<int32_t>{0, 24, 0, 0}));
    ASSERT_NE(summary.records, nullptr);
    EXPECT_EQ(summary.records[3].column, -1);
    // A LOB column's bind arrays go with the summary.
    summary.types[2] = oradrv::ext::BLOB;
    ASSERT_EQ(db_LOB_alloc_bind_arrays(c.get(), &summary.records[2], 3), 0);
    db_BLOBTYPE_free(&summary);
    EXPECT_EQ(summary.records, nullptr);
    EXPECT_EQ(summary.described, 0);
}

TEST_F(DbObjectDb, ASummaryDescribedAgainKeepsNothingOfTheFirstColumnList) {
    run(c, "DROP TABLE LOBCOLS2");
    ASSERT_EQ(run(c, "CREATE TABLE LOBCOLS2 (ID INTEGER, LR LONG RAW, B BLOB)"), 0);
    const WCHAR* owner = c->session_user[0] ? c->session_user : u"POSTGRES";
    ZE_COLUMN_DEFW cols[4] = {};
    const char16_t* names[] = {u"ID", u"LR", u"B", u"lr"};
    const LONG types[] = {ZE_INT32_TYPE, ZE_BLOB_TYPE, ZE_BLOB_TYPE, ZE_BLOB_TYPE};
    nameColumns(cols, names, types);
    DB_BLOBTYPE summary;
    db_BLOBTYPE_initialize(&summary);
    // First a list of two columns, with bind arrays made on one record.
    ASSERT_EQ(db_oci_describe_blob_types(c.get(), &summary, owner, u"LOBCOLS2", cols, 2), 0);
    EXPECT_EQ(std::vector<int32_t>(summary.types, summary.types + 2),
              (std::vector<int32_t>{0, 24}));
    ASSERT_NE(summary.records, nullptr);
    ASSERT_EQ(db_LOB_alloc_bind_arrays(c.get(), &summary.records[1], 3), 0);
    // Then the same summary for four columns: the type array grows to them
    // and the records are made again (the old ones and their arrays go).
    ASSERT_EQ(db_oci_describe_blob_types(c.get(), &summary, owner, u"LOBCOLS2", cols, 4), 0);
    EXPECT_EQ(summary.column_count, 4);
    EXPECT_EQ(summary.lob_count, 1);
    EXPECT_EQ(std::vector<int32_t>(summary.types, summary.types + 4),
              (std::vector<int32_t>{0, 24, 0, 24}));
    ASSERT_NE(summary.records, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(summary.records[i].column, -1) << i;
        EXPECT_EQ(summary.records[i].locators, nullptr) << i;
    }
    // A third time over the same list changes nothing.
    ASSERT_EQ(db_oci_describe_blob_types(c.get(), &summary, owner, u"LOBCOLS2", cols, 4), 0);
    EXPECT_EQ(std::vector<int32_t>(summary.types, summary.types + 4),
              (std::vector<int32_t>{0, 24, 0, 24}));
    // A list of other columns in the places of the first: each column has
    // the type of its own, none of the column that stood there before.
    ZE_COLUMN_DEFW others[2] = {cols[1], cols[0]};
    ASSERT_EQ(db_oci_describe_blob_types(c.get(), &summary, owner, u"LOBCOLS2", others, 2), 0);
    EXPECT_EQ(summary.column_count, 2);
    EXPECT_EQ(std::vector<int32_t>(summary.types, summary.types + 2),
              (std::vector<int32_t>{24, 0}));
    db_BLOBTYPE_free(&summary);
    EXPECT_EQ(summary.types, nullptr);
    run(c, "DROP TABLE LOBCOLS2");
}

TEST_F(DbObjectDb, NumberTableCollectionIsBoundAndReadBack) {
    run(c, "DROP TABLE NT");
    ASSERT_EQ(run(c, "CREATE TABLE NT (ID INTEGER, NAME VARCHAR2(20))"), 0);
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(
            run(c, "INSERT INTO NT VALUES (" + std::to_string(i + 1) + ", '" + names[i] + "')"), 0);
    _DB_StreamRecord stream{};
    stream.conn = c.get();
    std::char_traits<char16_t>::copy(c->instance_owner, u"POSTGRES", 9);

    int count = 0;
    int* values = nullptr;
    char** binds = nullptr;
    WCHAR* where = nullptr;
    ASSERT_EQ(db_gen_multiset_bind_string(&stream, u"ID IN (4,2,99) ORDER BY NAME", u"ID", &count,
                                          &values, &binds, &where),
              0);
    ASSERT_EQ(count, 3);
    std::u16string sql = u"SELECT NAME FROM NT WHERE " + std::u16string(where);
    std::free(where);

    for (int round = 0; round < 2; ++round) { // the collection is emptied and reused
        DB_SDA_DEF sda;
        db_sda_init(c.get(), &sda);
        sda.nbnd_cols = 1;
        sda.ndfn_cols = 1;
        ASSERT_EQ(db_sda_prepare_stmt(&sda, sql.c_str()), 0);
        ASSERT_EQ(db_sda_array_bind_multiset(&stream, &sda, round == 0 ? count : 1, values), 0);
        WCHAR name[21] = {};
        uint16_t len = 0;
        ASSERT_EQ(db_sda_define_by_pos(&sda, 1, name, 40, 1, nullptr, &len, nullptr), 0);
        std::vector<std::u16string> got;
        int rc = db_sda_execute_and_fetch(&sda, 1);
        while (rc == 0) {
            got.push_back(std::u16string(name, len / 2));
            rc = db_sda_fetch(&sda, 1);
        }
        EXPECT_EQ(rc, 1403);
        EXPECT_EQ(got, round == 0 ? (std::vector<std::u16string>{u"B", u"D"})
                                  : (std::vector<std::u16string>{u"D"}));
        db_sda_free(&sda);
    }
    db_free_integer_bind_array(&values, binds, count);

    // The collection's elements come back as rows, NULL and large values too.
    int size = 0;
    OCIColl* coll = static_cast<OCIColl*>(stream.multiset);
    ASSERT_EQ(db_oci_trim_elements(c.get(), coll), 0);
    const int elems[] = {-1, 0, 2147483647};
    ASSERT_EQ(db_oci_collection_append_int_array(c.get(), elems, 3, coll), 0);
    OCINumber any{};
    ASSERT_EQ(db_oci_append_null_to_type(c.get(), any, coll), 0);
    ASSERT_EQ(db_oci_get_collection_size(c.get(), coll, &size), 0);
    ASSERT_EQ(size, 4);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 1;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT t.column_value FROM table (CAST (:numtab as "
                                        u"POSTGRES.ZELNumTab)) t"),
              0);
    void* ind = &stream.multiset_ind;
    ASSERT_EQ(
        db_sda_bind_object_by_name(&sda, ":numtab", c->numtab_tdo, &stream.multiset, 108, &ind), 0);
    uint8_t num[22] = {};
    int16_t nind = 0;
    ASSERT_EQ(db_sda_define_by_pos(&sda, 1, num, 22, oradrv::ext::VNU, &nind, nullptr, nullptr), 0);
    std::vector<std::string> got;
    int rc = db_sda_execute_and_fetch(&sda, 1);
    while (rc == 0) {
        int64_t v = 0;
        got.push_back(nind == -1 ? "null"
                                 : (db_varnumber_to_int64(num, &v) ? std::to_string(v) : "?"));
        rc = db_sda_fetch(&sda, 1);
    }
    EXPECT_EQ(rc, 1403);
    EXPECT_EQ(got, (std::vector<std::string>{"4294967295", "0", "2147483647", "null"}));
    db_sda_free(&sda);
    db_oci_free_multiset(&stream);
    EXPECT_EQ(stream.multiset, nullptr);
}

TEST_F(DbObjectDb, ReleaseOfTheDatabase) {
    int release = 0;
    ASSERT_EQ(db_get_dbms_release(c.get(), &release), 0);
    EXPECT_EQ(release, DB_RELEASE_10_2); // the stand-in answers 10.2.0.4.0
}

TEST_F(DbObjectDb, SpecialPrivilegesAreCountedFromTheGrants) {
    run(c, "DELETE FROM oracompat.sys_privs");
    const char* install[] = {"CREATE SESSION",        "CREATE TABLE",        "CREATE PROCEDURE",
                             "CREATE SEQUENCE",       "CREATE TRIGGER",      "CREATE TYPE",
                             "UNLIMITED TABLESPACE",  "CREATE INDEXTYPE",    "CREATE LIBRARY",
                             "CREATE PUBLIC SYNONYM", "DROP PUBLIC SYNONYM", "CREATE OPERATOR"};
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(run(c, std::string("INSERT INTO oracompat.sys_privs VALUES ('POSTGRES', '") +
                             install[i] + "')"),
                  0);
    EXPECT_EQ(DB_check_special_privileges(c.get(), 0), -25);
    ASSERT_EQ(run(c, std::string("INSERT INTO oracompat.sys_privs VALUES ('POSTGRES', '") +
                         install[11] + "')"),
              0);
    EXPECT_EQ(DB_check_special_privileges(c.get(), 0), 0);
    EXPECT_EQ(DB_check_special_privileges(c.get(), 1), -25); // only 3 of the upgrade's 22
    run(c, "DELETE FROM oracompat.sys_privs");
}

TEST_F(DbObjectDb, ServerClockIsAskedOnceThenKeptAsAnOffset) {
    c->dbms_clock_offset = DB_CLOCK_UNKNOWN;
    time_t before = time(nullptr);
    LONG first = 0;
    ASSERT_EQ(DB_dbms_current_time(c.get(), &first), 0);
    time_t after = time(nullptr);
    ASSERT_NE(c->dbms_clock_offset, DB_CLOCK_UNKNOWN);
    EXPECT_GE(first, before + c->dbms_clock_offset - 1);
    EXPECT_LE(first, after + c->dbms_clock_offset);
    // Later calls run no SQL: they answer without a session.
    db_disconnect(c.get());
    c->dbms_clock_offset = 3600;
    before = time(nullptr);
    LONG second = 0;
    ASSERT_EQ(DB_dbms_current_time(c.get(), &second), 0);
    after = time(nullptr);
    EXPECT_GE(second, before + 3600);
    EXPECT_LE(second, after + 3600);
}

TEST_F(DbObjectDb, VlbTimestampsOfOneTableAndOfAll) {
    std::char_traits<char16_t>::copy(c->instance_owner, u"POSTGRES", 9);
    c->cache.max_cursors = 100;
    run(c, "DROP TABLE VLB_tables_last_modified");
    WCHAR name[32] = u"roads";
    uint32_t count = 7;
    DB_VLB_TIMESTAMP* list = nullptr;
    int n = -1;
    EXPECT_EQ(DB_vlbtable_get_timestamp_list(c.get(), &list, &n), -37);
    EXPECT_EQ(DB_vlbtable_get_timestamp(c.get(), name, &count), -37);
    EXPECT_EQ(std::u16string(name), u"ROADS"); // upper-cased in place

    ASSERT_EQ(run(c, "CREATE TABLE VLB_tables_last_modified (table_name VARCHAR2(160), "
                     "last_modified_count INTEGER)"),
              0);
    for (int i = 1; i <= 250; ++i) {
        char row[96];
        std::snprintf(row, sizeof row, "INSERT INTO VLB_tables_last_modified VALUES ('T%03d', %d)",
                      i, 3 * i);
        ASSERT_EQ(run(c, row), 0);
    }
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    std::char_traits<char16_t>::copy(name, u"t007", 5);
    ASSERT_EQ(DB_vlbtable_get_timestamp(c.get(), name, &count), 0);
    EXPECT_EQ(count, 21u);
    std::char_traits<char16_t>::copy(name, u"T250", 5);
    ASSERT_EQ(DB_vlbtable_get_timestamp(c.get(), name, &count), 0); // the cached statement
    EXPECT_EQ(count, 750u);
    std::char_traits<char16_t>::copy(name, u"NOPE", 5);
    EXPECT_EQ(DB_vlbtable_get_timestamp(c.get(), name, &count), -37);
    EXPECT_EQ(c->cache.fixed[DB_CUR_VLB_TLM_BY_NAME].hits, 4);

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(DB_vlbtable_get_timestamp_list(c.get(), &list, &n), 0);
        ASSERT_EQ(n, 250);
        std::vector<std::u16string> names;
        bool counts = true;
        for (int i = 0; i < n; ++i) {
            names.push_back(list[i].table_name);
            counts = counts && list[i].last_modified_count == 3 * (i + 1);
        }
        EXPECT_EQ(names[0], u"T001");
        EXPECT_EQ(names[99], u"T100");
        EXPECT_EQ(names[100], u"T101");
        EXPECT_EQ(names[249], u"T250");
        EXPECT_TRUE(counts);
        std::free(list);
        list = nullptr;
    }
    EXPECT_EQ(c->cache.cursors_used, 2);
    db_cache_slot_free(c.get(), &c->cache.fixed[DB_CUR_VLB_TLM_BY_NAME]);
    db_cache_slot_free(c.get(), &c->cache.fixed[DB_CUR_VLB_TLM_LIST]);

    // Over the connection's budget a statement is closed after its first
    // use, and prepared again on the next.
    c->cache.max_cursors = 0;
    c->cache.cursors_used = 0;
    for (int round = 0; round < 2; ++round) {
        std::char_traits<char16_t>::copy(name, u"T002", 5);
        ASSERT_EQ(DB_vlbtable_get_timestamp(c.get(), name, &count), 0);
        EXPECT_EQ(count, 6u);
        EXPECT_EQ(c->cache.fixed[DB_CUR_VLB_TLM_BY_NAME].in_use, 0);
        EXPECT_EQ(c->cache.cursors_used, 0);
    }
    db_cache_slot_free(c.get(), &c->cache.fixed[DB_CUR_VLB_TLM_BY_NAME]);
}

TEST(DbObjectStream, MiscCursorAndRegistrationLookup) {
    _DB_StreamRecord stream{};
    stream.misc_buffer = reinterpret_cast<void*>(1);
    stream.misc_open = 1;
    db_stream_misc_cursors_init(&stream);
    EXPECT_EQ(stream.misc_open, 0);
    EXPECT_EQ(stream.misc_buffer, nullptr);
    _DB_ConnectionRecord conn{};
    db_sda_init(&conn, &stream.misc_sda);
    stream.misc_buffer = std::malloc(64);
    stream.misc_open = 1;
    EXPECT_EQ(db_stream_misc_cursors_free(&stream), 0);
    EXPECT_EQ(stream.misc_open, 0);
    EXPECT_EQ(stream.misc_buffer, nullptr);
    EXPECT_EQ(db_stream_misc_cursors_free(&stream), 0);

    EXPECT_EQ(DB_stream_set_invalidshape_mode(&stream, 2), 0);
    WCHAR user[] = u"ALICE";
    stream.user_name = user;
    EXPECT_EQ(db_stream_get_username(&stream), user);
    _ZE_LayerRecord layer{};
    db_stream_set_layer(&stream, &layer);
    EXPECT_EQ(db_stream_get_layer(&stream), &layer);
    EXPECT_EQ(stream.invalidshape_mode, 2);

    EXPECT_EQ(db_registration_get_by_name(&conn, u"T", nullptr), -1);
    static void* seen;
    struct Lookup {
        static int call(void* data, const WCHAR* name, ZE_REGINFO*) {
            seen = data;
            return std::u16string(name) == u"ALICE.ROADS" ? 0 : -220;
        }
    };
    int data = 0;
    conn.server_link.server_ctx = &data;
    conn.server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&Lookup::call);
    EXPECT_EQ(db_registration_get_by_name(&conn, u"ALICE.ROADS", nullptr), 0);
    EXPECT_EQ(seen, &data);
    EXPECT_EQ(db_registration_get_by_name(&conn, u"ALICE.RIVERS", nullptr), -220);
}

// Oracle failures of the utilities' statements, through the scripted fake:
// what the caller gets back and what the connection keeps.
TEST(DbObjectFake, FailuresAreRecordedAndMapped) {
    struct Case {
        const char* rule; // the text the fake fails
        int oracle;
        int (*call)(_DB_ConnectionRecord*);
        int expect;
        int recorded; // the DBMS code kept on the connection, 0 for none
    };
    auto privileges = [](_DB_ConnectionRecord* conn) {
        return DB_check_special_privileges(conn, 0);
    };
    auto release = [](_DB_ConnectionRecord* conn) {
        int r = 0;
        return db_get_dbms_release(conn, &r);
    };
    auto clock = [](_DB_ConnectionRecord* conn) {
        LONG t = 0;
        conn->dbms_clock_offset = DB_CLOCK_UNKNOWN;
        return DB_dbms_current_time(conn, &t);
    };
    auto trace = [](_DB_ConnectionRecord* conn) { return db_analyze_sql(conn, 1); };
    auto vlb = [](_DB_ConnectionRecord* conn) {
        WCHAR name[8] = u"T1";
        uint32_t n = 0;
        int rc = DB_vlbtable_get_timestamp(conn, name, &n);
        db_cache_slot_free(conn, &conn->cache.fixed[DB_CUR_VLB_TLM_BY_NAME]);
        return rc;
    };
    auto vlbList = [](_DB_ConnectionRecord* conn) {
        DB_VLB_TIMESTAMP* list = nullptr;
        int n = 0;
        int rc = DB_vlbtable_get_timestamp_list(conn, &list, &n);
        std::free(list);
        db_cache_slot_free(conn, &conn->cache.fixed[DB_CUR_VLB_TLM_LIST]);
        return rc;
    };
    const Case cases[] = {
        {"user_sys_privs", 1031, privileges, -51, 1031},
        {"db_version", 6550, release, -51, 6550},
        {"SYSDATE", 3113, clock, -51, 3113},
        {"SQL_TRACE", 2248, trace, 0, 0},
        {"VLB_tables", 942, vlb, -37, 942},
        {"VLB_tables", 1013, vlb, -51, 1013},
        {"VLB_tables", 942, vlbList, -37, 942},
        {"VLB_tables", 904, vlbList, -51, 904},
    };
    for (const Case& c : cases) {
        LayerConn conn;
        ASSERT_TRUE(dbtest::connectFake(conn, {{c.rule, c.oracle, {}, {}, 0}}));
        conn->xerr = ZE_ERRORW();
        EXPECT_EQ(c.call(conn.get()), c.expect) << c.rule << " " << c.oracle;
        if (c.recorded) {
            EXPECT_EQ(conn->xerr.ext_error, c.recorded) << c.rule;
            EXPECT_EQ(conn->xerr.zel_error, -51) << c.rule;
        }
    }
}

TEST_F(DbObjectDb, SqlTraceSwitchAlwaysSucceeds) {
    EXPECT_EQ(db_analyze_sql(c.get(), 1), 0);
    EXPECT_EQ(db_analyze_sql(c.get(), 0), 0);
}

// The connection's error is the last failure of the connection's own calls,
// whether an object call or a call on the open session failed.
TEST_F(DbObjectDb, TheConnectionsErrorIsItsLastFailure) {
    OCIType* tdo = nullptr;
    ASSERT_EQ(db_oci_get_tdo(c.get(), u"NO_SUCH_TYPE", &tdo), 4043);
    EXPECT_EQ(db_oci_get_trans_error(c.get()).code, 4043);

    DB_COLUMN_PARAMS* cols = nullptr;
    int count = 0;
    EXPECT_NE(db_oci_describe_all_columns(c.get(), u"NOBODY", u"NO_SUCH_TABLE", &cols, &count), 0);
    DB_OCI_ERROR e = db_oci_get_trans_error(c.get());
    EXPECT_NE(e.code, 0);
    EXPECT_NE(std::u16string(e.message).find(u"NO_SUCH_TABLE"), std::u16string::npos)
        << oradrv::toUtf8(e.message);

    // A LOB copy the session refuses (a BLOB into a CLOB).
    OCILobLocator* blob = nullptr;
    OCILobLocator* clob = nullptr;
    ASSERT_EQ(db_oci_LOB_alloc_descriptor(c.get(), &blob), 0);
    ASSERT_EQ(db_oci_LOB_alloc_descriptor(c.get(), &clob), 0);
    ASSERT_EQ(db_sda_LOB_create_temp(nullptr, clob, OCI_TEMP_CLOB), 0);
    EXPECT_NE(db_oci_LOB_copy(c.get(), blob, clob, 1, 1, 1), 0);
    EXPECT_EQ(db_oci_get_trans_error(c.get()).code, 22275);
    db_oci_LOB_free_descriptor(&blob);
    db_oci_LOB_free_descriptor(&clob);
}

} // namespace dbobject_db_test
