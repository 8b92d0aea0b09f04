// The state filters of a stream and the state selection of its queries:
// which state a stream reads through after StreamSetState (the DEFAULT
// version's when none was named), the automatic locks held around an
// operation, the read and write refusals, the selection built for a query
// over a multiversion table, and the rows such a query returns in the
// DEFAULT version's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SvStateKit.h"
#include "SvTableServer.h"
#include "dbstate_select.h"
#include "shared.h"
#include "svr_state.h"
#include "svr_state_cache.h"
#include "svr_state_select.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zelrecords_io.h"
#include "zelstrmbuf.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace svstateselect {

using namespace svstatekit;
using svtest::TableServer;

// StreamSetState as a client of the current release sends it.
LONG setState(svtest::LoopOver& s, LONG stream, int64_t source, int64_t differences, LONG type) {
    s.op(ZEL_CMD_StreamSetState);
    s.lng(stream);
    EXPECT_EQ(CH_write_int64(s.client, source), 0);
    EXPECT_EQ(CH_write_int64(s.client, differences), 0);
    s.lng(type);
    return s.status();
}

// The DEFAULT version moved to a state through the server.
LONG moveDefault(svtest::LoopOver& s, int64_t state) {
    s.op(ZEL_CMD_VersionGet);
    s.str(u"DEFAULT");
    if (s.status() != 0)
        return -1;
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    EXPECT_EQ(CH_read_version(s.client, &v), 0);
    s.op(ZEL_CMD_VersionChangeState);
    EXPECT_EQ(CH_write_version(s.client, &v), 0);
    EXPECT_EQ(CH_write_int64(s.client, state), 0);
    return s.status();
}

_SV_StreamRecord* streamOf(TableServer& s, LONG id) {
    _SV_StreamRecord* sr = nullptr;
    EXPECT_EQ(get_stream_handle(id, s.h, &sr), 0);
    return sr;
}

// The kinds of lock this process holds on a state ("" none).
std::string localLocks(srvr_info* h, int64_t state) {
    struct Scan {
        int64_t state;
        std::string kinds;
    } scan{state, ""};
    SM_state_locks_scan_local(
        h->sharedState,
        [](SM_StateLock* lock, void* arg) {
            auto* sc = static_cast<Scan*>(arg);
            if (lock->state_id == sc->state)
                sc->kinds += std::to_string(lock->code);
            return 1;
        },
        &scan);
    return scan.kinds;
}

std::u16string text(const WCHAR* t) {
    return t != nullptr ? std::u16string(t) : u"-";
}

} // namespace svstateselect

using namespace svstateselect;

