// State selection of versioned reads: the texts of the standard version
// filter and of the lineage SELECTs (cases as data, written in the
// templates' own notation, "|" for a line end), the size probe and the
// set-operator test, and above all the filters run on the test cluster over a
// versioned table and a state tree, each state's rows compared with a
// reference model that replays the edits of the state's ancestors.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SearchTestEnv.h"
#include "VersionedInstanceEnv.h"
#include "VersionedTableTestEnv.h"
#include "dblog_io.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsql_elements.h"
#include "dbstate_list.h"
#include "dbstate_select.h"
#include "dbstate_select_int.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "dbutil.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwire.h"

namespace {

using dbtest::S;
using dbtest::W;
using vertest::replaceAll;
using Pretty = vertest::PrettyEnv;
using State = vertest::StateRec;

// A selection of one table (registration 7) and its entry.
struct Selection : vertest::TableSelect {
    // Holds its own copy of the lineage text, so a caller may free the buffer it passed in as soon
    // as the constructor returns. The selection's source_lineage points into this string, so the
    // Selection has to live as long as its sel is in use, and assigning a new text here means
    // setting that pointer again.
    std::u16string lineage;
    Selection(int type, const std::u16string& lineage_text, int64_t state, int64_t name)
        : TableSelect(type, u"BOB.ROADS", 7), lineage(lineage_text) {
        sel.source_state_id = state;
        sel.source_lineage_name = name;
        sel.source_lineage = lineage.data();
    }
};

// The filter as a growable text: (result, text).
std::pair<int, std::u16string> filterText(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                          const _DB_StateSelect& sel) {
    // A null pointer with a capacity of 0 lets the builder allocate the text itself. The caller
    // owns the result, so it is copied into a string and then freed. After a refused call the
    // pointer can still be null, which free accepts.
    WCHAR* text = nullptr;
    const int rc = db_make_state_select_clause(conn, stream, &sel, nullptr, u"BOB.ROADS", u"BOB", 0,
                                               0, &text, 0, nullptr);
    std::u16string out = S(text);
    std::free(text);
    return {rc, out};
}

// A connection record that runs no SQL, with the instance owner BOB.
struct StateSelectTestTextConn {
    std::unique_ptr<_DB_ConnectionRecord> rec = std::make_unique<_DB_ConnectionRecord>();
    StateSelectTestTextConn() {
        ZES_wstrcpy(rec->instance_owner, u"BOB");
        ZES_wstrcpy(rec->session_user, u"BOB");
    }
    // The destructor body runs before the member rec is destroyed, so the release still has a live
    // record to work on. The lineage builders leave join predicates in the connection, and this is
    // where the text-only tests let go of them.
    ~StateSelectTestTextConn() { db_state_select_release(rec.get()); }
    _DB_ConnectionRecord* get() { return rec.get(); }
};

// The lineage of state 2 under lineage name 1, the same numbers the filter tests give their
// Selection. It is used twice: as the input text of the selection and as the replacement of {L} in
// the expected text. A "|" becomes a line feed under pretty SQL and vanishes without it, so "0
// ZEL_STATE_ID | FROM" is read as two blanks before FROM in the plain form.
const char* const kLiteralLineage =
    "SELECT l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = 1 AND |"
    "l.lineage_id <= 2|";
// The same lineage with bind names for the numbers. Passing this text is all that distinguishes
// the bound type 3 case from the literal one, so the builder must tell the two apart by the
// lineage text itself.
const char* const kBoundLineage =
    "SELECT l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = :source_lineage_name "
    "AND |l.lineage_id <= :source_state_id|";

// One filter text with the inputs that shape it. The state and lineage name are the same for each
// case (2 and 1), so a difference between two expected texts comes from the fields here.
struct FilterCase {
    const char* what;
    int type;
    bool with_stream;
    // With this flag set and no stream the text ends without its closing parenthesis, so it is not
    // a complete subquery by itself. With a stream the parenthesis is written again, as the second
    // and third cases show.
    int layer_table_versioned;
    bool bound_lineage;
    bool log_file;        // a log file of this table's registration (else of another)
    const char* expected; // {L} stands for the lineage text
};

// Each text is a UNION ALL of two branches. Branch b reads the business table, whose rows count as
// state 0, and drops rows with a delete recorded in the lineage. Branch a reads the adds table,
// drops a row version by the pair of row id and state id, and keeps versions whose state is in the
// lineage. Types 2 and 3 drop base rows with NOT IN, types 4 and 5 with an outer join and an IS
// NULL test. Types 3 and 5 join the lineage table as SL where 2 and 4 use an IN list.
const FilterCase kFilterCases[] = {
    {"type 2 without a stream", 2, false, 0, false, false,
     "(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | FROM BOB.ROADS b| WHERE b.OBJECTID|"
     " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID| FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |"
     "AND ZEL_STATE_ID = 0)| UNION ALL SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM BOB.A7 a|"
     " WHERE (a.OBJECTID, a.ZEL_STATE_ID)| NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID|"
     ",ZEL_STATE_ID | FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |AND ZEL_STATE_ID > 0)|"
     " AND a.ZEL_STATE_ID IN ({L}) |) |V__7"},
    {"type 2 without a stream, the layer table versioned: no closing line", 2, false, 1, false,
     false,
     "(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | FROM BOB.ROADS b| WHERE b.OBJECTID|"
     " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID| FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |"
     "AND ZEL_STATE_ID = 0)| UNION ALL SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM BOB.A7 a|"
     " WHERE (a.OBJECTID, a.ZEL_STATE_ID)| NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID|"
     ",ZEL_STATE_ID | FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |AND ZEL_STATE_ID > 0)|"
     " AND a.ZEL_STATE_ID IN ({L}) |V__7"},
    {"type 2 with a stream, the layer table versioned: the stream closes it", 2, true, 1, false,
     false,
     "(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | FROM BOB.ROADS b| WHERE b.OBJECTID|"
     " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID| FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |"
     "AND ZEL_STATE_ID = 0)| UNION ALL SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM BOB.A7 a|"
     " WHERE (a.OBJECTID, a.ZEL_STATE_ID)| NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID|"
     ",ZEL_STATE_ID | FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |AND ZEL_STATE_ID > 0)|"
     " AND a.ZEL_STATE_ID IN ({L}) |) |V__7"},
    {"type 3 with literal ids: the literal SL join", 3, true, 0, false, false,
     "(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | FROM BOB.ROADS b| WHERE b.OBJECTID|"
     " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID| FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |"
     "AND ZEL_STATE_ID = 0)| UNION ALL SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM BOB.A7 a|"
     ",BOB.state_lineages SL WHERE (a.OBJECTID, a.ZEL_STATE_ID)|"
     " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID|"
     ",ZEL_STATE_ID | FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |AND ZEL_STATE_ID > 0)|"
     " AND a|.ZEL_STATE_ID = SL.lineage_id AND SL.lineage_name = 1 AND SL.lineage_id <= 2|) |V__7"},
    {"type 3 with bind names: the bound SL join", 3, true, 0, true, false,
     "(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | FROM BOB.ROADS b| WHERE b.OBJECTID|"
     " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID| FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |"
     "AND ZEL_STATE_ID = 0)| UNION ALL SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM BOB.A7 a|"
     ",BOB.state_lineages SL WHERE (a.OBJECTID, a.ZEL_STATE_ID)|"
     " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID|"
     ",ZEL_STATE_ID | FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |AND ZEL_STATE_ID > 0)|"
     " AND a|.ZEL_STATE_ID = SL.lineage_id AND SL.lineage_name = :source_lineage_name AND "
     "SL.lineage_id <= :source_state_id |) |V__7"},
    {"type 2 with a log file of another registration: no log-file element", 2, false, 0, false,
     false,
     "(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | FROM BOB.ROADS b| WHERE b.OBJECTID|"
     " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID| FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |"
     "AND ZEL_STATE_ID = 0)| UNION ALL SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM BOB.A7 a|"
     " WHERE (a.OBJECTID, a.ZEL_STATE_ID)| NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID|"
     ",ZEL_STATE_ID | FROM BOB.D7 WHERE |DELETED_AT IN ({L}) |AND ZEL_STATE_ID > 0)|"
     " AND a.ZEL_STATE_ID IN ({L}) |) |V__7"},
    {"type 4 with a log file of the table (its deletes not restricted to it)", 4, false, 0, false,
     true,
     "(SELECT /*+ USE_HASH (LF) USE_NL(b)*/ b.OBJECTID,b.VAL,0 ZEL_STATE_ID |"
     " /* VelZEL NORMAL_FILTER_INSERT */ |FROM  (SELECT /*+ USE_HASH (ZEL_LOGFILE_DATA) */ "
     "DISTINCT zel_row_id |"
     "FROM BOB.ZEL_logfile_data | WHERE BOB.ZEL_logfile_data.logfile_data_id = :lf_data_id |) LF,|"
     "(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID| FROM BOB.D7| WHERE |"
     "DELETED_AT IN ({L})) d, |BOB.ROADS b | WHERE |"
     " LF.zel_row_id = b.OBJECTID AND | b.OBJECTID = d.ZEL_DELETES_ROW_ID(+) AND |"
     "d.ZEL_STATE_ID IS NULL |UNION ALL |SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM |"
     " (SELECT /*+ USE_HASH (ZEL_LOGFILE_DATA) */ DISTINCT zel_row_id |FROM BOB.ZEL_logfile_data |"
     " WHERE BOB.ZEL_logfile_data.logfile_data_id = :lf_data_id |) LF,| BOB.A7 a | WHERE |"
     " LF.zel_row_id = a.OBJECTID AND | (a.OBJECTID,a.ZEL_STATE_ID ) NOT IN |"
     "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID| FROM BOB.D7| WHERE |"
     "LF.zel_row_id = zel_deletes_row_id AND |DELETED_AT IN ({L})) AND |"
     "a.ZEL_STATE_ID IN ({L}) |) V__7|"},
    {"type 5", 5, false, 0, false, false,
     "(SELECT /*+  */ b.OBJECTID,b.VAL,0 ZEL_STATE_ID |"
     " /* VelZEL NORMAL_FILTER_INSERT_SL_JOIN */ |"
     "FROM (SELECT /*+ USE_HASH(D7) */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID| FROM BOB.D7|"
     " WHERE DELETED_AT IN ({L})) d, |BOB.ROADS b |WHERE |"
     " b.OBJECTID = d.ZEL_DELETES_ROW_ID(+) AND |d.ZEL_STATE_ID IS NULL |UNION ALL |"
     "SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM | BOB.A7 a,BOB.state_lineages SL | WHERE |"
     " (a.OBJECTID,a.ZEL_STATE_ID ) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID| FROM BOB.D7| WHERE |"
     "DELETED_AT IN ({L})) AND |"
     "a.ZEL_STATE_ID = SL.lineage_id AND SL.lineage_name = 1 AND SL.lineage_id <= 2 |) V__7|"},
};

} // namespace

