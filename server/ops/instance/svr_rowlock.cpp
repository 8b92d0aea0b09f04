// The row-lock commands of a connection. See svr_rowlock.h.
#include "svr_rowlock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "svr_insert.h"
#include "svr_lineage.h"
#include "svr_registry.h"
#include "svr_state.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

enum : LONG {
    kRlAddMask = 0x101,  // lock, and only lock
    kRlRemoveMask = 0x8, // unlock
    kRlListMask = 0x60,  // the rows of this user and of others
    kRlListRows = 250,
    kRlTableUnits = 226,
    kRlUserUnits = 33,
    kRlIdRun = 32000, // ids read from the client at a time
    kRlStreamNotFound = -107,
};

// The database layer's stream of one operation, freed on every way out.
struct PrivateStream {
    _DB_StreamRecord* s = nullptr;
    ~PrivateStream() {
        if (s != nullptr) {
            DB_stream_free(s);
            std::free(s);
        }
    }
};

int openStream(srvr_info* h, PrivateStream* st) {
    DB_STREAM_LABEL label{};
    std::snprintf(label.text, sizeof label.text, "%d_rl", static_cast<int>(h->serverId));
    DB_STREAM_SPEC spec = {16384, 32768, 200, 100, 50000, 400000, 0, 0, 0, 0};
    return DB_stream_init(&st->s, h->dbConnection, h->userName, label, spec);
}

// The stream's error becomes the connection's.
int streamFailure(srvr_info* h, _DB_StreamRecord* s, int rc) {
    if (s != nullptr)
        DB_stream_get_xerr(s, &h->connectionError);
    return rc;
}

// The commit of a change whose own outcome is rc: rc, or the commit's
// failure (the connection's error kept and the transaction rolled back).
int commitAfter(srvr_info* h, int rc) {
    _DB_ConnectionRecord* conn = h->dbConnection;
    const int committed = DB_trans_def_commit(conn);
    if (committed != 0) {
        h->connectionError = DB_instance_get_xerr(conn);
        DB_trans_updt_rollback(conn);
        return committed;
    }
    return rc;
}

// The registration of a table whose locks are read or changed, with the
// user's rights: -251 for a view, -25 without one of the rights, the
// layer's code when the table does not allow row locks; a multiversioned
// table's locks need a state (-181 for a negative id), and a state id for
// a table without states is -178.
int lockableTable(srvr_info* h, const WCHAR* table, LONG rights, bool stateful, ZE_INT64 state,
                  ZE_REGINFO* reg) {
    int rc = registration_get_by_name(registry_of(h), table, reg);
    if (rc != 0)
        return rc;
    if (reg->flags & SV_REG_IS_VIEW)
        return SV_REG_VIEW;
    if ((reg->privileges & rights) == 0)
        return SV_REG_NO_PERMISSIONS;
    int code = 0;
    if (!DB_row_lock_is_enable(reg, &code))
        return code;
    if (!stateful)
        return 0;
    if (reg->flags & SV_REG_MULTIVERSION)
        return state < 0 ? static_cast<int>(SV_RL_INVALID_STATE) : 0;
    return state >= 0 ? static_cast<int>(SV_RL_NOT_MULTIVERSION) : 0;
}

// The state a multiversioned table's locks are written in, held under an
// automatic shared lock until the locks are written (so that it is neither
// closed, trimmed nor deleted meanwhile), with the table's lineage text.
struct LockState {
    srvr_info* h;
    ZE_INT64 id = -1;
    bool locked = false;
    ZE_STATEINFO state{};
    WCHAR* lineage = nullptr;
    explicit LockState(srvr_info* handle) : h(handle) {}
    LockState(const LockState&) = delete;
    LockState& operator=(const LockState&) = delete;
    ~LockState() {
        std::free(lineage);
        std::free(state.lineage);
        if (locked && h->sharedState != nullptr)
            SM_state_lock_delete(h->sharedState, id, 1);
    }
};

