// Versioned reads of a layer through the query stream's own calls: the
// census streets in a layer whose business table is multiversioned (its
// versions in A<n>, its deletes in D<n>), read in every state of the test
// tree with the standard filters and, for pairs of states, with difference
// filters, by DB_stream_init_query_layer, DB_stream_execute_query and
// DB_stream_fetch_row. Every row, its version and its shape (the feature
// the version's shape column names) must be what the model that replays
// the states' edits says; attribute conditions keep the rows the model's
// rows keep; a difference read that finds its statement cached runs it
// again with the new states' values.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "SearchTestEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbconn.h"
#include "dbs_registry.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbvquery.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace {

using dbtest::S;
using vertest::ancestorsOf;
using vertest::Edit;
using vertest::kDelete;
using vertest::kInsert;
using vertest::kTree;
using vertest::kUpdate;
using vertest::TreeState;
using Model = vertest::ReplayModel;

// The number is also spelled out in the table names A954 and D954 of the SQL below, and the
// registration callback hands it to the code under test. All of these have to change together, or
// the versioned reads would look for delta tables that were not created.
constexpr int32_t kRegistration = 954;

// The feature a version's shape column names: the base row's own, another
// feature for a version a state wrote.
int32_t shapeOf(int32_t row, int64_t state, int32_t features) {
    // State 0 stands for the base table, where setup makes row id and feature id equal. For other
    // states the result stays within 1 to features: with 100 features, row 3 written in state 5
    // gives (21 + 65) % 100 + 1 = 87. The same function fills the adds table and builds the
    // expected rows, so any change here moves both sides at once.
    return state == 0 ? row : static_cast<int32_t>((row * 7 + state * 13) % features) + 1;
}

// A linear lookup in the test tree that yields -1 for an id the tree does not hold. The selections
// use it for both the source and the difference state.
int64_t vqueryTestNameOf(int64_t id) {
    for (const TreeState& t : kTree)
        if (t.id == id)
            return t.lineage_name;
    return -1;
}

// What a row of a query gave: its version (row, value, state) and the fid,
// entity and envelope of its shape.
struct Got {
    // The first three members are decoded from the number columns of a fetched row. For the
    // expected side they come straight from a row of the model, so the two sides can be compared
    // member by member.
    int32_t row, value;
    int64_t state;
    // It stays 0, with a zero envelope, when the fetched row had no shape. Expected feature ids
    // begin at 1, so such a row can match none of them and shows up as a difference.
    int32_t fid;
    std::array<int64_t, 4> envelope;
    // The order takes in all five members, because the multisets sort by it. Two rows that differ
    // in nothing but the envelope must not count as equivalent.
    bool operator<(const Got& o) const {
        return std::tie(row, value, state, fid, envelope) <
               std::tie(o.row, o.value, o.state, o.fid, o.envelope);
    }
    // Comparing two multisets uses element equality, not the ordering. Deriving it from the
    // ordering keeps the two consistent when a member is added to the ties above.
    bool operator==(const Got& o) const { return !(*this < o) && !(o < *this); }
};

// GoogleTest calls this to print the sets when a comparison fails. The envelope is left out, so
// rows that differ in the envelope alone look the same in the failure text.
std::ostream& operator<<(std::ostream& os, const Got& g) {
    return os << "(" << g.row << "," << g.value << "," << g.state << ",fid " << g.fid << ")";
}

// The versioned layer: ZEL.ROADS with the streets, a row id and a value
// column, its adds and deletes tables filled from the model, the lineages.
struct VersionedLayer {
    srchtest::SearchLayer l;
    // Both the number of features and the highest row id of the base table. It is 0 until setUp
    // has loaded the shapes, and the model, the SQL and shapeOf all depend on it.
    int32_t features = 0;
    // The source of both the table contents and the expected results: makeVersionedLayer writes
    // its adds and deletes into the database, and the tests ask it for the rows of a state.
    Model model;
    // Built on the connection held by the layer above, so it has to go first. Done resets it
    // explicitly while the connection is still in use, and the member order would give the same
    // sequence otherwise.
    std::unique_ptr<srchtest::BufferPools> pools;
    // The model setUp replaces with the edits over the layer's features.
    VersionedLayer()
        : VersionedLayer(
              Model(1, [](int64_t, const Model::Visible&) { return std::vector<Edit>{}; })) {}
    explicit VersionedLayer(Model m) : model(std::move(m)) {}
};

Model editsOver(int32_t features) {
    // The feature count is captured by value, since the returned model may call the function after
    // editsOver has returned and its parameter is gone. State 0 never enters the loop and so gets
    // no edits.
    return Model(features, [features](int64_t state, const Model::Visible& rows) {
        std::vector<Edit> out;
        for (int32_t row = 1; state > 0 && row <= features; ++row) {
            // A fixed hash in place of random numbers, so every run edits the same rows. In state
            // 4, row 3 gives (93 + 68) % 23 = 0 and is deleted if visible, row 6 gives 1 and row
            // 18 gives 5, so both are updated if visible, and row 9 gives 2 and is inserted if not
            // visible. The pattern repeats every 23 rows.
            const int h = static_cast<int>((row * 31 + state * 17) % 23);
            // Visibility decides which edits are possible: a row the state cannot see is neither
            // deleted nor updated, and a row it sees is not inserted a second time. This lets a
            // row deleted in one state come back in a descendant under the same id.
            const bool seen = rows.count(row) != 0;
            if (seen && h == 0)
                out.push_back({state, kDelete, row});
            else if (seen && (h == 1 || h == 5))
                out.push_back({state, kUpdate, row});
            else if (!seen && h == 2)
                out.push_back({state, kInsert, row});
        }
        return out;
    });
}

// The function returns void because the fatal assertions inside need it. They end this function
// alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The feature count and the
// model must be set before the call.
void makeVersionedLayer(VersionedLayer& v) {
    using namespace insttest;
    CatalogLayer& c = v.l.c;
    const int32_t n = v.features;
    // The CREATE TABLE statements below fail for a name that already exists, so tables left by an
    // interrupted run must be gone first.
    startWithout({"TABLE zel.a954", "TABLE zel.d954", "TABLE zel.state_lineages"});
    // The base row of feature 7 becomes row id 7 with amount 700. Tests rely on both facts: row id
    // equals shape id in the base table, and base amounts are multiples of 100. ROAD_NO serves as
    // the row id column of the selections.
    std::vector<std::string> sql = {
        "ALTER TABLE ZEL.ROADS ADD (road_no INTEGER, amount INTEGER)",
        "UPDATE ZEL.ROADS SET road_no = shape, amount = shape * 100",
        "CREATE TABLE ZEL.STATE_LINEAGES (lineage_name INTEGER NOT NULL, lineage_id INTEGER NOT "
        "NULL, CONSTRAINT lineages_pk PRIMARY KEY (lineage_name, lineage_id))",
        "CREATE TABLE ZEL.A954 (name NVARCHAR2(20), shape INTEGER, road_no INTEGER NOT NULL, "
        "amount INTEGER, zel_state_id INTEGER NOT NULL)",
        "CREATE TABLE ZEL.D954 (zel_deletes_row_id INTEGER NOT NULL, deleted_at INTEGER NOT NULL, "
        "zel_state_id INTEGER NOT NULL)",
        "CREATE INDEX D954_IDX1 ON ZEL.D954 (deleted_at)",
        "CREATE UNIQUE INDEX D954_PK ON ZEL.D954 (zel_deletes_row_id, zel_state_id, deleted_at)",
    };
    // States of one lineage share ancestors, so the same pair turns up several times. The set
    // drops the repeats, which the primary key on the two columns would otherwise refuse.
    std::set<std::pair<int64_t, int64_t>> lineages;
    for (const TreeState& s : kTree) {
        for (int64_t a : ancestorsOf(s.id))
            lineages.emplace(s.lineage_name, a);
        // The state itself is added next to its ancestors, so its own edits belong to its lineage.
        // If the ancestor list already names it, the set absorbs the repeat.
        lineages.emplace(s.lineage_name, s.id);
    }
    for (const auto& [name, id] : lineages)
        sql.push_back("INSERT INTO ZEL.STATE_LINEAGES VALUES (" + std::to_string(name) + ", " +
                      std::to_string(id) + ")");
    for (const std::string& s : sql)
        ASSERT_EQ(as(c, s.c_str()), 0) << s;
    // Both lists are gathered into one multi-row VALUES clause each, with a comma before every
    // tuple but the first. The model must have at least one add and one delete, since a VALUES
    // clause without tuples is a syntax error.
    std::string adds, deletes;
    for (const vertest::Row& a : v.model.adds) {
        const auto [row, value, state] = a;
        // The tuple follows the column order of the CREATE TABLE for A954: name, shape, road_no,
        // amount, state. The insert below names no columns, so a reordered table definition would
        // put values into the wrong columns without an error.
        adds += std::string(adds.empty() ? "" : ",") + "('v', " +
                std::to_string(shapeOf(row, state, n)) + ", " + std::to_string(row) + ", " +
                std::to_string(value) + ", " + std::to_string(state) + ")";
    }
    // The model gives version, row and time of deletion, while the tuple is written as row,
    // version, deletion. That matches the column list of the insert below, which is needed because
    // the table itself was created with deleted_at before zel_state_id.
    for (const auto& [version, row, at] : v.model.deletes)
        deletes += std::string(deletes.empty() ? "" : ",") + "(" + std::to_string(row) + ", " +
                   std::to_string(version) + ", " + std::to_string(at) + ")";
    ASSERT_TRUE(raw("INSERT INTO zel.a954 VALUES " + adds));
    ASSERT_TRUE(raw("INSERT INTO zel.d954 (zel_deletes_row_id, zel_state_id, deleted_at) VALUES " +
                    deletes));
    settle();
}