// StreamSetState names the states a stream reads: an explicit state (its
// lineage kept), the DEFAULT version's (-2), a differences state with a
// type; a type outside 0 to 11 and a missing state are refused and leave
// the filters as they were; naming the differences state as the source
// swaps the two without reading them again.
TEST(SvStateSelect, StreamSetStateNamesTheStatesAStreamReads) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    const int64_t a = st.closedChild(0, made);
    ZE_STATEINFO b;
    ASSERT_EQ(st.create(a, &b), 0);
    made.ids.push_back(b.state_id);
    const LONG id = s.createStream();
    ASSERT_GT(id, 0);
    _SV_StreamRecord* sr = streamOf(s, id);
    ASSERT_NE(sr, nullptr);

    ASSERT_EQ(setState(s, id, a, -1, 0), 0);
    const SvStateFilter* source = &sr->states->filter[SV_FILTER_SOURCE];
    const SvStateFilter* diff = &sr->states->filter[SV_FILTER_DIFFERENCES];
    EXPECT_EQ(source->state.state_id, a);
    EXPECT_EQ(source->active, 1);
    EXPECT_EQ(source->refresh, SV_FILTER_EXPLICIT);
    EXPECT_EQ(diff->active, 0);
    EXPECT_EQ(sr->stateId, a);

    EXPECT_EQ(setState(s, id, b.state_id, a, 12), -66);
    EXPECT_EQ(setState(s, id, b.state_id, a, -1), -66);
    EXPECT_EQ(setState(s, id, 987654321, -1, 0), -172);
    EXPECT_EQ(setState(s, id, b.state_id, 987654321, 2), -172);
    EXPECT_EQ(source->state.state_id, a);
    EXPECT_EQ(sr->states->differenceType, 0);

    // Source and differences; then the two swapped: their rows gone from
    // the instance, the records the stream holds serve.
    ASSERT_EQ(setState(s, id, b.state_id, a, 3), 0);
    EXPECT_EQ(source->state.state_id, b.state_id);
    EXPECT_EQ(diff->state.state_id, a);
    EXPECT_NE(source->state.lineage, nullptr);
    EXPECT_NE(diff->state.lineage, nullptr);
    EXPECT_EQ(sr->states->differenceType, 3);
    const std::string an = std::to_string(a), bn = std::to_string(b.state_id);
    ASSERT_TRUE(insttest::raw("UPDATE zel.states SET owner = 'GONE' WHERE state_id IN (" + an +
                              ", " + bn + ")"));
    s.h->cachedState->inUse = 0; // no copy of b either
    ASSERT_EQ(setState(s, id, a, b.state_id, 1), 0);
    EXPECT_EQ(source->state.state_id, a);
    EXPECT_EQ(diff->state.state_id, b.state_id);
    EXPECT_EQ(std::u16string(source->state.owner), u"ZEL");
    EXPECT_EQ(std::u16string(diff->state.owner), u"ZEL");

    // The DEFAULT version's state, read again at the next lock.
    ASSERT_EQ(setState(s, id, -2, -1, 0), 0);
    EXPECT_EQ(source->refresh, SV_FILTER_DEFAULT_REREAD);
    // (The version's row tells it while the shared state does not know it.)
    EXPECT_EQ(source->state.state_id, S_default_state(s.h));
    EXPECT_GE(source->state.state_id, 0);
    EXPECT_EQ(diff->active, 0);

    // A client before release 89100 sends the ids as longs, and so does a
    // client that never told its release.
    for (LONG release : {89000, 0}) {
        SCOPED_TRACE(release);
        s.h->clientRelease = release;
        s.op(ZEL_CMD_StreamSetState);
        s.lng(id);
        s.lng(static_cast<LONG>(a));
        s.lng(-1);
        s.lng(0);
        EXPECT_EQ(s.status(), 0);
        EXPECT_EQ(source->state.state_id, a);
    }
    s.h->clientRelease = ZE_CLIENT_RELEASE;
    // An unknown stream: its request is dropped.
    EXPECT_EQ(setState(s, id + 50, a, -1, 0), -107);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// With STATEAUTOLOCKING the filter states are held for one operation (a
