// State row copy and restore: the checks every one of them makes, the
// states handed to the database layer's row calls, and their commands.
#include <cstdlib>
#include <cstring>

#include "svr_insert.h"
#include "svr_lineage.h"
#include "svr_registry.h"
#include "svr_state_cache.h"
#include "svr_state_select.h"
#include "svr_staterow.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"

namespace {

enum : LONG {
    kPrivDelete = 16,
    kRestrictEdits = 1024,
    kLineagePlainText = 6,
};

void srXerr(_SV_StreamRecord* stream) {
    stream->streamError = DB_instance_get_xerr(stream->owner->dbConnection);
    stream->streamErrorFlag = 1;
}

// The row ids of the registration held by the connection: the shared state
// keeps the table's row-id sequence in line with its registration, so the
// connection only notes that it holds them.
int srInitializeRowids(srvr_info* handle, LONG registration_id) {
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (SvRegistryEntry* e = registry_entry(registry, registration_id))
        e->rowidsInitialised = 1;
    return 0;
}

// The checks of every operation, in order, up to the locked filter with
// write access to the stream's state: 0 with the filter locked and the
// registration in *reg, else the code with nothing held.
int srBegin(_SV_StreamRecord* stream, const WCHAR* table, bool restore, ZE_REGINFO* reg) {
    srvr_info* handle = stream->owner;
    int rc = DB_trans_defwr_start(handle->dbConnection);
    if (rc != 0) {
        srXerr(stream);
        return rc;
    }
    std::memset(reg, 0, sizeof *reg);
    if ((rc = registration_get_by_name(registry_of(handle), table, reg)) != 0)
        return rc;
    if ((reg->privileges & kPrivDelete) == 0)
        return SV_STATEROW_NO_DELETE;
    if (operation_restricted(handle, reg, kRestrictEdits))
        return SV_OPERATION_RESTRICTED;
    if ((reg->flags & SV_REG_MULTIVERSION) == 0)
        return SV_REG_NOT_MULTIVERSION;
    if (restore && (reg->flags & SV_REG_ROWID_BY_ENGINE) != 0 &&
        (rc = srInitializeRowids(handle, reg->id)) != 0)
        return rc;
    if ((rc = stream_lock_filter_state(stream)) != 0)
        return rc;
    if ((rc = user_state_write_access(stream, 0, reg->flags)) != 0) {
        stream_unlock_filter_state(stream);
        return rc;
    }
    return 0;
}

// The table marked modified in the edit state (once per state and table).
int srMarkModified(srvr_info* handle, const ZE_REGINFO& reg, const ZE_STATEINFO& state) {
    if (reg.id <= 0 || (reg.flags & SV_REG_MULTIVERSION) == 0 || state.state_id == 0)
        return 0;
    if (S_edit_state_table_marked(handle, state.state_id, reg.id))
        return 0;
    const int rc = DB_registered_table_mark_modified(handle->dbConnection, &reg, &state);
    if (rc == 0)
        S_edit_state_mark_table(handle, state.state_id, reg.id);
    return rc;
}

struct Lineage {
    WCHAR* text = nullptr;
    ~Lineage() { std::free(text); }
};

} // namespace

