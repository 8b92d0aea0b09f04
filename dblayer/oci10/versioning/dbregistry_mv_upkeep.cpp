// The delta tables of a multiversioned table kept in step with the state
// tree: a registered table truncated with A<n> and D<n> (and its open
// history rows closed), the rows of removed states deleted from both with
// the shapes only they used, and the data-change statement runner of the
// state operations.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_steps.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_mode.h"
#include "dblog_io.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbsqltext.h"
#include "dbtable_io.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelsys.h"
#include "zelwstr.h"

using oradrv::ext::DAT;

namespace {

using dbsql::sqlf;

// The pass kinds of the removal (generic-cache query types).
enum { kAddsPass = 1, kDeletesPass = 2 };

// A state-id collection bound to ":numtab", kept with a cached statement.
struct NumtabBind {
    // Created by the first fillNumtab and then reused: a later fill empties it and appends the new
    // ids.
    void* coll = nullptr;
    // Indicator of the collection as a whole, fixed at not null.
    int16_t ind = OCI_IND_NOTNULL;
    // Points into this same object, so a NumtabBind must not be copied or moved: the copy would
    // still refer to the indicator of the source.
    void* indp = &ind;
};

void freeNumtab(void* object) {
    auto* b = static_cast<NumtabBind*>(object);
    if (b == nullptr)
        return;
    // The collection is an OCI object apart from the struct, so it is released first, while its
    // pointer can still be read. Only the object is passed to this function, so there is no
    // connection to name.
    db_oci_free_object(nullptr, b->coll);
    delete b;
}

// The decimal ids of a comma-separated list: false for anything else.
bool parseStates(const WCHAR* text, std::vector<int64_t>* ids) {
    std::string digits;
    // Ends one number. No digits means an empty item, so "12,,7", "12," and an empty or null list
    // are refused.
    auto flush = [&]() {
        if (digits.empty())
            return false;
        // strtoll sets errno on overflow but does not reset it on success, so an old value would
        // make a good number look bad. The test of the end pointer refuses a lone minus sign.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(digits.c_str(), &end, 10);
        if (errno != 0 || end == nullptr || *end != 0)
            return false;
        ids->push_back(v);
        digits.clear();
        return true;
    };
    // "12, 7" gives 12 and 7, and "-5" is accepted because the minus comes before the digits;
    // "5-3" is refused. After false the output may hold the items read so far, so callers must not
    // use it.
    for (const WCHAR* p = text; p != nullptr && *p != 0; ++p) {
        if (*p == u' ' || *p == u'\t')
            continue;
        if (*p == u',') {
            if (!flush())
                return false;
        } else if ((*p >= u'0' && *p <= u'9') || (*p == u'-' && digits.empty())) {
            digits.push_back(static_cast<char>(*p));
        } else {
            return false;
        }
    }
    // The last number has no comma after it and is taken here.
    return flush();
}

int fillNumtab(_DB_ConnectionRecord* conn, NumtabBind* b, const std::vector<int64_t>& ids) {
    // The type descriptor is looked up on first need and then kept on the connection. Without it
    // no collection can be made, so the call ends before touching b.
    if (conn->numtab_tdo == nullptr)
        db_instance_get_numtab_type(conn);
    if (conn->numtab_tdo == nullptr)
        return DB_ERR_DBMS;
    // A collection from an earlier run is emptied, not made anew; skipping that would add the old
    // state ids to the new ones and delete rows of states that were not asked for.
    int rc = b->coll != nullptr
                 ? db_oci_trim_elements(conn, static_cast<OCIColl*>(b->coll))
                 : db_oci_new_object(conn, conn->numtab_tdo, OCI_TYPECODE_VARRAY, &b->coll);
    // The loop stops at the first failure, which may leave the collection partly filled. Callers
    // must not execute after a non-zero result.
    for (size_t i = 0; rc == 0 && i < ids.size(); ++i) {
        OCINumber n;
        rc = db_oci_NUMBER_from_int64(conn, ids[i], OCI_NUMBER_SIGNED, &n);
        if (rc == 0)
            rc = db_oci_append_column_to_type(conn, &n, static_cast<OCIColl*>(b->coll));
    }
    return rc == 0 ? 0 : DB_ERR_DBMS;
}

// The ids travel as one bound collection, so the text is the same for any number of states and one
// cached cursor per registration and kind is enough. The CARDINALITY hint tells the optimizer to
// expect a single row from the collection.
std::u16string passStatement(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int kind) {
    WCHAR table[DB_NAME_OUT_UNITS];
    if (kind == kAddsPass) {
        db_make_adds_table_name(reg->id, reg->owner, table);
        return sqlf("DELETE FROM %U WHERE %U IN (select /*+ CARDINALITY (t 1) */  t.column_value "
                    "from table (CAST (:numtab as %U.zelnumtab)) t)",
                    table, u"ZEL_STATE_ID", conn->instance_owner);
    }
    db_make_deletes_table_name(reg->id, reg->owner, table);
    // A delete mark names two states and goes when either is removed. With state 15 removed, both
    // the mark (12, 7, 15) and a mark on a version held by state 15 go. The collection stands
    // twice under one name, so the callers bind it once.
    return sqlf("DELETE FROM %U WHERE %U IN  (select /*+ CARDINALITY (t 1) */  t.column_value "
                "from table (CAST (:numtab as %U.zelnumtab)) t) OR %U IN (select /*+ "
                "CARDINALITY (t 1) */ t.column_value from table (CAST (:numtab as "
                "%U.zelnumtab)) t)",
                table, u"ZEL_STATE_ID", conn->instance_owner, u"DELETED_AT", conn->instance_owner);
}

// One pass through the connection's generic cache: 0, -1 when the cache
// cannot hold the statement (the caller runs it uncached), or a failure.
int cachedPass(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int kind,
               const std::vector<int64_t>& ids) {
    db_cache_generic_initialize(conn);
    DB_GenericCursor* node = nullptr;
    // The adds and the deletes pass have entries of their own, told apart by kind, as their
    // statements differ.
    if (db_cache_generic_scan_by_id(conn, reg->id, kind, &node) != 0) {
        int rc = db_cache_generic_add_by_id(conn, reg->id, kind, &node);
        // The code is handed on unchanged: runPass takes -1 as the sign to run without the cache.
        if (rc != 0)
            return rc;
        auto* b = new (std::nothrow) NumtabBind;
        if (b == nullptr) {
            // The entry has no bind object and cannot run, so it is made inactive and taken out of
            // the cursor count.
            node->active = 0;
            --conn->cache.cursors_used;
            return DB_ERR_NO_MEMORY;
        }
        // Set before the prepare, so that freeing the entry after a failure releases the bind
        // object as well.
        node->object = b;
        node->object_free = freeNumtab;
        node->sda.nbnd_cols = 1;
        rc = db_sda_prepare_stmt(&node->sda, passStatement(conn, reg, kind).c_str());
        if (rc == 0)
            rc = fillNumtab(conn, b, ids);
        // The address of b->coll is bound, not the collection itself; b lives as long as the
        // entry, so the address stays good between calls.
        if (rc == 0)
            rc = db_sda_bind_object_by_name(&node->sda, ":numtab", conn->numtab_tdo, &b->coll, 108,
                                            &b->indp);
        if (rc != 0) {
            // Read before the free on the next line, which gives up the statement the error is
            // taken from.
            dberr(conn, db_sda_oci_error(&node->sda));
            db_cache_generic_free(node, conn->error_log);
            --conn->cache.cursors_used;
            return DB_ERR_DBMS;
        }
    } else {
        // On a hit the prepared statement stays; the collection is refilled and bound again. A
        // failure here returns without freeing the entry, which a later call fills afresh.
        auto* b = static_cast<NumtabBind*>(node->object);
        int rc = fillNumtab(conn, b, ids);
        if (rc == 0)
            rc = db_sda_bind_object_by_name(&node->sda, ":numtab", conn->numtab_tdo, &b->coll, 108,
                                            &b->indp);
        if (rc != 0)
            return rc;
    }
    int rc = db_sda_execute_stmt(&node->sda, 1, DB_EXEC_DEFAULT);
    // The entry survives a failed execute. The log names the base table and the kind, 1 for the
    // adds pass and 2 for the deletes pass, while the caller gets the general code.
    if (rc != 0) {
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, table);
        ZES_print_zelerr(conn->error_log, 0,
                         "S_reg_table_remove_state_list (%U),query type = %d) Execute error "
                         "(%d).\n",
                         table, kind, static_cast<int>(conn->xerr.ext_error));
        return DB_ERR_DBMS;
    }
    db_cache_check_max_cursors_by_sda(conn, &node->sda, &node->hits, &node->active);
    return 0;
}

