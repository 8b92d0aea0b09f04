// A layer's spatial indexes, trigger, privileges and modes on DB2
// (dblayer_io_index.h).
#include "dblayer_io_index.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbstats_io.h"
#include "dbtable_io.h"
#include "dbtable_io_stats.h"
#include "zel_errors.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Builds and drops the spatial indexes of a layer's table and of its adds table, and handles the
// privileges, load modes, truncation and metadata rows around them. Index names are derived from
// the layer number alone, so creating, dropping and switching modes meet on the same index without
// any stored state. Load-only mode saves the grid sizes and drops the indexes; normal mode builds
// them again from the grid sizes in the layer record and can refresh the statistics. Storage
// clauses come from the configuration keyword of the layer. The last part consists mainly of entry
// points that have no work on DB2 and report success.
constexpr int kIdxNameUnits = 40;
// Room for two full names, a storage clause of the longest configuration value and the fixed SQL
// text.
constexpr int kIdxStmtUnits = DB_NAME_OUT_UNITS * 2 + DB_DBTUNE_VALUE_UNITS + 256;
constexpr LONG kIdxMultiversioned = 8;

// A null registration counts as not multiversioned, so callers may pass none.
bool idxIsMultiversioned(const ZE_REGINFO* reg) {
    return reg != nullptr && (reg->flags & kIdxMultiversioned) != 0;
}

// Layer 42 gives "A42_IX1". Creation and removal both rely on this format: after a change to it,
// indexes that exist already would no longer be found.
void idxLayerIndexName(LONG layer_id, WCHAR* out) {
    ZES_wsprintf(out, kIdxNameUnits, "A%u_IX1", static_cast<unsigned>(layer_id));
}

// Layer 42 gives "A42_IX1_a". The cut at 28 keeps the result within 30 units; with a ten-digit
// number the base has 15 units, so nothing is lost.
void idxAddsIndexName(LONG layer_id, WCHAR* out) {
    WCHAR base[kIdxNameUnits];
    idxLayerIndexName(layer_id, base);
    base[28] = 0;
    ZES_wsprintf(out, kIdxNameUnits, "%U_a", base);
}

// " (name)" after the extended error's message, once, as far as it fits.
void idxAppendIndexName(_DB_ConnectionRecord* conn, const WCHAR* name) {
    WCHAR tail[kIdxNameUnits + 4];
    ZES_wsprintf(tail, " (%U)", name);
    const size_t cap = sizeof conn->xerr.err_msg1 / sizeof conn->xerr.err_msg1[0];
    const size_t used = ZES_wstrlen(conn->xerr.err_msg1);
    // DB_sqltype_create_index and its caller DB_layer_enable_attr_indices both append the name,
    // and this test keeps it from appearing twice.
    if (ZES_wstrstr(conn->xerr.err_msg1, tail) != nullptr)
        return; // named already
    // The sizes are unsigned: without the test a full message would make cap - used - 1 wrap
    // around to a huge length.
    if (used + 1 < cap)
        ZES_wstrncat(conn->xerr.err_msg1, tail, static_cast<int>(cap - used - 1));
    conn->xerr.err_msg1[cap - 1] = 0;
}

// The layer keyword's storage parameters: 0 (record filled), -87, the read's
// failure, -12.
int idxReadKeyword(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                   std::unique_ptr<DB_LayerStorageConfig>* out) {
    // Allocated without exceptions, so that a lack of memory comes back as a code like the other
    // failures.
    out->reset(new (std::nothrow) DB_LayerStorageConfig());
    if (!*out)
        return ZE_OUT_OF_SVMEM;
    const int rc = db_read_layer_config(conn, out->get(), keyword);
    if (rc != 0)
        return rc;
    // A read can succeed and still leave a marker below 100; the keyword is then treated as
    // invalid.
    return (*out)->marker < 100 ? static_cast<int>(ZE_INVALID_LAYER_KEYWORD) : 0;
}

// Two codes mean there was nothing to drop, and which one arrives is left open, so callers test
// both through here.
bool idxIsMissingIndex(int rc) {
    return rc == ZE_LAYER_NO_INDEX || rc == ZE_TABLE_NOEXIST;
}

