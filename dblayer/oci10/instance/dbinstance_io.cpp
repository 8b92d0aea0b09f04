/*
 * Opens and closes a connection to an instance and answers basic questions about it: its users,
 * row counts, highest ids and the numbers in use. DB_instance_open builds the connection record
 * step by step, from names and environment through login and releases to caches and tracing;
 * DB_instance_close takes it apart, with the disconnect and the record last. The queries that
 * follow rely on the instance_owner and session_user which the open has set. Counts and maxima run
 * through selectInt and number bitmaps through numberBitmap, which turn DBMS results into engine
 * codes. Failures leave their details in the connection's extended error, which many entries clear
 * before they start.
 */
#include "dbinstance_io.h"
#include "dbsession_trace.h"
#include "dbversion_constraints.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "dbcache.h"
#include "dbinstance_steps.h"
#include "dbname.h"
#include "dbsetup_tables.h"
#include "dbstate_select.h"
#include "dbstate_tree_dups.h"
#include "dbutil.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelmutex.h"
#include "zelutil.h"
#include "zelwstr.h"

// The list is expanded twice, here to define the arrays and in fillConstants to fill them. sizeof
// counts the terminator, so a text of three characters gets four units. Until fillConstants has
// run the arrays hold zeroes.
#define DB_DEFINE_CONSTANT(name, text) WCHAR name[sizeof(text)];
DB_INSTANCE_CONSTANTS(DB_DEFINE_CONSTANT)
#undef DB_DEFINE_CONSTANT

namespace dbinstance_detail {

// The constants hold the same values after every open; they are written
// once, so that opens on several threads never write them at once.
void fillConstants() {
    static std::once_flag once;
    std::call_once(once, [] {
// The same list now yields one conversion per constant, so an entry added to it is both sized and
// filled.
#define DB_FILL_CONSTANT(name, text) ZES_WCharsFromAChars(name, text, -1);
        DB_INSTANCE_CONSTANTS(DB_FILL_CONSTANT)
#undef DB_FILL_CONSTANT
    });
}

// dst must have room for DB_NAME_UNITS + 1 units, as the last one is written whatever the length
// of the source. A null source gives an empty name and a longer one is cut.
void copyName(WCHAR* dst, const WCHAR* src) {
    dst[0] = 0;
    if (src)
        ZES_wstrncpy(dst, src, DB_NAME_UNITS);
    dst[DB_NAME_UNITS] = 0;
}

// The environment mutex of session creation: made once per process and
// held here for the life of the process, so that it is never made a second
// time nor lost when the process-wide pointer was cleared or replaced.
int createEnvMutex() {
    static std::mutex guard;
    static ZES_MUTEX made = nullptr;
    std::lock_guard<std::mutex> lock(guard);
    // A mutex that is already in place is kept, whoever set it.
    if (db_oci_env_mutex)
        return 0;
    if (!made) {
        ZES_MUTEX m = nullptr;
        int rc = ZES_Mutex_Create(2, 0, &m);
        if (rc != 0)
            return rc;
        // Kept only after a successful creation; after a failure made is still null and the next
        // open tries again.
        made = m;
    }
    db_oci_env_mutex = made;
    return 0;
}

// The one-row, one-integer queries of the counts and maxima. maxima: a NULL
// result is 0 and a missing table -37.
int selectInt(_DB_ConnectionRecord* conn, const WCHAR* sql, int32_t* out, bool maxima) {
    // *out is written only when a value was fetched. Callers set it to 0 beforehand, and that 0 is
    // their answer when there is no row or the maximum is NULL.
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    int32_t value = 0;
    int16_t ind = 0;
    // For maxima no indicator is given, so that a NULL makes the fetch report 1405, which is
    // handled below. For counts the indicator takes it up.
    rc = db_sda_define_by_pos(&sda, 1, &value, 4, oradrv::ext::INT, maxima ? nullptr : &ind,
                              nullptr, nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, 1);
    // Read before the area is freed, since the cases below depend on it.
    int32_t status = sda.status;
    db_sda_free(&sda);
    if (rc == 0) {
        *out = value;
        return 0;
    }
    if (rc == 1403)
        return 0;
    // MAX over an empty table returns one row holding NULL. That is a normal answer, so the error
    // recorded for it is removed again.
    if (maxima && status == 1405) {
        DB_instance_clear_xerr(conn);
        return 0;
    }
    // A count on a missing table gets no code of its own at this point and ends as -51.
    if (maxima && status == 942)
        return -37;
    return -51; // recorded by the execute
}

// A name of the instance owner's: "%U.<table>".
void ownerTable(_DB_ConnectionRecord* conn, WCHAR* out, size_t capacity, const char* table) {
    ZES_wsprintf(out, capacity, "%U.%s", conn->instance_owner, table);
}

// The numbers a select returns, as bits of a new bitmap.
int numberBitmap(_DB_ConnectionRecord* conn, const WCHAR* sql, int32_t max, int bad_id,
                 ZES_BITMAP** bitmap) {
    *bitmap = nullptr;
    // One bit per possible number, and at least one, so that a max of 0 still yields a bitmap for
    // an empty table.
    ZES_BITMAP* bits = ZES_Bitmap_Create(max > 0 ? max : 1, 0);
    if (!bits)
        return -12;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        db_sda_free(&sda);
        ZES_Bitmap_Destroy(bits);
        return rc;
    }
    enum { kRows = 100 };
    int32_t ids[kRows] = {};
    rc =
        db_sda_define_array_by_pos(&sda, 1, ids, 4, oradrv::ext::INT, nullptr, nullptr, 4, nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        ZES_Bitmap_Destroy(bits);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, kRows);
    int32_t seen = 0;
    for (;;) {
        // 1403 is let through, because the last, partly filled batch arrives together with it.
        if (rc != 0 && rc != 1403) {
            db_sda_free(&sda);
            ZES_Bitmap_Destroy(bits);
            return -51;
        }
        // rpc counts the rows since the execute, not those of the last fetch. With 250 rows it
        // reads 100, 200 and 250, so the batches hold 100, 100 and 50 new ids, each starting at
        // ids[0].
        int32_t total = sda.rpc;
        for (int32_t k = 0; k < total - seen && k < kRows; ++k) {
            int32_t id = ids[k];
            // Ids run from 1 to max. Others have no bit of their own, so the call fails with the
            // caller's code instead of returning an incomplete bitmap.
            if (id <= 0 || id > max) {
                db_sda_free(&sda);
                ZES_Bitmap_Destroy(bits);
                return bad_id;
            }
            // Bits count from 0: id 1 sets bit 0 and id max the last bit.
            ZES_Bitmap_Set(bits, id - 1, 1);
        }
        seen = total;
        if (rc == 1403)
            break;
        rc = db_sda_fetch(&sda, kRows);
    }
    // The bitmap is handed over only after a complete scan and then belongs to the caller. The
    // failure paths have destroyed it, leaving *bitmap null.
    db_sda_free(&sda);
    *bitmap = bits;
    return 0;
}

