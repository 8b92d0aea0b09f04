// The shared-state manager: handle, start-up, locks, process information
// and time-last-modified stamps.
#include "shared.h"
#include "dbenv_flags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbinstance_list.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_sequence.h"
#include "dbs_state_purge.h"
#include "dbs_state_tables.h"
#include "dbs_upgrade.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelschema.h"
#include "zelsys.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

enum { kOutOfContext = -14, kInsufficientPermissions = -25, kNoLocks = -48, kFileIo = -79 };

// Whole seconds of this process's own clock. It paces the stamp readings and the statistics
// writes, while the stamps put into the database come from DB_dbms_current_time, so the two clocks
// are not to be mixed in one comparison.
int32_t now() {
    return static_cast<int32_t>(std::time(nullptr));
}

// Null gives an empty text. The loop goes unit by unit, so a character stored as a surrogate pair
// comes out as two question marks.
std::string sharedNarrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// Takes the details from the connection's xerr, so it has to run before another database call can
// replace them, and before freeHandle, since both the log and the connection are reached through
// the handle.
void printDbmsFailure(SharedStateHandle* h, const char* head, int code) {
    const ZE_ERRORW& x = h->connection->xerr;
    ZES_print_zelerr(h->error_log, 0, "%s\nError: %d\nDBMS error code: %d\n%s\n%s\n", head, code,
                     static_cast<int>(x.ext_error), sharedNarrow(x.err_msg1).c_str(),
                     sharedNarrow(x.err_msg2).c_str());
}

// Opens the instance lock file: a private regular file of this user, never
// followed through a link.
int openLockFile(SharedStateHandle* h, const char* instance_name) {
    // The path is built inside the handle because SM_master_destroy needs it later to remove the
    // file. Every failure below empties it again, so a filled path goes with an open descriptor.
    // An instance named abc gives /tmp/ZEL_9.2_abc_tovren_shared_semaphore.
    std::snprintf(h->lock_file_path, sizeof h->lock_file_path,
                  "/tmp/ZEL_%s_%s_tovren_shared_semaphore", "9.2",
                  instance_name != nullptr ? instance_name : "");
    // There is no O_EXCL, so a file left by an earlier server is taken over. The mode 0600 applies
    // only when the file is created here, which is why an existing file still has to pass the
    // ownership and mode test below. O_CLOEXEC keeps the descriptor out of programs this process
    // executes.
    int fd = ::open(h->lock_file_path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // In a cleared handle lock_fd is 0, and 0 means no lock file throughout this code, so only a
    // positive descriptor counts as opened.
    if (fd <= 0) {
        h->lock_file_path[0] = 0;
        return kFileIo;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        std::perror("lock_file");
        ::close(fd);
        h->lock_file_path[0] = 0;
        return kFileIo;
    }
    // The test looks at the open descriptor, not the path, so the file examined is the very file
    // that will be locked. Any permission bit for group or others refuses it: mode 0644 leaves 044
    // after the mask, while 0600 leaves 0.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ZES_print_zelerr(h->error_log, 0, "Lock file %s is not a private file of this user.\n",
                         h->lock_file_path);
        ::close(fd);
        h->lock_file_path[0] = 0;
        return kFileIo;
    }
    h->lock_fd = fd;
    return 0;
}

// Frees every node of a singly linked list and empties it.
template <class Node> void freeList(Node** head) {
    while (*head != nullptr) {
        // The successor is read before the node is freed. The head ends up null, so emptying a
        // list twice does nothing the second time.
        Node* n = (*head)->next;
        std::free(*head);
        *head = n;
    }
}

// Drops the held lists in memory only. The matching rows of the lock tables have to be deleted
// separately, as SM_server_close does before it calls this.
void freeLists(SharedStateHandle* h) {
    freeList(&h->layer_locks);
    freeList(&h->state_locks);
    freeList(&h->table_locks);
}

// Operation 3 ends a scan, and a non-null context marks one still open. This needs a live
// connection and must come before the handle is freed, because the contexts are fields of the
// handle.
void endScans(SharedStateHandle* h) {
    _DB_ConnectionRecord* c = h->connection;
    if (h->layer_lock_scan != nullptr)
        DBS_layer_lock_scan(c, 3, nullptr, nullptr, &h->layer_lock_scan);
    if (h->state_lock_scan != nullptr)
        DBS_state_lock_scan(c, 3, nullptr, 0, nullptr, &h->state_lock_scan);
    if (h->table_lock_scan != nullptr)
        DBS_table_lock_scan(c, 3, nullptr, nullptr, &h->table_lock_scan);
    if (h->object_lock_scan != nullptr)
        DBS_object_lock_scan(c, 3, nullptr, nullptr, &h->object_lock_scan);
    if (h->process_scan != nullptr)
        DBS_pinfo_scan(c, 3, nullptr, &h->process_scan);
}

// The common end of close, destroy and each failed opening. Open scans end first, while the handle
// and its connection are still usable. Unused row-id blocks are not given back here: a caller that
// may hold some runs clearRegistrations beforehand. Closing the descriptor also releases a file
// lock this process still has on the lock file.
void freeHandle(SharedStateHandle* h) {
    endScans(h);
    freeLists(h);
    freeList(&h->registration_cache);
    freeList(&h->lineage_stamps);
    SM_fid_blocks_free(h);
    sm_archive_cache_clear(h);
    if (h->lock_fd > 0)
        ::close(h->lock_fd);
    std::free(h);
}

// Indexed by state lock code, in the order of kStateLockNames: the exclusive codes 1, 3 and 5 are
// true, and so is the mark, 6. SM_state_lock_add uses it to see whether a held lock covers a new
// automatic one, so a new code needs an entry in both arrays.
const bool kStateExclusive[7] = {false, true, false, true, false, true, true};

// "%U.%s" of the instance's schema.
std::u16string ownerTable(SharedStateHandle* h, const char16_t* table) {
    // For an owner ZEL and the table LAYERS this gives ZEL.LAYERS.
    return std::u16string(h->connection->instance_owner) + u"." + table;
}

// A failed count gives 0, the same answer as an empty table.
int32_t rowCount(SharedStateHandle* h, const char16_t* table) {
    uint32_t n = 0;
    if (DBS_table_get_row_count(h->connection, ownerTable(h, table).c_str(), &n) != 0)
        return 0;
    return static_cast<int32_t>(n);
}

// Each call uses up a number of the sequence, so it is no way to peek at the next id. The 64-bit
// result keeps the failure value -1 apart from the largest 32-bit number, 4294967295.
int64_t draw(SharedStateHandle* h, const std::u16string& sequence) {
    uint32_t v = 0;
    if (DBS_sequence_get_nextval(h->connection, sequence.c_str(), &v) != 0)
        return -1;
    return v;
}

// Gives every cached row-id block back to the instance and empties the
// registration cache.
void clearRegistrations(SharedStateHandle* h) {
    while (h->registration_cache != nullptr) {
        // The unused part of a block goes back before the entry that describes it is freed, and
        // the entry is dropped even if giving it back fails. Pointers obtained from cached() are
        // invalid after this.
        SM_RegistrationEntry* e = h->registration_cache;
        if (e->has_block && e->count > 0)
            DBS_registration_return_rowid_range(h->connection, e->registration.id, e->first,
                                                e->count);
        h->registration_cache = e->next;
        std::free(e);
    }
}

// Reads the stamps when due and drops the registrations when their stamp
// moved: the getter's stamp. Stamps are whole seconds of the clock of the
// connection that made the change (connections' clocks may be a second
// apart): a second change within the second of the first leaves the stamp
// as it was, so while the stamp is that recent the registrations are read
// again at each reading of the stamps.
int32_t readStamp(SharedStateHandle* h, int index) {
    // With flagging switched off the tables are not consulted. The current second stands in for a
    // stamp, so callers comparing it with an earlier one see a change as soon as the second moves
    // on.
    if (db_env_no_flagging())
        return now();
    // With an interval of 10 and the last reading at second 100, a call at 109 answers from the
    // kept stamps and one at 110 reads again. Setting last_stamp_read to 0 therefore forces a
    // reading, unless the handle is read-only, the check is disabled or the interval is -1.
    if (h->read_only == 0 && h->tlm_check_disabled == 0 && h->tlm_interval != -1 &&
        now() - h->last_stamp_read >= h->tlm_interval) {
        int32_t stamps[DB_TLM_COUNT];
        if (DBS_table_time_last_modified_get(h->connection, stamps) == 0) {
            LONG dbNow = 0;
            // Without a stamp (none written, or none could be read) nothing
            // tells whether the registrations moved: they are read again.
            const bool recent = stamps[DB_TLM_TABLE_REGISTRY] == 0 ||
                                DB_dbms_current_time(h->connection, &dbNow) != 0 ||
                                stamps[DB_TLM_TABLE_REGISTRY] >= dbNow - 2;
            // With a stored stamp of 1000, a database time of 1002 still counts as recent (1000 >=
            // 1000) and empties the cache although the stamp has not moved. From 1003 on only a
            // different stamp does so. The two seconds cover a change in the same second and
            // clocks one second apart.
            if (recent || stamps[DB_TLM_TABLE_REGISTRY] != h->tlm_stamps[DB_TLM_TABLE_REGISTRY])
                clearRegistrations(h);
            if (stamps[DB_TLM_ARCHIVES] != h->tlm_stamps[DB_TLM_ARCHIVES])
                sm_archive_cache_clear(h);
            // The new stamps replace the old ones only after both comparisons, which need the old
            // values. The reading time is set on success alone, so after a failed reading the old
            // stamps are answered and the next call tries again.
            std::memcpy(h->tlm_stamps, stamps, sizeof stamps);
            h->last_stamp_read = now();
        }
    }
    return h->tlm_stamps[index];
}

