// Versioned updates and deletes of a multiversioned table in a state, on the
// test cluster: each form changes the rows the edit state sees (base rows,
// rows an ancestor wrote, rows the state wrote itself), and afterwards every
// state of the tree reads through the standard version filter what a model
// that replays the same edits gives, while the adds and deletes tables hold
// the model's rows.

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SearchTestEnv.h"
#include "VersionedInstanceEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbsetup_tables.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "dbvedit.h"
#include "dbxml.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zelrecdefs.h"
#include "zelrow.h"

namespace {

using dbtest::W;
using vertest::ancestorsOf;
using vertest::kTree;
using vertest::Row;
using vertest::TreeState;
using Model = vertest::ReplayModel;

constexpr int kVeditTestReg = 971;

ZE_REGINFO veditTestRoads(LONG more = 0) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = kVeditTestReg;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"VE_ROADS");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    reg.flags = DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE | DB_REG_MULTIVERSION | more;
    return reg;
}

ZE_COLUMN_DEFW column(const char16_t* name, LONG type = ZE_INT32_TYPE) {
    ZE_COLUMN_DEFW d{};
    ZES_wstrcpy(d.column_name, name);
    d.zel_type = type;
    d.size = 10;
    d.nulls_allowed = 1;
    return d;
}

// The model's edits of one leaf state (no other state sees them): an update
// of the rows to a value, or their delete; rows the state does not see are
// passed over.
void modelUpdate(Model& m, int64_t state, const std::vector<int32_t>& rows, int32_t value) {
    auto& seen = m.seen.at(state);
    for (int32_t r : rows) {
        auto it = seen.find(r);
        if (it == seen.end())
            continue;
        if (it->second.second == state) {
            for (Row& a : m.adds)
                if (std::get<0>(a) == r && std::get<2>(a) == state)
                    std::get<1>(a) = value;
        } else {
            m.deletes.emplace_back(it->second.second, r, state);
            m.adds.emplace_back(r, value, state);
        }
        it->second = {value, state};
    }
}

void modelDelete(Model& m, int64_t state, const std::vector<int32_t>& rows) {
    auto& seen = m.seen.at(state);
    for (int32_t r : rows) {
        auto it = seen.find(r);
        if (it == seen.end())
            continue;
        if (it->second.second == state) {
            for (auto a = m.adds.begin(); a != m.adds.end(); ++a)
                if (std::get<0>(*a) == r && std::get<2>(*a) == state) {
                    m.adds.erase(a);
                    break;
                }
        } else {
            m.deletes.emplace_back(it->second.second, r, state);
        }
        seen.erase(it);
    }
}