TEST(StateSelect, FilterTextsFollowTheTemplatesWithAndWithoutPrettySql) {
    for (const FilterCase& fc : kFilterCases) {
        for (bool pretty : {false, true}) {
            SCOPED_TRACE(std::string(fc.what) + (pretty ? ", pretty" : ""));
            // The same flag goes to the builder's setting and to expandLines, so both sides of the
            // comparison switch layout together. The setting has to be in place before the filter
            // is built.
            Pretty env(pretty);
            StateSelectTestTextConn conn;
            const char* lineage = fc.bound_lineage ? kBoundLineage : kLiteralLineage;
            // State 2 and lineage name 1 are also where the literal SL join gets its numbers:
            // "SL.lineage_name = 1 AND SL.lineage_id <= 2". If they are changed here, the expected
            // texts and kLiteralLineage have to change with them.
            Selection s(fc.type, vertest::expandLines(lineage, pretty), 2, 1);
            s.sel.layer_table_versioned = fc.layer_table_versioned;
            _ZE_LogFile log{};
            // The initialiser runs first and the fields are set after it, so that it cannot
            // overwrite them.
            ZES_loginfo_initialize(&log);
            // The selection's table has registration 7. With 8 the log file belongs to another
            // table and must leave no trace in the text. Since a log file is attached in each
            // case, the cases without log_file check that as well.
            log.registration_id = fc.log_file ? 7 : 8;
            log.logfile_data_id = 42;
            ZES_wstrcpy(log.registration.rowid_column, u"OBJECTID");
            s.sel.log_file = &log;
            _DB_StreamRecord stream{};
            auto [rc, text] = filterText(conn.get(), fc.with_stream ? &stream : nullptr, s.sel);
            ASSERT_EQ(rc, 0);
            // The lineage goes in while both texts are still in the "|" notation, and the line
            // ends are expanded afterwards. In the other order the bars inside the lineage would
            // stay in the expected text.
            const std::string expected = replaceAll(fc.expected, "{L}", lineage);
            EXPECT_EQ(text, vertest::expandLines(expected, pretty));
            // The stream is asked for the two source binds only by the bound SL join.
            EXPECT_EQ(stream.needs_source_lineage_binds,
                      fc.bound_lineage && fc.with_stream ? 1 : 0);
            // A log-file element asks for its data id to be bound.
            EXPECT_EQ(conn.get()->lf_data_bind_pending, fc.log_file ? 1 : 0);
            // The value is checked only where an element was written: the text holds just the name
            // :lf_data_id, and the connection carries the 42 that whoever executes the statement
            // must bind to it.
            if (fc.log_file) {
                EXPECT_EQ(conn.get()->lf_data_id, 42);
            }
        }
    }
}

// The capacity handed to the builder counts characters including the terminator. The test first
// lets the builder allocate a text to learn its length n, then offers n + 1 and n characters: the
// first must succeed with the same text, the second must return -250.
TEST(StateSelect, CallersBufferTooSmallGivesMinus250AndTheProbeMeasuresTheText) {
    Pretty env(false);
    StateSelectTestTextConn conn;
    Selection s(2, vertest::expandLines(kLiteralLineage, false), 2, 1);
    auto [rc, text] = filterText(conn.get(), nullptr, s.sel);
    ASSERT_EQ(rc, 0);
    // Exactly the text and its terminator fit; one character less does not.
    std::vector<WCHAR> buffer(text.size() + 1, u'x');
    // A non-null pointer with a capacity above 0 makes the builder write into the caller's buffer.
    // The vector owns this memory, so p must not be freed.
    WCHAR* p = buffer.data();
    EXPECT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                          u"BOB", 0, static_cast<int32_t>(buffer.size()), &p, 0,
                                          nullptr),
              0);
    EXPECT_EQ(S(buffer.data()), text);
    EXPECT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                          u"BOB", 0, static_cast<int32_t>(text.size()), &p, 0,
                                          nullptr),
              -250);
    // The probe: the length plus 1, and 828 more for the base state.
    EXPECT_EQ(db_sizeof_state_select_clause(conn.get(), &s.sel, nullptr, u"BOB.ROADS", u"BOB", 0),
              static_cast<int>(text.size()) + 1);
    // The filter is built anew for state 0, and its own length is used below, so the check of the
    // extra 828 does not depend on the base state's text being as long as the one for state 2.
    s.sel.source_state_id = 0;
    auto base = filterText(conn.get(), nullptr, s.sel);
    EXPECT_EQ(db_sizeof_state_select_clause(conn.get(), &s.sel, nullptr, u"BOB.ROADS", u"BOB", 0),
              static_cast<int>(base.second.size()) + 1 + 828);
    // A text past the probe's scratch buffer is measured all the same.
    std::u16string longLineage(5000, u' ');
    longLineage += u"SELECT 0 FROM dual";
    // A type 2 filter repeats the lineage three times: in the deletes of both branches and in the
    // state list of the adds. With 5018 characters of lineage the text therefore passes 15,000
    // characters.
    Selection big(2, longLineage, 2, 1);
    auto bigText = filterText(conn.get(), nullptr, big.sel);
    ASSERT_EQ(bigText.first, 0);
    EXPECT_EQ(db_sizeof_state_select_clause(conn.get(), &big.sel, nullptr, u"BOB.ROADS", u"BOB", 0),
              static_cast<int>(bigText.second.size()) + 1);
}

// Refusals come back as return codes: -66 for a selection that cannot be used, -196 and -213 for
// the spatial join. The output pointer starts as null and is passed to free after each call,
// whatever the code was.
TEST(StateSelect, TypesWithoutABuilderAndBadTableIndexesAreRefused) {
    StateSelectTestTextConn conn;
    Selection s(2, u"SELECT 0 FROM dual", 2, 1);
    // Types 2 to 5 are the ones the filter texts cover, so they are left out here. The selection
    // is otherwise complete, with lineage, table and entry, so that the -66 can only come from the
    // type.
    for (int type : {0, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, -1}) {
        s.sel.select_type = type;
        EXPECT_EQ(filterText(conn.get(), nullptr, s.sel).first, -66) << type;
    }
    s.sel.select_type = 2;
    WCHAR* text = nullptr;
    // The selection holds one table entry, so index 0 is the valid one and 1 is past the end. The
    // type is set back to 2 first, as otherwise the type would already cause the -66.
    EXPECT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                          u"BOB", 1, 0, &text, 0, nullptr),
              -66);
    std::free(text);
    // A selection without its lineage text.
    s.sel.source_lineage = nullptr;
    EXPECT_EQ(filterText(conn.get(), nullptr, s.sel).first, -66);
    // The lineage pointer is restored because the spatial cases below reuse this selection and
    // would otherwise be refused with -66 before their own checks count.
    s.sel.source_lineage = s.lineage.data();
    // The spatial join: the DBMS spatial types are not stored here (-196); a
    // query kind the filter has no form for, or no search at all, is -213.
    _ZE_LayerRecord layer{};
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    DB_SearchState search{};
    _DB_StreamRecord stream{};
    stream.search = &search;
    // Each row departs from a usable search in one way. Kind 3 is the kind the street lines are
    // searched with on the cluster, so the -196 of the first two rows is due to the storage bits,
    // and the -213 of the last row is due to the null search, not to the kind.
    const struct {
        ULONG storage;
        int kind;
        bool with_search;
        int expected;
    } kSpatial[] = {{0x4000000, 3, true, -196},
                    {0x8000000, 3, true, -196},
                    {0x1000000, 5, true, -213},
                    {0x1000000, 0, true, -213},
                    {0x1000000, 3, false, -213}};
    // The layer, search and stream objects are shared by the rows, so each turn sets all three
    // varying parts again. In particular stream.search has to be set both ways, or the row without
    // a search would leave a null behind for later rows.
    for (const auto& k : kSpatial) {
        layer.eflags = k.storage;
        search.query_type = k.kind;
        stream.search = k.with_search ? &search : nullptr;
        WCHAR* out = nullptr;
        EXPECT_EQ(db_make_state_select_clause(conn.get(), &stream, &s.sel, &layer, u"BOB.ROADS",
                                              u"BOB", 0, 0, &out, 0, nullptr),
                  k.expected)
            << k.storage << " " << k.kind;
        std::free(out);
    }
}

// The answer depends on the type, and for types 6 and 7 also on the source state: 1 for state 5
// but 0 for the base state. A type outside the known numbers, such as 99, counts as having a set
// operator, so an unknown type errs towards 1.
TEST(StateSelect, SetOperatorTestByType) {
    const struct {
        int type;
        int64_t source;
        int expected;
    } kCases[] = {{2, 5, 1},  {3, 5, 1},  {4, 5, 1},  {5, 5, 1},  {8, 5, 1},  {9, 5, 1},
                  {13, 5, 1}, {6, 5, 1},  {6, 0, 0},  {7, 5, 1},  {7, 0, 0},  {0, 5, 0},
                  {1, 5, 0},  {10, 5, 0}, {11, 5, 0}, {12, 5, 0}, {14, 5, 0}, {15, 5, 0},
                  {17, 5, 0}, {16, 5, 1}, {99, 5, 1}};
    // A zeroed selection with just the type and the source state is enough for this test, and the
    // second argument may be null. No text is built and no connection is used.
    for (const auto& c : kCases) {
        _DB_StateSelect sel{};
        sel.select_type = c.type;
        sel.source_state_id = c.source;
        EXPECT_EQ(db_state_select_has_set_operator(&sel, nullptr), c.expected) << c.type;
    }
}

namespace {

// One call of a lineage builder. Which fields matter depends on fn: binds and difference are
// passed on for fn 0 alone, kind for fn 0 and 1, and start for fn 3. The other values are ignored
// by the test.
struct LineageCase {
    const char* what;
    int fn; // 0 lineage, 1 sub-lineage, 2 past sub-lineage, 3 partial
    int binds;
    int difference;
    // The numbers mean different things by function. For fn 0, 4 leaves the source join, 5 the
    // difference join and 6 none. For fn 1, 0 writes the source bind names, 1 the literal values
    // and 2 the difference bind names.
    int kind;
    int64_t start;
    const char* expected; // null: no text
    int result;
    // This can differ in form from the text itself: the literal source lineage says
    // "l.lineage_name = 3", yet the join it leaves uses :source_lineage_name and :source_state_id.
    const char* join; // the join predicate left in the connection, or null
};

// States: 0 the root; 1 (lineage 1: 0); 2 (lineage 1: 0 1); 3 (lineage 3: 0 1);
// 5 (lineage 3: 0 1 3).
const LineageCase kLineageCases[] = {
    {"source lineage, literal", 0, 0, 0, 4, 0,
     "SELECT l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = 3 AND |"
     "l.lineage_id <= 5|",
     0, " SL.lineage_name = :source_lineage_name AND SL.lineage_id <= :source_state_id |"},
    {"source lineage, binds", 0, 1, 0, 4, 0,
     "SELECT l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = :source_lineage_name "
     "AND |l.lineage_id <= :source_state_id|",
     0, " SL.lineage_name = :source_lineage_name AND SL.lineage_id <= :source_state_id |"},
    {"difference lineage, binds", 0, 1, 1, 5, 0,
     "SELECT l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = :diff_lineage_name "
     "AND |l.lineage_id <= :diff_state_id|",
     0, " SL.lineage_name = :diff_lineage_name AND SL.lineage_id <= :diff_state_id |"},
    {"text only, difference flag", 0, 1, 1, 6, 0,
     "SELECT l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = :diff_lineage_name "
     "AND |l.lineage_id <= :diff_state_id|",
     0, nullptr},
    {"sub-lineage of 5 against 2, source binds", 1, 0, 0, 0, 0,
     "SELECT  /*+  */ l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = "
     ":source_lineage_name AND |l.lineage_id <= :source_state_id AND |l.lineage_id > "
     ":source_common_ancestor|",
     0,
     "SL.lineage_name = :source_lineage_name AND SL.lineage_id <= :source_state_id AND "
     "SL.lineage_id > :source_common_ancestor |"},
    {"sub-lineage of 5 against 2, literals", 1, 0, 0, 1, 0,
     "SELECT  /*+  */ l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = 3 AND |"
     "l.lineage_id <= 5 AND |l.lineage_id > 1|",
     0, "SL.lineage_name = 3 AND SL.lineage_id <= 5 AND SL.lineage_id > 1 |"},
    {"sub-lineage of 5 against 2, difference binds", 1, 0, 0, 2, 0,
     "SELECT  /*+  */ l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = "
     ":diff_lineage_name AND |l.lineage_id <= :diff_state_id AND |l.lineage_id > "
     ":diff_common_ancestor|",
     0,
     "SL.lineage_name = :diff_lineage_name AND SL.lineage_id <= :diff_state_id AND "
     "SL.lineage_id > :diff_common_ancestor |"},
    {"past sub-lineage of 5 against 2", 2, 0, 0, 0, 0,
     "SELECT  /*+  */ l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = 3 AND |"
     "l.lineage_id <= 1|",
     0, "SL.lineage_name = 3 AND SL.lineage_id <= 1 |"},
    {"partial lineage of 5 from 1", 3, 0, 0, 0, 1,
     "SELECT /*+  */ l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = 3 AND |"
     "l.lineage_id <= 5 AND |l.lineage_id >= 1|",
     0, nullptr},
    {"partial lineage of 5 from its own id", 3, 0, 0, 0, 5, nullptr, -190, nullptr},
    {"partial lineage of 5 from another branch", 3, 0, 0, 0, 2, nullptr, -190, nullptr},
};

// Picks the connection's slot in which the builder left its join predicate. There are separate
// slots for source, difference and past joins, so reading the wrong one would find a null text or
// a predicate of another kind.
const DB_LineageJoin& joinFor(_DB_ConnectionRecord* c, const LineageCase& lc) {
    if (lc.fn == 2)
        return c->past_sublineage_join;
    // Kind 1, the literal form, shares the source slot with kind 0; just kind 2 goes to the
    // difference slot.
    if (lc.fn == 1)
        return lc.kind == 2 ? c->diff_sublineage_join : c->source_sublineage_join;
    return lc.kind == 5 ? c->diff_lineage_join : c->source_lineage_join;
}

} // namespace