// Moves the stamp of the table forward in one statement: the later of now
// and the stored stamp plus one second. The database makes the increment
// on the row it has locked, so two servers touching the stamp at once
// leave it two seconds on, never both the same stamp. 0, -37 (no row of
// the table) or -51 with the DBMS error recorded.
int advanceStamp(SharedStateHandle* h, const char16_t* table, LONG now_seconds) {
    _DB_ConnectionRecord* conn = h->connection;
    // The buffer is zeroed and one unit longer than the copy limit, so the name stays terminated,
    // as the STR bind type requires.
    WCHAR name[DB_TABLE_UNITS + 1] = {0};
    ZES_wstrncpy(name, table, DB_TABLE_UNITS);
    // Oracle's external DATE form has seven bytes and holds whole seconds, which is why the
    // smallest step forward in the statement is one second.
    uint8_t date[7];
    struct tm t;
    std::memset(&t, 0, sizeof t);
    ZES_localtime(static_cast<time_t>(now_seconds), &t);
    db_zel_date_to_dbms(&t, date);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    // Has to match the number of placeholders bound below.
    sda.nbnd_cols = 2;
    std::u16string sql;
    try {
        // With 12:00:05 stored and the clock also at 12:00:05, the row becomes 12:00:06. With the
        // clock at 12:00:09 it becomes 12:00:09. A server whose clock lags behind still moves the
        // stamp on by a second.
        sql = std::u16string(u"UPDATE ") + conn->instance_owner +
              u".zel_tables_modified SET time_last_modified = GREATEST(:time_last_modified, "
              u"time_last_modified + INTERVAL '1' SECOND) WHERE table_name = :table_name";
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":time_last_modified", date, 7, oradrv::ext::DAT, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":table_name", name, sizeof name, oradrv::ext::STR, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    // The first failing step skips the rest. The driver's error is read from the descriptor, so it
    // is recorded before the descriptor is freed.
    if (rc != 0) {
        if (rc > 0) // a failed execution is recorded already
            dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    // The number of updated rows belongs to the descriptor and must be fetched before it is freed.
    // Anything but one row is reported as a missing table.
    const int rows = db_sda_get_rpc(&sda);
    db_sda_free(&sda);
    return rows == 1 ? 0 : ZE_TABLE_NOEXIST;
}

// Writes the stamp of the table: the given time, else now. A stamp of the
// kept ones (index in DB_TLM_*, else -1) always moves forward: two changes
// within one second, by this server or another, still leave different
// stamps, so a definition cached between them (or before the first) is
// read again.
int touch(SharedStateHandle* h, const char16_t* table, int index, const int32_t* given) {
    // Success without a write: with flagging off, readStamp does not look at the stored stamps
    // either.
    if (db_env_no_flagging())
        return 0;
    int rc = 0;
    // A given time is written as it stands, so it can also move a stamp backwards. Only the branch
    // without one guarantees a step forward, and only for the kept stamps.
    if (given != nullptr) {
        rc = DBS_table_time_last_modified_set(h->connection, ownerTable(h, table).c_str(), *given);
    } else {
        LONG t = 0;
        rc = DB_dbms_current_time(h->connection, &t);
        if (rc != 0)
            return rc;
        if (index >= 0 && index < DB_TLM_COUNT)
            rc = advanceStamp(h, table, t);
        else
            rc = DBS_table_time_last_modified_set(h->connection, ownerTable(h, table).c_str(),
                                                  static_cast<int32_t>(t));
        // Makes this server's next getter read the stamps again instead of waiting out the
        // interval, so it notices its own change at once.
        if (rc == 0)
            h->last_stamp_read = 0;
    }
    return rc;
}

// A cleared handle on connection for this process, statistics off; null
// without memory.
SharedStateHandle* newHandle(_DB_ConnectionRecord* connection, ZE_ERRLOG* error_log) {
    // The cleared memory is the starting state the rest relies on: empty lists, no open scans,
    // lock_fd 0 for no lock file, and last_stamp_read 0 so that the first getter reads the stamps.
    auto* h = static_cast<SharedStateHandle*>(std::calloc(1, sizeof(SharedStateHandle)));
    if (h == nullptr)
        return nullptr;
    h->connection = connection;
    h->pid = static_cast<int32_t>(::getpid());
    // Starting from the present makes the first statistics write wait for a full interval.
    h->last_stats_write = now();
    h->error_log = error_log;
    h->stats_interval = -1;
    return h;
}

} // namespace

// ---- Opening and closing ------------------------------------------------------

int SM_server_open(_DB_ConnectionRecord* connection, const char* instance_name, int,
                   int direct_connect, int read_only, int tlm_interval, int,
                   SharedStateHandle** handle_out, ZE_ERRLOG* error_log) {
    // The caller's handle stays null until every step has succeeded, so after an error there is
    // nothing for the caller to close.
    if (handle_out == nullptr || connection == nullptr)
        return ZE_INVALID_POINTER;
    *handle_out = nullptr;
    db_env_flags_reread();
    SharedStateHandle* h = newHandle(connection, error_log);
    if (h == nullptr)
        return ZE_OUT_OF_SVMEM;
    // A configured value below -1 is ignored and leaves statistics off, and 0 writes at every
    // update.
    if (connection->server_config != nullptr && connection->server_config->procstats >= -1)
        h->stats_interval = connection->server_config->procstats;
    h->direct_connect = direct_connect;
    h->read_only = read_only;
    h->tlm_interval = tlm_interval;
    // Sets every byte to 1, which makes each stamp 16843009, a moment in 1970. Neither a
    // present-day stamp nor 0 equals it, so the first reading finds every kept stamp changed.
    std::memset(h->tlm_stamps, 1, sizeof h->tlm_stamps);
    h->default_state_id = -1;
    h->default_state_stamp = 1;

    // Once per connection: may the owner run the built-in packages the
    // engine's packages use?
    int rc = 0;
    if (!connection->privileges_checked) {
        char package[64] = {0};
        rc = DBS_system_privileges_check(connection, package);
        // Remembered only after success, so a connection that failed the check is checked again at
        // its next opening.
        if (rc == 0)
            connection->privileges_checked = 1;
        else {
            // The check puts the name of the package it stopped at into the buffer. -904 is
            // returned to the caller as it is, while -903 is turned into the code for insufficient
            // permissions after its message is printed.
            if (rc == -904)
                ZES_print_zelerr(error_log, 0,
                                 "No execute privilege for required Oracle builtin package %s.\n",
                                 package);
            else if (rc == -903) {
                ZES_print_zelerr(error_log, 0,
                                 "Execute privilege for required Oracle builtin package %s must "
                                 "be directly granted for the ZEL DBA user, granting them a ROLE "
                                 "with execute access is insufficient.\n",
                                 package);
                rc = kInsufficientPermissions;
            } else if (rc == ZE_DBMS_ERROR)
                printDbmsFailure(h, "ERROR in testing builtin package execute privileges.", rc);
            else
                ZES_print_zelerr(error_log, 0,
                                 "ERROR in testing builtin package execute privileges.\nError: "
                                 "%d\n",
                                 rc);
            freeHandle(h);
            return rc;
        }
    }
    rc = DBS_lock_and_process_tables_purge(connection);
    if (rc != 0) {
        printDbmsFailure(h, "ERROR in clearing lock and process tables.", rc);
        freeHandle(h);
        return rc;
    }
    rc = DBS_zel_id_get(connection);
    // One return value carries both answers: 57 would be the new connection id, a negative number
    // is an error code.
    if (rc < 0) {
        printDbmsFailure(h, "ERROR in ontaining connection id.", rc);
        freeHandle(h);
        return rc;
    }
    h->zel_id = rc;
    // The connection gets the id as well as the handle, so both carry the same one for the
    // session.
    db_set_zel_id(connection, rc);
    // The commit comes before the lock file is opened, so the purge and the id stay in effect even
    // if that last step fails.
    db_transaction_commit(connection);
    // A direct connection opens no lock file, so SM_shared_mutex_lock and SM_shared_mutex_unlock
    // answer -1 for its handle.
    if (!direct_connect && (rc = openLockFile(h, instance_name)) != 0) {
        freeHandle(h);
        return rc;
    }
    *handle_out = h;
    return 0;
}

int SM_convert(_DB_ConnectionRecord* connection, int whole_instance,
               const DB_InstanceRelease* old_release) {
    return DBS_upgrade(connection, whole_instance, old_release);
}

// This kind of opening is refused for every caller. The handle is still set to null, so a caller
// that skips the result does not go on with a stray pointer.
int SM_local_server_open(_DB_ConnectionRecord*, const int32_t*, void*,
                         SharedStateHandle** handle_out, ZE_ERRLOG*) {
    if (handle_out != nullptr)
        *handle_out = nullptr;
    return ZE_INVALID_DBMS;
}

// The order matters: scans and row-id blocks are dealt with while the connection and the cache
// still exist, the lock rows go next, the last statistics follow, and the commit comes before the
// handle is freed. Failures on the way are not reported, and closing a null handle succeeds.
int SM_server_close(SharedStateHandle* h) {
    if (h == nullptr)
        return 0;
    _DB_ConnectionRecord* c = h->connection;
    endScans(h);
    clearRegistrations(h);
    DBS_all_locks_delete_user(c, h->zel_id);
    freeLists(h);
    // Zeroing both fields makes the test in SM_pinfo_update pass whatever the time, so the final
    // figures are written even if the interval has not run out. With statistics off (-1) nothing
    // is written.
    if (h->stats_interval >= 0) {
        h->last_stats_write = 0;
        h->stats_interval = 0;
        SM_pinfo_update(h, &h->own_process_info);
    }
    DBS_cleanup_for_disconnect(c);
    // the rows go now, whatever the session's end does with open work
    db_transaction_commit(c);
    freeHandle(h);
    return 0;
}

int SM_master_create(_DB_ConnectionRecord* connection, const char* instance_name,
                     SharedStateHandle** handle_out, ZE_ERRLOG* error_log) {
    if (handle_out == nullptr || connection == nullptr)
        return ZE_INVALID_POINTER;
    *handle_out = nullptr;
    WCHAR schema[DB_NAME_UNITS + 1] = {0};
    // Asked before the handle is allocated, so a failure here has nothing to free.
    int rc = DB_instance_get_schema_name(connection, schema);
    if (rc != 0)
        return rc;
    SharedStateHandle* h = newHandle(connection, error_log);
    if (h == nullptr)
        return ZE_OUT_OF_SVMEM;
    // A master handle draws no connection id: zel_id keeps the 0 of the cleared memory.
    h->master = 1;
    // What servers that ended without closing left behind.
    if ((rc = DBS_shared_tables_purge_unused(connection)) != 0) {
        const ZE_ERRORW& x = connection->xerr;
        ZES_print_zelerr(h->error_log, 0,
                         "Error %d in purge unused shared entries.\nDBMS error code: %d\n%s\n%s\n",
                         rc, static_cast<int>(x.ext_error), sharedNarrow(x.err_msg1).c_str(),
                         sharedNarrow(x.err_msg2).c_str());
        freeHandle(h);
        return rc;
    }
    rc = DBS_lock_and_process_tables_purge(connection);
    if (rc != 0) {
        printDbmsFailure(h, "ERROR in clearing lock and process tables.", rc);
        freeHandle(h);
        return rc;
    }
    // Both purges are committed before the lock file is tried, so a failure there does not undo
    // them.
    db_transaction_commit(connection);
    // Only the instance of the default schema has a lock file.
    if (ZES_wstrcasecmp(schema, u"ZEL") == 0) {
        if ((rc = openLockFile(h, instance_name)) != 0) {
            freeHandle(h);
            return rc;
        }
    }
    *handle_out = h;
    return 0;
}

int SM_master_destroy(SharedStateHandle* h) {
    if (h == nullptr)
        return 0;
    // The purge and its commit need the connection, so they come first. Their results are ignored,
    // and the handle is freed whatever happens.
    if (h->connection != nullptr) {
        DBS_shared_tables_purge_unused(h->connection);
        db_transaction_commit(h->connection);
    }
    // The path is part of the handle, so the file is removed before freeHandle. Only the name
    // disappears: on POSIX systems a process that already has the file open keeps a working
    // descriptor.
    if (h->lock_fd > 0 && h->lock_file_path[0] != 0)
        ::unlink(h->lock_file_path);
    freeHandle(h);
    return 0;
}

// ---- Shared information ---------------------------------------------------------

int32_t SM_shared_info(SharedStateHandle* h, int code) {
    // These four codes have a fixed answer and are the only ones served without a handle.
    if (code == 25 || code == 26 || code == 27 || code == 29)
        return 2;
    if (h == nullptr)
        return 0;
    // The codes fall into two kinds. Row counts can be asked repeatedly without effect, but the
    // generator codes (15 to 18, 22 to 24 and 30) use up a number at each call. A code without a
    // case, such as 6 or 11, gives 0.
    switch (code) {
    case 1:
    case 2:
        return rowCount(h, u"PROCESS_INFORMATION");
    case 3:
    case 4:
        return rowCount(h, u"LAYER_LOCKS");
    case 5:
        return rowCount(h, u"LAYERS");
    case 7:
        return rowCount(h, u"TABLE_REGISTRY");
    case 8: {
        // This is the highest registration id in use, not a count, and it is 0 when the query
        // fails.
        int32_t largest = 0;
        return DBS_registry_table_get_max_id(h->connection, &largest) == 0 ? largest : 0;
    }
    case 9:
    case 10:
        return rowCount(h, u"STATE_LOCKS");
    case 13:
    case 14:
        return rowCount(h, u"TABLE_LOCKS");
    case 15:
        return static_cast<int32_t>(draw(h, ownerTable(h, u"STATE_ID_GENERATOR")));
    case 16:
        return static_cast<int32_t>(draw(h, ownerTable(h, u"METADATA_ID_GENERATOR")));
    case 17:
        return static_cast<int32_t>(draw(h, ownerTable(h, u"LOCATOR_ID_GENERATOR")));
    case 18:
        return static_cast<int32_t>(draw(h, ownerTable(h, u"VERSION_ID_GENERATOR")));
    case 19:
    case 20:
        return rowCount(h, u"OBJECT_LOCKS");
    case 21:
        return static_cast<int32_t>(sm_default_state_id(h));
    case 22:
        // This generator and the ones for table, raster column and instance ids are taken from the
        // ZEL schema itself, not from the schema of the connection's instance, so all instances
        // share their numbers.
        return static_cast<int32_t>(draw(h, u"ZEL.LAYER_ID_GENERATOR"));
    case 23:
        return static_cast<int32_t>(draw(h, u"ZEL.TABLE_ID_GENERATOR"));
    case 24:
        return static_cast<int32_t>(draw(h, u"ZEL.RASTERCOLUMN_ID_GENERATOR"));
    case 28:
        return h->zel_id;
    case 30:
        return static_cast<int32_t>(draw(h, u"ZEL.INSTANCE_ID_GENERATOR"));
    case 31: {
        uint32_t n = 0;
        return DBS_table_get_row_count(h->connection, u"ZEL.INSTANCES", &n) == 0
                   ? static_cast<int32_t>(n)
                   : 0;
    }
    default:
        return 0;
    }
}

int64_t SM_shared_info64(SharedStateHandle* h, int code) {
    // State ids get their full width here. A drawn 3000000000 is returned unchanged, while the
    // 32-bit function would turn it into -1294967296. Every other code goes through
    // SM_shared_info.
    if (h != nullptr && code == 15)
        return draw(h, ownerTable(h, u"STATE_ID_GENERATOR"));
    if (h != nullptr && code == 21)
        return sm_default_state_id(h);
    return SM_shared_info(h, code);
}

// ---- The instance lock file ---------------------------------------------------

int SM_shared_mutex_lock(SharedStateHandle* h) {
    if (h == nullptr || h->lock_fd <= 0)
        return -1;
    // Start and length stay 0, which for fcntl means the whole file, however long it is. A write
    // lock requires a descriptor open for writing, hence O_RDWR in openLockFile.
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Waits until the lock is free, and gives -1 if a signal interrupts the wait. Such locks
    // belong to the process, so two handles in one process do not hold each other off, and closing
    // any descriptor of the file in this process releases the lock.
    return ::fcntl(h->lock_fd, F_SETLKW, &fl);
}

int SM_shared_mutex_unlock(SharedStateHandle* h) {
    if (h == nullptr || h->lock_fd <= 0)
        return -1;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    // Releasing does not wait, so the plain F_SETLK is enough.
    if (::fcntl(h->lock_fd, F_SETLK, &fl) != 0) {
        std::perror("file_unlock");
        return -1;
    }
    return 0;
}

// ---- Time-last-modified -------------------------------------------------------

int32_t SM_layer_get_time_last_modified(SharedStateHandle* h) {
    // All stamps are read together, so asking for this one refreshes the others too and can empty
    // the registration cache as a side effect. The same holds for the four getters that follow.
    return readStamp(h, DB_TLM_LAYERS);
}
int32_t SM_registration_time_last_modified(SharedStateHandle* h, int) {
    return readStamp(h, DB_TLM_TABLE_REGISTRY);
}
int32_t SM_xml_get_time_last_modified(SharedStateHandle* h) {
    return readStamp(h, DB_TLM_XML_COLUMNS);
}
int32_t SM_rastercolumn_get_time_last_modified(SharedStateHandle* h) {
    return readStamp(h, DB_TLM_RASTER_COLUMNS);
}
int32_t SM_archive_time_last_modified(SharedStateHandle* h) {
    return readStamp(h, DB_TLM_ARCHIVES);
}
int SM_layer_touch(SharedStateHandle* h, int) {
    return touch(h, u"LAYERS", DB_TLM_LAYERS, nullptr);
}
int SM_shared_registration_touch(SharedStateHandle* h, int) {
    // Done directly, and so even with flagging off, when touch() writes nothing. Unused row ids go
    // back to the instance at the same moment.
    clearRegistrations(h);
    return touch(h, u"TABLE_REGISTRY", DB_TLM_TABLE_REGISTRY, nullptr);
}
int SM_xml_touch(SharedStateHandle* h) {
    // The server keeps no XML document-id blocks yet: nothing to forget.
    return touch(h, u"ZEL_XML_COLUMNS", DB_TLM_XML_COLUMNS, nullptr);
}
int SM_rastercolumn_touch(SharedStateHandle* h) {
    return touch(h, u"RASTER_COLUMNS", DB_TLM_RASTER_COLUMNS, nullptr);
}
int SM_archive_touch(SharedStateHandle* h) {
    sm_archive_cache_clear(h);
    return touch(h, u"ZEL_ARCHIVES", DB_TLM_ARCHIVES, nullptr);
}
int SM_states_set_last_modified(SharedStateHandle* h, int32_t time) {
    // The index -1 says that no stamp of STATES is kept in the handle. The caller's time is stored
    // unchanged, and the next reading of the stamps is not brought forward.
    return touch(h, u"STATES", -1, &time);
}
namespace {

// Joins the two halves of an id. Low 5 and high 1 give 4294967301; low 0xffffffff and high -1 give
// -1, the id of the default entry. The high half becomes unsigned before it is widened, so a
// negative one does not spill its sign into the shift.
int64_t lineageOf(uint32_t low, int32_t high) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

SM_LineageStamp* findLineage(SharedStateHandle* h, int64_t id) {
    for (SM_LineageStamp* e = h->lineage_stamps; e != nullptr; e = e->next)
        if (e->lineage_id == id)
            return e;
    return nullptr;
}

// A new entry has time 0 and checked 0, so the first get for it goes to the database, unless the
// handle is read-only.
SM_LineageStamp* addLineage(SharedStateHandle* h, int64_t id) {
    auto* e = static_cast<SM_LineageStamp*>(std::calloc(1, sizeof(SM_LineageStamp)));
    if (e == nullptr)
        return nullptr;
    e->lineage_id = id;
    e->next = h->lineage_stamps;
    h->lineage_stamps = e;
    return e;
}

} // namespace

int SM_lineage_set_last_modified(SharedStateHandle* h, uint32_t low, int32_t high, int32_t time) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    const int64_t id = lineageOf(low, high);
    // The database is written first, and a failure leaves the kept entry as it was.
    int rc = DBS_lineage_time_last_modified_set(h->connection, id, time);
    if (rc != 0)
        return rc;
    SM_LineageStamp* e = findLineage(h, id);
    if (e == nullptr && (e = addLineage(h, id)) == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The new time is not kept here. Clearing the mark makes the next get read it back from the
    // database, even within the same second.
    e->checked = 0;
    return 0;
}

int SM_lineage_get_last_modified(SharedStateHandle* h, uint32_t low, int32_t high,
                                 int32_t* time_out) {
    if (h == nullptr || time_out == nullptr)
        return ZE_INVALID_POINTER;
    const int64_t id = lineageOf(low, high);
    SM_LineageStamp* entry = findLineage(h, id);
    // Lineage -1 holds the default time. It is the same entry when the caller asks for -1 itself,
    // and a second one otherwise. Both are created before the query, so running out of memory is
    // reported before any reading.
    SM_LineageStamp* deflt = id == -1 ? entry : findLineage(h, -1);
    if (entry == nullptr && (entry = addLineage(h, id)) == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (id == -1)
        deflt = entry;
    if (deflt == nullptr && (deflt = addLineage(h, -1)) == nullptr)
        return ZE_OUT_OF_SVMEM;
    *time_out = 0;
    const int32_t t = now();
    bool read = false;
    int32_t default_time = 0;
    // At most one successful query per lineage and second; further calls in that second are
    // answered from the entry. A read-only handle does not query at all.
    if (h->read_only == 0 && entry->checked != t) {
        if (DBS_lineage_time_last_modified_get(h->connection, id, time_out, &default_time) == 0) {
            entry->checked = t;
            read = true;
        } else {
            *time_out = 0;
        }
    }
    // A time of 0 means nothing was read or nothing is stored, and the last known time is answered
    // instead. It is 0 for an entry that has not been filled yet.
    if (*time_out != 0)
        entry->time = *time_out;
    else
        *time_out = entry->time;
    // One query brings the default time as well. After a get for lineage 7 at second 500 both
    // entries are marked 500, so a get for -1 in that same second is answered without the
    // database.
    if (read) {
        deflt->checked = entry->checked;
        deflt->time = default_time;
    }
    return 0;
}

int SM_default_state_id_set(SharedStateHandle* h, uint32_t low, int32_t high) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // With flagging off the new id is not kept in the handle either.
    if (db_env_no_flagging())
        return 0;
    LONG t = 0;
    int rc = DB_dbms_current_time(h->connection, &t);
    if (rc != 0)
        return rc;
    // These two halves form lineage -1, so the change of default state is published as the time of
    // the default entry. The handle takes over the id and its stamp only after that write has
    // succeeded.
    rc = SM_lineage_set_last_modified(h, 0xffffffffu, -1, static_cast<int32_t>(t));
    if (rc != 0)
        return rc;
    h->default_state_id = lineageOf(low, high);
    h->default_state_stamp = static_cast<int32_t>(t);
    return 0;
}

int SM_disable_tlm_check(SharedStateHandle* h) {
    // A last reading, if one is due, before the check is switched off. From then on the getters
    // answer from the kept stamps, and the caches are no longer emptied because of another
    // server's changes.
    SM_registration_time_last_modified(h, 0);
    h->tlm_check_disabled = 1;
    return 0;
}
int SM_enable_tlm_check(SharedStateHandle* h) {
    // The flag has to be cleared before the call below, since readStamp skips the database while
    // it is set.
    h->tlm_check_disabled = 0;
    SM_registration_time_last_modified(h, 0);
    return 0;
}
void SM_read_stamps_at_next_use(SharedStateHandle* h) {
    if (h != nullptr)
        h->last_stamp_read = 0;
}

// ---- Layer locks ----------------------------------------------------------------------

namespace {
// Deletes the connection's automatic or explicit lock on one object (the
// held locks that match) from the held list and the lock table. An automatic
// lock never written to the table leaves the list only; before an explicit
// lock goes, an unwritten automatic lock (code 4) on the object is written
// (or dropped if that fails).
template <class Lock, class Matches, class IsAuto, class WriteAuto, class DeleteRow>
int deleteHeld(Lock** head, bool automatic, Matches matches, IsAuto isAuto, WriteAuto writeAuto,
               DeleteRow deleteRow) {
    // One routine serves layer and state locks; the callers supply the tests and the database
    // calls. For automatic locks, the first matching entry not yet in the table is unlinked and
    // the work ends there, without a database call. The table is used only if every matching
    // automatic lock has been written.
    if (automatic) {
        bool any = false;
        for (Lock** p = head; *p != nullptr; p = &(*p)->next) {
            if (!matches(**p) || !isAuto(**p))
                continue;
            any = true;
            if (!(*p)->in_table) {
                Lock* e = *p;
                *p = e->next;
                std::free(e);
                return 0;
            }
        }
        if (!any)
            return kNoLocks;
    } else {
        bool any = false;
        for (Lock* l = *head; l != nullptr; l = l->next)
            if (matches(*l) && !isAuto(*l))
                any = true;
        if (!any)
            return kNoLocks;
        // An automatic lock stays unwritten while a stronger explicit lock already protects the
        // object. Its row is written before the explicit row is deleted, so other servers find no
        // gap between the two.
        for (Lock** p = head; *p != nullptr; p = &(*p)->next) {
            Lock* l = *p;
            if (!matches(*l) || l->code != 4 || l->in_table)
                continue;
            if (writeAuto(*l) == 0)
                l->in_table = 1;
            else {
                *p = l->next;
                std::free(l);
            }
            break;
        }
    }
    int rc = deleteRow();
    // A DBMS error keeps the held entry, so the delete can be tried again. With any other code the
    // entry goes and the code is handed to the caller.
    if (rc == ZE_DBMS_ERROR)
        return rc;
    for (Lock** p = head; *p != nullptr; p = &(*p)->next) {
        Lock* l = *p;
        // Removes one entry of the requested kind, the most recently added, because new locks go
        // to the front of the list.
        if (matches(*l) && isAuto(*l) == automatic) {
            *p = l->next;
            std::free(l);
            break;
        }
    }
    return rc;
}
} // namespace

int SM_lock_add(SharedStateHandle* h, int32_t layer_id, int code, const int64_t* area) {
    // A read-only handle writes no locks and reports success, so callers need no special case. The
    // delete functions do the same, which keeps adds and deletes in step.
    if (h->read_only)
        return 0;
    // Codes 0 and 1 lock a whole layer and take no area. Codes 2 to 4 lock a part of it and are
    // refused without one.
    if (code < 0 || code > 4 || (code >= 2 && area == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    auto* e = static_cast<SM_LayerLock*>(std::calloc(1, sizeof(SM_LayerLock)));
    if (e == nullptr)
        return ZE_OUT_OF_SVMEM;
    e->zel_id = h->zel_id;
    e->layer_id = layer_id;
    e->code = static_cast<int16_t>(code);
    if (area != nullptr && code >= 2)
        std::memcpy(e->area, area, sizeof e->area);
    // If this connection already has the update lock on the whole layer (code 1), the automatic
    // area lock is only remembered, with in_table 0. Code 1 and then code 4 on layer 12 thus write
    // one row. Deleting the automatic lock first costs no database call; deleting the layer lock
    // first writes it.
    if (code == 4) {
        for (SM_LayerLock* l = h->layer_locks; l != nullptr; l = l->next)
            if (l->layer_id == layer_id && l->code == 1) {
                e->next = h->layer_locks;
                h->layer_locks = e;
                return 0;
            }
    }
    // The entry joins the held list only after its row is written, so a failed insert leaves no
    // trace in memory.
    int rc = DBS_layer_lock_add(h->connection, h->zel_id, layer_id, code, e->area);
    if (rc != 0) {
        std::free(e);
        return rc;
    }
    e->in_table = 1;
    e->next = h->layer_locks;
    h->layer_locks = e;
    return 0;
}

int SM_autolock_add(SharedStateHandle* h, int32_t layer_id, const int64_t* area) {
    return SM_lock_add(h, layer_id, 4, area);
}

int SM_lock_modify(SharedStateHandle* h, int32_t layer_id, int code, const int64_t* area) {
    if (h->read_only)
        return 0;
    return DBS_layer_lock_modify(h->connection, h->zel_id, layer_id, code, area);
}

int S_LAYER_lock_delete(SharedStateHandle* h, int32_t layer_id, int automatic) {
    if (h->read_only)
        return 0;
    return deleteHeld(
        &h->layer_locks, automatic != 0,
        [&](const SM_LayerLock& l) { return l.layer_id == layer_id; },
        [](const SM_LayerLock& l) { return l.code == 4; },
        [&](const SM_LayerLock& l) {
            // The area comes from the held entry, its only record until now, so the late row
            // covers the same rectangle that was asked for.
            return DBS_layer_lock_add(h->connection, h->zel_id, layer_id, 4, l.area);
        },
        [&] {
            return DBS_layer_lock_delete(h->connection, h->zel_id, layer_id, automatic ? 1 : 0);
        });
}

int SM_lock_delete(SharedStateHandle* h, int32_t layer_id) {
    return S_LAYER_lock_delete(h, layer_id, 0);
}
int SM_autolock_delete(SharedStateHandle* h, int32_t layer_id) {
    return S_LAYER_lock_delete(h, layer_id, 1);
}

int SM_locks_delete_user(SharedStateHandle* h, int32_t zel_id) {
    if (h->read_only)
        return 0;
    DBS_layer_lock_delete_user(h->connection, zel_id);
    freeList(&h->layer_locks);
    return 0;
}

// ---- State locks ----------------------------------------------------------------------

namespace {
int writeStateRow(SharedStateHandle* h, int64_t state_id, int code) {
    // Splits the id the way lineageOf joins one: 4294967301 becomes low 5 and high 1.
    uint64_t u = static_cast<uint64_t>(state_id);
    return DBS_state_lock_add(h->connection, h->zel_id, static_cast<uint32_t>(u),
                              static_cast<int32_t>(u >> 32), code);
}
} // namespace

int SM_state_lock_add(SharedStateHandle* h, int64_t state_id, int code) {
    if (h->read_only)
        return 0;
    if (code < 0 || code > 6)
        return ZE_INVALID_PARAM_VALUE;
    auto* e = static_cast<SM_StateLock*>(std::calloc(1, sizeof(SM_StateLock)));
    if (e == nullptr)
        return ZE_OUT_OF_SVMEM;
    e->zel_id = h->zel_id;
    e->state_id = state_id;
    e->code = static_cast<int16_t>(code);
    // Only automatic locks can be spared a row. An explicit lock is written each time, even if the
    // state is held already.
    if (code >= 4) {
        for (SM_StateLock* l = h->state_locks; l != nullptr; l = l->next) {
            if (l->state_id != state_id)
                continue;
            // The held lock covers the new one if it is exclusive or if both are shared. Holding 3
            // and adding 4 matches, while holding 2 and adding 5 does not and goes on to the
            // table. Under an automatic lock the request is dropped as already met; under an
            // explicit one it is remembered without a row.
            if (kStateExclusive[l->code] == kStateExclusive[code] || kStateExclusive[l->code]) {
                if (l->code >= 4) {
                    std::free(e);
                    return 0;
                }
                e->next = h->state_locks;
                h->state_locks = e;
                return 0;
            }
        }
    }
    int rc = writeStateRow(h, state_id, code);
    if (rc != 0) {
        std::free(e);
        return rc;
    }
    // A state has at most one explicit entry from this path, so the previous one is replaced. This
    // happens after the new row is written, so a failed write leaves the old lock in the list.
    if (code < 4) {
        for (SM_StateLock** p = &h->state_locks; *p != nullptr; p = &(*p)->next)
            if ((*p)->state_id == state_id && (*p)->code < 4) {
                SM_StateLock* old = *p;
                *p = old->next;
                std::free(old);
                break;
            }
    }
    e->in_table = 1;
    e->next = h->state_locks;
    h->state_locks = e;
    return 0;
}

int SM_state_lock_delete(SharedStateHandle* h, int64_t state_id, int automatic) {
    if (h->read_only)
        return 0;
    return deleteHeld(
        &h->state_locks, automatic != 0,
        [&](const SM_StateLock& l) { return l.state_id == state_id; },
        [](const SM_StateLock& l) { return l.code >= 4; },
        [&](const SM_StateLock&) { return writeStateRow(h, state_id, 4); },
        [&] {
            uint64_t u = static_cast<uint64_t>(state_id);
            return DBS_state_lock_delete(h->connection, h->zel_id, static_cast<uint32_t>(u),
                                         static_cast<int32_t>(u >> 32), automatic ? 1 : 0);
        });
}

// Takes over a lock whose row the caller has already written: nothing is checked or sent to the
// database. With in_table set, a later delete also removes the row instead of just the entry.
int SM_state_lock_record(SharedStateHandle* h, int64_t state_id, int code) {
    auto* e = static_cast<SM_StateLock*>(std::calloc(1, sizeof(SM_StateLock)));
    if (e == nullptr)
        return ZE_OUT_OF_SVMEM;
    e->zel_id = h->zel_id;
    e->state_id = state_id;
    e->code = static_cast<int16_t>(code);
    e->in_table = 1;
    e->next = h->state_locks;
    h->state_locks = e;
    return 0;
}

int SM_state_locks_delete_user(SharedStateHandle* h, int32_t zel_id) {
    if (h->read_only)
        return 0;
    int rc = DBS_state_lock_delete_user(h->connection, zel_id);
    freeList(&h->state_locks);
    return rc;
}

int SM_state_locks_scan_local(SharedStateHandle* h, int (*callback)(SM_StateLock*, void*),
                              void* argument) {
    if (callback == nullptr)
        return ZE_INVALID_POINTER;
    // Here a callback answer of 0 stops the walk, the reverse of the table scans below, where a
    // non-zero answer does. The callback must not free the entry it gets, as its successor is read
    // afterwards.
    for (SM_StateLock* l = h->state_locks; l != nullptr; l = l->next)
        if (callback(l, argument) == 0)
            break;
    return 0;
}

// A failed query counts as not marked.
int SM_state_is_marked(SharedStateHandle* h, int64_t state_id) {
    int marked = 0;
    return DBS_state_is_marked(h->connection, state_id, &marked) == 0 ? marked : 0;
}

// ---- Table and object locks --------------------------------------------------------

int SM_table_lock_add(SharedStateHandle* h, int32_t registration_id, int code) {
    if (h->read_only)
        return 0;
    // There is one entry per registration. Asking for the code already held costs no database
    // call. Another code changes the entry and its row, and the entry takes its old code back if
    // the row cannot be written.
    for (SM_TableLock* l = h->table_locks; l != nullptr; l = l->next) {
        if (l->registration_id != registration_id)
            continue;
        if (l->code == code)
            return 0;
        int32_t old = l->code;
        l->code = code;
        int rc = DBS_table_lock_add(h->connection, h->zel_id, registration_id, code);
        if (rc != 0)
            l->code = old;
        return rc;
    }
    // Allocated before the row is written, so that running out of memory cannot leave a row
    // without its entry.
    auto* e = static_cast<SM_TableLock*>(std::calloc(1, sizeof(SM_TableLock)));
    if (e == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = DBS_table_lock_add(h->connection, h->zel_id, registration_id, code);
    if (rc != 0) {
        std::free(e);
        return rc;
    }
    e->registration_id = registration_id;
    e->code = code;
    e->next = h->table_locks;
    h->table_locks = e;
    return 0;
}

int SM_table_lock_delete(SharedStateHandle* h, int32_t registration_id) {
    if (h->read_only)
        return 0;
    // The row goes first, so if that fails the lock stays in the held list as well.
    int rc = DBS_table_lock_delete(h->connection, h->zel_id, registration_id);
    if (rc != 0)
        return rc;
    for (SM_TableLock** p = &h->table_locks; *p != nullptr; p = &(*p)->next)
        if ((*p)->registration_id == registration_id) {
            SM_TableLock* e = *p;
            *p = e->next;
            std::free(e);
            break;
        }
    return 0;
}

int SM_table_locks_delete_user(SharedStateHandle* h, int32_t zel_id) {
    if (h->read_only)
        return 0;
    int rc = DBS_table_lock_delete_user(h->connection, zel_id);
    freeList(&h->table_locks);
    return rc;
}

// Object locks have no held list in the handle: adding and deleting go straight to the table,
// without the postponed writing used for layer and state locks.
int SM_object_lock_add(SharedStateHandle* h, const DB_ObjectLockRecord* object_lock, int code) {
    return h->read_only ? 0 : DBS_object_lock_add(h->connection, object_lock, code);
}
int SM_object_lock_delete(SharedStateHandle* h, const DB_ObjectLockRecord* object_lock,
                          int automatic) {
    return h->read_only ? 0 : DBS_object_lock_delete(h->connection, object_lock, automatic);
}
int SM_object_locks_delete_user(SharedStateHandle* h, int32_t zel_id) {
    return h->read_only ? 0 : DBS_object_lock_delete_user(h->connection, zel_id);
}
int SM_delete_all_locks(SharedStateHandle* h, int32_t zel_id) {
    return h->read_only ? 0 : DBS_all_locks_delete_user(h->connection, zel_id);
}

namespace {
// Calls back for every lock row whose id column equals id; a callback's
// nonzero answer ends the scan (ZE_FINISHED as success).
// Runs a lock scan with a condition (null: every row) and gives each row to
// give(record): a non-zero answer ends the scan and is returned (-4 as 0);
// the scan's end gives 0, a failure its code.
template <class Record, class Scan, class Give>
int scanLocks(SharedStateHandle* h, const WCHAR* cond, Scan scan, void** context, Give give) {
    Record r;
    // One record is reused for every row, so a callback must copy what it wants to keep.
    std::memset(&r, 0, sizeof r);
    // Operation 1 starts the scan and brings the first row, 2 the next, and 3 ends it early. The
    // context is a field of the handle, one per kind of lock, so a callback must not start a
    // second scan of the same kind on the same handle.
    int rc = scan(h->connection, 1, cond, &r, context);
    while (rc == 0) {
        int cb = give(&r);
        if (cb != 0) {
            // Leaving before the last row requires ending the scan explicitly, otherwise its
            // context would stay open in the handle.
            scan(h->connection, 3, nullptr, nullptr, context);
            return cb == ZE_FINISHED ? 0 : cb;
        }
        rc = scan(h->connection, 2, nullptr, &r, context);
    }
    return rc == ZE_FINISHED ? 0 : rc;
}

// layer_id and 12 give the text layer_id = 12. The value is an integer, so it needs no quoting,
// and its digits widen unit by unit.
std::u16string idCondition(const char16_t* column, int32_t id) {
    std::u16string cond = column;
    cond += u" = ";
    for (char ch : std::to_string(id))
        cond.push_back(static_cast<char16_t>(ch));
    return cond;
}

template <class Record>
int findLocks(SharedStateHandle* h, const char16_t* column, int32_t id,
              int (*scan)(_DB_ConnectionRecord*, int, const WCHAR*, Record*, void**),
              void** context, int (*callback)(Record*, void*), void* argument) {
    if (callback == nullptr)
        return ZE_INVALID_POINTER;
    // The condition text lives in this local variable, which outlasts the whole scan.
    std::u16string cond = idCondition(column, id);
    return scanLocks<Record>(h, cond.c_str(), scan, context,
                             [&](Record* r) { return callback(r, argument); });
}

// The state scan with the others' form (no state id bound).
int stateScan(_DB_ConnectionRecord* c, int op, const WCHAR* where, DB_StateLockRecord* r,
              void** context) {
    return DBS_state_lock_scan(c, op, where, 0, r, context);
}
} // namespace

int SM_locks_find_on_layer(SharedStateHandle* h, int32_t layer_id, int,
                           int (*callback)(DB_LayerLockRecord*, void*), void* argument) {
    return findLocks(h, u"layer_id", layer_id, DBS_layer_lock_scan, &h->layer_lock_scan, callback,
                     argument);
}

int SM_locks_find_on_table(SharedStateHandle* h, int32_t registration_id, int,
                           int (*callback)(DB_TableLockRecord*, void*), void* argument) {
    return findLocks(h, u"registration_id", registration_id, DBS_table_lock_scan,
                     &h->table_lock_scan, callback, argument);
}

int SM_layer_locks_get_all(int, SharedStateHandle* h, void* argument,
                           int (*callback)(DB_LayerLockRecord*, void*)) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return scanLocks<DB_LayerLockRecord>(
        h, nullptr, DBS_layer_lock_scan, &h->layer_lock_scan,
        [&](DB_LayerLockRecord* r) { return callback(r, argument); });
}

int SM_state_locks_get_all(int, SharedStateHandle* h, void* argument,
                           int (*callback)(DB_StateLockRecord*, void*)) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return scanLocks<DB_StateLockRecord>(
        h, nullptr, stateScan, &h->state_lock_scan,
        [&](DB_StateLockRecord* r) { return callback(r, argument); });
}

int SM_table_locks_get_all(int, SharedStateHandle* h, void* argument,
                           int (*callback)(DB_TableLockRecord*, void*)) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return scanLocks<DB_TableLockRecord>(
        h, nullptr, DBS_table_lock_scan, &h->table_lock_scan,
        [&](DB_TableLockRecord* r) { return callback(r, argument); });
}

int SM_object_locks_get_all(int, SharedStateHandle* h, void* argument,
                            int (*callback)(SharedStateHandle*, DB_ObjectLockRecord*, void*)) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return scanLocks<DB_ObjectLockRecord>(
        h, nullptr, DBS_object_lock_scan, &h->object_lock_scan,
        [&](DB_ObjectLockRecord* r) { return callback(h, r, argument); });
}

