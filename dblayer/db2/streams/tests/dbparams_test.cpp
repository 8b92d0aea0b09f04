// State-select parameter lists and integer lists as markers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbparams.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "zeldata.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace {

// The record's parameter lists are freed through their own function, and before the delete,
// because that function still reads the record.
struct ConnDeleter {
    void operator()(_DB_ConnectionRecord* conn) const {
        db_free_state_select_params(&conn->state_select_params);
        delete conn;
    }
};
using ConnPtr = std::unique_ptr<_DB_ConnectionRecord, ConnDeleter>;

ConnPtr dspConnection() {
    // The parentheses value-initialize the record. The tests count on a new connection that holds
    // no parameter lists yet.
    return ConnPtr(new _DB_ConnectionRecord());
}

// Starts at -1 so that a returned 0 proves the call wrote the count. A key without a list is no
// error: the call returns 0 and counts 0. What is counted is parameter markers, not the kinds
// added.
int32_t dspCount(_DB_ConnectionRecord* conn, int32_t key) {
    int32_t n = -1;
    EXPECT_EQ(db_get_num_state_select_params(nullptr, conn, key, &n), 0);
    return n;
}

TEST(Db2StateParams, ListsPerKeyAndMarkerCounts) {
    auto conn = dspConnection();
    EXPECT_EQ(dspCount(conn.get(), 7), 0);
    ASSERT_EQ(db_init_state_select_params(conn.get(), 7), 0);
    for (int32_t kind : {1, 7, 3})
        ASSERT_EQ(db_add_state_select_param(conn.get(), 7, kind), 0);
    // The terms follow the order in which the kinds were added: kind 1 counts two markers, kind 7
    // one and kind 3 three, 6 in all.
    EXPECT_EQ(dspCount(conn.get(), 7), 2 + 1 + 3);
    // Another key has its own list; 0 and unknown kinds count nothing.
    for (int32_t kind : {2, 4, 5, 6, 8, 0, 9})
        ASSERT_EQ(db_add_state_select_param(conn.get(), 9, kind), 0);
    // Key 9 was not initialized first, so adding its first kind creates the list. The last two
    // kinds added, 0 and 9, are accepted and add no term to the sum.
    EXPECT_EQ(dspCount(conn.get(), 9), 2 + 3 + 2 + 1 + 1);
    EXPECT_EQ(dspCount(conn.get(), 7), 6);
    // Starting a key again empties its list only.
    ASSERT_EQ(db_init_state_select_params(conn.get(), 7), 0);
    EXPECT_EQ(dspCount(conn.get(), 7), 0);
    EXPECT_EQ(dspCount(conn.get(), 9), 9);
    // The emptied list of key 7 keeps its place in the set beside that of key 9.
    EXPECT_EQ(conn->state_select_params.count, 2);

    // A list holds at most 100 kinds.
    for (int i = 0; i < DB_STATE_PARAM_MAX_KINDS; ++i)
        ASSERT_EQ(db_add_state_select_param(conn.get(), 7, 6), 0);
    // Kind 6 counts one marker, so markers and kinds agree here. The 101st kind is refused with
    // -66 and the 100 already held stay.
    EXPECT_EQ(db_add_state_select_param(conn.get(), 7, 6), -66);
    EXPECT_EQ(dspCount(conn.get(), 7), DB_STATE_PARAM_MAX_KINDS);

    // The copy is freed here and the connection's lists later by ConnDeleter, so the two must not
    // share storage.
    DB_StateSelectParamSet copy{};
    ASSERT_EQ(db_copy_state_select_params(conn.get(), &copy), 0);
    ASSERT_NE(db_find_state_select_params(&copy, 9), nullptr);
    // This count is of kinds, not markers: seven were added under key 9, the two that count
    // nothing among them, while its markers came to 9.
    EXPECT_EQ(db_find_state_select_params(&copy, 9)->count, 7);
    EXPECT_EQ(db_find_state_select_params(&copy, 8), nullptr);
    db_free_state_select_params(&copy);
    EXPECT_EQ(copy.count, 0);
}

TEST(Db2StateParams, LineageKindsOnlyForMarkerTexts) {
    auto conn = dspConnection();
    std::u16string with_markers = u"SELECT lineage_id FROM L WHERE lineage_name = ? AND x <= ?";
    std::u16string literal = u"SELECT lineage_id FROM L WHERE lineage_name = 4";
    _DB_StateSelect sel{};
    sel.source_lineage = &with_markers[0];
    sel.diff_lineage = &literal[0];
    sel.source_sublineage = &with_markers[0];
    sel.diff_sublineage = &with_markers[0];
    sel.past_sublineage = nullptr;
    // The call returns 0 whether or not it adds a kind, also for 5 and -1, so the list itself has
    // to show what was added.
    for (int32_t which : {0, 1, 2, 3, 4, 5, -1})
        ASSERT_EQ(db_add_state_select_lineage_params(conn.get(), 3, &sel, which), 0);
    const DB_StateSelectParams* list = db_find_state_select_params(&conn->state_select_params, 3);
    ASSERT_NE(list, nullptr);
    // which 0 gives kind 1, 2 kind 4, 3 kind 3; the literal and the missing
    // texts add nothing.
    EXPECT_EQ(std::vector<int32_t>(list->kinds, list->kinds + list->count),
              (std::vector<int32_t>{1, 4, 3}));
}