// Each case runs on a fresh connection, so a join found in a slot must have been left by this very
// call and not by an earlier case.
TEST(StateSelect, LineageTextsAndTheJoinPredicatesTheyLeave) {
    // The arguments are the state id, its lineage name and its ancestors, without the state
    // itself. States 2 and 5 share 0 and 1, so their nearest common ancestor is 1. The sub-lineage
    // of 5 is then what lies above 1 (3 and 5), and the past sub-lineage is what lies at or below
    // it, "lineage_id <= 1".
    const State s2(2, 1, {0, 1});
    const State s5(5, 3, {0, 1, 3});
    for (const LineageCase& lc : kLineageCases) {
        for (bool pretty : {false, true}) {
            SCOPED_TRACE(std::string(lc.what) + (pretty ? ", pretty" : ""));
            Pretty env(pretty);
            StateSelectTestTextConn conn;
            WCHAR* text = nullptr;
            // Starts at a value no state has, so the expected 1 in the sub-lineage cases proves
            // that the call wrote it.
            int64_t ancestor = -1;
            int rc = 0;
            switch (lc.fn) {
            case 0:
                rc = DB_state_lineage_string(conn.get(), &s5.info, nullptr, 0, &text, lc.binds,
                                             lc.difference, lc.kind);
                break;
            case 1:
                rc = DB_state_sublineage_string(conn.get(), &s5.info, &s2.info, nullptr, 0,
                                                &ancestor, &text, 0, lc.kind);
                EXPECT_EQ(ancestor, 1);
                break;
            case 2:
                rc = DB_state_past_sublineage_string(conn.get(), &s5.info, &s2.info, nullptr, 0, 0,
                                                     &text);
                break;
            default:
                // The start must be a proper ancestor of the state. 1 is in the list 0, 1, 3 and
                // gives an inclusive range from 1 to 5. The state's own id 5, and 2 from another
                // branch, are answered with -190 and no text.
                rc =
                    DB_state_partial_lineage_string(conn.get(), &s5.info, lc.start, nullptr, &text);
            }
            EXPECT_EQ(rc, lc.result);
            if (lc.expected == nullptr)
                EXPECT_EQ(text, nullptr);
            else
                EXPECT_EQ(S(text), vertest::expandLines(lc.expected, pretty));
            std::free(text);
            if (lc.join != nullptr) {
                const DB_LineageJoin& j = joinFor(conn.get(), lc);
                // Checked with ASSERT because the next line reads through the pointer.
                ASSERT_NE(j.text, nullptr);
                EXPECT_EQ(S(j.text->text), vertest::expandLines(lc.join, pretty));
                // The slot carries the values to bind beside the predicate: lineage name 3 and
                // state 5. That holds for the past sub-lineage too, although its predicate ends at
                // the common ancestor 1 and not at 5.
                EXPECT_EQ(j.lineage_name, 3);
                EXPECT_EQ(j.state_id, 5);
            }
        }
    }
}

TEST(StateSelect, SubLineageOfAnAncestorOrTheStateItselfIsEmpty) {
    StateSelectTestTextConn conn;
    const State s1(1, 1, {0});
    const State s2(2, 1, {0, 1});
    const State s4(4, 1, {0, 1, 2});
    // Each of these states lies on the path to state 4 or is state 4 itself, so nothing of it is
    // above the common ancestor. The result is 0 with a null text, which callers must read as an
    // empty set and not as a failure.
    for (const State* a : {&s1, &s2, &s4}) {
        WCHAR* text = nullptr;
        int64_t ancestor = -1;
        EXPECT_EQ(DB_state_sublineage_string(conn.get(), &a->info, &s4.info, nullptr, 0, &ancestor,
                                             &text, 0, 0),
                  0);
        EXPECT_EQ(text, nullptr) << a->info.state_id;
    }
    // The descendant against its ancestor has its own part: states above 1.
    WCHAR* text = nullptr;
    int64_t ancestor = -1;
    // Here the order of the arguments is reversed: state 4 against its ancestor 1. The part of 4
    // above 1 is 2 and 4, so there is a text, in the literal form since the last argument is 1.
    EXPECT_EQ(DB_state_sublineage_string(conn.get(), &s4.info, &s1.info, nullptr, 0, &ancestor,
                                         &text, 0, 1),
              0);
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(ancestor, 1);
    std::free(text);
    // A lineage that does not hold its ids is refused.
    State bad(4, 1, {0, 1, 2});
    // The stored length no longer agrees with the three ancestors the record was built from. The
    // builder has to notice this before it searches the ids, and answers -66.
    bad.info.lineage_length = 9;
    EXPECT_EQ(DB_state_sublineage_string(conn.get(), &bad.info, &s1.info, nullptr, 0, &ancestor,
                                         &text, 0, 1),
              -66);
}

// These builders fill a record instead of returning a bare text: the SQL has bind names, and the
// numbers to bind are put in the fields beside it. The caller frees q.sql.
TEST(StateSelect, ListSubqueriesCarryTheirSuffixAndValues) {
    Pretty env(false);
    StateSelectTestTextConn conn;
    const State s5(5, 3, {0, 1, 3});
    _DB_ListSubquery q{};
    // The suffix is appended to each bind name, giving :lineage_name1 and :state_id1. Subqueries
    // with different suffixes can therefore stand in one statement without sharing binds.
    q.bind_suffix = '1';
    ASSERT_EQ(DB_state_lineage_subquery(conn.get(), &s5.info, &q), 0);
    EXPECT_EQ(S(q.sql), u"SELECT  /*+  INDEX(l LINEAGES_PK) */ l.lineage_id FROM "
                        u"BOB.state_lineages l WHERE l.lineage_name = :lineage_name1 AND "
                        u"l.lineage_id <= :state_id1");
    EXPECT_EQ(q.state_id, 5);
    EXPECT_EQ(q.lineage_name, 3);
    std::free(q.sql);
    // Clearing the record drops the pointer just freed and the values of the previous call, so the
    // checks that follow see what the next call wrote. The suffix is cleared as well and has to be
    // set again.
    q = {};
    q.bind_suffix = '2';
    ASSERT_EQ(DB_state_partial_lineage_subquery(conn.get(), &s5.info, 1, &q), 0);
    EXPECT_EQ(S(q.sql), u"SELECT /*+  */ l.lineage_id FROM BOB.state_lineages l WHERE "
                        u"l.lineage_name = :lineage_name2 AND l.lineage_id <= :state_id2 AND "
                        u"l.lineage_id >= :start_id2");
    EXPECT_EQ(q.start_id, 1);
    std::free(q.sql);
    q = {};
    q.bind_suffix = '2';
    // Differs from the call before in its lower bound alone: this one uses "> :start_id2" and
    // leaves the start state out, where the partial lineage uses ">=" and keeps it.
    ASSERT_EQ(DB_state_partial_sublineage_subquery(conn.get(), &s5.info, 1, &q), 0);
    EXPECT_EQ(S(q.sql), u"SELECT /*+  */ l.lineage_id FROM BOB.state_lineages l WHERE "
                        u"l.lineage_name = :lineage_name2 AND l.lineage_id <= :state_id2 AND "
                        u"l.lineage_id > :start_id2");
    std::free(q.sql);
    q = {};
    // The start equals the state's own id, which is refused as in the text builder. The null sql
    // afterwards means there is nothing to free on this path.
    EXPECT_EQ(DB_state_partial_lineage_subquery(conn.get(), &s5.info, 5, &q), -190);
    EXPECT_EQ(q.sql, nullptr);
    q = {};
    q.bind_suffix = '3';
    const int64_t ids[] = {3, 5, 8};
    // The first 3 is the count of ids and the second the lineage name. The list 3, 5, 8 is not
    // written out but turned into a range over that lineage, from 3 in start_id to 8 in state_id.
    ASSERT_EQ(DB_state_list_subquery(conn.get(), ids, 3, 3, &q), 0);
    EXPECT_EQ(S(q.sql), u"SELECT /*+  */ l.lineage_id FROM BOB.state_lineages l WHERE "
                        u"l.lineage_name = :lineage_name3 AND l.lineage_id <= :high_id3 AND "
                        u"l.lineage_id >= :low_id3");
    EXPECT_EQ(q.start_id, 3);
    EXPECT_EQ(q.state_id, 8);
    EXPECT_EQ(q.lineage_name, 3);
    std::free(q.sql);
}

namespace {

// A literal id list, as the server's list writer might write one.
int writeList(const int64_t* ids, int32_t count, WCHAR** text) {
    std::string s;
    // The comma goes before each id but the first, so 3, 6, 9 gives "3,6,9" and a count of 0 gives
    // an empty text, not a null one.
    for (int32_t i = 0; i < count; ++i)
        s += (i ? "," : "") + std::to_string(ids[i]);
    *text = ZES_wstrdup(W(s.c_str()).c_str());
    // A null here means the copy could not be allocated. It is reported as -12, so that a caller
    // need not examine the text to notice the failure.
    return *text ? 0 : -12;
}

} // namespace

// The connection runs no SQL, so a list has to reach writeList for these calls to succeed. The
// literal ids in the result show that it did.
TEST(StateSelect, ShortStateListsAndWideIdsGoToTheWriter) {
    StateSelectTestTextConn conn;
    std::vector<int64_t> ids;
    // 149 is the longest list that goes to the writer by count alone under the default threshold;
    // the threshold test below shows 150 taking the other way.
    for (int64_t i = 1; i <= 149; ++i)
        ids.push_back(i);
    WCHAR* text = nullptr;
    ASSERT_EQ(DB_state_list_string(conn.get(), ids.data(), 149, writeList, &text), 0);
    EXPECT_EQ(S(text).substr(0, 6), u"1,2,3,");
    EXPECT_EQ(DB_state_list_string_free(conn.get(), text), 0);
    // One id of 2^31 sends a long list to the writer too.
    for (int64_t i = 150; i <= 300; ++i)
        ids.push_back(i);
    // With 301 ids the length alone would call for the log file. 2^31 is 2147483648, one more than
    // a signed 32-bit integer holds, and this single id is enough to send the whole list to the
    // writer.
    ids.push_back(int64_t{1} << 31);
    ASSERT_EQ(DB_state_list_string(conn.get(), ids.data(), static_cast<int32_t>(ids.size()),
                                   writeList, &text),
              0);
    EXPECT_NE(S(text).find(u",2147483648"), std::u16string::npos);
    // No temporary log file was opened, so the free call that follows has just the text to give
    // back.
    EXPECT_EQ(conn.get()->state_list_log_open, 0);
    EXPECT_EQ(DB_state_list_string_free(conn.get(), text), 0);
}

// ---- The filters on the cluster --------------------------------------------------

