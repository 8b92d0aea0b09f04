// Layer definitions of a DB2 instance (dblayer_io.h).
#include "dblayer_io.h"

#include <cstdio>
#include <cstring>

#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbgse_sp.h"
#include "dbname.h"
#include "dbproc_call.h"
#include "dbsequence.h"
#include "dbsref_io.h"
#include "shapegeom.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

using dbproc::LyProcCall;

const char kLySpatialIndexProperty[] = "ZELSpatialIndex";
const char kLyMetadataGenerator[] = "ZEL.METADATA_ID_GENERATOR";
constexpr ULONG kLyMoveShapes = 8; // layer_mask: move the shapes to the new reference
constexpr int kLyUnsupported = -1013;

// The reference's cluster tolerances (0 where it has none).
void lyTolerances(SG_COORDREF ref, double tol[3]) {
    if (SgCoordRefGetXYClusterTol(ref, &tol[0]) != 0 || !(tol[0] > 0))
        tol[0] = 0;
    if (SgCoordRefGetZClusterTol(ref, &tol[1]) != 0 || !(tol[1] > 0))
        tol[1] = 0;
    if (SgCoordRefGetMClusterTol(ref, &tol[2]) != 0 || !(tol[2] > 0))
        tol[2] = 0;
}

void lyTrimmed(const WCHAR* in, WCHAR* out, size_t units) {
    size_t n = ZES_wstrlen(in);
    size_t b = 0;
    auto space = [](WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (b < n && space(in[b]))
        ++b;
    while (n > b && space(in[n - 1]))
        --n;
    n -= b;
    if (n >= units)
        n = units - 1;
    std::memcpy(out, in + b, n * sizeof(WCHAR));
    out[n] = 0;
}

// A copy of a name fit to stand between apostrophes (room for each doubled).
void lyQuotedCopy(const WCHAR* in, WCHAR* out, int units) {
    ZES_wstrncpy(out, in, units / 2 - 1);
    out[units / 2 - 1] = 0;
    db_sql_embed_quotes(out);
}

} // namespace

// ---- Types and entity flags ------------------------------------------------------------

bool db_get_geo_type_by_name(const char* name, int* code) {
    static const struct {
        const char* name;
        int code;
    } kNames[] = {{"ST_GEOMETRY", DB_GEO_GEOMETRY},
                  {"ST_POLYGON", DB_GEO_POLYGON},
                  {"ST_POINT", DB_GEO_POINT},
                  {"ST_LINESTRING", DB_GEO_LINESTRING},
                  {"ST_CURVE", DB_GEO_CURVE},
                  {"ST_SURFACE", DB_GEO_SURFACE},
                  {"ST_MULTICURVE", DB_GEO_MULTICURVE},
                  {"ST_MULTISURFACE", DB_GEO_MULTISURFACE},
                  {"ST_GEOMCOLLECTION", DB_GEO_GEOMCOLLECTION},
                  {"ST_MULTIPOINT", DB_GEO_MULTIPOINT},
                  {"ST_MULTILINESTRING", DB_GEO_MULTILINESTRING},
                  {"ST_MULTIPOLYGON", DB_GEO_MULTIPOLYGON}};
    *code = DB_GEO_GEOMETRY;
    if (name == nullptr)
        return false;
    for (const auto& n : kNames)
        if (std::strstr(name, n.name) != nullptr) {
            *code = n.code;
            return true;
        }
    return false;
}

void db_eflags_to_geo_type(ULONG eflags, int* code) {
    const bool point = (eflags & DB_LAYER_EF_POINT) != 0;
    const bool line = (eflags & (DB_LAYER_EF_SIMPLE_LINE | DB_LAYER_EF_LINE)) != 0;
    const bool area = (eflags & DB_LAYER_EF_AREA) != 0;
    const bool multi = (eflags & DB_LAYER_EF_MULTIPART) != 0;
    *code = DB_GEO_GEOMETRY;
    if (point + line + area != 1)
        return;
    if (point)
        *code = multi ? DB_GEO_MULTIPOINT : DB_GEO_POINT;
    else if (line)
        *code = multi ? DB_GEO_MULTILINESTRING : DB_GEO_LINESTRING;
    else
        *code = multi ? DB_GEO_MULTIPOLYGON : DB_GEO_POLYGON;
}

