// Update, set-row and delete streams on the test database: the rows the
// table holds afterwards, read by a plain SELECT.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DbEditTestEnv.h"
#include "InstanceTestEnv.h"
#include "dbdelete.h"
#include "dbinsert_sql.h"
#include "dblayer_cache.h"
#include "dbsetup_tables.h"
#include "dbupdate.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelwstr.h"

using namespace dbtest;
using namespace edittest;

namespace {

// Ten rows: id r, name "n<r>", qty r, no note.
void freshUpdateTable() {
    freshTable("edit_upd", "CREATE TABLE edit_upd (id NUMBER(10) NOT NULL, name NVARCHAR2(20), "
                           "qty NUMBER(10), note CLOB)");
    auto s = openPgSession();
    ASSERT_TRUE(s);
    for (int r = 1; r <= 10; ++r)
        ASSERT_EQ(runSql(*s, "INSERT INTO edit_upd (id, name, qty) VALUES (" + std::to_string(r) +
                                 ", 'n" + std::to_string(r) + "', " + std::to_string(r) + ")"),
                  0);
    ASSERT_EQ(runSql(*s, "COMMIT"), 0);
}

ZE_REGINFO updateTestRegistration(LONG flags) {
    ZE_REGINFO reg = {};
    reg.id = 5;
    std::u16string o = W("POSTGRES"), t = W("EDIT_UPD"), c = W("ID");
    std::copy(o.begin(), o.end(), reg.owner);
    std::copy(t.begin(), t.end(), reg.table);
    std::copy(c.begin(), c.end(), reg.rowid_column);
    reg.flags = flags;
    return reg;
}

std::string table(PgReader& db) {
    std::string out;
    for (auto& row : db.rows("SELECT id, name, qty FROM edit_upd ORDER BY id"))
        out += row[0] + ":" + row[1] + ":" + row[2] + " ";
    return out;
}

// NAME and QTY of one row.
struct NameQty {
    std::u16string name;
    int32_t qty;
    int16_t ind[2] = {2, 2};
    void* values[2];
    NameQty(const char* n, int32_t q) : name(W(n)), qty(q) {
        values[0] = name.data();
        values[1] = &qty;
    }
};

std::vector<ZE_COLUMN_DEFW> nameQtyDefs() {
    return {columnDef("NAME", ZE_NSTRING_TYPE, 20), columnDef("QTY", ZE_INT32_TYPE)};
}

} // namespace

TEST(DbUpdateSql, UpdateTextsKeepTheClauseInItsOwnCondition) {
    EditEnv env;
    DB_EditStream* e = db_edit_stream_get(env.stream);
    ASSERT_NE(e, nullptr);
    std::u16string target = W("GIS.ROADS");
    std::copy(target.begin(), target.end(), e->target);
    DB_EditColumn cols[3] = {};
    const char* names[3] = {"NAME", "LANES", "OBJECTID"};
    for (int i = 0; i < 3; ++i) {
        std::u16string n = W(names[i]);
        std::copy(n.begin(), n.end(), cols[i].name);
    }
    e->columns = cols;
    e->column_count = 3;
    WCHAR* sql = nullptr;
    e->where = clause("lanes > 2");
    ASSERT_EQ(S_gen_update_table_stmt(env.stream, &sql, nullptr), 0);
    EXPECT_EQ(dbtest::S(sql),
              W("UPDATE GIS.ROADS SET NAME = :a1,LANES = :a2,OBJECTID = :a3 WHERE (lanes "
                "> 2)"));
    std::free(sql);
    std::free(e->where);
    e->where = nullptr;
    ASSERT_EQ(S_gen_update_table_stmt(env.stream, &sql, nullptr), 0);
    EXPECT_EQ(dbtest::S(sql), W("UPDATE GIS.ROADS SET NAME = :a1,LANES = :a2,OBJECTID = :a3"));
    std::free(sql);
    ASSERT_EQ(S_gen_update_table_row_stmt(env.stream, 0, nullptr, 0, &sql, u"OBJECTID"), 0);
    EXPECT_EQ(dbtest::S(sql),
              W("UPDATE GIS.ROADS SET NAME = :a1,LANES = :a2 WHERE OBJECTID = :a3"));
    std::free(sql);
    ASSERT_EQ(S_gen_update_table_row_stmt(env.stream, 0, nullptr, 1, &sql, u"OBJECTID"), 0);
    EXPECT_EQ(dbtest::S(sql),
              W("UPDATE GIS.ROADS SET NAME = :a1,LANES = :a2 WHERE OBJECTID = :a3 AND "
                "ZEL_STATE_ID = :a4"));
    std::free(sql);
    e->columns = nullptr;
    e->column_count = 0;
}