int uncachedPass(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int kind,
                 const std::vector<int64_t>& ids, const WCHAR* states) {
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    // On the stack, so the statement that holds its address has to be freed before this function
    // ends.
    NumtabBind b;
    int rc = db_sda_prepare_stmt(&sda, passStatement(conn, reg, kind).c_str());
    if (rc == 0)
        rc = fillNumtab(conn, &b, ids);
    if (rc == 0)
        rc = db_sda_bind_object_by_name(&sda, ":numtab", conn->numtab_tdo, &b.coll, 108, &b.indp);
    // Two kinds of failure are told apart: an execute error is logged with the table and the state
    // list, while an error in prepare, fill or bind goes through dberr. Both end as DB_ERR_DBMS.
    if (rc == 0) {
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        if (rc != 0) {
            WCHAR table[DB_NAME_OUT_UNITS];
            DB_table_make_name(conn, reg->owner, reg->table, table);
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_remove_state (%U,(%U)) Execute Immediate error "
                             "(%d).\n",
                             table, states, static_cast<int>(conn->xerr.ext_error));
            rc = DB_ERR_DBMS;
        }
    } else {
        dberr(conn, db_sda_oci_error(&sda));
        rc = DB_ERR_DBMS;
    }
    // Reached on success and on failure alike. After a failed prepare b.coll is still null, as the
    // fill did not run.
    db_oci_free_object(conn, b.coll);
    db_sda_free(&sda);
    return rc;
}

