// Merge, delete range and save to base. See svr_state_maint.h.
#include "svr_state_maint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "svr_funcs.h"
#include "svr_lineage.h"
#include "svr_registry.h"
#include "svr_state.h"
#include "svr_state_cache.h"
#include "svr_state_maint_int.h"
#include "svr_table_change.h"
#include "svr_tovren.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace svmaint {

// Returns rc unchanged so that a failing step can be reported and returned in one expression. The
// code is filled in only when the database's record has none.
int xerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
    return rc;
}

// The operations call this before any lock or write, so a refusal on a read-only connection leaves
// nothing to undo.
int refuseReadOnly(srvr_info* handle) {
    return handle->readOnly ? static_cast<int>(handle->readOnlyStatus) : 0;
}

void dbmsLine(srvr_info* handle) {
    // Reads the error last stored on the connection, so xerr must have run for the failure being
    // logged. Without a database code it prints nothing.
    const ZE_ERRORW& e = handle->connectionError;
    if (e.ext_error != 0)
        ZES_print_zelerr(&handle->errorLog, 0, "DBMS error code: %d\n%U\n%U\n",
                         static_cast<int>(e.ext_error), e.err_msg1, e.err_msg2);
}

void tableName(srvr_info* handle, const ZE_REGINFO& reg, WCHAR* name) {
    DB_table_make_name(handle->dbConnection, reg.owner, reg.table, name);
}

// Only a lock that was really obtained is remembered. Without shared state the call succeeds and
// records nothing, so the release calls find nothing to undo. A failed take leaves the earlier
// locks held.
int AutoLocks::take(int64_t id, int type) {
    if (handle->sharedState == nullptr)
        return 0;
    const int rc = SM_state_lock_add(handle->sharedState, id, type);
    if (rc == 0)
        held.push_back(id);
    return rc;
}

void AutoLocks::release(int64_t id) {
    // The search runs from the newest lock back, and an id that is not held is ignored. An id
    // taken twice needs two releases.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (*it == id) {
            SM_state_lock_delete(handle->sharedState, id, 1);
            // The base of a reverse iterator lies one element further on. With 5, 7, 9 held and
            // `it` at 7, it.base() is at 9 and std::next(it).base() is at 7, the one to erase.
            held.erase(std::next(it).base());
            // The erase invalidates the loop's iterators, so the loop must not go on.
            return;
        }
}

void AutoLocks::releaseAll() {
    while (!held.empty()) {
        SM_state_lock_delete(handle->sharedState, held.back(), 1);
        held.pop_back();
    }
}

bool AutoLocks::holds(int64_t id) const {
    return std::find(held.begin(), held.end(), id) != held.end();
}

CurrentUser::CurrentUser(srvr_info* handle) {
    rc = DB_instance_get_current_user(handle->dbConnection, name);
    // A constructor has no return value, so the code stays in the rc member for the caller to
    // test.
    if (rc != 0) {
        xerr(handle, rc);
        return;
    }
    admin = DB_instance_user_is_zel_admin(handle->dbConnection, name) == 1;
}

bool CurrentUser::owns(const ZE_STATEINFO& state) const {
    return ZES_wstrcmp(name, state.owner) == 0;
}

ZES_BITMAP* newTableSet(srvr_info* handle) {
    int bits = handle->sharedState != nullptr ? SM_shared_info(handle->sharedState, 8) : 0;
    // The shared count may lag the registry: the set reaches its highest id.
    ZE_REGINFO* all = nullptr;
    LONG count = 0;
    if (registration_get_masked_list(registry_of(handle), 0, 0, 0, &all, &count) == 0) {
        // With a shared count of 40 and a highest registered id of 57, the set gets 57 bits, the
        // last one for registration 57. If the registry list cannot be read, the shared count
        // alone decides.
        for (LONG i = 0; i < count; ++i)
            bits = std::max(bits, static_cast<int>(all[i].id));
        registration_free_list(count, all);
    }
    // The set has at least one bit, even when no table is registered.
    return ZES_Bitmap_Create(bits < 1 ? 1 : bits, 0);
}

