#pragma once

// Helpers of the tests of versioned reads: the ZELPRETTYSQL switch, the
// templates' "|" notation for builder lines, text replacement and a state
// record with its encoded lineage, the state tree with the edits of its
// states and the model that replays them, the tables of a versioned table
// filled from the model, the rows a version filter reads, and a superuser
// connection on the test database.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "InstanceTestEnv.h"
#include "dbenv_flags.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zelrecdefs.h"
#include "zelshape.h"

namespace vertest {

// ZELPRETTYSQL set for the life of the object (or unset).
struct PrettyEnv {
    std::string saved;
    bool had;
    explicit PrettyEnv(bool on) {
        const char* v = std::getenv("ZELPRETTYSQL");
        had = v != nullptr;
        saved = had ? v : "";
        if (on) {
            setenv("ZELPRETTYSQL", "1", 1);
            db_env_flags_reread();
        } else {
            unsetenv("ZELPRETTYSQL");
            db_env_flags_reread();
        }
    }
    ~PrettyEnv() {
        if (had) {
            setenv("ZELPRETTYSQL", saved.c_str(), 1);
            db_env_flags_reread();
        } else {
            unsetenv("ZELPRETTYSQL");
            db_env_flags_reread();
        }
    }
    PrettyEnv(const PrettyEnv&) = delete;
    PrettyEnv& operator=(const PrettyEnv&) = delete;
};

// A template in the notation of the texts: "|" ends a builder line.
inline std::u16string expandLines(const std::string& tmpl, bool pretty) {
    std::string out;
    for (char ch : tmpl) {
        if (ch == '|') {
            if (pretty)
                out += '\n';
        } else {
            out += ch;
        }
    }
    return dbtest::W(out.c_str());
}

// Every occurrence of from replaced by to, left to right.
inline std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}
inline std::u16string replaceAll(std::u16string s, const std::u16string& from,
                                 const std::u16string& to) {
    for (size_t at = s.find(from); at != std::u16string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A state record with its encoded lineage (ancestors from the root down).
struct StateRec {
    ZE_STATEINFO info{};
    std::vector<unsigned char> lineage;
    StateRec(int64_t id, int64_t name, const std::vector<int64_t>& ancestors) {
        info.state_id = id;
        info.lineage_name = name;
        info.lineage_length = static_cast<LONG>(ancestors.size());
        std::vector<unsigned char> ids(ancestors.size() * 10 + 1);
        unsigned char* p = ids.data();
        for (int64_t a : ancestors)
            p = ZES_encode_varINT64(a, p);
        const LONG bytes = static_cast<LONG>(p - ids.data());
        lineage.resize(5 + static_cast<size_t>(bytes));
        unsigned char* q = ZES_encode_varLONG(bytes, lineage.data());
        std::copy(ids.data(), p, q);
        info.lineage = lineage.data();
    }
    StateRec(const StateRec&) = delete;
    StateRec& operator=(const StateRec&) = delete;
};

// The state tree of the versioned-read tests: id, parent, lineage name.
struct TreeState {
    int64_t id;
    int64_t parent;
    int64_t lineage_name;
};
inline constexpr TreeState kTree[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {3, 1, 3},
                                      {4, 2, 1}, {5, 3, 3}, {6, 0, 6}, {7, 4, 1}};

// An edit of one row in one state.
enum EditKind { kInsert, kUpdate, kDelete };
struct Edit {
    int64_t state;
    EditKind kind;
    int32_t row;
};
// Base rows 1..6; every row version's value is row * 100 + the state that wrote it.
inline constexpr Edit kEdits[] = {
    {1, kUpdate, 1},
    {1, kInsert, 10},
    {1, kDelete, 2},
    // State 2 deletes what 1 added, updates 1's version, deletes a base row
    // and re-adds the row that its parent deleted from the base.
    {2, kDelete, 10},
    {2, kUpdate, 1},
    {2, kDelete, 3},
    {2, kInsert, 2},
    // State 4 re-adds the base row its parent deleted.
    {4, kInsert, 3},
    {4, kUpdate, 2},
    // A branch from 1: deletes 1's version of row 1, adds and updates.
    {3, kDelete, 1},
    {3, kInsert, 11},
    {3, kUpdate, 5},
    {5, kDelete, 11},
    {5, kDelete, 4},
    {5, kUpdate, 5},
    // A branch from the base.
    {6, kUpdate, 6},
    {6, kDelete, 5},
    // A grandchild that deletes the row its grandparent re-added.
    {7, kDelete, 2},
    {7, kInsert, 12}};

using Row = std::tuple<int32_t, int32_t, int64_t>; // row id, value, state of the version

// The rows each state sees, by replaying the edits of its ancestors from the
// root down; and the adds and deletes rows those edits leave.
struct ReplayModel {
    using Visible = std::map<int32_t, std::pair<int32_t, int64_t>>; // row: value, state
    std::map<int64_t, Visible> seen;
    std::vector<Row> adds;                                      // row, value, state
    std::vector<std::tuple<int64_t, int32_t, int64_t>> deletes; // state of the version, row, at
    // The base rows 1..base_rows, and the edits editsOf gives each state of
    // the tree (the one above unless another is given) for what its parent
    // sees.
    template <size_t T, typename EditsOf>
    ReplayModel(const TreeState (&tree)[T], int32_t base_rows, EditsOf editsOf) {
        for (const TreeState& s : tree) {
            auto& rows = seen[s.id];
            if (s.id == 0) {
                for (int32_t r = 1; r <= base_rows; ++r)
                    rows[r] = {r * 100, 0};
            } else {
                rows = seen[s.parent];
            }
            for (const Edit& e : editsOf(s.id, rows)) {
                const int32_t value = e.row * 100 + static_cast<int32_t>(s.id);
                if (e.kind != kInsert) {
                    deletes.emplace_back(rows.at(e.row).second, e.row, s.id);
                    rows.erase(e.row);
                }
                if (e.kind != kDelete) {
                    adds.emplace_back(e.row, value, s.id);
                    rows[e.row] = {value, s.id};
                }
            }
        }
    }
    template <typename EditsOf>
    ReplayModel(int32_t base_rows, EditsOf editsOf) : ReplayModel(kTree, base_rows, editsOf) {}
    // The base rows 1..base_rows, and the edits of a list.
    template <size_t T, size_t N>
    ReplayModel(const TreeState (&tree)[T], int32_t base_rows, const Edit (&edits)[N])
        : ReplayModel(tree, base_rows, [&edits](int64_t state, const Visible&) {
              std::vector<Edit> out;
              for (const Edit& e : edits)
                  if (e.state == state)
                      out.push_back(e);
              return out;
          }) {}
    template <size_t N>
    ReplayModel(int32_t base_rows, const Edit (&edits)[N]) : ReplayModel(kTree, base_rows, edits) {}
    ReplayModel() : ReplayModel(6, kEdits) {}
    std::set<Row> rowsOf(int64_t state) const {
        std::set<Row> out;
        for (const auto& [row, v] : seen.at(state))
            out.emplace(row, v.first, v.second);
        return out;
    }
    static std::set<Row> rowsOf(const Visible& rows) {
        std::set<Row> out;
        for (const auto& [row, v] : rows)
            out.emplace(row, v.first, v.second);
        return out;
    }
};

// The ancestors of a state in a tree, from the root down.
template <size_t T> std::vector<int64_t> ancestorsOf(const TreeState (&tree)[T], int64_t id) {
    std::vector<int64_t> up;
    for (int64_t s = id; s != 0;) {
        int64_t parent = 0;
        for (const TreeState& t : tree)
            if (t.id == s)
                parent = t.parent;
        up.insert(up.begin(), parent);
        s = parent;
    }
    return up;
}
inline std::vector<int64_t> ancestorsOf(int64_t id) {
    return ancestorsOf(kTree, id);
}

// A state's lineage: its ancestors and itself ({0} for the base state).
inline std::vector<int64_t> lineageOf(int64_t id) {
    std::vector<int64_t> l = ancestorsOf(id);
    if (id != 0)
        l.push_back(id);
    else
        l = {0};
    return l;
}

// What a pair of states is made of, by the lineages alone: the common
// ancestor; the source's lineage (L), its part above the ancestor (SS) and
// its past below (PS); the difference state's lineage (DL) and its part
// above the ancestor (DS).
struct StatePair {
    int64_t source, diff, ancestor;
    std::set<int64_t> L, DL, SS, DS, PS;
    StatePair(int64_t s, int64_t d) : source(s), diff(d), ancestor(0) {
        const std::vector<int64_t> ls = lineageOf(s), ld = lineageOf(d);
        L.insert(ls.begin(), ls.end());
        DL.insert(ld.begin(), ld.end());
        for (size_t i = 0; i < ls.size() && i < ld.size() && ls[i] == ld[i]; ++i)
            ancestor = ls[i];
        for (int64_t x : ls)
            (x > ancestor ? SS : PS).insert(x);
        for (int64_t x : ld)
            if (x > ancestor)
                DS.insert(x);
    }
};

// The reference of the difference filters: the rows each returns, from the
// replayed states and from the adds and deletes rows the edits left.
inline std::multiset<Row> replayedDifference(int type, const StatePair& p, const ReplayModel& m) {
    const auto& vs = m.seen.at(p.source);
    const auto& vd = m.seen.at(p.diff);
    const auto& vc = m.seen.at(p.ancestor);
    auto deletedIn = [&](int32_t row, const std::set<int64_t>& in) {
        for (const auto& [v, r, at] : m.deletes)
            if (r == row && in.count(at))
                return true;
        return false;
    };
    auto sameVersion = [](const ReplayModel::Visible& a, const ReplayModel::Visible& b,
                          int32_t row) {
        auto x = a.find(row), y = b.find(row);
        return x != a.end() && y != b.end() && x->second == y->second;
    };
    auto valueOf = [&](int32_t row, int64_t state) {
        if (state == 0)
            return row * 100;
        for (const auto& [r, v, s] : m.adds)
            if (r == row && s == state)
                return v;
        return -1;
    };
    std::multiset<Row> out;
    auto emit = [&](int32_t row, const std::pair<int32_t, int64_t>& v) {
        out.emplace(row, v.first, v.second);
    };
    // A row the source sub-lineage updated: its live version there replaced one.
    auto updatedInSource = [&](int32_t row) {
        auto it = vs.find(row);
        return it != vs.end() && p.SS.count(it->second.second) && deletedIn(row, p.L);
    };
    auto updatedInDiff = [&](int32_t row) {
        auto it = vd.find(row);
        return it != vd.end() && p.DS.count(it->second.second) && deletedIn(row, p.DL);
    };
    switch (type) {
    case 6: // unchanged in the source, updated in the difference state
        for (const auto& [row, v] : vs)
            if (sameVersion(vs, vc, row) && updatedInDiff(row))
                emit(row, v);
        break;
    case 7: // unchanged in the source, deleted in the difference state
        for (const auto& [row, v] : vs)
            if (sameVersion(vs, vc, row) && vd.count(row) == 0)
                emit(row, v);
        break;
    case 8: // updated in the source, unchanged in the difference state
        for (const auto& [row, v] : vs)
            if (updatedInSource(row) && sameVersion(vd, vc, row))
                emit(row, v);
        break;
    case 9:
        for (const auto& [row, v] : vs)
            if (updatedInSource(row) && updatedInDiff(row))
                emit(row, v);
        break;
    case 10:
        for (const auto& [row, v] : vs)
            if (updatedInSource(row) && vd.count(row) == 0 && deletedIn(row, p.DS))
                emit(row, v);
        break;
    case 11:
    case 15: {
        // Each adds row of the sub-lineage that no delete of its id (in the
        // source lineage, or for 15 in the sub-lineage) came before, for the
        // row's live version; not an id the difference sub-lineage added.
        const std::set<int64_t>& against = type == 11 ? p.L : p.SS;
        for (const auto& [row, value, t] : m.adds) {
            if (!p.SS.count(t))
                continue;
            bool before = false;
            for (const auto& [v, r, at] : m.deletes)
                if (r == row && against.count(at) && at <= t)
                    before = true;
            bool diffAdded = false;
            for (const auto& [r, v, s] : m.adds)
                if (r == row && p.DS.count(s))
                    diffAdded = true;
            auto live = vs.find(row);
            if (!before && !diffAdded && live != vs.end() && live->second.second != 0)
                emit(row, live->second);
        }
        break;
    }
    case 12: // adds rows of the sub-lineage that replaced a version and are live there
        for (const auto& [row, value, t] : m.adds) {
            if (!p.SS.count(t) || !deletedIn(row, p.SS))
                continue;
            bool gone = false;
            for (const auto& [v, r, at] : m.deletes)
                if (r == row && v == t && p.SS.count(at))
                    gone = true;
            if (!gone)
                out.emplace(row, value, t);
        }
        break;
    case 13: { // the versions the sub-lineage deleted and did not add again
        std::set<Row> versions;
        for (const auto& [v, row, at] : m.deletes) {
            if (!p.SS.count(at))
                continue;
            bool again = false;
            for (const auto& [r, value, t] : m.adds)
                if (r == row && p.SS.count(t) && t >= at)
                    again = true;
            if (!again)
                versions.emplace(row, valueOf(row, v), v);
        }
        out.insert(versions.begin(), versions.end());
        break;
    }
    case 14: // live adds rows of the sub-lineage whose id the past deleted for good
        for (const auto& [row, value, t] : m.adds) {
            if (!p.SS.count(t) || !deletedIn(row, p.L))
                continue;
            bool gone = false;
            for (const auto& [v, r, at] : m.deletes)
                if (r == row && v == t && p.L.count(at))
                    gone = true;
            if (gone)
                continue;
            for (const auto& [v, r, at] : m.deletes) {
                if (r != row || !p.PS.count(at))
                    continue;
                bool again = false;
                for (const auto& [r2, value2, t2] : m.adds)
                    if (r2 == row && p.PS.count(t2) && t2 >= at)
                        again = true;
                if (!again)
                    out.emplace(row, value, t);
            }
        }
        break;
    default:
        break;
    }
    return out;
}

// The state tree (STATES, STATE_LINEAGES), the business table with the
// model's base rows, and the adds and deletes tables of the registration, in
// the schema and filled as the model's edits leave them: the states' owner
// named, the statements of more (indexes, other tables) run after the
// tables' own.
inline void makeVersionedTable(insttest::Layer& c, const ReplayModel& m, const std::string& schema,
                               const std::string& table, int32_t registration,
                               const std::string& states_owner,
                               const std::vector<std::string>& more = {}) {
    const std::string reg = std::to_string(registration);
    const std::string adds = schema + ".A" + reg, deletes = schema + ".D" + reg;
    std::vector<std::string> sql = {
        "CREATE TABLE " + schema +
            ".STATES (state_id INTEGER NOT NULL, owner NVARCHAR2(32), creation_time DATE, "
            "closing_time DATE, parent_state_id INTEGER NOT NULL, lineage_name INTEGER NOT NULL, "
            "CONSTRAINT states_pk PRIMARY KEY (state_id))",
        "CREATE TABLE " + schema +
            ".STATE_LINEAGES (lineage_name INTEGER NOT NULL, lineage_id INTEGER NOT NULL, "
            "CONSTRAINT lineages_pk PRIMARY KEY (lineage_name, lineage_id))",
        "CREATE TABLE " + schema + "." + table + " (objectid INTEGER NOT NULL, val INTEGER)",
        "CREATE TABLE " + adds +
            " (objectid INTEGER NOT NULL, val INTEGER, zel_state_id INTEGER NOT NULL)",
        "CREATE TABLE " + deletes +
            " (zel_deletes_row_id INTEGER NOT NULL, zel_state_id INTEGER NOT NULL, deleted_at "
            "INTEGER NOT NULL)",
    };
    sql.insert(sql.end(), more.begin(), more.end());
    std::set<std::pair<int64_t, int64_t>> lineages;
    for (const TreeState& s : kTree) {
        sql.push_back("INSERT INTO " + schema + ".STATES VALUES (" + std::to_string(s.id) + ", '" +
                      states_owner + "', SYSDATE, SYSDATE, " + std::to_string(s.parent) + ", " +
                      std::to_string(s.lineage_name) + ")");
        for (int64_t a : ancestorsOf(s.id))
            lineages.emplace(s.lineage_name, a);
        lineages.emplace(s.lineage_name, s.id);
    }
    for (const auto& [name, id] : lineages)
        sql.push_back("INSERT INTO " + schema + ".STATE_LINEAGES VALUES (" + std::to_string(name) +
                      ", " + std::to_string(id) + ")");
    for (const auto& [row, version] : m.seen.at(0))
        sql.push_back("INSERT INTO " + schema + "." + table + " VALUES (" + std::to_string(row) +
                      ", " + std::to_string(version.first) + ")");
    for (const Row& a : m.adds)
        sql.push_back("INSERT INTO " + adds + " VALUES (" + std::to_string(std::get<0>(a)) + ", " +
                      std::to_string(std::get<1>(a)) + ", " + std::to_string(std::get<2>(a)) + ")");
    for (const auto& d : m.deletes)
        sql.push_back("INSERT INTO " + deletes + " VALUES (" + std::to_string(std::get<1>(d)) +
                      ", " + std::to_string(std::get<0>(d)) + ", " +
                      std::to_string(std::get<2>(d)) + ")");
    for (const std::string& s : sql)
        ASSERT_EQ(insttest::as(c, s.c_str()), 0) << s;
}

// A bind the statement gets when its text names it.
struct Bind {
    const char* name;
    int64_t value;
};

// The rows of "SELECT OBJECTID, VAL, ZEL_STATE_ID FROM <filter>", with the
// binds its text names; the failure in *rc.
inline std::multiset<Row> runFilter(insttest::Layer& c, const std::u16string& filter,
                                    std::vector<Bind> binds, int* rc,
                                    const std::u16string& row_id = u"OBJECTID",
                                    const std::vector<int>* id_list = nullptr) {
    std::multiset<Row> rows;
    const std::u16string sql = u"SELECT " + row_id + u", VAL, ZEL_STATE_ID FROM " + filter;
    dbsstate::Stmt st(c.get());
    st.sda.ndfn_cols = 3;
    st.sda.nbnd_cols = static_cast<int32_t>(binds.size()) + 1;
    *rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (*rc != 0)
        return rows;
    // A bound collection of row ids, as the stream binds it.
    _DB_StreamRecord idStream{};
    idStream.conn = c.get();
    struct FreeSet {
        _DB_StreamRecord* s;
        ~FreeSet() { db_oci_free_multiset(s); }
    } freeSet{&idStream};
    if (id_list != nullptr) {
        *rc = db_sda_array_bind_multiset(&idStream, &st.sda, static_cast<int>(id_list->size()),
                                         id_list->data());
        if (*rc != 0)
            return rows;
    }
    for (Bind& b : binds) {
        if (sql.find(dbtest::W(b.name)) == std::u16string::npos)
            continue;
        *rc = db_sda_bind_by_name(&st.sda, b.name, &b.value, 8, 3, nullptr, nullptr);
        if (*rc != 0)
            return rows;
    }
    int32_t id = 0, value = 0;
    int64_t version = 0;
    int16_t ind[3] = {0, 0, 0};
    db_sda_define_by_pos(&st.sda, 1, &id, 4, 3, &ind[0], nullptr, nullptr);
    db_sda_define_by_pos(&st.sda, 2, &value, 4, 3, &ind[1], nullptr, nullptr);
    db_sda_define_by_pos(&st.sda, 3, &version, 8, 3, &ind[2], nullptr, nullptr);
    int r = db_sda_execute_and_fetch(&st.sda, 1);
    while (r == 0) {
        rows.emplace(id, value, version);
        r = db_sda_fetch(&st.sda, 1);
    }
    *rc = r == 1403 ? 0 : r;
    return rows;
}

// The selection of one versioned table with its select list under the
// alias (by default "V__" and the registration), as the server keeps it for
// a stream; the entry points into the object's own texts (a text changed
// wants its pointer set again).
struct TableSelect {
    std::u16string table, rowid, alias;
    std::vector<std::u16string> names;
    std::vector<WCHAR*> columns;
    _DB_StateSelectTable entry{};
    _DB_StateSelect sel{};
    TableSelect(int type, std::u16string table_name, int32_t registration,
                std::vector<std::u16string> list = {u"OBJECTID", u"VAL", u"ZEL_STATE_ID"},
                std::u16string rowid_column = u"OBJECTID", std::u16string alias_name = {})
        : table(std::move(table_name)), rowid(std::move(rowid_column)),
          alias(alias_name.empty() ? u"V__" + dbtest::W(std::to_string(registration).c_str())
                                   : std::move(alias_name)) {
        entry.table_name = table.data();
        entry.registration_id = registration;
        entry.row_id_column = rowid.data();
        entry.alias = alias.data();
        setColumns(std::move(list));
        sel.select_type = type;
        sel.tables = &entry;
        sel.table_count = 1;
        sel.layer_table_index = -1;
    }
    TableSelect(const TableSelect&) = delete;
    TableSelect& operator=(const TableSelect&) = delete;
    // Another select list.
    void setColumns(std::vector<std::u16string> list) {
        names = std::move(list);
        columns.clear();
        for (auto& n : names)
            columns.push_back(n.data());
        entry.columns = columns.data();
        entry.column_count = static_cast<int16_t>(columns.size());
    }
};

// The rows the standard version filter reads in a state (a row shown twice
// is there twice) from a versioned table of columns OBJECTID (its row id),
// VAL and ZEL_STATE_ID in the adds table; the failure in *rc.
inline std::multiset<Row> standardRows(insttest::Layer& c, const std::u16string& table,
                                       const std::u16string& owner, int32_t registration,
                                       int64_t state, int64_t lineage_name,
                                       const std::vector<int64_t>& ancestors, int* rc) {
    const StateRec st(state, lineage_name, ancestors);
    WCHAR* lineage = nullptr;
    *rc = DB_state_lineage_string(c.get(), &st.info, nullptr, registration, &lineage, 0, 0,
                                  DB_LINEAGE_SOURCE);
    if (*rc != 0)
        return {};
    TableSelect s(DB_SELECT_STANDARD, table, registration);
    s.sel.source_state_id = state;
    s.sel.source_lineage_name = lineage_name;
    s.sel.source_lineage = lineage;
    _DB_StreamRecord stream{};
    WCHAR* text = nullptr;
    *rc = db_make_state_select_clause(c.get(), &stream, &s.sel, nullptr, table.c_str(),
                                      owner.c_str(), 0, 0, &text, 0, nullptr);
    const std::u16string filter = text != nullptr ? std::u16string(text) : std::u16string();
    std::free(text);
    std::free(lineage);
    if (*rc != 0)
        return {};
    return runFilter(c, filter, {}, rc);
}

// A superuser connection on the program's test database.
struct PgAdmin {
    PGconn* c = nullptr;
    PgAdmin() {
        c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                     oratest::PgTestDb::get().database.c_str());
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
    }
    ~PgAdmin() { PQfinish(c); }
    PgAdmin(const PgAdmin&) = delete;
    PgAdmin& operator=(const PgAdmin&) = delete;
    bool exec(const std::string& sql) {
        PGresult* r = PQexec(c, sql.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        EXPECT_TRUE(ok) << sql << ": " << PQerrorMessage(c);
        PQclear(r);
        return ok;
    }
    // The rows of a query, each its fields joined by "|".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
        for (int i = 0; i < PQntuples(r); ++i) {
            std::string row;
            for (int k = 0; k < PQnfields(r); ++k)
                row += (k ? "|" : "") +
                       std::string(PQgetisnull(r, i, k) ? "NULL" : PQgetvalue(r, i, k));
            out.push_back(row);
        }
        PQclear(r);
        return out;
    }
    // The first row of a query, or "<none>".
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() ? std::string("<none>") : r[0];
    }
};

} // namespace vertest