// The selection of ZEL.ROADS as the server keeps it for a stream.
struct VqueryTestSelection : vertest::TableSelect {
    // Storage for the texts the selection points at. Because sel holds raw pointers into these
    // strings, an object whose difference texts were made must stay where it is: a copy would
    // still point into the strings of the original.
    std::u16string texts[5];
    // Enough for the selections that read one state, for which the tests pass 0 as the difference.
    // The tests that use types 7, 12 and 13 also call differenceTexts before the query is set up,
    // since the lineage texts are not made here.
    VqueryTestSelection(int type, int64_t source, int64_t diff)
        : TableSelect(type, u"ZEL.ROADS", kRegistration,
                      {u"ROAD_NO", u"NAME", u"SHAPE", u"AMOUNT", u"ZEL_STATE_ID"}, u"ROAD_NO") {
        sel.source_state_id = source;
        sel.source_lineage_name = vqueryTestNameOf(source);
        sel.diff_state_id = diff;
        sel.diff_lineage_name = vqueryTestNameOf(diff);
    }
    // The texts the server makes for a difference read: the lineages (which
    // also leave the connection's join predicates), the two sub-lineages and
    // the past sub-lineage; the common ancestor.
    void differenceTexts(_DB_ConnectionRecord* conn) {
        // The record is a named local because the calls below take the address of its info. State
        // 0 gets an empty ancestor list without asking the tree for one.
        const vertest::StateRec s(sel.source_state_id, sel.source_lineage_name,
                                  sel.source_state_id == 0 ? std::vector<int64_t>{}
                                                           : ancestorsOf(sel.source_state_id));
        const vertest::StateRec d(sel.diff_state_id, sel.diff_lineage_name,
                                  sel.diff_state_id == 0 ? std::vector<int64_t>{}
                                                         : ancestorsOf(sel.diff_state_id));
        // The pointers start as null so that a call which makes no text leaves a recognisable
        // null. The texts that are made are released with std::free once they have been copied.
        WCHAR* t[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
        int64_t ca = 0, ca2 = 0;
        ASSERT_EQ(DB_state_lineage_string(conn, &s.info, nullptr, kRegistration, &t[0], 1, 0,
                                          DB_LINEAGE_SOURCE),
                  0);
        ASSERT_EQ(DB_state_lineage_string(conn, &d.info, nullptr, kRegistration, &t[1], 1, 1,
                                          DB_LINEAGE_DIFF),
                  0);
        // The two sub-lineage calls take the states in opposite order: here the source comes
        // first, in the next call the difference state. Each also reports a common ancestor, kept
        // in separate variables because one of the calls may make no text.
        ASSERT_EQ(DB_state_sublineage_string(conn, &s.info, &d.info, nullptr, kRegistration, &ca,
                                             &t[2], 0, DB_SUBLINEAGE_SOURCE_BINDS),
                  0);
        ASSERT_EQ(DB_state_sublineage_string(conn, &d.info, &s.info, nullptr, kRegistration, &ca2,
                                             &t[3], 0, DB_SUBLINEAGE_DIFF_BINDS),
                  0);
        ASSERT_EQ(DB_state_past_sublineage_string(conn, &s.info, &d.info, nullptr, kRegistration, 0,
                                                  &t[4]),
                  0);
        // The order of the targets must follow the indexes used for t above: source lineage,
        // difference lineage, source sub-lineage, difference sub-lineage, past sub-lineage.
        WCHAR** out[5] = {&sel.source_lineage, &sel.diff_lineage, &sel.source_sublineage,
                          &sel.diff_sublineage, &sel.past_sublineage};
        for (int i = 0; i < 5; ++i) {
            // The copy is made before its address is taken, since assigning to the string can move
            // its buffer. A null text stays a null pointer in the selection and does not become an
            // empty string.
            texts[i] = S(t[i]);
            *out[i] = t[i] != nullptr ? texts[i].data() : nullptr;
            std::free(t[i]);
        }
        // The ancestor reported with the source sub-lineage is used when that text exists,
        // otherwise the one from the call with the states swapped. Both members get the same
        // value, as two states have a single nearest common ancestor.
        sel.source_common_ancestor = t[2] != nullptr ? ca : ca2;
        sel.diff_common_ancestor = sel.source_common_ancestor;
    }
};

// A query stream over ZEL.ROADS.
struct Stream {
    // Filled by DB_stream_init. The test body works on this pointer directly, so the wrapper must
    // outlive the last call on the stream.
    _DB_StreamRecord* s = nullptr;
    // point_bytes: the points a feature slot holds; features longer than
    // theirs are read again whole.
    explicit Stream(_DB_ConnectionRecord* conn, int32_t point_bytes = 0) {
        DB_STREAM_LABEL label{};
        DB_STREAM_SPEC spec = db_stream_spec_from_config(nullptr);
        // The default keeps the configured sizes. The joined plan test passes 1600 bytes, which
        // over 100 rows leaves 16 bytes a row, too little for most streets, and so forces the path
        // that reads a truncated feature again.
        if (point_bytes > 0) {
            spec.max_array_size = 100;
            spec.shape_point_bytes = point_bytes;
        }
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_EQ(DB_stream_init(&s, conn, conn->session_user, label, spec), 0);
    }
    // The contents are released first and the record itself after, since DB_stream_free still
    // needs the record. A stream declared after Done in a test is destroyed before it, while the
    // tables and the buffer pools still exist.
    ~Stream() {
        DB_stream_free(s);
        std::free(s);
    }
};

// The query of "SELECT <columns> FROM <tables> [WHERE <where>]" as a
// stream takes it, cleared when it goes; ok: its arrays were made.
struct Query {
    _ZE_QueryInfo info;
    // A constructor cannot report failure through a fatal assertion, so callers have to look at
    // this flag before they hand info to a stream.
    bool ok = false;
    Query(const std::vector<std::u16string>& tables, const std::vector<std::u16string>& columns,
          const std::u16string& where = std::u16string()) {
        // This comes before the allocations so that the destructor finds a defined structure even
        // when the constructor returns early.
        ZES_initialize_queryinfo(&info);
        if (ZES_construct_alloc(static_cast<int>(tables.size()), &info.construct) != 0 ||
            ZES_allocate_wstring_array(&info.columns, static_cast<int>(columns.size()),
                                       ZE_QUERYINFO_COLUMN_UNITS) != 0) {
            ADD_FAILURE() << "query arrays";
            return;
        }
        // The length plus one copies the terminating zero along with the text. No length is
        // checked here, so each name given by a test has to fit its slot, and a column expression
        // must fit ZE_QUERYINFO_COLUMN_UNITS units with its terminator.
        for (size_t i = 0; i < tables.size(); ++i)
            std::char_traits<char16_t>::copy(info.construct->tables[i], tables[i].c_str(),
                                             tables[i].size() + 1);
        // Without a condition the member keeps what the initialisation left there, which the query
        // takes as no WHERE clause.
        if (!where.empty())
            info.construct->where = ZES_wstrdup(where.c_str());
        info.num_columns = static_cast<LONG>(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            std::char_traits<char16_t>::copy(info.columns[i], columns[i].c_str(),
                                             columns[i].size() + 1);
        // Set last, after the arrays are filled, so it is true only for a query that is complete.
        ok = true;
    }
    ~Query() { ZES_queryinfo_clear(&info); }
    // The structure owns allocated arrays that the destructor clears. A copy would share them and
    // they would be cleared twice.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
};

// Runs the stream's prepared query with integer cells, one for each of its
// columns: the cells of every row; *end: the code that ended the fetches.
std::vector<std::vector<int32_t>> integerRows(_DB_StreamRecord* s, size_t columns, int* end) {
    // The vector gets its final size before the addresses of its cells are taken, and must not
    // grow afterwards, as that would leave the stream writing to freed memory. The callers set up
    // and describe the query first.
    std::vector<int32_t> cells(columns, 0);
    std::vector<void*> values;
    for (int32_t& cell : cells)
        values.push_back(&cell);
    std::vector<SHORT> indicators(columns, 0);
    std::vector<std::vector<int32_t>> rows;
    int rc = DB_stream_execute_query(s, 0, 0, nullptr, values.data());
    while (rc == 0) {
        rc = DB_stream_fetch_row(s, 0, values.data(), indicators.data(), nullptr, nullptr);
        // Pushing the vector copies the cells, which the next fetch overwrites. The indicators are
        // not examined and the cells are not cleared between rows, so this helper suits columns
        // without nulls.
        if (rc == 0)
            rows.push_back(cells);
    }
    *end = rc;
    // The closing code was saved before this, so the caller sees how the fetches ended. A complete
    // read ends with -4, which the callers check.
    DB_stream_close(s, 1, 0);
    return rows;
}

// The query kind of the last spatial read's search.
int lastSearchKind = 0;

// Runs "SELECT ROAD_NO, AMOUNT, ZEL_STATE_ID, SHAPE FROM ZEL.ROADS [WHERE ...]"
// through the stream with the selection; every row, or the first failure.
std::multiset<Got> vqueryTestRunQuery(
    _DB_StreamRecord* s, const _DB_StateSelect* sel, const std::u16string& where, int* rc_out,
    const srchtest::Filter* filter = nullptr, int method = 0, LONG query_type = 0,
    bool close = true, const std::vector<std::u16string>& tables = {u"ZEL.ROADS"},
    const std::vector<std::u16string>& columns = {u"ROAD_NO", u"AMOUNT", u"ZEL_STATE_ID", u"SHAPE"},
    _ZE_LogFile* log = nullptr) {
    std::multiset<Got> rows;
    *rc_out = DB_stream_set_layer(s, u"ROADS", u"ZEL");
    if (*rc_out != 0)
        return rows;
    Query q(tables, columns, where);
    // -999 is this helper's own code for a failure of the test set-up, distinct from the codes the
    // tests expect of the stream. The failure itself has already been recorded by then.
    if (!q.ok) {
        *rc_out = -999;
        return rows;
    }
    q.info.query_type = query_type;
    int rc = DB_stream_init_query_layer(s, &q.info, sel, log, nullptr);
    // A requested plan is checked twice, here after the set-up and again after the execution. If
    // the stream quietly fell back to another plan, the rows would still be right and the test of
    // that plan would prove nothing.
    if (rc == 0 && query_type != 0) {
        EXPECT_EQ(s->query_plan, query_type);
    }
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    if (rc == 0)
        rc = DB_stream_describe_sql(s, nullptr, &count, &defs, nullptr);
    // The described types are copied so the definitions can be freed at once. They decide below
    // how each number cell is decoded.
    std::vector<LONG> types;
    for (SHORT i = 0; rc == 0 && i < count; ++i)
        types.push_back(defs[i].zel_type);
    ZES_free(defs);
    // The count is tested first, so types[3] is read only when four entries exist. The decoding
    // below depends on this layout of three numbers followed by the shape.
    if (rc == 0 && (count != 4 || types[3] != ZE_SHAPE_TYPE)) {
        ADD_FAILURE() << "columns " << count;
        rc = -999;
    }
    // A spatial read: the filter and its envelope.
    if (rc == 0 && filter != nullptr)
        rc = DB_stream_set_spatial_constraints(s, 1, filter->handOver(method, true),
                                               filter->envelope, 0);
    ZE_SHAPE shape = nullptr;
    // Created even if an earlier step failed, so the single release after the loop applies on each
    // path that reaches it.
    EXPECT_EQ(ZES_shape_create(nullptr, &shape), 0);
    // Eight bytes a cell is room for the widest number type decoded below. The stream may write
    // fewer bytes, depending on the type of the column.
    int64_t cells[3] = {0, 0, 0};
    void* values[4] = {&cells[0], &cells[1], &cells[2], shape};
    SHORT indicators[4] = {0, 0, 0, 0};
    if (rc == 0)
        rc = DB_stream_execute_query(s, 0, 0, nullptr, values);
    if (rc == 0 && query_type != 0) {
        EXPECT_EQ(s->query_plan, query_type);
    }
    // Taken after the execution and before the close. It is 0 when there was no spatial filter or
    // the query failed, so a value left by an earlier read cannot satisfy a check.
    lastSearchKind = rc == 0 && filter != nullptr && s->search ? s->search->query_type : 0;
    // The same value may arrive as a 16, 32 or 64 bit integer or as a double, depending on how the
    // column was declared or computed. The bytes are copied into a variable of the right type, as
    // reading the cell as an int64 would turn the double 700.0 into a meaningless large number.
    auto number = [&](int i) -> int64_t {
        const LONG t = types[size_t(i)];
        if (t == ZE_INT64_TYPE)
            return cells[i];
        if (t == ZE_FLOAT64_TYPE) {
            double d;
            std::memcpy(&d, &cells[i], 8);
            return static_cast<int64_t>(d);
        }
        if (t == ZE_INT16_TYPE) {
            int16_t h;
            std::memcpy(&h, &cells[i], 2);
            return h;
        }
        int32_t w;
        std::memcpy(&w, &cells[i], 4);
        return w;
    };
    while (rc == 0) {
        // Cleared for each row, so a null column gives 0 and not the value of the row before, and
        // a narrow value leaves no old bytes behind it.
        cells[0] = cells[1] = cells[2] = 0;
        rc = DB_stream_fetch_row(s, 0, values, indicators, nullptr, nullptr);
        if (rc != 0)
            break;
        Got g{static_cast<int32_t>(number(0)), static_cast<int32_t>(number(1)), number(2), 0, {}};
        // Indicator 2 marks a row that carries a shape. The feature has to be uncompressed and its
        // derived fields calculated before the envelope can be read, so the order of these calls
        // matters.
        if (indicators[3] == 2) {
            EXPECT_EQ(ZES_feature_uncompress(0, shape, nullptr), 0);
            EXPECT_EQ(ZES_calc_notransmit_fields(shape), 0);
            g.fid = static_cast<int32_t>(shape->fid);
            std::memcpy(g.envelope.data(), shape->envelope, sizeof g.envelope);
        }
        rows.insert(g);
    }
    // The code that ended the loop is handed on next: -4, the normal end of the rows, becomes 0,
    // and anything else is reported as it is along with the rows read so far.
    ZES_shape_free(shape);
    *rc_out = rc == -4 ? 0 : rc;
    // With close set to false the stream goes on holding its cursor, which the cursor sharing
    // tests need. The caller then closes it.
    if (close)
        DB_stream_close(s, 1, 0);
    return rows;
}

// The rows of the model's versions, each with the feature of its shape.
std::multiset<Got> withShapes(const VersionedLayer& v, const std::set<vertest::Row>& rows) {
    std::multiset<Got> out;
    for (const auto& [row, value, state] : rows) {
        const int32_t fid = shapeOf(row, state, v.features);
        // Feature ids start at 1 and the vector at 0. The envelope is taken by the feature the
        // version's shape names, not by the row id: for a version written by a state these usually
        // differ.
        const auto& e = v.l.envelopes[size_t(fid - 1)];
        out.insert(Got{row, value, state, fid, {e[0], e[1], e[2], e[3]}});
    }
    return out;
}

// Declared right after the layer and before setUp runs, so its clean-up also happens when a fatal
// assertion ends the test early. Reverse destruction order puts it after the streams declared
// later and before the layer itself.
struct Done {
    VersionedLayer& v;
    ~Done() {
        _DB_ConnectionRecord* c = v.l.c.get();
        c->server_link.CB_registration_get_by_name = nullptr;
        // The cached difference cursors go before the tables their statements read are dropped,
        // and the commit that follows ends the open transaction so that its locks do not stand in
        // the way of the drops.
        db_cache_diff_free_all(c);
        db_transaction_commit(c);
        db_state_select_release(c);
        v.pools.reset();
        DB_layer_drop_tables(c, 1);
        insttest::startWithout({"TABLE zel.a954", "TABLE zel.d954", "TABLE zel.state_lineages"});
    }
};

// Stands in for the server's lookup of a registration. It answers with the same registration
// whatever name is asked for, so it also gives this answer for the plain tables of the join tests.
int registrationOfTheTable(void*, const WCHAR*, ZE_REGINFO* reg) {
    reg->id = kRegistration;
    reg->flags = 0x8;
    return 0;
}

// The layer of the census streets (or of the first point of each, a layer
// of single points) made versioned.
void setUp(VersionedLayer& v, bool points = false) {
    // Points and streets need different grid sizes and shape masks, so the two layers are loaded
    // by separate calls. The rest of the set-up is shared.
    const auto streets = srchtest::censusStreets();
    if (points) {
        ASSERT_NO_FATAL_FAILURE(
            srchtest::makeLayer(v.l, srchtest::kBinary, "gsize1 = 0.01, gsize2 = 0.1",
                                srchtest::firstPoints(streets), srchtest::kPointsOnly));
    } else {
        ASSERT_NO_FATAL_FAILURE(srchtest::makeLayer(v.l, srchtest::kBinary,
                                                    "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0",
                                                    streets, srchtest::kLineAndArea));
    }
    // The order of these steps is fixed: the count comes from the loaded shapes, the model needs
    // the count, and the versioned tables are filled from the model.
    v.features = static_cast<int32_t>(v.l.shapes.size());
    v.model = editsOver(v.features);
    ASSERT_NO_FATAL_FAILURE(makeVersionedLayer(v));
    v.pools = std::make_unique<srchtest::BufferPools>(v.l.c.get());
    _DB_ConnectionRecord* c = v.l.c.get();
    // A budget large enough for the difference cursors of the reuse test. Tests that open many
    // spatial cursors raise it, and one lowers it to see what happens without room.
    c->cache.max_cursors = 50;
    // The callback is stored under the general callback type and therefore needs the cast. Done
    // sets it back to null, since the connection should not keep calling into the test.
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(registrationOfTheTable);
}

} // namespace

// Reads every state of the tree with four selection types and four conditions, and compares the
// result with the replayed rows. A single stream serves all these reads, so the test also covers
// setting up a new query on a stream whose last one was closed.
TEST(VersionedQuery, EveryStateReadsItsRowsAndShapesThroughTheStream) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    Stream st(c);
    // Conditions on the value, bare and through the table's name (the
    // query's name of the table becomes the subquery's alias).
    struct Condition {
        const char16_t* where;
        // The same condition written in C++, applied to the model's rows. The SQL text and this
        // predicate must be changed together. The lambdas capture nothing, which lets them convert
        // to plain function pointers.
        bool (*keeps)(int32_t value);
    };
    // Base amounts are multiples of 100, so the second condition, with its remainder above 0,
    // rejects every base row and keeps only versions found in the adds table.
    const Condition kConditions[] = {
        {u"", [](int32_t) { return true; }},
        {u"AMOUNT < 30000 AND MOD(AMOUNT, 100) > 0",
         [](int32_t x) { return x < 30000 && x % 100 > 0; }},
        {u"ZEL.ROADS.AMOUNT >= 40000", [](int32_t x) { return x >= 40000; }},
        {u"ROADS.AMOUNT BETWEEN 10000 AND 20000",
         [](int32_t x) { return x >= 10000 && x <= 20000; }},
    };
    for (const TreeState& t : kTree)
        for (int type : {2, 3, 4, 5})
            for (const Condition& cond : kConditions) {
                SCOPED_TRACE("state " + std::to_string(t.id) + ", type " + std::to_string(type) +
                             ", where " + oradrv::toUtf8(cond.where));
                VqueryTestSelection sel(type, t.id, 0);
                std::set<vertest::Row> rows;
                for (const vertest::Row& r : v.model.rowsOf(t.id))
                    if (cond.keeps(std::get<1>(r)))
                        rows.insert(r);
                int rc = 0;
                const std::multiset<Got> got = vqueryTestRunQuery(st.s, &sel.sel, cond.where, &rc);
                ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
                // The result is a multiset and the expected rows come from a set, so a version the
                // query returns twice fails the comparison as much as a missing one.
                EXPECT_EQ(got, withShapes(v, rows));
            }
}

