// Row deletion (see dbdelete.h).

#include "dbdelete.h"

#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dbinsert_sql.h"
#include "dbinsert_values.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbrascol.h"
#include "dbregistry_rowstate.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbspat_io.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbupdate.h"
#include "dbutil.h"
#include "dbxml.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum { kDeleteRegLayer = 0x4, kRegRaster = 0x40, kDeleteRegXml = 0x2000 };

// Row ids per statement of a delete by ids.
enum { kDeleteIdsPerStatement = 150 };

bool shapeAttributesClause(_DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* target,
                           const WCHAR* clause, std::u16string* out);

DB_EditStream* deleteOf(_DB_StreamRecord* stream) {
    DB_EditStream* e = stream ? stream->edit : nullptr;
    return e && e->kind == DB_EDIT_DELETE ? e : nullptr;
}

void forgetStatement(DB_EditStream* e) {
    if (e->sda.tag[0] != 0)
        db_sda_free(&e->sda);
    std::memset(&e->sda, 0, sizeof e->sda);
    e->sda_ready = 0;
    e->update_prepared = 0;
}

// The stream's DELETE, prepared once with room for its parameters; joined:
// its clause with the shapes' attributes reached (shapeAttributesClause).
int prepareDelete(_DB_StreamRecord* stream, DB_EditStream* e, const std::u16string* joined) {
    std::u16string sql = u"DELETE FROM ";
    sql += e->target;
    if (joined != nullptr) {
        sql += u" WHERE " + *joined;
    } else if (e->where) {
        sql += u" WHERE (";
        sql += e->where;
        sql += u")";
    }
    forgetStatement(e);
    db_sda_init(stream->conn, &e->sda);
    e->sda.nbnd_cols = db_stream_parameter_count(stream);
    int rc = db_stream_prepare_stmt(stream, &e->sda, sql.c_str());
    if (rc != 0) {
        int code = stream->xerr.ext_error;
        forgetStatement(e);
        return (code == 942 || code == -942) ? -37 : rc;
    }
    e->sda_ready = 1;
    e->update_prepared = 1;
    return 0;
}

// The rasters the deleted rows let go (marked by the raster column's
// trigger) go with them: 0 or the failure, recorded on the stream.

// A failed delete statement's Oracle error as the engine's code; the
// error is recorded on the stream (and its connection) except for a
// missing table or column and missing rights.
int deleteFailure(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    const DB_OCI_ERROR err = db_sda_oci_error(sda);
    switch (err.code) {
    case 942:
        return -37;
    case 1031:
        return -25;
    case 904:
        return -38;
    default:
        break;
    }
    dberr(stream->conn, err);
    db_stream_err(stream, err);
    return err.code == 920 ? -42 : DB_ERR_DBMS;
}

// After rows of a registered table went: the documents and rasters no row
// refers to any more go too. 0 (also for a table that is not registered)
// or the failure, copied to the stream.
int deleteOrphans(_DB_StreamRecord* stream, const WCHAR* table) {
    ZE_REGINFO reg{};
    if (db_registration_find_by_name(stream->conn, table, &reg) != 0) {
        DB_stream_clear_xerr(stream);
        db_clear_zel_error(stream->conn);
        return 0;
    }
    if ((reg.flags & kDeleteRegXml) && reg.id != 0) {
        const int rc = db_xml_delete_orphans(stream->conn, &reg, 0, 0);
        if (rc != 0) {
            db_copy_dberrno_to_stream(stream->conn, stream);
            return rc;
        }
    }
    return DB_registration_delete_orphan_rasters(stream, &reg);
}

// The clause of the rows of target (owner.table) that it selects by their
// shapes' attributes, as a query of the layer reaches them: for a layer
// that keeps its shapes in its feature table, through that table joined
// under the spatial column's name (each row with or without a feature),
// "ROWID IN (SELECT ...)"; for an ST_GEOMETRY layer, its AREA and LEN
// reached through the table. False for a table without such a layer or a
// clause that names none of them.
bool shapeAttributesClause(_DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* target,
                           const WCHAR* clause, std::u16string* out) {
    _DB_ConnectionRecord* conn = stream->conn;
    _ZE_LayerRecord* layer = nullptr;
    if (DB_layer_get_info_by_table_name(conn, stream, target, nullptr, owner, &layer) != 0 ||
        layer == nullptr || db_column_check_name(conn, layer->spatial_column) != 0) {
        db_clear_zel_error(conn);
        return false;
    }
    const std::u16string t = target;
    const std::u16string col = layer->spatial_column;
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    if (kind == DB_LAYER_STORAGE_SQLTYPE || kind == DB_LAYER_STORAGE_SDO) {
        *out = u"(" + db_spatialtype_parse_where_clause(layer, clause, u"") + u")";
        return *out != u"(" + std::u16string(clause) + u")";
    }
    if (!db_layer_storage_is_engine(db_layer_storage_of_flags(layer->eflags)))
        return false;
    WCHAR feature[DB_NAME_OUT_UNITS] = {0};
    if (db_make_feature_table_name(conn, layer->layer_id, feature, DB_NAME_OUT_UNITS) != 0)
        return false;
    *out = u"ROWID IN (SELECT " + t + u".ROWID FROM " + t + u", " + feature + u" " + col +
           u" WHERE " + col + u".FID(+) = " + t + u"." + col + u" AND (" + clause + u"))";
    return true;
}

