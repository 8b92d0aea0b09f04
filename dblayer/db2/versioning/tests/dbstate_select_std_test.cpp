// Version filters on a database of their own: a versioned table edited in a
// tree of states (updates, deletes and inserts in several lineages), its
// adds and deletes tables written as the versioned edits write them. The
// rows that each state's filter reads, with literal lineages and with
// markers, restricted by a log file or not, equal a plain walk of the
// state's lineage that applies each state's edits to the base rows.
#include <gtest/gtest.h>

#include <cstring>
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
#include "dbconnect.h"
#include "dblog.h"
#include "dbparams.h"
#include "dbstate_select.h"
#include "dbstate_select_lineage.h"
#include "dbstate_select_mvview.h"
#include "dbstate_select_std.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

using db2test::narrow;
using db2test::w;

namespace {

typedef std::set<std::pair<int64_t, int64_t>> SsfRows; // (row id, value)

using db2test::kTreeName;
using db2test::kTreeParent;
using db2test::treeAncestors;
using db2test::TreeSelection;
using db2test::treeStateOf;

// One edit made in a state. For a delete val carries no meaning and is written as 0. A restore is
// kept apart from an insert because some difference filters tell them apart, though both write
// just an adds row.
struct SsfEdit {
    char op; // 'u'pdate, 'd'elete, 'i'nsert, 'r'estore (an id deleted before)
    int64_t id, val;
};
// The versions of a row all have different values, for example 10, 11, 12 and 13 for row 1, so
// reading the wrong version shows up in the value. Within a state the edits are applied in the
// order listed.
const std::map<int64_t, std::vector<SsfEdit>> kSsfEdits = {
    {1, {{'u', 1, 11}, {'d', 2, 0}, {'i', 7, 70}}},
    {2, {{'u', 1, 12}, {'d', 7, 0}, {'u', 3, 32}}},
    {3, {{'u', 1, 13}, {'i', 8, 80}, {'r', 2, 25}}},
    {4, {{'d', 1, 0}, {'u', 4, 44}}},
    {5, {{'i', 9, 90}, {'d', 3, 0}, {'u', 5, 55}}}};

// The plain walk: each state's edits applied in lineage order to the base
// rows; the version (value, state) of every row id.
std::map<int64_t, std::pair<int64_t, int64_t>> ssfWalk(int64_t state) {
    // For state 5 the path is 0, 1, 2, 5. Row 1 goes from 10 to 11 to 12, row 2 is deleted, row 7
    // comes and goes, and row 3 is changed and then deleted. What is left is 1 = 12, 4 = 40, 5 =
    // 55, 6 = 60 and 9 = 90.
    std::map<int64_t, std::pair<int64_t, int64_t>> rows;
    for (int64_t id = 1; id <= 6; ++id)
        rows[id] = {id * 10, 0};
    // The ancestors have to come from the root down, with the state itself last, since a later
    // edit overwrites or erases what an earlier one left.
    std::vector<int64_t> path = treeAncestors(state);
    path.push_back(state);
    for (int64_t s : path) {
        // A state without edits, such as 0, passes the rows on unchanged.
        auto e = kSsfEdits.find(s);
        if (e == kSsfEdits.end())
            continue;
        for (const SsfEdit& x : e->second) {
            if (x.op == 'd')
                rows.erase(x.id);
            else
                rows[x.id] = {x.val, s};
        }
    }
    return rows;
}

// Drops the state of each version and keeps only id and value, the two columns that ssfRead
// selects. A null only means no restriction; an empty set would let nothing through.
SsfRows ssfExpected(int64_t state, const std::set<int64_t>* only = nullptr) {
    SsfRows out;
    for (const auto& [id, v] : ssfWalk(state))
        if (only == nullptr || only->count(id))
            out.insert({id, v.first});
    return out;
}

// The adds and deletes rows the versioned edits write for the tree.
std::string ssfSideRows() {
    std::string adds, dels;
    for (const auto& [s, edits] : kSsfEdits) {
        // Starts from what the parent state shows, because a deletes row has to name the state
        // whose version it ends. State 2 updates row 1, last written in state 1, and so writes
        // (1,1,2) to the deletes and (1,12,2) to the adds.
        auto before = ssfWalk(kTreeParent.at(s));
        for (const SsfEdit& x : edits) {
            // An update writes to both tables, a delete only to the deletes, an insert or restore
            // only to the adds. The lookup with at throws when a state edits a row that it cannot
            // see, so a wrong entry in kSsfEdits stops the test.
            if (x.op == 'u' || x.op == 'd') {
                dels += std::string(dels.empty() ? "" : ",") + "(" + std::to_string(x.id) + "," +
                        std::to_string(before.at(x.id).second) + "," + std::to_string(s) + ")";
                before.erase(x.id);
            }
            if (x.op != 'd') {
                adds += std::string(adds.empty() ? "" : ",") + "(" + std::to_string(x.id) + "," +
                        std::to_string(x.val) + "," + std::to_string(s) + ")";
                // Keeps the picture current within the state, so that a second edit of the same
                // row would name this state's version and not the parent's.
                before[x.id] = {x.val, s};
            }
        }
    }
    return "INSERT INTO zel.a9 VALUES " + adds + "; INSERT INTO zel.d9 VALUES " + dels + ";";
}

// Adds the log set-up to the versioned table's database. This destructor body runs before the base
// class is destroyed, so conn is still usable for the clean-up.
struct SsfEnv : db2test::TreeTableDb {
    bool logs = false;