// Runs one delete pass, from the cache when it can. The repeat without a cache happens for -1
// alone; after another failure a second try would repeat the same error.
int runPass(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int kind,
            const std::vector<int64_t>& ids, const WCHAR* states) {
    int rc = cachedPass(conn, reg, kind, ids);
    if (rc == -1)
        rc = uncachedPass(conn, reg, kind, ids, states);
    return rc;
}

// The state ids as the literal list of an IN condition (numbers the layer
// parsed, no outside text).
std::u16string idList(const std::vector<int64_t>& ids) {
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(static_cast<long long>(ids[i]));
    }
    std::u16string out;
    // The text has digits, commas and minus signs, which have the same values in UTF-16, so
    // copying unit by unit is exact: 12 and 7 become "12,7".
    for (char ch : text)
        out.push_back(static_cast<char16_t>(ch));
    return out;
}

} // namespace

int db_open_delete_features_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* table, _ZE_LogFile* log, LONG* handle) {
    if (conn == nullptr || reg == nullptr || table == nullptr || log == nullptr ||
        handle == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = nullptr;
    // The layer is looked up before the log record is touched, so a table without one leaves *log
    // as it was.
    int rc =
        DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr, reg->owner, &layer);
    if (rc != 0)
        return rc;
    std::memset(log, 0, sizeof *log);
    ZES_loginfo_initialize(log);
    if ((rc = DB_log_make_name(conn, log->logfile_name)) != 0)
        return rc;
    // Copies one unit less than the field holds. The record was zeroed above, so the last unit
    // stays 0 and ends a name that had to be cut.
    ZES_wstrncpy(log->table_name, table, ZE_LOGFILE_NAME_UNITS - 1);
    ZES_wstrncpy(log->spatial_column, layer->spatial_column, ZE_LOGFILE_COLUMN_UNITS - 1);
    log->registration_id = reg->id;
    // Assigns the ZE_REGINFO part of the log's registration and leaves its other members as
    // initialized.
    static_cast<ZE_REGINFO&>(log->registration) = *reg;
    log->layer_id = layer->layer_id;
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    // The log counts as a layer log when the engine stores the shapes itself, otherwise as a table
    // log.
    log->flags = DB_LOG_FLAG_DELETE_IMMEDIATE |
                 (db_layer_storage_is_engine(kind) ? DB_LOG_FLAG_LAYER : DB_LOG_FLAG_TABLE);
    return DB_log_open(conn, log, 3, handle);
}

