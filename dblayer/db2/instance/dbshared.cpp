// The shared instance state of the DB2 layer: the handle, master create,
// server open and close, the numbered information, the catalogue and
// lineage last-modified times and the instance lock file.
#include "dbshared.h"
#include "dbenv_flags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dberror.h"
#include "dblastmod.h"
#include "dbname.h"
#include "dbs_lock.h"
#include "dbsequence.h"
#include "dbsequence_values.h"
#include "dbsystab.h"
#include "zel_errors.h"
#include "zelconfig.h"
#include "zeldb_access.h"
#include "zelerrlog.h"

namespace {

// Whole seconds of this machine's clock, cut to 32 bits. The interval and once-per-second checks
// use it, while the stamps that touch writes take the database's time.
int32_t now() {
    return static_cast<int32_t>(std::time(nullptr));
}

bool noFlagging() {
    return db_env_no_flagging();
}

// Logs the caller's heading with its code, then the DBMS error read from the connection. It needs
// the handle for both connection and log, so callers run it before freeHandle.
void printDbmsFailure(SharedStateHandle* h, const char* head, int code) {
    const ZE_ERRORW x = DB_instance_get_xerr(h->connection);
    ZES_print_zelerr(h->error_log, 0, head, code);
    ZES_print_zelerr(h->error_log, 0, "DBMS error code: %d\n%U\n%U\n",
                     static_cast<int>(x.ext_error), x.err_msg1, x.err_msg2);
}

// Opens the instance lock file: a private regular file of this user, never
// followed through a link, closed across exec.
int openLockFile(SharedStateHandle* h, const char* instance_name) {
    // For an instance named abc the path is /tmp/ZEL_9.2_abc_tovren_shared_semaphore; a null name
    // leaves that part empty. The buffer holds 256 bytes, terminator included.
    std::snprintf(h->lock_file, sizeof h->lock_file, "/tmp/ZEL_%s_%s_tovren_shared_semaphore",
                  "9.2", instance_name != nullptr ? instance_name : "");
    int fd = ::open(h->lock_file, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 1) {
        // Each failure path empties the name again, to keep the rule that lock_file is empty while
        // no lock file is open.
        h->lock_file[0] = 0;
        return SM_ERR_LOCK_FILE;
    }
    // The check looks at the open descriptor, not the path, so it describes the very file that
    // would be used even if the name is pointed elsewhere meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        std::perror("lock_file");
        ::close(fd);
        h->lock_file[0] = 0;
        return SM_ERR_LOCK_FILE;
    }
    // The 0600 given to open counts only when the file is created; one that already existed keeps
    // its own owner and mode and must be tested. Mode 0644, for example, gives 0644 & 077 = 044
    // and is refused, while 0600 gives 0 and passes.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ZES_print_zelerr(h->error_log, 0, "Lock file %s is not a private file of this user.\n",
                         h->lock_file);
        ::close(fd);
        h->lock_file[0] = 0;
        return SM_ERR_LOCK_FILE;
    }
    h->lock_fd = fd;
    return 0;
}

// Releases memory, the open process scan and the lock file, but hands no ids back and removes no
// lock rows. SM_server_close does that work first; the open functions call this directly on a
// handle that is only partly set up.
void freeHandle(SharedStateHandle* h) {
    sm_archive_cache_clear(h);
    // The scan is ended while its connection can still be reached through the handle; op 3 is the
    // ending call.
    if (h->process_scan != nullptr)
        DBS_pinfo_scan(h->connection, 3, nullptr, &h->process_scan);
    while (h->registrations != nullptr) {
        // The successor is read before the node is freed, since the link lies inside the freed
        // memory. The loops below do the same.
        SM_RegistrationRange* n = h->registrations->next_entry;
        std::free(h->registrations);
        h->registrations = n;
    }
    while (h->xml_ranges != nullptr) {
        SM_XmlRange* n = h->xml_ranges->next_entry;
        std::free(h->xml_ranges);
        h->xml_ranges = n;
    }
    while (h->state_locks != nullptr) {
        SM_HeldStateLock* n = h->state_locks->next;
        std::free(h->state_locks);
        h->state_locks = n;
    }
    while (h->lineage_times != nullptr) {
        SM_LineageTime* n = h->lineage_times->next;
        std::free(h->lineage_times);
        h->lineage_times = n;
    }
    if (h->lock_fd > 0)
        ::close(h->lock_fd);
    std::free(h);
}