void db_geo_type_to_eflags(int code, ULONG* eflags) {
    static const ULONG kFlags[] = {0x40016, 0x2,     0x4,     0x4,     0x10,    0x10,
                                   0x40016, 0x40002, 0x40004, 0x40004, 0x40010, 0x40010};
    *eflags = code >= 0 && code <= DB_GEO_MULTIPOLYGON ? kFlags[code] : 0;
}

// ---- The LAYERS row -------------------------------------------------------------------

int db_find_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid) {
    LONG id = 0;
    if (db_get_srid(conn, nullptr, ref, &id) == 0) {
        *srid = id;
        return 0;
    }
    if (db_sp_gsespatialref_def_insert(conn, ref, &id) != 0)
        return ZE_DBMS_ERROR;
    LyProcCall call(conn, "zel_insert_sref_ax", "?,?,?,?,?,?,?");
    int32_t sr = static_cast<int32_t>(id), flags = db_coordref_get_object_flags(ref);
    double tol[3];
    lyTolerances(ref, tol);
    call.integer(&sr);
    call.integer(&flags);
    for (double& t : tol)
        call.real(&t);
    if (const int failure = call.run(); failure != 0)
        return failure;
    *srid = id;
    return 0;
}

int db_layer_column_exists(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                           bool* table_exists, bool* exists) {
    WCHAR owner[2 * ZE_LAYER_NAME_LEN], table[2 * ZE_LAYER_TABLE_LEN],
        column[2 * ZE_MAX_COLUMN_LEN];
    lyTrimmed(layer->owner, owner, ZE_LAYER_NAME_LEN);
    lyTrimmed(layer->table, table, ZE_LAYER_TABLE_LEN);
    lyTrimmed(layer->spatial_column, column, ZE_MAX_COLUMN_LEN);
    db_sql_embed_quotes(owner);
    db_sql_embed_quotes(table);
    db_sql_embed_quotes(column);
    WCHAR sql[4 * (ZE_LAYER_NAME_LEN + ZE_LAYER_TABLE_LEN + ZE_MAX_COLUMN_LEN) + 160];
    ZES_wsprintf(sql,
                 "SELECT COUNT(*), SUM(CASE WHEN COLNAME = UPPER('%U') THEN 1 ELSE 0 END) FROM "
                 "SYSCAT.COLUMNS WHERE TABSCHEMA = UPPER('%U') AND TABNAME = UPPER('%U')",
                 column, owner, table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t columns = 0, count = 0;
    SQLLEN ind[2] = {0, 0};
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &columns, sizeof columns, &ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &count, sizeof count, &ind[1]);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    if (rc != 0)
        return ZE_DBMS_ERROR;
    *table_exists = ind[0] != SQL_NULL_DATA && columns > 0;
    *exists = ind[1] != SQL_NULL_DATA && count > 0;
    return 0;
}

int db_layer_register_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    LONG srid = 0;
    int rc = db_find_srid(conn, layer->coordref, &srid);
    if (rc != 0)
        return rc;
    rc = db_sp_gselayers_def_insert(conn, layer, srid);
    if (rc != 0 && rc != ZE_LAYER_ALREADY_EXISTS)
        return rc;
    DB_instance_clear_xerr(conn);
    return 0;
}

