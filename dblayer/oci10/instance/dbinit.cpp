/*
 * Applies a server configuration to an open connection and offers small instance-wide operations
 * on it: reading and storing the STATUS row of SERVER_CONFIG, one connection property, a session
 * test, table probes and a statistics refresh. The connection record is the state they share,
 * above all its extended error, its cursor cache and its error log. A statement's usual path is
 * prepare, define or bind, execute, then free, with the DBMS number turned into a negative engine
 * code on the way out. The status read departs from it: for the ZEL owner its statement stays in
 * the cursor cache for the next call.
 */
#include "dbinit.h"

#include "dbtrans_io.h"

#include <cstdlib>
#include <cstring>

#include "dbadm_util.h"
#include "dbcache.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dbstream.h"
#include "shared.h"
#include "zelerrlog.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace dbinit_detail {

// The status buffer: the fetched value, then the bound property name.
enum { kStatusBufferBytes = 1028 };

// Decides in DB_instance_get_status whether the statement may stay in the connection's cache. Case
// is ignored, so an owner written zel counts too.
bool isZelOwner(const _DB_ConnectionRecord* conn) {
    return ZES_wstrcasecmp(conn->instance_owner, u"ZEL") == 0;
}

// Codes of a lost DBMS session.
bool sessionLost(int32_t code) {
    // In Oracle's numbering 3113 and 3114 report a broken or absent connection, 28 a killed
    // session, 1012 a session that is not logged on, 1089 and 1092 an instance going down.
    // DB_instance_test_server answers -409 for each of them.
    switch (code) {
    case 3114:
    case 1092:
    case 28:
    case 3113:
    case 1089:
    case 1012:
        return true;
    default:
        return false;
    }
}

} // namespace dbinit_detail

// ---- Initialisation ------------------------------------------------------------------

int DB_instance_init(_DB_ConnectionRecord** conn_slot, _ZE_ServerInfoRecord* cfg) {
    _DB_ConnectionRecord* conn = *conn_slot;
    conn->server_config = cfg;
    conn->autocommit_frequency = cfg->autocommit;
    // A frequency of 0 is stored above but not passed on, so the transaction code keeps the
    // setting it had.
    if (cfg->autocommit != 0)
        DB_trans_set_autocommit(conn, cfg->autocommit);
    conn->state_caching = cfg->state_caching;
    // The shared-state manager's locking mode (it answers 2, the mode that
    // bypasses the instance lock on a served connection; only the
    // administration entries, which do not initialise, really lock).
    conn->instance_lock_bypass = SM_shared_info(nullptr, 29) == 2 ? 1 : 0;
    conn->precision10 = cfg->precision10;
    conn->autoreg_disabled = cfg->disable_autoreg;
    conn->dc_disabled = cfg->disable_dc;
    // From release 10 on the configured value is ignored and the field keeps what it held, which
    // is 0 after the calloc of DB_instance_open.
    if (conn->dbms_release <= 9)
        conn->detect_8x_null_shape = cfg->detect8x_null_shape;
    conn->max_standalone_logs = cfg->max_standalone_logs;
    conn->allow_session_log_file = cfg->allow_session_logfile;
    conn->logfile_pool_size = cfg->logfile_pool_size;
    conn->hold_log_pool_tables = cfg->hold_logpool_tables;
    conn->tlm_refreshed_at = 0;
    conn->trim_locking_type = cfg->trim_locking;
    conn->max_grids_per_feature = cfg->max_grids_per_feat;
    conn->max_connections = cfg->max_connections;
    // The layer cache sized by the configuration (its fifth further value,
    // the instance's layer count rounded); without a size it is made at its
    // first use.
    const LONG layer_cache_size = cfg->reserved4[4];
    // This comes last: a failure to make the cache becomes the result of the initialisation, with
    // the settings above already applied.
    if (layer_cache_size != 0)
        return db_layers_cache_create(conn, layer_cache_size);
    return 0;
}

// ---- Status --------------------------------------------------------------------------