namespace {

using Pair = vertest::StatePair;

// The replayed difference of a filter, each version once.
std::set<vertest::Row> differenceRows(int type, const Pair& p, const Model& m) {
    // The replay can name a version more than once. The copy into a set reduces it to one entry
    // each, which is how often the query has to return it.
    const std::multiset<vertest::Row> rows = vertest::replayedDifference(type, p, m);
    return {rows.begin(), rows.end()};
}

} // namespace

TEST(VersionedQuery, DifferenceReadsReturnTheReplayedDifferenceAndReuseTheirCursor) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    const std::pair<int64_t, int64_t> kPairs[] = {{4, 5}, {2, 3}, {7, 5}, {4, 6}, {5, 0}, {7, 0}};
    std::set<int> typesWithRows;
    // The first pass fills the cursor cache, the second repeats the same statements in the same
    // order and should find all of them there.
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t hitsBefore = c->cache.diff_hits;
        int32_t queries = 0;
        for (const auto& [src, dif] : kPairs) {
            const Pair p(src, dif);
            for (int type : {7, 12, 13}) {
                // Combinations are skipped when the pair has nothing for that type to read. The
                // choice depends on the pair alone, so both passes skip the same ones and the hit
                // count of the second pass can be compared with its number of queries.
                const bool asIs = type == 7 ? !p.DS.empty() : !p.SS.empty();
                if (!asIs)
                    continue;
                SCOPED_TRACE("pass " + std::to_string(pass) + ", source " + std::to_string(src) +
                             ", difference " + std::to_string(dif) + ", type " +
                             std::to_string(type));
                VqueryTestSelection sel(type, src, dif);
                ASSERT_NO_FATAL_FAILURE(sel.differenceTexts(c));
                // Two streams, one for the whole difference and one for a
                // condition on it (another statement, another cursor).
                Stream a(c), b(c);
                int rc = 0;
                const std::multiset<Got> got = vqueryTestRunQuery(a.s, &sel.sel, u"", &rc);
                ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(a.s->xerr.err_msg1));
                const std::set<vertest::Row> rows = differenceRows(type, p, v.model);
                EXPECT_EQ(got, withShapes(v, rows));
                // Guards against a test that passes on empty results: the check after the loops
                // demands that each of the three types returned rows for at least one pair.
                if (!rows.empty())
                    typesWithRows.insert(type);
                // An attribute condition on the difference.
                std::set<vertest::Row> kept;
                for (const vertest::Row& r : rows)
                    if (std::get<1>(r) % 2 == 0)
                        kept.insert(r);
                const std::multiset<Got> even =
                    vqueryTestRunQuery(b.s, &sel.sel, u"MOD(ZEL.ROADS.AMOUNT, 2) = 0", &rc);
                ASSERT_EQ(rc, 0);
                EXPECT_EQ(even, withShapes(v, kept));
                // The whole difference and the condition on it are separate statements, so each
                // counts as one expected cache hit in the second pass.
                queries += 2;
            }
        }
        // Each statement of the second pass is the cached one of the first.
        if (pass == 1) {
            EXPECT_EQ(c->cache.diff_hits - hitsBefore, queries);
        }
    }
    // Without this, a replay that produced no rows and a query that returned none would agree and
    // the test would show nothing.
    EXPECT_EQ(typesWithRows, (std::set<int>{7, 12, 13}));
    EXPECT_GT(c->cache.diff_entries_used, 0);
}

