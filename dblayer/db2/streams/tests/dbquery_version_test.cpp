// Versioned queries of a query stream on the test cluster: the multiversion
// tables T9 and T8 over the state tree of Db2StateTree.h, read through the
// stream in each state with one and with two versioned tables, where and
// by clauses naming the tables, ZE_ROW_ID and an aggregate; the statement
// text the stream writes, and its rows against a walk of each state's
// lineage in plain SQL over the same adds and deletes tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Db2TreeTable.h"
#include "dbcatalog_cache.h"
#include "dbparams.h"
#include "dbquery.h"
#include "dbstream.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelutil.h"
#include "zelwstr.h"

using db2test::narrow;
using db2test::w;

namespace {

// Registrations 9 (ZEL.T9) and 8 (ZEL.T8), both multiversion, row ids in
// OBJECTID.
int dvqRegistration(void* ctx, const WCHAR* table, ZE_REGINFO* reg) {
    if (db2test::treeTableRegistration(ctx, table, reg) == 0)
        return 0;
    if (ZES_wstrcasecmp(table, u"ZEL.T8") != 0 && ZES_wstrcasecmp(table, u"T8") != 0)
        return -220;
    db2test::treeRegistrationOf(reg, 8, u"T8");
    return 0;
}

// The edits: T9 row 2 changed in state 1, row 7 added and row 4 deleted in
// state 2, row 3 changed in state 3; T8 row 1 changed in state 1, row 2
// deleted in state 4.
const char* const kDvqEdits =
    "INSERT INTO zel.a9 VALUES (2, 21, 1), (7, 70, 2), (3, 33, 3); "
    "INSERT INTO zel.d9 VALUES (2, 0, 1), (4, 0, 2), (3, 0, 3); "
    "CREATE TABLE zel.t8 (objectid integer PRIMARY KEY, val integer); "
    "INSERT INTO zel.t8 SELECT i, i * 100 FROM generate_series(1, 3) i; "
    "CREATE TABLE zel.a8 (objectid integer, val integer, zel_state_id bigint); "
    "CREATE TABLE zel.d8 (zel_deletes_row_id integer, zel_state_id bigint, deleted_at bigint); "
    "INSERT INTO zel.a8 VALUES (1, 111, 1); INSERT INTO zel.d8 VALUES (1, 0, 1), (2, 0, 4);";

// A table in a state by a walk of its lineage (the states listed).
std::string dvqWalk(const std::string& n, int64_t state) {
    std::string lineage = "0";
    for (int64_t a : db2test::treeAncestors(state))
        if (a != 0)
            lineage += "," + std::to_string(a);
    if (state != 0)
        lineage += "," + std::to_string(state);
    return "(SELECT b.objectid, b.val FROM zel.t" + n + " b WHERE NOT EXISTS (SELECT 1 FROM zel.d" +
           n + " x WHERE x.zel_deletes_row_id = b.objectid AND x.zel_state_id = 0 AND " +
           "x.deleted_at IN (" + lineage + ")) UNION ALL SELECT v.objectid, v.val FROM zel.a" + n +
           " v WHERE v.zel_state_id IN (" + lineage + ") AND NOT EXISTS (SELECT 1 FROM zel.d" + n +
           " x WHERE x.zel_deletes_row_id = v.objectid AND x.zel_state_id = v.zel_state_id AND " +
           "x.deleted_at IN (" + lineage + ")))";
}

std::vector<std::string> dvqPgRows(const db2test::OwnDb& db, const std::string& sql) {
    std::vector<std::string> rows;
    std::string error;
    PGresult* r = db2tpl::run(db2test::Db2TestDb::get().host, db.name, sql, &error);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << error << sql;
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
        std::string row;
        for (int j = 0; j < PQnfields(r); ++j)
            row += std::string(j ? "|" : "") + PQgetvalue(r, i, j);
        rows.push_back(row);
    }
    PQclear(r);
    return rows;
}

// The selection of the versioned tables in a state, as the server makes it:
// each entry with its columns and alias V__<id>, the lineage text literal
// or with markers.
struct DvqSelection {
    std::vector<std::vector<WCHAR*>> columns;
    std::vector<std::u16string> names, aliases;
    std::vector<_DB_StateSelectTable> entries;
    _DB_StateSelect sel{};
    WCHAR* lineage = nullptr;