// XML columns enter a SET list only as the mask says (one entry per XML
// column, in column order); without a mask they are left out.
TEST(DbUpdateSql, XmlColumnsTakePartAsTheMaskSays) {
    EditEnv env;
    DB_EditStream* e = db_edit_stream_get(env.stream);
    ASSERT_NE(e, nullptr);
    std::u16string target = W("GIS.BOOKS");
    std::copy(target.begin(), target.end(), e->target);
    const struct {
        const char* name;
        LONG type;
    } layout[4] = {{"DOC", ZE_XML_TYPE},
                   {"TITLE", ZE_STRING_TYPE},
                   {"NOTES", ZE_XML_TYPE},
                   {"OBJECTID", ZE_INT32_TYPE}};
    DB_EditColumn cols[4] = {};
    ZE_COLUMN_DEFW defs[4] = {};
    for (int i = 0; i < 4; ++i) {
        std::u16string n = W(layout[i].name);
        std::copy(n.begin(), n.end(), cols[i].name);
        defs[i] = columnDef(layout[i].name, layout[i].type, 20);
    }
    e->columns = cols;
    e->defs = defs;
    e->column_count = 4;
    const int32_t none[2] = {0, 0}, first[2] = {1, 0}, both[2] = {1, 1}, second[2] = {0, 1};
    const struct {
        const int32_t* mask;
        const char* where_form;
        const char* row_form;
    } cases[] = {
        {nullptr, "UPDATE GIS.BOOKS SET TITLE = :a2,OBJECTID = :a4",
         "UPDATE GIS.BOOKS SET TITLE = :a2 WHERE OBJECTID = :a4"},
        {none, "UPDATE GIS.BOOKS SET TITLE = :a2,OBJECTID = :a4",
         "UPDATE GIS.BOOKS SET TITLE = :a2 WHERE OBJECTID = :a4"},
        {first, "UPDATE GIS.BOOKS SET DOC = :a1,TITLE = :a2,OBJECTID = :a4",
         "UPDATE GIS.BOOKS SET DOC = :a1,TITLE = :a2 WHERE OBJECTID = :a4"},
        {second, "UPDATE GIS.BOOKS SET TITLE = :a2,NOTES = :a3,OBJECTID = :a4",
         "UPDATE GIS.BOOKS SET TITLE = :a2,NOTES = :a3 WHERE OBJECTID = :a4"},
        {both, "UPDATE GIS.BOOKS SET DOC = :a1,TITLE = :a2,NOTES = :a3,OBJECTID = :a4",
         "UPDATE GIS.BOOKS SET DOC = :a1,TITLE = :a2,NOTES = :a3 WHERE OBJECTID = :a4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where_form);
        WCHAR* sql = nullptr;
        e->xml_mask = c.mask;
        ASSERT_EQ(S_gen_update_table_stmt(env.stream, &sql, nullptr), 0);
        EXPECT_EQ(dbtest::S(sql), W(c.where_form));
        std::free(sql);
        ASSERT_EQ(S_gen_update_table_row_stmt(env.stream, 0, c.mask, 0, &sql, u"OBJECTID"), 0);
        EXPECT_EQ(dbtest::S(sql), W(c.row_form));
        std::free(sql);
    }
    EXPECT_EQ(db_edit_xml_masked(e, first, 0), 1);
    EXPECT_EQ(db_edit_xml_masked(e, first, 1), 0); // not an XML column
    EXPECT_EQ(db_edit_xml_masked(e, first, 2), 0);
    EXPECT_EQ(db_edit_xml_masked(e, nullptr, 0), 0);
    e->xml_mask = nullptr;
    e->columns = nullptr;
    e->defs = nullptr;
    e->column_count = 0;
}

TEST(DbUpdatePg, UpdateByWhereClauseChangesTheMatchingRowsOnly) {
    ORA_NEED_PG();
    freshUpdateTable();
    PgReader db;
    EditEnv env(true);
    auto defs = nameQtyDefs();
    Names names(defs);
    ASSERT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_UPD", 2,
                                          names.ptrs.data(), clause("  WHERE qty > 7")),
              0);
    ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, defs.data()), 0);
    NameQty big("big", 70);
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, big.ind, big.values, 0), 0);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    EXPECT_EQ(table(db), "1:n1:1 2:n2:2 3:n3:3 4:n4:4 5:n5:5 6:n6:6 7:n7:7 8:big:70 9:big:70 "
                         "10:big:70 ");
    // The prepared statement runs again with the next row's values; a NULL
    // value is written as NULL.
    NameQty again("again", 0);
    again.ind[1] = 1;
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, again.ind, again.values, 0), 0);
    db_transaction_commit(env.conn.get());
    EXPECT_EQ(table(db), "1:n1:1 2:n2:2 3:n3:3 4:n4:4 5:n5:5 6:n6:6 7:n7:7 8:again:<null> "
                         "9:again:<null> 10:again:<null> ");
    // Nothing matches now.
    EXPECT_EQ(DB_stream_execute_update_table(env.stream, big.ind, big.values, 0), -1005);
}