// The state of the locks of a multiversioned table: its owner (or the
// administrator) locks in it while it is open. 0 (nothing for a table
// without states), -191 for a state being changed, -25, -175, or the
// look-up's code.
int holdState(srvr_info* h, const ZE_REGINFO& reg, ZE_INT64 state, LockState* held) {
    enum : LONG { kAutoShared = 4, kLockConflict = -49, kLineagePlainText = 6 };
    if ((reg.flags & SV_REG_MULTIVERSION) == 0)
        return 0;
    held->id = state;
    if (h->sharedState != nullptr) {
        const int rc = SM_state_lock_add(h->sharedState, state, kAutoShared);
        if (rc != 0)
            return rc == kLockConflict ? static_cast<int>(SV_STATE_IN_USE) : rc;
        held->locked = true;
    }
    int rc = state_get(h, state, 1, &held->state);
    if (rc != 0)
        return rc;
    if (!state_user_has_access(h, &held->state, 0))
        return SV_REG_NO_PERMISSIONS;
    if (held->state.closing_time != 0)
        return SV_STATE_HAS_CHILDREN;
    return state_lineage_string(h, &held->state, reg.id, &held->lineage, 0, kLineagePlainText);
}

// Add or remove in one definition transaction.
int change(srvr_info* h, const WCHAR* table, LONG count, const LONG* ids, ZE_INT64 state,
           LONG* failed, bool add) {
    if (failed == nullptr)
        return ZE_INVALID_POINTER;
    *failed = 0;
    if (h->readOnly)
        return h->readOnlyStatus;
    if (table == nullptr || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    ZE_REGINFO reg{};
    int rc = lockableTable(h, table,
                           add ? sv_edit::kPrivUpdate | sv_edit::kPrivInsert
                               : sv_edit::kPrivUpdate | sv_edit::kPrivDelete,
                           true, state, &reg);
    if (rc != 0)
        return rc;
    if (add && (reg.flags & SV_REG_HAS_ROWID) == 0)
        return sv_edit::kNoRowIdColumn;
    LockState held(h);
    if ((rc = holdState(h, reg, state, &held)) != 0)
        return rc;
    _DB_ConnectionRecord* conn = h->dbConnection;
    try {
        std::vector<int32_t> rows(ids, ids + count);
        if (add) {
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        }
        PrivateStream st;
        rc = openStream(h, &st);
        if (rc == 0)
            rc = DB_row_lock_init(st.s, &reg, 0, 0, static_cast<int32_t>(rows.size()),
                                  add ? kRlAddMask : kRlRemoveMask);
        if (rc == 0)
            rc = DB_trans_defwr_start(conn);
        if (rc != 0) {
            DB_trans_updt_rollback(conn);
            return streamFailure(h, st.s, rc);
        }
        int32_t at = 0;
        rc = add ? DB_row_lock_add(st.s, static_cast<int32_t>(rows.size()), rows.data(), state,
                                   held.lineage, &at)
                 : DB_row_lock_remove_by_ids(st.s, static_cast<int32_t>(rows.size()), rows.data(),
                                             state, held.lineage, &at);
        *failed = rc != 0 ? at : 0;
        if (rc != 0) {
            streamFailure(h, st.s, rc);
            if (add) {
                DB_trans_updt_rollback(conn);
                return rc;
            }
        }
        // A removal commits whatever it did, also after a failure.
        return commitAfter(h, rc);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// A count and its ids from the client, read in runs so that the count
// never sizes an allocation beyond what really arrives. -10 for a failed
// read; a count of 0 or less is read as such (no ids follow).
int readIds(ZES_CHANNEL* ch, LONG* count, std::vector<LONG>* ids) {
    if (CH_read_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    for (LONG done = 0; done < *count;) {
        const LONG run = std::min<LONG>(*count - done, kRlIdRun);
        ids->resize(static_cast<size_t>(done + run));
        if (CH_read_fid_array(ch, ids->data() + done, run) != 0)
            return ZE_NET_FAILURE;
        done += run;
    }
    return 0;
}

// The request of an add or remove; the status and, on a failure, the row
// id it concerns.
int changeRequest(srvr_info* h, bool add) {
    ZES_CHANNEL* ch = h->channel;
    WCHAR table[kRlTableUnits] = {0};
    LONG count = 0;
    std::vector<LONG> ids;
    ZE_INT64 state = -1;
    int rc = 0;
    const int name_rc = SV_read_name(ch, table, kRlTableUnits);
    if (name_rc == ZE_NET_FAILURE)
        return ZE_NET_FAILURE;
    try {
        rc = readIds(ch, &count, &ids);
    } catch (const std::bad_alloc&) {
        // The rest of the request cannot be read into memory.
        S_drop_request(ch);
        clntret(ch, ZE_OUT_OF_SVMEM);
        return CH_write_long(ch, 0) == 0 ? static_cast<int>(ZE_OUT_OF_SVMEM)
                                         : static_cast<int>(ZE_NET_FAILURE);
    }
    if (rc != 0)
        return rc;
    // The client sends the state as 64 bits to a server of this release.
    if (CH_read_int64(ch, &state) != 0)
        return ZE_NET_FAILURE;
    LONG failed = 0;
    if (name_rc != 0)
        rc = name_rc;
    else
        rc = add ? row_lock_add(h, table, count, ids.data(), state, &failed)
                 : row_lock_remove(h, table, count, ids.data(), state, &failed);
    if (clntret(ch, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc != 0 && CH_write_long(ch, failed) != 0)
        return ZE_NET_FAILURE;
    return rc;
}

// The status and, on 0, the count, the row ids and (with users) one name
// per lock.
int listReply(srvr_info* h, int rc, LONG count, const LONG* ids, WCHAR** users) {
    ZES_CHANNEL* ch = h->channel;
    if (clntret(ch, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc != 0)
        return rc;
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    if (count <= 0)
        return 0;
    if (CH_write_fid_array(ch, ids, count) != 0)
        return ZE_NET_FAILURE;
    for (LONG i = 0; users != nullptr && i < count; ++i)
        if (CH_write_dynamic_string(ch, users[i]) != 0)
            return ZE_NET_FAILURE;
    return 0;
}

} // namespace

int row_lock_add(srvr_info* h, const WCHAR* table, LONG count, const LONG* ids, ZE_INT64 state,
                 LONG* failed) {
    return change(h, table, count, ids, state, failed, true);
}

int row_lock_remove(srvr_info* h, const WCHAR* table, LONG count, const LONG* ids, ZE_INT64 state,
                    LONG* failed) {
    return change(h, table, count, ids, state, failed, false);
}

int row_lock_remove_by_query(srvr_info* h, const WCHAR* table, ZE_INT64 state, const WCHAR* user,
                             const WCHAR* where) {
    if (table == nullptr || user == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg{};
    int rc =
        lockableTable(h, table, sv_edit::kPrivUpdate | sv_edit::kPrivDelete, true, state, &reg);
    if (rc != 0)
        return rc;
    LockState held(h);
    if ((rc = holdState(h, reg, state, &held)) != 0)
        return rc;
    // The holder as the locks name it.
    WCHAR holder[kRlUserUnits] = {0};
    const size_t n = ZES_wstrlen(user);
    if (n == 0 || n >= kRlUserUnits)
        return ZE_INVALID_PARAM_VALUE;
    if (user[0] == u'"' && n >= 2 && user[n - 1] == u'"') {
        ZES_wstrncpy(holder, user + 1, n - 2);
        holder[n - 2] = 0;
    } else {
        for (size_t i = 0; i < n; ++i)
            holder[i] =
                user[i] >= u'a' && user[i] <= u'z' ? static_cast<WCHAR>(user[i] - 32) : user[i];
    }
    _DB_ConnectionRecord* conn = h->dbConnection;
    PrivateStream st;
    rc = openStream(h, &st);
    if (rc == 0)
        rc = DB_row_lock_init(st.s, &reg, 0, 0, 0, kRlRemoveMask);
    if (rc == 0)
        rc = DB_trans_defwr_start(conn);
    if (rc != 0) {
        DB_trans_updt_rollback(conn);
        return streamFailure(h, st.s, rc);
    }
    rc = DB_row_lock_remove_by_query(st.s, holder, state, held.lineage, nullptr, nullptr, where);
    if (rc != 0)
        streamFailure(h, st.s, rc);
    return commitAfter(h, rc);
}

int row_lock_get_by_user(srvr_info* h, const WCHAR* table, const WCHAR* user, LONG* count,
                         LONG** ids, WCHAR*** users, LONG* multiversion) {
    if (count == nullptr || ids == nullptr || multiversion == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *ids = nullptr;
    if (users != nullptr)
        *users = nullptr;
    *multiversion = 0;
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg{};
    int rc = lockableTable(h, table, sv_edit::kPrivSelect, false, -1, &reg);
    if (rc != 0)
        return rc;
    *multiversion = (reg.flags & SV_REG_MULTIVERSION) ? 1 : 0;
    PrivateStream st;
    rc = openStream(h, &st);
    if (rc == 0)
        rc = DB_row_lock_init(st.s, &reg, 0, 0, kRlListRows, kRlListMask);
    if (rc != 0)
        return streamFailure(h, st.s, rc);
    int32_t n = 0;
    int32_t* rows = nullptr;
    WCHAR** names = nullptr;
    rc = user != nullptr && user[0] != 0
             ? DB_row_lock_get_by_user(st.s, user, &n, &rows, users != nullptr ? &names : nullptr)
             : DB_row_lock_get_where(st.s, u"1 = 1", 1, users != nullptr ? 1 : 0, &n, &rows,
                                     users != nullptr ? &names : nullptr);
    if (rc != 0) {
        std::free(rows);
        std::free(names);
        return streamFailure(h, st.s, rc);
    }
    *count = n;
    *ids = rows;
    if (users != nullptr)
        *users = names;
    else
        std::free(names);
    return 0;
}

int row_lock_set_stream(_SV_StreamRecord* stream, LONG actions) {
    if (stream == nullptr || stream->dbStream == nullptr)
        return kRlStreamNotFound;
    int32_t lock_only = 0;
    int rc = DB_stream_set_rowlocking(stream->dbStream, actions, &lock_only);
    if (rc != 0) {
        DB_stream_get_xerr(stream->dbStream, &stream->streamError);
        stream->streamErrorFlag = 1;
    }
    return rc;
}

int SV_row_lock_add(srvr_info* h) {
    return changeRequest(h, true);
}

int SV_row_lock_remove(srvr_info* h) {
    return changeRequest(h, false);
}

int SV_row_lock_get(srvr_info* h) {
    WCHAR table[kRlTableUnits] = {0};
    int rc = SV_read_name(h->channel, table, kRlTableUnits);
    if (rc == ZE_NET_FAILURE)
        return ZE_NET_FAILURE;
    LONG count = 0, multiversion = 0;
    LONG* ids = nullptr;
    WCHAR** users = nullptr;
    if (rc == 0)
        rc = row_lock_get_by_user(h, table, nullptr, &count, &ids, &users, &multiversion);
    rc = listReply(h, rc, count, ids, users);
    std::free(ids);
    std::free(users);
    return rc;
}

int SV_row_lock_get_by_user(srvr_info* h) {
    WCHAR table[kRlTableUnits] = {0}, user[kRlUserUnits] = {0};
    int rc = SV_read_name(h->channel, table, kRlTableUnits);
    if (rc == ZE_NET_FAILURE)
        return ZE_NET_FAILURE;
    const int user_rc = SV_read_name(h->channel, user, kRlUserUnits);
    if (user_rc == ZE_NET_FAILURE)
        return ZE_NET_FAILURE;
    if (rc == 0 && (user_rc != 0 || user[0] == 0))
        rc = ZE_INVALID_PARAM_VALUE;
    LONG count = 0, multiversion = 0;
    LONG* ids = nullptr;
    if (rc == 0)
        rc = row_lock_get_by_user(h, table, user, &count, &ids, nullptr, &multiversion);
    rc = listReply(h, rc, count, ids, nullptr);
    std::free(ids);
    return rc;
}

int SV_row_lock_set_stream(srvr_info* h) {
    LONG id = 0, actions = 0;
    if (CH_read_long(h->channel, &id) != 0)
        return ZE_NET_FAILURE;
    _SV_StreamRecord* stream = nullptr;
    const int found = get_stream_handle(id, h, &stream);
    if (found == 0 && stream != nullptr)
        stream_clear_error(stream);
    if (CH_read_long(h->channel, &actions) != 0)
        return ZE_NET_FAILURE;
    int rc = h->readOnly                       ? static_cast<int>(h->readOnlyStatus)
             : found != 0 || stream == nullptr ? static_cast<int>(kRlStreamNotFound)
                                               : row_lock_set_stream(stream, actions);
    return clntret(h->channel, rc) != 0 ? static_cast<int>(ZE_NET_FAILURE) : rc;
}