// "GRANT " and the privilege words of mask, the last comma a blank.
void idxPrivilegeList(int mask, char* out, size_t size) {
    // Any write privilege brings SELECT with it: mask 4 gives "GRANT UPDATE, SELECT, ", whose last
    // comma then becomes a blank. Mask 0 leaves "GRANT ", where the character tested is the T and
    // nothing changes.
    std::snprintf(out, size, "GRANT %s%s%s%s", (mask & 4) ? "UPDATE, " : "",
                  (mask & 8) ? "INSERT, " : "", (mask & 16) ? "DELETE, " : "",
                  (mask & (2 | 4 | 8 | 16)) ? "SELECT, " : "");
    const size_t n = std::strlen(out);
    if (n >= 2 && out[n - 2] == ',')
        out[n - 2] = ' ';
}

} // namespace

// ---- Spatial indexes --------------------------------------------------------------------

int DB_sqltype_create_index(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // A layer without its number yet (its spatial column added while the
    // table is verified, before the definition is made) gets its index
    // once it has one: the index is named by the number, and "A0_IX1"
    // would name (and drop) another table's index.
    if (layer->layer_id <= 0)
        return 0;
    WCHAR index[kIdxNameUnits];
    idxLayerIndexName(layer->layer_id, index);
    // The old index goes first, which makes this call a rebuild with the current grid sizes. The
    // error is cleared because a missing index is the usual case for a new layer.
    const int dropped = DB_table_drop_index(conn, nullptr, index);
    DB_instance_clear_xerr(conn);
    // For an auto-registered layer the work ends with the drop: no index is created and no grid
    // sizes are saved.
    if ((layer->eflags & DB_LAYER_EF_AUTO_REGISTERED) != 0)
        return 0;
    // When the first grid size is not positive, or the drop failed for another reason than a
    // missing index, the CREATE is skipped and only the grid sizes are saved below.
    if ((dropped == 0 || idxIsMissingIndex(dropped)) && layer->grid[0] > 0) {
        std::vector<WCHAR> sql(kIdxStmtUnits);
        ZES_wsprintf(sql.data(), sql.size(),
                     "CREATE INDEX %U ON %U.%U (%U) EXTEND USING db2gse.spatial_index "
                     "(%e,%e,%e) ",
                     index, layer->owner, layer->table, layer->spatial_column, layer->grid[0],
                     layer->grid[1], layer->grid[2]);
        if (layer->config_keyword[0] != 0) {
            std::unique_ptr<DB_LayerStorageConfig> config;
            const int rc = idxReadKeyword(conn, layer->config_keyword, &config);
            if (rc != 0)
                return rc;
            // The b_ clause belongs to the layer's own table; the adds index takes the a_ clause.
            // The length passed is what remains in the buffer less the terminator.
            if (config->b_index_shape[0] != 0)
                ZES_wstrncat(sql.data(), config->b_index_shape,
                             static_cast<int>(sql.size() - ZES_wstrlen(sql.data()) - 1));
        }
        const int rc = db_execute_ddlsql(conn, sql.data(), 1, 1);
        // A failed CREATE returns before the METADATA row is written, so the row is not changed to
        // grid sizes that no index was built with.
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_sqltype_create_index Execute Error (%d) creating index %U\n", rc,
                             index);
            ZES_print_zelerr(conn->error_log, 0, "SQL stmt <%U>\n", sql.data());
            conn->xerr.zel_error = rc;
            idxAppendIndexName(conn, index);
            return rc;
        }
    }
    return db_save_spatial_index(conn, layer);
}

// Adds the index name to the message for failures that come from outside the CREATE itself, such
// as a bad keyword or the METADATA write.
int DB_layer_enable_attr_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = DB_sqltype_create_index(conn, layer);
    if (rc != 0) {
        WCHAR index[kIdxNameUnits];
        idxLayerIndexName(layer->layer_id, index);
        idxAppendIndexName(conn, index);
    }
    return rc;
}

// Works from the number alone and needs no layer record. The result of the first drop is not
// looked at; the code for the second name decides, with a missing index counted as success.
int DB_layer_disable_attr_indices(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR index[kIdxNameUnits];
    idxLayerIndexName(layer_id, index);
    DB_table_drop_index(conn, nullptr, index);
    ZES_wsprintf(index, "A%u_IX2", static_cast<unsigned>(layer_id));
    const int rc = DB_table_drop_index(conn, nullptr, index);
    if (idxIsMissingIndex(rc)) {
        DB_instance_clear_xerr(conn);
        return 0;
    }
    return rc;
}

