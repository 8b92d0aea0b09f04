// History archiving: the predefined summary queries (their texts as data in
// the templates' notation, "|" for a line end, and their rows on the test
// cluster against a plain reference), the archiving filter (its text beside
// the standard filter's, its rows in every state of a small tree against a
// reference model that replays the edits), and the archive definitions
// written, read and deleted through the archive package.

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbadm_util.h"
#include "dbarchive.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsetup_tables.h"
#include "dbsql_elements.h"
#include "dbsrch_io.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

using Admin = vertest::PgAdmin;

using dbtest::S;
using dbtest::W;
using vertest::replaceAll;
using Pretty = vertest::PrettyEnv;
using oradrv::ext::DAT;
using oradrv::ext::INT;

// Zeroing first leaves fields not set here, such as flags and database, at zero; tests that need
// them assign them on the returned copy. The four bytes copied into the tag are its three letters
// and the terminating null.
ZE_REGINFO archiveTestRegistration(LONG id, const char16_t* owner, const char16_t* table,
                                   const char16_t* rowid) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = id;
    ZES_wstrcpy(reg.owner, owner);
    ZES_wstrcpy(reg.table, table);
    ZES_wstrcpy(reg.rowid_column, rowid);
    return reg;
}

// Sets just the tag, the archiving table and the two date names, so history table, row id column,
// start time and flags are zero. Tests change the tag to "cRa" afterwards when they need a
// description the layer must refuse as untagged.
_ZE_ArchiveInfo archiveInfo(const char16_t* archiving, const char16_t* from, const char16_t* to) {
    _ZE_ArchiveInfo a;
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.tag, "ArC", 4);
    ZES_wstrcpy(a.archiving_table, archiving);
    ZES_wstrcpy(a.from_date_name, from);
    ZES_wstrcpy(a.to_date_name, to);
    return a;
}

// The server's registration look-up by name: the archiving table BOB.ROADS
// (row ids in OBJECTID); any other name is not registered.
int roadsByName(void*, const WCHAR* name, ZE_REGINFO* reg) {
    // The comparison ignores case. The -220 for another name is also what the unregistered-table
    // case expects back from the query builder, so a failed look-up has to pass through with its
    // code unchanged.
    if (ZES_wstrcasecmp(name, u"BOB.ROADS") != 0)
        return -220;
    *reg = archiveTestRegistration(7, u"BOB", u"ROADS", u"OBJECTID");
    return 0;
}

// A connection record that runs no SQL, with the instance owner BOB.
struct ArchiveTestTextConn {
    // As a member, the record is destroyed after the destructor's body has run, so the two release
    // calls there still work on a live record.
    std::unique_ptr<_DB_ConnectionRecord> rec = std::make_unique<_DB_ConnectionRecord>();
    ArchiveTestTextConn() {
        ZES_wstrcpy(rec->instance_owner, u"BOB");
        ZES_wstrcpy(rec->session_user, u"BOB");
        // The generic callback type hides the real signature, so the function must keep the
        // parameters the layer calls it with. Kind 3 depends on this look-up: its text groups by
        // OBJECTID, the row id of the archiving table, and not by H_ROW_ID, which the history
        // registration passed to the builder names.
        rec->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(&roadsByName);
    }
    // What the builders have hung on the record has to be released while the record still exists;
    // the tests that use this connection therefore need no clean-up of their own, even when an
    // assertion leaves them early.
    ~ArchiveTestTextConn() {
        db_state_select_release(rec.get());
        db_free_layers_cache(rec.get()); // the spatial join's look-ups
    }
    _DB_ConnectionRecord* get() { return rec.get(); }
};

// One expected result: kind is the argument of the builder, stream_kind the different number it
// must leave in the stream record (6, 7 and 8 for kinds 1, 2 and 3), and text the statement before
// its "|" marks are expanded.
struct PredefinedCase {
    int32_t kind;
    int32_t stream_kind;
    const char* text;
};

// The texts are compared character by character, so double spaces and the blank after a "|" count.
// In kinds 1 and 2 the question marks take the lineage name, the exclusive low state and the
// inclusive high state, in that order. In kind 3 they take low and high for the from date, then
// low and high for the to date; AND binds tighter than OR, so a version qualifies by either date
// alone.
const PredefinedCase kPredefined[] = {
    {1, 6,
     "SELECT OBJECTID ZEL_ADDS_ROW_ID, count (OBJECTID) COUNT_ROW_ID,min(zel_state_id)  "
     "MIN_ZEL_STATE_ID,max(zel_state_id) MAX_ZEL_STATE_ID |FROM BOB.A7 |WHERE ZEL_STATE_ID IN "
     "|(SELECT  /*+  */ l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = ? AND "
     "|l.lineage_id > ? AND |l.lineage_id <= ?) |GROUP BY OBJECTID |ORDER BY OBJECTID |"},
    {2, 7,
     "SELECT ZEL_DELETES_ROW_ID, count (ZEL_DELETES_ROW_ID) COUNT_ROW_ID,min (DELETED_AT) "
     "MIN_DELETED_AT,max (DELETED_AT) MAX_DELETED_AT |FROM BOB.D7 |WHERE DELETED_AT IN "
     "|(SELECT  /*+  */ l.lineage_id |FROM BOB.state_lineages l |WHERE l.lineage_name = ? AND "
     "|l.lineage_id > ? AND |l.lineage_id <= ?) |GROUP BY ZEL_DELETES_ROW_ID |ORDER BY "
     "ZEL_DELETES_ROW_ID |"},
    // The history table BOB.ROADS_H (registration 8) of the archiving table BOB.ROADS.
    {3, 8,
     "SELECT OBJECTID ZEL_ROW_ID, MIN (FROM_T) MIN_FROM_DATE,MAX (TO_T) MAX_TO_DATE |FROM "
     "BOB.ROADS_H |WHERE OBJECTID IN |(SELECT OBJECTID| FROM BOB.ROADS_H |WHERE FROM_T > ? AND "
     "FROM_T <= ? OR TO_T > ? AND TO_T <= ?) |GROUP BY OBJECTID |ORDER BY OBJECTID |"},
};

} // namespace

// Each kind is built twice, with and without pretty printing, from the same expected text;
// expandLines turns the "|" marks into what the current setting calls for.
TEST(ArchivePredefined, TextsFollowTheTemplatesAndTheStreamRecordsTheKind) {
    ArchiveTestTextConn conn;
    const ZE_REGINFO roads = archiveTestRegistration(7, u"BOB", u"ROADS", u"OBJECTID");
    const ZE_REGINFO history = archiveTestRegistration(8, u"BOB", u"ROADS_H", u"H_ROW_ID");
    // Kind 3 takes the archiving table and the date column names from this description. Kinds 1
    // and 2 receive it here as well but do not need it: the cluster test passes null for them.
    const _ZE_ArchiveInfo archive = archiveInfo(u"BOB.ROADS", u"FROM_T", u"TO_T");
    for (const PredefinedCase& c : kPredefined)
        for (bool pretty : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + (pretty ? ", pretty" : ""));
            Pretty env(pretty);
            _DB_StreamRecord stream{};
            WCHAR* text = nullptr;
            // Kind 3 summarises the history table, so it is given the history registration, while
            // kinds 1 and 2 get the registration of the business table whose A7 and D7 they read.
            // That is why the stream must record id 8 for kind 3 and 7 for the others.
            ASSERT_EQ(DB_registered_table_make_predefined_query(conn.get(), &stream,
                                                                c.kind == 3 ? &history : &roads,
                                                                &archive, c.kind, &text),
                      0);
            EXPECT_EQ(S(text), vertest::expandLines(c.text, pretty));
            // The builder hands the text over to the caller, who releases it with free; it has to
            // be compared before that.
            std::free(text);
            EXPECT_EQ(stream.predefined_query, 1);
            EXPECT_EQ(stream.predefined_query_reg_id, c.kind == 3 ? 8 : 7);
            EXPECT_EQ(stream.predefined_query_kind, c.stream_kind);
        }
}

// Failure codes of the builder. Kinds just outside 1 to 3 give -210 whatever the description
// holds, while the other rows use the valid kind 3 and spoil one input at a time, so each code can
// be traced to a single cause.
TEST(ArchivePredefined, UnknownKindsUntaggedDescriptionsAndFailedLookUps) {
    Pretty env(false);
    ArchiveTestTextConn conn;
    const ZE_REGINFO history = archiveTestRegistration(8, u"BOB", u"ROADS_H", u"H_ROW_ID");
    _ZE_ArchiveInfo archive = archiveInfo(u"BOB.ROADS", u"FROM_T", u"TO_T");
    struct Case {
        const char* what;
        int32_t kind;
        bool tagged;
        const char16_t* archiving;
        const char16_t* from;
        int rc;
    };
    // In the last row the date column name contains parentheses and blanks. Column names cannot be
    // bound and go into the statement as text, so a string that is no plain name has to be refused
    // with -322 before a statement is made of it.
    const Case cases[] = {
        {"kind 0", 0, true, u"BOB.ROADS", u"FROM_T", -210},
        {"kind 4", 4, true, u"BOB.ROADS", u"FROM_T", -210},
        {"kind -1", -1, true, u"BOB.ROADS", u"FROM_T", -210},
        {"untagged description", 3, false, u"BOB.ROADS", u"FROM_T", -437},
        {"unregistered archiving table", 3, true, u"BOB.STREETS", u"FROM_T", -220},
        {"a date column that is no name", 3, true, u"BOB.ROADS", u"X) OR (1=1", -322},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The description is built afresh for each case; otherwise the tag spoilt by the untagged
        // case would still be wrong in the cases after it and they would fail with -437.
        archive = archiveInfo(c.archiving, c.from, u"TO_T");
        if (!c.tagged)
            std::memcpy(archive.tag, "cRa", 4);
        _DB_StreamRecord stream{};
        // The pointer starts as a non-null address on the stack to prove that the builder sets it
        // even when it fails. The free below relies on that too: it must get null or a heap text,
        // not this address.
        WCHAR* text = reinterpret_cast<WCHAR*>(&stream); // overwritten with null
        const int rc = DB_registered_table_make_predefined_query(conn.get(), &stream, &history,
                                                                 &archive, c.kind, &text);
        EXPECT_EQ(rc, c.rc);
        // Null is demanded for unknown kinds alone. For the failures inside kind 3 the test leaves
        // open whether a partial text comes back and simply frees what it gets.
        if (c.kind < 1 || c.kind > 3) {
            EXPECT_EQ(text, nullptr);
        }
        std::free(text);
    }
    // Kind 3 needs a description.
    WCHAR* text = nullptr;
    // The null stream is not what fails here: the cluster tests pass null for it and succeed. The
    // null description is what gives ZE_INVALID_POINTER, a different code from the -437 of a
    // description with a wrong tag.
    EXPECT_EQ(
        DB_registered_table_make_predefined_query(conn.get(), nullptr, &history, nullptr, 3, &text),
        ZE_INVALID_POINTER);
    std::free(text);
}