    DvqSelection(_DB_ConnectionRecord* conn, int64_t state, bool markers,
                 const std::vector<int32_t>& ids) {
        static WCHAR* kColumns[] = {const_cast<WCHAR*>(u"OBJECTID"), const_cast<WCHAR*>(u"VAL")};
        entries.resize(ids.size());
        names.resize(ids.size());
        aliases.resize(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            names[i] = u"ZEL.T" + w(std::to_string(ids[i]));
            aliases[i] = u"V__" + w(std::to_string(ids[i]));
            _DB_StateSelectTable& e = entries[i];
            e.table_name = const_cast<WCHAR*>(names[i].c_str());
            e.registration_id = ids[i];
            e.row_id_column = const_cast<WCHAR*>(u"OBJECTID");
            e.columns = kColumns;
            e.column_count = 2;
            e.alias = const_cast<WCHAR*>(aliases[i].c_str());
        }
        sel.select_type = DB_SELECT_STANDARD;
        sel.source_state_id = state;
        sel.source_lineage_name = db2test::kTreeName.at(state);
        sel.tables = entries.data();
        sel.table_count = int32_t(entries.size());
        sel.layer_table_index = -1;
        auto s = db2test::treeStateOf(state);
        EXPECT_EQ(DB_state_lineage_string(conn, &s->info, nullptr, 0, &lineage, markers ? 1 : 0, 0,
                                          markers ? 4 : 6),
                  0);
        sel.source_lineage = lineage;
    }
    ~DvqSelection() { std::free(lineage); }
    DvqSelection(const DvqSelection&) = delete;
    DvqSelection& operator=(const DvqSelection&) = delete;
};

// One case: the query's tables, columns, where and by clauses; pieces its
// statement must hold; the plain SQL that gives its rows (a walk in place
// of each table, %9 and %8), and whether the order counts.
struct DvqCase {
    const char* label;
    std::vector<std::string> tables, columns;
    const char* where;
    const char* by;
    std::vector<std::string> pieces;
    std::string pg;
    bool ordered;
};

const std::vector<DvqCase>& dvqCases() {
    static const std::vector<DvqCase> cases = {
        {"one versioned table",
         {"ZEL.T9"},
         {"OBJECTID", "VAL"},
         nullptr,
         nullptr,
         {"select OBJECTID, VAL from  (SELECT a.OBJECTID,a.VAL FROM ", ") V__9 "},
         "SELECT objectid, val FROM %9 t",
         false},
        {"a where clause naming the table bare and with its owner",
         {"t9"},
         {"t9.OBJECTID", "ZEL.T9.VAL"},
         "  where t9.VAL >= 30 AND ZEL.T9.OBJECTID > 1 AND 'T9.X' <> ''",
         nullptr,
         {"select V__9.OBJECTID, V__9.VAL from ",
          " where (V__9.VAL >= 30 AND V__9.OBJECTID > 1 AND 'T9.X' <> '')"},
         "SELECT objectid, val FROM %9 t WHERE val >= 30 AND objectid > 1",
         false},
        {"a by clause",
         {"ZEL.T9"},
         {"T9.OBJECTID", "VAL"},
         "VAL < 60",
         " order by T9.VAL DESC",
         {" ORDER BY V__9.VAL DESC"},
         "SELECT objectid, val FROM %9 t WHERE val < 60 ORDER BY val DESC",
         true},
        {"two versioned tables joined",
         {"ZEL.T9", "ZEL.T8"},
         {"T9.OBJECTID", "T9.VAL", "T8.VAL"},
         "T9.OBJECTID = T8.OBJECTID",
         " ORDER BY T9.OBJECTID",
         {"select V__9.OBJECTID, V__9.VAL, V__8.VAL from  (SELECT a.OBJECTID", ") V__9, (SELECT ",
          ") V__8  where (V__9.OBJECTID = V__8.OBJECTID) ORDER BY V__9.OBJECTID"},
         "SELECT a.objectid, a.val, b.val FROM %9 a, %8 b WHERE a.objectid = b.objectid ORDER "
         "BY a.objectid",
         true},
        {"the row id and an aggregate",
         {"ZEL.T9"},
         {"ZE_ROW_ID", "VAL"},
         "VAL = (SELECT MAX(VAL) FROM ZEL.T9)",
         nullptr,
         {"select V__9.OBJECTID ZE_ROW_ID, VAL from "},
         "SELECT objectid, val FROM %9 t WHERE val = (SELECT MAX(val) FROM zel.t9)",
         false},
        {"an aggregate of a qualified column",
         {"ZEL.T9"},
         {"MAX(T9.VAL)"},
         nullptr,
         nullptr,
         {"select MAX(V__9.VAL) from "},
         "SELECT max(val) FROM %9 t",
         false},
    };
    return cases;
}