// Drops nothing beforehand, unlike DB_sqltype_create_index, so an adds index of the same name must
// be gone already. Nothing is written to METADATA here either, as the layer's own index call does
// that.
int DB_layer_enable_adds_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 LONG registration_id) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR index[kIdxNameUnits], adds[DB_NAME_OUT_UNITS];
    idxAddsIndexName(layer->layer_id, index);
    // Owner and table, as the layer table's own index names its table: a
    // name with the layer's database in front is no table name on DB2.
    db_make_adds_table_name(conn, static_cast<int>(registration_id), nullptr, layer->owner, adds);
    // Without a positive first grid size there is nothing to build, and that is a success. Written
    // with a negation so that a NaN ends here as well.
    if (!(layer->grid[0] > 0))
        return 0;
    std::vector<WCHAR> sql(kIdxStmtUnits);
    ZES_wsprintf(sql.data(), sql.size(),
                 "CREATE INDEX %U ON %U (%U) EXTEND USING db2gse.spatial_index (%e,%e,%e) ", index,
                 adds, layer->spatial_column, layer->grid[0], layer->grid[1], layer->grid[2]);
    if (layer->config_keyword[0] != 0) {
        std::unique_ptr<DB_LayerStorageConfig> config;
        const int rc = idxReadKeyword(conn, layer->config_keyword, &config);
        if (rc != 0)
            return rc;
        if (config->a_index_shape[0] != 0)
            ZES_wstrncat(sql.data(), config->a_index_shape,
                         static_cast<int>(sql.size() - ZES_wstrlen(sql.data()) - 1));
    }
    const int rc = db_execute_ddlsql(conn, sql.data(), 1, 1);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_layer_enable_adds_indices Execute Error (%d) creating index %U\n",
                         conn->xerr.zel_error, index);
        ZES_print_zelerr(conn->error_log, 0, "SQL stmt <%U>\n", sql.data());
        idxAppendIndexName(conn, index);
    }
    return rc;
}

// The registration id is not needed, because the index name depends only on the layer number.
int DB_layer_disable_adds_indices(_DB_ConnectionRecord* conn, LONG layer_id, LONG) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR index[kIdxNameUnits];
    idxAddsIndexName(layer_id, index);
    const int rc = DB_table_drop_index(conn, nullptr, index);
    if (idxIsMissingIndex(rc)) {
        DB_instance_clear_xerr(conn);
        return 0;
    }
    return rc;
}

// ---- The cascade trigger ---------------------------------------------------------------

int DB_layer_drop_user_trigger(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sql[64];
    ZES_wsprintf(sql, "DROP TRIGGER SC_UPD_CASC_%d", static_cast<int>(layer_id));
    const int rc = db_execute_ddlsql(conn, sql, 0, 1);
    // A missing trigger comes back as ZE_TABLE_NOEXIST and counts as dropped. That is an expected
    // outcome here, since DB_layer_create_user_trigger makes none on DB2.
    if (rc == 0 || rc == ZE_TABLE_NOEXIST) {
        DB_instance_clear_xerr(conn);
        return 0;
    }
    ZES_print_zelerr(conn->error_log, 0, "DB_layer_drop_user_trigger Execute Error (%d).\n", rc);
    return rc;
}

// A null connection is caught by the call itself, which is why the log line needs its own test
// before it uses conn.
int db_disable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR*, LONG layer_id) {
    const int rc = DB_layer_drop_user_trigger(conn, layer_id);
    if (rc != 0 && conn != nullptr)
        ZES_print_zelerr(conn->error_log, 0, "db_disable_user_trigger Execute Error (%d).\n", rc);
    return rc;
}

// Creates no trigger: the result only tells whether the layer can be looked up.
int db_enable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR*, LONG layer_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = nullptr;
    return DB_layer_get_info(conn, nullptr, layer_id, &layer);
}

// ---- Privileges --------------------------------------------------------------------------