int SM_object_locks_find_by_example(SharedStateHandle* h, const DB_ObjectLockRecord* example, int,
                                    int (*callback)(DB_ObjectLockRecord*, void*), void* argument) {
    if (h == nullptr || example == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string cond;
    // A field of 0 in the example means any value. Object id 5, type 0 and application 999 give
    // OBJECT_ID = 5 AND APPLICATION_ID = 999. If all three are 0 there is no condition and every
    // object lock is visited.
    const struct {
        const char16_t* column;
        int32_t value;
    } parts[] = {{u"OBJECT_ID", example->object_id},
                 {u"OBJECT_TYPE", example->object_type},
                 {u"APPLICATION_ID", example->application_id}};
    for (const auto& p : parts) {
        if (p.value == 0)
            continue;
        if (!cond.empty())
            cond += u" AND ";
        cond += idCondition(p.column, p.value);
    }
    // Every row goes to the callback; the scan runs to its end.
    int result = 0;
    scanLocks<DB_ObjectLockRecord>(h, cond.empty() ? nullptr : cond.c_str(), DBS_object_lock_scan,
                                   &h->object_lock_scan, [&](DB_ObjectLockRecord* r) {
                                       int cb = callback(r, argument);
                                       // A non-zero answer is remembered without stopping the
                                       // scan, and if several rows give one, the last is returned.
                                       if (cb != 0)
                                           result = cb;
                                       return 0;
                                   });
    return result;
}

// ---- Lock listings ------------------------------------------------------------------

namespace {

// The parameter first is the code of the first name. Table locks count from 1, so code 1 gives
// Shared Table and code 0 gives index -1, which is answered with Unknown instead of being read.
template <size_t N> const char* nameOf(const char* const (&names)[N], int code, int first = 0) {
    int i = code - first;
    return i >= 0 && static_cast<size_t>(i) < N ? names[i] : "Unknown";
}

// The position in each of these arrays is the lock code stored in the row, so new names may only
// be added at the end.
const char* const kLayerLockNames[] = {"Shared Layer", "Update Layer", "Shared Area", "Update Area",
                                       "Auto Area"};
const char* const kStateLockNames[] = {
    "Shared Tree",       "Exclusive Tree",       "Shared State", "Exclusive State",
    "Auto Shared State", "Auto Exclusive State", "State Mark"};
const char* const kTableLockNames[] = {"Shared Table", "Exclusive Table"};
// Code 2 is the automatic exclusive lock.
const char* const kObjectLockNames[] = {"Shared Object", "Exclusive Object",
                                        "Auto Exclusive Object"};
enum { kStateMark = 6 };

const char* applicationLabel(int32_t application) {
    switch (application) {
    case 1:
        return "User";
    case 999:
        return "VelZEL Internal";
    case 1001:
        return "Velstore";
    default:
        return "Other";
    }
}

// Prints one formatted row: its position first when index is not 0.
int printRow(ZE_ERRLOG* log, int index, const char* body) {
    // A row longer than the line is cut to it.
    char line[1024];
    // With index 7 the row starts with the 7 right-aligned in three columns and two blanks. Index
    // 0 prints the row without a position.
    const int n = index != 0 ? std::snprintf(line, sizeof line, "%3d  %s", index, body)
                             : std::snprintf(line, sizeof line, "%s", body);
    if (n < 0)
        line[0] = '\0';
    // The row is passed as an argument and not as the format, so a percent sign in it is printed
    // as it is.
    ZES_print_zelerr(log, 0, "%s", line);
    return 0;
}

// Lists every row of a kind: to the callback, else printed under the
// heading; the number of rows listed.
template <class Record, class Scan, class Keep>
int listLocks(SharedStateHandle* h, const char* heading, Scan scan, void** context,
              void (*callback)(const Record*), int (*print)(const Record*, ZE_ERRLOG*), Keep keep) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // The heading belongs to the printed form only; a callback receives nothing but rows.
    if (callback == nullptr)
        ZES_print_zelerr(h->error_log, 0, "%s", heading);
    int count = 0;
    int rc = scanLocks<Record>(h, nullptr, scan, context, [&](Record* r) {
        // A row that is filtered out is neither passed on nor counted, and the 0 lets the scan
        // continue.
        if (!keep(*r))
            return 0;
        ++count;
        if (callback != nullptr)
            callback(r);
        else
            print(r, h->error_log);
        return 0;
    });
    return rc != 0 ? rc : count;
}

} // namespace