int S_add_shape_ids_to_delete_feature_logfile(_DB_ConnectionRecord* conn, _ZE_LogFile* log,
                                              LONG handle, void* column_buffer, const WCHAR* states,
                                              const _DB_ListSubquery* state_select, int ranged) {
    (void)column_buffer;
    // A selection with a subquery takes precedence: states may then be null, and is ignored when
    // given.
    const bool selected = state_select != nullptr && state_select->sql != nullptr;
    if (conn == nullptr || log == nullptr || (states == nullptr && !selected))
        return ZE_INVALID_POINTER;
    if (handle < 1)
        return -45;
    if (log->table_name[0] == 0)
        return -44;
    try {
        // The column name becomes part of the condition's text, so it is checked before either
        // branch builds one.
        int rc = db_column_check_name(conn, log->spatial_column);
        if (rc != 0)
            return rc;
        if (!selected) {
            std::vector<int64_t> ids;
            if (!parseStates(states, &ids))
                return ZE_INVALID_PARAM_VALUE;
            // The ids are written out again from their parsed values, so the caller's text does
            // not enter the statement. "12, 7" with the column SHAPE gives "zel_state_id IN (12,7)
            // AND SHAPE IS NOT NULL"; rows without a shape have no id to log.
            const std::u16string where = sqlf("zel_state_id IN (%U) AND %U IS NOT NULL",
                                              idList(ids).c_str(), log->spatial_column);
            return db_log_add_user_ids_by_query(conn, handle, log->spatial_column, nullptr,
                                                log->table_name, where.c_str());
        }
        // The states of the selection's subquery, its values bound: a
        // stretch of a lineage (ranged) or a lineage up to a state.
        std::u16string where = sqlf("zel_state_id IN (%U) ", state_select->sql);
        if (log->spatial_column[0] != 0)
            where = sqlf("%U AND %U IS NOT NULL", where.c_str(), log->spatial_column);
        // The names must match the placeholders in the subquery. Without a suffix in the selection
        // '3' is used, so a ranged one binds ":low_id3", ":high_id3" and ":lineage_name3".
        const char suffix = state_select->bind_suffix != 0 ? state_select->bind_suffix : '3';
        std::string names[3];
        int64_t values[3];
        LONG count = 0;
        auto bind = [&](const char* stem, int64_t value) {
            names[count] = std::string(":") + stem + suffix;
            values[count++] = value;
        };
        // Three values are bound for a ranged selection, two for a lineage up to a state, and none
        // when the subquery carries its values in its text.
        if (state_select->use_binds) {
            if (ranged) {
                bind("low_id", state_select->start_id);
                bind("high_id", state_select->state_id);
            } else {
                bind("state_id", state_select->state_id);
            }
            bind("lineage_name", state_select->lineage_name);
        }
        // Taken once the names are complete, since assigning to a string can move its characters.
        // Entries beyond count are not in use.
        const char* bound[3] = {names[0].c_str(), names[1].c_str(), names[2].c_str()};
        return db_log_add_user_ids_by_bound_query(conn, handle, log->spatial_column, nullptr,
                                                  log->table_name, where.c_str(), count, bound,
                                                  values);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int S_create_row_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const LONG* ids,
                         LONG count, _ZE_LogFile* log) {
    if (conn == nullptr || reg == nullptr || log == nullptr || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    std::memset(log, 0, sizeof *log);
    ZES_loginfo_initialize(log);
    int rc = DB_log_make_name(conn, log->logfile_name);
    if (rc != 0)
        return rc;
    DB_table_make_name(conn, reg->owner, reg->table, log->table_name);
    log->registration_id = reg->id;
    static_cast<ZE_REGINFO&>(log->registration) = *reg;
    // Marked as a table log, since the ids it takes are row ids, and for deletion together with
    // its rows.
    log->flags = DB_LOG_FLAG_DELETE_IMMEDIATE | DB_LOG_FLAG_TABLE;
    LONG handle = 0;
    if ((rc = DB_log_open(conn, log, 3, &handle)) != 0)
        return rc;
    // A count of 0 is allowed, with ids null or not, and is passed on as an empty list.
    rc = DB_log_add_id_list(conn, handle, ids, count);
    // Closed whether or not the filling worked, so the descriptor is not left open. An error from
    // the filling is kept in preference to one from the close.
    const int closed = DB_log_close(conn, handle);
    if (rc == 0)
        rc = closed;
    // On failure the log is deleted, and the error that led here is restored after it. On success
    // the closed log stays, and removing it is up to the caller.
    if (rc != 0) {
        ZE_ERRORW saved = conn->xerr;
        DB_log_delete(conn, log->logfile_name);
        conn->xerr = saved;
    }
    return rc;
}

int S_execute_dmlsql(_DB_ConnectionRecord* conn, const WCHAR* statement, int mode,
                     const WCHAR* text) {
    if (conn == nullptr || statement == nullptr)
        return ZE_INVALID_POINTER;
    int rc = db_execute_ddlsql(conn, statement, 0, mode);
    if (rc == 0)
        return 0;
    // Oracle 942 (table or view does not exist) and 1031 (insufficient privileges) have codes of
    // their own and are returned without a log entry. Other failures, negative codes included, are
    // logged and become DB_ERR_DBMS.
    if (rc == 942)
        return ZE_TABLE_NOEXIST;
    if (rc == 1031)
        return DB_ERR_NO_PRIVILEGE;
    ZES_print_zelerr(conn->error_log, 0,
                     "S_execute_dmlsql (\"%U\") Execute Immediate error (%d).\n%U\n", statement, rc,
                     text != nullptr ? text : u"");
    return DB_ERR_DBMS;
}

int DB_registered_table_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    // Just the name of the base table is used here, for the check; its rows are not touched by
    // this function.
    WCHAR base[DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, reg->owner, reg->table, base);
    int rc = db_table_check_name(conn, base);
    if (rc != 0)
        return rc;
    if (reg->flags & DB_REG_MULTIVERSION) {
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_adds_table_name(reg->id, reg->owner, table);
        // Both delta tables are tried even when the first fails. The second call can overwrite the
        // extended error, so that of A<n> is kept and restored, to match the code returned for it.
        const int adds = DB_table_truncate(conn, table);
        const ZE_ERRORW adds_error = conn->xerr;
        db_make_deletes_table_name(reg->id, reg->owner, table);
        const int deletes = DB_table_truncate(conn, table);
        if (adds != 0)
            conn->xerr = adds_error;
        rc = adds != 0 ? adds : deletes;
    }
    // Runs even after a failed truncate of a delta table. A failure in this part returns its own
    // code at once; otherwise the result of the truncates is returned at the end.
    if (reg->flags & DB_REG_ARCHIVING) {
        typedef int (*ArchiveFind)(void* server_ctx, const WCHAR* table, const WCHAR* unused,
                                   _ZE_ArchiveInfo* archive);
        // The closing time comes from the database's clock, not from the client's.
        LONG now = 0;
        int t = DB_dbms_current_time(conn, &now);
        if (t != 0)
            return t;
        if (conn->server_link.CB_archive_find == nullptr)
            return ZE_FAILURE;
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, table);
        _ZE_ArchiveInfo archive;
        std::memset(&archive, 0, sizeof archive);
        // The connection stores the callback under another function type. It has to be cast back
        // to the signature above before the call, which must agree with the server's function.
        auto find = reinterpret_cast<ArchiveFind>(conn->server_link.CB_archive_find);
        if ((t = find(conn->server_link.server_ctx, table, nullptr, &archive)) != 0)
            return t;
        // Ends both names inside their arrays before they are read as strings, whatever the
        // callback wrote.
        archive.history_table[225] = 0;
        archive.to_date_name[31] = 0;
        // Both names come from the archive record and are written into the UPDATE as they are, so
        // they have to be valid identifiers.
        if ((t = db_table_check_name(conn, archive.history_table)) != 0 ||
            (t = db_column_check_name(conn, archive.to_date_name)) != 0)
            return t;
        struct tm when;
        std::memset(&when, 0, sizeof when);
        ZES_localtime(static_cast<time_t>(now), &when);
        uint8_t date[7];
        db_zel_date_to_dbms(&when, date);
        // An open history row carries 9999-12-31 23:59:59 as its end. Such rows get the current
        // time instead; rows with an earlier end were closed before and keep it. The new value is
        // bound in Oracle's 7-byte DATE form.
        const std::u16string sql =
            sqlf("UPDATE %U SET %U = :b1 WHERE %U = to_date(%s)", archive.history_table,
                 archive.to_date_name, archive.to_date_name,
                 "'9999-12-31 23:59:59','YYYY-MM-DD HH24:MI:SS'");
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 1;
        t = db_sda_prepare_stmt(&sda, sql.c_str());
        if (t == 0)
            t = db_sda_bind_by_name(&sda, ":b1", date, 7, DAT, nullptr, nullptr);
        if (t == 0)
            t = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        if (t != 0) {
            // The error has to be taken from the statement before it is freed.
            dberr(conn, db_sda_oci_error(&sda));
            db_sda_free(&sda);
            return DB_ERR_DBMS;
        }
        db_sda_free(&sda);
    }
    return rc;
}