// The zeroed allocation is what makes freeHandle work on a handle at any stage: lists start null,
// lock_fd 0 means no lock file, and table_times_read 0 means the times are still to be read. Null
// is returned when memory runs out.
SharedStateHandle* newHandle(_DB_ConnectionRecord* conn, ZE_ERRLOG* error_log) {
    auto* h = static_cast<SharedStateHandle*>(std::calloc(1, sizeof(SharedStateHandle)));
    if (h == nullptr)
        return nullptr;
    h->connection = conn;
    h->pid = static_cast<int32_t>(::getpid());
    h->pinfo_update_time = now();
    h->error_log = error_log;
    // Zero could be taken for a real state, so unknown needs its own mark, -1; SM_shared_info64
    // turns it into 0 for its callers.
    h->default_state_id = -1;
    h->default_state_time = 1;
    return h;
}

// The catalogue times, re-read when the interval allows; the table's time.
int32_t tableTime(SharedStateHandle* h, int which) {
    // With flagging off the stamp is the current second, so a caller comparing stamps sees a
    // change as soon as the second differs.
    if (noFlagging())
        return now();
    // With an interval of 10 and the last read at second 1000, a call at 1009 returns the
    // remembered time and one at 1010 reads again. Interval 0 reads on each call. A read-only
    // server, a disabled check or interval -1 keeps the remembered times.
    if (!h->read_only && !h->tlm_check_disabled && h->tlm_interval != -1 &&
        now() - h->table_times_read >= h->tlm_interval) {
        int32_t times[DB_TLM_COUNT];
        // One read fetches the times of all the tables, so a getter for one table also refreshes
        // the others. If it fails, the old times and the old read second stay, and the next call
        // tries again.
        if (DBS_table_time_last_modified_get(h->connection, times) == 0) {
            // Another server changed the registrations: the cached ranges go.
            if (times[DB_TLM_TABLE_REGISTRY] != h->table_times[DB_TLM_TABLE_REGISTRY])
                SM_registrations_give_back(h);
            // Copied only after the comparison above, which still needs the previous registry
            // time.
            std::memcpy(h->table_times, times, sizeof times);
            h->table_times_read = now();
        }
    }
    return h->table_times[which];
}

// Writes the table's stamp: now, or one second past the stored one when that
// is now or later. Two changes within one second, by this server or another,
// so leave different stamps, and a definition another server read between
// them (or in the second of the first) is read again. The stamp advances in
// one statement: two servers touching at once both advance it.
int touch(SharedStateHandle* h, const WCHAR* table) {
    if (noFlagging())
        return 0;
    time_t when = 0;
    int rc = DB_dbms_current_time(h->connection, &when);
    if (rc != 0)
        return rc;
    rc = db_table_time_last_modified_advance(h->connection, table, static_cast<int32_t>(when));
    // Zero makes the interval look long past, so the next getter that may read fetches the stamp
    // just written instead of returning the older one.
    if (rc == 0)
        h->table_times_read = 0;
    return rc;
}

// Finds the lineage's entry or adds an empty one at the head of the list; null only when memory
// runs out. Entries are not moved or freed before freeHandle, so a pointer from one call stays
// valid across the next, which SM_lineage_get_last_modified relies on when it holds two.
SM_LineageTime* lineageEntry(SharedStateHandle* h, int64_t lineage) {
    for (SM_LineageTime* e = h->lineage_times; e != nullptr; e = e->next)
        if (e->lineage == lineage)
            return e;
    auto* e = static_cast<SM_LineageTime*>(std::calloc(1, sizeof(SM_LineageTime)));
    if (e == nullptr)
        return nullptr;
    e->lineage = lineage;
    e->next = h->lineage_times;
    h->lineage_times = e;
    return e;
}

// A failed count gives 0, the same answer as an empty table, so callers cannot tell the two apart.
int32_t rowsOf(SharedStateHandle* h, void (*make_name)(_DB_ConnectionRecord*, WCHAR*)) {
    WCHAR name[DB_NAME_OUT_UNITS];
    make_name(h->connection, name);
    int32_t rows = 0;
    return DBS_table_get_row_count(h->connection, name, &rows) == 0 ? rows : 0;
}

