// State-tree reads and changes of a connection. See svr_state.h.
#include "svr_state.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "svr_funcs.h"
#include "svr_registry.h"
#include "svr_state_cache.h"
#include "svr_table_change.h"
#include "svr_tovren.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

// Carries out a connection's reads and changes of the state tree, and the client commands that
// call them. Changes first refuse a read-only server where that applies, then take an automatic
// lock, read the state, check it and write it, and give the lock back before the cached copies are
// updated. Reads try the cache first and then the database. Lineage lists are allocated separately
// from their records, so small guard types free them, and each handler answers with a status
// before it sends a result.
enum : LONG {
    kRegistrationIdUnknown = -219,
    kDeleteRights = 4 | 8 | 16, // UPDATE, INSERT and DELETE
    kStateLockConflict = -49,
    kStateScanEnd = -4,
    kStateCmdAutoShared = 4,
    kStateAutoExclusive = 5,
};

// Copies the database layer's extended error to the connection. When that record holds no code, rc
// is put in, so a failure does not leave zel_error at 0. The code is handed back so callers can
// return it directly.
int svStateXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
    return rc;
}

// An automatic lock of one operation on a state, given back on every way
// out.
struct SvAutoLock {
    srvr_info* handle;
    int64_t state = 0;
    bool held = false;
    int take(int64_t id, int type) {
        // Without a shared state there is nothing to lock against: the call succeeds, held stays
        // false and release does nothing.
        if (handle->sharedState == nullptr)
            return 0;
        const int rc = SM_state_lock_add(handle->sharedState, id, type);
        // A conflict (-49) is reported to the client as "state in use" (-191); other codes pass
        // unchanged.
        if (rc != 0)
            return rc == kStateLockConflict ? static_cast<int>(SV_STATE_IN_USE) : rc;
        state = id;
        held = true;
        return 0;
    }
    void release() {
        // Clearing held makes a second call harmless, so a method can release early and still let
        // the destructor run.
        if (held) {
            SM_state_lock_delete(handle->sharedState, state, 1);
            // The lock's row goes for the other connections now (within a
            // client transaction with its commit).
            DB_trans_updt_commit(handle->dbConnection);
        }
        held = false;
    }
    ~SvAutoLock() { release(); }
};

// A record's lineage list freed with it.
struct SvLineage {
    // The guard points at the record, so it must be declared after it: it is then destroyed first,
    // while the record still exists.
    ZE_STATEINFO* state;
    ~SvLineage() {
        std::free(state->lineage);
        state->lineage = nullptr;
    }
};

// Gives the configured read-only status as the refusal, or 0 when changes are allowed.
int stateSvRefuseReadOnly(srvr_info* handle) {
    return handle->readOnly ? static_cast<int>(handle->readOnlyStatus) : 0;
}

// Opens (close false) or closes a state.
int svOpenOrClose(srvr_info* handle, int64_t id, bool close) {
    int rc = stateSvRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvAutoLock lock{handle};
    // The lock is taken before the state is read, so that the closing time and the children
    // checked below do not change under other operations that lock the state.
    if ((rc = lock.take(id, kStateAutoExclusive)) != 0)
        return rc;
    ZE_STATEINFO state;
    if ((rc = state_get(handle, id, 0, &state)) != 0)
        return rc;
    if (!state_user_has_access(handle, &state, 0))
        return SV_STATE_NO_PERMISSION;
    if (close) {
        // Closing a closed state, like opening an open one below, succeeds without writing a row.
        if (state.closing_time != 0)
            return 0;
        state.closing_time = static_cast<LONG>(std::time(nullptr));
    } else {
        if (state.closing_time == 0)
            return 0;
        // A parent has to stay closed, as state_create demands, so a state with children cannot be
        // opened again.
        int32_t children = 0;
        if ((rc = DB_state_has_children(handle->dbConnection, id, &children)) != 0)
            return svStateXerr(handle, rc);
        if (children != 0)
            return SV_STATE_HAS_CHILDREN;
        state.closing_time = 0;
    }
    DB_trans_updt_start(handle->dbConnection);
    // The writer fills in both times. The closing time it reports replaces the one from the local
    // clock before the cached copy is updated.
    LONG time = 0, closing = 0;
    rc =
        svtable::svEndTableChange(handle, Tovren_State_Update_Def(handle, &state, &time, &closing));
    // Released before the result is looked at, so success and failure both give the lock back at
    // once.
    lock.release();
    if (rc != 0)
        return rc;
    if (close)
        state.closing_time = closing;
    S_set_stream_last_modified(handle, &state, time);
    return 0;
}