TEST(Db2StateParams, IntegerListsBecomeMarkers) {
    struct Case {
        const char16_t* text;
        const char16_t* rewritten; // null: left alone
        std::vector<int32_t> values;
    };
    // A rewritten list loses its inner spaces and gains one after the closing parenthesis, hence
    // the two spaces before AND. One item that is no integer, or one beyond 32 bits such as
    // 99999999999, leaves the text alone. A subselect is passed over and a later list of the same
    // column still rewritten.
    const Case cases[] = {
        {u"OBJECTID IN (5,7,9)", u"OBJECTID IN (?,?,?) ", {5, 7, 9}},
        {u"A = 1 AND OBJECTID IN ( 12 , -3 ) AND B = 2",
         u"A = 1 AND OBJECTID IN (?,?)  AND B = 2",
         {12, -3}},
        {u"OBJECTID IN (SELECT ID FROM T)", nullptr, {}},
        {u"OBJECTID IN (SELECT 1) OR OBJECTID IN (4)",
         u"OBJECTID IN (SELECT 1) OR OBJECTID IN (?) ",
         {4}},
        {u"OBJECTID IN (5,x)", nullptr, {}},
        {u"OBJECTID IN (99999999999)", nullptr, {}},
        {u"OBJECTID IN (5", nullptr, {}},
        {u"OTHER IN (5)", nullptr, {}},
    };
    for (const Case& c : cases) {
        // Both count and text are checked when nothing is rewritten: the call still returns 0,
        // sets the count to 0 and leaves the text null.
        int32_t count = -1;
        int32_t* values = nullptr;
        WCHAR** markers = nullptr;
        WCHAR* text = nullptr;
        const std::string label(c.text, c.text + ZES_wstrlen(c.text));
        ASSERT_EQ(db_gen_bind_string(c.text, u"OBJECTID", &count, &values, &markers, &text), 0)
            << label;
        if (c.rewritten == nullptr) {
            EXPECT_EQ(text, nullptr) << label;
            EXPECT_EQ(count, 0) << label;
            continue;
        }
        ASSERT_NE(text, nullptr) << label;
        EXPECT_EQ(std::u16string(text), c.rewritten) << label;
        EXPECT_EQ(std::vector<int32_t>(values, values + count), c.values) << label;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(std::u16string(markers[i]), u"?");
        // The caller owns the results: values and markers go together with their count, the text
        // separately with free.
        db_free_integer_bind_array(values, markers, count);
        free(text);
    }
    int32_t count = 0;
    int32_t* values = nullptr;
    WCHAR** markers = nullptr;
    EXPECT_EQ(db_gen_integer_bind_array(nullptr, &count, &values, &markers), -1);
}

TEST(Db2QueryInfo, CopiedIntoTheStream) {
    auto conn = dspConnection();
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_SPEC spec{};
    ASSERT_EQ(DB_stream_init(&stream, conn.get(), u"ALICE", "s1", &spec), 0);
    EXPECT_EQ(db_set_queryinfo(stream, nullptr), -259);

    // The description points at arrays on this test's stack, so it must not be given to a function
    // that frees its members.
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    WCHAR table1[] = u"ALICE.ROADS";
    WCHAR* tables[] = {table1};
    WCHAR where[] = u"LEN > 5";
    ZE_SQL_CONSTRUCTW construct{1, tables, where};
    info.construct = &construct;
    WCHAR col1[] = u"NAME", col2[] = u"SHAPE";
    WCHAR* columns[] = {col1, col2};
    info.columns = columns;
    info.num_columns = 2;
    // The clause comes back in upper case, its leading space kept.
    WCHAR by[] = u" order by name";
    info.by_clause = by;
    // An empty log file name is stored as a null pointer.
    WCHAR empty[] = u"";
    info.logfile = empty;
    info.query_type = 4;
    info.entity_type = 7;
    ASSERT_EQ(db_set_queryinfo(stream, &info), 0);
    ASSERT_NE(stream->queryinfo, nullptr);
    EXPECT_EQ(stream->num_tables, 1);
    EXPECT_EQ(std::u16string(stream->tables[0]), u"ALICE.ROADS");
    EXPECT_EQ(std::u16string(stream->where), u"LEN > 5");
    // A differing address shows that the stream has its own text and does not lean on the
    // caller's.
    EXPECT_NE(stream->where, where);
    EXPECT_EQ(std::u16string(stream->queryinfo->columns[1]), u"SHAPE");
    EXPECT_EQ(std::u16string(stream->queryinfo->by_clause), u" ORDER BY NAME");
    EXPECT_EQ(stream->queryinfo->logfile, nullptr);
    EXPECT_EQ(stream->queryinfo->query_type, 4);
    EXPECT_EQ(stream->queryinfo->entity_type, 7u);
    EXPECT_EQ(stream->keyset_id, -1);

    // A keyset query needs the connection's keyset table.
    ZE_KEYSET_PARAMS keyset{};
    keyset.keyset_id = 12;
    info.keyset = &keyset;
    // The refusal leaves the stream usable: once the connection has a keyset table name, the same
    // call with the same description succeeds.
    EXPECT_EQ(db_set_queryinfo(stream, &info), -442);
    ZES_wstrcpy(conn->keyset_table_name, u"ALICE.KEYSET_4");
    ASSERT_EQ(db_set_queryinfo(stream, &info), 0);
    EXPECT_EQ(stream->keyset_id, 12);
    EXPECT_EQ(stream->keyset_index, -1);
    // The stream is closed before its record is freed, and both happen while conn is still alive.
    DB_stream_close(stream, 1, 1);
    DB_stream_free_record(stream);
}

} // namespace