int DB_sp_layers_def_insert(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    WCHAR table[ZE_LAYER_TABLE_LEN];
    lyTrimmed(layer->table, table, ZE_LAYER_TABLE_LEN);
    if (table[0] == 0)
        return DB_LAYER_ERR_EMPTY_NAME;
    time_t now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    LONG srid = 0;
    rc = db_find_srid(conn, layer->coordref, &srid);
    if (rc != 0)
        return rc;
    // A new layer's column is added to its table after the definition
    // (DB_layer_alter_user_table), which registers it with the extender
    // then: the extender registers only a column that exists. A table that
    // does not exist is refused here.
    const bool auto_registered = (layer->eflags & DB_LAYER_EF_AUTO_REGISTERED) != 0;
    if (!auto_registered) {
        bool table_exists = false, exists = false;
        rc = db_layer_column_exists(conn, layer, &table_exists, &exists);
        if (rc == 0 && (exists || !table_exists))
            rc = db_sp_gselayers_def_insert(conn, layer, srid);
        if (rc != 0 && rc != ZE_LAYER_ALREADY_EXISTS)
            return rc;
        DB_instance_clear_xerr(conn);
    }
    LyProcCall call(conn, "zel_insert_layer",
                    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?");
    if (call.rc != 0) {
        db_cli_set_xerr(conn, &call.def);
        return call.rc;
    }
    int32_t id = static_cast<int32_t>(layer->layer_id);
    int32_t eflags = static_cast<int32_t>(layer->eflags & ~ULONG(DB_LAYER_EF_AUTO_REGISTERED));
    int32_t mask = static_cast<int32_t>(layer->layer_flags);
    int32_t cdate = static_cast<int32_t>(now), array_size = layer->optimal_array_size;
    int32_t minimum = static_cast<int32_t>(layer->minimum_id), sr = static_cast<int32_t>(srid);
    int32_t base = layer->base_layer_id, none = 0;
    const ZE_ZMEXTENT& zm = layer->zmextent;
    const bool no_z = zm.zmin > zm.zmax, no_m = zm.mmin > zm.mmax;
    call.integer(&id);
    call.text16(layer->description, true);
    call.text16(layer->database);
    call.text16(layer->owner);
    call.text16(layer->table);
    call.text16(layer->spatial_column);
    call.integer(&eflags);
    call.integer(&mask);
    call.real(&layer->envelope.minx);
    call.real(&layer->envelope.miny);
    call.real(&layer->envelope.maxx);
    call.real(&layer->envelope.maxy);
    call.real(&zm.zmin, no_z);
    call.real(&zm.mmin, no_m);
    call.real(&zm.zmax, no_z);
    call.real(&zm.mmax, no_m);
    call.integer(&cdate);
    call.text16(layer->config_keyword, true);
    call.integer(&array_size, array_size == 0);
    call.integer(&none, true);
    call.integer(&minimum);
    call.integer(&sr);
    call.integer(&base);
    call.integer(&none, true);
    if (call.execute() != 0) {
        call.cliFailure();
        if (!db_cli_current_error(&call.def, "23505"))
            return ZE_DBMS_ERROR;
        const int code = auto_registered ? ZE_LAYER_NUMBER_EXCEEDED : ZE_LAYER_ALREADY_EXISTS;
        ZES_print_zelerr(
            conn->error_log, 0,
            auto_registered ? "Error Auto-Registering %U.%U.%U (%d,%s) Layer entry already "
                              "exists.\n"
                            : "Error Creating %U.%U.%U (%d,%s) Layer entry already exists.\n",
            layer->owner, layer->table, layer->spatial_column, ZE_LAYER_ALREADY_EXISTS, "23505");
        if (auto_registered) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Max layer number exceeded or Layer already exist.\n");
            ZES_print_zelerr(conn->error_log, 0,
                             "If layer not exist, increase layer parameter in pelmox.defs\n");
        } else {
            ZES_print_zelerr(conn->error_log, 0, "Layer already exists.\n");
        }
        conn->xerr.zel_error = code;
        return code;
    }
    if (call.failed()) {
        const int code = call.procedureFailure();
        if (call.code == DB_LAYER_MSG_EXISTS)
            ZES_print_zelerr(conn->error_log, 0, "Layer already exists.\n");
        if (auto_registered) {
            ZES_print_zelerr(conn->error_log, 0, "Error Auto-Registering %U.%U.%U (%d,%d)\n",
                             layer->owner, layer->table, layer->spatial_column, code, call.code);
            if (call.message()[0] != 0)
                ZES_print_zelerr(conn->error_log, 0, "Error text: %U\n", call.message());
        }
        return code;
    }
    db_save_spatial_index(conn, layer);
    return 0;
}

int DB_sp_layers_def_delete(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    _ZE_LayerRecord* cached = nullptr;
    int rc = DB_layer_get_info(conn, nullptr, layer_id, &cached);
    if (rc != 0)
        return rc;
    WCHAR owner[ZE_LAYER_NAME_LEN], table[ZE_LAYER_TABLE_LEN], column[ZE_LAYER_NAME_LEN];
    ZES_wstrncpy(owner, cached->owner, ZE_LAYER_NAME_LEN - 1);
    ZES_wstrncpy(table, cached->table, ZE_LAYER_TABLE_LEN - 1);
    ZES_wstrncpy(column, cached->spatial_column, ZE_LAYER_NAME_LEN - 1);
    rc = db_remove_cached_layer(conn, layer_id);
    if (rc != 0)
        return rc;
    {
        LyProcCall call(conn, "zel_delete_layer", "?,?,?");
        int32_t id = static_cast<int32_t>(layer_id);
        call.integer(&id);
        if (const int failure = call.run(); failure != 0)
            return failure;
    }
    if (db_commit_ddlsql(conn) != 0)
        return ZE_DBMS_ERROR;
    rc = db_sp_gselayers_def_delete(conn, owner, table, column);
    if (rc == ZE_LAYER_NOT_FOUND) {
        DB_instance_clear_xerr(conn);
        rc = 0;
    }
    return rc;
}