int tablesOfSet(srvr_info* handle, ZES_BITMAP* set, std::vector<ZE_REGINFO>* tables) {
    // Bit n stands for registration n + 1. Each scan starts one past the last hit, and a negative
    // result ends the loop.
    for (int bit = ZES_Bitmap_Scan(set, 0, 1); bit >= 0; bit = ZES_Bitmap_Scan(set, bit + 1, 1)) {
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        const int rc = registration_get_by_id(registry_of(handle), bit + 1, &reg);
        if (rc == SV_REG_NOT_REGISTERED || rc == -219)
            continue; // unregistered since: no rows of it remain
        if (rc != 0)
            return rc;
        tables->push_back(reg);
    }
    return 0;
}

int listText(srvr_info*, const std::vector<int64_t>& ids, WCHAR** text) {
    return S_list_to_string(ids.data(), static_cast<int32_t>(ids.size()), text);
}

std::vector<int64_t> lineageIds(const ZE_STATEINFO& state) {
    // The decoder fills a vector of ZE_INT64, and the ids are copied into the int64_t vector that
    // the maintenance code works with. A state without a list gives an empty one.
    std::vector<ZE_INT64> ids;
    S_lineage_ids(state.lineage, &ids);
    return {ids.begin(), ids.end()};
}

int Subquery::literal(const WCHAR* text) {
    // Any earlier text is released first, so a subquery can be given a new text again and again. A
    // null text becomes an empty string, not a null pointer.
    std::free(q.sql);
    q.use_binds = 0;
    const size_t n = text != nullptr ? ZES_wstrlen(text) : 0;
    // The zeroed extra unit is the terminator, as only the n text units are copied in.
    q.sql = static_cast<WCHAR*>(std::calloc(n + 1, sizeof(WCHAR)));
    if (q.sql == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (n > 0)
        std::memcpy(q.sql, text, n * sizeof(WCHAR));
    return 0;
}

} // namespace svmaint

using namespace svmaint;

namespace {

// A bit set freed with the guard.
struct TableSet {
    ZES_BITMAP* set;
    ~TableSet() { ZES_Bitmap_Destroy(set); }
};

// Deletes the state merge made when it cannot go on.
void dropNewState(srvr_info* handle, const ZE_STATEINFO& made) {
    // The calls below can replace the connection's error record. It is kept and put back so that
    // the client sees why the merge failed, not how the cleanup went.
    const ZE_ERRORW kept = handle->connectionError;
    const ZE_INT64 ids[1] = {made.state_id};
    DB_trans_updt_start(handle->dbConnection);
    svtable::svEndTableChange(handle,
                              Tovren_State_Delete_Def(handle, ids, 1, made.lineage_name, -1));
    // S_state_create recorded the state as created here, so that record and any cached copies have
    // to go with it.
    S_record_state_removed(handle, made.state_id);
    handle->connectionError = kept;
}

} // namespace

