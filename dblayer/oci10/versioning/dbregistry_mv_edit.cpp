// The single-row edits of a versioned delete (delete marks in D<n>, adds
// versions removed from A<n> with the shape only they used), the flag that
// a table was modified in a state, the indexes of a registered table on its
// base, adds and history tables, and the delta-row test.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbs_sequence.h"
#include "dbs_state_block.h"
#include "dbtable_io.h"
#include "dbtable_io_index.h"
#include "dbutil.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelschema.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::VNU;

namespace {

// The generic-cache kind of the delete-mark statement.
enum { kDeleteMarkKind = 9 };

// Storage kinds whose shapes live in the business table.
constexpr int32_t kRegistryMvEditStGeometry = 0x4000000;
constexpr int32_t kRegistryMvEditSpatialType = 0x8000000;

// The bind area of a cached delete mark: it lives as long as its entry.
struct DeleteMarkBinds {
    // The state whose row version is deleted; it goes to ZEL_STATE_ID. State ids are 64-bit and
    // are bound as Oracle VARNUMs, while the row id goes as a 4-byte integer.
    uint8_t version_state[DB_VARNUM_SLOT];
    int32_t row_id;
    // The state in which the delete happens; it goes to DELETED_AT. Row 7 held by state 12 and
    // deleted in state 15 becomes the mark (12, 7, 15), in the order of the INSERT's columns.
    uint8_t deleting_state[DB_VARNUM_SLOT];
};

// Set as object_free of a delete-mark entry. It has to match the calloc in
// DB_registered_table_insert_delete_row: a change of allocator on one side needs the same change
// on the other.
void freeBinds(void* binds) {
    std::free(binds);
}

// A null on either side counts as different, even null against null, so a name that is not set
// matches nothing.
bool sameNoCase(const WCHAR* a, const WCHAR* b) {
    return a != nullptr && b != nullptr && ZES_wstrcasecmp(a, b) == 0;
}

// True for a null keyword or one of blanks, newlines and tabs only.
bool keywordEmpty(const WCHAR* keyword) {
    for (const WCHAR* p = keyword; p != nullptr && *p != 0; ++p)
        if (*p != u' ' && *p != u'\n' && *p != u'\t')
            return false;
    return true;
}

// Takes the registration's keyword when the caller's is blank. The pointer is handed through
// without a copy, so the result is valid as long as reg and the caller's text are.
const WCHAR* keywordOf(const ZE_REGINFO* reg, const WCHAR* keyword) {
    return keywordEmpty(keyword) ? reg->config_keyword : keyword;
}

// 0 when the connected user owns the table, else -25.
int ownerCheck(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    // The index functions rely on this check: they name A<n>, and in one rollback the base
    // indexes, without an owner. Such names reach the right schema because the connected user is
    // the owner.
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    return sameNoCase(user, reg->owner) ? 0 : DB_ERR_NO_PRIVILEGE;
}

// out must have room for DB_NAME_OUT_UNITS units, as the callers here declare it.
void registryMvEditBaseTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR* out) {
    DB_table_make_name(conn, reg->owner, reg->table, out);
}

// Runs a statement once; the Oracle number of a failure maps to the engine
// code its callers give.
int runStatement(_DB_ConnectionRecord* conn, const WCHAR* sql) {
    int rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    // Zero is success and a negative value is an engine code already. A positive one is an Oracle
    // error number, which must not reach callers that expect engine codes, so it is mapped.
    if (rc <= 0)
        return rc;
    return db_oci_error_to_zel(rc);
}

// The registration's table and row-id column may reach statement texts:
// 0, or -322 for a name that is not an identifier.
int checkNames(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    WCHAR table[DB_NAME_OUT_UNITS];
    // Identifiers cannot be bound in SQL; they are written into the text and so have to pass this
    // check before a statement is built from them. The column is looked at after the table has
    // passed.
    registryMvEditBaseTable(conn, reg, table);
    int rc = db_table_check_name(conn, table);
    return rc != 0 ? rc : db_column_check_name(conn, reg->rowid_column);
}

} // namespace