namespace {

void vqueryTestSpatialReadsOfEveryState(bool points) {
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v, points));
    _DB_ConnectionRecord* c = v.l.c.get();
    Stream st(c);
    for (const SG_ENVELOPE& box :
         {SG_ENVELOPE{-110.92, 46.52, -110.86, 46.56}, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9},
          SG_ENVELOPE{10.0, 10.0, 10.5, 10.5}})
        for (int method : {SM_ENVP, SM_ENVP_BY_GRID}) {
            // The brute force search tests every feature of the layer against the filter without
            // the database's grid index, and so gives an independent set of feature ids. It is
            // done per method, as the two methods may keep different features.
            const srchtest::Filter f(v.l.layer->coordref, box);
            const std::set<int32_t> inBox = srchtest::bruteForce(v.l, f, method, true, nullptr);
            // The two boxes on the county hold streets, the third nothing.
            EXPECT_EQ(inBox.empty(), box.minx > 0);
            for (const TreeState& t : kTree)
                for (int type : {2, 3})
                    for (const char16_t* where : {u"", u"ROADS.AMOUNT >= 30000"}) {
                        SCOPED_TRACE("box " + std::to_string(box.minx) + ", method " +
                                     std::to_string(method) + ", state " + std::to_string(t.id) +
                                     ", type " + std::to_string(type) + ", where " +
                                     oradrv::toUtf8(where));
                        VqueryTestSelection sel(type, t.id, 0);
                        std::set<vertest::Row> rows;
                        for (const vertest::Row& r : v.model.rowsOf(t.id)) {
                            // Whether a version lies in the box depends on its own shape, not on
                            // its row id. An updated row can leave the box or enter it because its
                            // shape column names another feature.
                            const int32_t fid = shapeOf(std::get<0>(r), std::get<2>(r), v.features);
                            if (inBox.count(fid) && (where[0] == 0 || std::get<1>(r) >= 30000))
                                rows.insert(r);
                        }
                        int rc = 0;
                        const std::multiset<Got> got =
                            vqueryTestRunQuery(st.s, &sel.sel, where, &rc, &f, method);
                        ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
                        EXPECT_EQ(got, withShapes(v, rows));
                        // The business columns come with the candidates.
                        EXPECT_EQ(lastSearchKind, points ? 7 : 4);
                    }
        }
    // The insert and difference filters read the candidates beside their
    // subqueries: the rows of each in the box.
    const srchtest::Filter f(v.l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    for (int method : {SM_ENVP, SM_ENVP_BY_GRID}) {
        const std::set<int32_t> inBox = srchtest::bruteForce(v.l, f, method, true, nullptr);
        auto boxed = [&](const std::set<vertest::Row>& rows) {
            std::set<vertest::Row> out;
            for (const vertest::Row& r : rows)
                if (inBox.count(shapeOf(std::get<0>(r), std::get<2>(r), v.features)))
                    out.insert(r);
            return out;
        };
        // Each entry is type, source state, difference state. Types 4 and 5 read a single state,
        // so their last value is just 0, while the types above 5 need the pair and its texts.
        for (const auto& [type, src, dif] : std::vector<std::tuple<int, int64_t, int64_t>>{
                 {4, 7, 0}, {5, 5, 0}, {4, 0, 0}, {7, 4, 5}, {12, 7, 5}, {13, 4, 6}, {13, 5, 0}}) {
            SCOPED_TRACE("method " + std::to_string(method) + ", type " + std::to_string(type) +
                         ", source " + std::to_string(src) + ", difference " + std::to_string(dif));
            VqueryTestSelection sel(type, src, dif);
            if (type > 5) {
                ASSERT_NO_FATAL_FAILURE(sel.differenceTexts(v.l.c.get()));
            }
            const std::set<vertest::Row> rows = boxed(
                type > 5 ? differenceRows(type, Pair(src, dif), v.model) : v.model.rowsOf(src));
            int rc = 0;
            const std::multiset<Got> got = vqueryTestRunQuery(st.s, &sel.sel, u"", &rc, &f, method);
            ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
            EXPECT_EQ(got, withShapes(v, rows));
            // These cases were picked to have rows in the box, and the check keeps it so. If the
            // edit pattern or the box changes and a case becomes empty, this line fails and a
            // different pair is needed.
            EXPECT_FALSE(rows.empty());
        }
    }
}

} // namespace

TEST(VersionedQuery, SpatialReadsOfEveryStateReturnTheStatesRowsInTheBox) {
    ORA_NEED_PG();
    vqueryTestSpatialReadsOfEveryState(false);
}

TEST(VersionedQuery, SpatialReadsOfSinglePointsComeFromTheGridRowsOfEveryState) {
    ORA_NEED_PG();
    vqueryTestSpatialReadsOfEveryState(true);
}

namespace {

// The shapes of "SELECT <column> FROM <table>": (fid, envelope) of each row
// with a shape, the rows without one counted; whether the stream read the
// feature table alone.
struct ShapeRows {
    std::multiset<std::pair<int32_t, std::array<int64_t, 4>>> shapes;
    int nulls = 0;
    // Copied from the stream after the set-up. It tells whether the query was answered from the
    // feature table without the business table.
    bool features_only = false;
};

ShapeRows shapeQuery(_DB_StreamRecord* s, const std::u16string& table, const std::u16string& column,
                     int* rc_out, const _DB_StateSelect* sel = nullptr) {
    ShapeRows out;
    *rc_out = DB_stream_set_layer(s, u"ROADS", u"ZEL");
    if (*rc_out != 0)
        return out;
    Query q({table}, {column});
    if (!q.ok) {
        *rc_out = -999;
        return out;
    }
    // A failed set-up skips the steps below through rc, but the shape is still created and freed
    // and the stream still closed.
    int rc = DB_stream_init_query_layer(s, &q.info, sel, nullptr, nullptr);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    if (rc == 0)
        rc = DB_stream_describe_sql(s, nullptr, &count, &defs, nullptr);
    if (rc == 0) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(defs[0].zel_type, ZE_SHAPE_TYPE);
    }
    ZES_free(defs);
    out.features_only = s->features_only != 0;
    ZE_SHAPE shape = nullptr;
    EXPECT_EQ(ZES_shape_create(nullptr, &shape), 0);
    void* values[1] = {shape};
    SHORT indicators[1] = {0};
    if (rc == 0)
        rc = DB_stream_execute_query(s, 0, 0, nullptr, values);
    while (rc == 0) {
        LONG row = 0;
        rc = DB_stream_fetch_row(s, 0, values, indicators, nullptr, &row);
        if (rc != 0)
            break;
        // A row without a shape is counted and the loop goes on with rc still 0. The shape object
        // keeps the feature of an earlier row in this case, so it must not be read.
        if (indicators[0] != 2) {
            ++out.nulls;
            continue;
        }
        EXPECT_EQ(ZES_feature_uncompress(0, shape, nullptr), 0);
        EXPECT_EQ(ZES_calc_notransmit_fields(shape), 0);
        std::array<int64_t, 4> e;
        std::memcpy(e.data(), shape->envelope, sizeof e);
        out.shapes.emplace(static_cast<int32_t>(shape->fid), e);
        // When the feature table is read alone, the row id the fetch returns is the feature id.
        // Otherwise it belongs to the business table and no such relation is checked.
        if (out.features_only) {
            EXPECT_EQ(row, static_cast<LONG>(shape->fid));
        }
    }
    ZES_shape_free(shape);
    *rc_out = rc == -4 ? 0 : rc;
    DB_stream_close(s, 1, 0);
    return out;
}

} // namespace