// Prepares and runs one DELETE; with ids, its ":numtab" takes them as a
// collection. 0, -1002 when no row went, or the failure (deleteFailure).
int runDelete(_DB_StreamRecord* stream, const std::u16string& sql, const int32_t* ids,
              int32_t count) {
    _DB_ConnectionRecord* conn = stream->conn;
    DbMultisetScope free_set{ids != nullptr ? stream : nullptr};
    dbsstate::Stmt d(conn);
    d.sda.nbnd_cols = ids != nullptr ? 1 : 0;
    int rc = db_stream_prepare_stmt(stream, &d.sda, sql.c_str());
    if (rc != 0)
        return rc;
    if (ids != nullptr &&
        db_sda_array_bind_multiset(stream, &d.sda, count, reinterpret_cast<const int*>(ids)) != 0)
        return deleteFailure(stream, &d.sda);
    if (db_sda_execute_stmt(&d.sda, 1, DB_EXEC_DEFAULT) != 0)
        return deleteFailure(stream, &d.sda);
    return db_sda_get_rpc(&d.sda) == 0 ? DB_NO_ROWS_DELETED : 0;
}

// One DELETE of the rows of table ([owner.]table) that the clause selects
// (null or blank: every row); with ids, the clause names ":numtab", which
// takes them as a collection. A clause that names a column the table lacks
// (-38: an attribute of the layer's shapes such as SHAPE.LEN) is tried once
// more with the attributes reached as a query of the layer reaches them. 0, -1002 when no row went,
// or the failure.
int deleteWhere(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* where,
                const int32_t* ids, int32_t count) {
    _DB_ConnectionRecord* conn = stream->conn;
    // The client's clause must be one condition; the list of ids is ours.
    const WCHAR* clause = where;
    if (ids == nullptr && db_edit_user_clause(where, &clause) != 0)
        return -42;
    if (db_table_check_name(conn, table) != 0)
        return DB_ERR_NOT_IDENTIFIER;
    WCHAR database[DB_OWNER_UNITS], owner[DB_OWNER_UNITS], name[DB_TABLE_UNITS];
    int rc = DB_table_parse_name(conn, table, database, owner, name);
    if (rc != 0)
        return rc;
    WCHAR target[DB_EDIT_TARGET_UNITS];
    DB_table_make_name(conn, owner, name, target);
    const std::u16string head = u"DELETE FROM " + std::u16string(target) + u" WHERE ";
    rc = runDelete(stream,
                   head + (clause != nullptr ? std::u16string(clause) : std::u16string(u"1 = 1")),
                   ids, count);
    std::u16string joined;
    if (rc == -38 && ids == nullptr && clause != nullptr &&
        shapeAttributesClause(stream, owner, target, clause, &joined)) {
        DB_stream_clear_xerr(stream);
        db_clear_zel_error(conn);
        rc = runDelete(stream, head + joined, nullptr, 0);
    }
    return rc != 0 ? rc : deleteOrphans(stream, target);
}

} // namespace

int DB_registration_delete_orphan_rasters(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo) {
    if (!stream || !stream->conn || !reginfo)
        return -65;
    if ((reginfo->flags & kRegRaster) == 0 || reginfo->id == 0)
        return 0;
    ZE_REGINFO reg;
    static_cast<ZE_REGINFO&>(reg) = *reginfo;
    ZE_RASCOLINFO rascol{};
    int rc = db_registration_rastercolumn(stream->conn, &reg, &rascol);
    if (rc == 0)
        rc = db_rastercolumn_delete_orphan_rasters(stream->conn, &reg, &rascol, 0);
    if (rc != 0)
        db_copy_dberrno_to_stream(stream->conn, stream);
    return rc;
}