namespace {

// A selection of one table BOB.ROADS (registration 7) with its lineage text.
struct ArchiveTestSelection {
    // The records entry and sel hold raw pointers into these strings and vectors. A copied or
    // moved selection would keep pointing into the old object, so the tests build it in place and
    // hand it on by reference.
    std::u16string table = u"BOB.ROADS";
    std::u16string rowid = u"OBJECTID";
    std::u16string alias = u"V__7";
    std::vector<std::u16string> names{u"OBJECTID", u"VAL", u"ZEL_STATE_ID"};
    std::vector<WCHAR*> columns;
    std::u16string lineage;
    _DB_StateSelectTable entry{};
    _DB_StateSelect sel{};
    // Mind the order of the last two arguments: the state id comes before the lineage name, so (2,
    // text, 2, 1) is select type 2 for state 2 of lineage 1.
    ArchiveTestSelection(int type, const std::u16string& lineage_text, int64_t state,
                         int64_t name) {
        // The loop variable must be a reference: the addresses taken are those of the strings' own
        // buffers in names, which must not grow or change afterwards.
        for (auto& n : names)
            columns.push_back(n.data());
        // The lineage is copied into the object first because sel keeps a pointer to it; the
        // caller may free its own text straight after construction, as the cluster test does.
        lineage = lineage_text;
        entry.table_name = table.data();
        entry.registration_id = 7;
        entry.row_id_column = rowid.data();
        entry.columns = columns.data();
        entry.column_count = static_cast<int16_t>(columns.size());
        entry.alias = alias.data();
        sel.select_type = type;
        sel.source_state_id = state;
        sel.source_lineage_name = name;
        sel.source_lineage = lineage.data();
        sel.tables = &entry;
        sel.table_count = 1;
        // Minus one is no valid table index; the single table of the selection has index 0.
        sel.layer_table_index = -1;
    }
    // Assigning to a string can move its buffer, so the pointers in entry are set again after each
    // change. For id 7 the alias becomes V__7, the name that must stand at the end of the filter
    // text.
    void onTable(const std::u16string& owner, const std::u16string& name, int32_t id) {
        table = owner + u"." + name;
        alias = u"V__" + W(std::to_string(id).c_str());
        entry.table_name = table.data();
        entry.alias = alias.data();
        entry.registration_id = id;
    }
};

// Registered columns of which none asks for the row address.
int plainColumns(void*, const WCHAR*, void** list, SHORT* count) {
    // calloc leaves the remaining fields of both descriptions at zero, so neither column asks for
    // the row address. The array belongs to the caller, who gives it back through
    // archiveTestFreeColumns.
    auto* cols = static_cast<ZE_COLUMNINFO*>(std::calloc(2, sizeof(ZE_COLUMNINFO)));
    ZES_wstrcpy(cols[0].column, u"OBJECTID");
    ZES_wstrcpy(cols[1].column, u"VAL");
    *list = cols;
    *count = 2;
    return 0;
}
// Must stay the counterpart of the calloc in plainColumns; the two callbacks are installed
// together for that reason.
void archiveTestFreeColumns(SHORT, void* list) {
    std::free(list);
}

using Clause = int (*)(_DB_ConnectionRecord*, _DB_StreamRecord*, const _DB_StateSelect*,
                       const _ZE_LayerRecord*, const WCHAR*, const WCHAR*, int32_t, int32_t,
                       WCHAR**, int32_t, SQLStringBuilder*);

// Runs either filter builder with the same arguments, so that a difference between two results can
// come from the builder alone. A null text with buffer size 0 makes the builder allocate the text,
// which is copied and freed here. The text is converted before the code is looked at, so callers
// should check the first member before relying on the second.
std::pair<int, std::u16string> clauseText(Clause clause, _DB_ConnectionRecord* conn,
                                          _DB_StreamRecord* stream, const ArchiveTestSelection& s) {
    WCHAR* text = nullptr;
    const int rc =
        clause(conn, stream, &s.sel, nullptr, s.table.c_str(), u"BOB", 0, 0, &text, 0, nullptr);
    std::u16string out = S(text);
    std::free(text);
    return {rc, out};
}

// A lineage condition with literals for state 2 of lineage 1, in step with the (2, kLineage, 2, 1)
// that the tests pass. These tests run no SQL, so it needs no matching table.
const char16_t kLineage[] = u"SELECT l.lineage_id FROM BOB.state_lineages l WHERE l.lineage_name "
                            u"= 1 AND l.lineage_id <= 2";

} // namespace

// Compares the archiving filter with the standard one in two situations: without registered
// columns, where the texts must be equal, and with columns that do not ask for the row address,
// where the archiving text must differ by exactly the added items.
TEST(ArchiveFilter, TheStandardFilterWithTheRowAddressInEveryBranch) {
    Pretty env(false);
    ArchiveTestTextConn conn;
    ArchiveTestSelection s(2, kLineage, 2, 1);
    // Without registered columns the two texts are one.
    auto standard = clauseText(&db_make_state_select_clause, conn.get(), nullptr, s);
    auto archiving = clauseText(&db_make_archiving_state_select_clause, conn.get(), nullptr, s);
    ASSERT_EQ(standard.first, 0);
    ASSERT_EQ(archiving.first, 0);
    EXPECT_EQ(archiving.second, standard.second);
    // With registered columns of which none asks for it, the archiving
    // filter still carries the row address and the state id in both branches.
    s.entry.registered_columns = 1;
    // Installed after the first comparison, together with the registered_columns mark, since the
    // second half of the test needs a column list that the layer can fetch and release again.
    conn.get()->server_link.CB_registered_column_get_list =
        reinterpret_cast<DB_ServerCallback>(&plainColumns);
    conn.get()->server_link.CB_registered_column_free_list =
        reinterpret_cast<DB_ServerCallback>(&archiveTestFreeColumns);
    standard = clauseText(&db_make_state_select_clause, conn.get(), nullptr, s);
    archiving = clauseText(&db_make_archiving_state_select_clause, conn.get(), nullptr, s);
    ASSERT_EQ(standard.first, 0);
    ASSERT_EQ(archiving.first, 0);
    // A check on the reference itself: were the row address already in the standard text, the
    // replacements below would not describe what the archiving filter adds.
    EXPECT_EQ(standard.second.find(u"union_rowid"), std::u16string::npos);
    // The expected text is made from the standard one by three replacements in this order, each
    // working on the result of the one before. They put a row address and a further state id after
    // the state id that ends a select list. Branch b gets the constant 0 as that state id.
    std::u16string expected = replaceAll(standard.second, u"b.ZEL_STATE_ID ",
                                         u"b.ZEL_STATE_ID,b.rowid union_rowid,0 "
                                         u"ZEL_STATE_ID ");
    expected = replaceAll(expected, u"0 ZEL_STATE_ID  FROM",
                          u"0 ZEL_STATE_ID,b.rowid union_rowid,0 ZEL_STATE_ID  FROM");
    // Branch a repeats its own column instead of a constant: "a.ZEL_STATE_ID  FROM" becomes
    // "a.ZEL_STATE_ID,a.rowid union_rowid,a.ZEL_STATE_ID  FROM". The two blanks before FROM are
    // part of the searched text.
    expected = replaceAll(expected, u"a.ZEL_STATE_ID  FROM",
                          u"a.ZEL_STATE_ID,a.rowid union_rowid,a.ZEL_STATE_ID  FROM");
    EXPECT_EQ(archiving.second, expected);
}