// ---- Delete marks ----------------------------------------------------------------------

int DB_registered_table_insert_delete_row(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          LONG row_id, int64_t version_state,
                                          int64_t deleting_state) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR deletes[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 160];
    WCHAR table[DB_NAME_OUT_UNITS];
    registryMvEditBaseTable(conn, reg, table);
    int checked = db_table_check_name(conn, table);
    if (checked != 0)
        return checked;
    db_make_deletes_table_name(reg->id, reg->owner, deletes);
    // The three values are bound, not written in, so the text depends on the registration alone
    // and one prepared statement can serve later rows too.
    ZES_wsprintf(sql, "INSERT INTO %U (%U,%U,%U) VALUES (:d1,:d2,:d3)", deletes, u"ZEL_STATE_ID",
                 u"ZEL_DELETES_ROW_ID", u"DELETED_AT");

    db_cache_generic_initialize(conn);
    DB_GenericCursor* node = nullptr;
    DB_SDA_DEF own;
    bool alone = false;
    DB_SDA_DEF* sda = nullptr;
    DeleteMarkBinds local{};
    DeleteMarkBinds* binds = nullptr;
    // Entries are found by registration id and kind. The state-removal passes of
    // dbregistry_mv_upkeep.cpp use kinds 1 and 2 in the same cache, so a new statement needs a
    // number of its own, or a scan would return the wrong cursor. On a hit the statement is
    // prepared and bound already and new values are enough.
    if (db_cache_generic_scan_by_id(conn, reg->id, kDeleteMarkKind, &node) == 0) {
        sda = &node->sda;
        binds = static_cast<DeleteMarkBinds*>(node->object);
    } else if (db_cache_generic_add_by_id(conn, reg->id, kDeleteMarkKind, &node) == 0) {
        // On the heap because the cached statement keeps these addresses from one call to the
        // next; a local would be gone at the next execute.
        binds = static_cast<DeleteMarkBinds*>(std::calloc(1, sizeof(DeleteMarkBinds)));
        if (binds == nullptr) {
            // Without a bind area the new entry cannot be used: it is marked inactive and its
            // place in the cursor count is given back, so the count does not include a cursor that
            // nobody runs.
            node->active = 0;
            --conn->cache.cursors_used;
            return DB_ERR_NO_MEMORY;
        }
        // Attached before the prepare, so that a failure below releases the area together with the
        // entry.
        node->object = binds;
        node->object_free = freeBinds;
        sda = &node->sda;
        sda->nbnd_cols = 3;
        int rc = db_sda_prepare_stmt(sda, sql);
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, ":d1", binds->version_state, DB_VARNUM_SLOT, VNU, nullptr,
                                     nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, ":d2", &binds->row_id, 4, INT, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, ":d3", binds->deleting_state, DB_VARNUM_SLOT, VNU,
                                     nullptr, nullptr);
        if (rc != 0) {
            // The Oracle error is read from the statement before the entry that holds it is freed.
            dberr(conn, db_sda_oci_error(sda));
            // The entry is given up (with its bind area); the next call
            // prepares it again.
            db_cache_generic_free(node, conn->error_log);
            --conn->cache.cursors_used;
            return DB_ERR_DBMS;
        }
    } else {
        // The cache is full or off: a statement for this call alone.
        alone = true;
        db_sda_init(conn, &own);
        sda = &own;
        // A bind area on the stack is enough here, since this statement is freed before the
        // function returns.
        binds = &local;
        sda->nbnd_cols = 3;
        int rc = db_sda_prepare_stmt(sda, sql);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0, "DB_registered_table_insert_delete_row.\n");
            dberr(conn, db_sda_oci_error(sda));
            db_sda_free(sda);
            return DB_ERR_DBMS;
        }
        rc = db_sda_bind_by_name(sda, ":d1", binds->version_state, DB_VARNUM_SLOT, VNU, nullptr,
                                 nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, ":d2", &binds->row_id, 4, INT, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, ":d3", binds->deleting_state, DB_VARNUM_SLOT, VNU,
                                     nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(sda));
            db_sda_free(sda);
            return DB_ERR_DBMS;
        }
    }
    // OCI keeps the addresses given at bind time and reads the values at execute, so they can be
    // written after binding. The cached and the uncached path meet here, and a reused cursor gets
    // its new values without a new bind.
    db_int64_to_varnumber(version_state, binds->version_state);
    binds->row_id = row_id;
    db_int64_to_varnumber(deleting_state, binds->deleting_state);
    int rc = db_sda_execute_stmt(sda, 1, DB_EXEC_DEFAULT);
    // A failed execute does not give up a cached entry: the statement is still prepared and bound,
    // and the next call uses it again. The Oracle number goes to the log, the caller gets the
    // general database code.
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_insert_delete_row OCI Execute error (%d).\n",
                         static_cast<int>(conn->xerr.ext_error));
        rc = DB_ERR_DBMS;
    }
    // A cached statement belongs to its entry and stays open; the one made for this call is
    // released, also after a failed execute.
    if (alone)
        db_sda_free(sda);
    return rc;
}