    bool open() {
        // The side tables get their statistics: on the planner's guesses
        // for tables never analysed, the correlated tests of the difference
        // and view texts take seconds over these few rows.
        if (!TreeTableDb::open(ssfSideRows() + " ANALYZE zel.a9, zel.d9;"))
            return false;
        conn->server_id = 4244;
        logs = DB_log_init(conn) == 0;
        return logs;
    }
    ~SsfEnv() {
        // Depends on conn alone: the cache is freed even when DB_log_init failed, while the log
        // calls below also need logs to be true.
        if (conn != nullptr)
            db_free_layers_cache(conn); // the column lists' layer lookups
        if (conn != nullptr && logs) {
            DB_log_end(conn);
            db_log_release(conn);
        }
    }
};

#define SSF_ENV(env)                                                                               \
    DB2_NEED_PG();                                                                                 \
    SsfEnv env;                                                                                    \
    ASSERT_TRUE(env.db.ok) << env.db.why;                                                          \
    ASSERT_TRUE(env.open())

// The (OBJECTID, VAL) rows a SELECT over the clause reads, its markers
// bound from the connection's list of registration 9 (the lineage values
// from state_lineage_a, the log file's data id); {(-1,-1)} on a failure.
SsfRows ssfRead(_DB_ConnectionRecord* conn, const std::u16string& clause, int32_t data_id = 0) {
    const std::u16string text = u"SELECT V__9.OBJECTID, V__9.VAL FROM " + clause;
    // The list tells which markers the last clause for registration 9 contains, in text order. It
    // must therefore be read before another clause is made on the connection. No list means no
    // markers.
    DB_StateSelectParams* list = db_find_state_select_params(&conn->state_select_params, 9);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int64_t id = 0, val = 0;
    db2cli::SQLLEN ind[2] = {0, 0};
    std::vector<int64_t> binds; // BIGINT lineage values; 0 stands for the data id
    // Each marker takes one slot here, and the vector must not grow once addresses are handed out.
    // The widest clause in these tests, with a log file and markers, needs 8: two data ids and
    // three pairs of lineage values.
    std::vector<db2cli::SQLLEN> bind_ind(64, 0);
    int32_t data = data_id;
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    // All values are collected before the first one is bound, since push_back may move the storage
    // while the binding below takes addresses inside it. One entry of kind 1 stands for two
    // markers, the lineage name and the state id.
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (list->kinds[i] == 1) {
            binds.push_back(conn->state_lineage_a.values[0]);
            binds.push_back(conn->state_lineage_a.values[1]);
        } else {
            // -1 marks the place of the log file's data id. It can be told from a lineage value
            // because the tree's ids start at 0, and it is bound from data as a 32-bit integer
            // instead of a BIGINT.
            binds.push_back(-1);
        }
    }
    for (size_t i = 0; rc == 0 && i < binds.size(); ++i) {
        if (binds[i] == -1)
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_SLONG, db2cli::SQL_INTEGER, 0, &data, 0,
                                    &bind_ind[i]);
        else
            rc = db_cli_bind_by_pos(&def, db2cli::SQL_C_SBIGINT, db2cli::SQL_BIGINT, 0, &binds[i],
                                    0, &bind_ind[i]);
    }
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, db2cli::SQL_C_SBIGINT, &id, sizeof id, &ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, db2cli::SQL_C_SBIGINT, &val, sizeof val, &ind[1]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    SsfRows out;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
        out.insert({id, val});
    db_cli_free(&def);
    // Anything but the normal end of the rows is reported here with the SQL and the server's
    // message. The pair (-1,-1) then makes the caller's comparison fail as well.
    if (rc != DB_CLI_END_OF_ROWS) {
        ADD_FAILURE() << narrow(text.c_str()) << "\n" << narrow(conn->xerr.err_msg1);
        out = SsfRows{{-1, -1}};
    }
    return out;
}