std::string dvqFill(std::string sql, int64_t state) {
    for (const char* n : {"9", "8"}) {
        const std::string tag = std::string("%") + n;
        for (size_t at; (at = sql.find(tag)) != std::string::npos;)
            sql.replace(at, tag.size(), dvqWalk(n, state));
    }
    return sql;
}

// Sets the stream's query of the case up in the selection: 0 or the
// set-up's code.
int dvqSetUp(_DB_StreamRecord* s, const DvqCase& c, const _DB_StateSelect* sel) {
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    EXPECT_EQ(ZES_construct_alloc(LONG(c.tables.size()), &info.construct), 0);
    for (size_t i = 0; i < c.tables.size(); ++i)
        ZES_wstrcpy(info.construct->tables[i], w(c.tables[i]).c_str());
    const std::u16string wh = w(c.where ? c.where : ""), by = w(c.by ? c.by : "");
    if (c.where != nullptr) {
        info.construct->where = static_cast<WCHAR*>(ZES_calloc(wh.size() + 1, sizeof(WCHAR)));
        ZES_wstrcpy(info.construct->where, wh.c_str());
    }
    if (c.by != nullptr) {
        info.by_clause = static_cast<WCHAR*>(ZES_calloc(by.size() + 1, sizeof(WCHAR)));
        ZES_wstrcpy(info.by_clause, by.c_str());
    }
    EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, LONG(c.columns.size()),
                                         ZE_QUERYINFO_COLUMN_UNITS),
              0);
    info.num_columns = LONG(c.columns.size());
    for (size_t i = 0; i < c.columns.size(); ++i)
        ZES_wstrcpy(info.columns[i], w(c.columns[i]).c_str());
    const int rc = DB_stream_init_query_layer(s, &info, sel, nullptr, nullptr);
    ZES_queryinfo_clear(&info);
    return rc;
}

// Runs the stream's query in the selection and reads its 32-bit integer
// cells joined by '|' (and the row id each row gives); 0 or the first
// failing call's code.
int dvqRows(_DB_StreamRecord* s, _DB_StateSelect* sel, std::vector<std::string>* rows,
            std::vector<LONG>* row_ids) {
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = DB_stream_describe_sql(s, nullptr, &n, &defs, nullptr);
    if (rc != 0)
        return rc;
    const size_t count = static_cast<size_t>(n);
    std::vector<int32_t> cells(count + 1);
    std::vector<void*> values(count);
    for (SHORT i = 0; i < n; ++i) {
        EXPECT_EQ(defs[i].zel_type, ZE_INT32_TYPE) << narrow(defs[i].column_name);
        values[size_t(i)] = &cells[size_t(i)];
    }
    std::free(defs);
    rc = DB_stream_execute_query(s, 0, 0, sel, nullptr);
    std::vector<SHORT> ind(count + 1);
    while (rc == 0) {
        LONG row_id = -1;
        rc = DB_stream_fetch_row(s, 0, values.data(), ind.data(), nullptr, &row_id);
        if (rc != 0)
            break;
        std::string row;
        for (SHORT i = 0; i < n; ++i)
            row += std::string(i ? "|" : "") + std::to_string(cells[size_t(i)]);
        rows->push_back(row);
        row_ids->push_back(row_id);
    }
    return rc == DB_CLI_END_OF_ROWS ? 0 : rc;
}

// The tree table's database; the layer look-ups of the column lists are
// cached on its connection until the end.
struct DvqDb : db2test::TreeTableDb {
    _DB_StreamRecord* s = nullptr;

    // The tables with the edits, both registrations, and a stream.
    bool start() {
        if (!db.ok || !open(kDvqEdits))
            return false;
        conn->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(dvqRegistration);
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 100;
        return DB_stream_init(&s, conn, conn->current_user, "vquery", &spec) == 0;
    }
    ~DvqDb() {
        if (s != nullptr) {
            DB_stream_close(s, 1, 1);
            DB_stream_free_record(s);
        }
        if (conn != nullptr)
            db_free_layers_cache(conn);
    }
};

#define DVQ_START(t)                                                                               \
    DB2_NEED_PG();                                                                                 \
    DvqDb t;                                                                                       \
    ASSERT_TRUE(t.start()) << t.db.why

} // namespace