// Makes an open child of the first state, finds where the second state's lineage leaves it, and
// copies the changes of that branch into the child, table by table. The child is written early, so
// each later step that refuses the merge must call dropNewState.
static int sv_state_merge(srvr_info* handle, int64_t first_id, int64_t second_id,
                          ZE_STATEINFO* out) {
    if (handle == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(out, 0, sizeof *out);
    int rc = refuseReadOnly(handle);
    if (rc != 0)
        return rc;
    AutoLocks locks(handle);
    // Both locks are shared, so the two states can still be read by others during the merge. A
    // conflict is reported as the state being in use.
    if ((rc = locks.take(first_id, kAutoShared)) != 0 ||
        (rc = locks.take(second_id, kAutoShared)) != 0)
        return rc == kLockConflict ? static_cast<int>(SV_STATE_IN_USE) : rc;
    ZE_STATEINFO first, second;
    std::memset(&second, 0, sizeof second);
    if ((rc = state_get(handle, first_id, 1, &first)) != 0)
        return rc;
    OwnedLineage first_lineage{&first};
    // The new state becomes a child of the first, which therefore has to be closed.
    if (first.closing_time == 0)
        return SV_STATE_PARENT_OPEN;
    if ((rc = state_get(handle, second_id, 1, &second)) != 0)
        return rc;
    OwnedLineage second_lineage{&second};

    // The new state, an open child of the first.
    ZE_STATEINFO made = first;
    // S_state_create frees the record's list, and at this point the pointer is still the first
    // state's. Without this line that list would be freed here and again by first_lineage.
    made.lineage = nullptr;
    made.closing_time = 0;
    if ((rc = S_state_create(handle, &made, &first)) != 0) {
        // The record may already own a new list even though the creation failed, and made_lineage
        // does not exist yet to free it.
        std::free(made.lineage);
        return rc;
    }
    OwnedLineage made_lineage{&made};
    const std::vector<int64_t> target_ids = lineageIds(made);
    std::vector<int64_t> source_ids = lineageIds(second);
    // A lineage list leaves out its own state, so the second state is added to make the branch
    // complete. The new state's list already ends with the first state's id.
    source_ids.push_back(second.state_id);
    size_t common = 0;
    // The lists run from the root, so their shared start is the common history. With target 0, 3,
    // 5, 8 and source 0, 3, 6, 9, common is 2, the ancestor is 3 and the branch is 6, 9. If the
    // second state is an ancestor of the first, the branch is empty.
    while (common < std::min(target_ids.size(), source_ids.size()) &&
           target_ids[common] == source_ids[common])
        ++common;
    const int64_t ancestor = common > 0 ? source_ids[common - 1] : 0;
    const std::vector<int64_t> branch(source_ids.begin() + static_cast<std::ptrdiff_t>(common),
                                      source_ids.end());
    Text target, source;
    if ((rc = listText(handle, target_ids, &target.p)) != 0 ||
        (rc = listText(handle, branch, &source.p)) != 0) {
        dropNewState(handle, made);
        return rc;
    }

    // The tables modified in the branch's states.
    TableSet set{newTableSet(handle)};
    if (set.set == nullptr) {
        dropNewState(handle, made);
        return ZE_OUT_OF_SVMEM;
    }
    std::vector<ZE_STATEINFO> states;
    {
        // For ancestor 3 and second state 9 this reads "state_id > 3 and state_id <= 9". The range
        // also takes in states of other branches, so each row is checked against the branch below.
        const std::string where = "state_id > " + std::to_string(ancestor) +
                                  " and state_id <= " + std::to_string(second.state_id);
        // Widening character by character is enough here, because the text holds only ASCII
        // letters, digits and signs.
        std::u16string w(where.begin(), where.end());
        ZE_STATEINFO s;
        std::memset(&s, 0, sizeof s);
        rc = DB_state_scan(handle->dbConnection, DB_STATE_SCAN_START, w.c_str(), 0, &s);
        while (rc == 0) {
            if (std::find(branch.begin(), branch.end(), s.state_id) != branch.end()) {
                ZE_STATEINFO kept = s;
                // The kept copies carry no list pointer, so nothing in `states` refers to a list
                // of the scan's record.
                kept.lineage = nullptr;
                states.push_back(kept);
            }
            rc = DB_state_scan(handle->dbConnection, DB_STATE_SCAN_NEXT, w.c_str(), 0, &s);
        }
        // kScanEnd is the normal way out of the loop. With any other code the scan is still open
        // and has to be ended by hand, after its error has been taken.
        if (rc != kScanEnd) {
            xerr(handle, rc);
            DB_state_scan(handle->dbConnection, DB_STATE_SCAN_END, w.c_str(), 0, &s);
            dropNewState(handle, made);
            return rc;
        }
    }
    // One set is passed for all states, so a table modified in several of them is merged once.
    for (const ZE_STATEINFO& s : states) {
        rc = DB_state_get_modified_mvtables(handle->dbConnection, &s, set.set);
        if (rc != 0) {
            xerr(handle, rc);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Unable to fetch modification information for state %lld, error = "
                             "%d.\n",
                             static_cast<long long>(s.state_id), rc);
            dropNewState(handle, made);
            return rc;
        }
    }
    std::vector<ZE_REGINFO> tables;
    if ((rc = tablesOfSet(handle, set.set, &tables)) != 0) {
        dropNewState(handle, made);
        return rc;
    }
    for (const ZE_REGINFO& reg : tables) {
        // All tables are checked before any row is copied. A single table without both insert and
        // delete rights refuses the whole merge.
        if ((reg.privileges & (kRightInsert | kRightDelete)) != (kRightInsert | kRightDelete)) {
            WCHAR name[DB_NAME_OUT_UNITS] = {0};
            tableName(handle, reg, name);
            CurrentUser user(handle);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "%U lacks sufficent rights to merge on table %U.\n", user.name, name);
            dropNewState(handle, made);
            return SV_STATE_NO_PERMISSION;
        }
    }

    // Each table is copied in a change of its own. A failure is logged and the loop goes on, so
    // the merge can return 0 with some tables left out, and the log is the place where that shows.
    for (const ZE_REGINFO& reg : tables) {
        WCHAR name[DB_NAME_OUT_UNITS] = {0};
        tableName(handle, reg, name);
        Text sub, parent;
        ZE_INT64 common_ancestor = 0;
        int step = state_sublineage_string(handle, &second, &first, reg.id, &common_ancestor,
                                           &sub.p, 0, 1);
        if (step == 0)
            step = state_lineage_string(handle, &first, reg.id, &parent.p, 0, DB_LINEAGE_SOURCE);
        // If the table has no sublineage text of its own, the call below uses the full branch list
        // in its place.
        if (step == 0) {
            DB_trans_updt_start(handle->dbConnection);
            step = DB_registered_table_copy_changes(handle->dbConnection, &reg, made.state_id,
                                                    source.p, target.p,
                                                    sub.p != nullptr ? sub.p : source.p, parent.p);
        }
        if (step != 0) {
            xerr(handle, step);
            svtable::svEndTableChange(handle, step);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: Unable to merge state %lld into table %U, error = %d\n",
                             static_cast<long long>(second.state_id), name, step);
            dbmsLine(handle);
            continue;
        }
        // The mark is written in the same change as the copied rows, and both are ended by the one
        // call below. A mark that fails is logged but does not fail the merge.
        step = DB_registered_table_mark_modified(handle->dbConnection, &reg, &made);
        step = svtable::svEndTableChange(handle, step != 0 ? xerr(handle, step) : 0);
        if (step != 0) {
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: Unable to mark table %U as modified in state %lld, error "
                             "= %d\n",
                             name, static_cast<long long>(made.state_id), step);
            dbmsLine(handle);
        }
    }
    locks.releaseAll();
    *out = made;
    made.lineage = nullptr; // the caller's now
    return 0;
}