int DB_stream_delete_where(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* where) {
    if (!stream || !stream->conn || !table)
        return -65;
    try {
        DB_stream_clear_xerr(stream);
        return deleteWhere(stream, table, where, nullptr, 0);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_delete_by_ids(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                            const int32_t* ids, int32_t count) {
    if (!stream || !stream->conn || !registration || count < 0 || (count > 0 && !ids))
        return -65;
    try {
        DB_stream_clear_xerr(stream);
        if (count == 0)
            return 0;
        _DB_ConnectionRecord* conn = stream->conn;
        WCHAR column[64] = {0}; // 32 characters and the terminator
        int rc = DB_registered_table_get_row_query_column(conn, registration, column);
        if (rc != 0)
            return rc;
        if (db_column_check_name(conn, column) != 0 ||
            db_user_check_name(conn, registration->owner) != 0)
            return DB_ERR_NOT_IDENTIFIER;
        const std::u16string table =
            std::u16string(registration->owner) + u"." + registration->table;
        const std::u16string where = std::u16string(column) +
                                     u" IN (select t.column_value from table (CAST (:numtab as " +
                                     conn->instance_owner + u".zelnumtab)) t) ";
        bool deleted = false;
        for (int32_t at = 0; at < count; at += kDeleteIdsPerStatement) {
            const int32_t n = count - at < kDeleteIdsPerStatement
                                  ? count - at
                                  : static_cast<int32_t>(kDeleteIdsPerStatement);
            rc = deleteWhere(stream, table.c_str(), where.c_str(), ids + at, n);
            if (rc == 0)
                deleted = true;
            else if (rc != DB_NO_ROWS_DELETED)
                return rc;
        }
        return deleted ? 0 : DB_NO_ROWS_DELETED;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_delete_row(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, int32_t row_id) {
    if (!stream || !stream->conn || !reginfo)
        return -65;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        DB_stream_clear_xerr(stream);
        int rc = db_edit_check_registration(conn, reginfo);
        if (rc != 0)
            return rc;
        // A layer's feature and spatial-index rows go with the row through
        // the layer's delete trigger; the layer must be readable.
        if (reginfo->flags & kDeleteRegLayer) {
            rc = db_edit_check_layer(stream, reginfo->owner, reginfo->table, 0);
            if (rc != 0)
                return rc;
        }
        WCHAR column[DB_EDIT_NAME_UNITS];
        rc = db_edit_row_id_column(reginfo, column);
        if (rc != 0)
            return rc;
        WCHAR owner[DB_EDIT_NAME_UNITS], table[DB_TABLE_UNITS + 8];
        if (db_edit_identifier(reginfo->owner, owner, DB_EDIT_NAME_UNITS) != 0 ||
            db_edit_identifier(reginfo->table, table, DB_TABLE_UNITS + 8) != 0)
            return DB_ERR_NO_MEMORY;
        WCHAR name[DB_EDIT_TARGET_UNITS];
        DB_table_make_name(conn, owner, table, name);
        // The row's documents go with it.
        DB_XmlRowIds docs{};
        struct FreeIds {
            DB_XmlRowIds* ids;
            ~FreeIds() { db_xml_ids_free(ids); }
        } freeDocs{&docs};
        if ((reginfo->flags & kDeleteRegXml) &&
            (rc = db_xml_fetch_ids(stream, reginfo, column, row_id, &docs)) != 0)
            return rc == DB_ERR_DBMS && stream->xerr.ext_error == 1403 ? DB_ROW_NOT_FOUND : rc;
        // The row id is an integer: written as a number.
        WCHAR sql[DB_EDIT_TARGET_UNITS + DB_EDIT_NAME_UNITS + 64];
        ZES_wsprintf(sql, "DELETE FROM %U WHERE %U = %d", name, column, int(row_id));
        dbsstate::Stmt d(conn);
        d.sda.nbnd_cols = 0;
        rc = db_stream_prepare_stmt(stream, &d.sda, sql);
        if (rc != 0)
            return rc;
        rc = db_sda_execute_stmt(&d.sda, 1, DB_EXEC_DEFAULT);
        if (rc != 0) {
            DB_OCI_ERROR err = db_sda_oci_error(&d.sda);
            ZES_print_zelerr(conn->error_log, 0, "DB_stream_delete_row() OCI Error (%d).\n",
                             static_cast<int>(err.code));
            db_stream_err(stream, err);
            return DB_ERR_DBMS;
        }
        if (db_sda_get_rpc(&d.sda) == 0)
            return DB_ROW_NOT_FOUND;
        // The row's documents and the rasters it let go follow it.
        if (docs.count > 0 && (rc = db_xml_delete_row_documents(stream, reginfo, &docs)) != 0)
            return rc;
        return (reginfo->flags & kRegRaster)
                   ? DB_registration_delete_orphan_rasters(stream, reginfo)
                   : 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_init_delete_table(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* where) {
    if (!stream || !stream->conn || !table)
        return -65;
    try {
        DB_stream_clear_xerr(stream);
        // The client's clause must be one condition before anything else.
        const WCHAR* clause = nullptr;
        if (db_edit_user_clause(where, &clause) != 0)
            return -42;
        if (db_table_check_name(stream->conn, table) != 0)
            return DB_ERR_NOT_IDENTIFIER;
        DB_EditStream* e = nullptr;
        int rc = db_edit_stream_begin(stream, DB_EDIT_DELETE, &e);
        if (rc != 0)
            return rc;
        WCHAR database[DB_OWNER_UNITS], owner[DB_OWNER_UNITS], name[DB_TABLE_UNITS];
        rc = DB_table_parse_name(stream->conn, table, database, owner, name);
        if (rc == 0)
            rc = db_edit_set_table(stream, e, owner, name);
        return rc != 0 ? rc : db_edit_keep_where(stream, e, clause);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_execute_delete_table(_DB_StreamRecord* stream, const ZE_REGINFO* registration) {
    DB_EditStream* e = deleteOf(stream);
    if (!e)
        return -65;
    try {
        DB_stream_clear_xerr(stream);
        int rc = 0;
        // A clause that names an attribute of the layer's shapes the table
        // lacks (ORA-904: SHAPE.LEN) is prepared once more with them
        // reached as a query of the layer reaches them; that statement
        // serves the stream's later executions.
        std::u16string joined;
        for (int attempt = 0; attempt < 2; ++attempt) {
            rc = e->update_prepared ? 0 : prepareDelete(stream, e, attempt > 0 ? &joined : nullptr);
            if (rc == 0 && db_stream_parameter_count(stream) > 0)
                rc = db_stream_set_parameter_values(stream, &e->sda);
            if (rc != 0) {
                forgetStatement(e);
                return rc;
            }
            rc = db_sda_execute_stmt(&e->sda, 1, DB_EXEC_DEFAULT);
            if (rc == 0 || attempt > 0 || e->where == nullptr ||
                db_sda_oci_error(&e->sda).code != 904 ||
                !shapeAttributesClause(stream, e->owner, e->target, e->where, &joined))
                break;
            forgetStatement(e);
            DB_stream_clear_xerr(stream);
            db_clear_zel_error(stream->conn);
        }
        if (rc != 0) {
            DB_OCI_ERROR err = db_sda_oci_error(&e->sda);
            ZES_print_zelerr(stream->conn->error_log, 0,
                             "DB_stream_execute_delete_table Error (%d)\n",
                             static_cast<int>(err.code));
            db_stream_err(stream, err);
            forgetStatement(e);
            return DB_ERR_DBMS;
        }
        if (db_sda_get_rpc(&e->sda) == 0)
            return DB_NO_ROWS_DELETED;
        // The documents no row refers to any more go with the rows, and so do
        // the rasters they let go.
        if (registration && registration->id != 0 && (registration->flags & kDeleteRegXml) &&
            (rc = db_xml_delete_orphans(stream->conn, registration, 0, 0)) != 0) {
            db_copy_dberrno_to_stream(stream->conn, stream);
            return rc;
        }
        return registration && registration->id != 0 && (registration->flags & kRegRaster)
                   ? DB_registration_delete_orphan_rasters(stream, registration)
                   : 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

bool db_delete_shape_attributes_of_alias(_DB_StreamRecord* stream, const WCHAR* owner,
                                         const WCHAR* target, const WCHAR* clause,
                                         const WCHAR* alias, std::u16string* out) {
    if (stream == nullptr || clause == nullptr || alias == nullptr || out == nullptr)
        return false;
    _DB_ConnectionRecord* conn = stream->conn;
    _ZE_LayerRecord* layer = nullptr;
    if (DB_layer_get_info_by_table_name(conn, stream, target, nullptr, owner, &layer) != 0 ||
        layer == nullptr || db_column_check_name(conn, layer->spatial_column) != 0) {
        db_clear_zel_error(conn);
        return false;
    }
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    if (kind == DB_LAYER_STORAGE_SQLTYPE || kind == DB_LAYER_STORAGE_SDO) {
        // The shape is the row's own: its attributes are read under the alias.
        *out = u"(" + db_spatialtype_parse_where_clause(layer, clause, alias) + u")";
        return *out != u"(" + std::u16string(clause) + u")";
    }
    if (!db_layer_storage_is_engine(kind))
        return false;
    WCHAR feature[DB_NAME_OUT_UNITS] = {0};
    if (db_make_feature_table_name(conn, layer->layer_id, feature, DB_NAME_OUT_UNITS) != 0)
        return false;
    const std::u16string col = layer->spatial_column;
    *out = u"EXISTS (SELECT 1 FROM " + std::u16string(feature) + u" " + col + u" WHERE " + col +
           u".FID = " + std::u16string(alias) + u"." + col + u" AND (" + clause + u"))";
    return true;
}

bool db_delete_shape_attributes_clause(_DB_StreamRecord* stream, const WCHAR* owner,
                                       const WCHAR* target, const WCHAR* clause,
                                       std::u16string* out) {
    return stream != nullptr && clause != nullptr && out != nullptr &&
           shapeAttributesClause(stream, owner, target, clause, out);
}