struct Cluster {
    insttest::Layer c;
    Model model;
    bool ready = false;
    _DB_StreamRecord* stream = nullptr;
    std::u16string user = u"ZEL";
    Cluster() {
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        dropTables();
        if (!insttest::connectAs(c, "zel"))
            return;
        ZES_wstrcpy(c->session_user, c->instance_owner);
        vertest::makeVersionedTable(c, model, "ZEL", "VE_ROADS", kVeditTestReg, "ZEL");
        if (::testing::Test::HasFatalFailure())
            return;
        db_transaction_commit(c.get());
        DB_STREAM_LABEL label = {};
        std::snprintf(label.text, sizeof label.text, "1_1");
        DB_STREAM_SPEC spec = {};
        spec.max_array_size = 100;
        ready = DB_stream_init(&stream, c.get(), user.data(), label, spec) == 0;
    }
    ~Cluster() {
        if (stream != nullptr) {
            DB_stream_free(stream);
            std::free(stream);
        }
        db_transaction_commit(c.get());
        db_state_select_release(c.get());
        db_free_SQLstring_pool(c.get());
        vertest::release(c);
        dropTables();
    }
    static void dropTables() {
        insttest::startWithout({"TABLE zel.ve_roads", "TABLE zel.a971", "TABLE zel.d971",
                                "TABLE zel.states", "TABLE zel.state_lineages"});
    }
    // Every state reads what the model gives; the delta tables hold its rows.
    void expectModel() {
        for (const TreeState& t : kTree) {
            SCOPED_TRACE("state " + std::to_string(t.id));
            int rc = 0;
            const std::multiset<Row> rows = vertest::standardRows(
                c, u"ZEL.VE_ROADS", u"ZEL", kVeditTestReg, t.id, t.lineage_name,
                t.id == 0 ? std::vector<int64_t>{} : ancestorsOf(t.id), &rc);
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(std::set<Row>(rows.begin(), rows.end()), model.rowsOf(t.id));
            EXPECT_EQ(rows.size(), model.rowsOf(t.id).size()) << "a row seen twice";
        }
        vertest::PgAdmin pg;
        std::multiset<std::string> adds, deletes, want_adds, want_deletes;
        for (const std::string& r : pg.rows("SELECT objectid, val, zel_state_id FROM zel.a971"))
            adds.insert(r);
        for (const std::string& r :
             pg.rows("SELECT zel_state_id, zel_deletes_row_id, deleted_at FROM zel.d971"))
            deletes.insert(r);
        for (const Row& a : model.adds)
            want_adds.insert(std::to_string(std::get<0>(a)) + "|" + std::to_string(std::get<1>(a)) +
                             "|" + std::to_string(std::get<2>(a)));
        for (const auto& d : model.deletes)
            want_deletes.insert(std::to_string(std::get<0>(d)) + "|" +
                                std::to_string(std::get<1>(d)) + "|" +
                                std::to_string(std::get<2>(d)));
        EXPECT_EQ(adds, want_adds);
        EXPECT_EQ(deletes, want_deletes);
    }
};

vertest::StateRec stateOf(int64_t id) {
    for (const TreeState& t : kTree)
        if (t.id == id)
            return vertest::StateRec(id, t.lineage_name, ancestorsOf(id));
    return vertest::StateRec(id, id, {});
}

} // namespace

// Updates by a where clause and of one named row in the leaf states: base
// rows, rows of an ancestor and rows of the state itself, and a row updated
// twice in one state (its second change stays in its one adds row).
TEST(VersionedEdit, UpdatesByClauseAndByRowChangeWhatTheStateSees) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    const ZE_REGINFO reg = veditTestRoads();
    const ZE_COLUMN_DEFW val = column(u"VAL");
    const struct {
        int64_t state;
        const char16_t* where; // null: a set-row of row
        int32_t row;
        std::vector<int32_t> rows; // what the clause selects in the state
        int32_t value;
    } cases[] = {
        // State 7: rows 4 and 5 base rows, 1 written in 2, 3 re-added in 4, 12
        // its own; 2 it deleted.
        {7, u"OBJECTID IN (1, 3, 4, 12, 5, 2)", 0, {1, 3, 4, 5, 12}, 9001},
        // The same rows again: now all the state's own.
        {7, u"WHERE objectid in (1,3)", 0, {1, 3}, 9002},
        // A qualified reference to the table reads its view.
        {6, u"VE_ROADS.VAL >= 600", 0, {6}, 9003},
        {6, nullptr, 1, {1}, 9004},
        {6, nullptr, 1, {1}, 9005},
        {5, nullptr, 3, {3}, 9006},
        {5, u"ZEL.VE_ROADS.OBJECTID = 5", 0, {5}, 9007},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE("state " + std::to_string(t.state) + " value " + std::to_string(t.value));
        const vertest::StateRec st = stateOf(t.state);
        int rc = t.where != nullptr ? DB_stream_update_state_init(k.stream, &reg, 1, &val, t.where)
                                    : DB_stream_set_row_state_init(k.stream, &reg, 1, &val, t.row);
        ASSERT_EQ(rc, 0);
        int32_t value = t.value;
        int16_t ind = 2;
        void* values[] = {&value};
        EXPECT_EQ(DB_stream_execute_update_state(k.stream, &reg, &st.info, &ind, values, 0), 0);
        db_transaction_commit(k.c.get());
        modelUpdate(k.model, t.state, t.rows, t.value);
    }
    k.expectModel();
    // A clause that selects nothing and a row the state does not see change
    // nothing.
    const vertest::StateRec st = stateOf(7);
    int32_t value = 1;
    int16_t ind = 2;
    void* values[] = {&value};
    ASSERT_EQ(DB_stream_update_state_init(k.stream, &reg, 1, &val, u"OBJECTID = 2"), 0);
    EXPECT_EQ(DB_stream_execute_update_state(k.stream, &reg, &st.info, &ind, values, 0), -1005);
    ASSERT_EQ(DB_stream_set_row_state_init(k.stream, &reg, 1, &val, 10), 0);
    EXPECT_EQ(DB_stream_execute_update_state(k.stream, &reg, &st.info, &ind, values, 0), -1005);
    // NULL is a value too.
    ASSERT_EQ(DB_stream_set_row_state_init(k.stream, &reg, 1, &val, 4), 0);
    ind = 1;
    EXPECT_EQ(DB_stream_execute_update_state(k.stream, &reg, &st.info, &ind, values, 0), 0);
    db_transaction_commit(k.c.get());
    vertest::PgAdmin pg;
    EXPECT_EQ(pg.one("SELECT coalesce(val::text, 'NULL') FROM zel.a971 WHERE objectid = 4 AND "
                     "zel_state_id = 7"),
              "NULL");
}