int DB_instance_get_status(_DB_ConnectionRecord* conn, int32_t* status) {
    *status = 0;
    const bool cached = dbinit_detail::isZelOwner(conn);
    // Another owner's statement lives in this zeroed slot for one call. The cached slot belongs to
    // the connection and outlives the call.
    CachedStatementSlot own = {};
    CachedStatementSlot* slot = cached ? &conn->cache.fixed[DB_CUR_GET_SERVER_STATUS] : &own;
    // Each return after this point goes through finish, so that the local slot is released on
    // success and failure alike while a cached one is left alone.
    auto finish = [&](int rc) {
        if (!cached)
            db_cache_slot_free(conn, &own);
        return rc;
    };
    WCHAR sql[256];
    ZES_wsprintf(sql, "SELECT num_prop_value FROM  %U.server_config WHERE prop_name = :prop_name",
                 conn->instance_owner);
    // A slot in use is already prepared and its column defined, so a second call goes straight to
    // the bind below and raises hits from 1 to 2.
    if (slot->in_use) {
        ++slot->hits;
        if (conn->stmt_trace)
            ++conn->stmt_trace->cache_hits;
    } else {
        // A cached slot may hold a buffer from an earlier call whose prepare failed; it is used
        // again instead of being replaced.
        if (!slot->bind_buffer) {
            slot->bind_buffer = std::calloc(1, dbinit_detail::kStatusBufferBytes);
            if (!slot->bind_buffer)
                return finish(-12);
        }
        db_sda_init(conn, &slot->sda);
        slot->sda.nbnd_cols = 1;
        slot->sda.ndfn_cols = 1;
        int rc = db_sda_prepare_stmt(&slot->sda, sql);
        if (rc != 0)
            return finish(rc);
        // The define stores the address of the buffer's first four bytes, and a cached statement
        // fetches into them again on later calls. The buffer must therefore live as long as the
        // slot, which is why it is on the heap.
        rc = db_sda_define_by_pos(&slot->sda, 1, slot->bind_buffer, 4, oradrv::ext::INT, nullptr,
                                  nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&slot->sda));
            return finish(-51);
        }
        // The slot is marked only after both prepare and define have succeeded; marked earlier, a
        // half-made statement would be executed by the next call.
        slot->in_use = 1;
        slot->hits = 1;
        if (cached)
            ++conn->cache.cursors_used;
        if (conn->stmt_trace) {
            ++conn->stmt_trace->cache_misses;
            slot->traced_text = ZES_wstrdup(sql);
            if (!slot->traced_text)
                return finish(-12);
        }
    }
    auto* buffer = static_cast<unsigned char*>(slot->bind_buffer);
    // Bytes 0 to 3 hold the fetched integer and the name starts at byte 4, which leaves 1028 - 4 =
    // 1024 bytes for it.
    auto* name = reinterpret_cast<WCHAR*>(buffer + 4);
    ZES_wstrcpy(name, u"STATUS");
    // The length is given in bytes without the terminator: six UTF-16 units make 12. The bind is
    // repeated for a cached statement too, since it is handed the address of this local, which
    // ends with the call.
    uint16_t nameLen = static_cast<uint16_t>(6 * sizeof(WCHAR));
    int rc =
        db_sda_bind_by_name(&slot->sda, ":prop_name", name, dbinit_detail::kStatusBufferBytes - 4,
                            oradrv::ext::CHR, nullptr, &nameLen);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&slot->sda));
        return finish(-51);
    }
    std::memset(buffer, 0, 4);
    rc = db_sda_execute_and_fetch(&slot->sda, 1);
    const int32_t code = slot->sda.status;
    if (rc == 0) {
        std::memcpy(status, buffer, 4);
        if (cached)
            db_cache_check_max_cursors(conn, slot);
        return finish(0);
    }
    // 1403 means no STATUS row and 1405 a row whose value is NULL. Both report the accepting
    // state, yet return -37 so that the caller can tell it from a stored one.
    if (rc == 1403 || code == 1405) {
        *status = ZE_INSTANCE_ACCEPTING;
        return finish(-37);
    }
    if (code == 942)
        return finish(-37);
    // A lost session is an answer here, not a failure: the caller must look at the status as well
    // as at the return code.
    if (rc == -409) {
        *status = ZE_INSTANCE_LOST;
        if (cached)
            db_cache_check_max_cursors(conn, slot);
        return finish(0);
    }
    ZES_print_zelerr(conn->error_log, 0, "Error ORA-%d in DB_instance_get_status(), SQL: %U\n",
                     code, sql);
    // When the extended error already carries this number the statement layer has recorded it, and
    // it is not recorded twice.
    if (conn->xerr.ext_error != code)
        dberr(conn, db_sda_oci_error(&slot->sda));
    return finish(-51);
}