// shared automatic lock) and given back; another connection's exclusive
// lock is a conflict. Writing needs an open state of the user's own; a
// closed state is refused (-395, or -25 for an older client).
TEST(SvStateSelect, FilterStatesAreLockedAndCheckedForWriting) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    const int64_t a = st.closedChild(0, made);
    ZE_STATEINFO b;
    ASSERT_EQ(st.create(a, &b), 0);
    made.ids.push_back(b.state_id);
    const LONG id = s.createStream();
    _SV_StreamRecord* sr = streamOf(s, id);
    ASSERT_NE(sr, nullptr);

    // No state yet (the DEFAULT version is at the base state).
    if (SM_shared_info64(s.h->sharedState, 21) == 0) {
        EXPECT_EQ(user_state_write_access(sr, 0, 0), -187);
    }
    EXPECT_EQ(user_state_write_access(sr, 1, 0x8000), 0);
    ASSERT_EQ(setState(s, id, 0, -1, 0), 0);
    EXPECT_EQ(user_state_write_access(sr, 0, 0), -187);

    s.h->stateAutoLocking = 1;
    ASSERT_EQ(setState(s, id, b.state_id, a, 1), 0);
    ASSERT_EQ(stream_lock_filter_state(sr), 0);
    EXPECT_EQ(localLocks(s.h, b.state_id), "4");
    EXPECT_EQ(localLocks(s.h, a), "4");
    EXPECT_EQ(sr->states->filter[SV_FILTER_SOURCE].locked, 1);
    stream_unlock_filter_state(sr);
    EXPECT_EQ(localLocks(s.h, b.state_id), "");
    EXPECT_EQ(localLocks(s.h, a), "");

    // Open and the user's: writable; closed: refused by release.
    ASSERT_EQ(setState(s, id, b.state_id, -1, 0), 0);
    EXPECT_EQ(user_state_write_access(sr, 0, 0), 0);
    ASSERT_EQ(setState(s, id, a, -1, 0), 0);
    EXPECT_EQ(user_state_write_access(sr, 0, 0), -395);
    s.h->clientRelease = 89001;
    EXPECT_EQ(user_state_write_access(sr, 0, 0), -25);
    s.h->clientRelease = 0; // never told: older than every test
    EXPECT_EQ(user_state_write_access(sr, 0, 0), -25);
    s.h->clientRelease = ZE_CLIENT_RELEASE;
    // Without state caching a state that went away is noticed.
    s.h->stateCaching = 0;
    ASSERT_EQ(setState(s, id, b.state_id, -1, 0), 0);
    s.h->cachedState->inUse = 0;
    ASSERT_TRUE(insttest::raw("UPDATE zel.states SET closing_time = now() WHERE state_id = " +
                              std::to_string(b.state_id)));
    EXPECT_EQ(user_state_write_access(sr, 0, 0), -395);
    s.h->stateCaching = 1;

    // Another connection holds the source exclusively (once this one's
    // lock changes are committed).
    ASSERT_EQ(s.call(ZEL_CMD_CommitTransaction), 0);
    {
        TableServer other;
        ASSERT_TRUE(other.opened);
        States ot{other};
        ASSERT_EQ(ot.lock(a, 3), 0);
        ASSERT_EQ(setState(s, id, a, -1, 0), 0);
        EXPECT_EQ(stream_lock_filter_state(sr), -191);
        EXPECT_EQ(localLocks(s.h, a), "");
        EXPECT_EQ(other.shutdown(), SV_EXIT_SHUTDOWN);
    }
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// The selection of a query: none for a table that is not multiversioned;
// kind 1 for a multiversion table read without a state; in a state, the
// table's alias, row-id column and columns (a BLOB only when asked for) and
// the lineage text of the state; a difference that can select no rows is
// kind 17; an execution after the DEFAULT version moved reads its new state.
TEST(SvStateSelect, QueriesOfMultiversionTablesSelectTheirState) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    MvTable mv{s, u"sv_sts_mv", {}};
    ASSERT_NO_FATAL_FAILURE(mv.make());
    s.drop(u"sv_sts_plain");
    ASSERT_EQ(s.create(u"sv_sts_plain", {svtest::column(u"ID", ZE_INT32_TYPE, 10, 0, 0)}), 0);
    const int64_t a = st.closedChild(0, made);
    ZE_STATEINFO b;
    ASSERT_EQ(st.create(a, &b), 0);
    made.ids.push_back(b.state_id);
    ASSERT_EQ(moveDefault(s, 0), 0);
    const LONG id = s.createStream();
    _SV_StreamRecord* sr = streamOf(s, id);
    ASSERT_NE(sr, nullptr);
    s.h->stateAutoLocking = 1;

    std::u16string t1 = u"sv_sts_plain", t2 = u"sv_sts_mv", star = u"*", idc = u"ID",
                   name = u"NAME", other = u"X.NAME";
    WCHAR* plain[] = {&t1[0]};
    WCHAR* versioned[] = {&t2[0]};
    WCHAR* both[] = {&t1[0], &t2[0]};
    WCHAR* some[] = {&idc[0], &name[0]};
    WCHAR* all[] = {&star[0]};
    WCHAR* foreign[] = {&other[0]};

    ASSERT_EQ(state_select_initialize(sr, 1, plain, all, 1, 0), 0);
    EXPECT_EQ(state_select_of(sr), nullptr);
    EXPECT_EQ(state_select_kind(sr), 0);
    ASSERT_EQ(state_select_initialize(sr, 1, versioned, all, 1, 0), 0);
    EXPECT_EQ(state_select_kind(sr), 1);

    ASSERT_EQ(setState(s, id, b.state_id, -1, 0), 0);
    ASSERT_EQ(state_select_initialize(sr, 2, both, some, 2, 0), 0);
    const _DB_StateSelect* sel = state_select_of(sr);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->select_type, 2);
    EXPECT_EQ(sel->source_state_id, b.state_id);
    EXPECT_EQ(sel->source_lineage_name, lineageOf(b.state_id));
    ASSERT_EQ(sel->table_count, 2);
    EXPECT_EQ(sel->tables[0].registration_id, 0); // the plain table
    const _DB_StateSelectTable& e = sel->tables[1];
    EXPECT_EQ(std::to_string(e.registration_id), mv.id);
    EXPECT_EQ(text(e.alias), dbtest::W(("V__" + mv.id).c_str()));
    EXPECT_EQ(text(e.row_id_column), u"ID");
    std::vector<std::u16string> listed;
    for (int16_t i = 0; i < e.column_count; ++i)
        listed.push_back(text(e.columns[i]));
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"ID", u"NAME"}));
    EXPECT_EQ(sr->states->blobTables[1], 0);
    const std::u16string lineage = text(sel->source_lineage);
    EXPECT_NE(lineage.find(dbtest::W(std::to_string(b.state_id).c_str())), std::u16string::npos)
        << narrow(lineage);
    // The set-up leaves the filter states locked for its caller.
    EXPECT_EQ(localLocks(s.h, b.state_id), "4");
    stream_unlock_filter_state(sr);
    EXPECT_EQ(localLocks(s.h, b.state_id), "");

    ASSERT_EQ(state_select_initialize(sr, 1, versioned, all, 1, 0), 0);
    sel = state_select_of(sr);
    listed.clear();
    for (int16_t i = 0; i < sel->tables[0].column_count; ++i)
        listed.push_back(text(sel->tables[0].columns[i]));
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"ID", u"NAME", u"PHOTO"}));
    EXPECT_EQ(sr->states->blobTables[0], 1);
    EXPECT_EQ(state_select_initialize(sr, 1, versioned, foreign, 1, 0), -38);
    EXPECT_EQ(state_select_of(sr), nullptr);
    EXPECT_EQ(localLocks(s.h, b.state_id), "");

    // b's parent as the differences state: nothing of b's lies off its
    // path the other way, so a difference of type 1 selects no rows; the
    // caller may read the source alone.
    ASSERT_EQ(setState(s, id, b.state_id, a, 1), 0);
    ASSERT_EQ(state_select_initialize(sr, 1, versioned, some, 2, 0), 0);
    EXPECT_EQ(state_select_kind(sr), 17);
    EXPECT_EQ(state_select_of(sr)->source_lineage, nullptr);
    ASSERT_EQ(state_select_initialize(sr, 1, versioned, some, 2, 1), 0);
    EXPECT_EQ(state_select_kind(sr), 2);
    stream_unlock_filter_state(sr);

    // Following the DEFAULT version: the execution reads where it points.
    ASSERT_EQ(moveDefault(s, a), 0);
    ASSERT_EQ(setState(s, id, -2, -1, 0), 0);
    ASSERT_EQ(state_select_initialize(sr, 1, versioned, some, 2, 0), 0);
    stream_unlock_filter_state(sr);
    EXPECT_EQ(state_select_of(sr)->source_state_id, a);
    ASSERT_EQ(moveDefault(s, b.state_id), 0);
    ASSERT_EQ(S_state_select_for_execution(sr), 0);
    EXPECT_EQ(state_select_of(sr)->source_state_id, b.state_id);
    EXPECT_EQ(localLocks(s.h, b.state_id), "4");
    stream_unlock_filter_state(sr);
    ASSERT_EQ(moveDefault(s, 0), 0);
    state_select_free(sr);

    mv.finish();
    EXPECT_EQ(s.drop(u"sv_sts_plain"), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

namespace svstateselect {

// A query description of one table and its columns.
struct Description {
    Description(const char16_t* table, const std::vector<std::u16string>& columns) {
        ZES_initialize_queryinfo(&info);
        EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
        ZES_wstrcpy(info.construct->tables[0], table);
        EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, int(columns.size()),
                                             ZE_QUERYINFO_COLUMN_UNITS),
                  0);
        info.num_columns = LONG(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            ZES_wstrcpy(info.columns[i], columns[i].c_str());
    }
    ~Description() { ZES_queryinfo_clear(&info); }
    _ZE_QueryInfo info;
};

// The rows of a QueryLayer and its execution as "id|name", sorted.
std::vector<std::string> queryRows(svtest::LoopOver& s, LONG id, const Description& d,
                                   const std::function<void()>& executed = {}) {
    s.op(ZEL_CMD_QueryLayer);
    s.lng(id);
    EXPECT_EQ(CH_write_query_info(s.client, &d.info), 0);
    const LONG st = s.status();
    EXPECT_EQ(st, 0);
    if (st != 0)
        return {};
    std::vector<ZE_COLUMN_DEFW> defs = s.readColumns();
    s.op(ZEL_CMD_ExecuteSpatialQuery);
    s.lng(id);
    EXPECT_EQ(s.status(), 0);
    if (executed)
        executed();
    std::vector<LONG> flags(defs.size(), 0);
    STREAM_ROW row = {};
    row.num_columns = SHORT(defs.size());
    row.column_defs = defs.data();
    row.shape_flags = flags.data();
    EXPECT_EQ(ZES_allocate_row_pointers(&row, 0), 0);
    SB_BUFFER b = nullptr;
    EXPECT_EQ(SB_init(SB_READ_BUFFER, 1024, 1 << 20, 10, 0, s.client, &b), 0);
    std::vector<std::string> rows;
    for (int n = 0; n < 1000; ++n) {
        s.op(ZEL_CMD_NextBuffer);
        s.lng(id);
        s.send();
        if (SB_receive_buffer(s.client, b) != 0) {
            ADD_FAILURE() << "buffer " << n << " did not arrive";
            break;
        }
        while (SB_get_row(b, &row) == 0) {
            std::string r = row.indicators[0] == 2
                                ? std::to_string(*static_cast<const LONG*>(row.values[0]))
                                : "NULL";
            r += "|";
            r += row.indicators[1] == 2
                     ? narrow(std::u16string(static_cast<const WCHAR*>(row.values[1])))
                     : "NULL";
            rows.push_back(r);
        }
        if (SB_is_last(b))
            break;
    }
    SB_free(b);
    ZES_free_row_pointers(&row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace svstateselect

// A multiversion table read through a stream while the DEFAULT version is
// at the base state: the selection names the table without a state, the
// base rows come back, and no state lock stays behind.
TEST(SvStateSelect, AMultiversionTableIsReadInTheBaseState) {
    SVT_NEED_ROLES();
    svtest::ReleaseLoopServer s(2048);
    ASSERT_TRUE(s.opened);
    MvTable mv{s, u"sv_sts_read", {}};
    ASSERT_NO_FATAL_FAILURE(mv.make());
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.sv_sts_read (id, name) VALUES (1, 'ash'), (2, "
                              "'oak'), (3, 'elm')"));
    ASSERT_EQ(moveDefault(s, 0), 0);
    s.h->stateAutoLocking = 1;
    const LONG id = s.createStream();
    ASSERT_GT(id, 0);
    Description d(u"sv_sts_read", {u"ID", u"NAME"});
    EXPECT_EQ(queryRows(s, id, d), (std::vector<std::string>{"1|ash", "2|oak", "3|elm"}));
    _SV_StreamRecord* sr = nullptr;
    ASSERT_EQ(get_stream_handle(id, s.h, &sr), 0);
    EXPECT_EQ(state_select_kind(sr), 1);
    EXPECT_EQ(localLocks(s.h, 0), "");
    // Closed with reset: no selection, the filters as a new stream's.
    s.op(ZEL_CMD_CloseStream);
    s.lng(id);
    s.lng(1);
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(state_select_of(sr), nullptr);
    EXPECT_EQ(sr->states, nullptr);
    mv.finish();
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// With STATEAUTOLOCKING a query locks its filter state while it is set up
// and executed; the lock rows it changed are committed by the time the
// client has its answer, so another connection may lock that state at once
// (while this one still fetches), and the query's rows all come.
TEST(SvStateSelect, AQueryLeavesItsFilterStateFreeForOthersWhileItsRowsAreFetched) {
    SVT_NEED_ROLES();
    svtest::ReleaseLoopServer s(2048);
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    MvTable mv{s, u"sv_sts_free", {}};
    ASSERT_NO_FATAL_FAILURE(mv.make());
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.sv_sts_free (id, name) SELECT i, 'tree ' || i "
                              "FROM generate_series(1, 400) i"));
    ZE_STATEINFO b;
    ASSERT_EQ(st.create(0, &b), 0);
    made.ids.push_back(b.state_id);
    s.h->stateAutoLocking = 1;
    const LONG id = s.createStream();
    ASSERT_GT(id, 0);
    ASSERT_EQ(setState(s, id, b.state_id, -1, 0), 0);
    // Another connection's lock on the state: its guard is free when no
    // connection has uncommitted lock rows of the state.
    const std::string guard = "SELECT pg_try_advisory_xact_lock(1514930002, " +
                              std::to_string(b.state_id % 2147483647) + ")";
    std::vector<std::string> free;
    Description d(u"sv_sts_free", {u"ID", u"NAME"});
    const std::vector<std::string> rows =
        queryRows(s, id, d, [&] { free.push_back(insttest::one(guard.c_str())); });
    EXPECT_EQ(free, (std::vector<std::string>{"t"}));
    std::vector<std::string> want;
    for (int i = 1; i <= 400; ++i)
        want.push_back(std::to_string(i) + "|tree " + std::to_string(i));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rows, want);
    EXPECT_EQ(localLocks(s.h, b.state_id), "");
    EXPECT_EQ(insttest::one(guard.c_str()), "t");
    s.op(ZEL_CMD_CloseStream);
    s.lng(id);
    s.lng(1);
    ASSERT_EQ(s.status(), 0);
    mv.finish();
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// Edits of a multiversion table through a stream set to a state are
// refused before anything is written (versioned edits are not served), as
// are edits of its base rows that its registration does not allow and edits
// in a closed state: its base rows stay as they were.
TEST(SvStateSelect, EditsInAStateLeaveTheBaseRowsAlone) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    Made made;
    States st{s};
    MvTable mv{s, u"sv_sts_edit", {}};
    ASSERT_NO_FATAL_FAILURE(mv.make());
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.sv_sts_edit (id, name) VALUES (1, 'ash')"));
    ZE_STATEINFO a;
    ASSERT_EQ(st.create(0, &a), 0);
    made.ids.push_back(a.state_id);
    const LONG id = s.createStream();
    ASSERT_EQ(setState(s, id, a.state_id, -1, 0), 0);

    // Edit streams set up in a state write nothing until they execute
    // (their rows go to the state's delta tables: cl_vedit_test.cpp).
    s.op(ZEL_CMD_UpdateTable);
    s.lng(id);
    s.dstr(u"sv_sts_edit");
    ASSERT_EQ(CH_write_short(s.client, 1), 0);
    s.str(u"NAME");
    s.dstr(u"ID = 1");
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(s.readColumns().size(), 1u);
    s.op(ZEL_CMD_StreamDeleteTable);
    s.lng(id);
    s.str(u"sv_sts_edit");
    s.dstr(u"ID = 1");
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(one("SELECT string_agg(id || ':' || name, ',') FROM zel.sv_sts_edit"), "1:ash");
    // In the base state the base rows are edited only where the
    // registration allows it; a closed state is not written.
    ASSERT_EQ(setState(s, id, 0, -1, 0), 0);
    s.op(ZEL_CMD_StreamDeleteTable);
    s.lng(id);
    s.str(u"sv_sts_edit");
    s.dstr(u"ID = 1");
    EXPECT_EQ(s.status(), -187);
    ASSERT_EQ(st.one(ZEL_CMD_StateClose, a.state_id), 0);
    ASSERT_EQ(setState(s, id, a.state_id, -1, 0), 0);
    s.op(ZEL_CMD_StreamDeleteTable);
    s.lng(id);
    s.str(u"sv_sts_edit");
    s.dstr(u"ID = 1");
    EXPECT_EQ(s.status(), -395);
    EXPECT_EQ(one("SELECT string_agg(id || ':' || name, ',') FROM zel.sv_sts_edit"), "1:ash");
    mv.finish();
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}