// The cases add up to one rule. The filter adds its own closing line unless layer_table_versioned
// is set and the query is either without a stream or on a layer stored as ST_GEOMETRY or
// SDO_GEOMETRY. A stream without a layer, or on a binary layer, gets the closing line even when
// the mark is set.
TEST(ArchiveFilter, TheClosingLineFollowsTheStreamsStorage) {
    Pretty env(false);
    ArchiveTestTextConn conn;
    struct Case {
        const char* what;
        bool stream;
        int32_t storage; // of the stream's layer, 0 without one
        int32_t layer_table_versioned;
        bool closes;
    };
    const Case cases[] = {
        {"no stream, the query code does not close", false, 0, 0, true},
        {"no stream, the query code closes", false, 0, 1, false},
        {"a stream without a layer", true, 0, 1, true},
        {"a stream on a binary layer", true, ZE_LAYER_STORAGE_BINARY, 1, true},
        {"a stream on an ST_GEOMETRY layer", true, ZE_LAYER_STORAGE_SQL, 1, false},
        {"a stream on an SDO_GEOMETRY layer", true, ZE_LAYER_STORAGE_EXTERNAL, 1, false},
        {"an SDO_GEOMETRY layer the query code does not close", true, ZE_LAYER_STORAGE_EXTERNAL, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveTestSelection s(2, kLineage, 2, 1);
        s.sel.layer_table_versioned = c.layer_table_versioned;
        _ZE_LayerRecord layer{};
        layer.eflags = c.storage;
        _DB_StreamRecord stream{};
        // Storage 0 in the table stands for a stream without a layer, so the layer is attached for
        // the other values only.
        stream.layer = c.storage != 0 ? &layer : nullptr;
        auto got = clauseText(&db_make_archiving_state_select_clause, conn.get(),
                              c.stream ? &stream : nullptr, s);
        ASSERT_EQ(got.first, 0);
        // The adds lineage condition ends with ") ", the closing line adds one more.
        const std::u16string closed = u") ) V__7";
        // Guards the substr calls below: with a shorter text the unsigned subtraction would wrap
        // round and substr would throw instead of giving a readable failure.
        ASSERT_GE(got.second.size(), closed.size());
        // Both endings contain ") V__7", because the lineage condition closes with a parenthesis
        // of its own. Only the longer ending, with two parentheses before the alias, shows that
        // the closing line was added, so it is compared with the flag and the short one is
        // demanded in each case.
        EXPECT_EQ(got.second.substr(got.second.size() - closed.size()) == closed, c.closes);
        EXPECT_EQ(got.second.substr(got.second.size() - 6), u") V__7");
    }
}

// Three limits of the builder: select types other than 2 are refused with -66, a caller's buffer
// is measured in bytes including the terminator, and the table index must lie inside the
// selection.
TEST(ArchiveFilter, OnlyTheStandardTypeAndACallersBufferCountedInBytes) {
    Pretty env(false);
    ArchiveTestTextConn conn;
    for (int type : {0, 1, 3, 4, 5, 6, 13, 17}) {
        SCOPED_TRACE("type " + std::to_string(type));
        ArchiveTestSelection s(type, kLineage, 2, 1);
        EXPECT_EQ(clauseText(&db_make_archiving_state_select_clause, conn.get(), nullptr, s).first,
                  -66);
    }
    // The text allocated by the builder serves as the reference for the runs with a fixed buffer
    // and gives the length needed for them.
    ArchiveTestSelection s(2, kLineage, 2, 1);
    const std::u16string whole =
        clauseText(&db_make_archiving_state_select_clause, conn.get(), nullptr, s).second;
    ASSERT_FALSE(whole.empty());
    std::vector<WCHAR> buffer(whole.size() + 1);
    WCHAR* text = buffer.data();
    // The size argument counts bytes while the vector counts two-byte units. A text of 10 units
    // needs 11 with its terminator, so 22 bytes are enough and 20 must give -250.
    const int32_t bytes = static_cast<int32_t>(buffer.size() * 2);
    // The text and its terminator fit exactly; a unit less does not.
    EXPECT_EQ(db_make_archiving_state_select_clause(conn.get(), nullptr, &s.sel, nullptr,
                                                    s.table.c_str(), u"BOB", 0, bytes, &text, 0,
                                                    nullptr),
              0);
    EXPECT_EQ(S(text), whole);
    EXPECT_EQ(db_make_archiving_state_select_clause(conn.get(), nullptr, &s.sel, nullptr,
                                                    s.table.c_str(), u"BOB", 0, bytes - 2, &text, 0,
                                                    nullptr),
              -250);
    // A table index outside the selection.
    EXPECT_EQ(db_make_archiving_state_select_clause(conn.get(), nullptr, &s.sel, nullptr,
                                                    s.table.c_str(), u"BOB", 1, 0, &text, 0,
                                                    nullptr),
              -66);
}

// ---- On the test cluster ---------------------------------------------------------------

namespace {

// An instance of its own: a role with a schema of its name holding the
// system tables, the layer connected as it; dropped at the end. The name is
// the one the state-definition tests of the program give theirs (the tests
// run one after the other, each dropping its instance), so that the texts
// of making an instance are alike.
struct ArchiveTestInstance {
    // The role is in lower case, as PostgreSQL folds unquoted names, and user is the same name in
    // upper case, as the layer's registry rows and qualified names need it. Queries through the
    // catalog use role, calls into the layer use user.
    std::string role, password, user;
    _DB_ConnectionRecord* conn = nullptr;
    // Set at the very end of construction. A constructor cannot end the test that declares the
    // object, so each failed step just returns and NEED_INSTANCE looks at this flag.
    bool ok = false;

    // Order matters: the role and its schema must exist before the layer can connect as that role,
    // and the system tables are made over that connection. An early return still leaves a complete
    // object, so the destructor runs and drops whatever had been made by then.
    ArchiveTestInstance() {
        role = "sdef_" + std::to_string(static_cast<long>(getpid()));
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char ch : role)
            user.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        password = dbtest::randomPassword();
        if (password.empty())
            return;
        Admin a;
        // Turns statement logging off for this session before the password appears in the CREATE
        // ROLE text, which the server could otherwise write to its log.
        a.exec("SET log_statement = 'none'");
        // Process ids are reused, so a run that broke off may have left a role and schema of this
        // name behind; CREATE ROLE would then fail.
        drop(a);
        if (!a.exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'") ||
            !a.exec("CREATE SCHEMA " + role + " AUTHORIZATION " + role))
            return;
        std::u16string u = W(role.c_str()), p = W(password.c_str());
        // The factory is a setting of the whole layer and not of one connection, so it is in place
        // just for this open and is reset below before the result is examined, whether the open
        // worked or not.
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        int rc = DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &conn,
                                         nullptr);
        db_oci_set_session_factory(nullptr);
        // EXPECT with a separate return, because the ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(rc, 0);
        if (rc != 0)
            return;
        rc = DB_instance_system_tables_create(conn, nullptr);
        EXPECT_EQ(rc, 0);
        db_transaction_commit(conn);
        ok = rc == 0;
    }
    // The connection is closed first: a session with an open transaction could hold locks on the
    // tables and make the DROP wait.
    ~ArchiveTestInstance() {
        DB_instance_close(conn);
        Admin a;
        drop(a);
    }
    // PostgreSQL does not drop a role that still owns objects or holds rights, hence the order
    // schema, owned objects, role. The results are cleared without a look at them, since DROP
    // OWNED BY has no IF EXISTS form and fails when the role is not there, which is the normal
    // case at the start.
    void drop(Admin& a) {
        PQclear(PQexec(a.c, ("DROP SCHEMA IF EXISTS " + role + " CASCADE").c_str()));
        PQclear(PQexec(a.c, ("DROP OWNED BY " + role).c_str()));
        PQclear(PQexec(a.c, ("DROP ROLE IF EXISTS " + role).c_str()));
    }
    _DB_ConnectionRecord* get() { return conn; }
    // A statement of the layer's own session, committed.
    int as(const std::string& sql) {
        // The commit happens whether the statement worked or not, so a refused statement does not
        // leave its transaction open for the next one. Tests that expect a refusal can therefore
        // go on using the connection.
        const int rc = dbadm::ddl(conn, W(sql.c_str()), 0, 1);
        db_transaction_commit(conn);
        return rc;
    }
    // Reads over a separate administrator connection, which sees committed data alone; hence the
    // commit of the layer's session first. A call to this method thus makes the test's pending
    // work permanent. Each row comes back as one text with its columns joined by "|".
    std::vector<std::string> rows(const std::string& sql) {
        db_transaction_commit(conn);
        Admin a;
        return a.rows(sql);
    }
    std::u16string name(const char* table) const { return W((user + "." + table).c_str()); }
};

// A macro rather than a function, since the assertion has to return from the test body itself. It
// expands to more than one statement and so must not be the unbraced body of an if.
#define NEED_INSTANCE(i)                                                                           \
    ORA_NEED_PG();                                                                                 \
    ASSERT_TRUE((i).ok) << "the instance could not be made"

// ---- The versioned table and its model -----------------------------------------------------

using vertest::Edit;
using vertest::kDelete;
using vertest::kInsert;
using vertest::kUpdate;
using vertest::Row;
using vertest::TreeState;

// The state tree: id, parent, lineage name.
const TreeState kArchiveTestTree[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 1},
                                      {3, 1, 3}, {4, 0, 4}, {5, 2, 1}};

// Base rows 1..5; a version's value is row * 100 + the state that wrote it.
const Edit kArchiveTestEdits[] = {
    {1, kUpdate, 1}, {1, kInsert, 10}, {1, kDelete, 2}, {2, kDelete, 10}, {2, kUpdate, 1},
    {2, kInsert, 2}, {3, kDelete, 1},  {3, kUpdate, 4}, {4, kUpdate, 3},  {4, kDelete, 4},
    {5, kUpdate, 2}, {5, kInsert, 11}, {5, kUpdate, 1}};

