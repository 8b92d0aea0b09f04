// The state-tree memory of a connection over the command loop: the states
// it created (their children counted for the side-branch test of trims),
// the cached copies that state reads are served from until the lineage
// changes, new edit states, states deleted with their rows in the
// multiversion tables, and the lineage lists as comma texts. Checked against
// the STATES, STATE_LINEAGES and delta-table rows of the instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "SvStateKit.h"
#include "SvTableServer.h"
#include "ZelClientEnv.h"
#include "dbstate_select.h"
#include "shared.h"
#include "svr_lineage.h"
#include "svr_state.h"
#include "svr_state_cache.h"
#include "svr_state_select.h"
#include "zelrecords_io.h"
#include "zelshape.h"

namespace svstatecache {
using namespace svstatekit;
using svtest::TableServer;
} // namespace svstatecache

using namespace svstatecache;

// Each state created here is recorded with its parent; a parent with two
// children created here is a side branch for trims until one of them is
// deleted, and the newest state becomes the connection's edit state with a
// fresh set of modified tables and a cached copy of its own.
TEST(SvStateCache, CreatedStatesAreRecordedAndCountTheirChildren) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    const int64_t a = st.closedChild(0, made);
    const int64_t lineage = lineageOf(a);
    EXPECT_EQ(S_any_side_branches(s.h, lineage, a, a + 1), 0);
    ZE_STATEINFO b, c;
    ASSERT_EQ(st.create(a, &b), 0);
    made.ids.push_back(b.state_id);
    EXPECT_EQ(S_any_side_branches(s.h, lineage, a, a + 1), 0);
    ASSERT_EQ(st.create(a, &c), 0);
    made.ids.push_back(c.state_id);

    // The records, newest first, with the counts of children made here.
    std::vector<std::string> records;
    for (const SvCreatedState* n = s.h->createdStates; n != nullptr; n = n->next)
        records.push_back(std::to_string(n->id) + "<" + std::to_string(n->parent) + ":" +
                          std::to_string(n->counter));
    EXPECT_EQ(records,
              (std::vector<std::string>{std::to_string(c.state_id) + "<" + std::to_string(a) + ":0",
                                        std::to_string(b.state_id) + "<" + std::to_string(a) + ":0",
                                        std::to_string(a) + "<0:2"}));
    EXPECT_EQ(S_any_side_branches(s.h, lineage, a, a + 1), 1);
    EXPECT_EQ(S_any_side_branches(s.h, lineage, a + 1, c.state_id + 1), 0);
    EXPECT_EQ(S_any_side_branches(s.h, lineage + 1000, a, a + 1), 0);

    // The newest state is the edit state, its copy cached by the creation.
    EXPECT_EQ(s.h->modifiedTablesState, c.state_id);
    ASSERT_NE(s.h->modifiedTables, nullptr);
    EXPECT_EQ(S_edit_state_table_marked(s.h, c.state_id, 7), 0);
    S_edit_state_mark_table(s.h, c.state_id, 7);
    S_edit_state_mark_table(s.h, b.state_id, 8); // not the edit state: nothing
    EXPECT_EQ(S_edit_state_table_marked(s.h, c.state_id, 7), 1);
    EXPECT_EQ(S_edit_state_table_marked(s.h, c.state_id, 8), 0);
    EXPECT_EQ(S_edit_state_table_marked(s.h, b.state_id, 7), 0);
    S_edit_state_mark_table(s.h, c.state_id, SV_EDIT_STATE_TABLE_BITS + 1); // outside: ignored
    ASSERT_NE(s.h->cachedState, nullptr);
    EXPECT_EQ(s.h->cachedState->state.state_id, c.state_id);
    EXPECT_EQ(s.h->cachedState->kind, SV_CACHED_BY_CREATION);

    // A child deleted: its parent is no side branch any more, and no copy
    // of it stays.
    ASSERT_EQ(st.one(ZEL_CMD_StateDelete, c.state_id), 0);
    EXPECT_EQ(stateOwner(c.state_id), "");
    EXPECT_EQ(S_any_side_branches(s.h, lineage, a, a + 1), 0);
    EXPECT_EQ(s.h->createdStates->id, b.state_id);
    EXPECT_EQ(s.h->cachedState->inUse, 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A cached copy serves reads until its lineage is stamped as changed by
// another connection; while this connection locks the state the copy serves
// whatever the stamp says. The base state is always read from the instance.
TEST(SvStateCache, CachedCopiesServeUntilTheirLineageChanges) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    ZE_STATEINFO a;
    ASSERT_EQ(st.create(0, &a), 0);
    made.ids.push_back(a.state_id);
    // The row goes behind the server's back: the cached copy still answers.
    const std::string an = std::to_string(a.state_id);
    ASSERT_TRUE(insttest::raw("UPDATE zel.states SET owner = 'ELSEWHERE' WHERE state_id = " + an));
    ZE_STATEINFO got;
    ASSERT_EQ(state_get(s.h, a.state_id, 1, &got), 0);
    EXPECT_EQ(std::u16string(got.owner), u"ZEL");
    ASSERT_NE(got.lineage, nullptr); // its own copy of the list
    EXPECT_NE(got.lineage, s.h->cachedState->state.lineage);
    std::free(got.lineage);

    // Locked here: the copy serves even after the lineage changed.
    ASSERT_EQ(st.lock(a.state_id, 2), 0);
    ASSERT_NO_FATAL_FAILURE(touchLineage(s.h, a.lineage_name, 30));
    ASSERT_EQ(state_get(s.h, a.state_id, 0, &got), 0);
    EXPECT_EQ(std::u16string(got.owner), u"ZEL");
    EXPECT_EQ(got.lineage, nullptr);
    ASSERT_EQ(st.one(ZEL_CMD_StateUnlock, a.state_id), 0);
    // Unlocked, the stamp is newer than the copy: the instance answers.
    ASSERT_EQ(state_get(s.h, a.state_id, 0, &got), 0);
    EXPECT_EQ(std::u16string(got.owner), u"ELSEWHERE");

    // The base state is never taken from a copy.
    s.h->cachedState->inUse = 1;
    s.h->cachedState->state.state_id = 0;
    s.h->cachedState->lineageTime = INT32_MAX;
    ZE_STATEINFO base;
    ASSERT_EQ(state_get(s.h, 0, 0, &base), 0);
    EXPECT_EQ(S_get_state_from_stream(s.h, 0, 0, &base, nullptr), 0);
    s.h->cachedState->inUse = 0;
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// Closing and opening a state keep its cached copies and stream filters
// current; deleting it or an ancestor empties them.
TEST(SvStateCache, RewrittenStatesRefreshTheirCopiesAndDeletedOnesEmptyThem) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    ZE_STATEINFO a;
    ASSERT_EQ(st.create(0, &a), 0);
    made.ids.push_back(a.state_id);
    const LONG stream = s.createStream();
    ASSERT_GT(stream, 0);
    _SV_StreamRecord* sr = nullptr;
    ASSERT_EQ(get_stream_handle(stream, s.h, &sr), 0);
    ASSERT_EQ(set_state(sr, a.state_id, 0, 0), 0);
    ASSERT_EQ(st.one(ZEL_CMD_StateClose, a.state_id), 0);
    EXPECT_NE(s.h->cachedState->state.closing_time, 0);
    EXPECT_NE(sr->states->filter[SV_FILTER_SOURCE].state.closing_time, 0);
    EXPECT_EQ(sr->states->filter[SV_FILTER_SOURCE].lineageTime, s.h->cachedState->lineageTime);
    ASSERT_EQ(st.one(ZEL_CMD_StateOpen, a.state_id), 0);
    EXPECT_EQ(s.h->cachedState->state.closing_time, 0);
    EXPECT_EQ(sr->states->filter[SV_FILTER_SOURCE].state.closing_time, 0);

    // Descendants of a state lose their copies and filters with it.
    S_remove_cached_state_descendent_filters(s.h, 0);
    EXPECT_EQ(s.h->cachedState->inUse, 0);
    EXPECT_EQ(sr->states->filter[SV_FILTER_SOURCE].active, 0);
    EXPECT_EQ(sr->stateId, 0);
    ASSERT_EQ(set_state(sr, a.state_id, 0, 0), 0);
    ASSERT_EQ(st.one(ZEL_CMD_StateDelete, a.state_id), 0);
    EXPECT_EQ(sr->states->filter[SV_FILTER_SOURCE].active, 0);
    EXPECT_EQ(sr->states->filter[SV_FILTER_SOURCE].state.state_id, -1);
    EXPECT_EQ(stateOwner(a.state_id), "");
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A new edit state continues a closed state's lineage; an open state is
// closed under it (its owner only); the new state is open, the user's, the
// connection's edit state and locked "Exclusive State" by this process.
TEST(SvStateCache, NewEditStatesGrowUnderTheGivenState) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    const int64_t a = st.closedChild(0, made);
    // A stream takes the first edit state's copy.
    ASSERT_GT(s.createStream(), 0);
    ZE_STATEINFO e;
    ASSERT_EQ(st.newEdit(a, &e), 0);
    made.ids.push_back(e.state_id);
    EXPECT_GT(e.state_id, a);
    EXPECT_EQ(stateOwner(e.state_id), "ZEL|open|" + std::to_string(a));
    EXPECT_EQ(s.h->modifiedTablesState, e.state_id);
    EXPECT_EQ(do_we_have_this_state_locked(s.h, e.state_id), 1);
    EXPECT_EQ(s.h->createdStates->id, e.state_id);
    EXPECT_EQ(s.h->createdStates->parent, a);
    ZE_STATEINFO read;
    ASSERT_EQ(state_get(s.h, e.state_id, 1, &read), 0);
    std::vector<ZE_INT64> ids;
    ASSERT_TRUE(S_lineage_ids(read.lineage, &ids));
    std::free(read.lineage);
    EXPECT_EQ(ids, (std::vector<ZE_INT64>{0, a}));

    // On the open edit state: it is closed, the next one grows under it.
    ZE_STATEINFO f;
    ASSERT_EQ(st.newEdit(e.state_id, &f), 0);
    made.ids.push_back(f.state_id);
    EXPECT_EQ(stateOwner(e.state_id), "ZEL|closed|" + std::to_string(a));
    EXPECT_EQ(stateOwner(f.state_id), "ZEL|open|" + std::to_string(e.state_id));
    // Its cached copy shows it closed: a child may be made under it.
    ASSERT_EQ(state_get(s.h, e.state_id, 0, &read), 0);
    EXPECT_NE(read.closing_time, 0);
    ZE_STATEINFO child;
    ASSERT_EQ(st.create(e.state_id, &child), 0);
    made.ids.push_back(child.state_id);

    // The new edit states opened a client transaction: it ends.
    EXPECT_EQ(s.call(ZEL_CMD_CommitTransaction), 0);
    ZE_STATEINFO open_one;
    ASSERT_EQ(st.create(a, &open_one), 0);
    made.ids.push_back(open_one.state_id);
    // Another user may not take over an open state of this one's, but may
    // take a closed one.
    {
        RoleServer alice("alice");
        ASSERT_TRUE(alice.opened);
        States as{alice};
        ZE_STATEINFO g;
        // (The edit states are this connection's, "Exclusive State".)
        EXPECT_EQ(as.newEdit(f.state_id, &g), -191);
        EXPECT_EQ(as.newEdit(open_one.state_id, &g), -25);
        EXPECT_EQ(stateOwner(open_one.state_id), "ZEL|open|" + std::to_string(a));
        ASSERT_EQ(as.newEdit(a, &g), 0);
        made.ids.push_back(g.state_id);
        EXPECT_EQ(stateOwner(g.state_id), "ALICE|open|" + std::to_string(a));
        EXPECT_EQ(as.newEdit(-5, &g), -172);
        EXPECT_EQ(alice.shutdown(), SV_EXIT_SHUTDOWN);
    }
    ZE_STATEINFO g;

    // A read-only server refuses.
    s.h->readOnly = 1;
    s.h->readOnlyStatus = -302;
    EXPECT_EQ(st.newEdit(a, &g), -302);
    EXPECT_EQ(st.one(ZEL_CMD_StateDelete, g.state_id), -302);
    s.h->readOnly = 0;
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// Deleting one state: the refusals (another owner, children, a version on
// it, a lock of another connection), then the state with its rows in the
// adds and deletes tables of the tables it modified; a table whose rows
// cannot be removed does not keep the state row.
TEST(SvStateCache, StatesAreDeletedWithTheirRowsAfterTheChecks) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    const int64_t a = st.closedChild(0, made);
    const int64_t b = st.closedChild(a, made);
    EXPECT_EQ(st.one(ZEL_CMD_StateDelete, a), -175);
    EXPECT_EQ(stateOwner(a), "ZEL|closed|0");
    const int64_t alien = rawState(b + 100, b, "ZEL", false, made);
    ASSERT_TRUE(insttest::raw("UPDATE zel.versions SET state_id = " + std::to_string(alien) +
                              " WHERE name = 'DEFAULT'"));
    EXPECT_EQ(st.one(ZEL_CMD_StateDelete, alien), -179);
    ASSERT_TRUE(insttest::raw("UPDATE zel.versions SET state_id = 0 WHERE name = 'DEFAULT'"));
    EXPECT_EQ(st.one(ZEL_CMD_StateDelete, -5), -172);

    // Another user: not the owner; and while it holds the state, the
    // automatic lock conflicts.
    {
        RoleServer alice("alice");
        ASSERT_TRUE(alice.opened);
        States as{alice};
        EXPECT_EQ(as.one(ZEL_CMD_StateDelete, alien), -25);
        ASSERT_EQ(as.lock(alien, 3), 0);
        EXPECT_EQ(st.one(ZEL_CMD_StateDelete, alien), -191);
        EXPECT_EQ(stateOwner(alien), "ZEL|open|" + std::to_string(b));
        EXPECT_EQ(alice.shutdown(), SV_EXIT_SHUTDOWN);
    }

    // A multiversion table modified in the state: its rows of the state go.
    MvTable mv{s, u"sv_stc_mv", {}};
    ASSERT_NO_FATAL_FAILURE(mv.make());
    const std::string reg = mv.id;
    const std::string an = std::to_string(alien), bn = std::to_string(b);
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.a" + reg +
                              " (id, name, zel_state_id) VALUES (1, "
                              "'ash', " +
                              an + "), (2, 'oak', " + bn + ")"));
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.d" + reg +
                              " (deleted_at, zel_deletes_row_id, zel_state_id) VALUES (" + an +
                              ", 5, " + an + "), (" + bn + ", 6, " + bn + ")"));
    ASSERT_TRUE(
        insttest::raw("INSERT INTO zel.mvtables_modified VALUES (" + an + ", " + reg + ")"));
    ASSERT_EQ(st.one(ZEL_CMD_StateDelete, alien), 0);
    EXPECT_EQ(stateOwner(alien), "");
    EXPECT_EQ(one("SELECT string_agg(name, ',') FROM zel.a" + reg), "oak");
    EXPECT_EQ(one("SELECT string_agg(zel_deletes_row_id::text, ',') FROM zel.d" + reg), "6");
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.mvtables_modified WHERE state_id = " + an), "0");

    // The adds table gone: the state row is deleted all the same.
    const int64_t c = st.closedChild(b, made);
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.mvtables_modified VALUES (" + std::to_string(c) +
                              ", " + reg + ")"));
    ASSERT_TRUE(insttest::raw("ALTER TABLE zel.a" + reg + " RENAME TO sv_stc_gone"));
    EXPECT_EQ(st.one(ZEL_CMD_StateDelete, c), 0);
    EXPECT_EQ(stateOwner(c), "");
    ASSERT_TRUE(insttest::raw("ALTER TABLE zel.sv_stc_gone RENAME TO a" + reg));

    // A user without DELETE on a table modified in the state deletes
    // nothing of it.
    {
        ASSERT_TRUE(insttest::raw("GRANT SELECT ON zel.sv_stc_mv TO alice"));
        RoleServer alice("alice");
        ASSERT_TRUE(alice.opened);
        States as{alice};
        ZE_STATEINFO mine;
        ASSERT_EQ(as.create(b, &mine), 0);
        made.ids.push_back(mine.state_id);
        const std::string mn = std::to_string(mine.state_id);
        ASSERT_TRUE(insttest::raw("INSERT INTO zel.a" + reg +
                                  " (id, name, zel_state_id) VALUES (3, 'elm', " + mn + ")"));
        ASSERT_TRUE(
            insttest::raw("INSERT INTO zel.mvtables_modified VALUES (" + mn + ", " + reg + ")"));
        EXPECT_EQ(as.one(ZEL_CMD_StateDelete, mine.state_id), -25);
        EXPECT_EQ(stateOwner(mine.state_id), "ALICE|open|" + bn);
        EXPECT_EQ(
            one("SELECT string_agg(name, ',') FROM zel.a" + reg + " WHERE zel_state_id = " + mn),
            "elm");
        EXPECT_EQ(alice.shutdown(), SV_EXIT_SHUTDOWN);
    }
    mv.finish();
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// Lineage lists as comma texts: the ids in order, exactly sized; a negative
// id refused; the lineage from a start id (with the state itself), and the
// part of a lineage off another state's path.
TEST(SvStateCache, LineageListsBecomeCommaTexts) {
    struct ListCase {
        std::vector<int64_t> ids;
        int rc;
        std::u16string text;
    };
    const ListCase lists[] = {
        {{0}, 0, u"0"},
        {{9, 10}, 0, u"9,10"},
        {{5, 12, 40}, 0, u"5,12,40"},
        {{7, -1, 8}, -181, u""},
        {{9223372036854775807LL}, 0, u"9223372036854775807"},
    };
    for (const ListCase& c : lists) {
        WCHAR* text = nullptr;
        EXPECT_EQ(S_list_to_string(c.ids.data(), static_cast<int32_t>(c.ids.size()), &text), c.rc)
            << narrow(c.text);
        EXPECT_EQ(text != nullptr ? std::u16string(text) : u"", c.text);
        std::free(text);
    }

    // A state 9 whose lineage is 0, 3, 5 (a list as the records hold it).
    auto record = [](int64_t id, const std::vector<ZE_INT64>& lineage) {
        ZE_STATEINFO st;
        std::memset(&st, 0, sizeof st);
        st.state_id = id;
        unsigned char body[128];
        unsigned char* p = body;
        for (ZE_INT64 v : lineage)
            p = ZES_encode_varINT64(v, p);
        const LONG n = static_cast<LONG>(p - body);
        st.lineage = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n) + 8));
        unsigned char* q = ZES_encode_varLONG(n, st.lineage);
        std::memcpy(q, body, static_cast<size_t>(n));
        st.lineage_length = static_cast<LONG>(lineage.size());
        return st;
    };
    struct LineageCase {
        int64_t start;
        LONG self;
        int rc;
        std::u16string text;
    };
    ZE_STATEINFO nine = record(9, {0, 3, 5});
    const LineageCase lineages[] = {
        {0, 1, 0, u"0,3,5,9"}, {3, 1, 0, u"3,5,9"}, {5, 0, 0, u"5"}, {4, 1, -190, u""}};
    for (const LineageCase& c : lineages) {
        WCHAR* text = nullptr;
        EXPECT_EQ(S_state_lineage_string(&nine, c.start, c.self, &text), c.rc);
        EXPECT_EQ(text != nullptr ? std::u16string(text) : u"", c.text);
        std::free(text);
    }
    ZE_STATEINFO base = record(0, {});
    WCHAR* text = nullptr;
    ASSERT_EQ(S_state_lineage_string(&base, 4, 1, &text), 0);
    EXPECT_EQ(std::u16string(text), u"0");
    std::free(text);

    // Sublineages: 9 (0,3,5) against 7 (0,3,6) leaves 5,9; against 12
    // (0,3,5,9) nothing (9 lies on its path); 7 against 9 leaves 6,7.
    ZE_STATEINFO seven = record(7, {0, 3, 6}), twelve = record(12, {0, 3, 5, 9});
    struct SubCase {
        const ZE_STATEINFO* a;
        const ZE_STATEINFO* b;
        std::u16string text;
    };
    const SubCase subs[] = {{&nine, &seven, u"5,9"},
                            {&nine, &twelve, u""},
                            {&seven, &nine, u"6,7"},
                            {&twelve, &nine, u"12"},
                            {&base, &nine, u""}};
    for (const SubCase& c : subs) {
        text = nullptr;
        EXPECT_EQ(S_state_sublineage_string(c.a, c.b, &text), 0);
        EXPECT_EQ(text != nullptr ? std::u16string(text) : u"", c.text);
        std::free(text);
    }
    for (ZE_STATEINFO* st : {&nine, &base, &seven, &twelve})
        std::free(st->lineage);
}