namespace {

using vertest::ancestorsOf;
using vertest::Edit;
using vertest::kDelete;
using vertest::kEdits;
using vertest::kInsert;
using vertest::kTree;
using vertest::kUpdate;
using vertest::Row;
using vertest::TreeState;
using Model = vertest::ReplayModel;

// The versioned table, its adds and deletes tables and the state tree in
// bob's schema.
void makeVersionedTable(insttest::Layer& c, const Model& m) {
    // Creates the table with its companions A951 and D951, the names a filter derives from
    // registration 951. The unique index includes deleted_at because the same row version may be
    // deleted in several states on different branches, but once in each state.
    vertest::makeVersionedTable(
        c, m, "BOB", "SEL_ROADS", 951, "BOB",
        {"CREATE INDEX D951_IDX1 ON BOB.D951 (deleted_at)",
         "CREATE UNIQUE INDEX D951_PK ON BOB.D951 (zel_deletes_row_id, zel_state_id, deleted_at)"});
}

// The selection of the cluster's table: SEL_ROADS, registration 951.
void onCluster(Selection* s) {
    // The strings are assigned first and the entry's pointers set afterwards. Assigning may move a
    // string's buffer, so the pointers the constructor set can no longer be relied on.
    // Registration 951 has to agree with the A951 and D951 tables.
    s->table = u"BOB.SEL_ROADS";
    s->alias = u"V__951";
    s->entry.table_name = s->table.data();
    s->entry.alias = s->alias.data();
    s->entry.registration_id = 951;
}

using vertest::Bind;
using vertest::runFilter;

std::multiset<Row> runFilter(insttest::Layer& c, const std::u16string& filter, int64_t state,
                             int64_t name, int* rc) {
    // A shorthand overload that supplies the two source binds. The values are passed even when the
    // filter was written with literals, so one call serves both forms.
    return runFilter(c, filter, {{":source_state_id", state}, {":source_lineage_name", name}}, rc);
}

} // namespace

// For each state of the tree, in both layouts and with literal and bound lineages, four filter
// types must return the same rows as the replay model. The texts are run, not compared, so this
// test catches a filter that is well formed but selects wrongly.
TEST(StateSelect, EveryStateReadsTheRowsTheReplayedEditsLeave) {
    ORA_NEED_PG();
    // The session factory is set before the connection is made, since connectAs opens its session
    // through it. From here on the library's calls run against PostgreSQL.
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    vertest::emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    const Model model;
    makeVersionedTable(c, model);
    for (const TreeState& t : kTree)
        for (bool pretty : {false, true}) {
            Pretty env(pretty);
            std::vector<int64_t> up = ancestorsOf(t.id);
            // The base state is given an empty ancestor list, where the other states get the list
            // from the tree. The state's own id is passed as the first argument.
            const State state(t.id, t.lineage_name, t.id == 0 ? std::vector<int64_t>{} : up);
            const std::set<Row> expected = model.rowsOf(t.id);
            for (int binds : {0, 1}) {
                WCHAR* lineage = nullptr;
                // One lineage text is built per state and form, and shared by the four types. Each
                // Selection copies it, so it is freed once, after the loop over the types.
                ASSERT_EQ(DB_state_lineage_string(c.get(), &state.info, nullptr, 7, &lineage, binds,
                                                  0, DB_LINEAGE_SOURCE),
                          0);
                for (int type : {2, 3, 4, 5}) {
                    SCOPED_TRACE("state " + std::to_string(t.id) + ", type " +
                                 std::to_string(type) + (binds ? ", binds" : ", literals") +
                                 (pretty ? ", pretty" : ""));
                    Selection s(type, S(lineage), t.id, t.lineage_name);
                    onCluster(&s);
                    _DB_StreamRecord stream{};
                    WCHAR* text = nullptr;
                    ASSERT_EQ(db_make_state_select_clause(c.get(), &stream, &s.sel, nullptr,
                                                          u"BOB.SEL_ROADS", u"BOB", 0, 0, &text, 0,
                                                          nullptr),
                              0);
                    const std::u16string filter = S(text);
                    std::free(text);
                    int rc = 0;
                    // The result is a multiset because the two branches are joined by UNION ALL,
                    // which keeps duplicates. Comparing sets alone would hide a row that both
                    // branches return, so the sizes are compared as well.
                    const std::multiset<Row> got = runFilter(c, filter, t.id, t.lineage_name, &rc);
                    ASSERT_EQ(rc, 0) << oradrv::toUtf8(filter);
                    EXPECT_EQ(std::set<Row>(got.begin(), got.end()), expected);
                    EXPECT_EQ(got.size(), expected.size()) << "a row read twice";
                    // With binds, type 3 is the one of these types that sets the stream's request.
                    // The stream is new for each type, so a request left by type 3 cannot be seen
                    // by types 4 and 5.
                    EXPECT_EQ(stream.needs_source_lineage_binds, type == 3 && binds ? 1 : 0);
                }
                std::free(lineage);
            }
        }
    db_transaction_commit(c.get());
    // Released while the connection is still open, before vertest::release ends it.
    db_state_select_release(c.get());
    vertest::release(c);
}

// ---- Element writers ---------------------------------------------------------------

TEST(SqlElements, EmptyTextsAndUserConstraints) {
    EXPECT_EQ(db_is_string_empty(nullptr), 1);
    EXPECT_EQ(db_is_string_empty(u""), 1);
    EXPECT_EQ(db_is_string_empty(u" \n\t "), 1);
    EXPECT_EQ(db_is_string_empty(u"  x "), 0);
    // A leading WHERE, in either case and after blanks, is cut off and replaced by " and ". A
    // constraint beginning with ORDER BY, GROUP BY or UNION is appended without "and", since it
    // does not continue the condition. Blank input appends nothing. "whereabouts = 1" must be kept
    // whole, as its first five letters are not the keyword.
    const struct {
        const char16_t* constraint;
        const char16_t* appended;
    } kCases[] = {
        {u"   WHERE a = 1", u" and a = 1"},
        {u"where b > 2", u" and b > 2"},
        {u"ORDER BY name", u" ORDER BY name"},
        {u"  Group by x", u" Group by x"},
        {u"union select 1 from dual", u" union select 1 from dual"},
        {u"c = 3", u" and c = 3"},
        {u"   ", u""},
        {u"", u""},
        {u"whereabouts = 1", u" and whereabouts = 1"},
    };
    for (const auto& c : kCases) {
        // The function appends in place, so each case starts from a fresh statement. The array of
        // 256 characters leaves room for the longest constraint in the table.
        WCHAR statement[256] = u"SELECT 1 FROM t WHERE k = 0";
        DB_sql_append_constraint(statement, c.constraint);
        EXPECT_EQ(S(statement), std::u16string(u"SELECT 1 FROM t WHERE k = 0") + c.appended)
            << oradrv::toUtf8(c.constraint);
    }
    // A user WHERE clause left-justified: null when nothing is left.
    EXPECT_EQ(db_leftjust_where_clause(nullptr), nullptr);
    EXPECT_EQ(db_leftjust_where_clause(u""), nullptr);
    // The keyword counts only when white space follows it. "where " is therefore a clause with
    // nothing in it and gives null, while a bare "where" a few lines below is returned as it
    // stands.
    EXPECT_EQ(db_leftjust_where_clause(u"where "), nullptr);
    EXPECT_EQ(db_leftjust_where_clause(u" \t WHERE \t "), nullptr);
    EXPECT_EQ(S(db_leftjust_where_clause(u"  Where \t a = 1")), u"a = 1");
    EXPECT_EQ(S(db_leftjust_where_clause(u"\t whereabouts = 2")), u"whereabouts = 2");
    EXPECT_EQ(S(db_leftjust_where_clause(u"where")), u"where");
    StateSelectTestTextConn conn;
    // The column list uses this test to decide whether to put an alias before a name. null in
    // either case, function calls and numbers are not columns, so they must stay without one.
    EXPECT_EQ(S_is_column_name(conn.get(), u"OBJECTID"), 1);
    EXPECT_EQ(S_is_column_name(conn.get(), u"null"), 0);
    EXPECT_EQ(S_is_column_name(conn.get(), u"NULL"), 0);
    EXPECT_EQ(S_is_column_name(conn.get(), u"COUNT(*)"), 0);
    EXPECT_EQ(S_is_column_name(conn.get(), u"1"), 0);
}

namespace {

// The registered columns the server's callback answers: VAL asks for the
// row address.
int registeredColumns(void*, const WCHAR*, void** list, SHORT* count) {
    // The list is zeroed, so OBJECTID has no flags and VAL alone asks for the row address.
    // Ownership passes to the caller, which gives it back through freeColumns; calloc here has to
    // match free there.
    auto* cols = static_cast<ZE_COLUMNINFO*>(std::calloc(2, sizeof(ZE_COLUMNINFO)));
    ZES_wstrcpy(cols[0].column, u"OBJECTID");
    ZES_wstrcpy(cols[1].column, u"VAL");
    cols[1].flags = DB_REGCOL_NEEDS_ROW_ADDRESS;
    *list = cols;
    *count = 2;
    return 0;
}
// The arguments come in the opposite order to the getter's: the count first, then the list.
void freeColumns(SHORT, void* list) {
    std::free(list);
}
// Returns without setting the list or the count, so the caller must look at the result before it
// uses either.
int failingColumns(void*, const WCHAR*, void**, SHORT*) {
    return -220;
}

std::u16string columnList(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                          const _DB_StateSelectTable& entry, const char* alias, int row_address,
                          const WCHAR* spatial = nullptr, const _ZE_LogFile* log = nullptr,
                          int* rc_out = nullptr) {
    // A growable builder that starts with no buffer. The text is allocated as it is written and
    // belongs to this function, which copies and frees it. The tests that use a brace list set the
    // same fields, with pretty as the fifth value.
    SQLStringBuilder sb;
    sb.text = nullptr;
    sb.used = sb.capacity = 0;
    sb.growable = 1;
    sb.pretty = 0;
    sb.unchecked = 0;
    const int rc = S_add_column_list(conn, stream, &entry, alias, row_address, spatial, log, &sb);
    if (rc_out)
        *rc_out = rc;
    std::u16string out = S(sb.text);
    std::free(sb.text);
    return out;
}

} // namespace