// As with rowsOf, a failed look-up and the absence of a maximum are not reported as errors:
// failure gives 0.
int32_t maxOf(SharedStateHandle* h, void (*make_name)(_DB_ConnectionRecord*, WCHAR*),
              const char* column) {
    WCHAR name[DB_NAME_OUT_UNITS];
    make_name(h->connection, name);
    int32_t value = 0;
    return DBS_table_get_max_id(h->connection, name, column, &value) == 0 ? value : 0;
}

// Asks the sequence for its next value rather than its current one, and gives -1 on failure,
// unlike the 0 of rowsOf and maxOf.
int32_t nextOf(SharedStateHandle* h, const char* sequence) {
    int32_t value = 0;
    return DBS_sequence_get_nextval(h->connection, sequence, &value) == 0 ? value : -1;
}

} // namespace

int SM_master_create(_DB_ConnectionRecord* conn, const char* instance_name,
                     const ZES_DBTUNE_SYSCONFIG* storage, SharedStateHandle** out,
                     ZE_ERRLOG* error_log) {
    *out = nullptr;
    // Done before other work so that the later flag tests in this layer see the environment as it
    // is now.
    db_env_flags_reread();
    SharedStateHandle* h = newHandle(conn, error_log);
    if (h == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The tables must exist before the purge below can clear them. From here on each failure frees
    // the handle and leaves the caller's pointer null.
    int rc = DB_instance_shared_memory_create(conn, storage);
    if (rc != 0) {
        freeHandle(h);
        return rc;
    }
    rc = DBS_lock_and_process_tables_purge(conn);
    if (rc != 0) {
        printDbmsFailure(h, "ERROR in clearing lock and process tables.\nError: %d\n", rc);
        freeHandle(h);
        return rc;
    }
    // The set-up and purge are committed before the lock file is tried, so a lock file failure
    // does not leave that work pending on the connection.
    db_commit_ddlsql(conn);
    rc = openLockFile(h, instance_name);
    if (rc != 0) {
        freeHandle(h);
        return rc;
    }
    *out = h;
    return 0;
}

// Refuses each call with the same code and uses none of its other arguments. The result pointer
// may be null here, which the two functions that do open a handle do not allow.
int SM_local_server_open(_DB_ConnectionRecord*, const int32_t*, void*, SharedStateHandle** out,
                         ZE_ERRLOG*) {
    if (out != nullptr)
        *out = nullptr;
    return SM_ERR_NO_LOCAL_STATE;
}

int SM_server_open(_DB_ConnectionRecord* conn, const char* instance_name, int, int direct_connect,
                   int read_only, int tlm_interval, int, SharedStateHandle** out,
                   ZE_ERRLOG* error_log) {
    *out = nullptr;
    db_env_flags_reread();
    SharedStateHandle* h = newHandle(conn, error_log);
    if (h == nullptr)
        return ZE_OUT_OF_SVMEM;
    // Counter updates stay off unless the server's configuration gives a value of -1 or more; a
    // lower value is ignored.
    h->pinfo_interval = -1;
    if (conn->server_config != nullptr && conn->server_config->procstats >= -1)
        h->pinfo_interval = static_cast<int32_t>(conn->server_config->procstats);
    h->direct_connect = direct_connect;
    h->read_only = read_only;
    h->tlm_interval = tlm_interval;
    // memset fills bytes, so each time becomes 0x01010101, that is 16843009, not 1. These are the
    // values getters return until a first read succeeds, and a first read will normally find the
    // registry time different.
    std::memset(h->table_times, 1, sizeof h->table_times);

    // One number carries both results: a negative one is the error code, and zero or more is the
    // connection id.
    const int32_t id = DBS_zel_id_get(conn);
    int rc = id < 0 ? id : 0;
    if (rc != 0) {
        printDbmsFailure(h, "ERROR in ontaining connection id.\nError: %d\n", rc);
        freeHandle(h);
        return rc;
    }
    // The id is kept in the handle, where the lock and process calls take it from, and also given
    // to the connection.
    h->zel_id = id;
    db_set_zel_id(conn, id);
    // A direct-connect server opens no lock file; its lock_fd stays 0 and freeHandle then closes
    // nothing.
    if (!direct_connect) {
        rc = openLockFile(h, instance_name);
        if (rc != 0) {
            freeHandle(h);
            return rc;
        }
    }
    *out = h;
    return 0;
}

// The database work comes first because it needs the handle's connection, id and caches;
// freeHandle is last. Results of the clean-up calls are not looked at, so one failure does not
// stop the later steps, and the answer is 0.
int SM_server_close(SharedStateHandle* h) {
    if (h == nullptr)
        return 0;
    _DB_ConnectionRecord* conn = h->connection;
    // Unused ids go back to their generators here; freeHandle would only free the nodes and the
    // ids left in them would be lost.
    SM_registrations_give_back(h);
    SM_xml_ranges_give_back(h, 0, nullptr);
    DBS_layer_lock_delete_user(conn, h->zel_id);
    DBS_state_lock_delete_user(conn, h->zel_id);
    DBS_table_lock_delete_user(conn, h->zel_id);
    DBS_object_lock_delete_user(conn, h->zel_id);
    // The final counters; a direct-connect server's row goes with it.
    if (!(h->direct_connect && h->pinfo_interval < 0)) {
        // The counters are skipped only for a direct-connect server with a negative interval.
        // Other servers write them even when their interval is -1, so both interval fields are set
        // to 0 first.
        h->pinfo_update_time = 0;
        h->pinfo_interval = 0;
        h->own_process_info.zel_id = h->zel_id;
        DBS_pinfo_update(h->connection, &h->own_process_info);
    }
    if (h->direct_connect)
        DBS_pinfo_delete(h->connection, h->zel_id);
    DBS_lock_and_process_tables_purge(h->connection);
    freeHandle(h);
    return 0;
}

// Answers are worked out on each call from the tables, the sequences or the handle; there is no
// stored counter. Paired items such as 1 and 2 share one answer, and a number without a case, such
// as 11, gives 0.
int32_t SM_shared_info(SharedStateHandle* h, int item) {
    switch (item) {
    case 1:
    case 2:
        return rowsOf(h, db_make_process_info_table_name);
    case 3:
    case 4:
        return rowsOf(h, db_make_layer_locks_table_name);
    case 5:
        return rowsOf(h, db_make_layer_table_name);
    case 6:
        return maxOf(h, db_make_layer_table_name, "layer_id");
    case 7:
        return rowsOf(h, db_make_registration_table_name);
    case 8:
        return maxOf(h, db_make_registration_table_name, "registration_id");
    case 9:
    case 10:
        return rowsOf(h, db_make_state_locks_table_name);
    case 12:
        return maxOf(h, db_make_rascol_table_name, "rastercolumn_id");
    case 13:
    case 14:
        return rowsOf(h, db_make_table_locks_table_name);
    case 15:
        // The sequence items differ from the counts around them: each query asks for a next value,
        // so two queries in a row need not agree.
        return nextOf(h, "ZEL.STATE_ID_GENERATOR");
    case 16:
        return nextOf(h, "ZEL.METADATA_ID_GENERATOR");
    case 17:
        return nextOf(h, "ZEL.LOCATOR_ID_GENERATOR");
    case 18:
        return nextOf(h, "ZEL.VERSION_ID_GENERATOR");
    case 19:
    case 20:
        return rowsOf(h, db_make_object_locks_table_name);
    case 21:
        // Narrowed to 32 bits; a caller that may meet larger state ids needs SM_shared_info64. The
        // two functions call each other, but item 21 is answered there and the rest here, so the
        // calls end.
        return static_cast<int32_t>(SM_shared_info64(h, 21));
    case 22:
        return nextOf(h, "ZEL.LAYER_ID_GENERATOR");
    case 23:
        return nextOf(h, "ZEL.TABLE_ID_GENERATOR");
    case 24:
        return nextOf(h, "ZEL.RASTERCOLUMN_ID_GENERATOR");
    case 25:
    case 26:
    case 27:
    case 29:
        return 2;
    case 28:
        return h->zel_id;
    default:
        return 0;
    }
}

int64_t SM_shared_info64(SharedStateHandle* h, int item) {
    if (item != 21)
        return SM_shared_info(h, item);
    // The version DEFAULT's state is read by the versioning services; this
    // handle only keeps what they cached.
    return h->default_state_id != -1 ? h->default_state_id : 0;
}

int SM_lineage_get_last_modified(SharedStateHandle* h, uint32_t lineage_low, int32_t lineage_high,
                                 int32_t* time) {
    // The two words form one signed id: high 1 and low 5 give 4294967301, and high -1 with low
    // 0xffffffff gives -1, the instance's own entry.
    const int64_t lineage =
        static_cast<int64_t>((static_cast<uint64_t>(uint32_t(lineage_high)) << 32) | lineage_low);
    SM_LineageTime* entry = lineageEntry(h, lineage);
    SM_LineageTime* instance = entry != nullptr ? lineageEntry(h, -1) : nullptr;
    if (entry == nullptr || instance == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int32_t second = now();
    // At most one successful read per lineage and second: a repeated call within the second is
    // answered from the entry. A read-only handle does not read here at all.
    if (h->read_only || entry->checked == second) {
        *time = entry->time;
        instance->checked = entry->checked;
        instance->time = 0;
        return 0;
    }
    int32_t lineage_time = 0, instance_time = 0;
    // A failed read still answers 0 with the remembered time, which is 0 for a new entry. The
    // checked second is left alone, so the next call asks again without waiting for the second to
    // pass.
    if (DBS_lineage_time_last_modified_get(h->connection, lineage, &lineage_time, &instance_time) !=
        0) {
        *time = entry->time;
        return 0;
    }
    entry->checked = second;
    // A zero from the table does not replace a time already known.
    if (lineage_time != 0)
        entry->time = lineage_time;
    *time = entry->time;
    instance->checked = second;
    instance->time = instance_time;
    return 0;
}

// The lineage's edit time written to its stamp row; this handle reads it
// again at the next look-up.
int SM_lineage_set_last_modified(SharedStateHandle* h, uint32_t lineage_low, int32_t lineage_high,
                                 int32_t time) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    const int64_t lineage =
        static_cast<int64_t>((static_cast<uint64_t>(uint32_t(lineage_high)) << 32) | lineage_low);
    // The table is written before the cache is touched, so on failure the entry still matches what
    // was last read.
    const int rc = DBS_lineage_time_last_modified_set(h->connection, lineage, time);
    if (rc != 0)
        return rc;
    SM_LineageTime* entry = lineageEntry(h, lineage);
    if (entry == nullptr)
        return ZE_OUT_OF_SVMEM;
    // No current second equals 0, so the next look-up goes to the table. Until then the entry
    // keeps its former time.
    entry->checked = 0;
    return 0;
}

// The version DEFAULT's state changed: the instance's stamp (lineage -1)
// takes the database's time, and the handle keeps the state (unless
// ZELNOFLAGGING is set).
int SM_default_state_id_set(SharedStateHandle* h, uint32_t state_id_low, int32_t state_id_high) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // With flagging off the handle's default state is not updated either; the call just succeeds.
    if (db_env_no_flagging())
        return 0;
    LONG t = 0;
    int rc = DB_dbms_current_time(h->connection, &t);
    if (rc != 0)
        return rc;
    // Both words with all bits set combine to -1, the instance. The stamp is written first, so a
    // failure leaves the handle's former default state in place.
    rc = SM_lineage_set_last_modified(h, 0xffffffffu, -1, static_cast<int32_t>(t));
    if (rc != 0)
        return rc;
    h->default_state_id =
        static_cast<int64_t>((static_cast<uint64_t>(uint32_t(state_id_high)) << 32) | state_id_low);
    h->default_state_time = static_cast<int32_t>(t);
    return 0;
}