// Compares two plans for the same selection. The plan forced by ZE_QUERYTYPE_JFA must return what
// the plan the stream picks by itself returns, for single states, for small feature slots and for
// a difference.
TEST(VersionedQuery, TheJoinedPlanReadsWhatTheAttributesFirstPlanReads) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    Stream st(c);
    // Every state, plain and with a condition: the features come with the
    // rows from the feature table joined in the statement.
    for (const TreeState& t : kTree)
        for (const char16_t* where : {u"", u"ROADS.AMOUNT < 20000"}) {
            SCOPED_TRACE("state " + std::to_string(t.id) + ", where " + oradrv::toUtf8(where));
            VqueryTestSelection sel(3, t.id, 0);
            int rc = 0;
            const std::multiset<Got> normal = vqueryTestRunQuery(st.s, &sel.sel, where, &rc);
            ASSERT_EQ(rc, 0);
            const std::multiset<Got> joined =
                vqueryTestRunQuery(st.s, &sel.sel, where, &rc, nullptr, 0, ZE_QUERYTYPE_JFA);
            ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
            EXPECT_EQ(joined, normal);
            EXPECT_FALSE(joined.empty());
        }
    // Feature slots of 16 bytes: nearly every feature of a batch arrives
    // truncated and is read again by its row id.
    Stream small(c, 1600);
    // The expected rows come from the stream with normal slots, the tested ones from the small
    // stream. A feature that stayed truncated would have a wrong envelope or fail to uncompress.
    for (int64_t state : {0, 4, 5}) {
        SCOPED_TRACE("small slots, state " + std::to_string(state));
        VqueryTestSelection sel(3, state, 0);
        int rc = 0;
        const std::multiset<Got> normal = vqueryTestRunQuery(st.s, &sel.sel, u"", &rc);
        ASSERT_EQ(rc, 0);
        const std::multiset<Got> joined =
            vqueryTestRunQuery(small.s, &sel.sel, u"", &rc, nullptr, 0, ZE_QUERYTYPE_JFA);
        ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(small.s->xerr.err_msg1));
        EXPECT_EQ(joined, normal);
    }
    // A difference read too.
    VqueryTestSelection diff(13, 7, 5);
    ASSERT_NO_FATAL_FAILURE(diff.differenceTexts(c));
    int rc = 0;
    const std::multiset<Got> normal = vqueryTestRunQuery(st.s, &diff.sel, u"", &rc);
    ASSERT_EQ(rc, 0);
    const std::multiset<Got> joined =
        vqueryTestRunQuery(st.s, &diff.sel, u"", &rc, nullptr, 0, ZE_QUERYTYPE_JFA);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(joined, normal);
    // Two empty results would be equal as well, so the read has to return something for the
    // comparison to mean anything.
    EXPECT_FALSE(joined.empty());
}

TEST(VersionedQuery, AShapeOnlyQueryReadsTheFeatureTableAloneAndFindsTheSameShapes) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    // Rows of the business table without a shape are rows, not features.
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.roads (name, shape, road_no, amount) VALUES "
                              "('none', NULL, 100001, 1), ('none', NULL, 100002, 2)"));
    Stream st(c);
    int rc = 0;
    // The layer's features, as loaded.
    std::multiset<std::pair<int32_t, std::array<int64_t, 4>>> normal;
    // Every loaded feature is expected once, with its id and envelope. Setup ties each base row to
    // the feature of the same number, so this is also what the business table names at this point.
    for (int32_t r = 1; r <= v.features; ++r) {
        const auto& e = v.l.envelopes[size_t(r - 1)];
        normal.emplace(r, std::array<int64_t, 4>{e[0], e[1], e[2], e[3]});
    }
    for (const std::u16string& column : {std::u16string(u"SHAPE"), std::u16string(u"ROADS.SHAPE"),
                                         std::u16string(u"ZEL.ROADS.SHAPE")}) {
        SCOPED_TRACE(oradrv::toUtf8(column));
        const ShapeRows only = shapeQuery(st.s, u"ZEL.ROADS", column, &rc);
        ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
        EXPECT_TRUE(only.features_only);
        EXPECT_EQ(only.shapes, normal);
        // Two rows without a shape were inserted above, yet none is reported, because the feature
        // table has no entry for them. The aliased read further down does count both.
        EXPECT_EQ(only.nulls, 0);
    }
    // Without a value for the shape, the row ids alone: the features' ids.
    {
        ASSERT_EQ(DB_stream_set_layer(st.s, u"ROADS", u"ZEL"), 0);
        Query q({u"ROADS"}, {u"SHAPE"});
        ASSERT_TRUE(q.ok);
        ASSERT_EQ(DB_stream_init_query_layer(st.s, &q.info, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(st.s->features_only, 1);
        // Null in place of the value array: no shape is delivered, and the row id argument of the
        // fetch is the one result.
        rc = DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr);
        std::set<int32_t> ids;
        while (rc == 0) {
            SHORT ind[1] = {0};
            LONG row = 0;
            rc = DB_stream_fetch_row(st.s, 0, nullptr, ind, nullptr, &row);
            if (rc == 0) {
                // The insertion reports whether the id was new, so a feature that comes twice is
                // caught here and would not be hidden by the set.
                EXPECT_TRUE(ids.insert(static_cast<int32_t>(row)).second);
            }
        }
        EXPECT_EQ(rc, -4);
        DB_stream_close(st.s, 1, 0);
        std::set<int32_t> fids;
        for (const auto& f : normal)
            fids.insert(f.first);
        EXPECT_EQ(ids, fids);
    }
    // The table under an alias is read as before, null shapes included.
    const ShapeRows aliased = shapeQuery(st.s, u"ZEL.ROADS R", u"SHAPE", &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_FALSE(aliased.features_only);
    EXPECT_EQ(aliased.shapes, normal);
    // The two rows inserted at the start of the test. They prove that this query went through the
    // business table, where rows exist without a feature.
    EXPECT_EQ(aliased.nulls, 2);
    // A selection of one state (type 1) reads the table as it stands; the
    // features are those its rows name (a feature no row names is left out).
    ASSERT_TRUE(insttest::raw("UPDATE zel.roads SET shape = NULL WHERE road_no = 3"));
    // Row 3 named feature 3, and after the update no base row does. The feature still exists in
    // the feature table, so a read of that table alone has to leave it out by another means. The
    // expected set loses exactly this entry.
    auto named = normal;
    named.erase(
        std::find_if(named.begin(), named.end(), [](const auto& f) { return f.first == 3; }));
    VqueryTestSelection one(1, 0, 0);
    for (const std::u16string& table :
         {std::u16string(u"ZEL.ROADS"), std::u16string(u"ZEL.ROADS R")}) {
        SCOPED_TRACE(oradrv::toUtf8(table));
        const ShapeRows rows = shapeQuery(st.s, table, u"SHAPE", &rc, &one.sel);
        ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
        // The short path is taken for the bare table name even with a type 1 selection, but not
        // for the aliased table. Both must nevertheless find the same shapes.
        EXPECT_EQ(rows.features_only, table == u"ZEL.ROADS");
        EXPECT_EQ(rows.shapes, named);
    }
}

TEST(VersionedQuery, ADifferenceCursorAnotherStreamRunsIsNotShared) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    VqueryTestSelection sel(12, 4, 6);
    ASSERT_NO_FATAL_FAILURE(sel.differenceTexts(c));
    // The condition that rows exist is fatal here, since the sharing checks below say little about
    // a cursor that delivered nothing.
    const std::set<vertest::Row> rows = differenceRows(12, Pair(4, 6), v.model);
    ASSERT_FALSE(rows.empty());
    Stream a(c), b(c);
    int rc = 0;
    // The first stream keeps its cursor until it is closed.
    EXPECT_EQ(vqueryTestRunQuery(a.s, &sel.sel, u"", &rc, nullptr, 0, 0, false),
              withShapes(v, rows));
    ASSERT_EQ(rc, 0);
    ASSERT_NE(a.s->diff_node, nullptr);
    EXPECT_EQ(a.s->diff_node->in_use, 1);
    // The counters are taken while the first stream still holds its cursor. The checks that follow
    // compare against these values and not against absolute numbers, as other reads on the
    // connection may have counted too.
    const int32_t hits = c->cache.diff_hits, created = c->cache.diff_created;
    EXPECT_EQ(vqueryTestRunQuery(b.s, &sel.sel, u"", &rc), withShapes(v, rows));
    ASSERT_EQ(rc, 0);
    // The statement is the same, but its cursor is in use by the other stream. So there is no hit,
    // and one more cursor is created for the second stream.
    EXPECT_EQ(c->cache.diff_hits, hits);
    EXPECT_EQ(c->cache.diff_created, created + 1);
    // Closed, its cursor serves the next read of the statement.
    DB_stream_close(a.s, 1, 0);
    // The close detaches the cached entry from the stream, and the entry itself stays in the cache
    // for the next read of the same text.
    EXPECT_EQ(a.s->diff_node, nullptr);
    EXPECT_EQ(vqueryTestRunQuery(b.s, &sel.sel, u"", &rc), withShapes(v, rows));
    EXPECT_EQ(c->cache.diff_hits, hits + 1);
    // Without room in the budget the read runs on the stream's own cursor.
    c->cache.max_cursors = c->cache.cursors_used;
    // Type 13 has another statement than type 12, so no cached cursor fits it. With the budget set
    // to what is already used, no new entry may be created either.
    VqueryTestSelection other(13, 4, 6);
    ASSERT_NO_FATAL_FAILURE(other.differenceTexts(c));
    EXPECT_EQ(vqueryTestRunQuery(a.s, &other.sel, u"", &rc, nullptr, 0, 0, false),
              withShapes(v, differenceRows(13, Pair(4, 6), v.model)));
    ASSERT_EQ(rc, 0);
    // The read went through the cursor the stream carries in itself. The unchanged creation count
    // on the next line confirms that nothing was added to the cache.
    EXPECT_EQ(a.s->diff_cursor, &a.s->diff_sda[0]);
    EXPECT_EQ(c->cache.diff_created, created + 1);
    DB_stream_close(a.s, 1, 0);
}