// Binds the shared walk to this file's tree. By the parent column, state 5 goes back over 2 and 1
// to 0, and state 3 over 1 to 0, so 3 does not see the edits of state 2.
std::vector<int64_t> archiveTestAncestorsOf(int64_t id) {
    return vertest::ancestorsOf(kArchiveTestTree, id);
}

// The rows each state sees, by replaying its ancestors' edits from the root
// down, and the adds and deletes rows the edits leave.
struct ArchiveTestModel : vertest::ReplayModel {
    // Five base rows with values 100 to 500 and the edits above. Replayed for state 2: row 1 was
    // updated in states 1 and 2 and reads 102, row 2 was deleted and inserted again and reads 202,
    // row 10 came and went, and rows 3 to 5 keep 300, 400 and 500.
    ArchiveTestModel() : ReplayModel(kArchiveTestTree, 5, kArchiveTestEdits) {}
};

// A state record with its encoded lineage (ancestors from the root down).
struct ArchiveTestState : vertest::StateRec {
    // The tag is set after the base class has filled the record.
    ArchiveTestState(int64_t id, int64_t name, const std::vector<int64_t>& ancestors)
        : StateRec(id, name, ancestors) {
        std::memcpy(info.tag, "StA", 4);
    }
};

// The lineages of the tree: (lineage name, state id).
std::set<std::pair<int64_t, int64_t>> lineagesOf() {
    // A set, because states that share a lineage name produce the same pairs again: states 1, 2
    // and 5 all belong to lineage 1 and each contributes (1, 1). State 5 alone gives (1, 1), (1,
    // 2) and (1, 5).
    std::set<std::pair<int64_t, int64_t>> out;
    for (const TreeState& s : kArchiveTestTree) {
        for (int64_t a : archiveTestAncestorsOf(s.id))
            out.emplace(s.lineage_name, a);
        out.emplace(s.lineage_name, s.id);
    }
    return out;
}

// ROADS (registration 7) with A7 and D7 as the model leaves them, the
// lineages of the tree, and the registrations of ROADS and of its history
// table ROADS_H (registration 8).
void archiveTestMakeVersionedTable(ArchiveTestInstance& in, const ArchiveTestModel& m) {
    // The tables come first in the list because the statements run in its order. A7 and D7 carry
    // the registration id 7 in their names, and the registry rows must use the same ids as the
    // records that the tests build with archiveTestRegistration.
    std::vector<std::string> sql = {
        "CREATE TABLE ROADS (objectid INTEGER NOT NULL, val INTEGER)",
        "CREATE TABLE A7 (objectid INTEGER NOT NULL, val INTEGER, zel_state_id INTEGER NOT NULL)",
        "CREATE TABLE D7 (zel_deletes_row_id INTEGER NOT NULL, zel_state_id INTEGER NOT NULL, "
        "deleted_at INTEGER NOT NULL)",
        "CREATE TABLE ROADS_H (objectid INTEGER NOT NULL, val INTEGER, from_t DATE NOT NULL, to_t "
        "DATE NOT NULL, h_row_id INTEGER NOT NULL)",
        "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
        "object_flags, registration_date, config_keyword, minimum_id) VALUES (7, 'ROADS', '" +
            in.user + "', 'OBJECTID', 262152, 0, 'DEFAULTS', 1)",
        "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, rowid_column, "
        "object_flags, registration_date, config_keyword, minimum_id) VALUES (8, 'ROADS_H', '" +
            in.user + "', 'H_ROW_ID', 1048578, 0, 'DEFAULTS', 1)",
    };
    // The pair (0, 0) is left out because it belongs to the base state, which the instance brings
    // with it.
    for (const auto& [name, id] : lineagesOf())
        if (id != 0 || name != 0)
            sql.push_back("INSERT INTO STATE_LINEAGES (lineage_name, lineage_id) VALUES (" +
                          std::to_string(name) + ", " + std::to_string(id) + ")");
    for (int32_t r = 1; r <= 5; ++r)
        sql.push_back("INSERT INTO ROADS VALUES (" + std::to_string(r) + ", " +
                      std::to_string(r * 100) + ")");
    for (const Row& a : m.adds)
        sql.push_back("INSERT INTO A7 VALUES (" + std::to_string(std::get<0>(a)) + ", " +
                      std::to_string(std::get<1>(a)) + ", " + std::to_string(std::get<2>(a)) + ")");
    // A deletes tuple of the model starts with the state of the version that was replaced, then
    // the row id, then the deleting state. The table wants the row id first, hence the swapped
    // indexes.
    for (const auto& d : m.deletes)
        sql.push_back("INSERT INTO D7 VALUES (" + std::to_string(std::get<1>(d)) + ", " +
                      std::to_string(std::get<0>(d)) + ", " + std::to_string(std::get<2>(d)) + ")");
    // A failed assertion in this helper ends the helper alone. The calling test is marked as
    // failed but carries on, so the first message, which shows the statement, is the one to read.
    for (const std::string& s : sql)
        ASSERT_EQ(in.as(s), 0) << s;
}

// Runs a query with its binds and gives each row's columns (int64) in order.
struct ArchiveTestBind {
    // A position above 0 binds by position and leaves name unused, so null is fine there. With
    // position 0 the name is searched in the statement text. The date flag chooses between the
    // seven bytes and the integer.
    int position; // 0: by name
    const char* name;
    int64_t value;
    bool date = false;
    unsigned char bytes[7] = {0};
};

// The binds are taken by value on purpose: the statement keeps the addresses of their values until
// it runs, and this copy lives as long as the function. A failure to prepare, bind or fetch comes
// back through rc with the rows read so far.
std::vector<std::vector<int64_t>> runQuery(_DB_ConnectionRecord* conn, const std::u16string& sql,
                                           int columns, std::vector<ArchiveTestBind> binds,
                                           int* rc) {
    std::vector<std::vector<int64_t>> out;
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = columns;
    st.sda.nbnd_cols = static_cast<int32_t>(binds.size()) + 1;
    *rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (*rc != 0)
        return out;
    // The loop must run by reference, as the addresses handed over have to be those in the vector.
    // A named bind that does not occur in the text is passed over with rc still 0, so one list
    // serves both the form with binds and the form with literals.
    for (ArchiveTestBind& b : binds) {
        void* value = b.date ? static_cast<void*>(b.bytes) : static_cast<void*>(&b.value);
        const int32_t size = b.date ? 7 : 8;
        const uint16_t type = b.date ? DAT : INT;
        if (b.position > 0)
            *rc = db_sda_bind_by_pos(&st.sda, b.position, value, size, type, nullptr, nullptr);
        else if (sql.find(W(b.name)) != std::u16string::npos)
            *rc = db_sda_bind_by_name(&st.sda, b.name, value, size, type, nullptr, nullptr);
        if (*rc != 0)
            return out;
    }
    // One buffer receives each fetched row in turn and is copied into the result. Its size has to
    // stay fixed once the addresses of its elements have been defined as output columns.
    std::vector<int64_t> row(static_cast<size_t>(columns));
    std::vector<int16_t> ind(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        db_sda_define_by_pos(&st.sda, i + 1, &row[static_cast<size_t>(i)], 8, INT,
                             &ind[static_cast<size_t>(i)], nullptr, nullptr);
    // The execute already brings the first row, so the loop stores before it fetches again. Code
    // 1403 is Oracle's "no data found", the normal end of the rows or an empty result, and is
    // turned into 0; other codes are passed on.
    int r = db_sda_execute_and_fetch(&st.sda, 1);
    while (r == 0) {
        out.push_back(row);
        r = db_sda_fetch(&st.sda, 1);
    }
    *rc = r == 1403 ? 0 : r;
    return out;
}

} // namespace

// Runs the archiving filter for the six states of the tree, once with literals and once with
// binds, and compares the rows with the model. This checks that the extra row address does not
// change which rows a state sees.
TEST(ArchiveFilter, EveryStateReadsTheRowsTheReplayedEditsLeave) {
    ArchiveTestInstance in;
    NEED_INSTANCE(in);
    const ArchiveTestModel model;
    archiveTestMakeVersionedTable(in, model);
    // Registered columns of which none asks for the row address: the
    // archiving filter carries it all the same.
    in.get()->server_link.CB_registered_column_get_list =
        reinterpret_cast<DB_ServerCallback>(&plainColumns);
    in.get()->server_link.CB_registered_column_free_list =
        reinterpret_cast<DB_ServerCallback>(&archiveTestFreeColumns);
    for (const TreeState& t : kArchiveTestTree)
        for (int binds : {0, 1}) {
            SCOPED_TRACE("state " + std::to_string(t.id) + (binds ? ", binds" : ", literals"));
            // The base state is given an empty ancestor list, since there is nothing above it.
            const ArchiveTestState state(t.id, t.lineage_name,
                                         t.id == 0 ? std::vector<int64_t>{}
                                                   : archiveTestAncestorsOf(t.id));
            WCHAR* lineage = nullptr;
            ASSERT_EQ(DB_state_lineage_string(in.get(), &state.info, nullptr, 7, &lineage, binds, 0,
                                              DB_LINEAGE_SOURCE),
                      0);
            // The selection takes its own copy of the lineage text, which is why the text can be
            // freed on the next line.
            ArchiveTestSelection s(2, S(lineage), t.id, t.lineage_name);
            std::free(lineage);
            s.onTable(W(in.user.c_str()), u"ROADS", 7);
            s.entry.registered_columns = 1;
            // A stream without a layer makes the filter write its own closing line, so the text is
            // complete and can stand directly after FROM in the query below.
            _DB_StreamRecord stream{};
            WCHAR* text = nullptr;
            ASSERT_EQ(db_make_archiving_state_select_clause(
                          in.get(), &stream, &s.sel, nullptr, s.table.c_str(),
                          W(in.user.c_str()).c_str(), 0, 0, &text, 0, nullptr),
                      0);
            const std::u16string filter = S(text);
            std::free(text);
            EXPECT_NE(filter.find(u"a.rowid union_rowid"), std::u16string::npos);
            // The business columns, as the history's fill selects them (the
            // state id stands twice in the list and is not selected by name).
            int rc = 0;
            const auto got = runQuery(
                in.get(), u"SELECT OBJECTID, VAL FROM " + filter, 2,
                {{0, ":source_state_id", t.id}, {0, ":source_lineage_name", t.lineage_name}}, &rc);
            ASSERT_EQ(rc, 0) << oradrv::toUtf8(filter);
            using Pair = std::pair<int64_t, int64_t>; // row id, value
            // The rows are collected in a multiset so that duplicates survive. Comparing them as a
            // set shows wrong or missing rows, and comparing the sizes shows a row returned by
            // both branches. State 2, for example, must give (1, 102), (2, 202), (3, 300), (4,
            // 400) and (5, 500), each once.
            std::multiset<Pair> rows;
            for (const auto& r : got)
                rows.emplace(r[0], r[1]);
            std::set<Pair> expected;
            for (const Row& r : model.rowsOf(t.id))
                expected.emplace(std::get<0>(r), std::get<1>(r));
            EXPECT_EQ(std::set<Pair>(rows.begin(), rows.end()), expected);
            EXPECT_EQ(rows.size(), expected.size()) << "a row read twice";
        }
    db_state_select_release(in.get());
}