namespace {

// The first held lock on the state of the kind asked (automatic: mode 4 or
// more), with the link that points at it.
SM_HeldStateLock** findHeld(SharedStateHandle* h, int64_t state_id, bool automatic) {
    // The walk keeps the address of the link, not the node, so unlinkHeld can take out the head
    // and a middle node in the same way. The result points into the list and is valid only while
    // the node holding that link lives.
    for (SM_HeldStateLock** p = &h->state_locks; *p != nullptr; p = &(*p)->next)
        if ((*p)->state_id == state_id && ((*p)->code >= 4) == automatic)
            return p;
    return nullptr;
}

void unlinkHeld(SM_HeldStateLock** p) {
    SM_HeldStateLock* gone = *p;
    *p = gone->next;
    std::free(gone);
}

// Lock codes 1, 3, 5 and 6 are exclusive.
bool exclusiveLock(int code) {
    return code == 1 || code == 3 || code == 5 || code == 6;
}

// Adds at the head without looking for an entry of the same state; avoiding duplicates is up to
// the callers. Code 4 or more makes the entry automatic for findHeld, and in_table tells whether a
// later delete must reach the table.
int recordHeld(SharedStateHandle* h, int64_t state_id, int code, int in_table) {
    auto* e = static_cast<SM_HeldStateLock*>(std::calloc(1, sizeof(SM_HeldStateLock)));
    if (e == nullptr)
        return ZE_OUT_OF_SVMEM;
    e->state_id = state_id;
    e->code = code;
    e->in_table = in_table;
    e->next = h->state_locks;
    h->state_locks = e;
    return 0;
}

} // namespace