int DB_registered_table_remove_state(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id) {
    const std::string text = std::to_string(static_cast<long long>(state_id));
    // A 64-bit id with its sign has 20 characters at most, so 32 units are enough.
    WCHAR states[32];
    ZES_wsprintf(states, "%s", text.c_str());
    return DB_registered_table_remove_state_list(conn, reg, states);
}

int DB_registered_table_remove_state_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          const WCHAR* states) {
    if (conn == nullptr || reg == nullptr || states == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::vector<int64_t> ids;
        // The whole list is checked before any work, so one bad item means that no state's rows
        // are removed.
        if (!parseStates(states, &ids))
            return ZE_INVALID_PARAM_VALUE;
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, reg->owner, reg->table, table);
        int checked = db_table_check_name(conn, table);
        if (checked != 0)
            return checked;
        // With a layer, the feature ids of the adds rows that go are
        // collected first (raster and XML columns come with their storage
        // code).
        const bool shapes = (reg->flags & DB_REG_HAS_LAYER) != 0;
        // Left unset without a layer, so its uses below depend on shapes.
        _ZE_LogFile log;
        LONG handle = 0, logged = 0;
        int rc = 0;
        if (shapes) {
            WCHAR adds[DB_NAME_OUT_UNITS];
            db_make_adds_table_name(reg->id, reg->owner, adds);
            if ((rc = db_open_delete_features_logfile(conn, reg, adds, &log, &handle)) != 0)
                return rc;
            // Has to run before the adds pass: the ids are read from the very rows that pass
            // deletes, and afterwards nothing would tell which shapes they had used.
            rc = S_add_shape_ids_to_delete_feature_logfile(conn, &log, handle, nullptr, states,
                                                           nullptr, 0);
            if (rc == 0)
                rc = DB_log_count(conn, &log, &logged);
            // The log is closed and deleted, and the first error put back, before the return. The
            // raster and XML steps below do the same for the logs opened before them.
            if (rc != 0) {
                ZE_ERRORW saved = conn->xerr;
                DB_log_close(conn, handle);
                DB_log_delete(conn, log.logfile_name);
                conn->xerr = saved;
                return rc;
            }
        }
        // So are the raster ids of a raster column.
        const bool rasters = (reg->flags & DB_REG_HAS_RASTER) != 0;
        _ZE_LogFile raster_log{};
        if (rasters) {
            WCHAR adds[DB_NAME_OUT_UNITS];
            db_make_adds_table_name(reg->id, reg->owner, adds);
            rc = db_raster_create_deleted_logfile_by_state(conn, reg, adds, states, &raster_log);
            if (rc != 0) {
                const ZE_ERRORW saved = conn->xerr;
                if (shapes) {
                    DB_log_close(conn, handle);
                    DB_log_delete(conn, log.logfile_name);
                }
                conn->xerr = saved;
                return rc;
            }
        }
        // And the document ids of each XML column.
        DB_XmlDeletedLogs documents(conn, "DB_registered_table_remove_state_list(): Error "
                                          "deleting xml logfile %s.\n");
        if (reg->flags & DB_REG_HAS_XML) {
            WCHAR adds[DB_NAME_OUT_UNITS];
            db_make_adds_table_name(reg->id, reg->owner, adds);
            rc = db_xml_create_deleted_logfiles_by_state(
                conn, reg, adds, states, &documents.files.count, &documents.files.columns,
                &documents.files.logs);
            if (rc != 0) {
                const ZE_ERRORW saved = conn->xerr;
                if (shapes) {
                    DB_log_close(conn, handle);
                    DB_log_delete(conn, log.logfile_name);
                }
                if (rasters)
                    DB_log_delete(conn, raster_log.logfile_name);
                conn->xerr = saved;
                return rc;
            }
        }
        rc = runPass(conn, reg, kAddsPass, ids, states);
        // Kept apart from rc, because rc may go on to hold a failure of the deletes pass while the
        // adds rows are already gone.
        const bool adds_gone = rc == 0;
        // The marks are deleted after the adds rows went, and not at all when that pass failed.
        if (rc == 0)
            rc = runPass(conn, reg, kDeletesPass, ids, states);
        if (rasters)
            rc = db_rastercolumn_finish_deleted_logfile(conn, reg, &raster_log, adds_gone, rc);
        // The logged documents that no row refers to any more go once both
        // passes went through.
        rc = documents.finish(reg, rc, 0);
        if (!shapes)
            return rc;
        // The logged shapes that no row of the table or of A<n> refers to
        // any more go (also when the deletes pass failed after the adds
        // rows went), then the log, whatever came before.
        const ZE_ERRORW saved = conn->xerr;
        _ZE_LayerRecord* layer = nullptr;
        int orphans = 0;
        // With nothing logged the layer need not be looked up. If the adds pass failed, its rows
        // still refer to the shapes, so none is removed.
        if (adds_gone && logged > 0 &&
            DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr, reg->owner,
                                            &layer) == 0)
            orphans = db_layer_delete_orphan_shapes(conn, layer, reg->id, &log, false);
        // Remembers where a failure came from. If the passes failed, their saved error is
        // reported; if they went through and the shape removal failed, the current one is.
        const bool passed = rc == 0;
        if (rc == 0)
            rc = orphans;
        const ZE_ERRORW kept = passed ? conn->xerr : saved;
        // The log is read by the shape removal above, so it is closed and deleted last. kept was
        // taken before these calls, which may change the extended error.
        const int closed = DB_log_close(conn, handle);
        const int deleted = DB_log_delete(conn, log.logfile_name);
        if (rc != 0) {
            conn->xerr = kept;
            return rc;
        }
        // With the rows and shapes done, a failure to close is reported ahead of a failure to
        // delete the log.
        return closed != 0 ? closed : deleted;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