TEST(VersionedQuery, AVersionedTableJoinedToAPlainOneIsReadThroughItsAlias) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    // A plain table of road kinds: kind (row % 3) for every row id.
    insttest::startWithout({"TABLE zel.road_kinds"});
    ASSERT_EQ(insttest::as(v.l.c, "CREATE TABLE ZEL.ROAD_KINDS (road_no INTEGER, kind INTEGER)"),
              0);
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.road_kinds SELECT i, MOD(i, 3) FROM "
                              "generate_series(1, " +
                              std::to_string(v.features) + ") i"));
    Stream st(c);
    for (const TreeState& t : kTree) {
        SCOPED_TRACE("state " + std::to_string(t.id));
        VqueryTestSelection sel(3, t.id, 0);
        ASSERT_EQ(DB_stream_set_layer(st.s, u"ROADS", u"ZEL"), 0);
        // The columns and the condition deliberately mix ROADS and ZEL.ROADS as qualifiers. Both
        // have to be led to the versioned subquery, while the names of the plain table must stay
        // as they are.
        Query q({u"ZEL.ROADS", u"ZEL.ROAD_KINDS"},
                {u"ROADS.ROAD_NO", u"ZEL.ROADS.AMOUNT", u"ROAD_KINDS.KIND"},
                u"ZEL.ROADS.ROAD_NO = ROAD_KINDS.ROAD_NO AND ROAD_KINDS.KIND = 1 AND "
                u"ROADS.AMOUNT < 40000");
        ASSERT_TRUE(q.ok);
        int rc = DB_stream_init_query_layer(st.s, &q.info, &sel.sel, nullptr, nullptr);
        ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
        SHORT count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr), 0);
        ZES_free(defs);
        ASSERT_EQ(count, 3);
        std::set<std::pair<int32_t, int32_t>> got;
        // The call is evaluated once, before the first row is visited, so rc already holds the
        // code that ended the fetches when it is checked after the loop.
        for (const std::vector<int32_t>& row : integerRows(st.s, 3, &rc)) {
            EXPECT_EQ(row[2], 1);
            EXPECT_TRUE(got.emplace(row[0], row[1]).second);
        }
        EXPECT_EQ(rc, -4);
        // The plain table has one row for each row id, so the join neither repeats nor loses rows.
        // What remains is the condition on the kind, written as row % 3 == 1, and the one on the
        // amount.
        std::set<std::pair<int32_t, int32_t>> expected;
        for (const auto& [row, value, state] : v.model.rowsOf(t.id))
            if (row % 3 == 1 && value < 40000)
                expected.emplace(row, value);
        EXPECT_EQ(got, expected);
        EXPECT_FALSE(expected.empty());
    }
    insttest::startWithout({"TABLE zel.road_kinds"});
}

TEST(VersionedQuery, AKeySetRestrictsTheRowsOfTheVersionedTableInsideItsSubquery) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    // Key set 5 holds every seventh row id, key set 6 others.
    insttest::startWithout({"TABLE zel.vq_keyset"});
    ASSERT_EQ(insttest::as(v.l.c, "CREATE TABLE ZEL.VQ_KEYSET (keyset_id INTEGER NOT NULL, "
                                  "long_val INTEGER)"),
              0);
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.vq_keyset SELECT 5, i FROM generate_series(1, " +
                              std::to_string(v.features) +
                              ", 7) i UNION ALL SELECT 6, i FROM generate_series(2, 40) i"));
    // Remembered so the end of the test can put the connection back as it was. The flag and the
    // table name set next are what make the connection use this key set table.
    const int32_t hadTable = c->keyset_table;
    c->keyset_table = 1;
    ZES_wstrcpy(c->keyset_table_name, u"ZEL.VQ_KEYSET");
    Stream st(c);
    for (const TreeState& t : kTree)
        for (int type : {3, 5}) {
            SCOPED_TRACE("state " + std::to_string(t.id) + ", type " + std::to_string(type));
            VqueryTestSelection sel(type, t.id, 0);
            ASSERT_EQ(DB_stream_set_layer(st.s, u"ROADS", u"ZEL"), 0);
            Query q({u"ZEL.ROADS"}, {u"ROAD_NO", u"AMOUNT"}, u"ROADS.AMOUNT > 0");
            ASSERT_TRUE(q.ok);
            ZE_KEYSET_PARAMS*& keyset = q.info.keyset;
            // Allocated zeroed and through the reference, so it becomes part of the query's
            // structure. The key set is matched by its id, and its LONG_VAL is compared with the
            // row id of the target table.
            keyset = static_cast<ZE_KEYSET_PARAMS*>(ZES_calloc(1, sizeof(ZE_KEYSET_PARAMS)));
            keyset->keyset_id = 5;
            ZES_wstrcpy(keyset->keyset_column, u"LONG_VAL");
            ZES_wstrcpy(keyset->target_table, u"ZEL.ROADS");
            ZES_wstrcpy(keyset->target_column, u"ZEL.ROADS.ROAD_NO");
            int rc = DB_stream_init_query_layer(st.s, &q.info, &sel.sel, nullptr, nullptr);
            ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
            // The position, counted from 0, of the target table among the query's tables. It shows
            // that the target named ZEL.ROADS was recognised.
            EXPECT_EQ(st.s->keyset_table_index, 0);
            SHORT count = 0;
            ZE_COLUMN_DEFW* defs = nullptr;
            ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr), 0);
            ZES_free(defs);
            std::set<std::pair<int32_t, int32_t>> got;
            for (const std::vector<int32_t>& row : integerRows(st.s, 2, &rc)) {
                EXPECT_TRUE(got.emplace(row[0], row[1]).second);
            }
            EXPECT_EQ(rc, -4);
            // The series starts at 1 with step 7, so the kept rows are 1, 8, 15 and so on, which
            // is (row - 1) % 7 == 0. Key set 6 holds rows such as 2 and 3, so a read that ignored
            // the key set's id would return too much.
            std::set<std::pair<int32_t, int32_t>> expected;
            for (const auto& [row, value, state] : v.model.rowsOf(t.id))
                if ((row - 1) % 7 == 0)
                    expected.emplace(row, value);
            EXPECT_EQ(got, expected);
            EXPECT_FALSE(expected.empty());
        }
    c->keyset_table = hadTable;
    c->keyset_table_name[0] = 0;
    insttest::startWithout({"TABLE zel.vq_keyset"});
}

TEST(VersionedQuery, ASelectionsLogFileRestrictsTheRowsOfEveryState) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    // The log file's rows: data id 3 holds every fifth row id, data id 4 others.
    insttest::startWithout({"TABLE zel.vq_lf_data"});
    ASSERT_EQ(insttest::as(v.l.c, "CREATE TABLE ZEL.VQ_LF_DATA (logfile_data_id INTEGER NOT "
                                  "NULL, zel_row_id INTEGER NOT NULL)"),
              0);
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.vq_lf_data SELECT 3, i FROM generate_series(1, " +
                              std::to_string(v.features) +
                              ", 5) i UNION ALL SELECT 4, i FROM generate_series(1, 60) i"));
    _ZE_LogFile log{};
    ZES_loginfo_initialize(&log);
    log.flags = 0x40;
    ZES_wstrcpy(log.logfile_data_table, u"ZEL.VQ_LF_DATA");
    log.registration_id = kRegistration;
    // Selects the log file's own rows in a table shared with data id 4, which holds the ids 1 to
    // 60. Leaving out this id would let in rows such as 2 that data id 3 does not have.
    log.logfile_data_id = 3;
    ZES_wstrcpy(log.registration.rowid_column, u"ROAD_NO");
    // Mirrors the series with step 5 from 1: rows 1, 6, 11 and so on. The filter goes by row id,
    // whichever state wrote the version.
    auto logged = [&](const std::set<vertest::Row>& rows) {
        std::set<vertest::Row> out;
        for (const vertest::Row& r : rows)
            if ((std::get<0>(r) - 1) % 5 == 0)
                out.insert(r);
        return out;
    };
    Stream st(c);
    for (const TreeState& t : kTree)
        for (int type : {3, 4}) {
            SCOPED_TRACE("state " + std::to_string(t.id) + ", type " + std::to_string(type));
            VqueryTestSelection sel(type, t.id, 0);
            // The selection keeps a pointer, not a copy, so the log file must outlive each query
            // that uses it. Here it is declared outside all the loops.
            sel.sel.log_file = &log;
            int rc = 0;
            const std::multiset<Got> got = vqueryTestRunQuery(st.s, &sel.sel, u"", &rc);
            ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
            const std::set<vertest::Row> rows = logged(v.model.rowsOf(t.id));
            EXPECT_EQ(got, withShapes(v, rows));
            EXPECT_FALSE(rows.empty());
        }
    // Spatial reads of every state restricted the same way, twice (the
    // second round on the cached statements).
    const srchtest::Filter f(v.l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    const std::set<int32_t> inBox = srchtest::bruteForce(v.l, f, SM_ENVP, true, nullptr);
    for (int round = 0; round < 2; ++round)
        for (const TreeState& t : kTree) {
            SCOPED_TRACE("in the box, round " + std::to_string(round) + ", state " +
                         std::to_string(t.id));
            VqueryTestSelection sel(3, t.id, 0);
            sel.sel.log_file = &log;
            std::set<vertest::Row> rows;
            // Two independent tests: the log file goes by the row id, the box by the feature of
            // the version's shape. A row of the log file whose version lies outside the box is
            // left out.
            for (const vertest::Row& r : logged(v.model.rowsOf(t.id)))
                if (inBox.count(shapeOf(std::get<0>(r), std::get<2>(r), v.features)))
                    rows.insert(r);
            int rc = 0;
            EXPECT_EQ(vqueryTestRunQuery(st.s, &sel.sel, u"", &rc, &f, SM_ENVP),
                      withShapes(v, rows));
            ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
        }
    // A difference read restricted the same way.
    VqueryTestSelection diff(13, 7, 5);
    ASSERT_NO_FATAL_FAILURE(diff.differenceTexts(c));
    diff.sel.log_file = &log;
    int rc = 0;
    const std::multiset<Got> got = vqueryTestRunQuery(st.s, &diff.sel, u"", &rc);
    ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
    EXPECT_EQ(got, withShapes(v, logged(differenceRows(13, Pair(7, 5), v.model))));
    insttest::startWithout({"TABLE zel.vq_lf_data"});
}