TEST(DbUpdatePg, AValueAreaLaidOutAgainServesTheNextRows) {
    ORA_NEED_PG();
    freshUpdateTable();
    PgReader db;
    EditEnv env(true);
    auto defs = nameQtyDefs();
    Names names(defs);
    ASSERT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_UPD", 2,
                                          names.ptrs.data(), clause("id = 2")),
              0);
    ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, defs.data()), 0);
    NameQty first("first", 21);
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, first.ind, first.values, 0), 0);
    // The row's layout given again, then a layout refused: the rows that
    // follow are written from the value area laid out last, or not at all.
    ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, defs.data()), 0);
    NameQty second("second", 22);
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, second.ind, second.values, 0), 0);
    std::vector<ZE_COLUMN_DEFW> bad = {columnDef("NAME", ZE_NSTRING_TYPE, 20),
                                       columnDef("QTY", 99)};
    EXPECT_EQ(DB_stream_init_update_buffer(env.stream, 2, bad.data()), -114);
    NameQty third("third", 23);
    EXPECT_EQ(DB_stream_execute_update_table(env.stream, third.ind, third.values, 0), -65);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    EXPECT_EQ(db.one("SELECT name || ':' || qty FROM edit_upd WHERE id = 2"), "second:22");
}

TEST(DbUpdatePg, WhereClausesThatWouldLeaveTheirConditionAreRefused) {
    ORA_NEED_PG();
    freshUpdateTable();
    PgReader db;
    const std::string before = table(db);
    EditEnv env(true);
    auto defs = nameQtyDefs();
    Names names(defs);
    const char* clauses[] = {
        "qty > 7) OR (1 = 1",
        "qty > 7; DELETE FROM edit_upd",
        "qty > 7 -- the rest",
        "qty > 7 /* the rest */",
        "(qty > 7",
        "name = 'open",
    };
    for (const char* c : clauses) {
        EXPECT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_UPD", 2,
                                              names.ptrs.data(), clause(c)),
                  -42)
            << c;
    }
    // A column that the table does not have, in the clause or the list.
    ASSERT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_UPD", 2,
                                          names.ptrs.data(), clause("nosuch > 1")),
              0);
    ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, defs.data()), 0);
    NameQty v("x", 1);
    EXPECT_EQ(DB_stream_execute_update_table(env.stream, v.ind, v.values, 0), -38);
    WCHAR* bad[] = {const_cast<WCHAR*>(u"NAME"), const_cast<WCHAR*>(u"NOSUCH")};
    EXPECT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_UPD", 2, bad,
                                          clause("qty > 1")),
              -38);
    db_transaction_rollback(env.conn.get());
    EXPECT_EQ(table(db), before);
}