// Copies the kinds out of the connection's list, so the result stays valid when the next clause
// rewrites it. A missing list and an empty one look the same to the caller.
std::vector<int32_t> ssfKinds(_DB_ConnectionRecord* conn) {
    DB_StateSelectParams* list = db_find_state_select_params(&conn->state_select_params, 9);
    return list == nullptr ? std::vector<int32_t>{}
                           : std::vector<int32_t>(list->kinds, list->kinds + list->count);
}

// Passes a null buffer with size 0, so the call allocates the text; it is copied and freed here.
// As a side effect the connection's marker list is renewed, which ssfKinds and ssfRead depend on.
std::u16string ssfClause(_DB_ConnectionRecord* conn, const _DB_StateSelect& sel) {
    WCHAR* text = nullptr;
    const int rc = db_make_state_select_clause(conn, nullptr, &sel, nullptr, u"ZEL.T9", u"ZEL", 0,
                                               0, &text, nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, 0);
    std::u16string s = text != nullptr ? text : u"";
    std::free(text);
    return s;
}

const std::vector<int64_t> kSsfStates = {0, 1, 2, 3, 4, 5};

} // namespace

TEST(Db2VersionFilters, EachStateReadsItsLineagesRows) {
    SSF_ENV(env);
    for (int64_t state : kSsfStates) {
        for (bool markers : {false, true}) {
            SCOPED_TRACE(std::to_string(state) + (markers ? " markers" : " literal"));
            TreeSelection s(env.conn, state, markers);
            const std::u16string clause = ssfClause(env.conn, s.sel);
            // Three entries of kind 1 make six markers, because each stands for a name and a state
            // id. Literal clauses carry their values in the text and leave nothing to bind.
            const std::vector<int32_t> want =
                markers ? std::vector<int32_t>{1, 1, 1} : std::vector<int32_t>{};
            EXPECT_EQ(ssfKinds(env.conn), want);
            EXPECT_EQ(ssfRead(env.conn, clause), ssfExpected(state));
            // The measure holds the clause.
            const int units = db_sizeof_state_select_clause(env.conn, nullptr, &s.sel, nullptr,
                                                            u"ZEL.T9", u"ZEL", 0);
            // The measure is the length of the clause plus one unit for the terminator. At state 0
            // it is 828 units larger than that, so there it is an upper bound and not the exact
            // size.
            EXPECT_EQ(units, int(clause.size()) + 1 + (state == 0 ? 828 : 0));
        }
    }
}

TEST(Db2VersionFilters, ALogFileRestrictsEachStatesRows) {
    SSF_ENV(env);
    // The set holds rows that states add or delete as well as base rows. For state 5 it leaves 1 =
    // 12, 5 = 55 and 9 = 90, because rows 3 and 7 are gone by then.
    const std::set<int64_t> ids = {1, 3, 5, 7, 9};
    _ZE_LogFile lf;
    ZES_loginfo_initialize(&lf);
    ZES_wstrcpy(lf.logfile_name, u"VLOG");
    ZES_wstrcpy(lf.table_name, u"ZEL.T9");
    lf.flags = DB_LOG_FLAG_TABLE;
    LONG fd = 0;
    ASSERT_EQ(DB_log_open(env.conn, &lf, 1, &fd), 0) << narrow(env.conn->xerr.err_msg1);
    const std::vector<LONG> list(ids.begin(), ids.end());
    ASSERT_EQ(DB_log_add_id_list(env.conn, fd, list.data(), LONG(list.size())), 0);
    ASSERT_EQ(DB_log_close(env.conn, fd), 0);
    // Reads the record back after closing, so that the registration, flags, pool and data id used
    // below are the stored ones and not those set by hand above.
    ASSERT_EQ(DB_log_get_by_name(env.conn, u"VLOG", &lf), 0);
    ASSERT_EQ(lf.registration_id, 9);
    // True when the log file has a table to itself. There is then no data id to filter on, and the
    // clause has no marker of kind 6.
    const bool whole = (lf.flags & DB_LOG_FLAG_STANDALONE) != 0 && lf.logfile_pool_id <= 0;
    for (int64_t state : kSsfStates) {
        for (bool markers : {false, true}) {
            SCOPED_TRACE(std::to_string(state) + (markers ? " markers" : " literal"));
            TreeSelection s(env.conn, state, markers);
            s.sel.log_file = &lf;
            const std::u16string clause = ssfClause(env.conn, s.sel);
            // The data id before each part; the lineage twice in the adds
            // part, once in the base part.
            std::vector<int32_t> want;
            // In a shared log table the kinds are 6, 1, 1, 6, 1 with markers and 6, 6 with
            // literals. In a table of its own they are 1, 1, 1 and none.
            for (int uses : {2, 1}) {
                if (!whole)
                    want.push_back(6);
                for (int i = 0; markers && i < uses; ++i)
                    want.push_back(1);
            }
            EXPECT_EQ(ssfKinds(env.conn), want);
            EXPECT_EQ(ssfRead(env.conn, clause, whole ? 0 : lf.logfile_data_id),
                      ssfExpected(state, &ids));
        }
    }
}