// Follows one entry's columns through three aliases. b stands for the business table, which has no
// state column and gets the constant 0; a stands for the adds table, whose own column is read. Any
// other alias, such as x, is treated like a for the listed columns.
TEST(SqlElements, ColumnListWithoutAStream) {
    Pretty env(false);
    StateSelectTestTextConn conn;
    Selection s(2, u"", 2, 1);
    // COUNT(*) and null are in the list because they are not column names: they must come out
    // without an alias while the names around them get one.
    s.setColumns({u"OBJECTID", u"ZEL_STATE_ID", u"COUNT(*)", u"null", u"VAL"});
    // The constant state 0 under b, the column under a; expressions stand as they are.
    EXPECT_EQ(columnList(conn.get(), nullptr, s.entry, "b", 0),
              u"b.OBJECTID,0 ZEL_STATE_ID,COUNT(*),null,b.VAL ");
    EXPECT_EQ(columnList(conn.get(), nullptr, s.entry, "a", 0),
              u"a.OBJECTID,a.ZEL_STATE_ID,COUNT(*),null,a.VAL ");
    // A row-address flag without registered columns adds nothing.
    EXPECT_EQ(columnList(conn.get(), nullptr, s.entry, "a", 1),
              u"a.OBJECTID,a.ZEL_STATE_ID,COUNT(*),null,a.VAL ");
    // Registered columns: one asks for the row address, with the branch's state id.
    s.entry.registered_columns = 1;
    // The registered columns come through the connection's callbacks, and the list is asked for
    // only because the entry's flag was switched on above. Both callbacks are set, since the list
    // obtained from one is given back through the other.
    conn.get()->server_link.CB_registered_column_get_list =
        reinterpret_cast<DB_ServerCallback>(registeredColumns);
    conn.get()->server_link.CB_registered_column_free_list =
        reinterpret_cast<DB_ServerCallback>(freeColumns);
    EXPECT_EQ(columnList(conn.get(), nullptr, s.entry, "b", 0),
              u"b.OBJECTID,0 ZEL_STATE_ID,COUNT(*),null,b.VAL,b.rowid union_rowid,0 "
              u"ZEL_STATE_ID ");
    EXPECT_EQ(columnList(conn.get(), nullptr, s.entry, "a", 0),
              u"a.OBJECTID,a.ZEL_STATE_ID,COUNT(*),null,a.VAL,a.rowid union_rowid,a.ZEL_STATE_ID ");
    // Under x the row address is still added, but the state id that follows it under a and b is
    // not.
    EXPECT_EQ(columnList(conn.get(), nullptr, s.entry, "x", 0),
              u"x.OBJECTID,x.ZEL_STATE_ID,COUNT(*),null,x.VAL,x.rowid union_rowid ");
    // The callback's failure is returned.
    conn.get()->server_link.CB_registered_column_get_list =
        reinterpret_cast<DB_ServerCallback>(failingColumns);
    int rc = 0;
    columnList(conn.get(), nullptr, s.entry, "b", 0, nullptr, nullptr, &rc);
    EXPECT_EQ(rc, -220);
    // An output log file on a layer's spatial column adds that column.
    s.entry.registered_columns = 0;
    _ZE_LogFile log{};
    ZES_loginfo_initialize(&log);
    log.flags = 0x80;
    ZES_wstrcpy(log.spatial_column, u"SHAPE");
    // The extra column comes after the blank that ends the normal list, which is why the text
    // reads "b.VAL ,b.SHAPE ".
    EXPECT_EQ(columnList(conn.get(), nullptr, s.entry, "b", 0, nullptr, &log),
              u"b.OBJECTID,0 ZEL_STATE_ID,COUNT(*),null,b.VAL ,b.SHAPE ");
    // VAL is already among the entry's columns, so naming it as the log file's spatial column must
    // not write it a second time.
    ZES_wstrcpy(log.spatial_column, u"VAL");
    EXPECT_EQ(columnList(conn.get(), nullptr, s.entry, "b", 0, nullptr, &log),
              u"b.OBJECTID,0 ZEL_STATE_ID,COUNT(*),null,b.VAL ");
    // Under ZELPRETTYSQL the list ends with a line feed.
    Pretty on(true);
    // The builder is set up by hand because columnList fixes pretty at 0.
    SQLStringBuilder sb{nullptr, 0, 0, 1, 1, 0};
    ASSERT_EQ(S_add_column_list(conn.get(), nullptr, &s.entry, "b", 0, nullptr, nullptr, &sb), 0);
    EXPECT_EQ(S(sb.text), u"b.OBJECTID,0 ZEL_STATE_ID,COUNT(*),null,b.VAL \n");
    std::free(sb.text);
}

TEST(SqlElements, ColumnListFromTheStreamsPropertyList) {
    Pretty env(false);
    StateSelectTestTextConn conn;
    Selection s(2, u"", 2, 1);
    s.setColumns({u"OBJECTID", u"VAL", u"ZEL_STATE_ID", u"SHAPE"});
    // Described: VAL, OBJECTID, the state id, a column not selected, the shape.
    std::vector<std::u16string> described{u"VAL", u"OBJECTID", u"ZEL_STATE_ID", u"OTHER", u"SHAPE"};
    // The property list holds bare pointers into the strings of described, so both vectors have to
    // outlive it and described must not be resized after this loop.
    std::vector<WCHAR*> names;
    for (auto& d : described)
        names.push_back(d.data());
    // Positions index the names from 0, and -1 stands for none. Here ZEL_STATE_ID is at 2 and
    // SHAPE at 4. The names decide the order of the output, the entry's columns decide which of
    // them are written: OTHER at 3 is described but not in the entry, so it is skipped.
    DB_SelectPropertyList pl{};
    pl.names = names.data();
    pl.name_count = 5;
    pl.spatial_position = 4;
    pl.state_id_position = 2;
    pl.row_address_position = -1;
    pl.stgeom_position = -1;
    pl.extra_positions[0] = pl.extra_positions[1] = pl.extra_positions[2] = -1;
    pl.flags = DB_SELECT_STATE_ID_FLAG | DB_PLIST_ROW_ADDRESS;
    _DB_StreamRecord stream{};
    stream.select_plist = &pl;
    // By position, without the state id's position and the column not selected.
    EXPECT_EQ(columnList(conn.get(), &stream, s.entry, "a", 0),
              u"a.VAL,a.OBJECTID,a.SHAPE,a.rowid union_rowid,a.ZEL_STATE_ID ");
    // Position 2 is passed over in the loop, and the state id is written once at the end because
    // the flag asks for it, after the row address. Under b it is again the constant 0.
    EXPECT_EQ(columnList(conn.get(), &stream, s.entry, "b", 0),
              u"b.VAL,b.OBJECTID,b.SHAPE,b.rowid union_rowid,0 ZEL_STATE_ID ");
    // A spatial column the list did not write is added.
    pl.spatial_position = -1;
    // With the flags cleared the row address and state id disappear from the end. SHAPE is still
    // written as an ordinary name, since it is in both lists; GEOM is in neither and is added
    // last.
    pl.flags = 0;
    EXPECT_EQ(columnList(conn.get(), &stream, s.entry, "b", 0, u"GEOM"),
              u"b.VAL,b.OBJECTID,b.SHAPE,b.GEOM ");
    // A WHERE clause on the stream (or a list flag against it) keeps the
    // entry's own list.
    stream.where = const_cast<WCHAR*>(u"VAL > 3");
    EXPECT_EQ(columnList(conn.get(), &stream, s.entry, "b", 0),
              u"b.OBJECTID,b.VAL,0 ZEL_STATE_ID,b.SHAPE ");
    stream.where = nullptr;
    // The second way to make the list unusable: the flag instead of a WHERE clause. The WHERE
    // pointer is reset first so that the flag alone is what is tested. Both fall back to the
    // entry's columns in the entry's order.
    pl.flags = DB_PLIST_NOT_USABLE_2;
    EXPECT_EQ(columnList(conn.get(), &stream, s.entry, "b", 0),
              u"b.OBJECTID,b.VAL,0 ZEL_STATE_ID,b.SHAPE ");
    // An ST_GEOMETRY layer: the shape as its constant, itself and its
    // attributes.
    pl.flags = 0;
    // Without a property list the entry's columns are used, and the layer's storage bits then
    // decide how the shape column is written.
    stream.select_plist = nullptr;
    _ZE_LayerRecord layer{};
    layer.eflags = 0x4000000;
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    stream.layer = &layer;
    EXPECT_EQ(columnList(conn.get(), &stream, s.entry, "b", 0),
              u"b.OBJECTID,b.VAL,0 ZEL_STATE_ID,1 st_SHAPE$,b.SHAPE ,b.SHAPE.points as "
              u"st_points,b.SHAPE.numpts as st_numpts,b.SHAPE.entity as st_entity,b.SHAPE.minx as "
              u"st_minx,b.SHAPE.miny as st_miny,b.SHAPE.maxx as st_maxx,b.SHAPE.maxy as "
              u"st_maxy,b.SHAPE.area as st_area$,b.SHAPE.len as st_len$,b.rowid as st_rowid");
    // Points-only fetches read the column as it is.
    stream.spatial_fetch_mode = 1;
    // The same layer and column as before; the fetch mode alone removes the constant, the
    // attributes and the row address.
    EXPECT_EQ(columnList(conn.get(), &stream, s.entry, "b", 0),
              u"b.OBJECTID,b.VAL,0 ZEL_STATE_ID,b.SHAPE ");
}

// Checks fragments rather than whole texts, since the filter around them is covered by the
// template cases. The restriction must appear in both branches: a keyset joined in one alone would
// let unrestricted rows through the other.
TEST(SqlElements, KeysetAndRowIdCollectionOnlyWhereTheStreamAsks) {
    Pretty env(false);
    StateSelectTestTextConn conn;
    ZES_wstrcpy(conn.get()->keyset_table_name, u"BOB.KEYSET_9");
    Selection s(2, u"SELECT 2 FROM dual", 2, 1);
    ZE_KEYSET_PARAMS keyset{};
    ZES_wstrcpy(keyset.keyset_column, u"LONG_VAL");
    // The target is given with owner, table and column. The filter replaces the table by the
    // branch's alias, so it becomes b.OBJECTID in one branch and a.OBJECTID in the other.
    ZES_wstrcpy(keyset.target_column, u"BOB.ROADS.OBJECTID");
    _DB_StreamRecord stream{};
    stream.keyset = &keyset;
    // filterText builds the filter for table index 0, so 0 makes the keyset belong to this table.
    // With 1, further down, the same keyset must leave nothing in the text.
    stream.keyset_table_index = 0;
    auto with = filterText(conn.get(), &stream, s.sel);
    ASSERT_EQ(with.first, 0);
    EXPECT_NE(with.second.find(u" FROM  (SELECT LONG_VAL FROM BOB.KEYSET_9 WHERE keyset_id = "
                               u":keyset_id) KS,BOB.ROADS b WHERE  KS.LONG_VAL = b.OBJECTID AND "
                               u"b.OBJECTID"),
              std::u16string::npos)
        << oradrv::toUtf8(with.second);
    EXPECT_NE(with.second.find(u"KS,BOB.A7 a WHERE  KS.LONG_VAL = a.OBJECTID AND (a.OBJECTID"),
              std::u16string::npos);
    // The keyset names another table of the query: nothing of it here.
    stream.keyset_table_index = 1;
    auto without = filterText(conn.get(), &stream, s.sel);
    EXPECT_EQ(without.second.find(u"KS"), std::u16string::npos);
    // A bound collection of row ids: its subquery and predicate in both
    // branches and the deletes, and the join to SL.
    stream.keyset = nullptr;
    stream.id_list_bound = 1;
    auto bound = filterText(conn.get(), &stream, s.sel);
    ASSERT_EQ(bound.first, 0);
    EXPECT_NE(bound.second.find(u" FROM  (select t.column_value as ID from  TABLE (CAST (:numtab "
                                u"AS BOB.zelnumtab)) t) lf,BOB.ROADS b WHERE  LF.id = b.OBJECTID  "
                                u"AND b.OBJECTID"),
              std::u16string::npos)
        << oradrv::toUtf8(bound.second);
    EXPECT_NE(bound.second.find(u" lf.ID = ZEL_DELETES_ROW_ID AND DELETED_AT"),
              std::u16string::npos);
    EXPECT_NE(
        bound.second.find(u"lf,BOB.A7 a,BOB.state_lineages SL WHERE  LF.id = a.OBJECTID  AND "),
        std::u16string::npos);
    // The selection is of type 2, which normally lists the states with IN. A bound collection
    // makes it join SL instead, here with the literals 1 and 2 because the lineage text holds no
    // bind names.
    EXPECT_NE(bound.second.find(u" AND a.ZEL_STATE_ID = SL.lineage_id AND SL.lineage_name = 1 AND "
                                u"SL.lineage_id <= 2) V__7"),
              std::u16string::npos);
}