TEST(DbUpdatePg, SetRowAndUpdateRowChangeTheNamedRows) {
    ORA_NEED_PG();
    freshUpdateTable();
    PgReader db;
    ZE_REGINFO reg = updateTestRegistration(0x1);
    auto defs = nameQtyDefs();
    Names names(defs);
    {
        EditEnv env(true);
        ASSERT_EQ(DB_stream_init_set_row(env.stream, &reg, 3, 2, names.ptrs.data()), 0);
        ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, defs.data()), 0);
        NameQty three("three", 33);
        ASSERT_EQ(DB_stream_execute_update_table(env.stream, three.ind, three.values, 0), 0);
        db_transaction_commit(env.conn.get());
        ASSERT_EQ(DB_stream_init_set_row(env.stream, &reg, 999, 2, names.ptrs.data()), 0);
        ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, defs.data()), 0);
        EXPECT_EQ(DB_stream_execute_update_table(env.stream, three.ind, three.values, 0), -1005);
    }
    {
        // Each row names its row by its last column, whatever its name.
        EditEnv env(true);
        std::vector<ZE_COLUMN_DEFW> rowDefs = {columnDef("NAME", ZE_NSTRING_TYPE, 20),
                                               columnDef("ROW_KEY", ZE_INT32_TYPE)};
        Names rowNames(rowDefs);
        ASSERT_EQ(DB_stream_init_set_row(env.stream, &reg, -1, 2, rowNames.ptrs.data()), 0);
        ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, rowDefs.data()), 0);
        for (int id : {5, 7}) {
            NameQty row(("r" + std::to_string(id)).c_str(), id);
            ASSERT_EQ(DB_stream_execute_update_row(env.stream, row.ind, row.values, 1, u"ID", 0),
                      0);
        }
        NameQty none("none", 999);
        EXPECT_EQ(DB_stream_execute_update_row(env.stream, none.ind, none.values, 1, u"ID", 0),
                  -1005);
        db_transaction_commit(env.conn.get());
    }
    EXPECT_EQ(table(db), "1:n1:1 2:n2:2 3:three:33 4:n4:4 5:r5:5 6:n6:6 7:r7:7 8:n8:8 9:n9:9 "
                         "10:n10:10 ");
    // A registration without a row-id column has no row to name.
    EditEnv env(true);
    ZE_REGINFO none = updateTestRegistration(0);
    EXPECT_EQ(DB_stream_init_set_row(env.stream, &none, 3, 2, names.ptrs.data()), -186);
}

TEST(DbUpdatePg, UpdateWritesLargeValues) {
    ORA_NEED_PG();
    freshUpdateTable();
    PgReader db;
    EditEnv env(true);
    std::vector<ZE_COLUMN_DEFW> defs = {columnDef("NOTE", ZE_CLOB_TYPE),
                                        columnDef("QTY", ZE_INT32_TYPE)};
    Names names(defs);
    ASSERT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_UPD", 2,
                                          names.ptrs.data(), clause("id <= 2")),
              0);
    ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, defs.data()), 0);
    std::u16string text(75000, u'x');
    text[0] = u'\u00e9';
    ZE_BLOB_INFO note = {LONG(text.size() * 2), reinterpret_cast<CHAR*>(text.data())};
    int32_t qty = 42;
    int16_t ind[2] = {2, 2};
    void* values[2] = {&note, &qty};
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, ind, values, 0), 0);
    db_transaction_commit(env.conn.get());
    auto rows = db.rows("SELECT id, length(note), substr(note, 1, 2), qty FROM edit_upd WHERE "
                        "note IS NOT NULL ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(rows[size_t(k)],
                  (std::vector<std::string>{std::to_string(k + 1), "75000", "\xc3\xa9x", "42"}));
}

TEST(DbDeletePg, DeleteRowRemovesTheNamedRowOnly) {
    ORA_NEED_PG();
    freshUpdateTable();
    PgReader db;
    EditEnv env(true);
    ZE_REGINFO reg = updateTestRegistration(0x1);
    ASSERT_EQ(DB_stream_delete_row(env.stream, &reg, 4), 0);
    EXPECT_EQ(DB_stream_delete_row(env.stream, &reg, 4), -22);
    EXPECT_EQ(DB_stream_delete_row(env.stream, &reg, 999), -22);
    ZE_REGINFO none = updateTestRegistration(0);
    EXPECT_EQ(DB_stream_delete_row(env.stream, &none, 5), -186);
    // XML documents and rasters go with their rows: dbxml_test.cpp and
    // dbrascol_test.cpp.
    db_transaction_commit(env.conn.get());
    EXPECT_EQ(table(db), "1:n1:1 2:n2:2 3:n3:3 5:n5:5 6:n6:6 7:n7:7 8:n8:8 9:n9:9 10:n10:10 ");
}