// Runs kinds 1 and 2 over several spans of a lineage and compares them with summaries counted
// directly from the model's adds and deletes.
TEST(ArchivePredefined, SummariesOfALineageSpanOnTheCluster) {
    ArchiveTestInstance in;
    NEED_INSTANCE(in);
    const ArchiveTestModel model;
    archiveTestMakeVersionedTable(in, model);
    const ZE_REGINFO roads =
        archiveTestRegistration(7, W(in.user.c_str()).c_str(), u"ROADS", u"OBJECTID");
    const auto lineages = lineagesOf();
    struct Span {
        int64_t name, low, high;
    };
    // The spans exclude their low end and include the high one. (1, 2] of lineage 1 holds state 2
    // alone, (2, 5] holds just 5 because 3 and 4 are of other lineages, (0, 3] of lineage 3 holds
    // 1 and 3, and (5, 9] is empty, so both queries must return no rows.
    for (const Span& span : {Span{1, 0, 5}, Span{1, 1, 2}, Span{1, 2, 5}, Span{3, 0, 3},
                             Span{4, 0, 4}, Span{1, 5, 9}}) {
        SCOPED_TRACE("lineage " + std::to_string(span.name) + " (" + std::to_string(span.low) +
                     ", " + std::to_string(span.high) + "]");
        auto inSpan = [&](int64_t state) {
            return lineages.count({span.name, state}) != 0 && state > span.low &&
                   state <= span.high;
        };
        // The references: per row id, the count and the lowest and highest state.
        std::map<int64_t, std::vector<int64_t>> addsRef, deletesRef;
        // A new row starts with count 0 and the current state as both lowest and highest; the
        // lines below then treat first and later entries alike. A row met in states 1, 2 and 5
        // ends as {row, 3, 1, 5}, the column order of the query.
        auto note = [](std::map<int64_t, std::vector<int64_t>>& ref, int64_t row, int64_t at) {
            auto [it, fresh] = ref.try_emplace(row, std::vector<int64_t>{row, 0, at, at});
            ++it->second[1];
            it->second[2] = std::min(it->second[2], at);
            it->second[3] = std::max(it->second[3], at);
        };
        for (const Row& a : model.adds)
            if (inSpan(std::get<2>(a)))
                note(addsRef, std::get<0>(a), std::get<2>(a));
        // The deleting state decides whether an entry lies in the span, as the query filters on
        // DELETED_AT and not on the state of the version that was removed.
        for (const auto& d : model.deletes)
            if (inSpan(std::get<2>(d)))
                note(deletesRef, std::get<1>(d), std::get<2>(d));
        for (int kind : {1, 2}) {
            WCHAR* text = nullptr;
            ASSERT_EQ(DB_registered_table_make_predefined_query(in.get(), nullptr, &roads, nullptr,
                                                                kind, &text),
                      0);
            const std::u16string sql = S(text);
            std::free(text);
            int rc = 0;
            // The positions follow the question marks of the template: lineage name, exclusive low
            // state, inclusive high state.
            const auto got = runQuery(
                in.get(), sql, 4,
                {{1, nullptr, span.name}, {2, nullptr, span.low}, {3, nullptr, span.high}}, &rc);
            ASSERT_EQ(rc, 0) << oradrv::toUtf8(sql);
            std::vector<std::vector<int64_t>> expected;
            for (const auto& [row, r] : kind == 1 ? addsRef : deletesRef)
                expected.push_back(r);
            EXPECT_EQ(got, expected) << "kind " << kind; // in row-id order
        }
    }
}

namespace {

// A DATE as the database gives it: century and year (each + 100), month,
// day, hour, minute and second (each + 1).
struct Day {
    int year, month, day;
};
// For 1 January 2021 the bytes are 120, 121, 1, 1, 1, 1, 1: 2021 / 100 + 100, 2021 % 100 + 100,
// the plain month and day, then midnight with one added to hour, minute and second. The end of a
// day is 24, 60, 60, which stands for 23:59:59.
void dateBytes(const Day& d, unsigned char* out, bool end_of_day = false) {
    out[0] = static_cast<unsigned char>(d.year / 100 + 100);
    out[1] = static_cast<unsigned char>(d.year % 100 + 100);
    out[2] = static_cast<unsigned char>(d.month);
    out[3] = static_cast<unsigned char>(d.day);
    out[4] = static_cast<unsigned char>(end_of_day ? 24 : 1);
    out[5] = static_cast<unsigned char>(end_of_day ? 60 : 1);
    out[6] = static_cast<unsigned char>(end_of_day ? 60 : 1);
}

// One version of a business row in the history table: from day, to day of
// January 2021, 0 for the far future (the current version).
struct Version {
    // A version ends on the day on which the next one of its row begins, so both dates carry the
    // same number there: row 1 runs 1 to 5, 5 to 9 and from 9 on.
    int32_t row;
    int from;
    int to;
};
// Chosen to meet the window borders: row 2 ends on day 4, where one window starts, row 4 ends on
// day 11 likewise, and row 3 changes on day 12, where that window ends. Row 5 has a current
// version alone and row 6 no current one.
const Version kHistory[] = {{1, 1, 5},  {1, 5, 9},   {1, 9, 0}, {2, 2, 4}, {3, 3, 12},
                            {3, 12, 0}, {4, 10, 11}, {5, 6, 0}, {6, 1, 2}, {6, 2, 3}};

// The day is padded to two digits, so 5 gives 2021-01-05. Day 0 becomes the last second of the
// year 9999, the date that marks a current version.
std::string dateText(int day) {
    return day == 0 ? "TO_DATE('9999-12-31 23:59:59','YYYY-MM-DD HH24:MI:SS')"
                    : "TO_DATE('2021-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                          "','YYYY-MM-DD')";
}

// A day as a comparable number, the far future last.
int order(int day) {
    // Without this mapping the 0 of a current version would sort before every real day, and the
    // latest to date of a row would come out wrong.
    return day == 0 ? 1000 : day;
}

} // namespace