int DB_sp_layers_def_update_extent(_DB_ConnectionRecord* conn, LONG layer_id,
                                   const LFLOAT extent[4], const LFLOAT zm[4]) {
    if (conn == nullptr || extent == nullptr || zm == nullptr)
        return ZE_INVALID_POINTER;
    const ZE_ENVELOPE box = {extent[0], extent[1], extent[2], extent[3]};
    const ZE_ENVELOPE* envelope = &box;
    DB_instance_clear_xerr(conn);
    db_use_second_connection(conn);
    int rc = 0;
    {
        LyProcCall call(conn, "zel_update_ly_ext", "?,?,?,?,?,?,?,?,?,?,?");
        int32_t id = static_cast<int32_t>(layer_id);
        const bool no_z = zm[0] > zm[2], no_m = zm[1] > zm[3];
        call.integer(&id);
        call.real(&envelope->minx);
        call.real(&envelope->miny);
        call.real(&envelope->maxx);
        call.real(&envelope->maxy);
        call.real(&zm[0], no_z);
        call.real(&zm[1], no_m);
        call.real(&zm[2], no_z);
        call.real(&zm[3], no_m);
        if (call.execute() != 0) {
            call.cliFailure();
            db_use_main_connection(conn);
            db_rollback_ddlsql2(conn);
            db_transaction_rollback(conn);
            return ZE_DBMS_ERROR;
        }
        if (call.failed()) {
            db_use_main_connection(conn);
            rc = call.procedureFailure();
            db_rollback_ddlsql2(conn);
            return rc;
        }
    }
    db_use_main_connection(conn);
    if (db_commit_ddlsql2(conn) != 0) {
        db_odbc_set_xerr(conn);
        db_transaction_rollback(conn);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

int DB_sp_layers_def_change_table_name(_DB_ConnectionRecord* conn, LONG layer_id,
                                       const WCHAR* new_table) {
    if (conn == nullptr || new_table == nullptr)
        return ZE_INVALID_POINTER;
    LyProcCall call(conn, "zel_rename_layer", "?,?,?,?");
    int32_t id = static_cast<int32_t>(layer_id);
    call.text16(new_table);
    call.integer(&id);
    return call.run();
}

int DB_sp_layers_def_update(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr || layer->coordref == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    int32_t given_srid = 0;
    SgCoordRefGetSrId(layer->coordref, &given_srid);
    if (given_srid == 0 && (layer->layer_flags & kLyMoveShapes) != 0)
        return kLyUnsupported; // the shapes' transformation
    {
        LyProcCall call(conn, "zel_update_layer", "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?");
        if (call.rc != 0) {
            db_cli_set_xerr(conn, &call.def);
            return call.rc;
        }
        int32_t id = static_cast<int32_t>(layer->layer_id);
        int32_t eflags = static_cast<int32_t>(layer->eflags);
        int32_t mask = static_cast<int32_t>(layer->layer_flags & ~ULONG(kLyMoveShapes));
        int32_t array_size = layer->optimal_array_size;
        int32_t minimum = static_cast<int32_t>(layer->minimum_id), none = 0;
        const ZE_ZMEXTENT& zm = layer->zmextent;
        const bool no_z = zm.zmin > zm.zmax, no_m = zm.mmin > zm.mmax;
        call.integer(&id);
        call.text16(layer->description, true);
        call.integer(&eflags);
        call.integer(&mask);
        call.real(&layer->envelope.minx);
        call.real(&layer->envelope.miny);
        call.real(&layer->envelope.maxx);
        call.real(&layer->envelope.maxy);
        call.real(&zm.zmin, no_z);
        call.real(&zm.mmin, no_m);
        call.real(&zm.zmax, no_z);
        call.real(&zm.mmax, no_m);
        call.text16(layer->config_keyword, true);
        call.integer(&array_size, array_size == 0);
        call.integer(&none, true);
        call.integer(&minimum);
        call.integer(&none, true);
        if (const int failure = call.run(); failure != 0)
            return failure;
    }
    // A view layer has no spatial index to carry its grid sizes: its
    // spatial-index row keeps them as its definition follows its source's.
    if ((layer->eflags & ZE_LAYER_VIEW) != 0)
        db_save_spatial_index(conn, layer);
    // The users of the layer's spatial reference.
    WCHAR layers[DB_NAME_OUT_UNITS], rasters[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    db_make_rascol_table_name(conn, rasters);
    WCHAR sql[3 * DB_NAME_OUT_UNITS + 320];
    ZES_wsprintf(sql,
                 "SELECT COUNT (DISTINCT a.layer_id) + COUNT (DISTINCT b.rastercolumn_id) FROM %U "
                 "a LEFT OUTER JOIN      %U b ON (a.srid = b.srid) WHERE (a.srid = (SELECT srid "
                 "FROM %U WHERE layer_id = %d)) ",
                 layers, rasters, layers, static_cast<int>(layer->layer_id));
    int32_t users = 0;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        SQLLEN ind = 0;
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &users, 0, &ind);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            ZES_print_zelerr(conn->error_log, 0, "DB_sp_layers_def_update ODBC oparse error.\n");
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            db_transaction_rollback(conn);
            return rc;
        }
        db_cli_free(&def);
    }
    if (users == 1) {
        WCHAR table[DB_NAME_OUT_UNITS];
        ZES_wsprintf(table, "%U.%U", layer->owner, layer->table);
        _ZE_LayerRecord* previous = nullptr;
        if (DB_layer_get_info_by_table_name(conn, nullptr, table, layer->spatial_column, nullptr,
                                            &previous) != 0 ||
            previous->coordref == nullptr) {
            DB_instance_clear_xerr(conn);
            return 0;
        }
        int32_t srid = 0;
        SgCoordRefGetSrId(previous->coordref, &srid);
        SgCoordRefSetSrId(layer->coordref, srid);
        int rc = db_sp_gsecoordsys_def_alter(conn, layer->coordref);
        if (rc != 0)
            return rc;
        LyProcCall call(conn, "zel_update_sref_ax", "?,?,?,?,?,?,?");
        int32_t flags = db_coordref_get_object_flags(layer->coordref);
        double tol[3];
        lyTolerances(layer->coordref, tol);
        call.integer(&srid);
        call.integer(&flags);
        for (double& t : tol)
            call.real(&t);
        return call.run();
    }
    if (users == 0) {
        ZES_print_zelerr(conn->error_log, 0, "DB_sp_layers_def_update error.\n");
        db_transaction_rollback(conn);
        conn->xerr.zel_error = ZE_DBMS_ERROR;
        return ZE_DBMS_ERROR;
    }
    LONG srid = 0;
    if (db_find_srid(conn, layer->coordref, &srid) != 0)
        return ZE_DBMS_ERROR;
    SgCoordRefSetSrId(layer->coordref, static_cast<int32_t>(srid));
    LyProcCall call(conn, "zel_update_ly_srid", "?,?,?,?");
    int32_t id = static_cast<int32_t>(layer->layer_id), sr = static_cast<int32_t>(srid);
    call.integer(&id);
    call.integer(&sr);
    return call.run();
}