TEST(DbUpdatePg, AFailedUpdateIsReportedAndTheNextRowPreparesAgain) {
    ORA_NEED_PG();
    freshUpdateTable();
    PgReader db;
    EditEnv env(true, 100, {{oradrv::FaultKind::Execute, 1, 1653}});
    auto defs = nameQtyDefs();
    Names names(defs);
    ASSERT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_UPD", 2,
                                          names.ptrs.data(), clause("id = 1")),
              0);
    ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, defs.data()), 0);
    NameQty first("first", 11);
    EXPECT_EQ(DB_stream_execute_update_table(env.stream, first.ind, first.values, 0), -51);
    ZE_ERRORW xerr;
    DB_stream_get_xerr(env.stream, &xerr);
    EXPECT_EQ(xerr.ext_error, 1653);
    NameQty second("second", 12);
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, second.ind, second.values, 0), 0);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    EXPECT_EQ(db.one("SELECT name || ':' || qty FROM edit_upd WHERE id = 1"), "second:12");
}

TEST(DbUpdatePg, AStreamClosedAfterAnInsertServesAnUpdateAndADelete) {
    ORA_NEED_PG();
    freshUpdateTable();
    PgReader db;
    EditEnv env(true, 50);
    std::vector<ZE_COLUMN_DEFW> defs = {columnDef("ID", ZE_INT32_TYPE),
                                        columnDef("NAME", ZE_NSTRING_TYPE, 20),
                                        columnDef("QTY", ZE_INT32_TYPE)};
    Names names(defs);
    ASSERT_EQ(DB_stream_init_insert_table(env.stream, u"POSTGRES.EDIT_UPD", nullptr, 0, 3,
                                          names.ptrs.data(), nullptr),
              0);
    ASSERT_EQ(DB_stream_init_array_insert(env.stream, 3, defs.data(), 1), 0);
    int32_t id = 11, qty = 110;
    std::u16string name = u"n11";
    int16_t ind[3] = {2, 2, 2};
    void* values[3] = {&id, name.data(), &qty};
    ASSERT_EQ(DB_stream_execute_insert_table(env.stream, ind, values, 1, 0), 0);
    ASSERT_EQ(DB_stream_flush_buffered_inserts(env.stream), 0);
    ASSERT_EQ(DB_stream_close(env.stream, 0, 0), 0);

    auto updDefs = nameQtyDefs();
    Names updNames(updDefs);
    ASSERT_EQ(DB_stream_init_update_table(env.stream, nullptr, u"POSTGRES.EDIT_UPD", 2,
                                          updNames.ptrs.data(), clause("id >= 10")),
              0);
    ASSERT_EQ(DB_stream_init_update_buffer(env.stream, 2, updDefs.data()), 0);
    NameQty last("last", 0);
    ASSERT_EQ(DB_stream_execute_update_table(env.stream, last.ind, last.values, 0), 0);
    ASSERT_EQ(DB_stream_close(env.stream, 0, 0), 0);

    ZE_REGINFO reg = updateTestRegistration(0x1);
    ASSERT_EQ(DB_stream_delete_row(env.stream, &reg, 10), 0);
    ASSERT_EQ(db_transaction_commit(env.conn.get()), 0);
    EXPECT_EQ(table(db), "1:n1:1 2:n2:2 3:n3:3 4:n4:4 5:n5:5 6:n6:6 7:n7:7 8:n8:8 9:n9:9 "
                         "11:last:0 ");
}

// ---- Tables of layers --------------------------------------------------------------------