namespace {

// ZEL.ROAD_KINDS, a plain table of kind (row % 3) for every row id.
void makeRoadKinds(VersionedLayer& v) {
    insttest::startWithout({"TABLE zel.road_kinds"});
    ASSERT_EQ(insttest::as(v.l.c, "CREATE TABLE ZEL.ROAD_KINDS (road_no INTEGER, kind INTEGER)"),
              0);
    // Row 7 gets kind 1 and row 9 kind 0. Each row id up to the number of features has exactly one
    // kind, so the tests can write the join as row % 3 == 1 without looking at this table.
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.road_kinds SELECT i, MOD(i, 3) FROM "
                              "generate_series(1, " +
                              std::to_string(v.features) + ") i"));
}

} // namespace

// The versioned layer's table joined to a plain one in a spatial read: the
// rows of each state (and of differences of states) in the box that the
// join keeps. A joined search runs on the stream's own cursor, twice over.
TEST(VersionedQuery, AMultiTableSpatialReadOfEveryStateJoinsTheStatesRowsInTheBox) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    ASSERT_NO_FATAL_FAILURE(makeRoadKinds(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    // Both limits are set well above what the test needs. That the counters of the spatial cache
    // stand still below is then due to the join and not to a lack of room.
    c->cache.max_cursors = 200;
    c->max_spatial_cursors_per_layer = 100;
    Stream st(c);
    const srchtest::Filter f(v.l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    const std::vector<std::u16string> tables = {u"ZEL.ROADS", u"ZEL.ROAD_KINDS"};
    const std::vector<std::u16string> columns = {u"ROADS.ROAD_NO", u"ZEL.ROADS.AMOUNT",
                                                 u"ROADS.ZEL_STATE_ID", u"ROADS.SHAPE"};
    const char16_t* where = u"ZEL.ROADS.ROAD_NO = ROAD_KINDS.ROAD_NO AND ROAD_KINDS.KIND = 1";
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t hits = c->cache.spatial_hits, created = c->cache.spatial_created;
        int32_t reads = 0;
        for (int method : {SM_ENVP, SM_ENVP_BY_GRID}) {
            const std::set<int32_t> inBox = srchtest::bruteForce(v.l, f, method, true, nullptr);
            for (const TreeState& t : kTree)
                for (int type : {2, 3, 4}) {
                    SCOPED_TRACE("pass " + std::to_string(pass) + ", method " +
                                 std::to_string(method) + ", state " + std::to_string(t.id) +
                                 ", type " + std::to_string(type));
                    VqueryTestSelection sel(type, t.id, 0);
                    std::set<vertest::Row> rows;
                    for (const vertest::Row& r : v.model.rowsOf(t.id))
                        if (std::get<0>(r) % 3 == 1 &&
                            inBox.count(shapeOf(std::get<0>(r), std::get<2>(r), v.features)))
                            rows.insert(r);
                    int rc = 0;
                    const std::multiset<Got> got = vqueryTestRunQuery(
                        st.s, &sel.sel, where, &rc, &f, method, 0, true, tables, columns);
                    ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
                    EXPECT_EQ(got, withShapes(v, rows));
                    EXPECT_FALSE(rows.empty());
                    EXPECT_EQ(lastSearchKind, 4);
                    ++reads;
                }
            // Differences of pairs of states, joined the same way.
            for (const auto& [type, src, dif] : std::vector<std::tuple<int, int64_t, int64_t>>{
                     {7, 4, 5}, {12, 7, 5}, {13, 4, 6}}) {
                SCOPED_TRACE("pass " + std::to_string(pass) + ", method " + std::to_string(method) +
                             ", type " + std::to_string(type) + ", source " + std::to_string(src) +
                             ", difference " + std::to_string(dif));
                VqueryTestSelection sel(type, src, dif);
                ASSERT_NO_FATAL_FAILURE(sel.differenceTexts(c));
                std::set<vertest::Row> rows;
                for (const vertest::Row& r : differenceRows(type, Pair(src, dif), v.model))
                    if (std::get<0>(r) % 3 == 1 &&
                        inBox.count(shapeOf(std::get<0>(r), std::get<2>(r), v.features)))
                        rows.insert(r);
                int rc = 0;
                const std::multiset<Got> got = vqueryTestRunQuery(st.s, &sel.sel, where, &rc, &f,
                                                                  method, 0, true, tables, columns);
                ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
                EXPECT_EQ(got, withShapes(v, rows));
                ++reads;
            }
        }
        EXPECT_GT(reads, 0);
        // Neither a hit nor a new cursor in either pass, although the second pass repeats the same
        // searches. The count of reads above makes sure that searches were in fact run.
        EXPECT_EQ(c->cache.spatial_hits, hits);
        EXPECT_EQ(c->cache.spatial_created, created);
    }
    insttest::startWithout({"TABLE zel.road_kinds"});
}

// A versioned search runs a cached cursor only of its very text: the
// standard filter binds its state's values (one text for every state of a
// condition), each difference filter has texts of its own. Every
// read returns its own state's rows; a second round creates no cursor, and
// a cursor another stream still runs is not shared.
TEST(VersionedQuery, AVersionedSearchRunsTheCachedCursorOfItsOwnTextOnly) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    // With a small budget a cursor could be dropped between the rounds or never be cached, and the
    // exact counts below would no longer hold.
    c->cache.max_cursors = 200;
    c->max_spatial_cursors_per_layer = 100;
    const srchtest::Filter f(v.l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    const std::set<int32_t> inBox = srchtest::bruteForce(v.l, f, SM_ENVP, true, nullptr);
    auto boxed = [&](int64_t state) {
        std::set<vertest::Row> rows;
        for (const vertest::Row& r : v.model.rowsOf(state))
            if (inBox.count(shapeOf(std::get<0>(r), std::get<2>(r), v.features)))
                rows.insert(r);
        return rows;
    };
    Stream st(c);
    int32_t reads = 0;
    for (int round = 0; round < 2; ++round) {
        const int32_t hits = c->cache.spatial_hits, created = c->cache.spatial_created;
        for (const TreeState& t : kTree)
            for (const char16_t* where : {u"", u"ROADS.AMOUNT >= 30000"}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", state " + std::to_string(t.id) +
                             ", where " + oradrv::toUtf8(where));
                VqueryTestSelection sel(3, t.id, 0);
                std::set<vertest::Row> rows;
                for (const vertest::Row& r : boxed(t.id))
                    if (where[0] == 0 || std::get<1>(r) >= 30000)
                        rows.insert(r);
                int rc = 0;
                EXPECT_EQ(vqueryTestRunQuery(st.s, &sel.sel, where, &rc, &f, SM_ENVP),
                          withShapes(v, rows));
                ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
                // Counted in the first round only, so it stays the number of searches of one
                // round. The second round runs the same searches and compares its hits with this
                // number.
                reads += round == 0 ? 1 : 0;
            }
        for (const auto& [type, src, dif] : std::vector<std::tuple<int, int64_t, int64_t>>{
                 {12, 7, 5}, {12, 4, 6}, {13, 7, 5}, {13, 4, 6}, {7, 4, 5}}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", type " + std::to_string(type) +
                         ", source " + std::to_string(src) + ", difference " + std::to_string(dif));
            VqueryTestSelection sel(type, src, dif);
            ASSERT_NO_FATAL_FAILURE(sel.differenceTexts(c));
            std::set<vertest::Row> rows;
            for (const vertest::Row& r : differenceRows(type, Pair(src, dif), v.model))
                if (inBox.count(shapeOf(std::get<0>(r), std::get<2>(r), v.features)))
                    rows.insert(r);
            int rc = 0;
            EXPECT_EQ(vqueryTestRunQuery(st.s, &sel.sel, u"", &rc, &f, SM_ENVP),
                      withShapes(v, rows));
            ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
            reads += round == 0 ? 1 : 0;
        }
        if (round == 0) {
            // One cursor per text: shared by the states of a condition, at
            // least one for each difference type.
            EXPECT_GE(c->cache.spatial_created - created, 2 + 3);
            // Fewer cursors than searches shows that states share a text. If a state's values were
            // written into the statement and not bound, each state would need a cursor of its own
            // and this would fail.
            EXPECT_LT(c->cache.spatial_created - created, reads);
            // Each search either finds a cursor or creates one. A search that went past the cache
            // would make the sum fall short.
            EXPECT_EQ(c->cache.spatial_hits - hits + c->cache.spatial_created - created, reads);
        } else {
            EXPECT_EQ(c->cache.spatial_hits - hits, reads);
            EXPECT_EQ(c->cache.spatial_created, created);
        }
    }
    // The first stream keeps its cursor until it is closed.
    VqueryTestSelection sel(3, 7, 0);
    Stream other(c);
    int rc = 0;
    EXPECT_EQ(vqueryTestRunQuery(st.s, &sel.sel, u"", &rc, &f, SM_ENVP, 0, false),
              withShapes(v, boxed(7)));
    ASSERT_EQ(rc, 0);
    // Taken while the first stream still runs its cursor on this text, so the next check can show
    // that the second stream got no hit from it.
    const int32_t hits = c->cache.spatial_hits;
    EXPECT_EQ(vqueryTestRunQuery(other.s, &sel.sel, u"", &rc, &f, SM_ENVP),
              withShapes(v, boxed(7)));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(c->cache.spatial_hits, hits);
    DB_stream_close(st.s, 1, 0);
    EXPECT_EQ(vqueryTestRunQuery(other.s, &sel.sel, u"", &rc, &f, SM_ENVP),
              withShapes(v, boxed(7)));
    // After the close the statement has a free cursor again, and the repeated search finds it.
    EXPECT_EQ(c->cache.spatial_hits, hits + 1);
}