int SM_state_lock_add(SharedStateHandle* h, int64_t state_id, int code) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // A read-only server takes no locks: the call succeeds with nothing recorded, and
    // SM_state_lock_delete answers 0 to match.
    if (h->read_only)
        return 0;
    if (code < 0 || code > 6)
        return ZE_INVALID_PARAM_VALUE;
    // An automatic lock that a lock of this server already covers is kept
    // only here.
    if (code >= 4) {
        for (SM_HeldStateLock* l = h->state_locks; l != nullptr; l = l->next) {
            if (l->state_id != state_id)
                continue;
            // A held lock covers the new one if it is exclusive or both are shared. Holding 1 and
            // asking for 4, the lock is covered and recorded with in_table 0; holding 2 and asking
            // for 5, it is not, and the search goes on. If the covering lock is itself automatic,
            // nothing is recorded, as one entry is enough.
            if (exclusiveLock(l->code) == exclusiveLock(code) || exclusiveLock(l->code))
                return l->code >= 4 ? 0 : recordHeld(h, state_id, code, 0);
        }
    }
    // The held list changes only after the table has accepted the lock, so a refused request
    // leaves the server's earlier lock recorded.
    const int rc = DBS_state_lock_add(h->connection, h->zel_id, state_id, code);
    if (rc != 0)
        return rc;
    // An explicit lock replaces this server's explicit lock on the state.
    if (code < 4)
        if (SM_HeldStateLock** old = findHeld(h, state_id, false))
            unlinkHeld(old);
    return recordHeld(h, state_id, code, 1);
}