namespace {

struct EditLayerConn : insttest::Layer {
    ~EditLayerConn() {
        db_catalog_free(get());
        db_free_SQLstring_pool(get());
    }
};

int32_t editLayerStamp(void*, LONG) {
    return 1000;
}

// ZEL.EDIT_LYR, a layer of the instance ZEL that alice may only read.
void editLayerTables(EditLayerConn& zel) {
    using namespace insttest;
    startWithout({"TABLE zel.layers", "TABLE zel.spatial_references",
                  "TABLE zel.zel_tables_modified", "TABLE zel.edit_lyr"});
    ASSERT_EQ(DB_instance_spatial_ref_table_create(zel.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_layers_table_create(zel.get(), nullptr), 0);
    ASSERT_EQ(run("INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, falsez, "
                  "zunits, falsem, munits, object_flags, srtext) VALUES (1, -400, -300, 1000, "
                  "0, 1, 0, 1, 2, 'UNKNOWN')"),
              0);
    ASSERT_EQ(run("INSERT INTO zel.layers (layer_id, description, database_name, owner, "
                  "table_name, spatial_column, eflags, layer_mask, gsize1, gsize2, gsize3, minx, "
                  "miny, maxx, maxy, cdate, layer_config, optimal_array_size, stats_date, "
                  "minimum_id, srid, base_layer_id, minz, maxz, minm, maxm, secondary_srid) "
                  "VALUES (3, 'edit', NULL, 'ZEL', 'EDIT_LYR', 'SHAPE', 16777216, 0, 100, 0, 0, "
                  "1, 2, 30, 40, 1700000000, NULL, NULL, NULL, NULL, 1, 0, NULL, NULL, NULL, "
                  "NULL, NULL)"),
              0);
    ASSERT_EQ(as(zel, "CREATE TABLE zel.edit_lyr (id NUMBER(10) NOT NULL, name NVARCHAR2(20), "
                      "shape INTEGER)"),
              0);
    ASSERT_EQ(as(zel, "GRANT SELECT ON zel.edit_lyr TO alice"), 0);
}

bool connectEditUser(EditLayerConn& c, const char* role) {
    if (!insttest::connectAs(c, role))
        return false;
    ZES_wstrcpy(c->instance_owner, u"ZEL");
    std::u16string user = W(role);
    for (auto& ch : user)
        ch = (ch >= u'a' && ch <= u'z') ? char16_t(ch - 32) : ch;
    ZES_wstrcpy(c->session_user, user.c_str());
    c->server_link.layer_get_time_of_last_DDL =
        reinterpret_cast<DB_ServerCallback>(&editLayerStamp);
    return true;
}

} // namespace

TEST(DbEditLayerPg, ALayersTableIsEditedOnlyWithTheLayersPrivilege) {
    ORA_NEED_PG();
    EditLayerConn zel, alice;
    ASSERT_TRUE(connectEditUser(zel, "zel"));
    ASSERT_TRUE(connectEditUser(alice, "alice"));
    editLayerTables(zel);
    ZE_REGINFO reg = {};
    reg.id = 9;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"EDIT_LYR");
    ZES_wstrcpy(reg.rowid_column, u"ID");
    reg.flags = 0x1 | 0x4;
    std::vector<ZE_COLUMN_DEFW> defs = {columnDef("ID", ZE_INT32_TYPE),
                                        columnDef("NAME", ZE_NSTRING_TYPE, 20)};
    Names names(defs);
    auto streamOn = [](EditLayerConn& c) {
        _DB_StreamRecord* s = nullptr;
        DB_STREAM_LABEL label = {};
        DB_STREAM_SPEC spec = {};
        spec.max_array_size = 10;
        EXPECT_EQ(DB_stream_init(&s, c.get(), c->session_user, label, spec), 0);
        return s;
    };
    // alice reads the layer: no insert, no update.
    _DB_StreamRecord* s = streamOn(alice);
    EXPECT_EQ(
        DB_stream_init_insert_table(s, u"ZEL.EDIT_LYR", &reg, 0, 2, names.ptrs.data(), nullptr),
        -25);
    EXPECT_EQ(DB_stream_init_update_table(s, &reg, u"ZEL.EDIT_LYR", 2, names.ptrs.data(),
                                          clause("id = 1")),
              -25);
    EXPECT_EQ(DB_stream_init_set_row(s, &reg, 1, 2, names.ptrs.data()), -25);
    DB_stream_free(s);
    std::free(s);
    // The owner inserts a row (without its shape) and deletes it again.
    s = streamOn(zel);
    ASSERT_EQ(
        DB_stream_init_insert_table(s, u"ZEL.EDIT_LYR", &reg, 0, 2, names.ptrs.data(), nullptr), 0);
    ASSERT_EQ(DB_stream_init_array_insert(s, 2, defs.data(), 0), 0);
    int32_t id = 1;
    std::u16string name = u"one";
    int16_t ind[2] = {2, 2};
    void* values[2] = {&id, name.data()};
    ASSERT_EQ(DB_stream_execute_insert_table(s, ind, values, 0, 0), 0);
    EXPECT_EQ(insttest::one("SELECT name FROM zel.edit_lyr WHERE id = 1"), "one");
    EXPECT_EQ(DB_stream_delete_row(s, &reg, 1), 0);
    EXPECT_EQ(insttest::one("SELECT count(*) FROM zel.edit_lyr"), "0");
    DB_stream_free(s);
    std::free(s);
}