TEST(Db2VersionedQuery, EachCaseReadsEachStatesRowsThroughItsAliases) {
    DVQ_START(t);
    for (const DvqCase& c : dvqCases()) {
        std::vector<int32_t> ids;
        for (const std::string& table : c.tables)
            ids.push_back(table.back() == '8' ? 8 : 9);
        for (int64_t state : {0, 1, 2, 3, 4, 5}) {
            for (bool markers : {false, true}) {
                SCOPED_TRACE(std::string(c.label) + ", state " + std::to_string(state) +
                             (markers ? ", markers" : ", literal"));
                DvqSelection v(t.conn, state, markers, ids);
                std::vector<std::string> rows;
                std::vector<LONG> row_ids;
                ASSERT_EQ(dvqSetUp(t.s, c, &v.sel), 0) << narrow(t.conn->xerr.err_msg1);
                ASSERT_EQ(dvqRows(t.s, &v.sel, &rows, &row_ids), 0)
                    << narrow(t.conn->xerr.err_msg1);
                const DB_QueryStream* q = db_query_stream(t.s, 0);
                ASSERT_NE(q, nullptr);
                const std::string text = narrow(q->sql_text.text);
                for (const std::string& piece : c.pieces)
                    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
                // Literal lineages leave no markers; marked ones two per use.
                int32_t markers_bound = 0;
                db_query_version_markers(t.s, &v.sel, &markers_bound);
                EXPECT_EQ(markers_bound, markers ? 6 * int32_t(ids.size()) : 0);
                std::vector<std::string> want = dvqPgRows(t.db, dvqFill(c.pg, state));
                if (!c.ordered) {
                    std::sort(rows.begin(), rows.end());
                    std::sort(want.begin(), want.end());
                }
                EXPECT_EQ(rows, want) << text;
                if (c.columns[0] == "ZE_ROW_ID") {
                    for (size_t r = 0; r < rows.size(); ++r) {
                        EXPECT_EQ(std::to_string(row_ids[r]), rows[r].substr(0, rows[r].find('|')));
                    }
                }
                DB_stream_close(t.s, 0, 1);
            }
        }
    }
}

// A statement written for one state reads the state the selection holds
// when it is executed first.
TEST(Db2VersionedQuery, AStateChangedBeforeTheExecutionIsTheOneRead) {
    DVQ_START(t);
    DvqSelection two(t.conn, 2, false, {9});
    DvqSelection three(t.conn, 3, false, {9});
    const DvqCase& c = dvqCases()[0];
    ASSERT_EQ(dvqSetUp(t.s, c, &two.sel), 0);
    // The server's selection now holds state 3, with its lineage text.
    std::swap(two.sel.source_state_id, three.sel.source_state_id);
    std::swap(two.sel.source_lineage_name, three.sel.source_lineage_name);
    std::swap(two.sel.source_lineage, three.sel.source_lineage);
    std::vector<std::string> rows;
    std::vector<LONG> row_ids;
    ASSERT_EQ(dvqRows(t.s, &two.sel, &rows, &row_ids), 0);
    std::vector<std::string> want = dvqPgRows(t.db, dvqFill(c.pg, 3));
    std::sort(rows.begin(), rows.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rows, want);
}

// The clause rewriting on its own: owners, bare names two tables share,
// longer names and quoted texts.
TEST(Db2VersionedQuery, UserClausesNameTheAliases) {
    DVQ_START(t);
    DvqSelection one(t.conn, 1, false, {9, 8});
    // The same table name under two owners: only owner-qualified names go.
    one.names[1] = u"OTHER.T9";
    one.entries[1].table_name = const_cast<WCHAR*>(one.names[1].c_str());
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ZEL.T9.VAL > 1 AND other.t9.VAL < 5", "V__9.VAL > 1 AND V__8.VAL < 5"},
        {"T9.VAL > 1", "T9.VAL > 1"},
        {"XT9.VAL = 1 AND A.ZEL.T9.VAL = 2", "XT9.VAL = 1 AND A.ZEL.T9.VAL = 2"},
        {"NAME = 'ZEL.T9.VAL' AND \"ZEL.T9.X\" = 1", "NAME = 'ZEL.T9.VAL' AND \"ZEL.T9.X\" = 1"},
    };
    for (const auto& c : cases) {
        WCHAR* out = nullptr;
        ASSERT_EQ(db_parse_user_clause(t.s, &one.sel, w(c.in).c_str(), &out), 0);
        EXPECT_EQ(narrow(out), c.out) << c.in;
        std::free(out);
    }
}
