// What the per-connection server reads of a connection record, the start-up
// step of a connection, and the process rows and the instance-wide mutex of
// the shared state.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbpinfo.h"
#include "dbs_lock.h"
#include "dbshared.h"
#include "dbtrans.h"
#include "dbupgrade.h"
#include "zelconfig.h"
#include "zeldb_instance.h"
#include "zelschema.h"

// Returns a pointer into the connection record, not a copy, so it is valid only as long as the
// connection. Although conn is const here, the cached row in it may be filled by this call.
const DB_InstanceRelease* DB_instance_release_record(const _DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return nullptr;
    // The row is read once, at the first question (the open does not read it).
    auto* c = const_cast<_DB_ConnectionRecord*>(conn);
    // The flag is set only after a successful read. After a failure the next call tries again, and
    // this one still returns the record as it stands, so a non-null result does not prove that the
    // row was read.
    if (!c->instance_release_read) {
        // Read into a local first, so a read that fails midway cannot leave a half-filled record
        // in the connection.
        DB_InstanceRelease read{};
        if (DB_instance_get_release(c, &read) == 0) {
            c->instance_release = read;
            c->instance_release_read = 1;
        }
    }
    return &c->instance_release;
}

const char* DB_instance_client_locale(const _DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->server_link.client_locale : nullptr;
}

void DB_instance_set_xerr(_DB_ConnectionRecord* conn, const ZE_ERRORW* record) {
    // The whole record is copied, so the caller keeps its own. With a null argument the earlier
    // error stays in place.
    if (conn != nullptr && record != nullptr)
        conn->xerr = *record;
}

const _ZE_ServerInfoRecord* DB_instance_server_config(const _DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->server_info : nullptr;
}