int DB_layer_grant_zel_privileges(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  int grant) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR sql[DB_NAME_OUT_UNITS + 64];
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    // Only the value 1 grants; any other value revokes. For a table GIS.ROADS the grant reads
    // "GRANT SELECT ON GIS.ROADS TO USER ZEL".
    ZES_wsprintf(sql, "%s%U%s%s", grant == 1 ? "GRANT SELECT ON " : "REVOKE SELECT ON ", table,
                 grant == 1 ? " TO USER " : " FROM USER ", "ZEL");
    const int rc = db_execute_ddlsql(conn, sql, 0, 1);
    // Lacking the right to grant or revoke is tolerated, so 0 does not prove that the privilege
    // was changed.
    if (rc == 0 || rc == ZE_LAYER_NO_PERMISSIONS) {
        DB_instance_clear_xerr(conn);
        return 0;
    }
    ZES_print_zelerr(conn->error_log, 0,
                     "DB_layer_grant_zel_privileges: Execute Immediate error (%d).\n", rc);
    // A missing table keeps its own code; other failures are folded into ZE_DBMS_ERROR with the
    // original in ext_error.
    if (rc == ZE_TABLE_NOEXIST)
        return rc;
    conn->xerr.ext_error = rc;
    conn->xerr.zel_error = ZE_DBMS_ERROR;
    return ZE_DBMS_ERROR;
}

// The statement is first tried with the plain grantee name and repeated with the word USER only if
// the database finds the name ambiguous.
int DB_layer_grant_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                          int with_grant, const WCHAR* grantee) {
    if (conn == nullptr || layer == nullptr || grantee == nullptr)
        return ZE_INVALID_POINTER;
    char list[64];
    idxPrivilegeList(privileges, list, sizeof list);
    WCHAR wlist[64];
    // The list is built in narrow characters and widened here because %U below takes wide text.
    ZES_wsprintf(wlist, "%s", list);
    const char* option = with_grant ? " WITH GRANT OPTION" : "";
    WCHAR sql[DB_NAME_OUT_UNITS * 2 + 128];
    // The prefix is matched in any case and its six characters are skipped: "Group:editors" is
    // granted to GROUP editors.
    const bool group = ZES_wstrncasecmp(grantee, u"group:", 6) == 0;
    if (group)
        ZES_wsprintf(sql, "%U ON %U.%U to %s%U%s", wlist, layer->owner, layer->table, "GROUP ",
                     grantee + 6, option);
    else
        ZES_wsprintf(sql, "%U ON %U.%U to %U%s", wlist, layer->owner, layer->table, grantee,
                     option);
    int rc = db_execute_permission_stmt(conn, sql, 0);
    // The name belongs to both a user and a group, so DB2 wants to be told which is meant; the
    // user is chosen. A group has to be asked for with the prefix.
    if (rc == DB_LAYER_ERR_USER_AND_GROUP) {
        ZES_wsprintf(sql, "%U ON %U.%U to USER %U%s", wlist, layer->owner, layer->table, grantee,
                     option);
        rc = db_execute_permission_stmt(conn, sql, 0);
    }
    if (rc == ZE_LAYER_NO_PERMISSIONS) {
        conn->xerr.zel_error = DB_LAYER_ERR_BAD_GRANT;
        return DB_LAYER_ERR_BAD_GRANT;
    }
    return rc;
}

// SELECT is kept as long as a write privilege in current would remain. With privileges 10 (2 | 8)
// and current 14 (2 | 4 | 8), bit 4 remains, so only 8 is revoked. With privileges 6 and current 6
// no write is left and both go.
int db_layer_revoke_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                           const WCHAR* grantee, int current) {
    if (conn == nullptr || layer == nullptr || grantee == nullptr)
        return ZE_INVALID_POINTER;
    if (privileges == 0)
        return 0;
    const int writes = 4 | 8 | 16;
    if ((privileges & 2) != 0 && (current & writes & ~privileges) != 0) {
        privileges &= ~2;
        // Only SELECT was asked for and it must stay, so there is nothing to do and the caller is
        // told with a code of its own.
        if (privileges == 0)
            return DB_LAYER_ERR_KEEP_SELECT;
    }
    WCHAR table[DB_NAME_OUT_UNITS];
    ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
    return db_table_revoke_access(conn, table, privileges, grantee);
}

// ---- Modes, truncation and removal ----------------------------------------------------