// Deletes the states from low to high on one line of descent, both ends included. All checks and
// locks come before the transaction starts, so a refusal up to that point has written nothing.
static int sv_state_delete_range(srvr_info* handle, int64_t low_id, int64_t high_id) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    int rc = refuseReadOnly(handle);
    if (rc != 0)
        return rc;
    CurrentUser user(handle);
    if (user.rc != 0)
        return user.rc;
    AutoLocks locks(handle);
    // The locks are exclusive because the states are about to vanish. Both ends are locked before
    // the lineage is examined, the states between them once it is known.
    if ((rc = locks.take(low_id, kAutoExclusive)) != 0)
        return rc;
    ZE_STATEINFO low, high;
    std::memset(&high, 0, sizeof high);
    if ((rc = state_get(handle, low_id, 0, &low)) != 0)
        return rc;
    if ((rc = locks.take(high_id, kAutoExclusive)) != 0)
        return rc;
    if ((rc = state_get(handle, high_id, 1, &high)) != 0)
        return rc;
    OwnedLineage high_lineage{&high};
    // An administrator may delete any range. Another user must own the states at both ends.
    if (!user.admin && (!user.owns(low) || !user.owns(high)))
        return SV_STATE_NO_PERMISSION;
    // The difference in lineage length is the number of steps from low to high. Zero or less means
    // that high cannot lie below low.
    const LONG n = high.lineage_length - low.lineage_length;
    if (n <= 0)
        return SV_STATES_DIFFERENT_BRANCH;
    std::vector<int64_t> doomed;
    // The list of high holds its ancestors, so this picks low and the states between. For low 5
    // with length 2 and high 9 with the list 0, 3, 5, 6, 8, n is 3 and the result is 5, 6, 8; high
    // is added afterwards.
    for (int64_t id : lineageIds(high))
        if (id >= low_id && static_cast<LONG>(doomed.size()) < n)
            doomed.push_back(id);
    // Ids alone do not prove descent. With the list 0, 3, 6, 8 and low 5, the loop collects 6 and
    // 8 but not 5, so high does not descend from low.
    if (std::find(doomed.begin(), doomed.end(), low_id) == doomed.end())
        return SV_STATES_DIFFERENT_BRANCH;
    doomed.push_back(high_id);
    Text list;
    if ((rc = listText(handle, doomed, &list.p)) != 0)
        return rc;
    // The first and last entries were locked above, and taking them again would leave a second
    // lock to release. For 5, 6, 8, 9 this locks 6 and 8.
    for (size_t i = 1; i + 1 < doomed.size(); ++i)
        if ((rc = locks.take(doomed[i], kAutoExclusive)) != 0)
            return rc;
    // The database has its say before anything is written, and any non-zero answer ends the
    // operation.
    if ((rc = DB_state_range_delete_ok(handle->dbConnection, low_id, high_id)) != 0)
        return xerr(handle, rc);
    TableSet set{newTableSet(handle)};
    if (set.set == nullptr)
        return ZE_OUT_OF_SVMEM;
    if ((rc = DB_state_list_get_modified_mvtables(handle->dbConnection, nullptr, list.p, nullptr,
                                                  set.set)) != 0)
        return xerr(handle, rc);
    std::vector<ZE_REGINFO> tables;
    if ((rc = tablesOfSet(handle, set.set, &tables)) != 0)
        return rc;
    // One transaction covers the rows of all tables, the state records and the modified flags.
    DB_trans_updt_start(handle->dbConnection);
    for (const ZE_REGINFO& reg : tables) {
        // A table that is not multiversioned, or on which the user lacks insert or delete rights,
        // is passed over here. Unlike in the merge, missing rights do not refuse the operation.
        if ((reg.flags & kFlagMultiversion) == 0 ||
            (reg.privileges & (kRightInsert | kRightDelete)) != (kRightInsert | kRightDelete))
            continue;
        const int removed =
            DB_registered_table_remove_state_list(handle->dbConnection, &reg, list.p);
        // A table that fails is logged and the others still go on, so this code does not reach the
        // caller.
        if (removed != 0) {
            xerr(handle, removed);
            WCHAR name[DB_NAME_OUT_UNITS] = {0};
            tableName(handle, reg, name);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: Unable to remove states (%U) from table %U, error = %d\n",
                             list.p, name, removed);
            dbmsLine(handle);
        }
    }
    rc = Tovren_State_Delete_Def(handle, doomed.data(), static_cast<LONG>(doomed.size()),
                                 low.lineage_name, high.lineage_name);
    // Failing to delete the state records does fail the operation. The return comes before the
    // loop below, so the connection's memory of the states is left alone.
    if (rc != 0)
        return svtable::svEndTableChange(handle, rc);
    const int unflagged =
        DB_state_list_unflag_modified_mvtables(handle->dbConnection, nullptr, list.p);
    // Flags that could not be removed are logged only, and the change is still ended as a success.
    if (unflagged != 0)
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Unable to delete modified flags for deleted states, error = %d.\n",
                         unflagged);
    rc = svtable::svEndTableChange(handle, 0);
    // The states are forgotten from high up to low. That way each child goes while its parent is
    // still recorded, and the parent's child count can be lowered properly.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        locks.release(*it);
        S_record_state_removed(handle, *it);
    }
    return rc;
}