// Row-by-row and ordered updates: each execute names its row in its last
// value; the ordered form takes the listed rows the state sees in ascending
// row-id order and refuses a row out of that order.
TEST(VersionedEdit, RowByRowAndOrderedUpdatesChangeTheRowsTheyName) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    const ZE_REGINFO reg = veditTestRoads();
    const ZE_COLUMN_DEFW defs[] = {column(u"VAL"), column(u"OBJECTID")};
    const vertest::StateRec s6 = stateOf(6), s7 = stateOf(7);
    int32_t value = 0, row = 0;
    int16_t inds[] = {2, 2};
    void* values[] = {&value, &row};
    ASSERT_EQ(DB_stream_update_row_state_init(k.stream, &reg, 2, defs), 0);
    // Row 6 is state 6's own, 1 a base row, 99 is not there, 5 state 6 deleted.
    for (int32_t r : {6, 1, 99, 5, 1}) {
        row = r;
        value = 7000 + r;
        EXPECT_EQ(DB_stream_execute_update_state(k.stream, &reg, &s6.info, inds, values, 0), 0)
            << r;
        modelUpdate(k.model, 6, {r}, value);
    }
    db_transaction_commit(k.c.get());

    // Listed 12, 4, 2 (2 is not seen in state 7) and 1: they come as 1, 4, 12.
    const int32_t ids[] = {12, 4, 2, 1};
    ASSERT_EQ(DB_stream_update_ordered_state_init(k.stream, &reg, ids, 4, 2, defs), 0);
    for (int32_t r : {1, 4, 12}) {
        row = r;
        value = 8000 + r;
        EXPECT_EQ(DB_stream_execute_update_state(k.stream, &reg, &s7.info, inds, values, 0), 0)
            << r;
        modelUpdate(k.model, 7, {r}, value);
    }
    // The list is used up.
    row = 3;
    EXPECT_EQ(DB_stream_execute_update_state(k.stream, &reg, &s7.info, inds, values, 0), 0);
    db_transaction_commit(k.c.get());
    k.expectModel();

    // Out of order: nothing of that row is written.
    ASSERT_EQ(DB_stream_update_ordered_state_init(k.stream, &reg, ids, 4, 2, defs), 0);
    row = 4;
    value = 1;
    EXPECT_EQ(DB_stream_execute_update_state(k.stream, &reg, &s7.info, inds, values, 0), -301);
    db_transaction_commit(k.c.get());
    k.expectModel();
}