int DB_layer_set_load_only_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    // The trigger is dropped only for a table that is not multiversioned; DB_layer_truncate makes
    // the same distinction.
    if (!idxIsMultiversioned(reg))
        DB_layer_drop_user_trigger(conn, layer->layer_id);
    // The grid sizes are saved before the index is dropped, so they are on record while no index
    // exists. None of the steps in this function is checked: after the pointer test it commits,
    // clears the error and returns 0.
    db_save_spatial_index(conn, layer);
    WCHAR index[kIdxNameUnits];
    idxLayerIndexName(layer->layer_id, index);
    DB_table_drop_index(conn, nullptr, index);
    if (idxIsMultiversioned(reg))
        DB_layer_disable_adds_indices(conn, layer->layer_id, reg->id);
    db_commit_ddlsql(conn);
    DB_instance_clear_xerr(conn);
    return 0;
}

// The counterpart of DB_layer_set_load_only_mode. A failure at any step returns before the commit
// at the end, which leaves the transaction to the caller.
int DB_layer_set_normal_io_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR index[kIdxNameUnits];
    idxLayerIndexName(layer->layer_id, index);
    DB_table_drop_index(conn, nullptr, index);
    int rc = DB_layer_enable_attr_indices(conn, layer);
    if (rc != 0)
        return rc;
    if (idxIsMultiversioned(reg)) {
        // The layer's own index comes first because that call also saves the grid sizes; the adds
        // index then uses the same sizes from the record.
        rc = DB_layer_enable_adds_indices(conn, layer, reg->id);
        if (rc != 0)
            return rc;
    }
    if (layer->config_keyword[0] != 0) {
        std::unique_ptr<DB_LayerStorageConfig> config;
        rc = idxReadKeyword(conn, layer->config_keyword, &config);
        if (rc != 0)
            return rc;
        // Only these two spellings switch the statistics on; "Yes" does not.
        if (ZES_wstrcmp(config->b_runstats, u"YES") == 0 ||
            ZES_wstrcmp(config->b_runstats, u"yes") == 0) {
            WCHAR table[DB_NAME_OUT_UNITS];
            ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
            rc = DB_table_update_dbms_stats(conn, table, u"95", layer->config_keyword,
                                            DB_STATS_BUSINESS);
            if (rc != 0)
                return rc;
        }
    }
    db_commit_ddlsql(conn);
    return 0;
}

// Keeps the table and works on its spatial column. The trigger goes first for a table that is not
// multiversioned, and the commit comes only after the column has been dealt with.
int DB_layer_truncate(_DB_ConnectionRecord* conn, LONG layer_id, const ZE_REGINFO* reg) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    int rc = 0;
    if (!idxIsMultiversioned(reg)) {
        rc = DB_layer_drop_user_trigger(conn, layer_id);
        if (rc != 0)
            return rc;
    }
    _ZE_LayerRecord* layer = nullptr;
    rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
    if (rc != 0)
        return rc;
    rc = DB_layer_null_spatial_column(conn, layer, reg, nullptr);
    if (rc != 0)
        return rc;
    // Whatever code a failed commit gives, the caller sees ZE_DBMS_ERROR.
    return db_commit_ddlsql(conn) != 0 ? static_cast<int>(ZE_DBMS_ERROR) : 0;
}

// No DROP TABLE is issued: the layer's index and trigger go and its cached entry is removed, while
// the user's table stays. The return code is that of the cache removal alone, so a failed lookup,
// lock or drop does not show in it.
int DB_layer_drop_tables(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = nullptr;
    const int found = DB_layer_get_info(conn, nullptr, layer_id, &layer);
    // Starts as the lookup's result, so that a failed lookup takes the same path as a failed lock
    // and ends the transaction, unless the table is simply missing.
    int locked = found;
    if (found == 0) {
        WCHAR sql[DB_NAME_OUT_UNITS + 64];
        ZES_wsprintf(sql, "LOCK TABLE %U.%U IN EXCLUSIVE MODE ", layer->owner, layer->table);
        locked = db_execute_ddlsql(conn, sql, 0, 0);
    }
    if (locked != 0 && locked != ZE_TABLE_NOEXIST)
        db_commit_ddlsql(conn);
    if (found == 0) {
        WCHAR index[kIdxNameUnits];
        idxLayerIndexName(layer_id, index);
        // The trigger is dropped only when the index really was; a missing index leaves it
        // untouched.
        if (DB_table_drop_index(conn, nullptr, index) == 0)
            DB_layer_drop_user_trigger(conn, layer_id);
    }
    DB_instance_clear_xerr(conn);
    const int rc = db_remove_cached_layer(conn, layer_id);
    db_commit_ddlsql(conn);
    return rc;
}