int DB_instance_set_status(_DB_ConnectionRecord* conn, int32_t status) {
    WCHAR sql[256];
    ZES_wsprintf(sql,
                 "UPDATE %U.server_config SET num_prop_value = :num_prop_value  WHERE prop_name "
                 "= 'STATUS'",
                 conn->instance_owner);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    // Shared by the prepare and the execute, as a missing table may show at either. It frees the
    // statement area, so the caller must return at once.
    auto missingTable = [&](int code) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_instance_set_status() OCI Parse Error (%d)\nSERVER_CONFIG table "
                         "does not exist.\n",
                         code);
        db_sda_free(&sda);
        return -88;
    };
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        if (sda.status == 942)
            return missingTable(942);
        ZES_print_zelerr(conn->error_log, 0, "DB_instance_set_status() OCI Parse Error(%d).\n",
                         sda.status);
        db_sda_free(&sda);
        return -51;
    }
    // The bind takes an address, so the value is held in a local that stays in place until the
    // execute.
    int32_t value = status;
    rc =
        db_sda_bind_by_name(&sda, ":num_prop_value", &value, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        // The statement reaches the server only at its execute: a missing
        // table shows there.
        if (sda.status == 942)
            return missingTable(942);
        db_sda_free(&sda);
        return -51;
    }
    db_sda_free(&sda);
    // The commit ends the connection's whole transaction, so other pending changes of the caller
    // become permanent with the status.
    db_transaction_commit(conn);
    return 0;
}

// ---- Property and probes -----------------------------------------------------------------

int DB_instance_set_property(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* value) {
    if (!name)
        return 0;
    // Both names set the same flag, so the later call wins. A null value, or one other than TRUE
    // in any case, switches it off; an unknown name is accepted and has no effect.
    if (ZES_wstrcasecmp(name, u"ZE_UNICODE_STRING_TYPE_ONLY") == 0 ||
        ZES_wstrcasecmp(name, u"ZE_GENERIC_DDL_STRING_TYPE") == 0)
        conn->unicode_string_types = value && ZES_wstrcasecmp(value, u"TRUE") == 0 ? 1 : 0;
    return 0;
}

int DB_instance_update_table_stats(_DB_ConnectionRecord*, const WCHAR*) {
    return -83; // "Function or option not implemented yet"
}

int DB_instance_test_server(_DB_ConnectionRecord* conn) {
    // A cheap round trip through the session.
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, u"SELECT 1 FROM DUAL");
    int32_t one = 0;
    // Each step runs only if the one before succeeded, so the single free below serves every
    // outcome.
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, &one, 4, oradrv::ext::INT, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    db_sda_free(&sda);
    // 1403 counts as alive too: the server did answer.
    if (rc == 0 || rc == 1403 || rc == -409)
        return rc == -409 ? -409 : 0;
    // Only -51 hides a DBMS number worth looking up in the extended error; another engine code
    // goes back unchanged.
    if (rc != -51)
        return rc;
    int32_t code = conn->xerr.ext_error;
    if (dbinit_detail::sessionLost(code))
        return -409;
    ZES_print_zelerr(conn->error_log, 0, "Error in testing server status(%d)\n", code);
    ZES_print_zelerr(conn->error_log, 0, "Error: << %U >>\n", conn->xerr.err_msg1);
    return -51;
}