int copy_state_rows(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids, LONG count) {
    if (stream == nullptr || stream->owner == nullptr || table == nullptr || ids == nullptr)
        return ZE_INVALID_POINTER;
    srvr_info* handle = stream->owner;
    ZE_REGINFO reg;
    int rc = srBegin(stream, table, false, &reg);
    if (rc != 0)
        return rc;
    SvStreamStates* states = S_stream_states(stream);
    const SvStateFilter& edit = states->filter[SV_FILTER_SOURCE];
    const SvStateFilter& source = states->filter[SV_FILTER_DIFFERENCES];
    if (source.active == 0) {
        stream_unlock_filter_state(stream);
        return SV_STATE_REQUIRED;
    }
    if ((rc = user_state_read_access(stream)) != 0) {
        stream_unlock_filter_state(stream);
        return rc;
    }
    Lineage from, to;
    rc = state_lineage_string(handle, &source.state, reg.id, &from.text, 0, kLineagePlainText);
    if (rc == 0)
        rc = state_lineage_string(handle, &edit.state, reg.id, &to.text, 0, kLineagePlainText);
    if (rc == 0) {
        rc = DB_registered_table_copy_state_rows(
            handle->dbConnection, &reg, source.state.state_id, from.text, source.state.lineage_name,
            edit.state.state_id, to.text, edit.state.lineage_name, ids, count);
        if (rc == 0)
            rc = srMarkModified(handle, reg, edit.state);
        // The rows and the mark are one edit: committed as the connection's
        // edits are (at once outside a client transaction).
        if (rc == 0)
            rc = DB_trans_auto_commit_control(handle->dbConnection);
        if (rc != 0)
            srXerr(stream);
    }
    if (rc != 0)
        DB_trans_updt_rollback(handle->dbConnection);
    stream_unlock_filter_state(stream);
    return rc;
}

namespace {

template <class Restore>
int srRestore(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids, Restore restore) {
    if (stream == nullptr || stream->owner == nullptr || table == nullptr || ids == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    int rc = srBegin(stream, table, true, &reg);
    if (rc != 0)
        return rc;
    const SvStateFilter& edit = S_stream_states(stream)->filter[SV_FILTER_SOURCE];
    rc = restore(reg, edit.state);
    // The layer leaves a restore to the connection's transaction: committed
    // as its edits are (at once outside a client transaction).
    if (rc == 0)
        rc = DB_trans_auto_commit_control(stream->owner->dbConnection);
    if (rc != 0)
        srXerr(stream);
    stream_unlock_filter_state(stream);
    return rc;
}

} // namespace

int restore_rows(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids, LONG count) {
    return srRestore(stream, table, ids, [&](const ZE_REGINFO& reg, const ZE_STATEINFO& s) {
        return DB_registered_table_restore_rows(stream->owner->dbConnection, &reg, s.state_id, ids,
                                                count);
    });
}

int restore_rows_from_lineage_by_rowid(_SV_StreamRecord* stream, const WCHAR* table,
                                       const LONG* ids, LONG count) {
    return srRestore(stream, table, ids, [&](const ZE_REGINFO& reg, const ZE_STATEINFO& s) {
        return DB_registered_table_restore_rows_from_lineage_by_rowid(
            stream->owner->dbConnection, &reg, s.state_id, s.lineage_name, ids, count);
    });
}

// ---- Handlers ------------------------------------------------------------------------------

namespace {

int srHandle(srvr_info* handle,
             int (*operation)(_SV_StreamRecord*, const WCHAR*, const LONG*, LONG)) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, n = 0;
    WCHAR table[ZE_MAX_TABLE_NAME_LEN];
    if (CH_read_long(ch, &id) != 0 || CH_read_string(ch, table, ZE_MAX_TABLE_NAME_LEN) != 0 ||
        CH_read_long(ch, &n) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    table[ZE_MAX_TABLE_NAME_LEN - 1] = 0;
    struct Ids {
        LONG* p = nullptr;
        ~Ids() { std::free(p); }
    } ids;
    const int read = S_read_row_id_list(ch, n, SV_STATEROW_MAX_IDS, &ids.p);
    if (read != 0)
        return clntret(ch, read);
    if (handle->readOnly)
        return clntret(ch, handle->readOnlyStatus);
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, handle, &stream);
    if (rc == 0) {
        stream_clear_error(stream);
        rc = operation(stream, table, ids.p, n);
    }
    return clntret(ch, rc);
}

} // namespace

int SV_stream_copy_state_rows(srvr_info* handle) {
    return srHandle(handle, &copy_state_rows);
}

int SV_stream_restore_rows(srvr_info* handle) {
    return srHandle(handle, &restore_rows);
}

int SV_stream_restore_rows_from_lineage_by_rowid(srvr_info* handle) {
    return srHandle(handle, &restore_rows_from_lineage_by_rowid);
}