int SM_lock_display(const DB_LayerLockRecord* r, ZE_ERRLOG* log, int index, int with_area) {
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    char body[1024];
    int n = std::snprintf(body, sizeof body, "ZEL Id: %5d, Map Layer: %3d, Lock Type: %s\n",
                          r->zel_id, r->layer_id, nameOf(kLayerLockNames, r->code));
    // Only the area codes have a rectangle to show. snprintf returns the length the text would
    // have had, so n is checked against the buffer before it is used as the offset for the second
    // part.
    if (with_area && r->code >= 2 && r->code <= 4 && n > 0 && static_cast<size_t>(n) < sizeof body)
        std::snprintf(body + n, sizeof body - n,
                      "    Lock Area: minx: %.0f, miny: %.0f, maxx: %.0f, maxy: %.0f\n",
                      static_cast<double>(r->minx), static_cast<double>(r->miny),
                      static_cast<double>(r->maxx), static_cast<double>(r->maxy));
    return printRow(log, index, body);
}

int SM_state_lock_display(const DB_StateLockRecord* r, ZE_ERRLOG* log, int index, int) {
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    char body[1024];
    std::snprintf(body, sizeof body, "ZEL Id: %5d, State: %3lld, Lock Type: %s\n", r->zel_id,
                  static_cast<long long>(r->state_id), nameOf(kStateLockNames, r->code));
    return printRow(log, index, body);
}