// ---- The spatial-index row of METADATA ----------------------------------------------

int db_save_spatial_index(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (conn == nullptr || layer == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR metadata[DB_NAME_OUT_UNITS];
    db_make_zelmetadata_table_name(conn, metadata);
    WCHAR table[2 * ZE_LAYER_TABLE_LEN], owner[2 * ZE_LAYER_NAME_LEN],
        database[2 * ZE_LAYER_NAME_LEN];
    lyQuotedCopy(layer->table, table, 2 * ZE_LAYER_TABLE_LEN);
    lyQuotedCopy(layer->owner, owner, 2 * ZE_LAYER_NAME_LEN);
    lyQuotedCopy(layer->database, database, 2 * ZE_LAYER_NAME_LEN);
    WCHAR sql[DB_NAME_OUT_UNITS + 4 * ZE_LAYER_TABLE_LEN + 256];
    ZES_wsprintf(sql,
                 "SELECT record_id, property FROM %U WHERE OBJECT_NAME = '%U' AND OBJECT_OWNER = "
                 "'%U' AND OBJECT_DATABASE = '%U'",
                 metadata, table, owner, database);
    int32_t found = -1;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t id = 0;
        char property[40] = {0};
        SQLLEN ind[2] = {0, 0};
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_CHAR, property, sizeof property, &ind[1]);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
            if (found < 0 && ind[1] != SQL_NULL_DATA &&
                std::strcmp(property, kLySpatialIndexProperty) == 0)
                found = id;
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return rc;
        }
        db_cli_free(&def);
    }
    char value[128];
    std::snprintf(value, sizeof value, "%e,%e,%e", layer->grid[0], layer->grid[1], layer->grid[2]);
    if (found >= 0) {
        LyProcCall call(conn, "zel_update_metadata", "?,?,?,?,?,?,?,?");
        call.integer(&found);
        call.text8("ZEL internal");
        call.text8(kLySpatialIndexProperty);
        call.text8(value);
        call.text16(nullptr);
        call.text16(nullptr); // the time of writing
        return call.run();
    }
    int rc = DBS_sequence_exists(conn, kLyMetadataGenerator);
    if (rc == DB_SEQUENCE_MISSING) {
        int32_t largest = 0;
        rc = DBS_table_get_max_id(conn, metadata, "RECORD_ID", &largest);
        if (rc != 0)
            return rc;
        rc = DBS_sequence_create(conn, kLyMetadataGenerator, static_cast<uint32_t>(largest) + 1, 1,
                                 2147483647, 0, 1);
    }
    if (rc != 0)
        return rc;
    int32_t id = 0, type = 2;
    rc = DBS_sequence_get_nextval(conn, kLyMetadataGenerator, &id);
    if (rc != 0)
        return rc;
    LyProcCall call(conn, "zel_insert_metadata", "?,?,?,?,?,?,?,?,?,?,?");
    call.integer(&id);
    call.text16(layer->table);
    call.text16(layer->database);
    call.text16(layer->owner);
    call.integer(&type);
    call.text8("ZEL internal");
    call.text8(kLySpatialIndexProperty);
    call.text8(value);
    call.text16(nullptr);
    return call.run();
}