// Deletes by a where clause and by ids: a base row and a row of an ancestor
// get delete marks, a row of the state leaves its adds row.
TEST(VersionedEdit, DeletesByClauseAndByIdsHideOrRemoveVersions) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    const ZE_REGINFO reg = veditTestRoads();
    const vertest::StateRec s5 = stateOf(5), s7 = stateOf(7);
    // State 7: 4 a base row, 3 re-added in 4, 12 its own, 2 not seen.
    EXPECT_EQ(DB_stream_delete_state_where(k.stream, &reg, u"objectid IN (2, 3, 4, 12)", &s7.info),
              0);
    modelDelete(k.model, 7, {3, 4, 12});
    // State 5: 5 its own update, 10 added in 1, 6 a base row, 11 not seen.
    const int32_t ids[] = {11, 5, 10, 6};
    EXPECT_EQ(DB_stream_delete_state_by_ids(k.stream, &reg, ids, 4, &s5.info), 0);
    modelDelete(k.model, 5, {5, 10, 6});
    db_transaction_commit(k.c.get());
    k.expectModel();
    // Nothing left to delete.
    EXPECT_EQ(DB_stream_delete_state_where(k.stream, &reg, u"objectid = 4", &s7.info), -1002);
    EXPECT_EQ(DB_stream_delete_state_by_ids(k.stream, &reg, ids, 2, &s5.info), -1002);
    // Every row the state sees, with no clause.
    EXPECT_EQ(DB_stream_delete_state_where(k.stream, &reg, nullptr, &s7.info), 0);
    db_transaction_commit(k.c.get());
    std::vector<int32_t> all;
    for (const auto& [r, v] : k.model.seen.at(7))
        all.push_back(r);
    modelDelete(k.model, 7, all);
    // A list longer than one statement's, with ids that name no row.
    const vertest::StateRec s6 = stateOf(6);
    std::vector<int32_t> many = {-5, 0};
    for (int32_t r = 1200; r >= 1; --r)
        many.push_back(r);
    EXPECT_EQ(DB_stream_delete_state_by_ids(k.stream, &reg, many.data(),
                                            static_cast<int32_t>(many.size()), &s6.info),
              0);
    db_transaction_commit(k.c.get());
    all.clear();
    for (const auto& [r, v] : k.model.seen.at(6))
        all.push_back(r);
    modelDelete(k.model, 6, all);
    k.expectModel();
}

// What this road does not write is refused before anything is written.
TEST(VersionedEdit, RefusalsWriteNothing) {
    ORA_NEED_PG();
    Cluster k;
    ASSERT_TRUE(k.ready);
    const ZE_REGINFO reg = veditTestRoads(), plain = veditTestRoads(),
                     raster = veditTestRoads(DB_REG_HAS_RASTER);
    ZE_REGINFO unversioned = plain;
    unversioned.flags &= ~DB_REG_MULTIVERSION;
    const ZE_COLUMN_DEFW val = column(u"VAL"), shape = column(u"VAL", ZE_SHAPE_TYPE),
                         doc = column(u"VAL", ZE_XML_TYPE);
    const ZE_COLUMN_DEFW rowlast[] = {column(u"VAL"), column(u"VAL")};
    const ZE_COLUMN_DEFW rowid = column(u"OBJECTID");
    const ZE_COLUMN_DEFW ids2[] = {column(u"OBJECTID"), column(u"OBJECTID")};
    const vertest::StateRec s7 = stateOf(7);
    const int32_t ids[] = {1};
    const struct {
        const char* what;
        int got;
        int rc;
    } cases[] = {
        {"an XML value for a table without XML columns",
         DB_stream_update_state_init(k.stream, &reg, 1, &doc, nullptr), -343},
        {"a shape", DB_stream_update_state_init(k.stream, &reg, 1, &shape, nullptr), -83},
        {"not multiversion", DB_stream_set_row_state_init(k.stream, &unversioned, 1, &val, 1), -66},
        {"row id 0", DB_stream_set_row_state_init(k.stream, &reg, 1, &val, 0), -66},
        {"last column not the row id", DB_stream_update_row_state_init(k.stream, &reg, 2, rowlast),
         -66},
        {"no ids", DB_stream_update_ordered_state_init(k.stream, &reg, ids, 0, 2, rowlast), -66},
        {"the row id updated", DB_stream_update_state_init(k.stream, &reg, 1, &rowid, nullptr),
         -66},
        {"the row id updated by row", DB_stream_update_row_state_init(k.stream, &reg, 2, ids2),
         -66},
        {"two conditions", DB_stream_update_state_init(k.stream, &reg, 1, &val, u"1=1; DROP"), -42},
        {"delete no ids", DB_stream_delete_state_by_ids(k.stream, &reg, ids, 0, &s7.info), -66},
    };
    for (const auto& t : cases)
        EXPECT_EQ(t.got, t.rc) << t.what;
    // A raster flag without a defined raster column: the column's lookup
    // answers (-226, or -51 where the instance has no raster catalogue).
    const int missing = DB_stream_delete_state_by_ids(k.stream, &raster, ids, 1, &s7.info);
    EXPECT_TRUE(missing == -226 || missing == -51) << missing;
    db_transaction_commit(k.c.get());
    k.expectModel();
}