// First reads the ids of the METADATA rows recorded for the table, then has zel_delete_metadata
// delete them in groups of ten. Nothing is committed here, so that is the caller's part.
int DB_layer_delete_sqltype_metadata(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR metadata[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, metadata);
    // Twice the name length, because quotes may be added in place before the names go into
    // literals.
    WCHAR table[2 * ZE_LAYER_TABLE_LEN], owner[2 * ZE_LAYER_NAME_LEN],
        database[2 * ZE_LAYER_NAME_LEN];
    ZES_wstrncpy(table, layer->table, ZE_LAYER_TABLE_LEN - 1);
    table[ZE_LAYER_TABLE_LEN - 1] = 0;
    ZES_wstrncpy(owner, layer->owner, ZE_LAYER_NAME_LEN - 1);
    owner[ZE_LAYER_NAME_LEN - 1] = 0;
    ZES_wstrncpy(database, layer->database, ZE_LAYER_NAME_LEN - 1);
    database[ZE_LAYER_NAME_LEN - 1] = 0;
    db_sql_embed_quotes(table);
    db_sql_embed_quotes(owner);
    db_sql_embed_quotes(database);
    WCHAR sql[DB_NAME_OUT_UNITS + 4 * ZE_LAYER_TABLE_LEN + 256];
    ZES_wsprintf(sql,
                 "SELECT record_id FROM %U WHERE object_name = '%U' AND                         "
                 "object_owner = '%U' AND object_database = '%U'",
                 metadata, table, owner, database);
    // All ids are collected and the query is freed before the first procedure call, so no cursor
    // stays open over the table while its rows are deleted.
    std::vector<int32_t> ids;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t id = 0;
        SQLLEN ind = 0;
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
            ids.push_back(id);
        // End of rows is the only normal way out of the loop. A table without rows leaves ids
        // empty, makes no call and returns 0.
        if (rc != DB_CLI_END_OF_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            ZES_print_zelerr(conn->error_log, 0,
                             "S_execute_procedure metadata_delete_by_query error.\n");
            return rc;
        }
        db_cli_free(&def);
    }
    WCHAR name[DB_NAME_OUT_UNITS], call[DB_NAME_OUT_UNITS + 64];
    db_make_proc_name(conn, "zel_delete_metadata", nullptr, name);
    // Twelve markers: ten ids, then the procedure's message code and message text.
    ZES_wsprintf(call, "call %U (?,?,?,?,?,?,?,?,?,?,?,?)", name);
    // With 23 ids there are three calls; the last passes ids 20 to 22 and seven NULLs.
    for (size_t at = 0; at < ids.size(); at += 10) {
        // Bound by address, so these must outlive the execute; they are declared inside the loop
        // together with the statement that uses them.
        int32_t batch[10], code = 0;
        SQLLEN ind[10], code_ind = 0, text_ind = 0;
        WCHAR text[DB_CLI_MSG_UNITS + 1] = {0};
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int rc = db_cli_prepare_stmt(&def, call);
        for (int k = 0; k < 10; ++k) {
            const bool has = at + k < ids.size();
            batch[k] = has ? ids[at + k] : 0;
            ind[k] = has ? 0 : SQL_NULL_DATA;
            if (rc == 0)
                rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &batch[k], 0, &ind[k]);
        }
        if (rc == 0)
            rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &code, 0, &code_ind);
        if (rc == 0)
            rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_CLI_MSG_UNITS, text,
                                           DB_CLI_MSG_UNITS + 1, &text_ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        // Two kinds of failure are told apart: the call itself failing, and a call that ran but
        // returned a message code. A NULL or zero code means the rows were deleted.
        if (rc != 0)
            db_cli_set_xerr(conn, &def);
        else if (code_ind != SQL_NULL_DATA && code != 0)
            rc = db_cli_set_sp_xerr(conn, &def, code, text_ind == SQL_NULL_DATA ? u"" : text, name);
        db_cli_free(&def);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_execute_procedure metadata_delete_by_query error.\n");
            // Positive codes are turned into ZE_DBMS_ERROR so that a failure is always negative
            // for the caller. Groups deleted before this one are not restored here.
            return rc < 0 ? rc : static_cast<int>(ZE_DBMS_ERROR);
        }
    }
    return 0;
}