int SM_table_lock_display(const DB_TableLockRecord* r, ZE_ERRLOG* log, int index, int) {
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    char body[1024];
    std::snprintf(body, sizeof body, "ZEL Id: %5d, table: %3d, Lock Type: %s\n", r->zel_id,
                  r->registration_id, nameOf(kTableLockNames, r->code, 1));
    return printRow(log, index, body);
}

int SM_object_lock_display(const DB_ObjectLockRecord* r, ZE_ERRLOG* log, int index, int) {
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    char body[1024];
    std::snprintf(body, sizeof body,
                  "ZEL Id: %5d, Object Id: %3d, Object Type: %3d Application: [%s]  Lock Type: "
                  "%s\n",
                  r->zel_id, r->object_id, r->object_type, applicationLabel(r->application_id),
                  nameOf(kObjectLockNames, r->code));
    return printRow(log, index, body);
}

// Gives the display function the two-parameter form that listLocks calls: no position, area shown.
// The next three do the same for the other kinds of lock.
int S_lock_display(const DB_LayerLockRecord* r, ZE_ERRLOG* log) {
    return SM_lock_display(r, log, 0, 1);
}
int S_state_lock_display(const DB_StateLockRecord* r, ZE_ERRLOG* log) {
    return SM_state_lock_display(r, log, 0, 0);
}
int S_table_lock_display(const DB_TableLockRecord* r, ZE_ERRLOG* log) {
    return SM_table_lock_display(r, log, 0, 0);
}
int S_object_lock_display(const DB_ObjectLockRecord* r, ZE_ERRLOG* log) {
    return SM_object_lock_display(r, log, 0, 0);
}