// Kind 3 picks the rows that have a version beginning or ending in the window, then reports the
// first from date and the last to date over all versions of those rows, including versions outside
// the window.
TEST(ArchivePredefined, HistorySpanOfTheRowsValidInAWindow) {
    ArchiveTestInstance in;
    NEED_INSTANCE(in);
    const ArchiveTestModel model;
    archiveTestMakeVersionedTable(in, model);
    int next = 1;
    for (const Version& v : kHistory)
        ASSERT_EQ(in.as("INSERT INTO ROADS_H VALUES (" + std::to_string(v.row) + ", " +
                        std::to_string(v.row * 100) + ", " + dateText(v.from) + ", " +
                        dateText(v.to) + ", " + std::to_string(next++) + ")"),
                  0);
    const ZE_REGINFO history =
        archiveTestRegistration(8, W(in.user.c_str()).c_str(), u"ROADS_H", u"H_ROW_ID");
    const _ZE_ArchiveInfo archive = archiveInfo(in.name("ROADS").c_str(), u"FROM_T", u"TO_T");
    WCHAR* text = nullptr;
    ASSERT_EQ(
        DB_registered_table_make_predefined_query(in.get(), nullptr, &history, &archive, 3, &text),
        0);
    const std::u16string sql = S(text);
    std::free(text);
    // The span's dates come back as DATE bytes; compare their days.
    for (auto [low, high] : {std::pair<int, int>{0, 31}, {4, 9}, {2, 3}, {11, 12}, {20, 25}}) {
        SCOPED_TRACE("window (" + std::to_string(low) + ", " + std::to_string(high) + "]");
        // The reference: the rows with a version that began or ended in the window.
        std::map<int32_t, std::pair<int, int>> expected;
        for (const Version& v : kHistory) {
            // The same half-open test as in the statement. In the window (4, 9] row 1 is hit by
            // its change on day 5 and row 5 by its start on day 6, whereas row 2, which ended on
            // day 4, is not. A to day of 0 is the far future and lies in no window.
            const bool hit =
                (v.from > low && v.from <= high) || (v.to != 0 && v.to > low && v.to <= high);
            if (hit)
                expected[v.row] = {0, 0};
        }
        // The first from date and the last to date of each row (0 the far future).
        for (auto& [row, span] : expected) {
            // Minus one means that nothing has been seen yet; 0 cannot serve for that, because it
            // is a real to value. The loop goes over all versions of the row, so row 1 in the
            // window (4, 9] still gets 1 January as its first date and the far future as its last.
            int first = -1, last = -1;
            for (const Version& v : kHistory) {
                if (v.row != row)
                    continue;
                if (first == -1 || v.from < first)
                    first = v.from;
                if (last == -1 || order(v.to) > order(last))
                    last = v.to;
            }
            span = {first, last};
        }
        // The four binds are low and high for the from date, then low and high for the to date.
        // Even indexes therefore take the low end and odd ones the high end, and just the day byte
        // differs from midnight of 1 January. The 1 used for a low end of 0 is a stand-by value
        // that is overwritten below.
        std::vector<ArchiveTestBind> binds(4);
        for (int i = 0; i < 4; ++i) {
            binds[static_cast<size_t>(i)].position = i + 1;
            binds[static_cast<size_t>(i)].date = true;
            dateBytes({2021, 1, 1}, binds[static_cast<size_t>(i)].bytes);
            binds[static_cast<size_t>(i)].bytes[3] =
                static_cast<unsigned char>(i % 2 == 0 ? (low == 0 ? 1 : low) : high);
        }
        // A low end of 0 stands for the last day of December.
        if (low == 0)
            for (int i : {0, 2})
                dateBytes({2020, 12, 31}, binds[static_cast<size_t>(i)].bytes);
        // Fetch the row id and the two dates as text for a readable compare.
        std::u16string query = u"SELECT ZEL_ROW_ID, TO_NUMBER(TO_CHAR(MIN_FROM_DATE, 'YYYYMMDD')), "
                               u"TO_NUMBER(TO_CHAR(MAX_TO_DATE, 'YYYYMMDD')) FROM (" +
                               sql + u") ORDER BY 1";
        int rc = 0;
        const auto got = runQuery(in.get(), query, 3, binds, &rc);
        ASSERT_EQ(rc, 0) << oradrv::toUtf8(query);
        std::vector<std::vector<int64_t>> want;
        // Dates are compared as numbers of the form YYYYMMDD: day 5 is 20210100 + 5 = 20210105,
        // and a current version is 99991231. The map gives the rows in ascending order, matching
        // the ORDER BY around the query.
        for (const auto& [row, span] : expected)
            want.push_back(
                {row, 20210100 + span.first, span.second == 0 ? 99991231 : 20210100 + span.second});
        EXPECT_EQ(got, want);
    }
}

// Follows one archive definition through its life: insert, refused second insert, reading by
// either registration, refused inputs, delete. The tables are linked by ids 7 and 8, which the
// helper has put into the registry.
TEST(ArchiveDefinitions, WrittenReadByEitherRegistrationAndDeleted) {
    ArchiveTestInstance in;
    NEED_INSTANCE(in);
    const ArchiveTestModel model;
    archiveTestMakeVersionedTable(in, model);
    // The table name stays empty because the insert identifies both tables by their registration
    // ids; the description contributes the date names.
    _ZE_ArchiveInfo info = archiveInfo(u"", u"FROM_T", u"TO_T");
    ASSERT_EQ(DB_sp_archive_def_insert(in.get(), 7, 8, 1600000000u, &info), 0);
    EXPECT_EQ(in.rows("SELECT archiving_regid, history_regid, from_date, to_date, archive_date, "
                      "archive_flags FROM " +
                      in.role + ".zel_archives"),
              (std::vector<std::string>{"7|8|FROM_T|TO_T|1600000000|0"}));
    // A second archive of the same table is refused by the table's key.
    EXPECT_NE(DB_sp_archive_def_insert(in.get(), 7, 8, 1600000001u, &info), 0);
    // Ends the transaction of the refused insert before the reads below use the same connection.
    db_transaction_commit(in.get());

    // An id of 0 leaves that side out. The last pair shows that the archiving id decides when both
    // are given: no history table has id 99, and the archive is found all the same.
    for (auto [archiving, history] : {std::pair<int32_t, int32_t>{7, 0}, {0, 8}, {7, 99}}) {
        SCOPED_TRACE("by " + std::to_string(archiving) + ", " + std::to_string(history));
        // Starting from the text "stale" proves that the call fills in the table and date names
        // itself instead of leaving what was there.
        _ZE_ArchiveInfo got = archiveInfo(u"stale", u"stale", u"stale");
        ASSERT_EQ(DB_archive_get_info(in.get(), archiving, history, &got), 0);
        EXPECT_EQ(S(got.archiving_table), in.name("ROADS"));
        EXPECT_EQ(S(got.history_table), in.name("ROADS_H"));
        EXPECT_EQ(S(got.from_date_name), u"FROM_T");
        EXPECT_EQ(S(got.to_date_name), u"TO_T");
        EXPECT_EQ(S(got.rowid_column), u"H_ROW_ID");
        EXPECT_EQ(got.start_time, 1600000000);
        EXPECT_EQ(got.archive_flags, 0);
        EXPECT_TRUE(db_archive_info_ok(&got));
    }
    // No archive by these ids; an untagged description is refused unread.
    _ZE_ArchiveInfo none = archiveInfo(u"", u"", u"");
    // The ids are valid but on the wrong side: 7 is no history table and 8 is no archiving table,
    // so neither finds the archive.
    EXPECT_EQ(DB_archive_get_info(in.get(), 0, 7, &none), -414);
    EXPECT_EQ(DB_archive_get_info(in.get(), 8, 0, &none), -414);
    // An archive for id 7 does exist at this point, so -437 instead of success can come from the
    // tag alone.
    std::memcpy(none.tag, "cRa", 4);
    EXPECT_EQ(DB_archive_get_info(in.get(), 7, 0, &none), -437);
    EXPECT_EQ(DB_sp_archive_def_insert(in.get(), 7, 8, 1, &none), -437);

    ASSERT_EQ(DB_archive_delete(in.get(), 7), 0) << oradrv::toUtf8(in.get()->xerr.err_msg1) << " "
                                                 << oradrv::toUtf8(in.get()->xerr.err_msg2);
    db_transaction_commit(in.get());
    EXPECT_TRUE(in.rows("SELECT archiving_regid FROM " + in.role + ".zel_archives").empty());
    _ZE_ArchiveInfo gone = archiveInfo(u"", u"", u"");
    EXPECT_EQ(DB_archive_get_info(in.get(), 7, 0, &gone), -414);
    // Deleting what is not there again is no failure.
    EXPECT_EQ(DB_archive_delete(in.get(), 7), 0);
}

namespace {

// The states of the tree in STATES (the base state is the instance's own).
void addStates(ArchiveTestInstance& in) {
    // The array lists a parent before its children, and the rows are inserted in that order, so a
    // state's parent is in the table when the state arrives.
    for (const TreeState& s : kArchiveTestTree) {
        if (s.id == 0)
            continue;
        ASSERT_EQ(in.as("INSERT INTO STATES (state_id, owner, creation_time, closing_time, "
                        "parent_state_id, lineage_name) VALUES (" +
                        std::to_string(s.id) + ", '" + in.user + "', SYSDATE, SYSDATE, " +
                        std::to_string(s.parent) + ", " + std::to_string(s.lineage_name) + ")"),
                  0);
    }
}

// The history table's registration as the server makes it: its row in
// TABLE_REGISTRY and the row-id column it adds to the table.
ZE_REGINFO registerHistory(ArchiveTestInstance& in, LONG id, const char* table) {
    // The registration is written by hand in place of the server. The flags in the row, 1048578,
    // and the 0x100002 put on the returned record are the same number and have to be changed
    // together.
    EXPECT_EQ(in.as("INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, "
                    "rowid_column, object_flags, registration_date, config_keyword, minimum_id) "
                    "VALUES (" +
                    std::to_string(id) + ", '" + table + "', '" + in.user +
                    "', 'H_ROW_ID', 1048578, 0, 'DEFAULTS', 1)"),
              0);
    // A NOT NULL column without a default can be added to an empty table only, so this must run
    // after the history table is created and before it is filled.
    EXPECT_EQ(in.as(std::string("ALTER TABLE ") + table + " ADD (h_row_id INTEGER NOT NULL)"), 0);
    ZE_REGINFO reg =
        archiveTestRegistration(id, W(in.user.c_str()).c_str(), W(table).c_str(), u"H_ROW_ID");
    reg.flags = 0x100002;
    return reg;
}

} // namespace