TEST(Db2VersionFilters, ColumnListsBuffersAndOtherSelectTypes) {
    SSF_ENV(env);
    // Covers the cases that the list treats differently: the row id, the state column in two
    // spellings, a null, an expression and a plain column. The second spelling of the state column
    // is dropped, so names are compared without regard to case.
    WCHAR* columns[] = {const_cast<WCHAR*>(u"OBJECTID"),     const_cast<WCHAR*>(u"zel_state_id"),
                        const_cast<WCHAR*>(u"null"),         const_cast<WCHAR*>(u"VAL+1"),
                        const_cast<WCHAR*>(u"ZEL_STATE_ID"), const_cast<WCHAR*>(u"VAL")};
    _DB_StateSelectTable entry{};
    entry.table_name = const_cast<WCHAR*>(u"ZEL.T9");
    entry.row_id_column = const_cast<WCHAR*>(u"OBJECTID");
    entry.columns = columns;
    entry.column_count = 6;
    struct Case {
        const char16_t* alias;
        const char* want;
    };
    // The alias also selects the form. A letter prefixes the columns but leaves null and VAL+1
    // alone, "B" puts a constant 0 in the state column, a blank writes no prefix, "4" takes values
    // from the trigger's Old and NEW rows, and "5" writes assignments without the state column.
    for (const Case& c : {Case{u"a", "a.OBJECTID,a.zel_state_id,null,VAL+1,a.VAL "},
                          Case{u"B", "B.OBJECTID,0 zel_state_id,null,VAL+1,B.VAL "},
                          Case{u" ", "OBJECTID,zel_state_id,null,VAL+1,VAL "},
                          Case{u"4", " Old.OBJECTID ,ZEL.zel_current_state() ,null,VAL+1,NEW.VAL "},
                          Case{u"5", "OBJECTID = NEW.OBJECTID,null,VAL+1,VAL = NEW.VAL "}}) {
        SCOPED_TRACE(narrow(c.alias));
        SQLStringBuilder sb{};
        db_SQLstring_reset(&sb);
        ASSERT_EQ(S_add_column_list(env.conn, nullptr, &entry, c.alias, &sb), 0);
        EXPECT_EQ(narrow(sb.text), c.want);
        db_SQLstring_free(&sb);
    }
    // A fixed buffer too small; the caller's buffer of the measured size.
    TreeSelection s(env.conn, 2, false);
    // 100 units are too few for the clause, and the call answers -250 instead of cutting the text
    // short.
    std::vector<WCHAR> small(100, u'x');
    WCHAR* text = small.data();
    EXPECT_EQ(db_make_state_select_clause(env.conn, nullptr, &s.sel, nullptr, u"ZEL.T9", u"ZEL", 0,
                                          100, &text, nullptr, nullptr, nullptr),
              -250);
    const int units =
        db_sizeof_state_select_clause(env.conn, nullptr, &s.sel, nullptr, u"ZEL.T9", u"ZEL", 0);
    // Filled with x so that the clause can be read back as a string only if the call wrote its own
    // terminator. State 2 should then show 1 = 12, 3 = 32, 4 = 40, 5 = 50 and 6 = 60.
    std::vector<WCHAR> room(size_t(units), u'x');
    text = room.data();
    ASSERT_EQ(db_make_state_select_clause(env.conn, nullptr, &s.sel, nullptr, u"ZEL.T9", u"ZEL", 0,
                                          units, &text, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(ssfRead(env.conn, room.data()), ssfExpected(2));
    // Types without a filter write nothing.
    for (int32_t type : {1, 3, 5, 16, 99}) {
        s.sel.select_type = type;
        text = nullptr;
        EXPECT_EQ(db_make_state_select_clause(env.conn, nullptr, &s.sel, nullptr, u"ZEL.T9", u"ZEL",
                                              0, 0, &text, nullptr, nullptr, nullptr),
                  0);
        // Success without a filter may leave the pointer null or give an empty string; both are
        // accepted, and freeing a null pointer does nothing.
        EXPECT_TRUE(text == nullptr || text[0] == 0);
        std::free(text);
    }
}

namespace {

// The state and its ancestors as an ordered set, so that the branch references can take its last
// element and compare ids along the lineage.
std::set<int64_t> ssfLineage(int64_t id) {
    std::vector<int64_t> a = treeAncestors(id);
    std::set<int64_t> out(a.begin(), a.end());
    out.insert(id);
    return out;
}

// What the branch of s1 since the last state it shares with s2 did, from
// the edits: the rows a difference filter of the select type reads.
SsfRows ssfBranchReference(int32_t type, int64_t s1, int64_t s2) {
    // Three groups of states come out of the two lineages: mine are on the branch of s1 only,
    // theirs on that of s2 only, and shared on both. For s1 = 5 and s2 = 2, mine is {5} and theirs
    // is empty.
    const std::set<int64_t> l1 = ssfLineage(s1), l2 = ssfLineage(s2);
    std::set<int64_t> mine, theirs, shared;
    for (int64_t x : l1)
        (l2.count(x) ? shared : mine).insert(x);
    for (int64_t x : l2)
        if (!l1.count(x))
            theirs.insert(x);
    // Ids grow down a lineage, so the last shared id is the state where the branches part. Shared
    // must not be empty here; the root state 0 belongs to both lineages.
    const int64_t common = *shared.rbegin();
    // True when one of the states applied one of the operations in ops to the row. The letters are
    // those of SsfEdit, so "ud" asks for an update or a delete.
    auto edited = [](const std::set<int64_t>& states, int64_t id, const char* ops) {
        for (int64_t s : states) {
            auto e = kSsfEdits.find(s);
            for (size_t i = 0; e != kSsfEdits.end() && i < e->second.size(); ++i)
                if (e->second[i].id == id && std::strchr(ops, e->second[i].op) != nullptr)
                    return true;
        }
        return false;
    };
    const auto now = ssfWalk(s1), then = ssfWalk(common);
    SsfRows out;
    // Handled apart from the other types because the rows it reports are no longer visible in s1.
    // The value comes from the parent of the deleting state: for s1 = 2 against 0 these are
    // (2,20), deleted by state 1, and (7,70), deleted by state 2.
    if (type == 13) {
        for (int64_t s : mine) {
            auto e = kSsfEdits.find(s);
            for (size_t i = 0; e != kSsfEdits.end() && i < e->second.size(); ++i) {
                const SsfEdit& x = e->second[i];
                // Only this state and those below it on the branch can bring the row back. An
                // earlier insert does not count: row 7 is inserted in state 1 and deleted in state
                // 2, so it stays reported. Row 2 is not reported once state 3 has restored it.
                std::set<int64_t> later;
                for (int64_t m : mine)
                    if (m >= s)
                        later.insert(m);
                if (x.op == 'd' && !edited(later, x.id, "uir"))
                    out.insert({x.id, ssfWalk(kTreeParent.at(s)).at(x.id).first});
            }
        }
        return out;
    }
    for (const auto& [id, v] : now) {
        // The remaining types report only versions written on the branch; a row last written in a
        // shared state is no difference, whatever its history.
        if (!mine.count(v.second))
            continue;
        bool in = false;
        std::set<int64_t> upto; // the branch's states up to the version's
        for (int64_t m : mine)
            if (m <= v.second)
                upto.insert(m);
        // Type 11 wants a plain insert, 15 an insert or restore with no update or delete on the
        // branch up to that version, 12 an update or delete on the branch, and 14 a restore of a
        // row that a shared state deleted. State 3 against 1 gives (2,25) for type 14; against 0
        // it does not, as the delete is then on the branch too.
        if (type == 11)
            in = edited(mine, id, "i") && !edited(theirs, id, "uir");
        else if (type == 15)
            in = edited(mine, id, "ir") && !edited(upto, id, "ud") && !edited(theirs, id, "uir");
        else if (type == 12)
            in = edited(mine, id, "ud");
        else if (type == 14)
            in = edited(mine, id, "r") && edited(shared, id, "d") && !then.count(id);
        if (in)
            out.insert({id, v.first});
    }
    return out;
}

} // namespace

TEST(Db2VersionFilters, BranchDifferencesOfEveryPairOfStates) {
    SSF_ENV(env);
    // Counts the expected rows of each type over all pairs. A single pair may well expect none, so
    // only the total can show that a type was really put to the test.
    std::map<int32_t, size_t> rows_seen; // every kind reads rows somewhere
    for (int64_t s1 : kSsfStates) {
        for (int64_t s2 : kSsfStates) {
            auto a = treeStateOf(s1), b = treeStateOf(s2);
            TreeSelection s(env.conn, s1, false);
            int64_t common = 0;
            WCHAR *sub = nullptr, *rsub = nullptr, *past = nullptr;
            // The two calls swap the states: sub covers what only s1 has, rsub what only s2 has.
            // Either stays null when its state lies on the other's lineage, for example when both
            // are equal.
            ASSERT_EQ(DB_state_sublineage_string(env.conn, &a->info, &b->info, nullptr, 0, &common,
                                                 &sub, 0, 0),
                      0);
            ASSERT_EQ(DB_state_sublineage_string(env.conn, &b->info, &a->info, nullptr, 0, &common,
                                                 &rsub, 0, 2),
                      0);
            ASSERT_EQ(
                DB_state_past_sublineage_string(env.conn, &a->info, &b->info, nullptr, 0, 0, &past),
                0);
            // The selection only points at these texts, so they are freed after the last type has
            // made its clause.
            s.sel.diff_state_id = s2;
            s.sel.diff_lineage_name = kTreeName.at(s2);
            s.sel.source_sublineage = sub;
            s.sel.diff_sublineage = rsub;
            s.sel.past_sublineage = past;
            for (int32_t type : {11, 12, 13, 14, 15, 17}) {
                SCOPED_TRACE(std::to_string(type) + ": " + std::to_string(s1) + " against " +
                             std::to_string(s2));
                // The server reads nothing without the branch's texts.
                if (type != 17 && (sub == nullptr || (type == 14 && past == nullptr)))
                    continue;
                s.sel.select_type = type;
                // Type 17 is expected to read no row for any pair. That is why it is left out of
                // the totals checked at the end, and why it runs even without a sublineage text.
                const SsfRows want = type == 17 ? SsfRows{} : ssfBranchReference(type, s1, s2);
                EXPECT_EQ(ssfRead(env.conn, ssfClause(env.conn, s.sel)), want);
                // The selection is literal, so the clause must leave no marker behind; ssfRead
                // would otherwise bind values for it.
                EXPECT_TRUE(ssfKinds(env.conn).empty());
                rows_seen[type] += want.size();
            }
            std::free(sub);
            std::free(rsub);
            std::free(past);
        }
    }
    for (int32_t type : {11, 12, 13, 14, 15})
        EXPECT_GT(rows_seen[type], 0u) << type;
}

namespace {

// The rows of s1 that a difference filter against s2 of the type reads,
// from the edits: whether each state left a row alone since the shared
// state, updated it or deleted it.
SsfRows ssfSecondStateReference(int32_t type, int64_t s1, int64_t s2) {
    const std::set<int64_t> l1 = ssfLineage(s1), l2 = ssfLineage(s2);
    std::set<int64_t> mine, theirs;
    for (int64_t x : l1)
        if (!l2.count(x))
            mine.insert(x);
    for (int64_t x : l2)
        if (!l1.count(x))
            theirs.insert(x);
    // Like the lookup in ssfBranchReference, but it skips states below from. A from of 0 takes
    // them all.
    auto edits = [](const std::set<int64_t>& states, int64_t id, const char* ops, int64_t from) {
        for (int64_t s : states) {
            auto e = kSsfEdits.find(s);
            for (size_t i = 0; s >= from && e != kSsfEdits.end() && i < e->second.size(); ++i)
                if (e->second[i].id == id && std::strchr(ops, e->second[i].op) != nullptr)
                    return true;
        }
        return false;
    };
    // Deleted in the branch and not added again at that state or later.
    auto deletedIn = [&](const std::set<int64_t>& branch, int64_t id) {
        for (int64_t s : branch) {
            auto e = kSsfEdits.find(s);
            for (size_t i = 0; e != kSsfEdits.end() && i < e->second.size(); ++i)
                if (e->second[i].id == id && e->second[i].op == 'd' && !edits(branch, id, "uir", s))
                    return true;
        }
        return false;
    };
    const auto now = ssfWalk(s1), there = ssfWalk(s2);
    SsfRows out;
    for (const auto& [id, v] : now) {
        const bool changed = mine.count(v.second) > 0;
        // Updated: a branch version of a row that the lineage had deleted.
        const bool updated = changed && edits(l1, id, "ud", 0);
        auto t = there.find(id);
        // The same test seen from s2: the row is visible there in a version from its own branch,
        // and its lineage holds an update or delete of it.
        const bool their_updated =
            t != there.end() && theirs.count(t->second.second) && edits(l2, id, "ud", 0);
        // The row is visible in s2 in a shared version, and the branch of s2 neither updated nor
        // deleted it.
        const bool their_unchanged =
            t != there.end() && !theirs.count(t->second.second) && !edits(theirs, id, "ud", 0);
        bool in = false;
        // Types 6 and 7 take rows that s1 left alone and s2 updated or deleted; 8, 9 and 10 take
        // rows that s1 updated and s2 left alone, updated or deleted. For s1 = 1 against 2, type 6
        // gives (1,11) and (3,30), and type 7 gives (7,70). The values are always those of s1.
        if (type == 6)
            in = !changed && !edits(mine, id, "ud", 0) && their_updated;
        else if (type == 7)
            in = !changed && !edits(mine, id, "ud", 0) && deletedIn(theirs, id);
        else if (type == 8)
            in = updated && (s2 == 0 ? id <= 6 : their_unchanged);
        else if (type == 9)
            in = updated && their_updated;
        else if (type == 10)
            in = updated && deletedIn(theirs, id);
        if (in)
            out.insert({id, v.first});
    }
    return out;
}

} // namespace

TEST(Db2VersionFilters, SecondStateDifferencesOfEveryPairOfStates) {
    SSF_ENV(env);
    std::map<int32_t, size_t> rows_seen;
    for (int64_t s1 : kSsfStates) {
        for (int64_t s2 : kSsfStates) {
            auto a = treeStateOf(s1), b = treeStateOf(s2);
            TreeSelection s(env.conn, s1, false);
            int64_t common = 0;
            WCHAR *l2 = nullptr, *sub = nullptr, *rsub = nullptr;
            // The full lineage of the second state, as literal text. The branch differences did
            // without it; these types are given it beside the two sublineages.
            ASSERT_EQ(DB_state_lineage_string(env.conn, &b->info, nullptr, 0, &l2, 0, 0, 5), 0);
            ASSERT_EQ(DB_state_sublineage_string(env.conn, &a->info, &b->info, nullptr, 0, &common,
                                                 &sub, 0, 0),
                      0);
            ASSERT_EQ(DB_state_sublineage_string(env.conn, &b->info, &a->info, nullptr, 0, &common,
                                                 &rsub, 0, 2),
                      0);
            s.sel.diff_state_id = s2;
            s.sel.diff_lineage_name = kTreeName.at(s2);
            s.sel.diff_lineage = l2;
            s.sel.source_sublineage = sub;
            s.sel.diff_sublineage = rsub;
            for (int32_t type : {6, 7, 8, 9, 10}) {
                SCOPED_TRACE(std::to_string(type) + ": " + std::to_string(s1) + " against " +
                             std::to_string(s2));
                // The server reads nothing without the texts the kind needs.
                if ((type >= 8 && sub == nullptr) || (type != 8 && rsub == nullptr))
                    continue;
                // The OR of correlated tests makes type 8 slow to run: one
                // branch state against every other stands for it.
                if (type == 8 && s1 != 3)
                    continue;
                s.sel.select_type = type;
                const SsfRows want = ssfSecondStateReference(type, s1, s2);
                EXPECT_EQ(ssfRead(env.conn, ssfClause(env.conn, s.sel)), want);
                rows_seen[type] += want.size();
            }
            std::free(l2);
            std::free(sub);
            std::free(rsub);
        }
    }
    for (int32_t type : {6, 7, 8, 9, 10})
        EXPECT_GT(rows_seen[type], 0u) << type;
}

TEST(Db2VersionFilters, TheMultiversionViewShowsTheChosenStatesRows) {
    SSF_ENV(env);
    // Gives the view the table of chosen states and a function that answers with a fixed
    // application id. The rows inserted below carry the same 'T1', so they belong to this session.
    ASSERT_TRUE(env.db.exec(
        "CREATE TABLE zel.current_state_lineage (lineage_name bigint, lineage_id bigint, appid "
        "char(32), current_state bigint DEFAULT 0); GRANT ALL ON zel.current_state_lineage TO "
        "PUBLIC; "
        "CREATE OR REPLACE FUNCTION zel.getappid() RETURNS varchar LANGUAGE sql AS $$ SELECT "
        "'T1'::varchar $$"));
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = 9;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"T9");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    ZES_wstrcpy(reg.view_name, u"T9_MV");
    WCHAR* columns[] = {const_cast<WCHAR*>(u"OBJECTID"), const_cast<WCHAR*>(u"VAL"),
                        const_cast<WCHAR*>(u"ZEL_STATE_ID")};
    WCHAR* text = nullptr;
    ASSERT_EQ(db_make_imv_view_create_statement(env.conn, &reg, columns, 3, 0, &text), 0);
    ASSERT_EQ(db_execute_ddlsql(env.conn, text, 1, 1), 0) << narrow(env.conn->xerr.err_msg1);
    std::free(text);
    // The view is created once and only the lineage rows change. Each round deletes the old ones
    // first, as leftovers would mix the lineages of two states.
    for (int64_t state : kSsfStates) {
        SCOPED_TRACE(state);
        std::string rows;
        for (int64_t id : ssfLineage(state))
            rows += std::string(rows.empty() ? "" : ",") + "(" +
                    std::to_string(kTreeName.at(state)) + "," + std::to_string(id) + ",'T1',1)";
        ASSERT_TRUE(env.db.exec("DELETE FROM zel.current_state_lineage; INSERT INTO "
                                "zel.current_state_lineage VALUES " +
                                rows));
        // No version clause was made on this connection, so there is no marker list and ssfRead
        // binds nothing. The alias V__9 is needed because ssfRead selects its columns through it.
        EXPECT_EQ(ssfRead(env.conn, u"ZEL.T9_MV V__9"), ssfExpected(state));
        if (state != 3)
            continue;
        // Base rows read state 0 in the state column, adds rows their own.
        const std::string states = env.db.rows(
            "SET search_path = zel, public; SELECT DISTINCT zel_state_id FROM zel.t9_mv "
            "ORDER BY 1");
        std::set<int64_t> want;
        // Takes the state of every version that the plain walk leaves visible, with 0 for the
        // untouched base rows.
        for (const auto& [id, v] : ssfWalk(state))
            want.insert(v.second);
        std::set<int64_t> got;
        for (size_t at = 0; at < states.size();) {
            const size_t end = states.find(' ', at);
            got.insert(std::stoll(states.substr(at, end - at)));
            at = end == std::string::npos ? states.size() : end + 1;
        }
        EXPECT_EQ(got, want);
    }
    // The triggers: the insert trigger refuses shapes of a layer's column,
    // the update trigger's SET list leaves the state column out.
    _ZE_LayerRecord layer;
    // Cleared and given just the name of the spatial column, which is what the insert trigger's
    // shape test is checked for.
    std::memset(&layer, 0, sizeof layer);
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    // Kinds 0, 1 and 2 make the insert, delete and update triggers. Only the generated text is
    // checked; the triggers are not created in the database.
    for (int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(db_make_imv_trigger_create_statement(env.conn, &reg, &layer, columns, 3, kind, 0,
                                                       &text),
                  0);
        const std::string t = narrow(text);
        std::free(text);
        EXPECT_NE(t.find(kind == 0   ? "Instead of Insert on ZEL.T9_MV"
                         : kind == 1 ? "Instead of Delete on ZEL.T9_MV"
                                     : "Instead of Update on ZEL.T9_MV"),
                  std::string::npos);
        if (kind == 0) {
            EXPECT_NE(t.find("New.SHAPE is null Then 0"), std::string::npos);
            EXPECT_NE(t.find("(Select (Base_ID  ) From ZEL.i9 )"), std::string::npos);
        }
        if (kind == 2) {
            EXPECT_NE(t.find("Set OBJECTID = NEW.OBJECTID,VAL = NEW.VAL  Where"),
                      std::string::npos);
        }
    }
    // Kind 3 names no trigger, and the call answers -66.
    EXPECT_EQ(
        db_make_imv_trigger_create_statement(env.conn, &reg, nullptr, columns, 3, 3, 0, &text),
        -66);
}

TEST(Db2VersionFilters, PrivilegesAreGrantedAndRevoked) {
    SSF_ENV(env);
    // Asks PostgreSQL itself, which answers "t" or "f". The name public stands for the privileges
    // granted to everyone.
    auto may = [&](const char* user) {
        return env.db.rows(std::string("SELECT has_table_privilege('") + user +
                           "', 'zel.t9', 'INSERT')");
    };
    // Sets a known start: zel owns the table and can therefore grant on it, and PUBLIC holds
    // nothing, so the later "t" can come only from the call under test.
    ASSERT_TRUE(env.db.exec("ALTER TABLE zel.t9 OWNER TO zel; REVOKE ALL ON zel.t9 FROM PUBLIC"));
    ASSERT_EQ(may("public"), "f");
    EXPECT_EQ(db_alter_privileges(env.conn, nullptr, "SELECT, INSERT", u"ZEL.T9", u"public", 1, 1),
              0)
        << narrow(env.conn->xerr.err_msg1);
    EXPECT_EQ(may("public"), "t");
    // The flag before the last argument turns the grant into a revoke. The grantee is written in
    // capitals here and in small letters above, and both have to mean the same PUBLIC.
    EXPECT_EQ(db_alter_privileges(env.conn, nullptr, "SELECT, INSERT", u"ZEL.T9", u"PUBLIC", 0, 1),
              0);
    EXPECT_EQ(may("public"), "f");
    // A revoke of what was never granted succeeds.
    EXPECT_EQ(db_alter_privileges(env.conn, nullptr, "DELETE", u"ZEL.T9", u"PUBLIC", 0, 0), 0);
}