// ---- Adds versions removed ---------------------------------------------------------------

namespace {

// The rows of the base and adds tables that refer to the shape.
int shapeReferences(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const WCHAR* ref_column,
                    LONG shape_id, int32_t* count) {
    WCHAR table[DB_NAME_OUT_UNITS], adds[DB_NAME_OUT_UNITS];
    registryMvEditBaseTable(conn, reg, table);
    db_make_adds_table_name(reg->id, reg->owner, adds);
    std::u16string sql(4 * DB_NAME_OUT_UNITS + 400, u'\0');
    // UNION ALL keeps equal rows apart, so one base row and two adds versions with the shape count
    // as 3. The literal 0 stands beside ZEL_STATE_ID because both halves of a union need the same
    // number of columns.
    ZES_wsprintf(&sql[0], sql.size(),
                 "SELECT COUNT(*) FROM (SELECT %U,0 FROM %U WHERE %U = %d UNION ALL SELECT %U,%U "
                 "FROM %U WHERE %U = %d)",
                 reg->rowid_column, table, ref_column, static_cast<int>(shape_id),
                 reg->rowid_column, u"ZEL_STATE_ID", adds, ref_column, static_cast<int>(shape_id));
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_delete_adds_row OCI oparse error (%d).\n", rc);
        return rc;
    }
    int32_t n = 0;
    int16_t ind = 0;
    if (db_sda_define_by_pos(&st.sda, 1, &n, 4, INT, &ind, nullptr, nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    // 1403 is Oracle's "no data found". It is taken as no reference, and so is a NULL count, which
    // the indicator -1 reports.
    if (rc == 1403) {
        *count = 0;
        return 0;
    }
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    *count = ind == -1 ? 0 : n;
    return 0;
}

} // namespace

int DB_registered_table_delete_adds_row(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                        const ZE_REGINFO* reg, LONG layer_id, LONG row_id,
                                        int64_t state_id, LONG shape_id, const LONG* xml_ids,
                                        LONG raster_id) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    int rc = checkNames(conn, reg);
    if (rc != 0)
        return rc;
    WCHAR adds[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(reg->id, reg->owner, adds);
    // The state id is 64-bit and would not fit the %d used for the other ids, so it is turned into
    // text first. With its sign it takes 20 characters at most, which the 32 units hold.
    std::string state = std::to_string(static_cast<long long>(state_id));
    WCHAR state_text[32];
    ZES_wsprintf(state_text, "%s", state.c_str());
    std::u16string sql(2 * DB_NAME_OUT_UNITS + 200, u'\0');
    ZES_wsprintf(&sql[0], sql.size(), "DELETE FROM %U WHERE %U = %d AND %U = %U", adds,
                 reg->rowid_column, static_cast<int>(row_id), u"ZEL_STATE_ID", state_text);
    // The adds row has to go before the references are counted. In the other order the version
    // being removed would count itself, and its shape would be kept even when nothing else used
    // it.
    rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    if (rc != 0)
        return rc > 0 ? db_oci_error_to_zel(rc) : rc;

    // A shape id of -1 stands for a version without a shape, which leaves nothing to look up or
    // delete.
    if ((reg->flags & DB_REG_HAS_LAYER) && shape_id != -1) {
        _ZE_LayerRecord* layer = nullptr;
        if ((rc = DB_layer_get_info(conn, stream, layer_id, &layer)) != 0)
            return rc;
        const int32_t kind = db_layer_storage_of_flags(layer->eflags);
        const bool in_table =
            kind == kRegistryMvEditStGeometry || kind == kRegistryMvEditSpatialType;
        // For the two in-table kinds the shape id is compared with the row-id column; for the
        // other kinds it is compared with the layer's spatial column. The same column is used for
        // the count and, for in-table kinds, for the delete.
        const WCHAR* ref_column = in_table ? reg->rowid_column : layer->spatial_column;
        int32_t count = 0;
        if ((rc = shapeReferences(conn, reg, ref_column, shape_id, &count)) != 0)
            return rc;
        // The shape stays while the base row or another state's version uses it. If shape 40
        // belonged to the base row and to the removed version, the count is now 1 and nothing more
        // is deleted.
        if (count == 0) {
            WCHAR table[DB_NAME_OUT_UNITS];
            if (in_table) {
                db_get_feature_table_name(layer, table, 1);
                ZES_wsprintf(&sql[0], sql.size(), "DELETE FROM %U WHERE %U = %d", table, ref_column,
                             static_cast<int>(shape_id));
                if ((rc = runStatement(conn, sql.c_str())) != 0)
                    return rc;
            } else {
                // Outside the business table a shape has a feature row, found by fid, and spatial
                // index rows, found by sp_fid; both have to go. If the second delete fails, the
                // first one is still pending in the transaction, so the caller decides on a
                // rollback.
                db_make_feature_table_name(conn, layer_id, table, DB_NAME_OUT_UNITS);
                ZES_wsprintf(&sql[0], sql.size(), "DELETE FROM %U WHERE fid = %d", table,
                             static_cast<int>(shape_id));
                if ((rc = runStatement(conn, sql.c_str())) != 0)
                    return rc;
                db_make_spix_table_name(conn, layer_id, table, DB_NAME_OUT_UNITS);
                ZES_wsprintf(&sql[0], sql.size(), "DELETE FROM %U WHERE sp_fid = %d", table,
                             static_cast<int>(shape_id));
                if ((rc = runStatement(conn, sql.c_str())) != 0)
                    return rc;
            }
        }
    }
    // A raster the removed version alone used goes with it.
    if ((reg->flags & DB_REG_HAS_RASTER) && raster_id > 0 &&
        (rc = db_rastercolumn_delete_raster_if_unused(conn, reg, raster_id)) != 0)
        return rc;
    // So do the documents it alone referred to.
    if ((reg->flags & DB_REG_HAS_XML) && xml_ids != nullptr && stream != nullptr)
        return db_xml_delete_version_documents(stream, reg, xml_ids);
    // Also the end for a table with XML columns when the ids or the stream were not given, as the
    // document removal needs both.
    return 0;
}

// ---- The modified flag ----------------------------------------------------------------

int DB_registered_table_mark_modified(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      const ZE_STATEINFO* state) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // A null state is the request to let go of the kept cursor. reg is not needed for that, which
    // is why it is checked after this branch. in_use is read before the slot is freed, so that a
    // filled slot alone lowers the cursor count.
    if (state == nullptr) {
        CachedStatementSlot& slot = conn->cache.fixed[DB_CUR_FLAG_MVTABLE_MODIFIED];
        if (slot.in_use)
            --conn->cache.cursors_used;
        db_cache_slot_free(conn, &slot);
        return 0;
    }
    if (reg == nullptr)
        return ZE_INVALID_POINTER;
    // The block catches its own exceptions and hands them out in :sql_code and :error_string. The
    // execute can therefore succeed although the procedure failed, and the outcome has to be read
    // from :sql_code.
    static const char kBlock[] =
        "BEGIN /* VelZEL plsql */ %U.version_util.flag_mvtable_modified (:mvtable_id, "
        ":state_id); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code "
        ":= SQLCODE; :error_string := SQLERRM; END;";
    try {
        int32_t id = reg->id;
        uint8_t varnum[DB_VARNUM_SLOT] = {0};
        db_int64_to_varnumber(state->state_id, varnum);
        // These are the block's inputs; the two output placeholders are not supplied from here.
        const dbsstate::KeptValue values[] = {{":mvtable_id", &id, 4, INT},
                                              {":state_id", varnum, DB_VARNUM_SLOT, VNU}};
        return dbsstate::runKeptBlock(
            conn, DB_CUR_FLAG_MVTABLE_MODIFIED, kBlock,
            dbsstate::W("Error executing stored procedure zel.version_util.flag_mvtable_modified"),
            values, 2);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Indexes --------------------------------------------------------------------------

void S_free_index_defs(ZE_INDEX_DEFW* defs, LONG count) {
    // The list form of the index descriptions: one name block and one flag
    // array per definition, then the list.
    ZE_table_free_index_descriptionsW_API(count, defs);
}

int S_get_rowid_index_name(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, WCHAR* index_name) {
    if (conn == nullptr || reg == nullptr || index_name == nullptr)
        return ZE_INVALID_POINTER;
    // Cleared before the lookup, so that a failed describe leaves an empty name and not the
    // caller's old text.
    index_name[0] = 0;
    WCHAR table[DB_NAME_OUT_UNITS];
    registryMvEditBaseTable(conn, reg, table);
    LONG count = 0;
    ZE_INDEX_DEFW* defs = nullptr;
    int rc = DB_table_describe_indexes(conn, table, &count, &defs);
    if (rc != 0)
        return rc;
    // An index on the row id together with another column is passed over. The loop does not stop
    // at a match, so with several single-column indexes the last one described gives the name.
    for (LONG i = 0; i < count; ++i)
        if (defs[i].num_columns == 1 && sameNoCase(defs[i].column_name[0], reg->rowid_column))
            ZES_wstrcpy(index_name, defs[i].index_name);
    // The name was copied out above, so nothing refers to the list when it is freed.
    S_free_index_defs(defs, count);
    return 0;
}

int DB_registered_table_create_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     const WCHAR* columns, int unique, int sort,
                                     const WCHAR* index_name, const WCHAR* keyword) {
    if (conn == nullptr || reg == nullptr || index_name == nullptr)
        return ZE_INVALID_POINTER;
    const bool mv = (reg->flags & DB_REG_MULTIVERSION) != 0;
    // Tested before the owner, so a user who does not own the table gets -195 and not -25 when
    // asking for a unique index here.
    if (unique && mv && !(reg->flags & DB_REG_BASE_SAVE))
        return DB_MV_UNIQUE_REFUSED;
    int rc = ownerCheck(conn, reg);
    if (rc != 0)
        return rc;
    keyword = keywordOf(reg, keyword);
    WCHAR table[DB_NAME_OUT_UNITS];
    registryMvEditBaseTable(conn, reg, table);
    // The base index comes first and is the one that takes the caller's name and the unique flag;
    // the copies below get derived names.
    if ((rc = DB_table_create_index(conn, table, columns, unique, sort, index_name, keyword,
                                    DB_TABLE_BUSINESS)) != 0)
        return rc;
    WCHAR adds_index[ZE_INDEX_NAME_LEN] = {0};
    if (mv) {
        WCHAR adds[DB_NAME_OUT_UNITS];
        db_make_adds_table_name(reg->id, nullptr, adds);
        db_make_adds_index_name(index_name, adds_index);
        // Not unique, whatever was asked: A<n> holds versions by row id and state. Row 7 edited in
        // states 12 and 15 may have the same column value in both versions, which a unique index
        // would reject.
        rc =
            DB_table_create_index(conn, adds, columns, 0, sort, adds_index, keyword, DB_TABLE_ADDS);
        if (rc != 0) {
            // The drop can overwrite the connection's extended error. The caller needs the reason
            // why the creation failed, so that record is set aside and put back; the result of the
            // drop is ignored.
            ZE_ERRORW saved = conn->xerr;
            DB_table_drop_index(conn, table, index_name);
            conn->xerr = saved;
            return rc;
        }
    }
    if (reg->flags & DB_REG_ARCHIVING) {
        WCHAR history[DB_NAME_OUT_UNITS + 64] = {0}, history_index[ZE_INDEX_NAME_LEN] = {0};
        // A history name that cannot be made is treated like a failed creation, so the indexes
        // made so far are dropped in that case too.
        rc = db_make_history_table_name(conn, reg, history);
        if (rc == 0) {
            db_make_history_index_name(index_name, history_index);
            // The history table takes the business table's index parameters.
            rc = DB_table_create_index(conn, history, columns, 0, sort, history_index, keyword,
                                       DB_TABLE_BUSINESS);
        }
        if (rc != 0) {
            ZE_ERRORW saved = conn->xerr;
            DB_table_drop_index(conn, table, index_name);
            if (mv)
                DB_table_drop_index(conn, table, adds_index);
            conn->xerr = saved;
            return rc;
        }
    }
    return 0;
}

int DB_registered_table_drop_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const WCHAR* index_name) {
    if (conn == nullptr || reg == nullptr || index_name == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ownerCheck(conn, reg);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    registryMvEditBaseTable(conn, reg, table);
    // The named base index must exist: not found is returned here, while for the derived copies
    // below it is passed over.
    if ((rc = DB_table_drop_index(conn, table, index_name)) != 0)
        return rc;
    if (reg->flags & DB_REG_MULTIVERSION) {
        WCHAR adds_index[ZE_INDEX_NAME_LEN] = {0};
        db_make_adds_index_name(index_name, adds_index);
        rc = DB_table_drop_index(conn, table, adds_index);
        if (rc != 0 && rc != DB_ERR_INDEX_NOT_FOUND)
            return rc;
    }
    if (reg->flags & DB_REG_ARCHIVING) {
        WCHAR history_index[ZE_INDEX_NAME_LEN] = {0};
        db_make_history_index_name(index_name, history_index);
        rc = DB_table_drop_index(conn, table, history_index);
        if (rc != 0 && rc != DB_ERR_INDEX_NOT_FOUND)
            return rc;
    }
    // A plain 0, because rc may still hold the not-found code that was passed over.
    return 0;
}

namespace {

// Copies of index definitions with unique 0 and derived names; the column
// arrays stay the caller's.
struct DerivedDefs {
    std::vector<ZE_INDEX_DEFW> defs;
    // The structures are copied by value, so their column pointers still lead to the caller's
    // arrays. The input has to outlive this object, and these copies must not be given to
    // S_free_index_defs.
    DerivedDefs(const ZE_INDEX_DEFW* in, SHORT count, bool history) : defs(in, in + count) {
        for (ZE_INDEX_DEFW& d : defs) {
            d.unique = 0;
            // The derived name is built in a buffer of its own, since the field it replaces is
            // also its source.
            WCHAR name[ZE_INDEX_NAME_LEN] = {0};
            if (history)
                db_make_history_index_name(d.index_name, name);
            else
                db_make_adds_index_name(d.index_name, name);
            ZES_wstrcpy(d.index_name, name);
        }
    }
};

// Rollback helper of the list creation: it goes on after a failed drop and reports nothing,
// because the creation error is what the caller returns. A null owner leaves the name to the
// connected user's schema.
void dropEach(_DB_ConnectionRecord* conn, const WCHAR* owner, const ZE_INDEX_DEFW* defs,
              SHORT count) {
    for (SHORT i = 0; i < count; ++i) {
        WCHAR sql[2 * ZE_INDEX_NAME_LEN + 64];
        if (owner != nullptr)
            ZES_wsprintf(sql, " DROP INDEX %U.%U", owner, defs[i].index_name);
        else
            ZES_wsprintf(sql, " DROP INDEX %U", defs[i].index_name);
        db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    }
}

} // namespace

int DB_registered_table_create_indexes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       SHORT count, const ZE_INDEX_DEFW* index_defs,
                                       const WCHAR* keyword) {
    if (conn == nullptr || reg == nullptr || (count > 0 && index_defs == nullptr))
        return ZE_INVALID_POINTER;
    int rc = ownerCheck(conn, reg);
    if (rc != 0)
        return rc;
    const bool mv = (reg->flags & DB_REG_MULTIVERSION) != 0;
    try {
        // Built before the first index exists, so running out of memory here leaves the database
        // as it was. Without multiversioning the count is 0 and the list stays empty.
        DerivedDefs adds_defs(index_defs, mv ? count : 0, false);
        // One unique definition refuses the whole list before an index is made: of five
        // definitions with one unique, none is created. Here the owner check comes first, unlike
        // in DB_registered_table_create_index.
        if (mv && !(reg->flags & DB_REG_BASE_SAVE))
            for (SHORT i = 0; i < count; ++i)
                if (index_defs[i].unique)
                    return DB_MV_UNIQUE_REFUSED;
        keyword = keywordOf(reg, keyword);
        WCHAR table[DB_NAME_OUT_UNITS];
        registryMvEditBaseTable(conn, reg, table);
        if ((rc = DB_table_create_indexes(conn, table, count, index_defs, keyword,
                                          DB_TABLE_BUSINESS)) != 0)
            return rc;
        if (mv) {
            WCHAR adds[DB_NAME_OUT_UNITS];
            db_make_adds_table_name(reg->id, nullptr, adds);
            rc = DB_table_create_indexes(conn, adds, count, adds_defs.defs.data(), keyword,
                                         DB_TABLE_ADDS);
            if (rc != 0) {
                // Same care as for a single index: the drops run between saving and restoring the
                // error of the failed creation.
                ZE_ERRORW saved = conn->xerr;
                dropEach(conn, nullptr, index_defs, count);
                conn->xerr = saved;
                return rc;
            }
        }
        if (reg->flags & DB_REG_ARCHIVING) {
            DerivedDefs history_defs(index_defs, count, true);
            WCHAR history[DB_NAME_OUT_UNITS + 64] = {0};
            rc = db_make_history_table_name(conn, reg, history);
            if (rc == 0)
                rc = DB_table_create_indexes(conn, history, count, history_defs.defs.data(),
                                             keyword, DB_TABLE_BUSINESS);
            if (rc != 0) {
                ZE_ERRORW saved = conn->xerr;
                dropEach(conn, reg->owner, index_defs, count);
                // adds_defs still holds the derived names used for the creation on A<n>, so the
                // drops hit exactly those indexes.
                if (mv)
                    dropEach(conn, reg->owner, adds_defs.defs.data(), count);
                conn->xerr = saved;
                return rc;
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Delta rows ------------------------------------------------------------------------

int DB_registered_table_has_delta_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       int* has_rows) {
    if (conn == nullptr || reg == nullptr || has_rows == nullptr)
        return ZE_INVALID_POINTER;
    *has_rows = 0;
    if (!(reg->flags & DB_REG_MULTIVERSION))
        return 0;
    WCHAR table[DB_NAME_OUT_UNITS];
    for (int which = 0; which < 2; ++which) {
        if (which == 0)
            db_make_adds_table_name(reg->id, reg->owner, table);
        else
            db_make_deletes_table_name(reg->id, reg->owner, table);
        uint32_t count = 0;
        int rc = DBS_table_get_row_count(conn, table, &count);
        // A delta table that does not exist counts as empty. The recorded error is cleared, or a
        // successful return would leave a stale failure on the connection.
        if (rc == ZE_TABLE_NOEXIST) {
            db_clear_zel_error(conn);
            count = 0;
        } else if (rc != 0) {
            return rc;
        }
        // One delta row settles it. With A<n> empty and three marks in D<n> the answer is 1; with
        // rows in A<n> the marks are not counted.
        if (count > 0) {
            *has_rows = 1;
            return 0;
        }
    }
    return 0;
}