// Moves what a state sees in each modified table into the base, then removes the tables' modified
// marks. commit_each chooses between a commit after each table and leaving everything in the
// client's own transaction.
static int sv_state_save_to_base(srvr_info* handle, int64_t state_id, LONG commit_each) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    int rc = refuseReadOnly(handle);
    if (rc != 0)
        return rc;
    // Without a commit per table nothing here makes the work permanent, so the client must have a
    // transaction open to do it.
    if (commit_each == 0 && !handle->userTransactionOpen)
        return SV_NEEDS_USER_TRANSACTION;
    ZE_STATEINFO state;
    if ((rc = state_get(handle, state_id, 1, &state)) != 0)
        return rc;
    OwnedLineage lineage{&state};
    // The save takes two subqueries over the same lineage as separate arguments, so each is built
    // on its own and marked with its own character.
    Subquery q1('1'), q3('3');
    if ((rc = state_lineage_subquery(handle, &state, &q1.q)) != 0 ||
        (rc = state_lineage_subquery(handle, &state, &q3.q)) != 0)
        return xerr(handle, rc);

    ZE_REGINFO* list = nullptr;
    int32_t count = 0;
    // Without shared state the list stays empty, and the operation ends with 0 and nothing saved.
    if (handle->sharedState != nullptr &&
        (rc = SM_registration_get_modified_list(handle->sharedState, 0, state_id + 1,
                                                state.lineage_name, &list, &count)) != 0)
        return xerr(handle, rc);
    std::vector<ZE_REGINFO> tables;
    for (int32_t i = 0; i < count; ++i) {
        // Only registrations flagged for saving to base are taken. The flag is read from the
        // shared list, but the record worked with later comes fresh from the registry.
        if ((list[i].flags & kFlagBaseSave) == 0)
            continue;
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        rc = registration_get_by_id(registry_of(handle), list[i].id, &reg);
        if (rc == SV_REG_NOT_REGISTERED)
            continue;
        // The loop is left instead of returning at once, so that the shared list is still freed
        // below.
        if (rc != 0)
            break;
        tables.push_back(reg);
    }
    if (list != nullptr)
        ZES_buffer_free(list, static_cast<size_t>(count + 1) * sizeof *list);
    // When the last entry of the list was no longer registered, rc still holds that code from the
    // skipped turn. It is not a failure and must not be returned.
    if (rc != 0 && rc != SV_REG_NOT_REGISTERED)
        return rc;
    const LONG rights = kRightUpdate | kRightInsert | kRightDelete;
    // Rights are checked for all tables before the first save, so missing rights never stop the
    // work halfway.
    for (const ZE_REGINFO& reg : tables)
        if ((reg.privileges & rights) != rights) {
            WCHAR name[DB_NAME_OUT_UNITS] = {0};
            tableName(handle, reg, name);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "%U lacks sufficent rights to save to base state on table %U.\n",
                             state.owner, name);
            return SV_STATE_NO_PERMISSION;
        }

    // Collects the ids of saved tables for the single removal of marks at the end, which is used
    // when there is no commit per table.
    std::vector<LONG> saved;
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    // The arguments are passed in a fixed order, so each text given here needs %d, %lld, %U and %d
    // in turn. The table name is captured by reference and is the one set last in the loop.
    auto fail = [&](const char* what, int code) {
        ZES_print_zelerr(&handle->errorLog, 0, what, 0, static_cast<long long>(state_id), name,
                         code);
        dbmsLine(handle);
        // The rollback can replace the connection's error record, so the original error is kept
        // and restored for the client.
        const ZE_ERRORW kept = handle->connectionError;
        DB_trans_def_rollback(handle->dbConnection);
        handle->connectionError = kept;
        return code;
    };
    for (const ZE_REGINFO& reg : tables) {
        std::memset(name, 0, sizeof name);
        tableName(handle, reg, name);
        Text text;
        rc = state_lineage_string(handle, &state, reg.id, &text.p, 0, DB_LINEAGE_TEXT_ONLY);
        if (rc == 0)
            rc = DB_registered_table_save_to_base(handle->dbConnection, &reg, state_id,
                                                  state.lineage_name, &q1.q, text.p, &q3.q);
        if (rc != 0) {
            xerr(handle, rc);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Error: Unable to save to base state %d->%lld for table %U, error = "
                             "%d\n",
                             0, static_cast<long long>(state_id), name, rc);
            dbmsLine(handle);
            // There is no rollback here. The code goes up to state_save_to_base, which hands it to
            // svEndTableChange.
            return rc;
        }
        saved.push_back(reg.id);
        if (commit_each == 0)
            continue;
        // Removing the mark belongs to the same transaction as the save, so the commit below makes
        // both permanent together. If the third of three tables fails, the first two stay saved
        // and unmarked.
        const LONG one[1] = {reg.id};
        if ((rc = Tovren_Mvtables_Mod_Del_Base_Save(handle, one, 1, state_id,
                                                    state.lineage_name)) != 0)
            return fail("Error: Unable to delete from mvtables_modified table after saving to "
                        "base state %d->%lld for table %U, error = %d\n",
                        xerr(handle, rc));
        if ((rc = DB_trans_def_commit(handle->dbConnection)) != 0)
            return fail("Error: Unable to commit after saving to base state %d->%lld for table "
                        "%U, error = %d\n",
                        xerr(handle, rc));
    }
    // The marks go in one call after every table has been saved. With no table saved there is
    // nothing to remove and the call is left out.
    if (commit_each == 0 && !saved.empty()) {
        rc = Tovren_Mvtables_Mod_Del_Base_Save(
            handle, saved.data(), static_cast<LONG>(saved.size()), state_id, state.lineage_name);
        if (rc != 0)
            return fail("Error: Unable to delete from mvtables_modified table after saving to "
                        "base state %d->%lld for table %U, error = %d\n",
                        xerr(handle, rc));
    }
    return 0;
}