TEST(StateSelect, LogFileAndKeysetRestrictTheRowsOfEveryState) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    vertest::emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    ZES_wstrcpy(c->session_user, u"BOB");
    const Model model;
    makeVersionedTable(c, model);
    // A log file's ids in the shared data table (data id 3, beside another
    // log file's), and a keyset's values (keyset 5, beside another's).
    const std::set<int32_t> logIds{1, 3, 6, 10, 12};
    // Together with the log file's ids 1, 3, 6, 10, 12 this leaves 1 and 12 when both restrictions
    // apply, so a filter that ignores one of them gives a visibly larger result for a state that
    // sees the other rows.
    const std::set<int32_t> keysetIds{1, 2, 5, 11, 12};
    // The two decoy rows belong to other ids: row 2 under data id 4 and row 3 under keyset 6.
    // Neither row is in the tested set of its table, so a filter that left out the data id or
    // keyset id would return rows the model does not expect.
    std::vector<std::string> sql = {
        "CREATE TABLE BOB.SEL_LF_DATA (logfile_data_id INTEGER NOT NULL, zel_row_id INTEGER NOT "
        "NULL)",
        "CREATE TABLE BOB.SEL_KEYSET (keyset_id INTEGER NOT NULL, long_val INTEGER)",
        "INSERT INTO BOB.SEL_LF_DATA VALUES (4, 2)",
        "INSERT INTO BOB.SEL_KEYSET VALUES (6, 3)",
    };
    for (int32_t id : logIds)
        sql.push_back("INSERT INTO BOB.SEL_LF_DATA VALUES (3, " + std::to_string(id) + ")");
    for (int32_t id : keysetIds)
        sql.push_back("INSERT INTO BOB.SEL_KEYSET VALUES (5, " + std::to_string(id) + ")");
    for (const std::string& s : sql)
        ASSERT_EQ(insttest::as(c, s.c_str()), 0) << s;
    ZES_wstrcpy(c->keyset_table_name, u"BOB.SEL_KEYSET");
    // The log file's data table by its full name.
    _ZE_LogFile log{};
    ZES_loginfo_initialize(&log);
    // Flag 0x40 goes with a data table given by its full name, so the filter reads BOB.SEL_LF_DATA
    // and not a name it builds itself.
    log.flags = 0x40;
    ZES_wstrcpy(log.logfile_data_table, u"BOB.SEL_LF_DATA");
    log.registration_id = 951;
    log.logfile_data_id = 3;
    ZES_wstrcpy(log.registration.rowid_column, u"OBJECTID");
    ZE_KEYSET_PARAMS keyset{};
    keyset.keyset_id = 5;
    ZES_wstrcpy(keyset.keyset_column, u"LONG_VAL");
    ZES_wstrcpy(keyset.target_column, u"BOB.SEL_ROADS.OBJECTID");

    for (const TreeState& t : kTree) {
        const State state(t.id, t.lineage_name,
                          t.id == 0 ? std::vector<int64_t>{} : ancestorsOf(t.id));
        WCHAR* lineage = nullptr;
        ASSERT_EQ(DB_state_lineage_string(c.get(), &state.info, nullptr, 7, &lineage, 0, 0,
                                          DB_LINEAGE_SOURCE),
                  0);
        for (int type : {2, 3, 4, 5}) {
            // Restriction 0 sets the log file, 1 the keyset and 2 both, for each of the four
            // types.
            for (int restriction : {0, 1, 2}) { // the log file, the keyset, both
                SCOPED_TRACE("state " + std::to_string(t.id) + ", type " + std::to_string(type) +
                             ", restriction " + std::to_string(restriction));
                const bool byLog = restriction != 1;
                // The keyset needs a stream, and type 4 has no keyset element.
                const bool byKeyset = restriction != 0 && type != 4;
                Selection s(type, S(lineage), t.id, t.lineage_name);
                onCluster(&s);
                s.sel.log_file = byLog ? &log : nullptr;
                _DB_StreamRecord stream{};
                // The keyset is attached for type 4 as well. The expected rows are then not
                // reduced by it, so the test also fixes that type 4 ignores a keyset.
                stream.keyset = restriction != 0 ? &keyset : nullptr;
                // The connection is shared by all turns, so the flag is cleared before each build.
                // Otherwise a value left by the previous turn would satisfy the check for a
                // log-file element that was not written, or fail the keyset-only case.
                c->lf_data_bind_pending = 0;
                WCHAR* text = nullptr;
                ASSERT_EQ(db_make_state_select_clause(c.get(), &stream, &s.sel, nullptr,
                                                      u"BOB.SEL_ROADS", u"BOB", 0, 0, &text, 0,
                                                      nullptr),
                          0);
                const std::u16string filter = S(text);
                std::free(text);
                EXPECT_EQ(c->lf_data_bind_pending, byLog ? 1 : 0);
                std::set<Row> expected;
                for (const Row& r : model.rowsOf(t.id))
                    if ((!byLog || logIds.count(std::get<0>(r))) &&
                        (!byKeyset || keysetIds.count(std::get<0>(r))))
                        expected.insert(r);
                int rc = 0;
                // The data id is taken from the connection, where the builder left it, and not
                // from the log record. A wrong value there would read another log file's rows and
                // break the comparison. In the keyset-only turns the filter has no such bind and
                // the value is unused.
                const std::multiset<Row> got =
                    runFilter(c, filter, {{":lf_data_id", c->lf_data_id}, {":keyset_id", 5}}, &rc);
                ASSERT_EQ(rc, 0) << oradrv::toUtf8(filter);
                EXPECT_EQ(std::set<Row>(got.begin(), got.end()), expected);
                EXPECT_EQ(got.size(), expected.size()) << "a row read twice";
            }
        }
        std::free(lineage);
    }
    db_transaction_commit(c.get());
    db_state_select_release(c.get());
    vertest::release(c);
}

// Covers the life of the temporary log file behind a long list: it is made with the text, replaced
// by the next long list and deleted when the text is freed. Only one is open per connection,
// recorded in state_list_log and state_list_log_open.
TEST(StateSelect, LongStateListsGoThroughATemporaryLogFile) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    // The log-file tables of the engine owner, made anew.
    insttest::startWithout({"TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                            "SEQUENCE zel.zel_logfile_lid_gen"});
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "zel"));
    ZES_wstrcpy(c->session_user, c->instance_owner);
    c->zel_id = 0;
    // The log module is started before its system tables are created, and the tables are committed
    // before the first list needs them.
    ASSERT_EQ(DB_log_init(c.get()), 0);
    ASSERT_EQ(DB_log_system_tables_create(c.get()), 0);
    db_transaction_commit(c.get());
    // The list's ids, read back through the text.
    auto idsOf = [&](const WCHAR* text, int* rc) {
        std::set<int64_t> ids;
        dbsstate::Stmt st(c.get());
        st.sda.ndfn_cols = 1;
        // The list text is itself a SELECT, so it can be wrapped as a derived table. Its id column
        // has to be named zel_row_id for this statement to prepare, which a literal id list would
        // not satisfy.
        const std::u16string sql = u"SELECT zel_row_id FROM (" + S(text) + u") q";
        *rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        if (*rc != 0)
            return ids;
        int64_t id = 0;
        int16_t ind = 0;
        // Defines output column 1 as an 8-byte integer; positions count from 1. The variable is
        // overwritten by each fetch, so the loop stores the id before it fetches the next.
        db_sda_define_by_pos(&st.sda, 1, &id, 8, 3, &ind, nullptr, nullptr);
        int r = db_sda_execute_and_fetch(&st.sda, 1);
        // A return of 0 means a row was fetched. 1403 is Oracle's "no data found", the normal end
        // of the rows, and is turned into 0 below; any other code is passed on as a failure.
        while (r == 0) {
            ids.insert(id);
            r = db_sda_fetch(&st.sda, 1);
        }
        *rc = r == 1403 ? 0 : r;
        return ids;
    };
    // 150 ids, 3 to 450 in steps of 3: the shortest list that goes to a log file by default. The
    // gaps between the ids would show up a list that was replaced by a range.
    std::vector<int64_t> ids;
    for (int64_t i = 1; i <= 150; ++i)
        ids.push_back(i * 3);
    WCHAR* first = nullptr;
    ASSERT_EQ(DB_state_list_string(c.get(), ids.data(), 150, writeList, &first), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(c->state_list_log_open, 1);
    // The text must begin with the hinted SELECT, which tells the log-file form from the writer's
    // literal list.
    EXPECT_EQ(S(first).find(u"SELECT /*+ USE_HASH ("), 0u) << oradrv::toUtf8(S(first));
    int rc = 0;
    EXPECT_EQ(idsOf(first, &rc), std::set<int64_t>(ids.begin(), ids.end()));
    EXPECT_EQ(rc, 0);
    // Copied now, because the second list replaces the log record the name is read from.
    const std::u16string firstName = S(c->state_list_log->logfile_name);
    // The same log file as the result of an XPath search on a table: its
    // data table under XLF_<column id>, restricted to its data id.
    {
        Pretty plain(false);
        const int32_t dataId = c->state_list_log->logfile_data_id;
        // A null predicate with a data id above 0 marks a search whose result is already stored.
        // The column id 9 becomes part of the alias XLF_9, which both the FROM and the WHERE
        // element have to use.
        const DB_XPathConstraint x = {u"ZEL.ROADS", u"DOC", 9, nullptr, dataId};
        _DB_StreamRecord stream{};
        stream.conn = c.get();
        stream.xpath = &x;
        stream.xpath_count = 1;
        SQLStringBuilder sb{nullptr, 0, 0, 1, 0, 0};
        int32_t written = 0;
        ASSERT_EQ(S_add_xpath_from_element(&stream, u"ZEL.ROADS", &written, &sb), 0);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(S(sb.text), u"ZEL.ZEL_logfile_data XLF_9 ");
        std::free(sb.text);
        // Starts again with an empty builder, since the text of the FROM element has been freed
        // and its pointer must not be written to.
        sb = SQLStringBuilder{nullptr, 0, 0, 1, 0, 0};
        Selection sel(2, u"", 2, 1);
        sel.table = u"ZEL.ROADS";
        sel.entry.table_name = sel.table.data();
        ASSERT_EQ(S_add_xpath_where_element(&stream, &sel.entry, "b", &written, &sb), 0);
        EXPECT_EQ(S(sb.text), u"b.DOC = XLF_9.zel_row_id AND  XLF_9.logfile_data_id = " +
                                  W(std::to_string(dataId).c_str()));
        std::free(sb.text);
        // A data id no log file has: the look-up's failure.
        const DB_XPathConstraint missing = {u"ZEL.ROADS", u"DOC", 9, nullptr, 999999};
        stream.xpath = &missing;
        sb = SQLStringBuilder{nullptr, 0, 0, 1, 0, 0};
        // The FROM element looks up the log file to find its data table, so an unknown data id
        // shows up here as -43. The builder is freed all the same, in case something was written
        // before the failure.
        EXPECT_EQ(S_add_xpath_from_element(&stream, u"ZEL.ROADS", &written, &sb), -43);
        std::free(sb.text);
    }
    // A second long list deletes the first log file before it makes its own.
    ids.push_back(1000);
    WCHAR* second = nullptr;
    // The result -43 for the first name afterwards is the not-found code, so it proves that the
    // first log file was deleted. Until then the first text is still allocated, but it refers to a
    // log file that no longer exists and must not be run.
    ASSERT_EQ(DB_state_list_string(c.get(), ids.data(), 151, writeList, &second), 0);
    _ZE_LogFile gone{};
    EXPECT_EQ(DB_log_get_by_name(c.get(), firstName.c_str(), &gone), -43);
    EXPECT_EQ(idsOf(second, &rc), std::set<int64_t>(ids.begin(), ids.end()));
    const std::u16string secondName = S(c->state_list_log->logfile_name);
    // Plain free, because the first list's log file is already gone and just the memory of its
    // text is left. DB_state_list_string_free is kept for the second list, whose log file is still
    // open.
    std::free(first);
    // Freeing the text deletes the log file.
    EXPECT_EQ(DB_state_list_string_free(c.get(), second), 0);
    EXPECT_EQ(c->state_list_log_open, 0);
    EXPECT_EQ(DB_log_get_by_name(c.get(), secondName.c_str(), &gone), -43);
    db_transaction_commit(c.get());
    db_state_select_release(c.get());
    DB_log_end(c.get());
    vertest::release(c);
}