int SM_locks_display_used(SharedStateHandle* h, void (*callback)(const DB_LayerLockRecord*)) {
    // The context argument is evaluated before listLocks can reject a null handle, hence the test
    // for null here. The other listings repeat it for the same reason.
    return listLocks<DB_LayerLockRecord>(
        h, "LOCKS IN USE:\n", DBS_layer_lock_scan, h != nullptr ? &h->layer_lock_scan : nullptr,
        callback, S_lock_display, [](const DB_LayerLockRecord&) { return true; });
}

int SM_state_locks_display_used(SharedStateHandle* h, void (*callback)(const DB_StateLockRecord*)) {
    return listLocks<DB_StateLockRecord>(
        h, "STATE LOCKS IN USE:\n", stateScan, h != nullptr ? &h->state_lock_scan : nullptr,
        callback, S_state_lock_display,
        [](const DB_StateLockRecord& r) { return r.code != kStateMark; });
}

int SM_table_locks_display_used(SharedStateHandle* h, void (*callback)(const DB_TableLockRecord*)) {
    return listLocks<DB_TableLockRecord>(h, "TABLE LOCKS IN USE:\n", DBS_table_lock_scan,
                                         h != nullptr ? &h->table_lock_scan : nullptr, callback,
                                         S_table_lock_display,
                                         [](const DB_TableLockRecord&) { return true; });
}

int SM_object_locks_display_used(SharedStateHandle* h,
                                 void (*callback)(const DB_ObjectLockRecord*)) {
    return listLocks<DB_ObjectLockRecord>(h, "OBJECT LOCKS IN USE:\n", DBS_object_lock_scan,
                                          h != nullptr ? &h->object_lock_scan : nullptr, callback,
                                          S_object_lock_display,
                                          [](const DB_ObjectLockRecord&) { return true; });
}

// ---- Registrations and row ids ---------------------------------------------------

namespace {
// The entry found stays valid only until the cache is next emptied, which any reading of the
// stamps may do. Code that reads them has to look the entry up again.
SM_RegistrationEntry* cached(SharedStateHandle* h, int32_t registration_id) {
    for (SM_RegistrationEntry* e = h->registration_cache; e != nullptr; e = e->next)
        if (e->registration.id == registration_id)
            return e;
    return nullptr;
}

// Decides whether this user may create or drop the table's sequence. A failure to learn the
// current user counts as not being the owner.
bool ownsTable(SharedStateHandle* h, const ZE_REGINFO& reg) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(h->connection, user) != 0)
        return false;
    return ZES_wstrcasecmp(user, reg.owner) == 0;
}
} // namespace

int SM_shared_registration_get(SharedStateHandle* h, int32_t registration_id,
                               ZE_REGINFO* registration_out) {
    if (h == nullptr || registration_out == nullptr)
        return ZE_INVALID_POINTER;
    // Comes before the lookup because it may empty the cache: a registration changed by another
    // server is then fetched again and not answered from the old copy.
    SM_registration_time_last_modified(h, 0);
    if (SM_RegistrationEntry* e = cached(h, registration_id)) {
        *registration_out = e->registration;
        return 0;
    }
    int rc = DBS_registration_get_by_id(h->connection, registration_id, registration_out);
    if (rc != 0)
        return rc;
    // In a cleared entry has_block 0 means no row ids are in hand, and increment 0 means the
    // sequence's step has not been asked for yet.
    auto* e = static_cast<SM_RegistrationEntry*>(std::calloc(1, sizeof(SM_RegistrationEntry)));
    if (e != nullptr) { // without memory only the caching is lost
        e->registration = *registration_out;
        e->next = h->registration_cache;
        h->registration_cache = e;
    }
    return 0;
}