// Brings the connection in line with the configuration, in fixed steps. A failing step returns its
// code at once and undoes nothing: what was attached or allocated before it stays on the
// connection.
int DB_instance_init(_DB_ConnectionRecord** conn_slot, _ZE_ServerInfoRecord* cfg) {
    if (conn_slot == nullptr || *conn_slot == nullptr || cfg == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = *conn_slot;
    // 1. The record, attached, and its AUTOCOMMIT.
    conn->server_info = cfg;
    if (cfg->autocommit != 0) {
        // Called only for a non-zero setting; with 0 the connection keeps the autocommit it
        // already has.
        const int rc = DB_trans_set_autocommit(conn, cfg->autocommit);
        if (rc != 0)
            return rc;
    }
    // The settings the layer's own code reads, in the layer's record.
    if (conn->own_server_config == nullptr) {
        // Allocated once per connection; a repeated call reuses the record and refreshes its
        // fields. The zero fill gives a defined value to any field not copied below.
        conn->own_server_config =
            static_cast<ServerConfigRecord*>(std::calloc(1, sizeof(ServerConfigRecord)));
        if (conn->own_server_config == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    ServerConfigRecord* own = conn->own_server_config;
    own->autocommit = cfg->autocommit;
    own->maxdistinct = cfg->max_distinct;
    own->statecaching = cfg->state_caching;
    own->readonly = cfg->read_only;
    own->tlminterval = cfg->tlm_interval;
    own->logfilepoolsize = cfg->logfile_pool_size;
    own->maxstandalonelogs = cfg->max_standalone_logs;
    own->allowsessionlogfile = cfg->allow_session_logfile;
    own->holdlogpooltables = cfg->hold_logpool_tables;
    own->procstats = cfg->procstats;
    own->disableautoreg = cfg->disable_autoreg;
    own->disabledc = cfg->disable_dc;
    own->trimlockingtype = cfg->trim_locking;
    own->maxgridsperfeat = cfg->max_grids_per_feat;
    // The layer cache size travels in reserved4[4]; the same element decides below whether the
    // cache is created at all.
    own->layercachesize = cfg->reserved4[4];
    // The connection now has two views of its settings: server_info points to the caller's cfg,
    // which must outlive its use here, while server_config points to the layer's own copy. A later
    // change to cfg does not reach that copy.
    conn->server_config = own;
    // The 64-bit integer types the column descriptions give the client.
    conn->int64_types = cfg->int64_types != 0 ? 1 : 0;
    // 2. STATECACHING.
    conn->state_caching = cfg->state_caching;
    // 3. The layer cache of the configured size.
    if (cfg->reserved4[4] != 0) {
        // A size of 0 skips this step and leaves the connection without a cache from here.
        const int rc = db_layers_cache_create(conn, cfg->reserved4[4]);
        if (rc != 0)
            return rc;
    }
    // 5. The shared state's mode.
    conn->shared_mode2 = SM_shared_info(nullptr, 29) == 2 ? 1 : 0;
    return 0;
}

int DB_instance_package_entries_refresh(_DB_ConnectionRecord*) {
    // The engine's routines of DB2 are stored procedures the instance's
    // set-up installs; there are no package entry points to refresh.
    return 0;
}

int DB_instance_update_table_stats(_DB_ConnectionRecord*, const WCHAR*) {
    // The statistics of the tables an option names: not served on DB2.
    return -83;
}

// ---- Process rows ------------------------------------------------------------------------

int SM_pinfo_add(SharedStateHandle* h, int32_t zel_id, const char* sysname, const char* nodename,
                 int xdr_needed, int direct_connect) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // Both buffers start as zeros and the loops stop one unit short of the end, so the names are
    // always terminated. A longer name is cut, and a null name is stored as an empty text.
    WCHAR sys[DB_PINFO_NAME_BYTES] = {0}, node[DB_PINFO_NAME_BYTES] = {0};
    for (int i = 0; sysname != nullptr && i < DB_PINFO_NAME_BYTES - 1 && sysname[i] != 0; ++i)
        sys[i] = static_cast<unsigned char>(sysname[i]);
    for (int i = 0; nodename != nullptr && i < DB_PINFO_NAME_BYTES - 1 && nodename[i] != 0; ++i)
        node[i] = static_cast<unsigned char>(nodename[i]);
    return DBS_pinfo_add(h->connection, zel_id, h->pid, direct_connect, sys, node, xdr_needed);
}

_DB_ProcessInfo* SM_pinfo_find(SharedStateHandle* h, int32_t zel_id) {
    if (h == nullptr)
        return nullptr;
    // The handle has one slot for its own row and one for all others. After looking up 7 and then
    // 9 on a handle with id 5, both pointers lead to the same slot, which now holds 9. Copy the
    // row to keep it across calls.
    _DB_ProcessInfo* r = zel_id == h->zel_id ? &h->own_process_info : &h->other_process_info;
    return DBS_pinfo_get(h->connection, zel_id, r) == 0 ? r : nullptr;
}

int SM_pinfo_delete(SharedStateHandle* h, int32_t zel_id) {
    return h != nullptr ? DBS_pinfo_delete(h->connection, zel_id) : ZE_INVALID_POINTER;
}

// Limits how often the process row is written. A skipped write also returns 0, so success does not
// mean that the table was changed.
int SM_pinfo_update(SharedStateHandle* h, _DB_ProcessInfo* record) {
    if (h == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    // A negative interval switches these updates off entirely.
    if (h->pinfo_interval < 0)
        return 0;
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    // An update time of 0 means that none was made yet, so the first call goes through. With an
    // interval of 60 and the last write at 1000, a call at 1059 is skipped and one at 1060 writes.
    if (h->pinfo_update_time != 0 && now - h->pinfo_update_time < h->pinfo_interval)
        return 0;
    // Stamped before the write, so a failed update also waits a full interval before the next
    // attempt.
    h->pinfo_update_time = now;
    return DBS_pinfo_update(h->connection, record);
}

// ---- The instance-wide mutex over the lock file ------------------------------------------

int SM_shared_mutex_lock(SharedStateHandle* h) {
    // Descriptor 0 counts as no lock file, so a zeroed handle gives -1 and does not lock standard
    // input.
    if (h == nullptr || h->lock_fd <= 0)
        return -1;
    struct flock fl;
    // The zero fill also sets l_start and l_len to 0, which together with SEEK_SET covers the
    // whole file however long it grows.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Waits until the lock is free; -1 means it was not obtained, for instance when a signal
    // interrupts the wait. The lock belongs to the process: it keeps out other processes but not
    // other threads of this one, and it is not counted, so one unlock ends several locks.
    return ::fcntl(h->lock_fd, F_SETLKW, &fl);
}

int SM_shared_mutex_unlock(SharedStateHandle* h) {
    if (h == nullptr || h->lock_fd <= 0)
        return -1;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    // Releasing never has to wait, so the variant that does not block is enough.
    if (::fcntl(h->lock_fd, F_SETLK, &fl) != 0) {
        std::perror("file_unlock");
        return -1;
    }
    return 0;
}

// ---- Locks of this server ------------------------------------------------------------------
//
// Every lock goes straight to its table under this server's connection id
// (the handle keeps no list of its own); a read-only server's lock calls
// change nothing and succeed.

int SM_lock_add(SharedStateHandle* h, int32_t layer_id, int code, const int64_t* area) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // Tested before the arguments, so a read-only server answers 0 even for a mode that would be
    // refused below.
    if (h->read_only)
        return 0;
    // Modes 0 and 1 need no area; 2 to 4 do. Mode 1 with a null area passes, while mode 2 with a
    // null area is refused before the database is reached.
    if (code < 0 || code > 4 || (code >= 2 && area == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    return DBS_layer_lock_add(h->connection, h->zel_id, layer_id, code, area);
}

int SM_lock_modify(SharedStateHandle* h, int32_t layer_id, int code, const int64_t* area) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    if (h->read_only)
        return 0;
    // Mode and area go on as given, so the caller must supply an area for any mode other than 0
    // and 1.
    return DBS_layer_lock_modify(h->connection, h->zel_id, layer_id, code, area);
}

int SM_lock_delete(SharedStateHandle* h, int32_t layer_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // The last argument separates this call from SM_autolock_delete: 0 here asks for the ordinary
    // lock, 1 there for the automatic one.
    return h->read_only ? 0 : DBS_layer_lock_delete(h->connection, h->zel_id, layer_id, 0);
}

int SM_autolock_delete(SharedStateHandle* h, int32_t layer_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return h->read_only ? 0 : DBS_layer_lock_delete(h->connection, h->zel_id, layer_id, 1);
}

int SM_locks_delete_user(SharedStateHandle* h, int32_t zel_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // Uses the zel_id passed in, not the handle's own, so one server can clear the layer locks of
    // another connection. The other calls that delete by user work the same way.
    return h->read_only ? 0 : DBS_layer_lock_delete_user(h->connection, zel_id);
}

int SM_state_locks_delete_user(SharedStateHandle* h, int32_t zel_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return h->read_only ? 0 : DBS_state_lock_delete_user(h->connection, zel_id);
}

int SM_state_locks_scan_local(SharedStateHandle* h, int (*callback)(SM_StateLock*, void*),
                              void* argument) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    // This server's state locks, newest first, each seen as the interface's
    // record; a callback that answers 0 ends the scan.
    for (const SM_HeldStateLock* l = h->state_locks; l != nullptr; l = l->next) {
        // The record is rebuilt on the stack for each lock, so the callback has to copy whatever
        // it wants to keep.
        SM_StateLock entry{};
        entry.zel_id = h->zel_id;
        entry.state_id = l->state_id;
        entry.code = static_cast<int16_t>(l->code);
        entry.in_table = l->in_table;
        // Stopping early is not an error: the scan returns 0 whether or not it reached the end.
        if (callback(&entry, argument) == 0)
            break;
    }
    return 0;
}

int SM_state_is_marked(SharedStateHandle* h, int64_t state_id) {
    int marked = 0;
    // A null handle or a failed query also gives 0, so 0 means only that no mark was found, while
    // 1 is a definite answer.
    return h != nullptr && DBS_state_is_marked(h->connection, state_id, &marked) == 0 && marked != 0
               ? 1
               : 0;
}

int SM_table_lock_add(SharedStateHandle* h, int32_t registration_id, int code) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return h->read_only ? 0 : DBS_table_lock_add(h->connection, h->zel_id, registration_id, code);
}

int SM_table_lock_delete(SharedStateHandle* h, int32_t registration_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return h->read_only ? 0 : DBS_table_lock_delete(h->connection, h->zel_id, registration_id);
}

int SM_table_locks_delete_user(SharedStateHandle* h, int32_t zel_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return h->read_only ? 0 : DBS_table_lock_delete_user(h->connection, zel_id);
}

int SM_object_lock_add(SharedStateHandle* h, const DB_ObjectLockRecord* object_lock, int code) {
    if (h == nullptr || object_lock == nullptr)
        return ZE_INVALID_POINTER;
    // Unlike the layer and table calls, this one does not pass the handle's zel_id; the engine
    // call gets just the connection, the record and the mode.
    return h->read_only ? 0 : DBS_object_lock_add(h->connection, object_lock, code);
}

int SM_object_lock_delete(SharedStateHandle* h, const DB_ObjectLockRecord* object_lock,
                          int automatic) {
    if (h == nullptr || object_lock == nullptr)
        return ZE_INVALID_POINTER;
    // Removing a lock that is not there also succeeds, so the call can be repeated.
    return h->read_only ? 0 : DBS_object_lock_delete(h->connection, object_lock, automatic);
}

int SM_object_locks_delete_user(SharedStateHandle* h, int32_t zel_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return h->read_only ? 0 : DBS_object_lock_delete_user(h->connection, zel_id);
}

// The unnamed third parameter is accepted and ignored; the result is that of DBS_upgrade.
int SM_convert(_DB_ConnectionRecord* conn, int global, int) {
    return DBS_upgrade(conn, global);
}

// Only drops the flag and does no database work itself, so it is cheap to call repeatedly. A null
// handle is ignored.
void SM_read_stamps_at_next_use(SharedStateHandle* h) {
    // The catalogue times are read again at the next getter.
    if (h != nullptr)
        h->table_times_read = 0;
}