// A layer's business table versioned: every state's rows in a box are the
// spatial search's candidates joined to the rows the state sees.
namespace {

// Returns void because the ASSERT macros leave the function with a plain return. For each box and
// search method the layer's own search runs first, and its query kind and bind values are then
// used to build and run the versioned filter. The expected rows are the model's rows of the state
// whose feature id is in the box.
void spatialReadsOfEveryState(const std::vector<shptest::ShapeRecord>& records, ULONG kinds,
                              const char* grids, int expected_kind) {
    srchtest::SearchLayer l;
    ASSERT_NO_FATAL_FAILURE(srchtest::makeLayer(l, srchtest::kBinary, grids, records, kinds));
    insttest::CatalogLayer& c = l.c;
    const int32_t features = static_cast<int32_t>(l.shapes.size());
    // Edits of every state but the base over the features' rows: deletes,
    // updates, and rows the parent does not see added again.
    const Model model(features, [features](int64_t state, const Model::Visible& rows) {
        std::vector<Edit> out;
        // The condition on state ends the loop at once for the base state, which therefore has no
        // edits. Feature ids run from 1 to features.
        for (int32_t fid = 1; state > 0 && fid <= features; ++fid) {
            // A fixed spread of edits without random numbers, about one feature in 23 for each
            // kind. With state 1, feature 18 gives 558 + 17 = 575, which is 0 modulo 23, so it is
            // deleted if the state sees it; feature 21 gives 1 and is updated. The remainder 2
            // acts only on features that are not visible, which become so by earlier deletes.
            const int h = static_cast<int>((fid * 31 + state * 17) % 23);
            const bool seen = rows.count(fid) != 0;
            if (seen && h == 0)
                out.push_back({state, kDelete, fid});
            else if (seen && h == 1)
                out.push_back({state, kUpdate, fid});
            else if (!seen && h == 2)
                out.push_back({state, kInsert, fid});
        }
        return out;
    });
    insttest::startWithout({"TABLE zel.a952", "TABLE zel.d952", "TABLE zel.state_lineages"});
    // VAL is set to 100 times the feature id. Rows are compared with their values, so this must
    // agree with what the model gives the unedited rows.
    std::vector<std::string> sql = {
        "ALTER TABLE ZEL.ROADS ADD (val INTEGER)",
        "UPDATE ZEL.ROADS SET val = shape * 100",
        "CREATE TABLE ZEL.STATE_LINEAGES (lineage_name INTEGER NOT NULL, lineage_id INTEGER NOT "
        "NULL, CONSTRAINT lineages_pk PRIMARY KEY (lineage_name, lineage_id))",
        "CREATE TABLE ZEL.A952 (name NVARCHAR2(20), shape INTEGER NOT NULL, val INTEGER, "
        "zel_state_id INTEGER NOT NULL)",
        "CREATE TABLE ZEL.D952 (zel_deletes_row_id INTEGER NOT NULL, zel_state_id INTEGER NOT "
        "NULL, deleted_at INTEGER NOT NULL)",
    };
    // A set, because states that share a lineage name also share ancestors. The table's primary
    // key on name and id would reject the repeated pairs.
    std::set<std::pair<int64_t, int64_t>> lineages;
    for (const TreeState& s : kTree) {
        for (int64_t a : ancestorsOf(s.id))
            lineages.emplace(s.lineage_name, a);
        // The state itself belongs to its lineage too. Without it a filter for the state would not
        // see the adds and deletes made in that same state.
        lineages.emplace(s.lineage_name, s.id);
    }
    for (const auto& [name, id] : lineages)
        sql.push_back("INSERT INTO ZEL.STATE_LINEAGES VALUES (" + std::to_string(name) + ", " +
                      std::to_string(id) + ")");
    for (const std::string& s : sql)
        ASSERT_EQ(insttest::as(c, s.c_str()), 0) << s;
    std::string adds, deletes;
    // The tuple holds row id, value and state id, in the order of the table's columns after the
    // name.
    for (const Row& a : model.adds)
        adds += std::string(adds.empty() ? "" : ",") + "('v', " + std::to_string(std::get<0>(a)) +
                ", " + std::to_string(std::get<1>(a)) + ", " + std::to_string(std::get<2>(a)) + ")";
    // The model keeps the state id before the row id, while the table has the row id first, so the
    // first two members are swapped here.
    for (const auto& d : model.deletes)
        deletes += std::string(deletes.empty() ? "" : ",") + "(" + std::to_string(std::get<1>(d)) +
                   ", " + std::to_string(std::get<0>(d)) + ", " + std::to_string(std::get<2>(d)) +
                   ")";
    // All rows go in with one VALUES list each. An empty list would not be valid SQL, so the layer
    // needs enough features for the edit rule to produce both adds and deletes.
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.a952 VALUES " + adds));
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.d952 VALUES " + deletes));

    srchtest::SearchStream st(c.get());
    for (const SG_ENVELOPE& box :
         {SG_ENVELOPE{-110.92, 46.52, -110.86, 46.56}, SG_ENVELOPE{-111.3, 46.3, -110.6, 46.9}})
        for (int method : {SM_ENVP, SM_ENVP_BY_GRID}) {
            SCOPED_TRACE("method " + std::to_string(method));
            srchtest::Filter f(l.layer->coordref, box);
            // The layer's own search sets the stream's query kind and its binds.
            ASSERT_EQ(st.start(f, method, true), 0);
            // Confirms that this layer takes the search form the test is meant to cover. The
            // filter has a different spatial join for each kind, so an unexpected kind would test
            // something else.
            ASSERT_EQ(st.s->search->query_type, expected_kind);
            const DB_SearchCursor* cursor = st.s->search->cursor;
            ASSERT_NE(cursor, nullptr);
            // Its values, as the search bound them (each level's cell range, then
            // the envelope).
            const int32_t bindCount = cursor->bind_count;
            // Copied out of the cursor, so the values stay at hand for each state's filter
            // whatever later happens to the search.
            std::vector<int64_t> spatialBinds(cursor->binds, cursor->binds + bindCount);
            // The candidates are worked out without the search SQL and checked to be non-empty;
            // otherwise an empty result on both sides would pass for each state.
            const std::set<int32_t> inBox = srchtest::bruteForce(l, f, method, true, nullptr);
            ASSERT_FALSE(inBox.empty());
            for (const TreeState& t : kTree) {
                const State state(t.id, t.lineage_name,
                                  t.id == 0 ? std::vector<int64_t>{} : ancestorsOf(t.id));
                for (int binds : {0, 1})
                    for (int type : {2, 3}) {
                        SCOPED_TRACE("state " + std::to_string(t.id) + ", type " +
                                     std::to_string(type) + (binds ? ", binds" : ", literals"));
                        WCHAR* lineage = nullptr;
                        ASSERT_EQ(DB_state_lineage_string(c.get(), &state.info, nullptr, 952,
                                                          &lineage, binds, 0, DB_LINEAGE_SOURCE),
                                  0);
                        Selection s(type, S(lineage), t.id, t.lineage_name);
                        // The selection is turned to the layer's table: the strings are changed
                        // first, then the entry's pointers. The feature id column SHAPE serves as
                        // the row id, since it is what joins the business table, the adds and
                        // deletes and the search candidates.
                        s.table = u"ZEL.ROADS";
                        s.rowid = u"SHAPE";
                        s.alias = u"V__952";
                        s.setColumns({u"SHAPE", u"VAL", u"ZEL_STATE_ID"});
                        s.entry.table_name = s.table.data();
                        s.entry.row_id_column = s.rowid.data();
                        s.entry.alias = s.alias.data();
                        s.entry.registration_id = 952;
                        WCHAR* text = nullptr;
                        // Passing the layer and the searching stream is what makes the filter
                        // include the spatial join. The stream must still hold its search, so it
                        // is closed only after the loop over the states.
                        ASSERT_EQ(db_make_state_select_clause(c.get(), st.s, &s.sel, l.layer,
                                                              u"ZEL.ROADS", u"ZEL", 0, 0, &text, 0,
                                                              nullptr),
                                  0);
                        const std::u16string filter = S(text);
                        std::free(text);
                        std::free(lineage);
                        std::vector<Bind> values = {{":source_state_id", t.id},
                                                    {":source_lineage_name", t.lineage_name}};
                        static const char* const kNames[] = {
                            ":1", ":2",  ":3",  ":4",  ":5",  ":6",  ":7",  ":8",
                            ":9", ":10", ":11", ":12", ":13", ":14", ":15", ":16"};
                        // The search binds are named by position from :1 in the order the search
                        // bound them. The table has 16 names, and the loop stops there if there
                        // were more.
                        for (int32_t i = 0; i < bindCount && i < 16; ++i)
                            values.push_back({kNames[i], spatialBinds[static_cast<size_t>(i)]});
                        int rc = 0;
                        const std::multiset<Row> got = runFilter(c, filter, values, &rc, u"SHAPE");
                        ASSERT_EQ(rc, 0) << oradrv::toUtf8(filter) << "\n"
                                         << oradrv::toUtf8(S(c->xerr.err_msg1));
                        std::set<Row> expected;
                        // The box and the state are independent conditions: a row deleted in the
                        // state is left out although its shape is in the box, and a re-added row
                        // counts again with its new value.
                        for (const Row& r : model.rowsOf(t.id))
                            if (inBox.count(std::get<0>(r)))
                                expected.insert(r);
                        EXPECT_EQ(std::set<Row>(got.begin(), got.end()), expected);
                        EXPECT_EQ(got.size(), expected.size()) << "a row read twice";
                    }
            }
            // Closes this box's search, so that the next method or box can start on the same
            // stream.
            DB_stream_close(st.s, 1, 0);
        }
    db_transaction_commit(c.get());
    db_state_select_release(c.get());
    // The layer's tables are dropped through the library, and the versioning tables made by hand
    // are removed separately after it, so that a following run of this function can create both
    // again.
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
    insttest::startWithout({"TABLE zel.a952", "TABLE zel.d952", "TABLE zel.state_lineages"});
}

} // namespace

TEST(StateSelect, SpatialReadsJoinTheSearchCandidatesToTheRowsOfEveryState) {
    ORA_NEED_PG();
    const auto streets = srchtest::censusStreets();
    SCOPED_TRACE("streets");
    // Two grid levels, as the third size is 0. For these lines the search is of kind 3, which the
    // function checks before it builds a filter.
    spatialReadsOfEveryState(streets, srchtest::kLineAndArea,
                             "gsize1 = 0.004, gsize2 = 0.05, gsize3 = 0", 3);
}

TEST(StateSelect, SpatialReadsOfSinglePointsReadTheGridTableAlone) {
    ORA_NEED_PG();
    auto points = srchtest::censusStreets();
    // Each street is reduced to its first point: shape type 1, one point, one part that starts at
    // index 0. The three have to change together to keep the record consistent.
    for (shptest::ShapeRecord& r : points) {
        r.type = 1;
        r.points.resize(1);
        r.parts = {0};
    }
    // A layer that allows points alone, with two grid levels, is searched with kind 6 and not 3,
    // so the filter takes its other form of spatial join.
    spatialReadsOfEveryState(points, srchtest::kPointsOnly, "gsize1 = 0.01, gsize2 = 0.1", 6);
}

namespace {

// Answers as a registration that exists but has no layer: success with an id and flag 0x8. The
// caller must stop there, as no layer look-up is provided by this connection.
int registrationWithoutLayer(void*, const WCHAR*, ZE_REGINFO* reg) {
    reg->id = 7;
    reg->flags = 0x8;
    return 0;
}
int registrationFails(void*, const WCHAR*, ZE_REGINFO*) {
    return -220;
}

} // namespace