// Nothing is written to the table and the code is not checked: the row already exists, so in_table
// is 1 from the start.
int SM_state_lock_record(SharedStateHandle* h, int64_t state_id, int code) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return recordHeld(h, state_id, code, 1);
}

int SM_state_lock_delete(SharedStateHandle* h, int64_t state_id, int automatic) {
    if (h->read_only)
        return 0;
    // Explicit and automatic locks on one state are separate entries, and the argument chooses
    // which kind is removed; the other stays.
    SM_HeldStateLock** held = findHeld(h, state_id, automatic != 0);
    if (held == nullptr)
        return SM_ERR_NO_SUCH_LOCK;
    if (automatic) {
        // This lock has no row of its own, so asking the table to delete it would be wrong;
        // dropping the entry completes the work.
        if (!(*held)->in_table) {
            unlinkHeld(held);
            return 0;
        }
    } else {
        // A pending automatic shared lock on the state goes to the table now.
        SM_HeldStateLock** pending = findHeld(h, state_id, true);
        // Say explicit lock 1 covers automatic lock 4, recorded with in_table 0. Deleting lock 1
        // would leave the state without a row although lock 4 is still held, so lock 4 is written
        // before the explicit row goes. If the write fails, its entry is dropped and no longer
        // claims a lock the table does not have.
        if (pending != nullptr && (*pending)->code == 4 && !(*pending)->in_table) {
            if (DBS_state_lock_add(h->connection, h->zel_id, state_id, 4) != 0)
                unlinkHeld(pending);
            else
                (*pending)->in_table = 1;
        }
    }
    const int rc = DBS_state_lock_delete(h->connection, h->zel_id, state_id, automatic);
    if (rc == DB_CLI_ERR_DBMS)
        return rc;
    // Searched for again because unlinking the pending lock may have freed the node whose link the
    // first result pointed at.
    held = findHeld(h, state_id, automatic != 0);
    if (held != nullptr)
        unlinkHeld(held);
    // Other failures than the DBMS one are still returned, but the held entry is gone by then.
    return rc;
}