int DB_instance_has_dbs_tables(_DB_ConnectionRecord* conn) {
    WCHAR table[2 * DB_NAME_UNITS + 32];
    ZES_wsprintf(table, "%U.PROCESS_INFORMATION", conn->instance_owner);
    return S_table_exists(conn, "*", table);
}

int DB_instance_update_system_table_stats(_DB_ConnectionRecord* conn, const WCHAR* table) {
    WCHAR sql[512];
    // A name that cannot be parsed, or whose statistics cannot be gathered, is not reported:
    // control falls through to STATE_LINEAGES in the session user's schema.
    if (table && table[0]) {
        WCHAR owner[DB_OWNER_UNITS] = {}, name[DB_TABLE_UNITS] = {};
        if (db_parse_table_name(conn, table, conn->session_user, nullptr, owner, name) == 0) {
            // The names go into literals with their quotes doubled.
            ZES_wsprintf(sql, "BEGIN DBMS_STATS.gather_table_stats ('%U','%U'); END;",
                         dbadm::literal(owner).c_str(), dbadm::literal(name).c_str());
            if (db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT) == 0)
                return 0;
        }
    }
    ZES_wsprintf(sql, "BEGIN DBMS_STATS.gather_table_stats ('%U','%U'); END;",
                 dbadm::literal(conn->session_user).c_str(), u"STATE_LINEAGES");
    int rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (rc != 0) {
        // With print 0 the call above returns the Oracle number, so 942 (no such table) and 1031
        // (missing privilege) can be told apart. The engine code goes into the warning only.
        int code = rc == 942 ? -37 : rc == 1031 ? -25 : -51;
        ZES_print_zelerr(conn->error_log, 0,
                         "Warning: Unable to analyze system table %s.\nError code = %d",
                         "STATE_LINEAGES", code);
    }
    return 0;
}

void db_free_layers_buf(DB_LayersBuf* buffer) {
    if (!buffer)
        return;
    // Pointers are set to null after the free, so a second call on the same buffer does no harm.
    // The structure itself stays with its owner.
    for (void*& column : buffer->columns) {
        std::free(column);
        column = nullptr;
    }
}

// ---- Existence probes ------------------------------------------------------------------

int S_instance_table_exists(_DB_ConnectionRecord* conn, const WCHAR* columns, const WCHAR* table) {
    // The fixed text "SELECT " and " FROM " takes 13 units and the terminator one, which the 32
    // extra units cover.
    size_t capacity = 32 + ZES_wstrlen(columns) + ZES_wstrlen(table);
    auto* sql = static_cast<WCHAR*>(std::malloc(capacity * sizeof(WCHAR)));
    if (!sql)
        return -12;
    ZES_wsprintf(sql, capacity, "SELECT %U FROM %U", columns, table);
    _DB_StreamRecord stream = {};
    stream.conn = conn;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    int rc = db_stream_prepare_stmt(&stream, &sda, sql);
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 0, DB_EXEC_DEFAULT);
    db_sda_free(&sda);
    std::free(sql);
    return rc;
}

int S_table_exists(_DB_ConnectionRecord* conn, const char* columns, const WCHAR* table) {
    // Old errors are cleared first, so that an error found afterwards belongs to this probe.
    DB_instance_clear_xerr(conn);
    size_t capacity = 32 + std::strlen(columns) + ZES_wstrlen(table);
    auto* sql = static_cast<WCHAR*>(std::malloc(capacity * sizeof(WCHAR)));
    if (!sql)
        return -12;
    ZES_wsprintf(sql, capacity, "SELECT %s FROM %U", columns, table);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 0, DB_EXEC_DESCRIBE_ONLY);
    // Copied before the area is freed, because the choice of the result below needs it.
    int32_t code = sda.status;
    db_sda_free(&sda);
    std::free(sql);
    // Oracle gives 8002 when a sequence's CURRVAL is asked for before NEXTVAL in the session. The
    // sequence exists then, so the probe succeeds.
    if (rc == 0 || code == 8002)
        return 0;
    if (code == 942 || rc == -37)
        return -37;
    if (rc == -38)
        return -38;
    return -51; // recorded by the statement layer
}