TEST(SqlElements, UpdateNoChangeListWritesTheUncomparableColumnsAsConstants) {
    Pretty env(false);
    StateSelectTestTextConn conn;
    Selection s(8, u"", 2, 1);
    // The names test how columns are matched. The spatial column is passed as "shape" and must
    // match SHAPE without regard to case, while SHAPE2 must not match by its beginning.
    s.setColumns({u"OBJECTID", u"SHAPE", u"ZE_ANNO_CAD_DATA", u"SHAPE2", u"ZEL_STATE_ID"});
    // The lambda checks the result itself and returns the text, so each use below can be a single
    // comparison. The fifth argument switches the constants on: with 0 all columns are read as
    // they are.
    auto list = [&](const char* alias, int sdo, _DB_StreamRecord* stream) {
        SQLStringBuilder sb{nullptr, 0, 0, 1, 0, 0};
        EXPECT_EQ(
            S_add_column_list_update_nochg(conn.get(), stream, &s.entry, alias, sdo, u"shape", &sb),
            0);
        std::u16string out = S(sb.text);
        std::free(sb.text);
        return out;
    };
    EXPECT_EQ(list("a", 1, nullptr),
              u"a.OBJECTID,1 SHAPE,1 ZE_ANNO_CAD_DATA,a.SHAPE2,a.ZEL_STATE_ID ");
    EXPECT_EQ(list("b", 1, nullptr),
              u"b.OBJECTID,1 SHAPE,1 ZE_ANNO_CAD_DATA,b.SHAPE2,0 ZEL_STATE_ID ");
    EXPECT_EQ(list("a", 0, nullptr),
              u"a.OBJECTID,a.SHAPE,a.ZE_ANNO_CAD_DATA,a.SHAPE2,a.ZEL_STATE_ID ");
    // From a property list: its further columns, the row address and the
    // state id; under another alias the list ends before the state id.
    std::vector<std::u16string> described{u"OBJECTID", u"SHAPE", u"FID"};
    std::vector<WCHAR*> names;
    for (auto& d : described)
        names.push_back(d.data());
    // FID is reached through the second extra position and its flag, not through the entry's
    // columns, where it does not appear. It is written as the constant 1, like the spatial column.
    DB_SelectPropertyList pl{};
    pl.names = names.data();
    pl.name_count = 3;
    pl.spatial_position = 1;
    pl.state_id_position = pl.row_address_position = pl.stgeom_position = -1;
    pl.extra_positions[0] = -1;
    pl.extra_positions[1] = 2;
    pl.extra_positions[2] = -1;
    pl.flags = DB_PLIST_EXTRA_2 | DB_PLIST_ROW_ADDRESS | DB_SELECT_STATE_ID_FLAG;
    _DB_StreamRecord stream{};
    stream.select_plist = &pl;
    EXPECT_EQ(list("a", 1, &stream),
              u"a.OBJECTID,1 SHAPE,1 FID,a.rowid union_rowid,a.ZEL_STATE_ID ");
    EXPECT_EQ(list("x", 1, &stream), u"x.OBJECTID,1 SHAPE,1 FID,x.rowid union_rowid");
    // The SDO_GEOMETRY test: a registration without a layer is none; the
    // registration look-up's failure is returned.
    int32_t sdo = -1;
    // Both outputs start with values that differ from the expected ones, -1 and "x", so the checks
    // show that the call cleared them and did not merely leave them alone.
    WCHAR column[64] = u"x";
    conn.get()->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(registrationWithoutLayer);
    EXPECT_EQ(S_verify_spatialtype(conn.get(), u"BOB.ROADS", &sdo, column), 0);
    EXPECT_EQ(sdo, 0);
    EXPECT_EQ(column[0], 0);
    conn.get()->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(registrationFails);
    EXPECT_EQ(S_verify_spatialtype(conn.get(), u"BOB.ROADS", &sdo, column), -220);
}

TEST(SqlElements, XPathConstraintsOfTheTableJoinItsDocumentTable) {
    for (bool pretty : {false, true}) {
        SCOPED_TRACE(pretty ? "pretty" : "plain");
        Pretty env(pretty);
        StateSelectTestTextConn conn;
        Selection s(2, u"SELECT 2 FROM dual", 2, 1);
        // The three constraints differ in whether they concern this filter. The first names the
        // table and has a predicate, so it is used. The third names the table without its owner
        // but is blank and has no stored result, so it adds neither a table nor a condition.
        const DB_XPathConstraint constraints[] = {
            {u"BOB.ROADS", u"DOC", 5, u"x = 1", 0},
            {u"BOB.RIVERS", u"DOC", 6, u"y = 2", 0}, // another table of the query
            {u"ROADS", u"NOTES", 8, u"  ", 0},       // neither a predicate nor a result
        };
        _DB_StreamRecord stream{};
        stream.conn = conn.get();
        stream.xpath = constraints;
        stream.xpath_count = 3;
        auto [rc, text] = filterText(conn.get(), &stream, s.sel);
        ASSERT_EQ(rc, 0);
        // The column id 5 gives the document table zel_xml_doc5. It has to be joined in both
        // branches, on b.DOC and on a.DOC, or one branch would return rows whose documents do not
        // match.
        for (const char* piece :
             {"(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | FROM BOB.zel_xml_doc5|,BOB.ROADS b|"
              " WHERE   b.DOC = BOB.zel_xml_doc5.ZEL_XML_ID AND x = 1| AND b.OBJECTID|",
              " UNION ALL SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | FROM BOB.zel_xml_doc5|,BOB.A7 a|"
              " WHERE   a.DOC = BOB.zel_xml_doc5.ZEL_XML_ID AND x = 1| AND (a.OBJECTID, "
              "a.ZEL_STATE_ID)|"})
            EXPECT_NE(text.find(vertest::expandLines(piece, pretty)), std::u16string::npos)
                << oradrv::toUtf8(text) << "\n"
                << piece;
        EXPECT_EQ(text.find(u"zel_xml_doc6"), std::u16string::npos);
        EXPECT_EQ(text.find(u"zel_xml_doc8"), std::u16string::npos);
        // A spatial join leaves them out; so does a constraint on another table.
        stream.xpath_count = 1;
        // Set to -1 to show that the call reports 0 itself. The builder's text stays null, so a
        // table without constraints costs no allocation and leaves nothing to free.
        int32_t written = -1;
        SQLStringBuilder sb{nullptr, 0, 0, 1, 0, 0};
        EXPECT_EQ(S_add_xpath_from_element(&stream, u"BOB.RIVERS", &written, &sb), 0);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(sb.text, nullptr);
    }
}

TEST(StateSelect, ABoundCollectionOfRowIdsRestrictsTheRowsOfEveryState) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    vertest::emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    const Model model;
    makeVersionedTable(c, model);
    // The ids are handed to runFilter as the contents of the :numtab collection. The expected rows
    // are the model's rows with these ids, so an id the state does not see simply adds nothing.
    const std::vector<int> ids{2, 3, 5, 10, 11, 12};
    for (const TreeState& t : kTree) {
        const State state(t.id, t.lineage_name,
                          t.id == 0 ? std::vector<int64_t>{} : ancestorsOf(t.id));
        for (int binds : {0, 1})
            for (int type : {2, 3}) {
                SCOPED_TRACE("state " + std::to_string(t.id) + ", type " + std::to_string(type) +
                             (binds ? ", binds" : ", literals"));
                WCHAR* lineage = nullptr;
                ASSERT_EQ(DB_state_lineage_string(c.get(), &state.info, nullptr, 951, &lineage,
                                                  binds, 0, DB_LINEAGE_SOURCE),
                          0);
                Selection s(type, S(lineage), t.id, t.lineage_name);
                std::free(lineage);
                onCluster(&s);
                _DB_StreamRecord stream{};
                // This flag is all the filter needs to write the collection's subquery; the values
                // themselves are supplied when the statement runs. In contrast to the unrestricted
                // test, type 2 asks for the source binds too when the lineage is bound.
                stream.id_list_bound = 1;
                WCHAR* text = nullptr;
                ASSERT_EQ(db_make_state_select_clause(c.get(), &stream, &s.sel, nullptr,
                                                      u"BOB.SEL_ROADS", u"BOB", 0, 0, &text, 0,
                                                      nullptr),
                          0);
                const std::u16string filter = S(text);
                std::free(text);
                // The collection joins SL, so the bound lineage asks for its binds.
                EXPECT_EQ(stream.needs_source_lineage_binds, binds);
                int rc = 0;
                const std::multiset<Row> got = runFilter(
                    c, filter,
                    {{":source_state_id", t.id}, {":source_lineage_name", t.lineage_name}}, &rc,
                    u"OBJECTID", &ids);
                ASSERT_EQ(rc, 0) << oradrv::toUtf8(filter) << "\n"
                                 << oradrv::toUtf8(S(c->xerr.err_msg1));
                std::set<Row> expected;
                for (const Row& r : model.rowsOf(t.id))
                    if (std::count(ids.begin(), ids.end(), std::get<0>(r)))
                        expected.insert(r);
                EXPECT_EQ(std::set<Row>(got.begin(), got.end()), expected);
                EXPECT_EQ(got.size(), expected.size()) << "a row read twice";
            }
    }
    db_transaction_commit(c.get());
    db_state_select_release(c.get());
    vertest::release(c);
}

TEST(StateSelect, TheThresholdDecidesWhereALongListGoes) {
    // The setting is read as a whole number: an unset, empty, negative or partly numeric value
    // such as "12x" gives 0, and a value above 999 is cut to 999.
    const struct {
        const char* value;
        int32_t threshold;
    } kValues[] = {{nullptr, 0}, {"", 0},    {"500", 500}, {"5000", 999},
                   {"-3", 0},    {"abc", 0}, {"12x", 0},   {"999", 999}};
    for (const auto& v : kValues)
        EXPECT_EQ(db_state_list_threshold_of(v.value), v.threshold)
            << (v.value ? v.value : "unset");
    std::vector<int64_t> ids(1000);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<int64_t>(i + 1);
    // A list goes to the writer when its count is below the threshold, so 499 does with 500 and
    // 500 does not. A threshold of 0 means the default, which the first two rows place at 150.
    const struct {
        int32_t count;
        int32_t threshold;
        bool writer;
    } kLists[] = {{149, 0, true},    {150, 0, false},  {499, 500, true},
                  {500, 500, false}, {998, 999, true}, {999, 999, false}};
    for (const auto& l : kLists)
        EXPECT_EQ(db_state_list_to_writer(ids.data(), l.count, l.threshold), l.writer)
            << l.count << " " << l.threshold;
    // Index 700 lies within the 999 ids passed, and by count alone they would go to a log file.
    // The one id above the 32-bit range turns the answer round, while a negative id in the same
    // place leaves it as the count decides.
    ids[700] = int64_t{1} << 31;
    EXPECT_TRUE(db_state_list_to_writer(ids.data(), 999, 0));
    ids[700] = -5; // ids below 0 do not count
    EXPECT_FALSE(db_state_list_to_writer(ids.data(), 999, 0));
}

TEST(StateSelect, AListNamingTheStateIdGetsItDescribedOnce) {
    Pretty env(false);
    StateSelectTestTextConn conn;
    Selection s(2, u"SELECT 2 FROM dual", 2, 1);
    std::vector<std::u16string> described{u"OBJECTID", u"VAL", u"ZEL_STATE_ID"};
    std::vector<WCHAR*> names;
    for (auto& d : described)
        names.push_back(d.data());
    DB_SelectPropertyList pl{};
    pl.names = names.data();
    pl.name_count = 3;
    pl.spatial_position = pl.row_address_position = pl.stgeom_position = -1;
    pl.state_id_position = 2;
    pl.extra_positions[0] = pl.extra_positions[1] = pl.extra_positions[2] = -1;
    // The array is full, with 2 of 2 entries used, so adding the state id has to make it grow. It
    // comes from calloc because the library may replace the block, and the test frees whatever
    // block is there at the end.
    pl.described = static_cast<DB_PlistColumn*>(std::calloc(2, sizeof(DB_PlistColumn)));
    pl.described_count = 2;
    pl.described_capacity = 2;
    _DB_StreamRecord stream{};
    stream.select_plist = &pl;
    auto first = filterText(conn.get(), &stream, s.sel);
    ASSERT_EQ(first.first, 0);
    ASSERT_EQ(pl.described_count, 3);
    // The reference is taken after the first filter, since growing the array may have moved it.
    const DB_PlistColumn& c = pl.described[2];
    EXPECT_EQ(S(c.name), u"zel_state_id");
    EXPECT_EQ(std::vector<int32_t>(c.fields, c.fields + 5),
              (std::vector<int32_t>{11, 24, 0, 0, 3}));
    EXPECT_EQ(c.fetch_length, 24);
    EXPECT_EQ(c.fetch_type, 6);
    // The flag records that the state id is now part of the described columns. It stays on the
    // property list, which the second filter shares, and the count of 3 afterwards shows that the
    // column is not appended again.
    EXPECT_NE(pl.flags & DB_SELECT_STATE_ID_FLAG, 0);
    // The list now writes the state id itself, under its own name.
    EXPECT_NE(first.second.find(u"(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID  FROM"),
              std::u16string::npos)
        << oradrv::toUtf8(first.second);
    EXPECT_NE(first.second.find(u"SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID  FROM"),
              std::u16string::npos);
    // A second filter finds it described.
    filterText(conn.get(), &stream, s.sel);
    EXPECT_EQ(pl.described_count, 3);
    std::free(pl.described);
}