bool isBlank(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace dbinstance_detail

// ---- Session options ----------------------------------------------------------------

int db_instance_trace_level_from_env() {
    // Without the variable the result is -1, no trace. Text without a number and negative values
    // give 1, and larger levels are cut to 2: "0" gives 0, "abc" 1, "-3" 1 and "5" 2.
    const char* v = ZES_getenv("ZELSERVERTRACE");
    if (!v)
        return -1;
    char* end = nullptr;
    errno = 0;
    long level = std::strtol(v, &end, 10);
    if (end == v || errno != 0 || level < 0)
        return 1;
    return level > 2 ? 2 : static_cast<int>(level);
}

// Gives 10 when the variable is not set and at most 250. "40" gives 40, "300" gives 250, and "-1"
// becomes 65535 in 16 bits and so 250 as well.
uint16_t db_instance_max_spatial_cursors_from_env() {
    const char* v = ZES_getenv("MAX_SPATIAL_CURSORS_PER_LAYER");
    if (!v)
        return 10;
    // Read as a decimal integer and kept in 16 bits: negative values wrap
    // above 250.
    uint16_t n = static_cast<uint16_t>(std::atoi(v));
    return n > 250 ? 250 : n;
}

// ---- Opening and closing --------------------------------------------------------

int DB_instance_open(void* /*reserved*/, const WCHAR* admin_user, const WCHAR* database,
                     const WCHAR* user, const WCHAR* password, const DB_ServerLink* server_link,
                     int threaded, _DB_ConnectionRecord** out, ZE_ERRLOG* error_log) {
    auto* conn = static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
    // Handed out before the first step that can fail, so that after a failed open the caller can
    // still read the extended error. The failure returns below do not free the record.
    if (out)
        *out = conn;
    if (!conn)
        return -12;

    if (server_link)
        conn->server_link = *server_link;
    conn->error_log = error_log;
    conn->dbms_clock_offset = INT_MAX;
    // Zero from the calloc would not do here, since level 0 is a level at which the trace is
    // started.
    conn->server_trace_level = -1;

    dbinstance_detail::copyName(conn->instance_owner, admin_user);
    // Done before the two copies, so that the administrator's login and the log file owner get the
    // same upper-case form.
    UPPERCASE(conn, conn->instance_owner, DB_NAME_UNITS + 1);
    dbinstance_detail::copyName(conn->admin_login, conn->instance_owner);
    dbinstance_detail::copyName(conn->logfile_owner, conn->instance_owner);

    if (database) {
        // Text after a semicolon becomes NLS_LANG: "db;AMERICAN_AMERICA.AL32UTF8" sets it to the
        // part after the semicolon. The Oracle client reads it when its environment is made, so
        // this must come before db_connect. The variable belongs to the whole process, not to this
        // connection. Four bytes for each UTF-16 unit are more than UTF-8 needs.
        if (const WCHAR* semi = ZES_wstrchr(database, u';')) {
            // Set as a copy, so that each open does not leave a string behind.
            std::string value(4 * ZES_wstrlen(semi + 1) + 1, '\0');
            int length = 0;
            if (ZES_wstrtoUTF8(&value[0], static_cast<int>(value.size()), semi + 1, -1, &length) ==
                0)
                ZES_setenv("NLS_LANG", value.c_str());
        }
    }

    conn->own_process = threaded == 0 ? 1 : 0;
    // The environment mutex is needed only for a connection that is not threaded, and has to exist
    // before the session is created.
    if (conn->own_process) {
        int rc = dbinstance_detail::createEnvMutex();
        if (rc != 0) {
            std::fprintf(stderr, "Unable to create connection mutex, error = %d\n", rc);
            std::exit(1);
        }
    }

    dbinstance_detail::fillConstants();

    DB_OCI_ERROR err = db_connect(conn, user, password);
    if (err.code != 0) {
        // 1017 is a wrong user or password and 1005 an empty password. Both become -9, the bad
        // login code, and are not written to the error log as connection failures are.
        if (err.code == 1017 || err.code == 1005) {
            dberr(conn, err);
            return -9;
        }
        ZES_print_zelerr(conn->error_log, 0, "DB_open_instance()::db_connect (OCI8) error: %d\n",
                         err.code);
        dberr(conn, err);
        return -51;
    }

    // The returned name is not used. The call is made to fill conn->session_user, which
    // DB_instance_get_current_user later copies without asking the server.
    WCHAR name[2 * DB_NAME_UNITS + 4];
    DB_instance_get_real_user(conn, name);

    int rc = db_get_dbms_release(conn, &conn->dbms_release);
    if (rc != 0)
        return rc;

    rc = DB_instance_get_release(conn, &conn->instance_release);
    // -88 does not stop the open; what it may have recorded is cleared next, so that it is not
    // taken for a later failure.
    if (rc != 0 && rc != -88)
        return rc;
    DB_instance_clear_xerr(conn);

    db_get_unicode_env(conn);
    conn->spare_sda_in_use = 0;

    rc = db_cache_init(conn);
    if (rc != 0)
        return rc;
    rc = db_instance_start_describe_cache(conn);
    if (rc != 0)
        return rc;

    db_instance_get_numtab_type(conn);

    conn->server_trace_level = db_instance_trace_level_from_env();
    // Only -1, the variable not set, leaves the trace off; a value of 0 starts it as well.
    if (conn->server_trace_level >= 0) {
        rc = db_instance_start_session_trace(conn, conn->server_trace_level);
        if (rc != 0)
            return rc;
    }
    // For this switch and the next the presence of the variable counts, not its value: setting it
    // to 0 switches the feature off too.
    conn->log_cursor_disabled = std::getenv("ZELDISLOGCUR") ? 1 : 0;
    conn->spatial_cache_disabled = ZES_getenv("DISABLE_SPATIAL_CACHE") ? 1 : 0;
    conn->max_spatial_cursors_per_layer = db_instance_max_spatial_cursors_from_env();

    rc = db_instance_read_stgeom_release(conn);
    // -1015 is tolerated, so the open goes on without this release, and the error is cleared
    // below.
    if (rc != 0 && rc != -1015)
        return rc;
    DB_instance_clear_xerr(conn);
    ZES_print_zelerr(conn->error_log, 0, "\nST_Geometry Schema Owner: (%U) Type Release: %d\n",
                     conn->stgeom_owner, conn->stgeom_type_release);

    // Whether new adds and deletes tables get their state constraints; the
    // open goes on whatever the answer.
    DB_VersionConstraints constraints;
    std::memset(&constraints, 0, sizeof constraints);
    constraints.conn = conn;
    if (S_create_deltas_with_RI(&constraints, &conn->deltas_with_ri) != 0)
        DB_instance_clear_xerr(conn);
    // Released whether the check succeeded or not. Only the answer in deltas_with_ri stays with
    // the connection.
    db_version_constraints_free(&constraints);

    ZES_print_zelerr(conn->error_log, 0, "Instance initialized for ((%U)) . . .\n\n",
                     user ? user : u"");
    return 0;
}

int DB_instance_open_as_dba(const void* /*reserved*/, const WCHAR* admin_user,
                            const WCHAR* connect_user, const WCHAR* password,
                            const DB_ServerLink* server_link, _DB_ConnectionRecord** out,
                            ZE_ERRLOG* error_log) {
    // Filled before the open below gets its arguments; its own call to fillConstants then finds
    // the work done.
    dbinstance_detail::fillConstants();
    // Without a connect user, null or empty, the administrator logs in under the instance owner's
    // name.
    bool noConnectUser = !connect_user || !connect_user[0];
    const WCHAR* login = noConnectUser ? admin_user : connect_user;
    int rc = DB_instance_open(nullptr, admin_user, DEFAULT_DATABASE_NAME_W, login, password,
                              server_link, 0, out, error_log);
    // A refused login is reported as -93, the code DB_instance_check_dba_password also gives for a
    // password that does not match.
    if (rc != 0)
        return rc == -9 ? -93 : rc;
    // The connection is read back through out, so out must not be null here, although
    // DB_instance_open itself accepts that.
    _DB_ConnectionRecord* conn = *out;
    dbinstance_detail::copyName(conn->instance_owner, admin_user);
    UPPERCASE(conn, conn->instance_owner, DB_NAME_UNITS + 1);
    // Replaces the login set by DB_instance_open. A connect user keeps the case it was given in,
    // which does no harm because DB_instance_user_is_zel_admin compares without case.
    if (noConnectUser)
        dbinstance_detail::copyName(conn->admin_login, conn->instance_owner);
    else
        dbinstance_detail::copyName(conn->admin_login, connect_user);
    // Kept in upper case for DB_instance_check_dba_password, which treats its argument the same
    // way. opened_as_dba then tells that a password is there to compare with.
    dbinstance_detail::copyName(conn->dba_password, password);
    UPPERCASE(conn, conn->dba_password, DB_NAME_UNITS + 1);
    conn->opened_as_dba = 1;
    return 0;
}

int DB_instance_close(_DB_ConnectionRecord* conn) {
    if (!conn)
        return 0;
    ZES_print_zelerr(conn->error_log, 1, "In DB_close_instance...\n");
    // A traced session writes its last row, with the caches' figures.
    if (conn->trace) {
        // The row needs both a live session and the caches it reports on, so it is written before
        // anything is released.
        db_session_trace_insert(conn, &conn->trace);
        db_session_trace_free(conn);
    }
    if (conn->spare_sda_in_use) {
        db_sda_free(&conn->spare_sda);
        conn->spare_sda_in_use = 0;
    }
    // Statements and caches go while the session still exists; the disconnect follows, and the
    // record that holds all their pointers is freed last. The error log was passed in by the
    // caller and is not closed here.
    db_cache_edit_free(conn);
    db_cache_free(conn);
    db_state_select_release(conn);
    S_release_cached_id_statement(conn);
    db_instance_free_owned(conn);
    db_disconnect(conn);
    std::free(conn);
    return 0;
}

// ---- Extended error ------------------------------------------------------------------

ZE_ERRORW DB_instance_get_xerr(_DB_ConnectionRecord* conn) {
    // The caller gets a copy, which a later error on the connection does not change.
    return conn->xerr;
}

void db_instance_set_xerr(_DB_ConnectionRecord* conn, const ZE_ERRORW* xerr) {
    // A null pointer leaves the present error in place.
    if (xerr)
        conn->xerr = *xerr;
}

_DB_ConnectionRecord* DB_instance_clear_xerr(_DB_ConnectionRecord* conn) {
    // Only the first unit of each message is reset, which makes it an empty string; the rest of
    // the old text stays in the buffer.
    conn->xerr.zel_error = 0;
    conn->xerr.ext_error = 0;
    conn->xerr.err_msg1[0] = 0;
    conn->xerr.err_msg2[0] = 0;
    return conn;
}

// ---- The instance lock ---------------------------------------------------------------

int DB_instance_lock(_DB_ConnectionRecord* conn) {
    // DB_instance_init sets this flag from the shared-state manager's locking mode. With it set,
    // success is reported without a lock being taken.
    if (conn->instance_lock_bypass)
        return 0;
    // With NOWAIT a table held by another session fails at once with 54, returned as -49, instead
    // of waiting. The table name has no owner, so it is resolved for the connected user.
    int rc =
        db_execute_ddlsql(conn, u"LOCK TABLE VERSION IN EXCLUSIVE MODE NOWAIT", 0, DB_EXEC_DEFAULT);
    if (rc == 0)
        return 0;
    // A missing table has its own answer, -1, and returns before the commit that follows other
    // failures.
    if (rc == 942 || rc == 1403)
        return -1;
    db_transaction_commit(conn);
    return rc == 54 ? -49 : -51;
}

// ---- Users and passwords ---------------------------------------------------------------

int DB_instance_get_real_user(_DB_ConnectionRecord* conn, WCHAR* name) {
    // Once known, the name is taken from the record. A lone slash stands for a login through the
    // operating system and is no user name, so the server is asked then.
    if (conn->session_user[0] && ZES_wstrcmp(conn->session_user, u"/") != 0) {
        ZES_wstrcpy(name, conn->session_user);
        return 0;
    }
    DB_instance_clear_xerr(conn);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, u"SELECT USER FROM DUAL");
    if (rc != 0) {
        db_sda_free(&sda);
        return -51;
    }
    WCHAR user[DB_NAME_UNITS + 1] = {};
    int16_t ind = 0;
    uint16_t len = 0;
    rc = db_sda_define_by_pos(&sda, 1, user, sizeof user, oradrv::ext::STR, &ind, &len, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc != 0) {
        // Positive codes are DBMS results not yet in the extended error; a negative one is passed
        // over here.
        if (rc == 1403 || rc > 0)
            dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    db_sda_free(&sda);
    user[DB_NAME_UNITS] = 0;
    // A name that needs quotes is stored with them, so that it can go into statements as it is.
    // They add two units, a name of 10 becoming 12, and one that no longer fits gives -1 with
    // session_user left as it was.
    if (db_username_needs_quotes(user)) {
        size_t n = ZES_wstrlen(user);
        if (n == 30)
            return -1;
        if (n + 2 > DB_NAME_UNITS)
            return -1; // no room for the quotes
        ZES_wsprintf(conn->session_user, "\"%U\"", user);
    } else {
        ZES_wstrcpy(conn->session_user, user);
    }
    ZES_wstrcpy(name, conn->session_user);
    return 0;
}

int DB_instance_get_current_user(_DB_ConnectionRecord* conn, WCHAR* name) {
    ZES_wstrcpy(name, conn->session_user);
    return 0;
}

int DB_instance_get_admin_user(_DB_ConnectionRecord* conn, WCHAR* name) {
    // The owner stands in when no login was recorded, so the result is the name
    // DB_instance_user_is_zel_admin compares with for a user that is not empty.
    ZES_wstrcpy(name, conn->admin_login[0] ? conn->admin_login : conn->instance_owner);
    return 0;
}

int DB_instance_get_admin_database(_DB_ConnectionRecord* /*conn*/, WCHAR* name) {
    ZES_wstrcpy(name, u"ZEL");
    return 0;
}

int DB_instance_user_is_zel_admin(_DB_ConnectionRecord* conn, const WCHAR* user) {
    const WCHAR* u = user ? user : u"";
    // The login decides when both names are present. Otherwise the instance owner does, so a null
    // or empty user matches only an empty owner. Case is ignored in both comparisons.
    if (u[0] && conn->admin_login[0])
        return ZES_wstrcasecmp(u, conn->admin_login) == 0 ? 1 : 0;
    return ZES_wstrcasecmp(u, conn->instance_owner) == 0 ? 1 : 0;
}

int DB_instance_check_password(const char* password) {
    // In an Oracle connect string the at sign starts the database part, so a password containing
    // one is refused with the bad login code. A null password passes this check.
    return password && std::strchr(password, '@') ? -9 : 0;
}

int DB_instance_check_dba_password(_DB_ConnectionRecord* conn, const WCHAR* password) {
    // Without a DBA open no password was stored, so there is nothing to compare: -1, as distinct
    // from -93 for a mismatch.
    if (!conn->opened_as_dba)
        return -1;
    WCHAR upper[DB_NAME_UNITS + 1];
    // The same cut and upper case as at the open; a different treatment here would make equal
    // passwords differ.
    dbinstance_detail::copyName(upper, password);
    UPPERCASE(conn, upper, DB_NAME_UNITS + 1);
    return ZES_wstrcmp(upper, conn->dba_password) == 0 ? 0 : -93;
}

// ---- Counts -------------------------------------------------------------------------------

int DB_instance_get_layer_count(_DB_ConnectionRecord* conn, int32_t* count) {
    DB_instance_clear_xerr(conn);
    *count = 0;
    WCHAR sql[256];
    ZES_wsprintf(sql, "SELECT count(*) FROM  %U.layers", conn->instance_owner);
    int32_t layers = 0;
    int rc = dbinstance_detail::selectInt(conn, sql, &layers, false);
    if (rc != 0)
        return rc;
    *count = layers;
    // With automatic registration disabled the registered layers are the whole answer.
    if (conn->autoreg_disabled)
        return 0;
    // Oracle Spatial columns that no instance has registered as a layer.
    int32_t unregistered = 0;
    // The two counts are added: 12 layers and 3 unregistered columns give 15. The sum is stored
    // before the code of this second count is returned.
    rc = db_instance_count_unregistered_sdo_columns(conn, &unregistered);
    *count = layers + unregistered;
    return rc;
}

int DB_instance_get_rascol_count(_DB_ConnectionRecord* conn, int32_t* count) {
    DB_instance_clear_xerr(conn);
    *count = 0;
    WCHAR table[2 * DB_NAME_UNITS + 32], sql[256];
    dbinstance_detail::ownerTable(conn, table, 2 * DB_NAME_UNITS + 32, "RASTER_COLUMNS");
    ZES_wsprintf(sql, "SELECT count(*) FROM %U", table);
    return dbinstance_detail::selectInt(conn, sql, count, false);
}

int DB_instance_get_metadata_count(_DB_ConnectionRecord* conn, const WCHAR* where, int32_t* count) {
    DB_instance_clear_xerr(conn);
    *count = 0;
    WCHAR table[2 * DB_NAME_UNITS + 32];
    dbinstance_detail::ownerTable(conn, table, 2 * DB_NAME_UNITS + 32, "METADATA");
    const WCHAR* w = where;
    // Leading blanks are skipped to find out whether there is a condition at all: a null, empty or
    // blank text counts the whole table.
    while (w && dbinstance_detail::isBlank(*w))
        ++w;
    size_t capacity = 64 + ZES_wstrlen(table) + (w ? ZES_wstrlen(w) : 0);
    auto* sql = static_cast<WCHAR*>(std::malloc(capacity * sizeof(WCHAR)));
    if (!sql)
        return -12;
    if (w && *w)
        ZES_wsprintf(sql, capacity, "SELECT count(*) FROM %U WHERE %U", table, where);
    else
        ZES_wsprintf(sql, capacity, "SELECT count(*) FROM %U", table);
    int rc = dbinstance_detail::selectInt(conn, sql, count, false);
    std::free(sql);
    return rc;
}

int DB_instance_get_metadata_count_by_table(_DB_ConnectionRecord* conn, const WCHAR* object_name,
                                            int32_t* count) {
    DB_instance_clear_xerr(conn);
    *count = 0;
    enum { kNameUnits = 226 };
    WCHAR name[kNameUnits + 1] = {};
    if (object_name)
        ZES_wstrncpy(name, object_name, kNameUnits);
    name[kNameUnits] = 0;
    // The comparison in the query is exact, so the name is brought to upper case first. It has
    // been cut to 226 units above.
    UPPERCASE(conn, name, kNameUnits + 1);
    // The name goes into a string literal: its apostrophes are doubled.
    WCHAR quoted[2 * kNameUnits + 1];
    // Every unit could be an apostrophe, hence 2 * 226 + 1 = 453 units for the result. A'B becomes
    // A''B, which the DBMS reads back as one apostrophe.
    size_t q = 0;
    for (size_t i = 0; name[i]; ++i) {
        if (name[i] == u'\'')
            quoted[q++] = u'\'';
        quoted[q++] = name[i];
    }
    quoted[q] = 0;
    WCHAR table[2 * DB_NAME_UNITS + 32], sql[2 * kNameUnits + 256];
    dbinstance_detail::ownerTable(conn, table, 2 * DB_NAME_UNITS + 32, "METADATA");
    ZES_wsprintf(sql, "SELECT count(*) FROM %U WHERE object_name = '%U'", table, quoted);
    return dbinstance_detail::selectInt(conn, sql, count, false);
}

int DB_instance_get_state_count(_DB_ConnectionRecord* conn, int32_t* count) {
    DB_instance_clear_xerr(conn);
    *count = 0;
    WCHAR sql[256];
    ZES_wsprintf(sql, "SELECT count(*) FROM  %U.states", conn->instance_owner);
    return dbinstance_detail::selectInt(conn, sql, count, false);
}

// ---- Number bitmaps ------------------------------------------------------------------------

int DB_instance_get_layer_number_bitmap(_DB_ConnectionRecord* conn, int32_t max,
                                        ZES_BITMAP** bitmap) {
    WCHAR sql[256];
    ZES_wsprintf(sql, "SELECT layer_id FROM %U.layers", conn->instance_owner);
    // A layer id outside 1 to max ends the scan with -28.
    return dbinstance_detail::numberBitmap(conn, sql, max, -28, bitmap);
}

int DB_instance_get_rascol_number_bitmap(_DB_ConnectionRecord* conn, int32_t max,
                                         ZES_BITMAP** bitmap) {
    WCHAR table[2 * DB_NAME_UNITS + 32], sql[256];
    dbinstance_detail::ownerTable(conn, table, 2 * DB_NAME_UNITS + 32, "RASTER_COLUMNS");
    ZES_wsprintf(sql, "SELECT rastercolumn_id FROM %U", table);
    // Works as for layers, but a raster column id out of range gives -227, so the two cases can be
    // told apart.
    return dbinstance_detail::numberBitmap(conn, sql, max, -227, bitmap);
}

// ---- Id maxima ------------------------------------------------------------------------------

int DB_instance_get_max_version_id(_DB_ConnectionRecord* conn, int32_t* id) {
    DB_instance_clear_xerr(conn);
    *id = 0;
    WCHAR sql[256];
    ZES_wsprintf(sql, "SELECT MAX(version_id) FROM  %U.versions", conn->instance_owner);
    // The last argument selects the rules for maxima: an empty table gives 0 and a missing one
    // -37.
    return dbinstance_detail::selectInt(conn, sql, id, true);
}

int DB_instance_get_max_metadata_id(_DB_ConnectionRecord* conn, int32_t* id) {
    DB_instance_clear_xerr(conn);
    *id = 0;
    WCHAR sql[256];
    ZES_wsprintf(sql, "SELECT MAX(record_id) FROM  %U.metadata", conn->instance_owner);
    return dbinstance_detail::selectInt(conn, sql, id, true);
}

int DB_instance_get_max_locator_id(_DB_ConnectionRecord* conn, int32_t* id) {
    DB_instance_clear_xerr(conn);
    *id = 0;
    WCHAR sql[256];
    ZES_wsprintf(sql, "SELECT MAX(locator_id) FROM  %U.locators", conn->instance_owner);
    // An id of 0 together with a return of 0 means that the table holds no locator; a failure
    // leaves 0 there too, so the return code must be checked first.
    return dbinstance_detail::selectInt(conn, sql, id, true);
}
