// Versioned updates and deletes on a database of their own: a versioned
// table edited in a tree of states through every form of update and delete,
// parents before children. The rows each state reads through its version
// filter equal a plain walk of the state's lineage over the edits, and the
// adds and deletes tables hold what the edits must write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Db2OwnDb.h"
#include "Db2StateTree.h"
#include "Db2TreeTable.h"
#include "dbcatalog_cache.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbdelete_table.h"
#include "dblog.h"
#include "dbstate_select.h"
#include "dbstate_select_lineage.h"
#include "dbstate_select_std.h"
#include "dbstream.h"
#include "dbtrans.h"
#include "dbvedit.h"
#include "zel_schema.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using db2test::narrow;
using db2test::w;

namespace {

using db2test::treeAncestors;
using db2test::TreeSelection;

typedef std::map<int32_t, int32_t> VetRows; // row id -> VAL

// T9 over the state tree, its adds and deletes tables empty, and one stream.
struct VetEnv : db2test::TreeTableDb {
    _DB_StreamRecord* s = nullptr;
    ZE_REGINFO reg{};

    bool open() {
        if (!TreeTableDb::open())
            return false;
        db2test::treeTableRegistration(nullptr, u"T9", &reg);
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 100;
        return DB_stream_init(&s, conn, conn->current_user, "vedit", &spec) == 0;
    }
    ~VetEnv() {
        if (s != nullptr) {
            DB_stream_close(s, 1, 1);
            DB_stream_free_record(s);
        }
        if (conn != nullptr)
            db_free_layers_cache(conn);
    }
};

#define VET_ENV(env)                                                                               \
    DB2_NEED_PG();                                                                                 \
    VetEnv env;                                                                                    \
    ASSERT_TRUE(env.db.ok) << env.db.why;                                                          \
    ASSERT_TRUE(env.open())

// The rows a state reads through its filter (literal lineage: no markers).
VetRows vetRead(_DB_ConnectionRecord* conn, int64_t state) {
    TreeSelection s(conn, state, false);
    WCHAR* clause = nullptr;
    EXPECT_EQ(db_make_state_select_clause(conn, nullptr, &s.sel, nullptr, u"ZEL.T9", u"ZEL", 0, 0,
                                          &clause, nullptr, nullptr, nullptr),
              0);
    const std::u16string text =
        u"SELECT V__9.OBJECTID, V__9.VAL FROM " + std::u16string(clause ? clause : u"");
    std::free(clause);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = 0, val = 0;
    db2cli::SQLLEN ind[2] = {0, 0};
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, db2cli::SQL_C_SLONG, &id, sizeof id, &ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, db2cli::SQL_C_SLONG, &val, sizeof val, &ind[1]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    VetRows out;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
        EXPECT_TRUE(out.insert({id, val}).second) << "row " << id << " twice in state " << state;
    db_cli_free(&def);
    EXPECT_EQ(rc, DB_CLI_END_OF_ROWS) << narrow(conn->xerr.err_msg1);
    return out;
}

// One edit of the script. Forms: update W (where clause), S (one row), R
// (row by row, each id one execution), O (ordered: the ids sent in turn);
// delete w (where clause), i (ids), x (a delete stream's clause); n a row
// inserted in the state (as the versioned insert writes it).
struct VetEdit {
    int64_t state;
    char form;
    std::string where;                        // W, w, x
    std::function<bool(int32_t, int32_t)> in; // the rows the clause selects (W, w, x)
    std::vector<int32_t> ids;                 // S, R, O, i: the ids sent
    int32_t val;                              // the new VAL of an update
    std::vector<int> results;                 // one per execution
    std::set<int32_t> changed;                // O: the rows the executions change
    std::vector<int32_t> listed;              // O: the set-up's ids, when not the ids sent
};

std::vector<int32_t> vetRange(int32_t from, int32_t to) {
    std::vector<int32_t> v;
    for (int32_t i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

const std::vector<VetEdit>& vetScript() {
    static const std::vector<VetEdit> script = {
        // State 1 below the base state: new versions of base rows, then the
        // state's own version changed in place.
        {1, 'W', "VAL > 40", [](int32_t, int32_t v) { return v > 40; }, {}, 1, {0}, {}, {}},
        {1, 'n', "", nullptr, {7}, 70, {0}, {}, {}},
        {1, 'i', "", nullptr, {2}, 0, {0}, {}, {}},
        {1, 'S', "", nullptr, {3}, 33, {0}, {}, {}},
        {1, 'S', "", nullptr, {3}, 34, {0}, {}, {}},
        // State 2 below 1: versions of the base, of state 1, and its own.
        {2, 'O', "", nullptr, {1, 3, 7}, 2, {0, 0, 0}, {1, 3, 7}, {}},
        {2, 'w', "ZEL.T9.VAL = 1", [](int32_t, int32_t v) { return v == 1; }, {}, 0, {0}, {}, {}},
        {2, 'R', "", nullptr, {4, 4, 99}, 24, {0, 0, 0}, {}, {}},
        {2,
         'W',
         "T9.OBJECTID = 4",
         [](int32_t id, int32_t) { return id == 4; },
         {},
         25,
         {0},
         {},
         {}},
        // State 3 below 1: a delete stream, every row given a new version,
        // then one of the state's own versions removed.
        {3,
         'x',
         "OBJECTID IN (3, 4)",
         [](int32_t id, int32_t) { return id == 3 || id == 4; },
         {},
         0,
         {0},
         {},
         {}},
        {3, 'W', "", [](int32_t, int32_t) { return true; }, {}, 300, {0}, {}, {}},
        {3,
         'w',
         "VAL = 300 AND OBJECTID = 6",
         [](int32_t id, int32_t v) { return v == 300 && id == 6; },
         {},
         0,
         {0},
         {},
         {}},
        // State 4 below the base state: nothing selected.
        {4, 'W', "OBJECTID <= 2", [](int32_t id, int32_t) { return id <= 2; }, {}, 4, {0}, {}, {}},
        {4, 'i', "", nullptr, {1, 99}, 0, {0}, {}, {}},
        {4,
         'w',
         "VAL = 12345",
         [](int32_t, int32_t v) { return v == 12345; },
         {},
         0,
         {-1002},
         {},
         {}},
        {4, 'S', "", nullptr, {99}, 9, {-1005}, {}, {}},
        // More ids than one statement takes, the rows sent in row-id order.
        {4,
         'O',
         "",
         nullptr,
         {2, 3, 4, 5, 6, 7},
         40,
         {0, 0, 0, 0, 0, 0},
         {2, 3, 4, 5, 6},
         vetRange(-150, 10)},
        {4,
         'x',
         "OBJECTID > 100",
         [](int32_t id, int32_t) { return id > 100; },
         {},
         0,
         {-1002},
         {},
         {}},
        // State 5 below 2: an ordered update sent out of order, then more
        // ids than one statement takes.
        {5, 'O', "", nullptr, {4, 4, 7}, 5, {0, -301, 0}, {4}, {}},
        {5, 'i', "", nullptr, vetRange(-146, 4), 0, {0}, {}, {}},
    };
    return script;
}

// The plain walk: the edits of each state of the lineage applied in order.
VetRows vetModel(int64_t state) {
    VetRows rows;
    for (int32_t id = 1; id <= 6; ++id)
        rows[id] = id * 10;
    std::vector<int64_t> path = treeAncestors(state);
    path.push_back(state);
    std::set<int64_t> on(path.begin(), path.end());
    for (const VetEdit& e : vetScript()) {
        if (on.count(e.state) == 0)
            continue;
        VetRows next = rows;
        if (e.form == 'n')
            next[e.ids[0]] = e.val;
        for (const auto& [id, v] : rows) {
            bool hit = false;
            if (e.in)
                hit = e.in(id, v);
            else if (e.form == 'O')
                hit = e.changed.count(id) > 0;
            else
                hit = std::find(e.ids.begin(), e.ids.end(), id) != e.ids.end();
            if (!hit || e.form == 'n')
                continue;
            if (e.form == 'w' || e.form == 'i' || e.form == 'x')
                next.erase(id);
            else
                next[id] = e.val;
        }
        rows = next;
    }
    return rows;
}

ZE_COLUMN_DEFW vetDef(const char16_t* name, LONG type) {
    ZE_COLUMN_DEFW d{};
    ZES_wstrcpy(d.column_name, name);
    d.zel_type = type;
    d.size = 4;
    return d;
}

// Runs one edit; the results of its executions.
std::vector<int> vetApply(VetEnv& env, const VetEdit& e) {
    TreeSelection sel(env.conn, e.state, true);
    std::vector<int> out;
    const std::u16string where = w(e.where);
    const WCHAR* clause = e.where.empty() ? nullptr : where.c_str();
    int32_t val = e.val, id = 0;
    void* one[] = {&val};
    void* two[] = {&val, &id};
    int16_t ind[] = {2, 2};
    const ZE_COLUMN_DEFW defs[] = {vetDef(u"VAL", ZE_INT32_TYPE), vetDef(u"ID", ZE_INT32_TYPE)};
    _DB_StreamRecord* s = env.s;
    switch (e.form) {
    case 'W':
        out.push_back(DB_stream_update_state_init(s, &env.reg, 1, defs, clause));
        if (out.back() == 0)
            out.back() = DB_stream_execute_update_state(s, &env.reg, &sel.sel, ind, one, 0);
        break;
    case 'S':
        out.push_back(DB_stream_set_row_state_init(s, &env.reg, 1, defs, e.ids[0]));
        if (out.back() == 0)
            out.back() = DB_stream_execute_update_state(s, &env.reg, &sel.sel, ind, one, 0);
        break;
    case 'R':
    case 'O': {
        const int rc = e.form == 'R'
                           ? DB_stream_update_row_state_init(s, &env.reg, 2, defs)
                           : DB_stream_update_ordered_state_init(
                                 s, &env.reg, e.listed.empty() ? e.ids.data() : e.listed.data(),
                                 int32_t(e.listed.empty() ? e.ids.size() : e.listed.size()), 2,
                                 defs, &sel.sel);
        EXPECT_EQ(rc, 0);
        for (int32_t i : e.ids) {
            id = i;
            out.push_back(DB_stream_execute_update_state(s, &env.reg, &sel.sel, ind, two, 0));
        }
        break;
    }
    case 'n':
        out.push_back(env.db.exec("INSERT INTO zel.a9 VALUES (" + std::to_string(e.ids[0]) + ", " +
                                  std::to_string(e.val) + ", " + std::to_string(e.state) + ")")
                          ? 0
                          : -1);
        break;
    case 'w':
        out.push_back(DB_stream_delete_state_where(s, &env.reg, clause, &sel.sel));
        break;
    case 'i':
        out.push_back(DB_stream_delete_state_by_ids(s, &env.reg, e.ids.data(),
                                                    int32_t(e.ids.size()), &sel.sel));
        break;
    case 'x':
        out.push_back(DB_stream_init_delete_table(s, u"ZEL.T9", clause));
        if (out.back() == 0)
            out.back() = DB_stream_execute_delete_state(s, &env.reg, &sel.sel);
        break;
    }
    DB_stream_close(s, 0, 1);
    return out;
}

} // namespace

TEST(Db2VersionedEdits, EveryStateReadsWhatItsLineageOfEditsGives) {
    VET_ENV(env);
    for (const VetEdit& e : vetScript()) {
        SCOPED_TRACE(std::to_string(e.state) + " " + e.form + " " + e.where);
        EXPECT_EQ(vetApply(env, e), e.results) << narrow(env.s->xerr.err_msg1);
        if (e.state == 1 && e.form == 'S' && e.val == 34) {
            // New versions carry the whole row; the state's own version of
            // row 3 was changed in place.
            ASSERT_EQ(DB_trans_def_commit(env.conn), 0);
            EXPECT_EQ(env.db.rows("SELECT * FROM zel.a9 ORDER BY 1, 3"),
                      "3|34|1 5|1|1 6|1|1 7|70|1");
            EXPECT_EQ(env.db.rows("SELECT * FROM zel.d9 ORDER BY 1, 2"), "2|0|1 3|0|1 5|0|1 6|0|1");
        }
    }
    for (int64_t state : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE("state " + std::to_string(state));
        EXPECT_EQ(vetRead(env.conn, state), vetModel(state));
    }
    // Versions of other states are untouched by state 3's in-place work.
    ASSERT_EQ(DB_trans_def_commit(env.conn), 0);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9 WHERE zel_state_id = 1"), "4");
}

TEST(Db2VersionedEdits, RefusedEditsWriteNothing) {
    VET_ENV(env);
    TreeSelection sel(env.conn, 1, true);
    const ZE_COLUMN_DEFW val = vetDef(u"VAL", ZE_INT32_TYPE);
    ZE_REGINFO plain = env.reg;
    plain.flags &= ~0x8;
    const ZE_COLUMN_DEFW raster = vetDef(u"VAL", ZE_RASTER_TYPE);
    const ZE_COLUMN_DEFW shape = vetDef(u"SHAPE", ZE_SHAPE_TYPE);
    const int32_t ids[] = {1};
    struct Case {
        const char* what;
        std::function<int()> run;
        int want;
    } cases[] = {
        {"a clause of two statements",
         [&] {
             return DB_stream_update_state_init(env.s, &env.reg, 1, &val, u"1 = 1; DROP TABLE x");
         },
         -42},
        {"a clause over a column the table lacks",
         [&] { return DB_stream_update_state_init(env.s, &env.reg, 1, &val, u"NOPE = 1"); }, -51},
        {"a raster value for a table without a raster column",
         [&] { return DB_stream_set_row_state_init(env.s, &env.reg, 1, &raster, 1); }, -83},
        {"a shape update of a table without a layer",
         [&] { return DB_stream_update_state_init(env.s, &env.reg, 1, &shape, nullptr); }, -83},
        {"a table that is not multiversion",
         [&] { return DB_stream_delete_state_by_ids(env.s, &plain, ids, 1, &sel.sel); }, -65},
        {"no ids", [&] { return DB_stream_delete_state_by_ids(env.s, &env.reg, ids, 0, &sel.sel); },
         -66},
        {"a clause of two statements to delete",
         [&] {
             return DB_stream_delete_state_where(env.s, &env.reg, u"1 = 1) OR (1 = 1", &sel.sel);
         },
         -42},
        {"an automatic log that is not open",
         [&] {
             int rc = DB_stream_update_state_init(env.s, &env.reg, 1, &val, nullptr);
             int32_t v = 1;
             void* values[] = {&v};
             const int16_t ind[] = {2};
             return rc != 0
                        ? rc
                        : DB_stream_execute_update_state(env.s, &env.reg, &sel.sel, ind, values, 5);
         },
         -44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.want);
        DB_stream_close(env.s, 0, 1);
    }
    ASSERT_EQ(DB_trans_def_commit(env.conn), 0);
    EXPECT_EQ(env.db.rows("SELECT (SELECT count(*) FROM zel.a9) + (SELECT count(*) FROM zel.d9)"),
              "0");
    EXPECT_EQ(vetRead(env.conn, 1), vetRead(env.conn, 0));
}

// A versioned update with a log file: the file holds the ids of the rows
// the execution updated, and a later execution's ids take their place.
TEST(Db2VersionedEdits, AnUpdateInAStateLogsTheIdsOfItsRows) {
    VET_ENV(env);
    env.conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(db2test::treeTableRegistration);
    env.conn->server_link.CB_registration_get_by_id =
        reinterpret_cast<DB_ServerCallback>(db2test::treeTableRegistrationById);
    ASSERT_EQ(DB_log_init(env.conn), 0);
    ASSERT_EQ(DB_log_system_tables_create(env.conn), 0);
    struct Ender {
        _DB_ConnectionRecord* conn;
        ~Ender() {
            DB_log_end(conn);
            db_log_release(conn);
        }
    } ender{env.conn};
    _ZE_LogFile log;
    ZES_loginfo_initialize(&log);
    ZES_wstrcpy(log.logfile_name, u"VETLOG");
    ZES_wstrcpy(log.table_name, u"ZEL.T9");
    log.flags = DB_LOG_FLAG_TABLE;
    LONG fd = 0;
    ASSERT_EQ(DB_log_open(env.conn, &log, 3, &fd), 0) << narrow(env.conn->xerr.err_msg1);
    TreeSelection sel(env.conn, 1, true);
    const ZE_COLUMN_DEFW val = vetDef(u"VAL", ZE_INT32_TYPE);
    int32_t v = 77;
    void* values[] = {&v};
    const int16_t ind[] = {2};
    // The ids in the log file, read through a reading descriptor.
    auto logged = [&] {
        std::set<LONG> out;
        EXPECT_EQ(db_log_flush_buffers(env.conn), 0);
        _ZE_LogFile r;
        ZES_loginfo_initialize(&r);
        ZES_wstrcpy(r.logfile_name, u"VETLOG");
        LONG rfd = 0;
        EXPECT_EQ(DB_log_open(env.conn, &r, 0, &rfd), 0);
        LONG ids[64], n = 0;
        int rc = 0;
        do {
            rc = DB_log_get_id_list(env.conn, rfd, 64, ids, &n);
            out.insert(ids, ids + (rc == 0 || rc == -4 ? n : 0));
        } while (rc == 0 && n > 0);
        EXPECT_EQ(DB_log_close(env.conn, rfd), 0);
        return out;
    };
    ASSERT_EQ(DB_stream_update_state_init(env.s, &env.reg, 1, &val, u"OBJECTID IN (1, 2)"), 0);
    ASSERT_EQ(DB_stream_execute_update_state(env.s, &env.reg, &sel.sel, ind, values, fd), 0);
    EXPECT_EQ(logged(), (std::set<LONG>{1, 2}));
    DB_stream_close(env.s, 0, 1);
    ASSERT_EQ(DB_stream_set_row_state_init(env.s, &env.reg, 1, &val, 3), 0);
    ASSERT_EQ(DB_stream_execute_update_state(env.s, &env.reg, &sel.sel, ind, values, fd), 0);
    EXPECT_EQ(logged(), (std::set<LONG>{1, 2, 3}));
    ASSERT_EQ(DB_stream_execute_update_state(env.s, &env.reg, &sel.sel, ind, values, fd), 0);
    EXPECT_EQ(logged(), (std::set<LONG>{3}));
    DB_stream_close(env.s, 0, 1);
    EXPECT_EQ(DB_log_close(env.conn, fd), 0);
    EXPECT_EQ(DB_log_delete(env.conn, u"VETLOG"), 0);
}