// The DBMS line of a failed call, when the connection's error record holds
// one.
void svDbmsLine(srvr_info* handle) {
    const ZE_ERRORW& e = handle->connectionError;
    // Callers run svStateXerr first, so the record describes the call that just failed. An
    // ext_error of 0 means there is no DBMS code to print.
    if (e.ext_error != 0)
        ZES_print_zelerr(&handle->errorLog, 0, "DBMS error code: %d\n%U\n%U\n",
                         static_cast<int>(e.ext_error), e.err_msg1, e.err_msg2);
}

// The registrations modified in the state, with the user's privileges.
int svModifiedTables(srvr_info* handle, const ZE_STATEINFO& state,
                     std::vector<ZE_REGINFO>* tables) {
    // As many bits as the instance's highest registration id, and at least
    // the edit state's set (an instance state that does not tell it).
    int bits = handle->sharedState != nullptr ? SM_shared_info(handle->sharedState, 8) : 0;
    if (bits < SV_EDIT_STATE_TABLE_BITS)
        bits = SV_EDIT_STATE_TABLE_BITS;
    ZES_BITMAP* set = ZES_Bitmap_Create(bits, 0);
    if (set == nullptr)
        return ZE_OUT_OF_SVMEM;
    // Destroys the bit set on the early returns too.
    struct Drop {
        ZES_BITMAP* b;
        ~Drop() { ZES_Bitmap_Destroy(b); }
    } drop{set};
    int rc = DB_state_get_modified_mvtables(handle->dbConnection, &state, set);
    if (rc != 0)
        return svStateXerr(handle, rc);
    // Bits count from 0 and registration ids from 1, so bit 41 stands for registration 42. A
    // negative scan result ends the loop.
    for (int bit = ZES_Bitmap_Scan(set, 0, 1); bit >= 0; bit = ZES_Bitmap_Scan(set, bit + 1, 1)) {
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        rc = registration_get_by_id(registry_of(handle), bit + 1, &reg);
        if (rc == SV_REG_NOT_REGISTERED || rc == kRegistrationIdUnknown)
            continue; // unregistered since: no rows of it remain
        if (rc != 0)
            return rc;
        tables->push_back(reg);
    }
    return 0;
}

// The checks, the rows of the state in the modified tables, its modified
// flags and its row (the automatic lock is the caller's).
int svRemoveState(srvr_info* handle, int64_t id, bool checks) {
    ZE_STATEINFO state;
    int rc = state_get(handle, id, 0, &state);
    if (rc != 0)
        return rc;
    // Without checks the caller answers for ownership, children and versions. The table privileges
    // further down are tested in both cases.
    if (checks) {
        if (!state_user_has_access(handle, &state, 0))
            return SV_STATE_NO_PERMISSION;
        int32_t has = 0;
        // Children are looked up for a closed state only: state_create refuses an open parent, and
        // state_new_edit closes it.
        if (state.closing_time != 0) {
            if ((rc = DB_state_has_children(handle->dbConnection, id, &has)) != 0)
                return svStateXerr(handle, rc);
            if (has != 0)
                return SV_STATE_HAS_CHILDREN;
        }
        if ((rc = DB_state_has_versions(handle->dbConnection, id, &has)) != 0)
            return svStateXerr(handle, rc);
        if (has != 0)
            return SV_STATE_USED_BY_VERSION;
    }
    std::vector<ZE_REGINFO> tables;
    if ((rc = svModifiedTables(handle, state, &tables)) != 0)
        return rc;
    // All the tables are checked before the first row is removed, so a missing right leaves the
    // state whole. The three rights together make 28; privileges of 12 give 12 & 28 = 12, so
    // DELETE is missing and the removal is refused.
    for (const ZE_REGINFO& reg : tables) {
        if ((reg.privileges & kDeleteRights) != kDeleteRights) {
            WCHAR name[DB_NAME_OUT_UNITS] = {0};
            DB_table_make_name(handle->dbConnection, reg.owner, reg.table, name);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "%U lacks sufficent rights to delete states on table %U.\n",
                             handle->userName, name);
            return SV_STATE_NO_PERMISSION;
        }
    }
    DB_trans_updt_start(handle->dbConnection);
    // A table whose rows cannot be removed is logged as a warning, and the loop goes on to the
    // next table.
    for (const ZE_REGINFO& reg : tables) {
        const int removed = DB_registered_table_remove_state(handle->dbConnection, &reg, id);
        if (removed != 0) {
            svStateXerr(handle, removed);
            WCHAR name[DB_NAME_OUT_UNITS] = {0};
            DB_table_make_name(handle->dbConnection, reg.owner, reg.table, name);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: Unable to remove state %lld from table %U, error = %d\n",
                             static_cast<long long>(id), name, removed);
            svDbmsLine(handle);
        }
    }
    const int unflagged = DB_state_unflag_modified_mvtables(handle->dbConnection, &state);
    if (unflagged != 0) {
        svStateXerr(handle, unflagged);
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Warning: Unable to remove modified flags for state %lld, continuing. "
                         "error = %d\n",
                         static_cast<long long>(id), unflagged);
        svDbmsLine(handle);
    }
    // The result comes from deleting the state's row and ending the change; the warnings logged
    // above do not alter it.
    const ZE_INT64 ids[1] = {id};
    rc = Tovren_State_Delete_Def(handle, ids, 1, state.lineage_name, -1);
    return svtable::svEndTableChange(handle, rc);
}

} // namespace