// A first grid size above 0 is a real grid; one above -5 up to 0 is accepted without checking the
// sizes. So -4.9 becomes kind -4 and passes, while -5 and NaN give ZE_INDEX_TYPE.
int DB_layer_verify_spatial_index_parameters(_ZE_LayerRecord* layer) {
    if (layer == nullptr)
        return ZE_INVALID_POINTER;
    const double first = layer->grid[0];
    int kind = 1;
    if (!(first > 0)) {
        if (!(first > -5.0))
            return ZE_INDEX_TYPE;
        kind = static_cast<int>(first); // the whole part, toward zero
    }
    // The sizes are checked against the coordinate reference only for a spatial-type layer with a
    // positive first size.
    if ((layer->eflags & DB_LAYER_EF_SPATIAL_TYPE) == 0 || kind <= 0)
        return 0;
    return ZES_verify_grid_sizes(layer->coordref, layer->grid[0], layer->grid[1], layer->grid[2]);
}

// There are no views to drop; the call only removes the layer's cached entry, and the result of
// that is not passed on.
int DB_layer_drop_views(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR*, ULONG) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    db_remove_cached_layer(conn, layer_id);
    return 0;
}

// Creates nothing, but still requires a connection because it clears the extended error on it.
int DB_layer_create_views(_DB_ConnectionRecord* conn, LONG, const WCHAR*, ULONG, LONG) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    return 0;
}

// ---- Nothing to do on DB2 ---------------------------------------------------------------

int DB_layer_create_tables(_DB_ConnectionRecord*, LONG, const WCHAR*, ULONG, LONG, LONG,
                           const WCHAR*) {
    // Like the other plain stubs below, this returns 0 without looking at its arguments, so a null
    // connection succeeds too.
    return 0;
}
int DB_create_layer_tables(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_drop_layer_tables(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_create_node_table(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_drop_node_table(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_enable_feat_indices(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_disable_feat_indices(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_enable_spix_indices(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_disable_spix_indices(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_enable_node_indices(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_disable_node_indices(_DB_ConnectionRecord*, LONG) {
    return 0;
}
// DB_layer_alter_user_table calls this in both modes; on DB2 its error branch for constraints is
// therefore not taken.
int DB_layer_enable_attr_constraints(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
int DB_layer_disable_attr_constraints(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
// Makes no trigger, so the drop in DB_layer_drop_user_trigger has to accept a missing one.
int DB_layer_create_user_trigger(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
int DB_layer_add_anno_column(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_delete_anno_column(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_alter_spix_table(_DB_ConnectionRecord*, LONG) {
    return 0;
}
int DB_layer_upgrade_user_triggers(_DB_ConnectionRecord*) {
    return 0;
}
int db_layer_delete_orphan_shapes(_DB_ConnectionRecord*, const _ZE_LayerRecord*, LONG, bool) {
    return 0;
}
int db_find_rtree_index(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
int DB_SDO_disable_geom_index(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
int DB_SDO_disable_index_indices(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
int DB_SDO_enable_geom_index(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
int DB_SDO_enable_index_indices(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
int DB_SDO_PopulateIndex(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}
int DB_SDO_update_sdodim_table(_DB_ConnectionRecord*, const _ZE_LayerRecord*) {
    return 0;
}

// Unlike the stubs above, it returns a code that tells the caller nothing was done, and it leaves
// a note on standard error.
int DB_layer_delete_feat_by_entity(_DB_ConnectionRecord*, LONG, ULONG) {
    std::fputs("Dummy function DB_layer_delete_feat_by_entity() called!", stderr);
    return DB_LAYER_ERR_NO_OP;
}

// Releasing means committing: the transaction ends and its locks go with it, so unfinished work of
// the caller on this connection becomes permanent.
int db_release_layer_requests(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    return db_commit_ddlsql(conn);
}