namespace {

// A log file of ZEL.ROADS: its rows' ids (feature ids for a log file on
// the layer, row ids on the table) in ZEL.VQ_LF_DATA under its data id, or
// alone in ZEL.VQ_LF_ONLY for a log file with a data table of its own.
struct RoadsLog {
    _ZE_LogFile log{};
    RoadsLog(bool on_layer, bool own_table, int32_t layer_id) {
        ZES_loginfo_initialize(&log);
        ZES_wstrcpy(log.logfile_name, u"ZEL.VQ_LOG");
        ZES_wstrcpy(log.table_name, u"ZEL.ROADS");
        // The target flag says what the ids mean, feature ids of the layer or row ids of the
        // table. The 0x10 bit goes together with the data table set below: the two must agree on
        // whether the log file has a table of its own.
        log.flags =
            0x40 | (own_table ? 0x10 : 0) | (on_layer ? ZE_LOG_TARGET_LAYER : ZE_LOG_TARGET_TABLE);
        ZES_wstrcpy(log.logfile_data_table, own_table ? u"ZEL.VQ_LF_ONLY" : u"ZEL.VQ_LF_DATA");
        log.registration_id = kRegistration;
        log.logfile_data_id = 3;
        // A log file on the table carries no layer id and no spatial column. For one on the layer,
        // the id has to be that of the layer being queried, which the test checks at its end with
        // a wrong one.
        log.layer_id = on_layer ? layer_id : 0;
        if (on_layer)
            ZES_wstrcpy(log.spatial_column, u"SHAPE");
        ZES_wstrcpy(log.registration.rowid_column, u"ROAD_NO");
    }
};

} // namespace

// A log file given to the query's set-up keeps the rows whose ids it holds:
// the base table's without a state, each state's through its selection,
// with and without a spatial filter; the ids are a plain set, the rows the
// model's (and the brute-force search's in the box).
TEST(VersionedQuery, ALogFileGivenToTheSetUpKeepsTheRowsOfItsIds) {
    ORA_NEED_PG();
    VersionedLayer v;
    Done done{v};
    ASSERT_NO_FATAL_FAILURE(setUp(v));
    _DB_ConnectionRecord* c = v.l.c.get();
    insttest::startWithout({"TABLE zel.vq_lf_data", "TABLE zel.vq_lf_only"});
    ASSERT_EQ(insttest::as(v.l.c, "CREATE TABLE ZEL.VQ_LF_DATA (logfile_data_id INTEGER NOT "
                                  "NULL, zel_row_id INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(insttest::as(v.l.c, "CREATE TABLE ZEL.VQ_LF_ONLY (zel_row_id INTEGER NOT NULL)"), 0);
    // Data id 3: every fifth id, twice (the log's ids are a set); data id 4
    // others.
    std::set<int32_t> ids;
    // The same ids as the series in the SQL below: 1, 6, 11 and so on up to the number of
    // features. The test reads them as feature ids or as row ids, depending on the target of the
    // log file.
    for (int32_t i = 1; i <= v.features; i += 5)
        ids.insert(i);
    const std::string n = std::to_string(v.features);
    // Each id of data id 3 is stored twice. A plain join with the log file would return the
    // matching rows twice, which the comparison of multisets would catch. The ids of data id 4
    // cover many rows that must not appear.
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.vq_lf_data SELECT 3, i FROM generate_series(1, " +
                              n + ", 5) i UNION ALL SELECT 3, i FROM generate_series(1, " + n +
                              ", 5) i UNION ALL SELECT 4, i FROM generate_series(1, 90) i"));
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.vq_lf_only SELECT zel_row_id FROM zel.vq_lf_data "
                              "WHERE logfile_data_id = 3"));
    const srchtest::Filter f(v.l.layer->coordref, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9});
    const std::set<int32_t> inBox = srchtest::bruteForce(v.l, f, SM_ENVP, true, nullptr);
    // The base table has no state column, so the row id is asked for a second time to keep the
    // layout of three numbers and a shape that the query helper requires.
    const std::vector<std::u16string> plain = {u"ROAD_NO", u"AMOUNT", u"ROAD_NO", u"SHAPE"};
    const std::vector<std::u16string> versioned = {u"ROAD_NO", u"AMOUNT", u"ZEL_STATE_ID",
                                                   u"SHAPE"};
    Stream st(c);
    for (bool on_layer : {false, true})
        for (bool own_table : {false, true})
            for (bool spatial : {false, true}) {
                RoadsLog log(on_layer, own_table, v.l.layer->layer_id);
                // A version is kept by its row id, or on the layer by the
                // feature its shape column names.
                auto keeps = [&](const vertest::Row& r) {
                    // The two tests use different ids on purpose: the log file checks the feature
                    // or the row id by its target, while the box goes by the feature in both
                    // cases.
                    const int32_t fid = shapeOf(std::get<0>(r), std::get<2>(r), v.features);
                    return ids.count(on_layer ? fid : std::get<0>(r)) != 0 &&
                           (!spatial || inBox.count(fid) != 0);
                };
                const std::string trace = std::string(on_layer ? "layer" : "table") +
                                          (own_table ? ", own data table" : "") +
                                          (spatial ? ", in the box" : "");
                const srchtest::Filter* filter = spatial ? &f : nullptr;
                {
                    SCOPED_TRACE(trace + ", base table");
                    std::set<vertest::Row> rows;
                    for (const vertest::Row& r : v.model.rowsOf(0))
                        if (keeps(r))
                            rows.insert(r);
                    std::multiset<Got> expected;
                    // The shapes are looked up with state 0, as the model has it, and only then is
                    // the state replaced by the row id, which is what the third column delivers
                    // here. The other order would pick the wrong feature for the rows.
                    for (const Got& g : withShapes(v, rows))
                        expected.insert(Got{g.row, g.value, g.row, g.fid, g.envelope});
                    int rc = 0;
                    const std::multiset<Got> got =
                        vqueryTestRunQuery(st.s, nullptr, u"", &rc, filter, SM_ENVP, 0, true,
                                           {u"ZEL.ROADS"}, plain, &log.log);
                    ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
                    EXPECT_EQ(got, expected);
                    EXPECT_FALSE(expected.empty());
                }
                for (const TreeState& t : kTree) {
                    SCOPED_TRACE(trace + ", state " + std::to_string(t.id));
                    VqueryTestSelection sel(3, t.id, 0);
                    std::set<vertest::Row> rows;
                    for (const vertest::Row& r : v.model.rowsOf(t.id))
                        if (keeps(r))
                            rows.insert(r);
                    int rc = 0;
                    const std::multiset<Got> got =
                        vqueryTestRunQuery(st.s, &sel.sel, u"", &rc, filter, SM_ENVP, 0, true,
                                           {u"ZEL.ROADS"}, versioned, &log.log);
                    ASSERT_EQ(rc, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
                    EXPECT_EQ(got, withShapes(v, rows));
                    EXPECT_FALSE(rows.empty());
                }
            }
    // A log file of a table the query does not read, and one of another
    // layer.
    RoadsLog other(false, false, 0);
    ZES_wstrcpy(other.log.table_name, u"ZEL.ROAD_KINDS");
    int rc = 0;
    EXPECT_TRUE(vqueryTestRunQuery(st.s, nullptr, u"", &rc, nullptr, 0, 0, true, {u"ZEL.ROADS"},
                                   plain, &other.log)
                    .empty());
    // The log file names a table that is not among those of the query, and the set-up refuses it.
    // The result is empty because the query never ran.
    EXPECT_EQ(rc, -24);
    // The next higher layer id stands for some other layer. The table name still matches, so this
    // reaches the check of the layer, which has a code of its own.
    RoadsLog elsewhere(true, false, v.l.layer->layer_id + 1);
    EXPECT_TRUE(vqueryTestRunQuery(st.s, nullptr, u"", &rc, nullptr, 0, 0, true, {u"ZEL.ROADS"},
                                   plain, &elsewhere.log)
                    .empty());
    EXPECT_EQ(rc, -133);
    // "*" over two tables reads the columns of the tables, not those of the
    // log file's rows: the columns of the query without the log file.
    ASSERT_NO_FATAL_FAILURE(makeRoadKinds(v));
    auto described = [&](const _DB_StateSelect* sel, _ZE_LogFile* lf) {
        std::vector<std::u16string> names;
        EXPECT_EQ(DB_stream_set_layer(st.s, u"ROADS", u"ZEL"), 0);
        Query q({u"ZEL.ROADS", u"ZEL.ROAD_KINDS"}, {u"*"},
                u"ZEL.ROADS.ROAD_NO = ROAD_KINDS.ROAD_NO");
        int init = DB_stream_init_query_layer(st.s, &q.info, sel, lf, nullptr);
        EXPECT_EQ(init, 0) << oradrv::toUtf8(S(st.s->xerr.err_msg1));
        SHORT count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        if (init == 0) {
            EXPECT_EQ(DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr), 0);
        }
        // The names are copied out before the definitions are freed. If the set-up failed, the
        // count is still 0 and the list comes back empty.
        for (SHORT i = 0; i < count; ++i)
            names.push_back(S(defs[i].column_name));
        ZES_free(defs);
        DB_stream_close(st.s, 1, 0);
        return names;
    };
    RoadsLog byRow(false, false, 0);
    VqueryTestSelection sel(3, 7, 0);
    const _DB_StateSelect* const selections[] = {nullptr, &sel.sel};
    for (const _DB_StateSelect* s : selections) {
        SCOPED_TRACE(s != nullptr ? "state 7" : "base table");
        const std::vector<std::u16string> plainColumns = described(s, nullptr);
        EXPECT_EQ(described(s, &byRow.log), plainColumns);
        // Two empty lists would be equal too, so the comparison above is worth something only if
        // the star was really expanded into columns.
        EXPECT_GT(plainColumns.size(), size_t(4));
    }
    insttest::startWithout(
        {"TABLE zel.vq_lf_data", "TABLE zel.vq_lf_only", "TABLE zel.road_kinds"});
}