// This getter and the four after it share one set of times and one interval, and differ only in
// which time they return.
int32_t SM_layer_get_time_last_modified(SharedStateHandle* h) {
    return tableTime(h, DB_TLM_LAYERS);
}
int32_t SM_registration_time_last_modified(SharedStateHandle* h, int) {
    return tableTime(h, DB_TLM_TABLE_REGISTRY);
}
int32_t SM_xml_get_time_last_modified(SharedStateHandle* h) {
    return tableTime(h, DB_TLM_XML_COLUMNS);
}
int32_t SM_rastercolumn_get_time_last_modified(SharedStateHandle* h) {
    return tableTime(h, DB_TLM_RASTER_COLUMNS);
}
int32_t SM_archive_time_last_modified(SharedStateHandle* h) {
    return tableTime(h, DB_TLM_ARCHIVES);
}

int SM_layer_touch(SharedStateHandle* h, int) {
    return touch(h, u"ZEL.LAYERS");
}
int SM_xml_touch(SharedStateHandle* h) {
    // The ids are given back before the stamp is written, and also when flagging is off and no
    // stamp follows.
    SM_xml_ranges_give_back(h, 0, nullptr);
    return touch(h, u"ZEL.ZEL_XML_COLUMNS");
}
int SM_rastercolumn_touch(SharedStateHandle* h) {
    return touch(h, u"ZEL.RASTER_COLUMNS");
}
int SM_shared_registration_touch(SharedStateHandle* h, int) {
    // The server drops its own ranges at once, without waiting for tableTime to notice the new
    // stamp at a later read.
    SM_registrations_give_back(h);
    return touch(h, u"ZEL.TABLE_REGISTRY");
}
int SM_archive_touch(SharedStateHandle* h) {
    // The stamp counts seconds: a change within the second the cache was
    // read leaves it standing, so this server forgets its own copies.
    sm_archive_cache_clear(h);
    return touch(h, u"ZEL.ZEL_ARCHIVES");
}

// The stamps are read once (as the registration time is) before the checks
// stop and once after they resume.
int SM_disable_tlm_check(SharedStateHandle* h) {
    // The order matters: once the flag is set, tableTime no longer reads the table. The interval
    // still applies, so this call reads only if it has run out.
    tableTime(h, DB_TLM_TABLE_REGISTRY);
    h->tlm_check_disabled = 1;
    return 0;
}
int SM_enable_tlm_check(SharedStateHandle* h) {
    // Cleared before the call, which would otherwise just return the remembered time. A touch made
    // while checks were off has set the read time to 0, so with an interval other than -1 that
    // change is picked up here.
    h->tlm_check_disabled = 0;
    tableTime(h, DB_TLM_TABLE_REGISTRY);
    return 0;
}

// These functions accept arguments in whatever form and answer 0 without using them, so callers
// can treat them as having succeeded.
int SM_next_state_id_set(...) {
    return 0;
}
int SM_next_metadata_id_set(...) {
    return 0;
}
int SM_next_locator_id_set(...) {
    return 0;
}
int SM_next_version_id_set(...) {
    return 0;
}
int SM_available_layer_ids_set(...) {
    return 0;
}
// The id is not kept for reuse; a later layer id is not drawn from what is returned here.
int SM_return_layer_id(SharedStateHandle*, int32_t) {
    return 0;
}
int SM_available_rastercolumn_ids_set(...) {
    return 0;
}
int SM_return_rastercolumn_id(SharedStateHandle*, int32_t) {
    return 0;
}
int SM_return_registration_id(SharedStateHandle*, int32_t) {
    return 0;
}
// Changes neither the held list nor the lock tables; a server's own locks are removed in
// SM_server_close.
int SM_delete_all_locks(...) {
    return 0;
}