int state_merge(srvr_info* handle, int64_t first_id, int64_t second_id, ZE_STATEINFO* out) {
    // The handle is tested here as well because svEndTableChange is given it whatever the
    // operation answers. The operation has returned by then, so its local guards have already
    // ended.
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    // Locks and writes of a refusal end with the operation.
    return svtable::svEndTableChange(handle, sv_state_merge(handle, first_id, second_id, out));
}

int state_delete_range(srvr_info* handle, int64_t low_id, int64_t high_id) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    // Locks and writes of a refusal end with the operation.
    return svtable::svEndTableChange(handle, sv_state_delete_range(handle, low_id, high_id));
}

int state_save_to_base(srvr_info* handle, int64_t state_id, LONG commit_each) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    // Locks and writes of a refusal end with the operation.
    return svtable::svEndTableChange(handle, sv_state_save_to_base(handle, state_id, commit_each));
}

// ---- Handlers -------------------------------------------------------------------------

int SV_state_merge(srvr_info* handle) {
    ZE_INT64 first = 0, second = 0;
    // The ids are read in the order the client sends them, and a failed read skips the next one.
    // The failure is still answered with a code.
    if (state_read_client_id(handle, &first) != 0 || state_read_client_id(handle, &second) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    ZE_STATEINFO state;
    const int rc = state_merge(handle, first, second, &state);
    // sv_state_merge clears the record before its first check, so after a refusal the list is null
    // and there is nothing to free.
    OwnedLineage lineage{&state};
    // The result code goes out first, and the record follows only when the code is 0 and was sent.
    if (clntret(handle->channel, rc) != 0 || rc != 0)
        return rc;
    return CH_write_state(handle->channel, &state) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_state_delete_range(srvr_info* handle) {
    ZE_INT64 low = 0, high = 0;
    if (state_read_client_id(handle, &low) != 0 || state_read_client_id(handle, &high) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    // The code is the whole reply, so the result of sending it is returned directly.
    return clntret(handle->channel, state_delete_range(handle, low, high));
}

int SV_state_save_to_base(srvr_info* handle) {
    ZE_INT64 id = 0;
    LONG commit_each = 0;
    // The id comes before the commit flag on the channel, and both must arrive before any work
    // starts.
    if (state_read_client_id(handle, &id) != 0 || CH_read_long(handle->channel, &commit_each) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    return clntret(handle->channel, state_save_to_base(handle, id, commit_each));
}

int SV_state_trim_tree(srvr_info* handle) {
    ZE_INT64 low = 0, high = 0;
    if (state_read_client_id(handle, &low) != 0 || state_read_client_id(handle, &high) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    return clntret(handle->channel, state_trim_tree(handle, low, high, 1));
}

int SV_state_compress_tree(srvr_info* handle) {
    return clntret(handle->channel, state_compress_tree(handle));
}

int SV_statetree_get_compress_info(srvr_info* handle) {
    LONG type = 0;
    if (CH_read_long(handle->channel, &type) != 0)
        return ZE_NET_FAILURE; // no reply to a request that did not arrive
    ZE_STATECOMPRESSINFO info;
    std::memset(&info, 0, sizeof info);
    int rc = DB_instance_compress_log_get_info(handle->dbConnection, static_cast<int>(type), &info);
    // The database's error is stored on the connection before the reply goes out, so its details
    // are in place when the client learns of the failure.
    if (rc != 0)
        xerr(handle, rc);
    if (clntret(handle->channel, rc) != 0 || rc != 0)
        return rc;
    return CH_write_statecompressinfo(handle->channel, &info) != 0 ? ZE_NET_FAILURE : 0;
}