// Takes a history table through creation, filling, description and deletion, then does it again
// under another name to check the start time. The order is fixed: create, register the history,
// fill.
TEST(ArchiveHistory, CreatedFilledFromAStateDescribedAndDeleted) {
    ArchiveTestInstance in;
    NEED_INSTANCE(in);
    const ArchiveTestModel model;
    archiveTestMakeVersionedTable(in, model);
    // The fill looks up the state it is to read from; for a state that does not exist it must
    // return -172, as the check with 77 at the end shows.
    addStates(in);
    // The indexes and the check constraint have to be on the business table before the history is
    // created, as the later checks look at which of them are carried over: the index on val is,
    // the unique one on the row id is not, and the constraint is.
    ASSERT_EQ(in.as("CREATE INDEX ROADS_VAL_IX ON ROADS (val)"), 0);
    ASSERT_EQ(in.as("CREATE UNIQUE INDEX R7_ZEL_ROWID_UK ON ROADS (objectid)"), 0);
    ASSERT_EQ(in.as("ALTER TABLE ROADS ADD CHECK (val >= 0)"), 0);
    ZE_REGINFO roads =
        archiveTestRegistration(7, W(in.user.c_str()).c_str(), u"ROADS", u"OBJECTID");
    // No storage keyword: the instance keeps no DBTUNE table.
    roads.flags = 0x8 | DB_REG_ROWID_BY_ENGINE;

    // The history table: the business columns, the row ids NOT NULL, the two dates.
    ASSERT_EQ(DB_archive_create_history(in.get(), &roads, in.name("ROADS_HIST").c_str(), u"FROM_T",
                                        u"TO_T"),
              0)
        << oradrv::toUtf8(in.get()->xerr.err_msg1) << " "
        << oradrv::toUtf8(in.get()->xerr.err_msg2);
    const std::string schema = in.role;
    EXPECT_EQ(in.rows("SELECT column_name, data_type, is_nullable FROM information_schema.columns "
                      "WHERE table_schema = '" +
                      schema + "' AND table_name = 'roads_hist' ORDER BY ordinal_position"),
              (std::vector<std::string>{"objectid|numeric|NO", "val|numeric|YES",
                                        "from_t|timestamp without time zone|NO",
                                        "to_t|timestamp without time zone|NO"}));
    // The value index comes along under its "_h" name; the row-id index does not.
    EXPECT_EQ(in.rows("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = '" + schema +
                      "' AND tablename = 'roads_hist' ORDER BY 1"),
              (std::vector<std::string>{"roads_val_ix_h"}));
    // A second history table of that name is refused.
    EXPECT_EQ(DB_archive_create_history(in.get(), &roads, in.name("ROADS_HIST").c_str(), u"FROM_T",
                                        u"TO_T"),
              -62);
    // Names that are no names, a registration of another database, raster
    // and XML columns.
    EXPECT_EQ(DB_archive_create_history(in.get(), &roads, in.name("ROADS_H2").c_str(), u"FROM T",
                                        u"TO_T"),
              -322);
    ZE_REGINFO other = roads;
    ZES_wstrcpy(other.database, u"elsewhere");
    in.get()->server_link.database_name = nullptr;
    std::u16string here = u"here";
    // The server link borrows the buffer of this string, so the pointer is taken back to null
    // after the one call that needs it. With a name set, a registration for a different database
    // must be refused with -162.
    in.get()->server_link.database_name = here.data();
    EXPECT_EQ(DB_archive_create_history(in.get(), &other, in.name("ROADS_H2").c_str(), u"FROM_T",
                                        u"TO_T"),
              -162);
    in.get()->server_link.database_name = nullptr;

    // Filled from state 2 with a start time in the past: every row of the
    // state, current from that time on, with history row ids 1, 2, ...
    const ZE_REGINFO history = registerHistory(in, 9, "ROADS_HIST");
    // Lists the business columns alone. The two dates and the history row id are not among them
    // and are supplied by the fill.
    ZE_COLUMN_DEFW columns[2] = {};
    ZES_wstrcpy(columns[0].column_name, u"OBJECTID");
    ZES_wstrcpy(columns[1].column_name, u"VAL");
    _ZE_ArchiveInfo info = archiveInfo(u"", u"FROM_T", u"TO_T");
    info.start_time = 1600000000;
    // The 2 after the connection is the number of columns, the last 2 is the state.
    ASSERT_EQ(DB_archive_init_history(in.get(), 2, columns, &roads, &history, &info, 2), 0)
        << oradrv::toUtf8(in.get()->xerr.err_msg1) << " "
        << oradrv::toUtf8(in.get()->xerr.err_msg2);
    // The state's rows must all appear with the same start time and the far-future end, for
    // example "1|102|1600000000|9999-12-31 23:59:59" for row 1.
    std::vector<std::string> expected;
    for (const Row& r : model.rowsOf(2))
        expected.push_back(std::to_string(std::get<0>(r)) + "|" + std::to_string(std::get<1>(r)) +
                           "|" + std::to_string(1600000000) + "|9999-12-31 23:59:59");
    // The column holds a local time without a zone. Reading it in the session's zone turns it into
    // seconds since 1970, which can be compared with the start time that was passed in.
    EXPECT_EQ(in.rows("SELECT objectid, val, extract(epoch FROM from_t AT TIME ZONE "
                      "current_setting('TimeZone'))::bigint, to_char(to_t, 'YYYY-MM-DD "
                      "HH24:MI:SS') FROM " +
                      schema + ".roads_hist ORDER BY objectid"),
              expected);
    // As many different ids as rows, with 1 as the lowest and the row count as the highest, means
    // that the ids are exactly 1 to n without gap or repeat.
    EXPECT_EQ(in.rows("SELECT count(DISTINCT h_row_id), min(h_row_id), max(h_row_id) FROM " +
                      schema + ".roads_hist"),
              (std::vector<std::string>{std::to_string(expected.size()) + "|1|" +
                                        std::to_string(expected.size())}));
    // Two more indexes than after the creation: the fill has added one on the history row id and
    // one on the to date, both named after the history's registration id 9.
    EXPECT_EQ(in.rows("SELECT lower(indexname) FROM pg_indexes WHERE schemaname = '" + schema +
                      "' AND tablename = 'roads_hist' ORDER BY 1"),
              (std::vector<std::string>{"h9_zel_rowid_idx", "r9_zel_todate", "roads_val_ix_h"}));
    // The business table's check constraint holds for the history too.
    EXPECT_NE(in.as("INSERT INTO ROADS_HIST VALUES (77, -1, SYSDATE, SYSDATE, 98)"), 0);
    // The same row with a valid value goes in, which shows that the insert before it failed on the
    // value -1 and not on another column.
    EXPECT_EQ(in.as("INSERT INTO ROADS_HIST VALUES (77, 1, SYSDATE, SYSDATE, 98)"), 0);
    // One current version per business row.
    EXPECT_NE(in.as("INSERT INTO ROADS_HIST VALUES (1, 7, SYSDATE, TO_DATE('9999-12-31 "
                    "23:59:59','YYYY-MM-DD HH24:MI:SS'), 99)"),
              0);
    // The archive is described by either registration.
    _ZE_ArchiveInfo got = archiveInfo(u"", u"", u"");
    ASSERT_EQ(DB_archive_get_info(in.get(), 0, 9, &got), 0);
    EXPECT_EQ(S(got.archiving_table), in.name("ROADS"));
    EXPECT_EQ(S(got.history_table), in.name("ROADS_HIST"));
    EXPECT_EQ(S(got.rowid_column), u"H_ROW_ID");
    EXPECT_EQ(got.start_time, 1600000000);
    // Removes the definition so that ROADS can be archived a second time below; the table's key
    // would refuse another entry for registration 7.
    ASSERT_EQ(DB_archive_delete(in.get(), 7), 0);
    db_transaction_commit(in.get());
    EXPECT_EQ(DB_archive_get_info(in.get(), 7, 0, &got), -414);

    // A start time in the future is ignored: the database's time is used.
    ASSERT_EQ(DB_archive_create_history(in.get(), &roads, in.name("ROADS_HIST2").c_str(), u"FROM_T",
                                        u"TO_T"),
              0);
    const ZE_REGINFO history2 = registerHistory(in, 10, "ROADS_HIST2");
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    // One year ahead of the clock. The description is reused from the first fill, so its date
    // names still apply.
    info.start_time = before + 86400 * 365;
    ASSERT_EQ(DB_archive_init_history(in.get(), 2, columns, &roads, &history2, &info, 5), 0);
    ASSERT_EQ(DB_archive_get_info(in.get(), 7, 0, &got), 0);
    // The accepted range is wide because the test's clock and the database's may differ a little
    // and the fill takes time; a start time taken over from the description would be far outside
    // it.
    EXPECT_GE(got.start_time, before - 5);
    EXPECT_LE(got.start_time, before + 60);
    EXPECT_EQ(in.rows("SELECT count(*) FROM " + schema + ".roads_hist2"),
              (std::vector<std::string>{std::to_string(model.rowsOf(5).size())}));
    // A state that does not exist, an untagged description.
    EXPECT_EQ(DB_archive_init_history(in.get(), 2, columns, &roads, &history2, &info, 77), -172);
    // State 5 exists and was filled from above, so the code can be put down to the broken tag.
    std::memcpy(info.tag, "cRa", 4);
    EXPECT_EQ(DB_archive_init_history(in.get(), 2, columns, &roads, &history2, &info, 5), -437);
}