// ---- Views ----------------------------------------------------------------------------

int db_is_layer_a_view(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int* is_view) {
    if (conn == nullptr || layer == nullptr || is_view == nullptr)
        return ZE_INVALID_POINTER;
    *is_view = 0;
    WCHAR owner[2 * ZE_LAYER_NAME_LEN], table[2 * ZE_LAYER_TABLE_LEN];
    lyQuotedCopy(layer->owner, owner, 2 * ZE_LAYER_NAME_LEN);
    lyQuotedCopy(layer->table, table, 2 * ZE_LAYER_TABLE_LEN);
    UPPERCASE(conn, owner, 2 * ZE_LAYER_NAME_LEN);
    UPPERCASE(conn, table, 2 * ZE_LAYER_TABLE_LEN);
    WCHAR sql[4 * ZE_LAYER_TABLE_LEN + 128];
    ZES_wsprintf(sql, "SELECT TYPE FROM SYSCAT.TABLES WHERE TABSCHEMA = '%U' AND TABNAME = '%U'",
                 owner, table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    char type[4] = {0};
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_CHAR, type, sizeof type, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_free(&def);
        return ZE_TABLE_NOEXIST;
    }
    if (rc != 0) {
        if (db_transaction_rollback(conn) != 0) {
            ZES_print_zelerr(conn->error_log, 0, "S_rollback_trans Rollback Error.\n");
            conn->xerr.zel_error = ZE_DBMS_ERROR;
        }
        ZES_print_zelerr(conn->error_log, 0, "db_is_layer_a_view() error (%d).\n", rc);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    *is_view = type[0] == 'V' ? 1 : 0;
    db_cli_free(&def);
    return 0;
}

// ---- Older entry points ----------------------------------------------------------------

int DB_layers_def_insert(_DB_ConnectionRecord*, _ZE_LayerRecord*) {
    std::fputs("Obsolete function DB_layers_def_insert() called!", stderr);
    return ZE_FAILURE;
}

int DB_layers_def_delete(_DB_ConnectionRecord*, LONG) {
    std::fputs("Obsolete function DB_layers_def_delete() called!", stderr);
    return ZE_FAILURE;
}

int DB_layers_def_update(_DB_ConnectionRecord*, _ZE_LayerRecord*) {
    std::fputs("Obsolete function DB_update_layers_def () called!", stderr);
    return ZE_FAILURE;
}

int DB_layers_def_change_table_name(_DB_ConnectionRecord*, LONG, const WCHAR*) {
    std::fputs("Obsolete function DB_layers_def_change_table_name() called!", stderr);
    return ZE_FAILURE;
}