namespace {

// The server's id ranges as the test stands them in.
int32_t gNextDocId = 500;
int nextDocIds(void*, LONG, const WCHAR*, LONG count) {
    return count == 1 ? gNextDocId++ : -66;
}

std::string text(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out += static_cast<char>(*s);
    return out;
}

ZE_XMLDOC docValue(const std::string& doc) { // doc outlives the value
    ZE_XMLDOC v = {};
    v.length = static_cast<LONG>(doc.size());
    v.capacity = v.length;
    v.data = reinterpret_cast<unsigned char*>(const_cast<char*>(doc.data()));
    return v;
}

std::string baseDoc(int32_t row) {
    return "<road id=\"" + std::to_string(row) + "\"><name>Road " + std::to_string(row) +
           "</name></road>";
}

// VE_ROADS with an XML column DOC (no index): each base row's document is
// 100 + its row id, shared by the adds rows of the same row id; rows that
// only adds rows have get 200 + their id. docs: each version's document
// (row, state of the version), as the edits leave it ("" for NULL).
struct XmlRoads {
    Cluster k;
    ZE_REGINFO reg = veditTestRoads(DB_REG_HAS_XML);
    std::map<std::pair<int32_t, int64_t>, std::string> docs;
    int32_t column_id = 0; // the cache's entries last only to its next refresh
    bool ready = false;
    XmlRoads() {
        if (k.ready)
            setUp();
    }
    void setUp() {
        dropXmlTables();
        insttest::startWithout({"TABLE zel.dbtune", "TABLE zel.table_registry"});
        _DB_ConnectionRecord* c = k.c.get();
        ASSERT_EQ(insttest::as(k.c, "CREATE TABLE dbtune (keyword NVARCHAR2(32) NOT NULL, "
                                    "parameter_name NVARCHAR2(32) NOT NULL, config_string NCLOB "
                                    "NULL)"),
                  0);
        ASSERT_EQ(insttest::as(k.c, "INSERT INTO dbtune VALUES ('DEFAULTS', 'B_INDEX_USER', "
                                    "'PCTFREE 0')"),
                  0);
        db_dbtune_config_free(c);
        insttest::Storage st;
        ASSERT_EQ(DB_instance_registry_table_create(c, st.p), 0);
        ASSERT_EQ(DB_instance_xml_tables_create(c, st.p), 0);
        db_transaction_commit(c);
        ASSERT_EQ(insttest::as(k.c, "INSERT INTO TABLE_REGISTRY (registration_id, table_name, "
                                    "owner, rowid_column, description, object_flags, "
                                    "registration_date, config_keyword, minimum_id) VALUES (971, "
                                    "'VE_ROADS', 'ZEL', 'OBJECTID', NULL, 11, 0, 'DEFAULTS', 1)"),
                  0);
        vertest::PgAdmin pg;
        _ZE_XmlColumnInfo col;
        ZES_initialize_xmlcolumn(&col);
        ZES_wstrcpy(col.table, u"ZEL.VE_ROADS");
        ZES_wstrcpy(col.column_name, u"DOC");
        ZES_wstrcpy(col.config_keyword, u"DEFAULTS");
        reg.minimum_id = 1;
        ZES_wstrcpy(reg.config_keyword, u"DEFAULTS");
        ASSERT_EQ(DB_xmlcolumn_create(c, &col, &reg), 0) << text(c->xerr.err_msg1);
        db_transaction_commit(c);
        ASSERT_TRUE(pg.exec("ALTER TABLE zel.a971 ADD COLUMN IF NOT EXISTS doc INTEGER"));
        db_xml_cache_free(c);
        const DB_XmlColumnEntry* column = db_xml_cache_find(c, u"ZEL", u"VE_ROADS", u"DOC");
        ASSERT_NE(column, nullptr);
        column_id = column->column_id;
        std::set<int32_t> stored;
        auto store = [&](int32_t id, const std::string& doc) {
            if (!stored.insert(id).second)
                return;
            ASSERT_EQ(db_xml_store_document(c, column, id,
                                            reinterpret_cast<const unsigned char*>(doc.data()),
                                            static_cast<LONG>(doc.size())),
                      0);
        };
        for (const auto& [row, v] : k.model.seen.at(0)) {
            store(100 + row, baseDoc(row));
            docs[{row, 0}] = baseDoc(row);
        }
        for (const Row& a : k.model.adds) {
            const int32_t row = std::get<0>(a);
            const bool base = k.model.seen.at(0).count(row) != 0;
            const int32_t id = base ? 100 + row : 200 + row;
            store(id, base ? baseDoc(row) : "<road id=\"" + std::to_string(row) + "\"/>");
            docs[{row, std::get<2>(a)}] =
                base ? baseDoc(row) : "<road id=\"" + std::to_string(row) + "\"/>";
        }
        db_transaction_commit(c);
        ASSERT_TRUE(pg.exec("UPDATE zel.ve_roads SET doc = 100 + objectid; UPDATE zel.a971 SET "
                            "doc = CASE WHEN objectid IN (SELECT objectid FROM zel.ve_roads) THEN "
                            "100 + objectid ELSE 200 + objectid END"));
        c->server_link.table_get_xml_id_range = reinterpret_cast<DB_ServerCallback>(&nextDocIds);
        gNextDocId = 500;
        ready = true;
    }
    ~XmlRoads() {
        db_xml_cache_free(k.c.get());
        db_transaction_commit(k.c.get());
        dropXmlTables();
    }
    static void dropXmlTables() {
        insttest::raw(
            "DO $$DECLARE r record; BEGIN FOR r IN SELECT c.relname, c.relkind FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'zel' AND "
            "c.relkind IN ('r', 'S') AND (c.relname LIKE 'zel_xml%' OR c.relname LIKE 'xml_%') "
            "LOOP EXECUTE format('DROP %s IF EXISTS zel.%I CASCADE', CASE r.relkind WHEN 'S' "
            "THEN 'SEQUENCE' ELSE 'TABLE' END, r.relname); END LOOP; END$$");
        // The row indexes of XML columns other tests left.
        insttest::raw("DO $$DECLARE r record; BEGIN FOR r IN SELECT c.relname FROM pg_class c "
                      "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'zel' AND "
                      "c.relkind = 'i' AND c.relname LIKE 'zel_xmlid_ix%' LOOP EXECUTE "
                      "format('DROP INDEX zel.%I', r.relname); END LOOP; END$$");
        insttest::startWithout({"TABLE zel.dbtune", "TABLE zel.table_registry"});
    }
    // The model's update of the rows in a leaf state: doc the new document
    // (none: NULL; the column not updated: the version's own kept).
    void update(int64_t state, const std::vector<int32_t>& rows, int32_t value,
                const std::optional<std::string>& doc, bool doc_updated = true) {
        for (int32_t r : rows) {
            const auto& seen = k.model.seen.at(state);
            auto it = seen.find(r);
            if (it == seen.end())
                continue;
            const std::string old = docs.at({r, it->second.second});
            docs[{r, state}] = doc_updated ? doc.value_or("") : old;
        }
        modelUpdate(k.model, state, rows, value);
    }
    void remove(int64_t state, const std::vector<int32_t>& rows) {
        for (int32_t r : rows) {
            const auto& seen = k.model.seen.at(state);
            auto it = seen.find(r);
            if (it != seen.end() && it->second.second == state)
                docs.erase({r, state});
        }
        modelDelete(k.model, state, rows);
    }
    // Every state reads the documents of the versions it sees, byte for
    // byte; the document table holds exactly the documents some row names.
    void expectDocuments() {
        k.expectModel();
        vertest::PgAdmin pg;
        for (const TreeState& t : kTree) {
            SCOPED_TRACE("state " + std::to_string(t.id));
            for (const auto& [row, v] : k.model.seen.at(t.id)) {
                const std::string id =
                    v.second == 0 ? pg.one("SELECT doc FROM zel.ve_roads WHERE objectid = " +
                                           std::to_string(row))
                                  : pg.one("SELECT doc FROM zel.a971 WHERE objectid = " +
                                           std::to_string(row) +
                                           " AND zel_state_id = " + std::to_string(v.second));
                std::string got;
                if (id != "NULL") {
                    unsigned char* back = nullptr;
                    LONG n = 0;
                    const DB_XmlColumnEntry* column = db_xml_cache_find_by_id(k.c.get(), column_id);
                    ASSERT_NE(column, nullptr);
                    ASSERT_EQ(db_xml_read_document(k.c.get(), column, std::stol(id), &back, &n), 0)
                        << "row " << row << " document " << id;
                    got.assign(reinterpret_cast<char*>(back), size_t(n));
                    ZES_free(back);
                }
                EXPECT_EQ(got, docs.at({row, v.second})) << "row " << row;
            }
        }
        const std::string table = "zel.zel_xml_doc" + std::to_string(column_id);
        const std::vector<std::string> stored =
            pg.rows("SELECT zel_xml_id FROM " + table + " ORDER BY 1");
        const std::vector<std::string> named =
            pg.rows("SELECT doc FROM zel.ve_roads WHERE doc IS NOT NULL UNION SELECT doc FROM "
                    "zel.a971 WHERE doc IS NOT NULL ORDER BY 1");
        EXPECT_EQ(stored, named);
    }
};

} // namespace