namespace {

// The archive the server's look-up answers for the archiving table.
std::u16string gHistoryTable;
// The look-up is a plain function pointer and cannot carry data of its own, so the history table's
// name, which contains the process id, reaches it through a global. It answers with the same
// archive whatever table is asked for, so the name must be set before the layer calls it.
int findArchive(void*, const WCHAR*, const WCHAR*, _ZE_ArchiveInfo* archive) {
    *archive = archiveInfo(u"", u"FROM_T", u"TO_T");
    ZES_wstrcpy(archive->history_table, gHistoryTable.c_str());
    return 0;
}

// One history version in the reference: row, value, from, to (0: current).
using HistoryRow = std::tuple<int64_t, int64_t, int64_t, int64_t>;

// The reference history after archiving the states from `from_state` (whose
// rows the history holds) to `to_state` at time `when`.
void archiveReference(std::multiset<HistoryRow>* history, const ArchiveTestModel& m,
                      int64_t from_state, int64_t to_state, int64_t when) {
    // Both states must be in the model, as at throws otherwise. The history passed in has to match
    // from_state: a row that still exists in to_state must also be found in the old state, because
    // its entry is dereferenced in the comparison below.
    const auto& old = m.seen.at(from_state);
    const auto& now = m.seen.at(to_state);
    std::multiset<HistoryRow> out;
    // First pass: current versions whose row was changed or removed are closed at the archiving
    // time, while closed versions and unchanged rows are copied as they are. For states 0 to 2,
    // row 1 turns from (1, 100, t0, 0) into (1, 100, t0, when).
    for (const HistoryRow& h : *history) {
        const int64_t row = std::get<0>(h);
        auto o = old.find(static_cast<int32_t>(row));
        auto n = now.find(static_cast<int32_t>(row));
        const bool changed = n == now.end() || n->second != o->second;
        if (std::get<3>(h) == 0 && changed)
            out.emplace(row, std::get<1>(h), std::get<2>(h), when);
        else
            out.insert(h);
    }
    // Second pass: a row that is new or changed gets a fresh current version, such as (1, 102,
    // when, 0). Row 10, inserted in state 1 and deleted in state 2, is in neither end state and
    // leaves no trace.
    for (const auto& [row, v] : now) {
        auto o = old.find(row);
        if (o == old.end() || o->second != v)
            out.emplace(row, v.first, when, 0);
    }
    *history = out;
}

} // namespace

// Fills a history from the base state, archives lineage 1 in two steps and compares the whole
// history with the reference after each. The second step starts where the first ended, so an error
// in closing or adding versions would carry over and show again.
TEST(ArchiveHistory, ArchivingStatesClosesTheChangedRowsAndAddsTheirNewVersions) {
    ArchiveTestInstance in;
    NEED_INSTANCE(in);
    const ArchiveTestModel model;
    archiveTestMakeVersionedTable(in, model);
    addStates(in);
    ZE_REGINFO roads =
        archiveTestRegistration(7, W(in.user.c_str()).c_str(), u"ROADS", u"OBJECTID");
    roads.flags = 0x8 | DB_REG_ROWID_BY_ENGINE;
    ASSERT_EQ(DB_archive_create_history(in.get(), &roads, in.name("ROADS_HIST").c_str(), u"FROM_T",
                                        u"TO_T"),
              0);
    const ZE_REGINFO history = registerHistory(in, 9, "ROADS_HIST");
    ZE_COLUMN_DEFW columns[2] = {};
    ZES_wstrcpy(columns[0].column_name, u"OBJECTID");
    ZES_wstrcpy(columns[1].column_name, u"VAL");
    _ZE_ArchiveInfo info = archiveInfo(u"", u"FROM_T", u"TO_T");
    const int64_t t0 = 1600000000;
    info.start_time = t0;
    // The history holds the base state's rows.
    ASSERT_EQ(DB_archive_init_history(in.get(), 2, columns, &roads, &history, &info, 0), 0);
    std::multiset<HistoryRow> expected;
    for (const Row& r : model.rowsOf(0))
        expected.emplace(std::get<0>(r), std::get<1>(r), t0, 0);

    gHistoryTable = in.name("ROADS_HIST");
    // The archiving call is given the business table's registration and no history, so it finds
    // the history table through this look-up. The name is assigned first.
    in.get()->server_link.CB_archive_find = reinterpret_cast<DB_ServerCallback>(&findArchive);
    // Archive lineage 1 in two steps: states 1 and 2 (row 1 updated twice,
    // row 10 added and deleted again, row 2 deleted and added again), then 5.
    struct Step {
        int64_t start, state, when;
    };
    for (const Step& step : {Step{0, 2, t0 + 3600}, Step{2, 5, t0 + 7200}}) {
        SCOPED_TRACE("states (" + std::to_string(step.start) + ", " + std::to_string(step.state) +
                     "]");
        // Lineage name 1 can be fixed here because both end states, 2 and 5, belong to it.
        const ArchiveTestState state(step.state, 1, archiveTestAncestorsOf(step.state));
        _DB_ListSubquery lists[3] = {};
        // The archiving call takes three copies of the same sublineage condition. Each has its own
        // bind suffix, '1' to '3', so that their bind names stay apart.
        for (int i = 0; i < 3; ++i) {
            lists[i].bind_suffix = static_cast<char>('1' + i);
            lists[i].use_binds = 1;
            ASSERT_EQ(
                DB_state_partial_sublineage_subquery(in.get(), &state.info, step.start, &lists[i]),
                0);
        }
        const int rc = DB_registered_table_archive_table(in.get(), &roads,
                                                         static_cast<LONG>(step.when), lists);
        // The texts are freed before the result is asserted, so a failed call does not leak them
        // when the assertion leaves the test.
        for (auto& l : lists)
            std::free(l.sql);
        ASSERT_EQ(rc, 0) << oradrv::toUtf8(in.get()->xerr.err_msg1) << " "
                         << oradrv::toUtf8(in.get()->xerr.err_msg2);
        db_transaction_commit(in.get());
        // The reference is carried from step to step in the same way as the table. After the
        // second step it holds ten versions: four closed ones of rows 1 and 2, and current ones of
        // rows 1, 2, 3, 4, 5 and 11.
        archiveReference(&expected, model, step.start, step.state, step.when);
        std::multiset<HistoryRow> got;
        // The far-future date is turned into 0, the mark the reference uses for a current version;
        // the other times are read as seconds since 1970.
        for (const std::string& r :
             in.rows("SELECT objectid, val, extract(epoch FROM from_t AT TIME ZONE "
                     "current_setting('TimeZone'))::bigint, CASE WHEN to_t > DATE '9000-01-01' "
                     "THEN 0 ELSE extract(epoch FROM to_t AT TIME ZONE "
                     "current_setting('TimeZone'))::bigint END FROM " +
                     in.role + ".roads_hist")) {
            int64_t a = 0, b = 0, c = 0, d = 0;
            ASSERT_EQ(std::sscanf(r.c_str(), "%ld|%ld|%ld|%ld", &a, &b, &c, &d), 4) << r;
            got.emplace(a, b, c, d);
        }
        // Multisets make the comparison independent of the order in which the rows are read and
        // still notice a version that was written twice.
        EXPECT_EQ(got, expected);
        // Every history row has a row id of its own.
        EXPECT_EQ(
            in.rows("SELECT count(*) - count(DISTINCT h_row_id) FROM " + in.role + ".roads_hist"),
            (std::vector<std::string>{"0"}));
    }
    // Takes the test's look-up off the connection before the instance is closed.
    in.get()->server_link.CB_archive_find = nullptr;
}

// For query kinds 6 and 7 the standard filter hints at two indexes of D7 and the archiving filter
// at the first of them alone; for kinds 3 and 4 the two texts are equal.
TEST(ArchiveFilter, SinglePointSearchesNameTheDeletesTablesFirstIndexOnly) {
    Pretty env(false);
    ArchiveTestTextConn conn;
    _ZE_LayerRecord layer{};
    layer.layer_id = 4;
    layer.eflags = ZE_LAYER_STORAGE_BINARY;
    layer.grid[0] = 1000;
    ZES_wstrcpy(layer.owner, u"BOB");
    ZES_wstrcpy(layer.table, u"ROADS");
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    for (int kind : {3, 4, 6, 7}) {
        SCOPED_TRACE("query kind " + std::to_string(kind));
        DB_SearchState search{};
        search.query_type = kind;
        // The storage is given in the search as well as in the layer, and both must say binary to
        // describe one and the same layer.
        search.storage = ZE_LAYER_STORAGE_BINARY;
        _DB_StreamRecord stream{};
        stream.conn = conn.get();
        stream.layer = &layer;
        stream.search = &search;
        ArchiveTestSelection s(2, kLineage, 2, 1);
        // Unlike clauseText, this passes the layer and a stream with a search, which the index
        // hints depend on. It uses EXPECT because an ASSERT cannot return from a lambda that
        // yields a value.
        auto text = [&](Clause clause) {
            WCHAR* t = nullptr;
            const int rc = clause(conn.get(), &stream, &s.sel, &layer, s.table.c_str(), u"BOB", 0,
                                  0, &t, 0, nullptr);
            std::u16string out = S(t);
            std::free(t);
            EXPECT_EQ(rc, 0);
            return out;
        };
        const std::u16string standard = text(&db_make_state_select_clause);
        const std::u16string archiving = text(&db_make_archiving_state_select_clause);
        const bool points = kind == 6 || kind == 7;
        const std::u16string both = u"/*+ HASH_AJ INDEX(BOB.D7 D7_IDX1) INDEX(BOB.D7 D7_PK) */";
        const std::u16string first = u"/*+ HASH_AJ INDEX(BOB.D7 D7_IDX1) */";
        // The expected text differs from the standard one in the hint alone, so a change in any
        // other part of the archiving filter fails here too.
        EXPECT_EQ(archiving, points ? replaceAll(standard, both, first) : standard);
        // Without this check the comparison above would prove nothing for kinds 6 and 7 if the
        // standard text lacked the double hint, since the replacement would then change nothing.
        EXPECT_EQ(standard.find(both) != std::u16string::npos, points);
        EXPECT_EQ(archiving.find(both), std::u16string::npos);
    }
}