int state_get(srvr_info* handle, int64_t id, LONG with_lineage, ZE_STATEINFO* state) {
    return state_with_tlm_get(handle, id, with_lineage, state, nullptr);
}

int state_with_tlm_get(srvr_info* handle, int64_t id, LONG with_lineage, ZE_STATEINFO* state,
                       LONG* time) {
    if (handle == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    // Cleared before the lookups, so after a failed one the caller finds a null lineage and can
    // free it without a special case.
    std::memset(state, 0, sizeof *state);
    if (time != nullptr)
        *time = 0;
    // A positive result means the cache filled the record, a negative one is an error to return,
    // and 0 sends the request on to the database.
    const int cached = S_get_state_from_stream(handle, id, with_lineage, state, time);
    if (cached != 0)
        return cached < 0 ? cached : 0;
    const int rc = DB_state_get_by_id(handle->dbConnection, id, with_lineage != 0 ? 1 : 0, state);
    if (rc != 0)
        return svStateXerr(handle, rc);
    if (time != nullptr && handle->sharedState != nullptr) {
        // The 64-bit lineage name is passed as two halves, low one first: 0x0000000200000005
        // becomes 5 and 2. If the lookup fails, time stays 0 and the state is still returned.
        const uint64_t u = static_cast<uint64_t>(state->lineage_name);
        int32_t stamp = 0;
        if (SM_lineage_get_last_modified(handle->sharedState, static_cast<uint32_t>(u),
                                         static_cast<int32_t>(u >> 32), &stamp) == 0)
            *time = stamp;
    }
    return 0;
}

int state_get_list(srvr_info* handle, const WCHAR* where, ZE_STATEINFO** list, LONG* count) {
    if (handle == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    // An empty clause is turned into null, so both forms ask for all states.
    const WCHAR* clause = where != nullptr && where[0] != 0 ? where : nullptr;
    std::vector<ZE_STATEINFO> found;
    // The vector releases its records but not the lineage lists they point to, so failures after
    // the scan has begun must call this.
    auto drop = [&found] {
        for (ZE_STATEINFO& s : found)
            std::free(s.lineage);
    };
    ZE_STATEINFO s;
    std::memset(&s, 0, sizeof s);
    int rc = DB_state_scan(handle->dbConnection, 1, clause, 1, &s);
    while (rc == 0) {
        // The scan keeps its own buffer: the list holds copies.
        ZE_STATEINFO kept = s;
        kept.lineage = S_copy_lineage(s.lineage);
        // A null copy means out of memory only when there was a list to copy; a state without a
        // lineage is kept as it is.
        if (s.lineage != nullptr && kept.lineage == nullptr) {
            rc = ZE_OUT_OF_SVMEM;
            break;
        }
        found.push_back(kept);
        rc = DB_state_scan(handle->dbConnection, 2, clause, 1, &s);
    }
    // The loop ends with a nonzero code in each case. -4 is the normal end of the scan; others,
    // including the out-of-memory break, drop what was collected.
    if (rc != kStateScanEnd) {
        drop();
        ZE_ERRORW kept{};
        if (rc != ZE_OUT_OF_SVMEM)
            svStateXerr(handle, rc);
        // The error is saved and put back around the last scan call, so that call cannot replace
        // the reason reported to the client.
        kept = handle->connectionError;
        DB_state_scan(handle->dbConnection, 3, clause, 1, &s);
        handle->connectionError = kept;
        return rc;
    }
    // No match is a success, with the null list and zero count set at the start.
    if (found.empty())
        return 0;
    auto* out = static_cast<ZE_STATEINFO*>(std::malloc(found.size() * sizeof(ZE_STATEINFO)));
    if (out == nullptr) {
        drop();
        return ZE_OUT_OF_SVMEM;
    }
    // The byte copy hands the lineage pointers over to the new array, so drop must not run after
    // it. The array comes from malloc because state_free_list releases it with free.
    std::memcpy(out, found.data(), found.size() * sizeof(ZE_STATEINFO));
    *list = out;
    *count = static_cast<LONG>(found.size());
    return 0;
}

// Takes a null list, so the result of a failed or empty state_get_list can be passed straight in.
void state_free_list(LONG count, ZE_STATEINFO* list) {
    for (LONG i = 0; list != nullptr && i < count; ++i)
        std::free(list[i].lineage);
    std::free(list);
}

// Kinds other than 0 and 1 are refused, and so is kind 0 when the current user cannot be read. The
// administrator question is asked only when the user is not the owner.
int state_user_has_access(srvr_info* handle, const ZE_STATEINFO* state, LONG kind) {
    if (handle == nullptr || state == nullptr)
        return 0;
    if (kind == 1)
        return 1;
    if (kind != 0)
        return 0;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(handle->dbConnection, user) != 0)
        return 0;
    return ZES_wstrcmp(user, state->owner) == 0 ||
                   DB_instance_user_is_zel_admin(handle->dbConnection, user) == 1
               ? 1
               : 0;
}

int state_create(srvr_info* handle, ZE_STATEINFO* state, int64_t parent_id) {
    if (handle == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    SvAutoLock lock{handle};
    // The shared lock keeps the parent from being opened or deleted, which both take the exclusive
    // one, until the child has been written.
    int rc = lock.take(parent_id, kStateCmdAutoShared);
    if (rc != 0)
        return rc;
    ZE_STATEINFO parent;
    // The parent is read with its lineage because the child is created from the parent's record;
    // the guard below frees that list.
    if ((rc = state_get(handle, parent_id, 1, &parent)) != 0)
        return rc;
    SvLineage parent_lineage{&parent};
    if (parent.closing_time == 0)
        return SV_STATE_PARENT_OPEN;
    state->closing_time = 0;
    rc = S_state_create(handle, state, &parent);
    lock.release();
    if (rc != 0)
        return rc;
    return S_set_stream_state_filters(handle, state, state->creation_time);
}

// The record is both template and result. Its lineage must be null or a pointer that std::free
// accepts on entry, since it is replaced below.
int state_new_edit(srvr_info* handle, ZE_STATEINFO* state, int64_t id) {
    if (handle == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    int rc = stateSvRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvAutoLock lock{handle};
    if ((rc = lock.take(id, kStateCmdAutoShared)) != 0)
        return rc;
    ZE_STATEINFO given;
    if ((rc = state_get(handle, id, 1, &given)) != 0)
        return rc;
    SvLineage given_lineage{&given};
    const bool open = given.closing_time == 0;
    if (open) {
        // The state is closed under the new one: held exclusively meanwhile.
        lock.release();
        if ((rc = lock.take(id, kStateAutoExclusive)) != 0)
            return rc;
    }
    // Closing an open state changes it, so that needs the owner or administrator. Working under a
    // closed state needs kind 1 only.
    if (!state_user_has_access(handle, &given, open ? 0 : 1))
        return SV_STATE_NO_PERMISSION;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if ((rc = DB_instance_get_current_user(handle->dbConnection, user)) != 0)
        return svStateXerr(handle, rc);
    // The template becomes a child of the given state, owned by the user.
    unsigned char* lineage_list = S_child_lineage(&given);
    if (lineage_list == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The template's own list is freed only after the new one exists, so running out of memory
    // above leaves the record unchanged.
    std::free(state->lineage);
    state->lineage = lineage_list;
    // Four bytes copy the three letters and their terminator.
    std::memcpy(state->tag, "StA", 4);
    ZES_wstrncpy(state->owner, user, 31);
    state->owner[31] = 0;
    state->lineage_name = given.lineage_name;
    // The child is one step deeper: a parent of length 4 gives 5. The id set next is still the
    // parent's, and is replaced once the writer returns the new one.
    state->lineage_length = given.lineage_length + 1;
    state->state_id = given.state_id;
    state->closing_time = 0;
    ZE_INT64 new_id = 0, lineage = 0;
    LONG time = 0;
    rc = Tovren_State_New_Edit(handle, state, &new_id, &lineage, &time);
    if (rc == 0) {
        state->state_id = new_id;
        state->lineage_name = lineage;
        state->creation_time = time;
        rc = S_record_state_created(handle, new_id, given.state_id, lineage);
        // The lock is recorded even when the call before it failed, because the new state has
        // already been written by then.
        if (handle->sharedState != nullptr)
            SM_state_lock_record(handle->sharedState, new_id, 3);
        if (open) {
            // The given state was closed under the new one: no copy of it
            // may still show it open.
            given.closing_time = time;
            S_set_stream_last_modified(handle, &given, time);
        }
    }
    lock.release();
    if (rc != 0)
        return rc;
    return S_set_stream_state_filters(handle, state, time);
}

int state_remove(srvr_info* handle, int64_t id, LONG checks) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    int rc = stateSvRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvAutoLock lock{handle};
    // When the caller already holds the locks (checks 0), none is taken here, and the release
    // below does nothing.
    if (checks != 0 && (rc = lock.take(id, kStateAutoExclusive)) != 0)
        return rc;
    rc = svRemoveState(handle, id, checks != 0);
    lock.release();
    S_record_state_removed(handle, id);
    return rc;
}

int state_open(srvr_info* handle, int64_t id) {
    return handle != nullptr ? svOpenOrClose(handle, id, false) : ZE_INVALID_POINTER;
}

int state_close(srvr_info* handle, int64_t id) {
    return handle != nullptr ? svOpenOrClose(handle, id, true) : ZE_INVALID_POINTER;
}

// On a read-only server types 1, 3 and 5 are refused, while the others succeed without a lock
// being recorded. Otherwise the state is read first, so an unknown id fails instead of being
// locked.
int state_lock(srvr_info* handle, int64_t id, LONG type) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    if (handle->readOnly)
        return type == 1 || type == 3 || type == 5 ? static_cast<int>(handle->readOnlyStatus) : 0;
    // Only the client's own types: the automatic ones are the server's.
    if (type < 0 || type > 3)
        return ZE_INVALID_PARAM_VALUE;
    ZE_STATEINFO state;
    int rc = state_get(handle, id, 0, &state);
    if (rc != 0)
        return rc;
    if (handle->sharedState == nullptr)
        return 0;
    // A conflict is returned with the lock call's own code, unlike the automatic locks, which turn
    // it into "state in use".
    return SM_state_lock_add(handle->sharedState, id, static_cast<int>(type));
}

int state_unlock(srvr_info* handle, int64_t id) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    // In these cases state_lock records nothing, so there is nothing to remove and the call
    // succeeds.
    if (handle->readOnly || handle->sharedState == nullptr)
        return 0;
    // The last argument is 0 for the client's lock; the automatic locks are removed with 1.
    return SM_state_lock_delete(handle->sharedState, id, 0);
}

// ---- Handlers -------------------------------------------------------------------------

int state_read_client_id(srvr_info* handle, ZE_INT64* id) {
    // The sign survives the widening, which matters because SV_state_get gives negative ids a
    // meaning of their own.
    if (!client_release_above(handle, SV_CLIENT_WIDE_STATES)) {
        LONG narrow = 0;
        if (CH_read_long(handle->channel, &narrow) != 0)
            return ZE_NET_FAILURE;
        *id = narrow;
        return 0;
    }
    return CH_read_int64(handle->channel, id) != 0 ? ZE_NET_FAILURE : 0;
}

namespace {

int svAnswer(srvr_info* handle, int rc) {
    return clntret(handle->channel, rc);
}

} // namespace

int SV_state_get(srvr_info* handle) {
    ZE_INT64 id = 0;
    if (state_read_client_id(handle, &id) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    // A negative id asks for its complement without the lineage.
    const LONG with_lineage = id >= 0 ? 1 : 0;
    ZE_STATEINFO state;
    // -6 asks for state 5 without its lineage. Using the complement instead of the negated value
    // lets state 0 be asked for as well, as -1.
    const int rc = state_get(handle, id >= 0 ? id : ~id, with_lineage, &state);
    SvLineage lineage{&state};
    // The record follows only a status of 0, so on failure the client gets the status alone.
    if (svAnswer(handle, rc) != 0 || rc != 0)
        return rc;
    return CH_write_state(handle->channel, &state) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_state_get_list(srvr_info* handle) {
    WCHAR* where = nullptr;
    if (CH_read_dynamic_string(handle->channel, &where) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    ZE_STATEINFO* list = nullptr;
    LONG count = 0;
    const int rc = state_get_list(handle, where, &list, &count);
    std::free(where);
    // Frees the list and its lineages on each return below, whether or not it was sent.
    struct Free {
        LONG n;
        ZE_STATEINFO* l;
        ~Free() { state_free_list(n, l); }
    } free_list{count, list};
    if (svAnswer(handle, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(handle->channel, count) != 0)
        return ZE_NET_FAILURE;
    if (count <= 0)
        return 0;
    return CH_write_state_list(handle->channel, list, count) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_state_create(srvr_info* handle) {
    ZE_INT64 parent = 0;
    ZE_STATEINFO state;
    // The guard below frees the lineage even when the id cannot be read, so the pointer has to
    // start as null.
    std::memset(&state, 0, sizeof state);
    SvLineage lineage{&state};
    if (state_read_client_id(handle, &parent) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    if (CH_read_state(handle->channel, &state) != 0) {
        // After a failed read the pointer is not one for the guard to free, so it is cleared
        // first.
        state.lineage = nullptr;
        return svAnswer(handle, ZE_NET_FAILURE);
    }
    // The client's lineage list (the channel's allocation) is not the new
    // state's.
    ZES_free_state_lineages(&state, 1);
    const int rc = state_create(handle, &state, parent);
    if (svAnswer(handle, rc) != 0 || rc != 0)
        return rc;
    return CH_write_state(handle->channel, &state) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_state_open(srvr_info* handle) {
    ZE_INT64 id = 0;
    if (state_read_client_id(handle, &id) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    return svAnswer(handle, state_open(handle, id));
}

int SV_state_close(srvr_info* handle) {
    ZE_INT64 id = 0;
    if (state_read_client_id(handle, &id) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    return svAnswer(handle, state_close(handle, id));
}

int SV_state_lock(srvr_info* handle) {
    ZE_INT64 id = 0;
    LONG type = 0;
    // The id comes before the type. The || keeps that order and skips the second read when the
    // first one fails.
    if (state_read_client_id(handle, &id) != 0 || CH_read_long(handle->channel, &type) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    return svAnswer(handle, state_lock(handle, id, type));
}

int SV_state_unlock(srvr_info* handle) {
    ZE_INT64 id = 0;
    if (state_read_client_id(handle, &id) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    return svAnswer(handle, state_unlock(handle, id));
}

int SV_state_delete(srvr_info* handle) {
    ZE_INT64 id = 0;
    if (state_read_client_id(handle, &id) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    // A client's delete runs with the checks on, so it takes the exclusive lock and tests owner,
    // children and versions.
    return svAnswer(handle, state_remove(handle, id, 1));
}

int SV_state_new_edit(srvr_info* handle) {
    ZE_INT64 id = 0;
    ZE_STATEINFO state;
    std::memset(&state, 0, sizeof state);
    SvLineage lineage{&state};
    if (state_read_client_id(handle, &id) != 0)
        return svAnswer(handle, ZE_NET_FAILURE);
    // The client sends the id first and then the template record. The lineage is handled as in
    // SV_state_create, so state_new_edit starts without the client's list.
    if (CH_read_state(handle->channel, &state) != 0) {
        state.lineage = nullptr;
        return svAnswer(handle, ZE_NET_FAILURE);
    }
    ZES_free_state_lineages(&state, 1);
    const int rc = state_new_edit(handle, &state, id);
    if (svAnswer(handle, rc) != 0 || rc != 0)
        return rc;
    // The record now describes the new state, with its own id, lineage and creation time, not the
    // template that was sent.
    return CH_write_state(handle->channel, &state) != 0 ? ZE_NET_FAILURE : 0;
}