// Updates and deletes of an XML column in the leaf states: a version the
// state did not write gets its new document under a new id (the older
// version keeps its own), the state's own version has its document changed
// in place, NULL takes it from the state's version only, and a delete of
// the state's version removes the document no other version names.
TEST(VersionedEdit, XmlDocumentsFollowTheirVersions) {
    ORA_NEED_PG();
    XmlRoads x;
    ASSERT_TRUE(x.ready);
    Cluster& k = x.k;
    const ZE_COLUMN_DEFW defs[] = {column(u"VAL"), column(u"DOC", ZE_XML_TYPE),
                                   column(u"OBJECTID")};
    const std::string docA = "<?xml version=\"1.0\"?><road><name>A &amp; B</name></road>",
                      docB = "<road><name>B</name><lanes>2</lanes></road>",
                      docC = "<road><name>C</name></road>", docD = "<road><name>D</name></road>";
    int32_t value = 0, row = 0;
    ZE_XMLDOC doc{};
    int16_t inds[] = {2, 2, 2};
    void* values[] = {&value, &doc, &row};
    auto set = [&](int32_t v, const std::string* d) {
        value = v;
        inds[1] = d != nullptr ? 2 : 1;
        if (d != nullptr)
            doc = docValue(*d);
    };
    const vertest::StateRec s5 = stateOf(5), s6 = stateOf(6), s7 = stateOf(7);
    // State 7: row 1 written in 2 (its document the base row's), 4 a base
    // row, 12 its own.
    ASSERT_EQ(DB_stream_update_state_init(k.stream, &x.reg, 2, defs, u"OBJECTID IN (1, 4, 12)"), 0);
    set(71, &docA);
    ASSERT_EQ(DB_stream_execute_update_state(k.stream, &x.reg, &s7.info, inds, values, 0), 0)
        << text(k.stream->xerr.err_msg1);
    x.update(7, {1, 4, 12}, 71, docA);
    // NULL in its own version.
    ASSERT_EQ(DB_stream_set_row_state_init(k.stream, &x.reg, 2, defs, 12), 0);
    set(72, nullptr);
    ASSERT_EQ(DB_stream_execute_update_state(k.stream, &x.reg, &s7.info, inds, values, 0), 0);
    x.update(7, {12}, 72, std::nullopt);
    db_transaction_commit(k.c.get());
    // State 6 row by row: 6 its own (the base row's document), twice; 1 a
    // base row.
    ASSERT_EQ(DB_stream_update_row_state_init(k.stream, &x.reg, 3, defs), 0);
    const struct {
        int32_t row;
        const std::string* doc;
    } byRow[] = {{6, &docB}, {6, &docC}, {1, &docB}};
    for (const auto& b : byRow) {
        row = b.row;
        set(60 + b.row, b.doc);
        ASSERT_EQ(DB_stream_execute_update_state(k.stream, &x.reg, &s6.info, inds, values, 0), 0)
            << b.row;
        x.update(6, {b.row}, 60 + b.row, *b.doc);
    }
    // State 5: NULL for a base row (the base keeps its document), then the
    // ordered rows 3 (now its own, without a document) and 6 (a base row).
    ASSERT_EQ(DB_stream_set_row_state_init(k.stream, &x.reg, 2, defs, 3), 0);
    set(53, nullptr);
    ASSERT_EQ(DB_stream_execute_update_state(k.stream, &x.reg, &s5.info, inds, values, 0), 0);
    x.update(5, {3}, 53, std::nullopt);
    const int32_t ids[] = {6, 3};
    ASSERT_EQ(DB_stream_update_ordered_state_init(k.stream, &x.reg, ids, 2, 3, defs), 0);
    for (int32_t r : {3, 6}) {
        row = r;
        set(50 + r, &docD);
        ASSERT_EQ(DB_stream_execute_update_state(k.stream, &x.reg, &s5.info, inds, values, 0), 0)
            << r;
        x.update(5, {r}, 50 + r, docD);
    }
    // An update that leaves the documents alone: the new version shares its
    // older version's.
    const ZE_COLUMN_DEFW val = column(u"VAL");
    ASSERT_EQ(DB_stream_set_row_state_init(k.stream, &x.reg, 1, &val, 2), 0);
    value = 62;
    int16_t one = 2;
    void* only[] = {&value};
    ASSERT_EQ(DB_stream_execute_update_state(k.stream, &x.reg, &s6.info, &one, only, 0), 0);
    x.update(6, {2}, 62, std::nullopt, false);
    db_transaction_commit(k.c.get());
    x.expectDocuments();

    // Deletes: state 7's own 4 (its document only its) and 12 (none); state
    // 6's own 1 and 2 (2 shares the base row's); state 5's own 5 (the base
    // row's document) and 6.
    EXPECT_EQ(DB_stream_delete_state_where(k.stream, &x.reg, u"objectid IN (4, 12)", &s7.info), 0);
    x.remove(7, {4, 12});
    const int32_t six[] = {1, 2};
    EXPECT_EQ(DB_stream_delete_state_by_ids(k.stream, &x.reg, six, 2, &s6.info), 0);
    x.remove(6, {1, 2});
    const int32_t five[] = {5, 6};
    EXPECT_EQ(DB_stream_delete_state_by_ids(k.stream, &x.reg, five, 2, &s5.info), 0);
    x.remove(5, {5, 6});
    db_transaction_commit(k.c.get());
    x.expectDocuments();
}