int SM_registration_find(SharedStateHandle* h, const WCHAR*, const WCHAR* owner, const WCHAR* table,
                         ZE_REGINFO* registration_out) {
    if (h == nullptr || owner == nullptr || table == nullptr || registration_out == nullptr)
        return ZE_INVALID_POINTER;
    SM_registration_time_last_modified(h, 0);
    // Looks through the same cache by owner and table name, so a registration fetched earlier by
    // its id is found here as well. Both names must match.
    for (SM_RegistrationEntry* e = h->registration_cache; e != nullptr; e = e->next)
        if (ZES_wstrcmp(e->registration.owner, owner) == 0 &&
            ZES_wstrcmp(e->registration.table, table) == 0) {
            *registration_out = e->registration;
            return 0;
        }
    int rc = S_query_registry_table_by_name(h->connection, table, owner, registration_out);
    if (rc != 0)
        return rc;
    auto* e = static_cast<SM_RegistrationEntry*>(std::calloc(1, sizeof(SM_RegistrationEntry)));
    if (e != nullptr) { // without memory only the caching is lost
        e->registration = *registration_out;
        e->next = h->registration_cache;
        h->registration_cache = e;
    }
    return 0;
}

int SM_registration_get_rowid_range(SharedStateHandle* h, int32_t registration_id, int32_t count,
                                    int, int, uint32_t* first_out, int32_t* count_out) {
    if (h == nullptr || first_out == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    SM_RegistrationEntry* e = cached(h, registration_id);
    if (e == nullptr) {
        ZE_REGINFO reg;
        int rc = SM_shared_registration_get(h, registration_id, &reg);
        if (rc != 0)
            return rc;
        // The getter returns a copy, but the row-id block has to live in the cache entry. The
        // entry can be missing after a successful get only if there was no memory for it.
        if ((e = cached(h, registration_id)) == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    // A new block is fetched only when the old one is used up. A remainder is handed out even if
    // it is smaller than the request, so the caller must use the returned count and ask again for
    // the rest.
    if (!e->has_block || e->count <= 0) {
        const ZE_REGINFO& reg = e->registration;
        WCHAR sequence[DBS_SEQUENCE_NAME_UNITS] = {0};
        int rc =
            DBS_registered_table_make_sequence_name(h->connection, reg.owner, reg.id, sequence);
        if (rc != 0)
            return rc;
        if (e->increment == 0) {
            int32_t increment = 0;
            rc = DBS_sequence_get_increment(h->connection, sequence, &increment);
            if (rc == DBS_SEQUENCE_NOT_FOUND) {
                // A sequence that does not exist yet is an error for a user who does not own the
                // table. No statement of this function failed in a way that describes this, so the
                // extended error is filled in by hand.
                if (!ownsTable(h, reg)) {
                    ZE_ERRORW& x = h->connection->xerr;
                    std::memset(&x, 0, sizeof x);
                    x.zel_error = ZE_DBMS_ERROR;
                    x.ext_error = -1;
                    std::u16string text =
                        u"Sequence " + std::u16string(sequence) + u" does not exist.";
                    ZES_wstrncpy(x.err_msg1, text.c_str(), ZE_ERR_MSG1_LEN - 1);
                    return ZE_DBMS_ERROR;
                }
                // The owner goes on with the step that SM_shared_registration_set gives a new
                // sequence: 1 for single row ids, otherwise 16.
                increment = (reg.flags & DB_REG_SINGLE_ROWID) != 0 ? 1 : 16;
            } else if (rc != 0)
                return rc;
            // The step is kept for later refills. It is at least 1, so 0 can go on meaning that it
            // has not been asked for.
            e->increment = increment > 0 ? increment : 1;
        }
        uint32_t first = 0;
        int32_t got = 0;
        rc = DBS_registration_get_rowid_range(h->connection, &reg, count, e->increment, &first,
                                              &got);
        if (rc == DBS_SEQUENCE_NOT_FOUND)
            return ZE_FAILURE;
        if (rc != 0)
            return rc;
        e->has_block = 1;
        e->first = first;
        e->count = got;
    }
    *first_out = e->first;
    // With a block of 16 starting at 101, a request for 5 gets 101 to 105 and leaves 11 from 106.
    // A following request for 20 gets those 11 and empties the block.
    if (count < e->count) {
        *count_out = count;
        e->first += static_cast<uint32_t>(count);
        e->count -= count;
    } else {
        *count_out = e->count;
        e->has_block = 0;
        e->count = 0;
    }
    return 0;
}

int SM_shared_registration_set(SharedStateHandle* h, int32_t, const ZE_REGINFO* reg) {
    if (h == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    // Only a registration with a row-id column has a sequence to look after; for the others just
    // the stamp moves.
    if ((reg->flags & DB_REG_ROWID_COLUMN) != 0) {
        WCHAR sequence[DBS_SEQUENCE_NAME_UNITS] = {0};
        int rc =
            DBS_registered_table_make_sequence_name(h->connection, reg->owner, reg->id, sequence);
        if (rc != 0)
            return rc;
        uint32_t current = 0;
        rc = DBS_sequence_get_currval(h->connection, sequence, &current);
        // A missing sequence can only be created by the table's owner, so anyone else gets the
        // not-found code back.
        if (rc == DBS_SEQUENCE_NOT_FOUND) {
            if (!ownsTable(h, *reg))
                return rc;
            int32_t max_id = 0;
            if (reg->rowid_column[0] != 0) {
                std::u16string table = std::u16string(reg->owner) + u"." + reg->table;
                rc = DBS_table_get_max_id(h->connection, table.c_str(), reg->rowid_column, &max_id);
                if (rc != 0)
                    return rc;
            }
            int64_t m = reg->minimum_id > 0 ? reg->minimum_id : 1;
            // The start must lie above every row id in the table and not below the registered
            // minimum. A largest id of 250 with minimum 100 starts at 251; an empty table with
            // minimum 1000 starts at 1000; without a minimum it starts at 1.
            int64_t first = static_cast<int64_t>(max_id) + 1 > m ? max_id + 1 : m;
            bool single = (reg->flags & DB_REG_SINGLE_ROWID) != 0;
            rc = DBS_sequence_create(h->connection, sequence, static_cast<uint32_t>(first),
                                     single ? 1 : 16, 2147483647, 0,
                                     single ? DBS_SEQUENCE_NOCACHE : DBS_SEQUENCE_DEFAULT_CACHE);
            // If the sequence has come into being since the lookup, that is as good as having
            // created it.
            if (rc != 0 && rc != DBS_SEQUENCE_EXISTS)
                return rc;
        } else if (rc != 0)
            return rc;
        else {
            // An existing sequence is raised only if it is still below the minimum, for instance
            // at 40 with a minimum of 100. The step is brought into line in either case.
            if (static_cast<int64_t>(current) < reg->minimum_id &&
                (rc = DBS_registration_set_minimum_rowid(h->connection, reg)) != 0)
                return rc;
            if ((rc = DBS_registration_set_increment(h->connection, reg)) != 0)
                return rc;
        }
    }
    // Also empties this server's cache, so the old record, its block and its remembered step are
    // not used again.
    return SM_shared_registration_touch(h, 0);
}

int SM_shared_registration_clear(SharedStateHandle* h, int32_t registration_id) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    int rc = DBS_registration_get_by_id(h->connection, registration_id, &reg);
    // The sequence is dropped only for a row-id registration whose table belongs to the current
    // user. In other cases it is left alone and the function just moves the stamp.
    if (rc == 0 && (reg.flags & DB_REG_ROWID_COLUMN) != 0 && ownsTable(h, reg)) {
        WCHAR sequence[DBS_SEQUENCE_NAME_UNITS] = {0};
        rc = DBS_registered_table_make_sequence_name(h->connection, reg.owner, reg.id, sequence);
        if (rc == 0) {
            rc = DBS_sequence_delete(h->connection, sequence);
            // A sequence that is already gone counts as deleted, so clearing twice succeeds. A
            // registration that no longer exists is accepted below in the same way.
            if (rc == ZE_TABLE_NOEXIST)
                rc = 0;
        }
        if (rc != 0)
            return rc;
    } else if (rc != 0 && rc != DB_REG_NOT_REGISTERED)
        return rc;
    return SM_shared_registration_touch(h, 0);
}

namespace {

// Runs a registration scan (next(restart, record)) into a new array of at
// most expected records (plus a spare) of those keep() accepts; the scan
// runs to its end. The array shrinks to what came; none gives null.
template <class Next, class Keep>
int collectRegistrations(int32_t expected, Next next, Keep keep, ZE_REGINFO** list_out,
                         int32_t* count_out) {
    *list_out = nullptr;
    *count_out = 0;
    if (expected <= 0)
        return 0;
    // Kept in a variable because the buffer has to be released with the size it was allocated
    // with.
    const size_t size = (static_cast<size_t>(expected) + 1) * sizeof(ZE_REGINFO);
    auto* list = static_cast<ZE_REGINFO*>(ZES_buffer_alloc(size));
    if (list == nullptr)
        return ZE_OUT_OF_SVMEM;
    int32_t n = 0;
    ZE_REGINFO scratch;
    int rc = next(1, &scratch);
    while (rc == 0) {
        // Registrations may be added between the count and the scan. Those beyond the expected
        // number are read but not stored, so the array is not overrun.
        if (n < expected && keep(scratch))
            list[n++] = scratch;
        rc = next(0, &scratch);
    }
    // Only ZE_FINISHED is a normal end. After any other code the partial list is thrown away and
    // the caller keeps null and 0.
    if (rc != ZE_FINISHED) {
        ZES_buffer_free(list, size);
        return rc;
    }
    if (n == 0) {
        ZES_buffer_free(list, size);
        return 0;
    }
    // Afterwards the buffer holds exactly count + 1 records, so its size follows from the returned
    // count. If 3 of 10 expected records are kept, they move to a buffer of 4. When all arrive,
    // the first buffer already has that size.
    if (n < expected) {
        const size_t smaller = (static_cast<size_t>(n) + 1) * sizeof(ZE_REGINFO);
        auto* fit = static_cast<ZE_REGINFO*>(ZES_buffer_alloc(smaller));
        if (fit == nullptr) {
            ZES_buffer_free(list, size);
            return ZE_OUT_OF_SVMEM;
        }
        std::memcpy(fit, list, static_cast<size_t>(n) * sizeof(ZE_REGINFO));
        ZES_buffer_free(list, size);
        list = fit;
    }
    *list_out = list;
    *count_out = n;
    return 0;
}

// The number of registrations (rows of the owner's TABLE_REGISTRY).
int registryRows(SharedStateHandle* h, int32_t* rows) {
    uint32_t n = 0;
    int rc = DBS_table_get_row_count(h->connection, ownerTable(h, u"TABLE_REGISTRY").c_str(), &n);
    *rows = static_cast<int32_t>(n);
    return rc;
}

} // namespace

int SM_registration_get_list(SharedStateHandle* h, ZES_BITMAP* bitmap, ZE_REGINFO** list_out,
                             int32_t* count_out) {
    if (h == nullptr || list_out == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    *list_out = nullptr;
    *count_out = 0;
    int32_t expected = 0;
    if (bitmap != nullptr) {
        // The number of set bits is the upper limit: bits 3 and 9 give 2. A bit whose registration
        // does not exist merely makes the list shorter.
        for (int bit = ZES_Bitmap_Scan(bitmap, 0, 1); bit >= 0;
             bit = ZES_Bitmap_Scan(bitmap, bit + 1, 1))
            ++expected;
    } else {
        int rc = registryRows(h, &expected);
        if (rc != 0)
            return rc;
    }
    return collectRegistrations(
        expected,
        [&](int restart, ZE_REGINFO* r) {
            return db_registration_scan_by_bitmap(h->connection, restart, bitmap, r);
        },
        [](const ZE_REGINFO&) { return true; }, list_out, count_out);
}

int SM_registration_get_masked_list(SharedStateHandle* h, int32_t mask, int all_bits,
                                    ZE_REGINFO** list_out, int32_t* count_out) {
    if (h == nullptr || list_out == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    *list_out = nullptr;
    *count_out = 0;
    int32_t expected = 0;
    int rc = registryRows(h, &expected);
    if (rc != 0)
        return rc;
    return collectRegistrations(
        expected,
        [&](int restart, ZE_REGINFO* r) { return DB_registration_scan(h->connection, restart, r); },
        [&](const ZE_REGINFO& r) {
            // With mask 6, all_bits asks for both bits, so flags 7 pass and flags 4 do not.
            // Without all_bits neither bit may be set, so flags 1 pass and flags 4 fail again.
            return all_bits ? (r.flags & mask) == mask : (r.flags & mask) == 0;
        },
        list_out, count_out);
}

int SM_registration_get_modified_list(SharedStateHandle* h, int64_t low_state_id,
                                      int64_t high_state_id, int64_t lineage_name,
                                      ZE_REGINFO** list_out, int32_t* count_out) {
    if (h == nullptr || list_out == nullptr || count_out == nullptr)
        return ZE_INVALID_POINTER;
    *list_out = nullptr;
    *count_out = 0;
    // At most every registration.
    int32_t expected = 0;
    int rc = registryRows(h, &expected);
    if (rc != 0)
        return rc;
    return collectRegistrations(
        expected,
        [&](int restart, ZE_REGINFO* r) {
            return db_registration_modified_scan(h->connection, restart, low_state_id,
                                                 high_state_id, lineage_name, r);
        },
        [](const ZE_REGINFO&) { return true; }, list_out, count_out);
}

int SM_shared_registration_operate(SharedStateHandle* h, int32_t registration_id,
                                   int (*callback)(void*, ZE_REGINFO*, uint32_t), void* argument) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    ZE_REGINFO reg;
    // Read from the database and not from the cache, so the callback works on the registration as
    // it is stored now.
    int rc = DBS_registration_get_by_id(h->connection, registration_id, &reg);
    if (rc != 0)
        return rc;
    // The callback's third argument is the row id after the sequence's current value, or 0 for a
    // registration without a row-id column.
    uint32_t next = 0;
    if ((reg.flags & DB_REG_ROWID_COLUMN) != 0) {
        WCHAR sequence[DBS_SEQUENCE_NAME_UNITS] = {0};
        rc = DBS_registered_table_make_sequence_name(h->connection, reg.owner, reg.id, sequence);
        uint32_t current = 0;
        if (rc == 0)
            rc = DBS_sequence_get_currval(h->connection, sequence, &current);
        if (rc != 0)
            return rc;
        next = current + 1;
    }
    // The callback edits a copy, so the comparison below can tell whether anything changed. An
    // unchanged record moves no stamp and leaves other servers' caches alone; a changed one goes
    // through SM_shared_registration_set. A non-zero answer from the callback ends the operation
    // before that.
    ZE_REGINFO copy = reg;
    rc = callback(argument, &copy, next);
    if (rc != 0)
        return rc;
    if (std::memcmp(&copy, &reg, sizeof reg) == 0)
        return 0;
    return SM_shared_registration_set(h, registration_id, &copy);
}

int SM_registration_return_rowid_range(SharedStateHandle* h, int32_t registration_id,
                                       uint32_t first, int32_t count) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    if (count == 0)
        return 0;
    if (count < 0)
        return ZE_INVALID_PARAM_VALUE;
    // Returned ids are kept for the next request if the registration is cached. Without an entry
    // they go straight back to the database.
    SM_RegistrationEntry* e = cached(h, registration_id);
    int rc = 0;
    if (e == nullptr)
        rc = DBS_registration_return_rowid_range(h->connection, registration_id, first, count);
    else if (!e->has_block || e->count <= 0) {
        e->has_block = 1;
        e->first = first;
        e->count = count;
    } else {
        // One entry can hold a single run of ids, so the two runs are first put in order, lower
        // one first.
        uint32_t lo_first = e->first, hi_first = first;
        int32_t lo_count = e->count, hi_count = count;
        if (first < e->first) {
            lo_first = first;
            lo_count = count;
            hi_first = e->first;
            hi_count = e->count;
        }
        // Runs that touch are joined: 101 to 105 returned to a block of 106 to 116 makes 16 ids
        // from 101. Otherwise the higher run stays and the lower one goes to the database, as when
        // 101 to 105 meets a block starting at 200. The sum is taken in 64 bits so that it cannot
        // wrap near the top of the range.
        if (static_cast<uint64_t>(lo_first) + static_cast<uint64_t>(lo_count) == hi_first) {
            e->first = lo_first;
            e->count = lo_count + hi_count;
        } else {
            e->first = hi_first;
            e->count = hi_count;
            rc = DBS_registration_return_rowid_range(h->connection, registration_id, lo_first,
                                                     lo_count);
        }
    }
    return rc == DBS_SEQUENCE_NOT_FOUND ? ZE_FAILURE : rc;
}

// ---- Process information ------------------------------------------------------------

int SM_pinfo_add(SharedStateHandle* h, int32_t zel_id, const char* sysname, const char* nodename,
                 int xdr_needed, int direct_connect) {
    // Each name takes at most 32 characters and the zeroed arrays keep a terminator. A null name
    // is stored as empty. Going through unsigned char makes the byte 0xE9 the unit 0x00E9, not a
    // sign-extended value.
    WCHAR sys[33] = {0}, node[33] = {0};
    for (int i = 0; sysname != nullptr && i < 32 && sysname[i] != 0; ++i)
        sys[i] = static_cast<unsigned char>(sysname[i]);
    for (int i = 0; nodename != nullptr && i < 32 && nodename[i] != 0; ++i)
        node[i] = static_cast<unsigned char>(nodename[i]);
    return DBS_pinfo_add(h->connection, zel_id, h->pid, direct_connect, sys, node, xdr_needed);
}

_DB_ProcessInfo* SM_pinfo_find(SharedStateHandle* h, int32_t zel_id) {
    // The result points into the handle. Records of other connections share one slot, so the next
    // search overwrites the previous answer, and a caller that needs both must copy. The own
    // record has its own slot, the one SM_server_close writes out at the end.
    _DB_ProcessInfo* r = zel_id == h->zel_id ? &h->own_process_info : &h->peer_process_info;
    return DBS_pinfo_get(h->connection, zel_id, r) == 0 ? r : nullptr;
}

_DB_ProcessInfo* SM_pinfo_find_by_server(SharedStateHandle* h, int32_t server_id) {
    return DBS_pinfo_get_by_server(h->connection, server_id, &h->peer_process_info) == 0
               ? &h->peer_process_info
               : nullptr;
}

// The caller drives the operations itself. A scan left open stays in process_scan and is ended by
// endScans when the handle goes.
int SM_pinfo_scan(SharedStateHandle* h, int op, _DB_ProcessInfo* record) {
    return DBS_pinfo_scan(h->connection, op, record, &h->process_scan);
}

int SM_pinfo_delete(SharedStateHandle* h, int32_t zel_id) {
    return DBS_pinfo_delete(h->connection, zel_id);
}

int SM_pinfo_update(SharedStateHandle* h, _DB_ProcessInfo* record) {
    // -1 turns statistics off altogether, and the caller still gets success.
    if (h->stats_interval == -1)
        return 0;
    int32_t t = now();
    // With an interval of 60 and the last write at 1000, a call at 1059 does nothing and one at
    // 1060 writes. The time is noted before the write, so after a failure the next attempt also
    // waits for the interval.
    if (t - h->last_stats_write < h->stats_interval)
        return 0;
    h->last_stats_write = t;
    return DBS_pinfo_update(h->connection, record);
}

// ---- Others ---------------------------------------------------------------------------

int SM_instance_scan(SharedStateHandle* h, int op, const WCHAR* where, ZE_INSTANCEINFO* record) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return DB_instance_scan(h->connection, op, where, record);
}

// Ids come from database sequences, drawn through SM_shared_info, so there is no counter in the
// handle to set. This function and the other setters below accept the call and report success.
int SM_next_state_id_set(SharedStateHandle*, int64_t) {
    return 0;
}
int SM_next_metadata_id_set(SharedStateHandle*, int32_t) {
    return 0;
}
int SM_next_locator_id_set(SharedStateHandle*, int32_t) {
    return 0;
}
int SM_next_version_id_set(SharedStateHandle*, int32_t) {
    return 0;
}
int SM_available_layer_ids_set(SharedStateHandle*, int32_t, int32_t) {
    return 0;
}
int SM_available_rastercolumn_ids_set(SharedStateHandle*, int32_t, int32_t) {
    return 0;
}
// An id handed back is not issued again by this function: the call succeeds without effect, and
// the number stays a gap. The two functions after it behave alike.
int SM_return_layer_id(SharedStateHandle*, int32_t) {
    return 0;
}
int SM_return_rastercolumn_id(SharedStateHandle*, int32_t) {
    return 0;
}
int SM_return_registration_id(SharedStateHandle*, int32_t) {
    return 0;
}
